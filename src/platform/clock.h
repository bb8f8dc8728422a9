#pragma once
// The recording clock: milliseconds from a monotonic source, as the 32-bit
// value stored times use (wraps like the system tick count it stands for).
#include <cstdint>

namespace platform {
uint32_t GetTickCount();
}  // namespace platform
