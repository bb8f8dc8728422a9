// The guarded pair of mutex and data, run under ThreadSanitizer: writers on
// several threads through the lock object lose nothing, a try fails while
// another thread holds the pair, and asking twice on one thread is refused
// instead of waiting for ever.
#include "platform/mutex_data_pair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct Counters {
  int a = 0, b = 0;
};
using CountersLock = platform::MutexDataPair<Counters>::Lock;
using ConstCountersLock = platform::MutexDataPair<Counters>::ConstLock;

TEST(MutexDataPair, WritersOnManyThreadsLoseNothing) {
  platform::MutexDataPair<Counters> shared;
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        CountersLock lock(&shared);
        ++lock->a;
        lock->b = lock->a;
      }
    });
  for (auto& w : writers) w.join();
  const auto& read_only = shared;
  ConstCountersLock lock(&read_only);
  EXPECT_EQ(lock->a, 40000);
  EXPECT_EQ(lock->b, 40000);
}

TEST(MutexDataPair, TryFailsWhileAnotherThreadHoldsIt) {
  platform::MutexDataPair<Counters> shared;
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    CountersLock lock(&shared);
    lock->a = 1;
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  {
    CountersLock attempt(&shared, std::try_to_lock);
    EXPECT_FALSE(attempt.owns_lock());
  }
  release = true;
  holder.join();
  CountersLock attempt(&shared, std::try_to_lock);
  ASSERT_TRUE(attempt.owns_lock());
  EXPECT_EQ(attempt->a, 1);
}

TEST(MutexDataPair, AWaitLetsGoOfTheDataUntilItIsReady) {
  platform::MutexDataPair<Counters> shared;
  std::condition_variable ready;
  std::thread setter([&] {
    for (int i = 1; i <= 3; ++i) {
      {
        CountersLock lock(&shared);
        lock->a = i;
      }
      ready.notify_all();
    }
  });
  CountersLock lock(&shared);
  lock.wait(ready, [](const Counters& c) { return c.a == 3; });
  EXPECT_EQ(lock->a, 3);
  EXPECT_THROW(CountersLock again(&shared), std::logic_error) << "held again after the wait";
  lock.wait_for(ready, std::chrono::milliseconds(1));
  EXPECT_THROW(CountersLock again(&shared), std::logic_error);
  setter.join();
}

TEST(MutexDataPair, ASecondLockOnTheSameThreadIsRefused) {
  platform::MutexDataPair<Counters> shared(std::in_place, Counters{3, 4});
  {
    CountersLock lock(&shared);
    EXPECT_THROW(CountersLock again(&shared), std::logic_error);
    EXPECT_THROW(ConstCountersLock reader(&shared), std::logic_error);
    EXPECT_THROW(CountersLock attempt(&shared, std::try_to_lock), std::logic_error);
    EXPECT_EQ(lock->b, 4);
  }
  // Let go, it can be taken again, here and on another thread.
  EXPECT_EQ(CountersLock(&shared)->a, 3);
  std::thread other([&] { CountersLock(&shared)->a = 5; });
  other.join();
  EXPECT_EQ(CountersLock(&shared)->a, 5);
}

}  // namespace
