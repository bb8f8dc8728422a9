#pragma once
// The decisions of the input hook, apart from X: which events count, the
// record of the last mouse event with its 10 ms throttle, and the mapping of
// server timestamps onto the recording clock's base.
#include <cstdint>

#include "hook/tarnhook.h"

namespace tarnhook {

// Left (1) and right (3) button releases are reported; the middle button
// and the wheel (4 to 7) are not.
bool button_reports(unsigned button);

// Whether a key press reports: every key but Shift, Ctrl, Alt (with their
// X relatives Meta, AltGr and Mode_switch) and F1 to F12. Given the key's
// unshifted keysym; the caller forgets it at once.
bool key_reports(unsigned long keysym);

// Whether a key press (its key code and the X modifier state before it) is
// one of the packed hot keys (see RnSetSkippedKeys) and so not reported.
bool key_skipped(const uint32_t* keys, int count, unsigned keycode, unsigned state);

// Updates the record for one mouse event and says whether to post it: an
// event less than 10 ms after the previous recorded event (posted or not)
// is counted but not posted. Called by the library's thread only.
bool record_mouse_event(HookInputInfo& info, uint32_t kind, bool cursor_hidden, uint32_t tick, uint32_t cursor,
                        int32_t x, int32_t y);

// Server event times are exact to the millisecond but count from the
// server's own origin; the recording clock counts from ours. The offset
// between the two is measured once with a round trip (sync) and then only
// lowered when an event arrives sooner after its server time than the
// offset allows (more than the 1 ms the truncation of both clocks can
// explain). Gaps between events stay those of the server, and no tick lies
// after the moment its event arrived.
class ServerClock {
 public:
  void reset() { known_ = false; }
  // A server time seen between two local ticks.
  void sync(uint32_t server_time, uint32_t local_before, uint32_t local_after);
  uint32_t to_tick(uint32_t server_time, uint32_t local_now);

 private:
  bool known_ = false;
  uint32_t offset_ = 0;
};

// The local tick: milliseconds of the monotonic clock, as the program's
// GetTickCount gives them.
uint32_t local_tick();

}  // namespace tarnhook
