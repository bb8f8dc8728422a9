/*
 * Turns a mouse press on the finder into a chosen window or area and passes the result to the
 * callbacks in report_. In window mode press, move and release run BeginWindowDrag, DragOver and
 * EndWindowDrag, while WindowFrameMarker outlines the window under the pointer and flashes the
 * picked one at the end. In area mode the release opens the overlay, and SetArea takes in the
 * corners and saves them to the profile. Window positions are in root-window pixels but Qt works
 * in device-independent units, so each crossing multiplies or divides by ScreenRatio.
 */
#include "recorder/ui/window_picker_button.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "app/translation.h"
#include "platform/profile.h"
#include "platform/x11/window_tree.h"
#include "recorder/ui/area_select_wnd.h"

WindowPickerButton* g_window_picker = nullptr;

namespace {

constexpr int kFrameWidth = 5;
const QColor kFrameColour(0, 128, 255);

qreal ScreenRatio() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1.0;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// --- the frame around a window

WindowFrameMarker::WindowFrameMarker() {
  for (QWidget*& piece : pieces_) {
    // The pieces have no parent, so the destructor has to delete them. Bypassing the window
    // manager keeps it from decorating or placing them.
    piece = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                     Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    piece->setObjectName(QStringLiteral("window_frame"));
    piece->setAttribute(Qt::WA_ShowWithoutActivating);
    piece->setAttribute(Qt::WA_TransparentForMouseEvents);
    piece->setAutoFillBackground(true);
    QPalette palette = piece->palette();
    palette.setColor(QPalette::Window, kFrameColour);
    piece->setPalette(palette);
  }
  flash_.setInterval(200);
  // Flash shows the frame as step 1 and starts the timer, so the ticks are steps 2 (hide), 3
  // (show) and 4 (hide and stop): shown at 100 ms, hidden at 300, shown at 500, hidden at 700.
  QObject::connect(&flash_, &QTimer::timeout, [this] {
    // Shown, hidden, shown, hidden.
    if (++flash_step_ % 2 == 1) Show(flash_rect_);
    else Hide();
    if (flash_step_ >= 4) flash_.stop();
  });
}

WindowFrameMarker::~WindowFrameMarker() {
  for (QWidget* piece : pieces_) delete piece;
}

void WindowFrameMarker::Show(const platform::Rect& root_rect) {
  const qreal ratio = ScreenRatio();
  // QRect takes inclusive corners, hence the - 1: at ratio 2 a root rectangle from 100 to 300
  // becomes 50 to 149, which is 100 units wide.
  const QRect r(QPoint(qRound(root_rect.left / ratio), qRound(root_rect.top / ratio)),
                QPoint(qRound(root_rect.right / ratio) - 1, qRound(root_rect.bottom / ratio) - 1));
  const int w = std::max(r.width(), 1), h = std::max(r.height(), 1);
  // A window thinner than the frame gets thinner strips: at a height of 3 units t is 3, so the
  // strips stay inside the rectangle.
  const int t = std::min({kFrameWidth, w, h});
  pieces_[0]->setGeometry(r.left(), r.top(), w, t);                    // top
  pieces_[1]->setGeometry(r.left(), r.top() + h - t, w, t);            // bottom
  pieces_[2]->setGeometry(r.left(), r.top(), t, h);                    // left
  pieces_[3]->setGeometry(r.left() + w - t, r.top(), t, h);            // right
  for (QWidget* piece : pieces_) {
    piece->show();
    piece->raise();
  }
  visible_ = true;
}

void WindowFrameMarker::Hide() {
  for (QWidget* piece : pieces_) piece->hide();
  visible_ = false;
}

void WindowFrameMarker::Flash(const platform::Rect& rect) {
  Hide();
  flash_rect_ = rect;
  flash_step_ = 0;
  // With flash_ as the context object, the pending call is dropped if the marker is destroyed
  // within the 100 ms.
  QTimer::singleShot(100, &flash_, [this] {
    flash_step_ = 1;
    Show(flash_rect_);
    flash_.start();
  });
}

// --- the finder

WindowPickerButton::WindowPickerButton(platform::Profile& profile, QWidget* parent)
    : QPushButton(QStringLiteral("&Capture"), parent), profile_(profile) {
  setObjectName(QStringLiteral("101"));
  setFixedSize(34, 36);
  setFocusPolicy(Qt::StrongFocus);
  g_window_picker = this;
}

WindowPickerButton::~WindowPickerButton() {
  // A newer finder may have taken over the pointer by now, and its entry must survive the end of
  // this one.
  if (g_window_picker == this) g_window_picker = nullptr;
}

platform::X11WindowTree* WindowPickerButton::Tree() {
  // Built on first use and kept even when ok() is false, so a failed tree is not retried; callers
  // must handle null.
  if (!tree_) tree_ = std::make_unique<platform::X11WindowTree>();
  return tree_->ok() ? tree_.get() : nullptr;
}

void WindowPickerButton::SetMode(int mode) {
  mode_ = mode;
  update();
}

void WindowPickerButton::paintEvent(QPaintEvent*) {
  // Drawn here rather than loaded: a framed sight for windows, a dashed
  // rectangle for areas; taken out of the box while the finder is in use.
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, palette().button());
  p.setPen(palette().mid().color());
  p.drawRect(r.adjusted(0, 0, -1, -1));
  if (pressed_) {
    p.fillRect(mode_ == 0 ? QRect(r.left() + 5, r.top() + 10, 23, 18) : QRect(r.left() + 5, r.top() + 5, 23, 25),
               Qt::white);
    return;
  }
  const QPoint c = r.center();
  if (mode_ == 0) {
    p.setPen(QPen(QColor(0, 0, 0), 2));
    p.drawEllipse(c, 9, 9);
    p.drawLine(c.x() - 13, c.y(), c.x() + 13, c.y());
    p.drawLine(c.x(), c.y() - 13, c.x(), c.y() + 13);
    p.setPen(QPen(kFrameColour, 2));
    p.drawEllipse(c, 4, 4);
  } else {
    p.setPen(QPen(QColor(0, 0, 0), 1, Qt::DashLine));
    p.setBrush(QColor(255, 0, 0, 80));
    p.drawRect(QRect(c.x() - 11, c.y() - 9, 22, 18));
    // The corner the user drags.
    p.fillRect(QRect(c.x() + 8, c.y() + 6, 5, 5), kFrameColour);
  }
}

