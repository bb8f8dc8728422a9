#pragma once
// When the object tips popup shows: 800 ms after the mouse came to rest on
// a new object's row; moving within the same row does not restart the
// wait, another object does. Where it shows: at the requested point, moved
// back so that it ends at the screen's right and bottom edges at the most.
// Times come from the caller's clock, so the rule is tested without one.
#include <algorithm>
#include <cstdint>

class ObjectTipSchedule {
 public:
  static constexpr int64_t kDelayMs = 800;
  // True when the wait (re)starts: the object is new.
  bool Request(const void* object, int64_t now_ms) {
    if (!object || object == object_) return false;
    object_ = object;
    since_ = now_ms;
    shown_ = false;
    return true;
  }
  // The popup is due (and from now on shown).
  bool Due(int64_t now_ms) {
    if (!object_ || shown_ || now_ms - since_ < kDelayMs) return false;
    shown_ = true;
    return true;
  }
  void Hide() {
    object_ = nullptr;
    shown_ = false;
  }
  const void* object() const { return object_; }
  bool shown() const { return shown_; }

 private:
  const void* object_ = nullptr;
  int64_t since_ = 0;
  bool shown_ = false;
};

struct TipPlace {
  int x = 0, y = 0;
};
// `screen_right` and `screen_bottom` are exclusive.
inline TipPlace PlaceObjectTip(int x, int y, int width, int height, int screen_right, int screen_bottom) {
  if (x + width > screen_right) x = screen_right - width;
  if (y + height > screen_bottom) y = screen_bottom - height;
  return {x, y};
}
