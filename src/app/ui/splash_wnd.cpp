/*
 * Shows a picture in a frameless window centred over its parent until a timer, a left or right
 * click or a call of DestroyWindow ends it. The constructor converts the bitmap, Create shows the
 * window, and the first paint starts the timer. Between Create and DestroyWindow alive_ is true,
 * and the event filter on the parent then keeps the window centred.
 */
#include "app/ui/splash_wnd.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "imaging/bitmap.h"

QImage BitmapToImage(const Bitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0 || (bitmap.bits != 24 && bitmap.bits != 32)) return {};
  if (bitmap.pixels.size() < size_t(bitmap.stride) * bitmap.height) return {};
  QImage image(bitmap.width, bitmap.height, QImage::Format_RGB32);
  const int step = bitmap.bits / 8;
  for (int y = 0; y < bitmap.height; ++y) {
    const uint8_t* row = bitmap.top_row(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    // Source pixels are stored blue, green, red. At 24 bits the step is 3, so x = 2 takes red from
    // byte 8, green from 7 and blue from 6; at 32 bits the fourth byte is skipped.
    for (int x = 0; x < bitmap.width; ++x) out[x] = qRgb(row[x * step + 2], row[x * step + 1], row[x * step]);
  }
  return image;
}

CSplashWnd::CSplashWnd(QWidget* parent, std::unique_ptr<Bitmap> picture)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), picture_(std::move(picture)) {
  setObjectName("412");
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (picture_) image_ = BitmapToImage(*picture_);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &CSplashWnd::OnTimer);
  if (parent) parent->installEventFilter(this);
}

CSplashWnd::~CSplashWnd() = default;

QPoint CSplashWnd::SplashPosition(const QRect& parent, const QSize& picture) {
  // A parent at left 100, 800 wide, puts a picture 400 wide at 100 + 400 / 2 = 300.
  return {parent.left() + (parent.width() - picture.width()) / 2,
          parent.top() + (parent.height() - picture.height()) / 2};
}

void CSplashWnd::Create() {
  alive_ = true;
  timed_ = false;
  setFixedSize(image_.size());
  CentreOverParent();
  show();
  raise();
}

void CSplashWnd::CentreOverParent() {
  const QWidget* owner = parentWidget();
  move(SplashPosition(owner ? owner->frameGeometry() : QRect(), image_.size()));
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event) {
  if (alive_ && watched == parentWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    CentreOverParent();
  return QWidget::eventFilter(watched, event);
}

// Frees the picture and hides the window, but the object itself stays. A second call does nothing,
// so a click and the timer may both end here.
void CSplashWnd::DestroyWindow() {
  if (!alive_) return;
  alive_ = false;
  timer_.stop();
  picture_.reset();
  image_ = QImage();
  hide();
}

void CSplashWnd::OnTimer() { DestroyWindow(); }

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!image_.isNull()) painter.drawImage(0, 0, image_);
  // The time counts from the first paint, not from Create; timed_ keeps later repaints from
  // restarting it.
  if (alive_ && !timed_) {
    timed_ = true;
    timer_.start(kTimerMs);
  }
}

void CSplashWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) DestroyWindow();
}
