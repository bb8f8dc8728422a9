/*
 * Runs the single popup that draws a timeline object with a hint below it. Show stores the object,
 * fixes the window's place and size, starts the timer and registers with the main frame for
 * dismissal; Tick puts the window on screen once the schedule agrees. Dismissal, a mouse press,
 * switching the tips off and removal of the object all end in HideTip. The popup keeps a bare
 * pointer to the object, so code that removes one must report it through ObjectTipObjectGone.
 */
#include "editor/ui/object_tips.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <chrono>

#include "app/translation.h"
#include "editor/ui/editor_pointers.h"
#include "imaging/vector_canvas.h"
#include "items/text_objects.h"
#include "items/timeline_object.h"

namespace {
bool g_tips_on = true;
CObjView* g_tip = nullptr;

QString Hint(const char* text) {
  QString s = QString::fromLatin1(text);
  TranslateString(s);
  return s;
}

// Where the object's drawing puts its top-left corner at (10, 10).
QPoint DrawOffset(const timeline_object& o) {
  switch (o.type()) {
    // A note's tip can lie outside its box, so it joins the minimum: x1 = 50, x2 = 120 and tip_x =
    // 30 give -20, which moves the tip to x = 10.
    case OBJ_NOTE: {
      const auto& n = static_cast<const note_object&>(o);
      return {10 - std::min({o.x1, o.x2, n.tip_x}), 10 - std::min({o.y1, o.y2, n.tip_y})};
    }
    case OBJ_LINE: return {10 - std::min(o.x1, o.x2), 10 - std::min(o.y1, o.y2)};
    case OBJ_GROUP: return {2 - o.x1, 2 - o.y1};
    default: return {10 - o.x1, 10 - o.y1};
  }
}
}  // namespace

CObjView::CObjView() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(int(ObjectTipSchedule::kDelayMs));
  clock = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

// The main frame holds a pointer to the member dismiss_, so the entry must leave its list before
// the widget is gone.
CObjView::~CObjView() { Unregister(); }

void CObjView::DismissEntry::Dismiss() { tip_->HideTip(); }

void CObjView::Unregister() {
  if (!registered_) return;
  registered_ = false;
  if (g_main_frame) g_main_frame->RemovePopupDismiss(&dismiss_);
}

void CObjView::Show(int x, int y, timeline_object* object, const QRect& hot) {
  // The same object again changes nothing, so small mouse moves on one row do not restart the
  // delay.
  if (!g_tips_on || !object || object == object_) return;
  if (object_) HideTip();
  object_ = object;
  schedule_.Request(object, clock());
  timer_.start();
  QRect screen(0, 0, 4096, 4096);
  if (QScreen* s = QGuiApplication::screenAt(QPoint(x, y))) screen = s->geometry();
  else if (QScreen* p = QGuiApplication::primaryScreen()) screen = p->geometry();
  // The picture is made at this size: whatever bounds a project gives an
  // object, the tip is never larger than the screen.
  const platform::Rect b = object->get_bound_rect(0, 0, 100);
  // Widened before subtracting, so extreme bounds cannot overflow. The extra 24 pixels hold the
  // hint: bounds of 300 by 100 give a popup of 300 by 124.
  const int64_t bw = std::max<int64_t>(1, int64_t(b.right) - b.left);
  const int64_t bh = std::max<int64_t>(1, int64_t(b.bottom) - b.top) + 24;
  const int w = int(std::min<int64_t>(bw, std::max(1, screen.width())));
  const int h = int(std::min<int64_t>(bh, std::max(25, screen.height())));
  const TipPlace at = PlaceObjectTip(x, y, w, h, screen.right() + 1, screen.bottom() + 1);
  final_ = QRect(at.x, at.y, w, h);
  hot_ = hot;
  if (g_main_frame) {
    dismiss_.flags = PopupDismissEntry::kOnMoveOutside | PopupDismissEntry::kOnButton;
    dismiss_.left = hot.left();
    dismiss_.top = hot.top();
    dismiss_.right = hot.right() + 1;
    dismiss_.bottom = hot.bottom() + 1;
    g_main_frame->AddPopupDismiss(&dismiss_);
    registered_ = true;
  }
}

void CObjView::Tick() {
  if (!object_) return;
  if (!schedule_.Due(clock())) {
    // Early (a coarse timer): wait for the rest.
    if (!schedule_.shown()) timer_.start();
    return;
  }
  timer_.stop();
  setGeometry(final_);
  show();
  raise();
  update();
}

// Works while waiting as well as when shown. With object_ cleared, a late Tick returns at once and
// Show accepts the same object again.
void CObjView::HideTip() {
  timer_.stop();
  object_ = nullptr;
  schedule_.Hide();
  hide();
  Unregister();
}

QImage CObjView::Picture() {
  const QSize size = final_.isValid() ? final_.size() : this->size();
  QImage picture(size, QImage::Format_BGR888);
  if (picture.isNull()) return picture;
  picture.fill(QColor(255, 255, 225));
  {
    QPainter p(&picture);
    p.setPen(Qt::black);
    p.setBrush(QColor(255, 255, 225));
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
  }
  if (!object_) return picture;
  // Painting failures leave what was drawn.
  try {
    VectorCanvas canvas;
    // The canvas starts at the last row with a negative stride, as in a bottom-up bitmap: for 124
    // rows it begins at row 123 and steps upwards.
    canvas.Attach(picture.scanLine(picture.height() - 1), picture.width(), picture.height(),
                  -int(picture.bytesPerLine()));
    {
      CurrentCanvasScope current(&canvas);
      QPainter p(&picture);
      const QPoint off = DrawOffset(*object_);
      object_->draw(&p, off.x(), off.y(), 100, 1, 0);
    }
    canvas.Detach();
    // The object's drawing cache now holds the popup's shape.
    object_->snap_width = SNAP_NEVER;
  } catch (const std::exception&) {
  }
  // The hint is painted after the object, so a large drawing cannot cover it.
  QPainter p(&picture);
  p.setPen(Qt::black);
  QFont bold(QStringLiteral("Arial"));
  bold.setPixelSize(16);
  bold.setBold(true);
  QFont normal = bold;
  normal.setBold(false);
  const QString first = Hint("Double Click:");
  const QString second = Hint("Jump to the frame that show the start of the object");
  p.setFont(bold);
  const int baseline = size.height() - 26 + QFontMetrics(bold).ascent();
  p.drawText(16, baseline, first);
  const int advance = QFontMetrics(bold).horizontalAdvance(first);
  p.setFont(normal);
  p.drawText(16 + advance + 20, baseline, second);
  return picture;
}

void CObjView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Picture());
}

void CObjView::mousePressEvent(QMouseEvent*) { HideTip(); }

void ShowObjectTip(int x, int y, timeline_object* object, const QRect& hot) {
  // Tested before the widget is made, so no popup is created while tips are off.
  if (!g_tips_on || !object) return;
  if (!g_tip) g_tip = new CObjView();
  g_tip->Show(x, y, object, hot);
}

void HideObjectTip() {
  if (g_tip) g_tip->HideTip();
}

bool IsObjectTipsOn() { return g_tips_on; }

void SetObjectTipsOn(bool on) {
  g_tips_on = on;
  if (!on) HideObjectTip();
}

void ObjectTipObjectGone(const timeline_object* object) {
  // Only addresses are compared; the object itself is not read.
  if (g_tip && object && g_tip->object() == object) g_tip->HideTip();
}

CObjView* ObjectTipWindow() { return g_tip; }

void DestroyObjectTips() {
  delete g_tip;
  g_tip = nullptr;
}
