#include "movie/frame_check.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

int check_frames(const std::vector<rect_item*>& frames, std::vector<rect_item::message>* messages) {
  std::vector<rect_item::damage> found(frames.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    DecodeScratch scratch;
    for (size_t i = next++; i < frames.size(); i = next++) found[i] = frames[i]->find_damage(scratch);
  };
  const size_t helpers = std::min<size_t>(usable_processors(), frames.size()) - (frames.empty() ? 0 : 1);
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  try {
    for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // fewer helpers: this thread checks what they do not
  }
  work();
  for (auto& t : threads) t.join();
  int damaged = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (found[i].entry < 0) continue;
    ++damaged;
    if (messages) {
      auto m = frames[i]->damage_messages(found[i]);
      messages->insert(messages->end(), m.begin(), m.end());
    }
    frames[i]->count = 0;
  }
  return damaged;
}
