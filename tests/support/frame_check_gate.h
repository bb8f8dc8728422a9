#pragma once
// Holds the checks of a movie's frames that opening starts, from the frame
// `held_from` on, on the checking threads until Open(). The destructor opens
// and removes the hold, so the checks end whichever way the test does; a
// test declares it after the movie, so that it lets go before the movie
// waits for its checks.
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "movie/frame_check.h"

namespace testsupport {

class HeldFrameChecks {
 public:
  explicit HeldFrameChecks(size_t held_from = 1) {
    {
      std::lock_guard<std::mutex> g(lock_);
      open_ = false;
      held_from_ = held_from;
    }
    set_frame_check_hook(&Hold);
  }
  ~HeldFrameChecks() {
    Open();
    set_frame_check_hook(nullptr);
  }
  HeldFrameChecks(const HeldFrameChecks&) = delete;
  HeldFrameChecks& operator=(const HeldFrameChecks&) = delete;

  void Open() {
    {
      std::lock_guard<std::mutex> g(lock_);
      open_ = true;
    }
    wake_.notify_all();
  }

 private:
  static void Hold(size_t index) {
    std::unique_lock<std::mutex> g(lock_);
    if (index >= held_from_) wake_.wait(g, [] { return open_; });
  }
  static inline std::mutex lock_;
  static inline std::condition_variable wake_;
  static inline bool open_ = true;
  static inline size_t held_from_ = 0;
};

}  // namespace testsupport
