#pragma once
// What the main window does with the input messages: the hook's mouse
// report (kMsgHookMouse) and the input messages kMsgInput1 to kMsgInput4
// (kMsgHookKey, the hook's key report, among them) become one input event
// each, which it hands to the recording movie's record_input_event unless
// the recording is paused (res/private_messages.h has the numbers).
#include <cstdint>

#include "movie/cursor_image.h"

class CursorSource;

struct InputEvent {
  CursorHandle cursor;
  int x = 0, y = 0;
  int kind = 0;
  uint32_t tick = 0;
};

// kMsgHookMouse: cursor and position from the hook's input record, kind =
// wParam, tick = lParam; nothing while no record is bound. kMsgInput1 to
// kMsgInput4: cursor = the id in wParam, position from the pointer now, kind
// 1 to 4, tick = lParam. False for any other message.
bool input_event_from_message(uint32_t msg, uintptr_t wparam, intptr_t lparam, CursorSource& cursors,
                              InputEvent* out);
