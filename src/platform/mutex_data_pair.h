#pragma once
// Data shared between threads together with the mutex that guards it. The
// data is reachable only through a lock object that holds the mutex, so an
// unguarded access does not compile:
//
//   platform::MutexDataPair<Shared> shared;
//   using SharedLock = platform::MutexDataPair<Shared>::Lock;
//   SharedLock lock(&shared);
//   lock->field = 1;
//
// A thread that asks again for a pair it already holds would wait for ever;
// it gets a std::logic_error instead.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace platform {

template <class Data>
class MutexDataPair {
  template <class Pair, class Shown>
  class BasicLock {
   public:
    explicit BasicLock(Pair* pair) : pair_(pair) {
      pair_->refuse_second_lock();
      pair_->mutex_.lock();
      owned_ = true;
      pair_->owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    // Only tries; the data may be touched only when owns_lock().
    BasicLock(Pair* pair, std::try_to_lock_t) : pair_(pair) {
      pair_->refuse_second_lock();
      owned_ = pair_->mutex_.try_lock();
      if (owned_) pair_->owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    ~BasicLock() {
      if (!owned_) return;
      pair_->owner_.store(std::thread::id(), std::memory_order_relaxed);
      pair_->mutex_.unlock();
    }
    BasicLock(const BasicLock&) = delete;
    BasicLock& operator=(const BasicLock&) = delete;

    Shown* operator->() const { return &pair_->data_; }
    Shown& operator*() const { return pair_->data_; }
    Shown* get() const { return &pair_->data_; }
    bool owns_lock() const { return owned_; }

    // Waits on cv until pred(data) holds, letting go of the mutex meanwhile
    // as std::condition_variable does; the data is held again on return.
    template <class Pred>
    void wait(std::condition_variable& cv, Pred pred) {
      std::unique_lock<std::mutex> relock(pair_->mutex_, std::adopt_lock);
      cv.wait(relock, [&] {
        pair_->owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return pred(*get());
      });
      relock.release();
    }
    // Waits on cv for at most `time` (or until notified), the same way.
    template <class Rep, class Period>
    void wait_for(std::condition_variable& cv, const std::chrono::duration<Rep, Period>& time) {
      std::unique_lock<std::mutex> relock(pair_->mutex_, std::adopt_lock);
      cv.wait_for(relock, time);
      relock.release();
      pair_->owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

   private:
    Pair* pair_;
    bool owned_ = false;
  };

 public:
  // Holds the mutex from construction to destruction.
  using Lock = BasicLock<MutexDataPair, Data>;
  // The same for reading through a const pair.
  using ConstLock = BasicLock<const MutexDataPair, const Data>;

  MutexDataPair() = default;
  template <class... Args>
  explicit MutexDataPair(std::in_place_t, Args&&... args) : data_(std::forward<Args>(args)...) {}
  MutexDataPair(const MutexDataPair&) = delete;
  MutexDataPair& operator=(const MutexDataPair&) = delete;

 private:
  void refuse_second_lock() const {
    if (owner_.load(std::memory_order_relaxed) == std::this_thread::get_id())
      throw std::logic_error("a thread asked again for data it already holds locked");
  }

  mutable std::mutex mutex_;
  // The thread holding the mutex; only that thread can find its own id here.
  mutable std::atomic<std::thread::id> owner_{};
  Data data_;
};

}  // namespace platform
