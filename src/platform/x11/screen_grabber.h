#pragma once
// Reading the screen of the X display: the stand-in for the two capture
// kinds of the recorder. The shared-memory kind (MIT-SHM, XShmGetImage into
// segments the server writes directly) stands for the primary-surface
// capture; the plain kind (XGetImage, one copy through the connection) for
// the device-context capture. Nothing of Xlib is visible here.
//
// A grabber owns its own connection and is used by one thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rect.h"

namespace platform {

struct ScreenGeometry {
  int width = 0, height = 0;  // the root window: every monitor
  int bits = 0;               // bits per pixel of the screen's images (16, 24 or 32)
  int depth = 0;              // significant bits
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
};

// A grab buffer in the screen's pixel layout; top row first.
class GrabSurface {
 public:
  virtual ~GrabSurface() = default;
  uint8_t* pixels = nullptr;
  int width = 0, height = 0, pitch = 0, bits = 0;
};

enum class GrabResult {
  ok,
  failed,       // this grab did not work (try again later)
  screen_gone,  // the area no longer lies on the screen (the screen was resized)
};

class ScreenGrabber {
 public:
  enum class Kind { shared_memory, plain };
  // Why open failed.
  enum class OpenError { none, no_display, no_extension, unsupported_visual };

  // Opens a connection to the display named by $DISPLAY; null and the reason
  // when it cannot be used for this kind.
  static std::unique_ptr<ScreenGrabber> open(Kind kind, OpenError* error = nullptr);
  ~ScreenGrabber();
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  Kind kind() const { return kind_; }
  const ScreenGeometry& geometry() const { return geometry_; }

  // A buffer for grabs of width x height pixels; null when it cannot be made
  // (for the shared-memory kind: no segment, or the server cannot attach it).
  std::unique_ptr<GrabSurface> create_surface(int width, int height);
  // Copies the screen rectangle at (x, y) of the surface's size into it.
  GrabResult grab(GrabSurface& into, int x, int y);
  // Where the screen was drawn on (the DAMAGE extension): once
  // watch_changes() succeeded, take_changes() gives the screen rectangles
  // drawn on since its last call (or since watching began). Both false when
  // the server cannot tell; the caller then compares everything. When the
  // server told of no drawing before this grabber's last answer since the
  // last call (a grab, a pointer query), it is not asked: drawing done after
  // that answer then comes with the next call.
  bool watch_changes();
  bool take_changes(std::vector<Rect>* areas);
  // The pointer's position on the root window.
  bool cursor_position(int* x, int* y);

  // A recording step in one exchange with the server: the grab, where the
  // screen was drawn on, and the pointer. For the shared-memory kind, once
  // changes are watched, the server serves nothing else between the grab
  // and taking the drawing, so `drawn` holds exactly what was drawn since
  // the previous step's grab (`exact`); otherwise the three are asked one
  // after the other as by grab(), take_changes() and cursor_position().
  struct Step {
    GrabResult result = GrabResult::failed;
    bool drawn_known = false;  // `drawn` was taken (see take_changes)
    bool exact = false;        // ... and holds only what the previous step's grab missed
    bool pointer_known = false;
    int pointer_x = 0, pointer_y = 0;
  };
  Step grab_step(GrabSurface& into, int x, int y, std::vector<Rect>* drawn);
  // Name of the last X error seen on this connection ("" when none).
  std::string last_error() const;

 private:
  ScreenGrabber() = default;
  struct Connection;
  std::unique_ptr<Connection> connection_;
  Kind kind_ = Kind::plain;
  ScreenGeometry geometry_;
};

}  // namespace platform
