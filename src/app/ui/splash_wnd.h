#pragma once
// The splash window: "splash.jpg" centred over the main window for five
// seconds after a normal start, gone at once when the user clicks it (the
// application has a click in the main window remove it too). The five
// seconds count from when the picture is first drawn: a start-up slowed by
// a busy machine would otherwise use them up before it is ever seen. Destroying the
// window frees the picture; the object itself lives on until the
// application deletes it at exit.
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

struct Bitmap;

class CSplashWnd : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 5000;

  // The picture becomes the window's (owned). parent is the main window.
  CSplashWnd(QWidget* parent, std::unique_ptr<Bitmap> picture);
  ~CSplashWnd() override;

  // Places the window over the parent, sized to the picture, and shows it;
  // the timer starts when the picture is first drawn. While it shows, it
  // stays over the parent when that moves or changes size: a window manager
  // places the main window only after it was asked to show it.
  void Create();
  // Left and top: parent left + (parent width - picture width) / 2, the
  // same for top and height (integer division; a picture larger than the
  // parent gets negative offsets).
  static QPoint SplashPosition(const QRect& parent, const QSize& picture);

  // Stops the timer, frees the picture and removes the window; a splash
  // already gone does nothing.
  void DestroyWindow();
  bool IsWindow() const { return alive_; }
  // The timer's tick: the five seconds are over.
  void OnTimer();
  const QTimer& timer() const { return timer_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CentreOverParent();

  std::unique_ptr<Bitmap> picture_;
  QImage image_;
  QTimer timer_;
  bool alive_ = false;
  bool timed_ = false;  // the timer was started for this showing
};

// A bottom-up 24- or 32-bit bitmap as an image (null for none).
QImage BitmapToImage(const Bitmap& bitmap);
