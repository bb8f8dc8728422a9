#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hang.h"
#include "recorder/audio_capture.h"
#include "sound_fixture.h"
#include "test_support.h"

using namespace std::chrono_literals;

// The device thread fills and hands back buffers while the owner pauses,
// resumes, starts again and closes; every step meets the callback.
TEST(SoundRecorderThreads, OwnerAndDeviceThreadMeetCleanly) {
  SoundFixture sound;
  const std::vector<uint8_t> input = counting_samples(16000, 2);
  sound.use_input(input);
  audio_capture capture;
  ASSERT_EQ(capture.start(2, 1, 16000, 16), 1);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(capture.pause());
    (void)capture.recorder().recorded_frames();
    ASSERT_TRUE(capture.resume());
  }
  // Stopped once the device thread has handed back recorded frames.
  const auto give_up = std::chrono::steady_clock::now() + testsupport::kHang;
  while (capture.recorder().recorded_frames() == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(10ms);
  capture.stop();
  const auto path = sound.dir() / "t.wav";
  ASSERT_EQ(capture.save(path), 1);
  CWave w;
  w.Read(path);
  ASSERT_GT(w.frames(), 0u);
  const size_t n = std::min<size_t>(w.data_bytes(), input.size());
  EXPECT_EQ(std::vector<uint8_t>(w.data(), w.data() + n), std::vector<uint8_t>(input.begin(), input.begin() + n));
}
