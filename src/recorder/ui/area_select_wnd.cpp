/*
 * Lets the user drag a rectangle over a frozen picture of the screen, converting Qt's mouse
 * positions to root-window pixels for the AreaSelection object, which holds the selection's state.
 * Begin takes the picture and shows the overlay. The mouse handlers pass each converted point to
 * the selection, then refresh the label and button through UpdateChildren and ask for a repaint,
 * which draws from the picture and the selection's state. Take ends the session and hands the
 * corners to the finder.
 */
#include "recorder/ui/area_select_wnd.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "recorder/ui/window_picker_button.h"

namespace {

const QColor kBandColour(0, 128, 255);
const QColor kTint(255, 0, 0, 80);

QScreen* Screen() { return QGuiApplication::primaryScreen(); }

Qt::CursorShape CursorShape(RectTracker::Cursor cursor) {
  switch (cursor) {
    case RectTracker::Cursor::kSizeNwse: return Qt::SizeFDiagCursor;
    case RectTracker::Cursor::kSizeNesw: return Qt::SizeBDiagCursor;
    case RectTracker::Cursor::kSizeNs: return Qt::SizeVerCursor;
    case RectTracker::Cursor::kSizeWe: return Qt::SizeHorCursor;
    case RectTracker::Cursor::kMove: return Qt::PointingHandCursor;
    default: return Qt::CrossCursor;
  }
}

// Qt reports logical sizes, so the device pixel ratio turns them into root pixels: 1920 at a ratio
// of 1.5 gives 2880. With no screen the size is 0.
int ScreenWidthPixels() {
  QScreen* s = Screen();
  return s ? qRound(s->virtualGeometry().width() * s->devicePixelRatio()) : 0;
}
int ScreenHeightPixels() {
  QScreen* s = Screen();
  return s ? qRound(s->virtualGeometry().height() * s->devicePixelRatio()) : 0;
}

}  // namespace

// A window of the finder's own, so the modal wizard lets its mouse through.
AreaSelectWnd::AreaSelectWnd(WindowPickerButton* finder)
    : QWidget(finder, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint),
      finder_(finder),
      selection_(ScreenWidthPixels(), ScreenHeightPixels()) {
  setObjectName(QStringLiteral("area_select"));
  setWindowTitle(QStringLiteral("Select area"));
  // Qt may skip erasing the background because paintEvent fills the whole widget, with the picture
  // or with black.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Without tracking, moves arrive only while a button is held, and the cursor could not change
  // over the handles.
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  if (QScreen* s = Screen()) {
    ratio_ = s->devicePixelRatio();
    setGeometry(s->virtualGeometry());
  }
  size_text_ = new QLabel(this);
  size_text_->setObjectName(QStringLiteral("65535"));
  size_text_->setAlignment(Qt::AlignCenter);
  size_text_->setGeometry(10, 14, 350, 16);
  size_text_->setAutoFillBackground(true);
  QPalette palette = size_text_->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  size_text_->setPalette(palette);
  MarkUserText(size_text_);
  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  ok_->setObjectName(QStringLiteral("127"));
  ok_->setDefault(true);
  ok_->setGeometry(380, 10, 48, 28);
  // A child widget otherwise inherits the overlay's cross cursor.
  ok_->setCursor(Qt::ArrowCursor);
  connect(ok_, &QPushButton::clicked, this, &AreaSelectWnd::Take);
  TranslateWindow(this);
}

AreaSelectWnd::~AreaSelectWnd() = default;

void AreaSelectWnd::Begin() {
  // The picture is taken before the overlay covers the screen.
  if (QScreen* s = Screen()) snapshot_ = s->grabWindow(0);
  selection_.Begin();
  ok_->hide();
  size_text_->hide();
  show();
  raise();
  activateWindow();
  // A window that bypasses the window manager is not given the keyboard focus by it, so the grab
  // is what brings Esc here. Take releases it.
  grabKeyboard();
  update();
}

