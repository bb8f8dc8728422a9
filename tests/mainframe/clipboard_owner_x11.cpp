/*
 * Answers X11 paste requests from a background thread while the caller's thread goes on. The
 * constructor starts Serve() and waits until its claim on the clipboard is settled; the destructor
 * raises stop_ and joins. The Display stays inside Serve(), so the threads share just the atomic
 * flags and text_, which is not changed once the thread runs.
 */
#include "clipboard_owner_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>

using namespace std::chrono_literals;

namespace wholeprogram {

ClipboardOwner::ClipboardOwner(std::string text) : text_(std::move(text)) {
  thread_ = std::thread([this] { Serve(); });
  while (!ready_) std::this_thread::sleep_for(10ms);
}

ClipboardOwner::~ClipboardOwner() {
  stop_ = true;
  thread_.join();
}

void ClipboardOwner::Serve() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    // Set on failure too, or the constructor would wait forever; owning_ stays false.
    ready_ = true;
    return;
  }
  const Window window = XCreateSimpleWindow(display, XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom targets = XInternAtom(display, "TARGETS", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom plain = XInternAtom(display, "text/plain;charset=utf-8", False);
  XSetSelectionOwner(display, clipboard, window, CurrentTime);
  // Stored before ready_, so owning() is already meaningful when the constructor returns.
  owning_ = XGetSelectionOwner(display, clipboard) == window;
  ready_ = true;
  while (!stop_) {
    // XNextEvent blocks on an empty queue, which would keep the destructor's join waiting; polling
    // notices stop_ within about 10 ms.
    if (!XPending(display)) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    XEvent e;
    XNextEvent(display, &e);
    if (e.type == SelectionClear) owning_ = false;
    if (e.type != SelectionRequest) continue;
    const XSelectionRequestEvent& r = e.xselectionrequest;
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.requestor = r.requestor;
    answer.selection = r.selection;
    answer.target = r.target;
    answer.time = r.time;
    // Older clients may name no property; the target atom then serves as the name.
    answer.property = r.property == None ? r.target : r.property;
    if (r.target == targets) {
      // Format 32 makes Xlib read an array of longs, which Atom matches even where long has 64
      // bits.
      const Atom offered[] = {targets, utf8, plain, XA_STRING};
      XChangeProperty(display, r.requestor, answer.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 4);
    } else if (r.target == utf8 || r.target == plain || r.target == XA_STRING) {
      XChangeProperty(display, r.requestor, answer.property, r.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text_.data()), int(text_.size()));
    } else {
      // None tells the requestor that the conversion was refused, so it need not wait for data.
      answer.property = None;
    }
    XSendEvent(display, r.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
    XFlush(display);
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

}  // namespace
