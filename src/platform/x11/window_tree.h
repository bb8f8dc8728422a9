#pragma once
// The X window tree as the window picker sees it: the application window
// under a point of the root window, its caption and its rectangle. Windows
// may vanish at any moment; every query then simply answers "none". Uses
// its own connection to the display named by $DISPLAY.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/rect.h"

namespace platform {

class X11WindowTree {
 public:
  X11WindowTree();
  ~X11WindowTree();
  X11WindowTree(const X11WindowTree&) = delete;
  X11WindowTree& operator=(const X11WindowTree&) = delete;

  bool ok() const;
  // The client window (the one the window manager marked with WM_STATE)
  // below the topmost mapped window at (x, y) of the root window; the
  // top-level window itself when none is marked (no window manager).
  // Override-redirect windows (menus, tool tips, the picker's own frame)
  // are looked through. 0 when there is none.
  uint32_t WindowAt(int x, int y);
  // The rectangle of the window's top-level window (with the manager's
  // frame, as the user sees it) in root pixels; false when it is gone.
  bool FrameRect(uint32_t window, Rect* rect);
  // _NET_WM_NAME (UTF-8), else WM_NAME; empty when there is none.
  std::string Caption(uint32_t window);
  // True while the window exists.
  bool Exists(uint32_t window);
  // The root window's size.
  bool ScreenSize(int* width, int* height);
  // True when a window manager marks the root window as managed
  // (_NET_SUPPORTING_WM_CHECK naming a window that exists).
  bool WindowManagerRunning();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
