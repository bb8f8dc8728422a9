// Records the whole screen of $DISPLAY for a number of seconds at a capture
// rate while a painter thread changes part of it, and prints the processor
// time the recording cost per second of recording (the painter's own time is
// not counted: it runs in a child process). As in the program, the input-hook
// library is bound from the program folder (the build's bin/) and reports to
// a receiver window; a run where it cannot be bound fails. Used by
// capture_cpu.sh.
//   capture_cpu <seconds> <rate> <shm|plain> <box side, 0 = whole screen>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "recorder/capture_engine.h"
#include "recorder/hook_binding.h"
#include "recorder/hook_receiver.h"

// last: Xlib's macros would spoil the names above
#include <X11/Xlib.h>

namespace {

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A box of `side` pixels (0: the whole screen) that moves and changes colour
// every 40 ms, drawn by a separate process.
pid_t start_painter(int side) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  Display* d = XOpenDisplay(nullptr);
  if (!d) _exit(1);
  const int screen = DefaultScreen(d);
  const int w = DisplayWidth(d, screen), h = DisplayHeight(d, screen);
  const Window root = RootWindow(d, screen);
  GC gc = XCreateGC(d, root, 0, nullptr);
  XSetSubwindowMode(d, gc, IncludeInferiors);
  for (unsigned i = 0;; ++i) {
    XSetForeground(d, gc, (i * 0x050709u) & 0xFFFFFF);
    if (side == 0) {
      XFillRectangle(d, root, gc, 0, 0, w, h);
    } else {
      XFillRectangle(d, root, gc, (i * 7) % (w - side), (i * 5) % (h - side), side, side);
    }
    XSync(d, False);
    usleep(40000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s seconds rate shm|plain box-side\n", argv[0]);
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  const int rate = std::atoi(argv[2]);
  const bool plain = std::strcmp(argv[3], "plain") == 0;
  const int side = std::atoi(argv[4]);

  const auto folder = std::filesystem::temp_directory_path() / ("orv-capture-cpu-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  recording_movie().name = "bench";
  recording_movie().folder = folder.string();
  capture_tuning.capture_interval_ms = capture_interval_for_rate(rate);

  platform::set_app_folder(ORV_PROGRAM_DIR);
  HookMessageReceiver receiver(0);  // the hook's reports cost what they cost; nobody reads them

  const pid_t painter = start_painter(side);
  auto stop_painter = [&] {
    kill(painter, SIGTERM);
    waitpid(painter, nullptr, 0);
  };
  bool gdi = false;
  const int started = start_capture_by_type(plain ? 1 : 0, receiver.window(), nullptr, &gdi);
  if (started != kCaptureStarted) {
    std::fprintf(stderr, "capture did not start: %d\n", started);
    stop_painter();
    return 1;
  }
  if (!hook_input_info()) {
    std::fprintf(stderr, "the input-hook library %s was not bound\n", hook_library_path().c_str());
    gdi ? close_shot_gdi() : close_shot_dx();
    stop_painter();
    std::filesystem::remove_all(folder);
    return 1;
  }
  const double cpu0 = cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  std::atomic<bool> stop{false};
  std::thread loop([&] { run_capture_loop(stop); });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  loop.join();
  size_t frames = 0;
  {
    FrameLock lists(&recording_movie().frame_lists);
    frames = lists->frames.size() + lists->pending_frames.size();
  }
  gdi ? close_shot_gdi() : close_shot_dx();  // drains and encodes what is left
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = cpu_seconds() - cpu0;
  stop_painter();
  std::filesystem::remove_all(folder);
  std::printf("orvanto %s rate %d box %d, input hook bound: %.3f CPU s per s over %.1f s, %zu frames\n",
              plain ? "plain" : "shm", rate, side, cpu / wall, wall, frames);
  return 0;
}
