/*
 * Narrows the steady clock's milliseconds to 32 bits; unsigned differences survive the wrap.
 */
#include "platform/clock.h"

#include <chrono>

namespace platform {
uint32_t GetTickCount() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace platform
