#pragma once
// The window the input-hook library reports to. It is an unmapped X window
// of its own connection, served by its own thread; every report it receives
// becomes the program's private message (kMsgHookMouse or kMsgHookKey with
// the same wParam and lParam), posted through the message service to the
// window given at construction, which sees it exactly as the hook's posted
// message.
#include <cstdint>
#include <memory>

#include "platform/message_service.h"

class HookMessageReceiver {
 public:
  explicit HookMessageReceiver(platform::WindowHandle forward_to);
  ~HookMessageReceiver();
  HookMessageReceiver(const HookMessageReceiver&) = delete;
  HookMessageReceiver& operator=(const HookMessageReceiver&) = delete;

  // The X window id to hand to LoadHookLibrary; 0 when there is no X
  // display. Thread-safe.
  unsigned long window() const;

  // Turns one ClientMessage (type atom, format, the five 32-bit values)
  // into a private message; false for anything that is not a hook report.
  struct Report {
    uint32_t msg;
    uintptr_t wparam;
    intptr_t lparam;
  };
  static bool decode(unsigned long type, unsigned long hook_type, int format, const long data[5], Report* out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
