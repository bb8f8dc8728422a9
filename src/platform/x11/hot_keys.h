#pragma once
// Global hot keys on X11: a key with modifiers grabbed on the root window of
// a connection of its own, in every combination of the lock modifiers
// (Caps Lock, Num Lock, Scroll Lock), so a hot key works whatever lock is
// on. The owner watches fd() and calls ReadPressed() when it is readable.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace platform {

class X11HotKeys {
 public:
  // Modifier codes as the profile stores them: 1 Ctrl, 2 Alt, 4 Shift.
  static constexpr int kBadAccess = 10;  // the key is grabbed by another client

  X11HotKeys();
  ~X11HotKeys();
  X11HotKeys(const X11HotKeys&) = delete;
  X11HotKeys& operator=(const X11HotKeys&) = delete;

  bool ok() const;
  int fd() const;
  // Grabs the key (a virtual-key code of the hot-key table) with the
  // modifiers under `id`, first releasing what `id` held. 0 on success,
  // else the X error code (kBadAccess when another client holds it) or -1
  // when the key has no key code on this keyboard or there is no display.
  int Register(int id, int modifier_code, int virtual_key);
  void Unregister(int id);
  // The ids of the hot keys pressed since the last call.
  std::vector<int> ReadPressed();

  // The keys held, one value each: key code (bits 0-7), modifier mask
  // (bits 8-15) and the lock masks that may also be on (bits 16-23), as the
  // input hook takes them to leave the hot-key presses out of a recording.
  std::vector<uint32_t> GrabbedKeys() const;

  // The key symbol a virtual key of the hot-key table stands for (0 none).
  static uint32_t KeysymForVirtualKey(int virtual_key);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
