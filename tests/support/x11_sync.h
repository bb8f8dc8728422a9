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

// Pokes the window manager with a property change on the root window. A
// window manager that read a request into its queue while it was busy
// elsewhere may sleep on it until something new arrives; this is something
// new.
void NudgeWindowManager();

// Waits until `window` (of `display`, selected for ExposureMask) is first
// exposed, nudging the window manager while it does not come; false at the
// hang bound.
bool WaitExposed(void* display, unsigned long window);

// True once the running window manager has taken a window of ours into its
// care (reparented it into a frame): it is past its start and handles map
// requests. False when none does before the hang bound.
bool WindowManagerManages();

// The colour (0xRRGGBB) the display shows at (x, y), read straight from it
// (quick, for what shows only a short while); -1 when it cannot be read.
long ScreenPixel(int x, int y);

}  // namespace testsupport
