/*
 * Paints known rectangles in a window on the X display and takes a picture of the whole screen
 * through a separate program. The constructor returns only once its window has been exposed, and
 * each fill waits for the server, so a screenshot taken afterwards finds the paint in place. If no
 * connection comes about, display_ stays null; fill() uses the connection without a test, so ok()
 * must hold before it is called.
 */
#include "x11_painter.h"

#include <chrono>
#include <thread>

#include "test_support.h"

// after gtest, whose names Xlib's macros would spoil
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testsupport {

X11Painter::X11Painter(int x, int y, int width, int height) {
  // Xvfb refuses connections for a moment while it resets after its last client left
  Display* d = nullptr;
  for (int attempt = 0; attempt < 20 && !d; ++attempt) {
    if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    d = XOpenDisplay(nullptr);
  }
  if (!d) return;
  display_ = d;
  const int screen = DefaultScreen(d);
  screen_width_ = DisplayWidth(d, screen);
  screen_height_ = DisplayHeight(d, screen);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // no window manager moves it
  attributes.background_pixel = BlackPixel(d, screen);
  window_ = XCreateWindow(d, RootWindow(d, screen), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel, &attributes);
  // Exposure events are asked for before the window is mapped: the Expose that mapping brings
  // would otherwise not be delivered, and the wait below would never end.
  XSelectInput(d, window_, ExposureMask);
  XMapRaised(d, window_);
  gc_ = XCreateGC(d, window_, 0, nullptr);
  // wait until it is on the screen
  XEvent event;
  XWindowEvent(d, window_, ExposureMask, &event);
  XSync(d, False);
}

X11Painter::~X11Painter() {
  if (!display_) return;
  Display* d = static_cast<Display*>(display_);
  XFreeGC(d, static_cast<GC>(gc_));
  XDestroyWindow(d, window_);
  XCloseDisplay(d);
}

void X11Painter::fill(int x, int y, int width, int height, uint32_t rgb) {
  Display* d = static_cast<Display*>(display_);
  GC gc = static_cast<GC>(gc_);
  XSetForeground(d, gc, rgb);  // a 24-bit true-colour screen takes 0xRRGGBB as it is
  XFillRectangle(d, window_, gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(d, False);
}

ScreenShot independent_screenshot(int width, int height) {
  ScreenShot shot;
  TempDir dir;
  const auto file = dir / "root.rgb";
  if (run("import -window root -depth 8 rgb:" + file.string() + " 2>/dev/null") != 0) return shot;
  const auto bytes = read_file(file);
  // Raw RGB has no header, so the byte count is the one check of the size: 640 x 480 must give
  // 921600 bytes.
  if (bytes.size() != static_cast<size_t>(width) * height * 3) return shot;
  shot.width = width;
  shot.height = height;
  shot.rgb.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < shot.rgb.size(); ++i)
    shot.rgb[i] = (uint32_t{bytes[3 * i]} << 16) | (uint32_t{bytes[3 * i + 1]} << 8) | bytes[3 * i + 2];
  return shot;
}

}  // namespace testsupport
