#pragma once
// A test client on the X display: a borderless window at a fixed place that
// paints known rectangles, and an independent reader of the screen through
// ImageMagick's `import` (not our code).
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class X11Painter {
 public:
  // A window of the given size at (x, y) of the root window, painted black.
  X11Painter(int x, int y, int width, int height);
  ~X11Painter();
  bool ok() const { return display_ != nullptr; }
  // Fills a rectangle given in window pixels with 0xRRGGBB and waits until
  // the server has done it.
  void fill(int x, int y, int width, int height, uint32_t rgb);
  int screen_width() const { return screen_width_; }
  int screen_height() const { return screen_height_; }

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
  void* gc_ = nullptr;
  int screen_width_ = 0, screen_height_ = 0;
};

// The whole screen as 0xRRGGBB values, read by `import -window root`; empty
// when the tool fails.
struct ScreenShot {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};
ScreenShot independent_screenshot(int width, int height);

}  // namespace testsupport
