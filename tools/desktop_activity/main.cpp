// Replays the benchmark desktop on $DISPLAY for a number of seconds, a step
// every 50 ms on the wall clock (late steps are painted at once, in order,
// so every replay paints the same screens).
//   desktop_activity <seconds>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <X11/Xlib.h>

#include "desktop_activity.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "desktop_activity: no display\n");
    return 1;
  }
  {
    activity::DesktopActivity desktop(d);
    const auto start = std::chrono::steady_clock::now();
    const uint64_t steps = static_cast<uint64_t>(seconds * 1000 / activity::kStepMs);
    while (desktop.steps_done() < steps) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(desktop.steps_done() * activity::kStepMs));
      desktop.step();
    }
  }
  XCloseDisplay(d);
  return 0;
}
