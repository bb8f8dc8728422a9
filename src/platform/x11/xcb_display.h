#pragma once

#include <xcb/xcb.h>

namespace platform::x11 {

// A connection to the display DISPLAY names and the root window of its
// default screen; null (and nothing held) when there is no usable display.
inline xcb_connection_t* ConnectDefaultScreen(xcb_window_t* root) {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (!c) return nullptr;
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return nullptr;
  }
  *root = it.data->root;
  return c;
}

}  // namespace platform::x11
