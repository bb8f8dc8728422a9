/*
 * Turns a hook message into an InputEvent: a mouse report takes its position from the hook's
 * record, the other kinds ask the X server.
 */
#include "recorder/hook_input.h"

#include "recorder/cursor_source.h"
#include "recorder/hook_binding.h"
#include "res/private_messages.h"

bool input_event_from_message(uint32_t msg, uintptr_t wparam, intptr_t lparam, CursorSource& cursors,
                              InputEvent* out) {
  // Written before the message is recognised, so out changes even when the result is false.
  out->tick = static_cast<uint32_t>(lparam);
  if (msg == kMsgHookMouse) {
    HookInputInfo info;
    if (!read_hook_input_info(&info)) return false;
    out->cursor = cursors.resolve(info.event_cursor);
    out->x = info.event_x;
    out->y = info.event_y;
    out->kind = static_cast<int>(wparam);
    return true;
  }
  if (msg < kMsgInput1 || msg > kMsgInput4) return false;
  out->cursor = cursors.resolve(static_cast<uint32_t>(wparam));
  if (!cursors.position(&out->x, &out->y)) out->x = out->y = 0;
  out->kind = static_cast<int>(msg - kMsgInput1 + 1);
  return true;
}
