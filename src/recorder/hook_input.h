#pragma once
// What the main window does with the input messages: the hook's mouse
// report (1947) and the input messages 1948 to 1951 (1950 is the hook's key
// report) become one input event each, which it hands to the recording
// movie's record_input_event unless the recording is paused.
#include <cstdint>

#include "movie/cursor_image.h"

class CursorSource;

struct InputEvent {
  CursorHandle cursor;
  int x = 0, y = 0;
  int kind = 0;
  uint32_t tick = 0;
};

// 1947: cursor and position from the hook's input record, kind = wParam,
// tick = lParam; nothing while no record is bound. 1948 to 1951: cursor =
// the id in wParam, position from the pointer now, kind 1 to 4, tick =
// lParam. False for any other message.
bool input_event_from_message(uint32_t msg, uintptr_t wparam, intptr_t lparam, CursorSource& cursors,
                              InputEvent* out);