void AreaSelectWnd::Take() {
  releaseKeyboard();
  // Esc can arrive in the middle of a handle drag, before mouseReleaseEvent has given the mouse
  // back.
  releaseMouse();
  hide();
  int x1, y1, x2, y2;
  selection_.Corners(&x1, &y1, &x2, &y2);
  if (finder_) finder_->SetArea(x1, y1, x2, y2);
}

// The overlay's origin is added before scaling: with origin (100, 0) and ratio 2, widget point
// (10, 20) becomes root point (220, 40).
QPoint AreaSelectWnd::ToRoot(const QPointF& p) const {
  const QPoint origin = geometry().topLeft();
  return {qRound((p.x() + origin.x()) * ratio_), qRound((p.y() + origin.y()) * ratio_)};
}

// The inverse of ToRoot, left unrounded: (220, 40) goes back to (10, 20).
QRectF AreaSelectWnd::FromRoot(const platform::Rect& r) const {
  const QPointF origin = geometry().topLeft();
  return QRectF(r.left / ratio_ - origin.x(), r.top / ratio_ - origin.y(), r.width() / ratio_,
                r.height() / ratio_);
}

void AreaSelectWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!snapshot_.isNull()) p.drawPixmap(rect(), snapshot_);
  else p.fillRect(rect(), Qt::black);
  if (selection_.state() == AreaSelection::kDrawing) {
    const platform::Rect band = selection_.RubberBand();
    // Either extent is enough, so a purely horizontal or vertical drag still shows as a line.
    if (band.right > band.left || band.bottom > band.top) {
      p.setPen(QPen(kBandColour, 1));
      p.setBrush(Qt::NoBrush);
      // A one-pixel outline extends past the right and bottom edges, hence the pull inwards by
      // one.
      p.drawRect(FromRoot(band).adjusted(0, 0, -1, -1));
    }
  } else if (selection_.state() == AreaSelection::kHaveRect) {
    const RectTracker& t = selection_.tracker();
    const QRectF r = FromRoot(t.Normalised());
    p.fillRect(r, kTint);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = r.toRect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    for (int i = 0; i < 8; ++i) p.fillRect(FromRoot(t.Handle(i)), palette().highlight());
  }
}

// The label is not hidden with the button, so the coordinates stay readable while a rectangle is
// being dragged.
void AreaSelectWnd::UpdateChildren() {
  const int* v = selection_.size_values();
  size_text_->setText(QString::fromStdString(
      FormatTranslated("(%d,%d) - (%d,%d) (width = %d,height = %d)", v[0], v[1], v[2], v[3], v[4], v[5])));
  if (selection_.ok_visible()) {
    ok_->setGeometry(FromRoot(selection_.ok_rect()).toRect());
    ok_->show();
    size_text_->show();
  } else {
    ok_->hide();
  }
}

void AreaSelectWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint at = ToRoot(e->position());
  selection_.ButtonDown(at.x(), at.y());
  if (selection_.handle_drag()) grabMouse();
  UpdateChildren();
  update();
}

void AreaSelectWnd::mouseMoveEvent(QMouseEvent* e) {
  const QPoint at = ToRoot(e->position());
  if (!(e->buttons() & Qt::LeftButton)) {
    setCursor(CursorShape(selection_.tracker().UpdateCursor(at.x(), at.y())));
    return;
  }
  if (selection_.MouseMove(at.x(), at.y())) {
    // UpdateChildren shows the label only together with the button, so a first drag needs it shown
    // here.
    size_text_->show();
    UpdateChildren();
    update();
  }
}

void AreaSelectWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint at = ToRoot(e->position());
  // Read before ButtonUp, which may end the drag and reset the flag; the grab from mousePressEvent
  // would then stay in place.
  const bool handle = selection_.handle_drag();
  selection_.ButtonUp(at.x(), at.y());
  if (handle) releaseMouse();
  UpdateChildren();
  update();
}

void AreaSelectWnd::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    Take();
    return;
  }
  QWidget::keyReleaseEvent(e);
}
