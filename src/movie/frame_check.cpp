/*
 * Decodes frames in parallel and settles their results in order. The worker threads, with the
 * caller as one of them, take indexes from one shared counter, and each stores its finding before
 * it raises that frame's flag. After each check a locked pass walks the unbroken run of raised
 * flags, empties the damaged frames and reports progress.
 */
#include "movie/frame_check.h"
#include "app/crash_handler.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {
std::atomic<void (*)(size_t)> g_check_hook{nullptr};
}  // namespace

void set_frame_check_hook(void (*hook)(size_t index)) { g_check_hook = hook; }

unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

int check_frames(const std::vector<rect_item*>& frames, std::vector<rect_item::message>* messages,
                 const std::function<void(size_t passed)>& passed) {
  const size_t n = frames.size();
  std::vector<rect_item::damage> found(n);
  std::unique_ptr<std::atomic<bool>[]> checked(new std::atomic<bool>[n]);
  for (size_t i = 0; i < n; ++i) checked[i].store(false, std::memory_order_relaxed);
  std::atomic<size_t> next{0};
  // The frames are let go in order by whichever thread finds the next one
  // checked, so the first frame is final as soon as its own check ends.
  std::mutex release_lock;
  size_t released = 0;
  int damaged = 0;
  auto release = [&] {
    std::lock_guard<std::mutex> hold(release_lock);
    const size_t before = released;
    // The acquire pairs with the release store in work, so found[released] is fully written once
    // its flag reads true. With frames 0, 1 and 3 checked, this stops at 2.
    for (; released < n && checked[released].load(std::memory_order_acquire); ++released) {
      const rect_item::damage& d = found[released];
      if (d.entry < 0) continue;
      ++damaged;
      if (messages) {
        auto m = frames[released]->damage_messages(d);
        messages->insert(messages->end(), m.begin(), m.end());
      }
      frames[released]->count = 0;
    }
    // Called with release_lock still held, which keeps the calls single and the counts rising.
    if (released != before && passed) passed(released);
  };
  auto work = [&] {
    DecodeScratch scratch;
    for (size_t i = next++; i < n; i = next++) {
      if (auto hook = g_check_hook.load()) hook(i);
      found[i] = frames[i]->find_damage(scratch);
      checked[i].store(true, std::memory_order_release);
      release();
    }
  };
  // The calling thread works too, so 8 processors and 3 frames start 2 helpers. With no frames
  // nothing is subtracted, as 0 - 1 would wrap.
  const size_t helpers = std::min<size_t>(usable_processors(), n) - (n == 0 ? 0 : 1);
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  try {
    for (size_t i = 0; i < helpers; ++i)
      threads.emplace_back([&work] {
        InstallThreadCrashHandler();
        work();
      });
  } catch (const std::system_error&) {
    // fewer helpers: this thread checks what they do not
  }
  work();
  for (auto& t : threads) t.join();
  return damaged;
}
