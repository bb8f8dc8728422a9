/*
 * Eight threads write to the shared message log at once, by both of its entrances, while they also
 * read it and the main thread saves it. After the join, the log must hold each line unbroken, with
 * every thread's lines in the order written.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/message_log.h"
#include "platform/message_service.h"
#include "test_support.h"

namespace {

TEST(MessageLogThreads, LinesFromManyThreadsAreAllKeptWhole) {
  testsupport::TempDir dir;
  FreeMessageLog();
  InstallMessageLogSink();
  // 8 * 60 = 480 stays below the log's limit of 511, so a missing line means a lost one, not an
  // old one pushed out.
  constexpr int kThreads = 8, kLines = 60;  // 480 lines: all fit
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        // Odd lines bring their own line end and even ones get it from the sink, so both look
        // alike in the log.
        if (i % 2) LogMessage("thread %d line %d\n", t, i);
        else platform::log_line("thread " + std::to_string(t) + " line " + std::to_string(i));
        if (i % 20 == 0) (void)message_log().lines();
      }
    });
  }
  // Saving while the others log.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(SaveMessageLog(dir / "orvanto.log"), 1);
  for (auto& th : threads) th.join();
  // The sink is removed after the join; any earlier, and the remaining even lines would miss the
  // log.
  platform::set_log_sink(nullptr);

  const auto lines = message_log().lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  std::set<std::string> seen(lines.begin(), lines.end());
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kLines; ++i)
      EXPECT_TRUE(seen.count("thread " + std::to_string(t) + " line " + std::to_string(i) + "\n")) << t << "/" << i;
  // Each thread's own lines stay in the order it wrote them.
  std::vector<int> last(kThreads, -1);
  // The log lists the newest line first, so it is walked backwards to meet each thread's numbers
  // rising.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(it->c_str(), "thread %d line %d", &t, &i), 2);
    EXPECT_GT(i, last[t]);
    last[t] = i;
  }
  FreeMessageLog();
}

}  // namespace
