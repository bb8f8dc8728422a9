#pragma once
// Waiting on a program's windows under an X display for the events that
// matter, instead of for a while.
#include <string>

namespace testsupport {

// True once the program owning the top-level `window` (an id as xdotool
// prints it) has handled every event sent to it before this call and the
// paint those asked for: a ping of the window manager's protocol goes
// through its event loop twice (each answer comes after the events before
// it; the second after the pass that painted, and after a button's
// deferred click). False when it gives no answer before the hang bound.
bool Handled(const std::string& window);

// True when the keyboard focus is in `window` (or a window inside it).
bool HasFocus(const std::string& window);

// True while `window` exists and is on the screen (mapped, as its parents).
bool Shown(const std::string& window);

// The colour (0xRRGGBB) the display shows at (x, y), read straight from it
// (quick, for what shows only a short while); -1 when it cannot be read.
long ScreenPixel(int x, int y);

}  // namespace testsupport