void WindowPickerButton::mousePressEvent(QMouseEvent* e) {
  // Left presses are not handed on to QPushButton, so using the finder with the mouse does not
  // emit clicked().
  if (e->button() != Qt::LeftButton) return QPushButton::mousePressEvent(e);
  if (mode_ == 0) {
    BeginWindowDrag();
  } else {
    // pressed_ stays set past the release, until SetArea clears it. The grab brings the release
    // here even if the pointer has left the button.
    pressed_ = true;
    grabMouse();
    update();
  }
}

void WindowPickerButton::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_ || mode_ != 0) return;
  const qreal ratio = ScreenRatio();
  const QPointF g = e->globalPosition();
  DragOver(qRound(g.x() * ratio), qRound(g.y() * ratio));
}

void WindowPickerButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QPushButton::mouseReleaseEvent(e);
  if (mode_ == 0) {
    if (dragging_) EndWindowDrag();
    return;
  }
  // The grab has to go before the overlay opens, since until then mouse events keep coming to this
  // button.
  releaseMouse();
  if (!overlay_) overlay_ = std::make_unique<AreaSelectWnd>(this);
  overlay_->Begin();
}

void WindowPickerButton::BeginWindowDrag() {
  grabMouse(QCursor(Qt::CrossCursor));
  picked_ = 0;
  dragging_ = true;
  framed_ = 0;
  pressed_ = true;
  update();
}

void WindowPickerButton::DragOver(int x, int y) {
  if (!dragging_) return;
  // Over the wizard itself the last window stays framed.
  if (ignored_) {
    const qreal ratio = ScreenRatio();
    const QRect sheet = ignored_->frameGeometry();
    if (sheet.contains(qRound(x / ratio), qRound(y / ratio))) return;
  }
  platform::X11WindowTree* tree = Tree();
  const platform::WindowHandle under = tree ? tree->WindowAt(x, y) : 0;
  // framed_ follows the pointer and drops to 0 over no window, while picked_ keeps the last window
  // found. Moves within one window change nothing. A nonzero handle implies a tree, so the calls
  // through tree below need no test.
  if (framed_ && framed_ != under) marker_.Hide();
  if (under && under != framed_) {
    picked_ = under;
    platform::Rect r;
    if (tree->FrameRect(static_cast<uint32_t>(under), &r)) marker_.Show(r);
    ShowWindowInfo(under);
  }
  framed_ = under;
}

void WindowPickerButton::EndWindowDrag() {
  releaseMouse();
  dragging_ = false;
  pressed_ = false;
  if (framed_) marker_.Hide();
  framed_ = 0;
  update();
  platform::Rect r;
  if (picked_ && Tree() && Tree()->FrameRect(static_cast<uint32_t>(picked_), &r)) marker_.Flash(r);
  // Called last, when the drag state is already reset, and also when no window was found: picked_
  // is then 0.
  if (report_.window_picked) report_.window_picked(picked_);
}

void WindowPickerButton::ShowWindowInfo(platform::WindowHandle window) {
  if (!report_.info_lines) return;
  platform::X11WindowTree* tree = Tree();
  platform::Rect r;
  if (tree) tree->FrameRect(static_cast<uint32_t>(window), &r);
  const std::string caption = tree ? tree->Caption(static_cast<uint32_t>(window)) : std::string();
  report_.info_lines(
      Q(FormatTranslated("Handle:   %X", static_cast<unsigned>(window))),
      Q(FormatTranslated("Caption:   \"%s\"", caption.c_str())),
      Q(FormatTranslated("Rectangle:[%d,%d] - [%d,%d]", r.left, r.top, r.right, r.bottom)));
}

void WindowPickerButton::SetArea(int x1, int y1, int x2, int y2) {
  area_[0] = x1;
  area_[1] = y1;
  area_[2] = x2;
  area_[3] = y2;
  // area_ and the info line keep the corners as given, while the callback and the profile get the
  // normalized rectangle.
  const platform::Rect r = platform::Rect{x1, y1, x2, y2}.normalized();
  if (report_.area_picked) report_.area_picked(r);
  profile_.write_int("config", "capture_rect_left", r.left);
  profile_.write_int("config", "capture_rect_right", r.right);
  profile_.write_int("config", "capture_rect_top", r.top);
  profile_.write_int("config", "capture_rect_bottom", r.bottom);
  pressed_ = false;
  if (report_.info_lines)
    report_.info_lines(Q(FormatTranslated("Rectangle:[%d,%d] - [%d,%d]", x1, y1, x2, y2)), QStringLiteral(" "),
                       QStringLiteral(" "));
  update();
}
