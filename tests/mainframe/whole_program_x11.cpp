/*
 * Asks the clipboard's owner for its text over an X connection of its own. The owner is to put the
 * text, as UTF-8, into a property of a throwaway window; the answer is polled for and copied out
 * before window and connection are closed.
 */
#include "whole_program_x11.h"

// after gtest, whose names Xlib's macros would spoil
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace wholeprogram {

std::string ClipboardText() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom property = XInternAtom(display, "ORV_CLIPBOARD", False);
  XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
  XFlush(display);
  std::string text;
  bool answered = false;
  // At most 100 sleeps of 50 ms, about 5 seconds; without an answer the text stays empty.
  for (int i = 0; i < 100 && !answered; ++i) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type != SelectionNotify) continue;
      answered = true;
      // None means that there is no owner or that it refused the conversion.
      if (e.xselection.property == None) break;
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // The length counts 32-bit units: 1 << 20 of them are 4 MiB.
      if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                             &after, &data) == Success &&
          data) {
        if (format == 8) text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
      }
    }
    if (!answered) std::this_thread::sleep_for(50ms);
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return text;
}

}  // namespace wholeprogram
