#include "x11_sync.h"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "hang.h"
#include "test_support.h"

// after gtest, whose names Xlib's macros would spoil
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace testsupport {

namespace {

Window WindowId(const std::string& id) { return static_cast<Window>(std::strtoul(id.c_str(), nullptr, 0)); }

// A window that went meanwhile is an answer here, not a reason for Xlib to
// end the test program: errors are noted while one of these lives.
std::atomic<bool> g_x_error{false};
int NoteError(Display*, XErrorEvent*) {
  g_x_error = true;
  return 0;
}
struct TrapErrors {
  TrapErrors() : previous(XSetErrorHandler(NoteError)) { g_x_error = false; }
  ~TrapErrors() { XSetErrorHandler(previous); }
  int (*previous)(Display*, XErrorEvent*);
};

}  // namespace

bool Handled(const std::string& id) {
  const Window window = WindowId(id);
  if (!window) return false;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  TrapErrors trap;
  const Window root = DefaultRootWindow(display);
  // The answer goes to the root window, to those listening for changes of
  // its children.
  XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  static std::atomic<long> pings{1};
  bool answered = true;
  for (int pass = 0; pass < 2 && answered; ++pass) {
    // A button pressed by its mnemonic clicks only after 100 ms of the
    // program's own timer (Qt shows it pressed meanwhile): the second ping
    // is sent once that timer is due, so it comes back after the click.
    if (pass == 1) std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const long stamp = pings++;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(ping);
    e.xclient.data.l[1] = stamp;
    e.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &e);
    XSync(display, False);
    answered = false;
    if (g_x_error) break;  // no such window (any more)
    for (const auto end = std::chrono::steady_clock::now() + kHang;
         !answered && std::chrono::steady_clock::now() < end;) {
      while (!answered && XPending(display)) {
        XEvent reply;
        XNextEvent(display, &reply);
        answered = reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                   static_cast<Atom>(reply.xclient.data.l[0]) == ping && reply.xclient.data.l[1] == stamp;
      }
      if (!answered) {
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, 100);
      }
    }
  }
  XCloseDisplay(display);
  return answered;
}

void NudgeWindowManager() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  const Atom nudge = XInternAtom(display, "_ORV_TEST_NUDGE", False);
  static std::atomic<long> count{0};
  const long value = ++count;
  XChangeProperty(display, DefaultRootWindow(display), nudge, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
  XSync(display, False);
  XCloseDisplay(display);
}

namespace {

// Waits for an event of `type` on `window`, nudging the window manager
// every half second while it does not come.
bool WaitForWindowEvent(Display* display, Window window, long mask, int type) {
  for (const auto end = std::chrono::steady_clock::now() + kHang; std::chrono::steady_clock::now() < end;) {
    XEvent e;
    while (XCheckWindowEvent(display, window, mask, &e))
      if (e.type == type) return true;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    if (::poll(&fd, 1, 500) == 0) NudgeWindowManager();
  }
  return false;
}

}  // namespace

bool WaitExposed(void* display, unsigned long window) {
  return WaitForWindowEvent(static_cast<Display*>(display), window, ExposureMask, Expose);
}

bool WindowManagerManages() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XSelectInput(display, probe, StructureNotifyMask);
  XMapWindow(display, probe);
  XSync(display, False);
  const bool managed = WaitForWindowEvent(display, probe, StructureNotifyMask, ReparentNotify);
  XDestroyWindow(display, probe);
  XCloseDisplay(display);
  return managed;
}

bool HasFocus(const std::string& id) {
  const Window window = WindowId(id);
  TrapErrors trap;
  Display* display = XOpenDisplay(nullptr);
  if (!display || !window) {
    if (display) XCloseDisplay(display);
    return false;
  }
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  bool inside = false;
  // From the focus up to the root: the window or one of its parents.
  for (Window w = focus; w && w != PointerRoot && !inside;) {
    if (w == window) inside = true;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, w, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root) break;
    w = parent;
  }
  XCloseDisplay(display);
  return inside;
}

bool Shown(const std::string& id) {
  const Window window = WindowId(id);
  TrapErrors trap;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XWindowAttributes attributes{};
  const bool shown = window && XGetWindowAttributes(display, window, &attributes) && !g_x_error &&
                     attributes.map_state == IsViewable;
  XCloseDisplay(display);
  return shown;
}

long ScreenPixel(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return -1;
  long rgb = -1;
  if (XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap)) {
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const Visual* visual = DefaultVisual(display, DefaultScreen(display));
    // One channel of the pixel scaled to 0..255 by its mask.
    auto channel = [pixel](unsigned long mask) {
      if (!mask) return 0L;
      int shift = 0;
      while (!(mask & 1)) mask >>= 1, ++shift;
      return static_cast<long>(((pixel >> shift) & mask) * 255 / mask);
    };
    rgb = channel(visual->red_mask) << 16 | channel(visual->green_mask) << 8 | channel(visual->blue_mask);
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return rgb;
}

}  // namespace testsupport
