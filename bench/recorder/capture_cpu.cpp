// Records the whole screen of $DISPLAY for a number of seconds at a capture
// rate while a painter changes it, and prints the processor time the
// recording cost per second of recording (the painter's own time is not
// counted: it runs in a child process). The painter is the replayed desktop
// of tools/desktop_activity (typing, a caret, a dragged window, a scrolling
// pane, a moving pointer) or a box of a given side that moves and changes
// colour. As in the program, the input-hook library is bound from the
// program folder (the build's bin/) and reports to a receiver window; a run
// where it cannot be bound fails. Used by capture_cpu.sh.
//
// It also checks that no frame was lost (every grab that differed from the
// one before is a frame of the saved project) and prints the memory the
// process grew by while recording next to the encoded size of the frames.
//   capture_cpu <seconds> <rate> <shm|plain> <activity | box side, 0 = whole screen> [copy of the project]
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>

#include "desktop_activity.h"
#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "platform/x11/screen_grabber.h"
#include "recorder/capture_engine.h"
#include "recorder/capture_state.h"
#include "recorder/encoding_worker.h"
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

// Each thread's processor seconds so far, by thread id (with
// ORV_CAPTURE_THREADS set, printed before and after the save to show where
// the time goes).
void print_thread_cpu(const char* when) {
  if (!std::getenv("ORV_CAPTURE_THREADS")) return;
  const long tick = sysconf(_SC_CLK_TCK);
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long user = 0, sys = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) user = std::stoull(field);
      if (i == 15) sys = std::stoull(field);
    }
    std::fprintf(stderr, "%s thread %s: %.3f s\n", when, task.path().filename().c_str(),
                 static_cast<double>(user + sys) / tick);
  }
}

uint64_t status_kb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, n, key) == 0) return std::stoull(line.substr(n));
  return 0;
}

// The painter, in a child process: the replayed desktop (side < 0), or a box
// of `side` pixels (0: the whole screen) that moves and changes colour every
// 40 ms.
pid_t start_painter(int side) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  Display* d = XOpenDisplay(nullptr);
  if (!d) _exit(1);
  if (side < 0) {
    activity::DesktopActivity desktop(d);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(desktop.steps_done() * activity::kStepMs));
      desktop.step();
    }
  }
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
    std::fprintf(stderr, "usage: %s seconds rate shm|plain activity|box-side [copy]\n", argv[0]);
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  const int rate = std::atoi(argv[2]);
  const bool plain = std::strcmp(argv[3], "plain") == 0;
  const bool desktop = std::strcmp(argv[4], "activity") == 0;
  const int side = desktop ? -1 : std::atoi(argv[4]);
  const char* keep = argc > 5 ? argv[5] : nullptr;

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
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the desktop painted
  bool gdi = false;
  const uint64_t rss0 = status_kb("VmRSS:");
  const double cpu0 = cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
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
  // The capture thread's loop, counting the grabs the differencing found
  // changed and, independently, those that differ from the grab before
  // in any byte (a plain memcmp, whose processor time is not counted).
  std::atomic<bool> stop{false};
  uint64_t grabs = 0, changed = 0, differing = 0;
  double check_cpu = 0;
  std::thread loop([&] {
    auto thread_cpu = [] {
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return t.tv_sec + t.tv_nsec / 1e9;
    };
    while (!stop && !capture_source_lost()) {
      screen_shot_dx_step_one();
      screen_shot_dx_step_two();
      const double c0 = thread_cpu();
      const auto& st = capture_state;
      const bool differs =
          grabs == 0 ||
          (gdi ? std::memcmp(st.dib[0].pixels.data(), st.dib[1].pixels.data(), st.dib[0].pixels.size())
               : std::memcmp(st.back[0]->pixels, st.back[1]->pixels,
                             static_cast<size_t>(st.back[0]->pitch) * st.back[0]->height)) != 0;
      check_cpu += thread_cpu() - c0;
      ++grabs;
      if (differs) ++differing;
      if (capture_state.diff.changed_count > 0) ++changed;
      screen_shot_dx_step_three();
    }
  });
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  loop.join();
  while (has_pending_frames() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  uint64_t encoded = 0;
  {
    FrameLock lists(&recording_movie().frame_lists);
    for (const auto& f : lists->frames)
      for (int i = 0; i < f->entries(); ++i) encoded += f->sizes[i];
  }
  const uint64_t rss1 = status_kb("VmRSS:"), hwm = status_kb("VmHWM:");
  print_thread_cpu("recorded");
  gdi ? close_shot_gdi() : close_shot_dx();  // saves the project
  print_thread_cpu("saved");
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = cpu_seconds() - cpu0 - check_cpu;
  stop_painter();

  // every changed grab must be a frame of the saved project
  size_t saved = 0;
  const auto project = folder / "bench.mvq";
  {
    vistrel m;
    if (m.load(project) == 1) {
      m.wait_frames_checked();
      ConstFrameLock lists(&m.frame_lists);
      for (const auto& f : lists->frames) saved += f->count > 0 ? 1 : 0;
    }
  }
  if (keep) std::filesystem::copy_file(project, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(folder);
  const bool lost = saved != changed || changed != differing;
  std::printf("orvanto %s rate %d %s, input hook bound: %.4f CPU s per s over %.1f s; %llu grabs (%.0f expected), "
              "%llu differing, %llu found changed, %zu frames saved%s\n",
              plain ? "plain" : "shm", rate, desktop ? "activity" : ("box " + std::to_string(side)).c_str(),
              cpu / wall, wall, static_cast<unsigned long long>(grabs), seconds * rate,
              static_cast<unsigned long long>(differing), static_cast<unsigned long long>(changed), saved,
              lost ? " - FRAMES LOST" : "");
  std::printf("memory: grew %.1f MB while recording (peak %.1f MB) for %.1f MB of encoded frames\n",
              (static_cast<double>(rss1) - static_cast<double>(rss0)) / 1024, hwm / 1024.0, encoded / 1048576.0);
  return lost ? 3 : 0;
}
