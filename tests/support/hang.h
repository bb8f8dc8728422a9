#pragma once
// The one bound of tests that wait for something to happen.
#include <chrono>

namespace testsupport {

// How long a test waits for something that must come (a window, a file, a
// line the program logs, a thread's signal) before calling it a hang. A busy
// machine stretches every step many times over; only a program or thread
// that stopped answering reaches this.
inline constexpr std::chrono::seconds kHang{180};

}  // namespace testsupport
