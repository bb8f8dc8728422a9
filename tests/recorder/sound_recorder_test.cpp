#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "recorder/sound_recorder.h"
#include "sound_fixture.h"

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;
namespace audio = platform::audio;

namespace {

audio::WaveFormat format(uint16_t channels, uint32_t rate, uint16_t bits) {
  CWave w;
  w.SetFormat(channels, rate, bits);
  return w.GetFormat();
}

// Waits until the recorder holds at least frames frames (or 10 s went by).
bool wait_for_frames(const WaveInRecorder& r, uint64_t frames) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (r.recorded_frames() < frames) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

Bytes samples_of(const CWave& w) { return Bytes(w.data(), w.data() + w.data_bytes()); }

}  // namespace

// Known input through ALSA's file plugin comes out of the join unchanged,
// across many buffer turns.
TEST(WaveInRecorder, RecordsTheDeviceInputInOrder) {
  SoundFixture sound;
  const Bytes input = counting_samples(8000, 2);  // 0.5 s at 8000 Hz stereo 8-bit
  sound.use_input(input);
  WaveInRecorder r;
  r.SetFormat(format(2, 8000, 8));
  ASSERT_TRUE(r.Open()) << r.GetErrorText();
  ASSERT_TRUE(r.Start(4096)) << r.GetErrorText();
  ASSERT_TRUE(wait_for_frames(r, 8000));
  ASSERT_TRUE(r.Close()) << r.GetErrorText();
  EXPECT_FALSE(r.is_open());
  CWave out;
  ASSERT_TRUE(r.GetRecording(out));
  EXPECT_EQ(out.channels(), 2);
  EXPECT_EQ(out.samples_per_sec(), 8000u);
  EXPECT_EQ(out.bits_per_sample(), 8);
  ASSERT_GE(out.frames(), 8000u);
  EXPECT_EQ(Bytes(out.data(), out.data() + input.size()), input);
  // what follows the input is the null device's silence
  for (uint64_t i = input.size(); i < out.data_bytes(); ++i) ASSERT_EQ(out.data()[i], 0) << i;
}

// A pause hands back the buffer being filled, the device delivers nothing
// while paused, and the resumed recording continues where it stopped.
TEST(WaveInRecorder, PauseAndResumeLeaveNoGapAndNoRepeat) {
  SoundFixture sound;
  const Bytes input = counting_samples(22050, 2);  // 1 s at 11025 Hz mono 16-bit
  sound.use_input(input);
  WaveInRecorder r;
  r.SetFormat(format(1, 11025, 16));
  ASSERT_TRUE(r.Open());
  ASSERT_TRUE(r.Start(4096));
  for (int round = 0; round < 3; ++round) {
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(r.Pause()) << r.GetErrorText();
    const uint64_t at_pause = r.recorded_frames();
    EXPECT_GT(at_pause, 0u);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(r.recorded_frames(), at_pause) << "recorded while paused";
    ASSERT_TRUE(r.Resume()) << r.GetErrorText();
  }
  ASSERT_TRUE(wait_for_frames(r, 22050));
  ASSERT_TRUE(r.Close());
  CWave out;
  ASSERT_TRUE(r.GetRecording(out));
  ASSERT_GE(out.data_bytes(), input.size());
  EXPECT_EQ(Bytes(out.data(), out.data() + input.size()), input);
}

// The null device delivers as fast as it is read; the recording still keeps
// to the clock, so its length is the time it ran, pauses left out.
TEST(WaveInRecorder, LengthFollowsTheTimeRecorded) {
  SoundFixture sound;
  WaveInRecorder r;
  r.SetFormat(format(1, 22050, 16));
  ASSERT_TRUE(r.Open());
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(r.Start(4096));
  std::this_thread::sleep_for(400ms);
  ASSERT_TRUE(r.Pause());
  const auto t1 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(300ms);
  const auto t2 = std::chrono::steady_clock::now();
  ASSERT_TRUE(r.Resume());
  std::this_thread::sleep_for(400ms);
  ASSERT_TRUE(r.Close());
  const auto t3 = std::chrono::steady_clock::now();
  CWave out;
  ASSERT_TRUE(r.GetRecording(out));
  const double ran = std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();
  const double seconds = out.frames() / 22050.0;
  EXPECT_GE(seconds, 0.8 - 0.1) << "ran " << ran;
  EXPECT_LE(seconds, ran * 1.01 + 0.1 + 4096 / 44100.0) << "ran " << ran;
}

TEST(WaveInRecorder, StartingAgainDropsTheEarlierBlocks) {
  SoundFixture sound;
  WaveInRecorder r;
  r.SetFormat(format(1, 8000, 8));
  ASSERT_TRUE(r.Open());
  ASSERT_TRUE(r.Start(4096));
  ASSERT_TRUE(wait_for_frames(r, 4096));
  ASSERT_TRUE(r.Start(4096));
  EXPECT_LT(r.recorded_frames(), 4096u);
  ASSERT_TRUE(r.Close());
}

TEST(WaveInRecorder, JoinWithoutBlocksIsAnEmptyWaveOfTheFormat) {
  WaveInRecorder r;
  r.SetFormat(format(2, 22050, 16));
  CWave out;
  out.SetFormat(1, 8000, 8);
  ASSERT_TRUE(r.GetRecording(out));
  EXPECT_EQ(out.frames(), 0u);
  EXPECT_EQ(out.channels(), 2);
  EXPECT_EQ(out.samples_per_sec(), 22050u);
  EXPECT_EQ(out.block_align(), 4);
}

TEST(WaveInRecorder, ABufferKeepsOnlyWholeFrames) {
  WaveInRecorder r;
  r.SetFormat(format(1, 8000, 16));
  const uint8_t three[] = {1, 2, 3};
  r.AddBlock(three, 3);
  r.AddBlock(three, 1);  // less than a frame: no block
  const uint8_t four[] = {4, 5, 6, 7};
  r.AddBlock(four, 4);
  CWave out;
  ASSERT_TRUE(r.GetRecording(out));
  ASSERT_EQ(out.frames(), 3u);
  EXPECT_EQ(samples_of(out), Bytes({1, 2, 4, 5, 6, 7}));
}

TEST(WaveInRecorder, WithoutADeviceOpenFailsWithAReason) {
  SoundFixture sound;
  sound.use_no_device();
  WaveInRecorder r;
  r.SetFormat(format(1, 22050, 16));
  EXPECT_FALSE(r.Open());
  EXPECT_FALSE(r.is_open());
  EXPECT_NE(r.last_error(), audio::MMSYSERR_NOERROR);
  EXPECT_FALSE(r.GetErrorText().empty());
  // pause, resume and close of a recorder without a device do nothing
  EXPECT_TRUE(r.Pause());
  EXPECT_TRUE(r.Resume());
  EXPECT_TRUE(r.Close());
}

TEST(WaveInRecorder, ErrorTextIsEmptyWithoutAnError) {
  WaveInRecorder r;
  EXPECT_EQ(r.GetErrorText(), "");
  EXPECT_NE(audio::wave_in_error_text(audio::WAVERR_BADFORMAT), "");
  EXPECT_NE(audio::wave_in_error_text(audio::kAlsaError + ENOENT).find("No such"), std::string::npos);
}

TEST(WaveInRecorder, FormatsADeviceCannotBeAskedForAreRefused) {
  SoundFixture sound;
  for (const audio::WaveFormat& f : {format(0, 22050, 16), format(1, 0, 16), format(1, 22050, 12), format(40, 8000, 8)}) {
    WaveInRecorder r;
    r.SetFormat(f);
    EXPECT_FALSE(r.Open());
    EXPECT_EQ(r.last_error(), audio::WAVERR_BADFORMAT);
  }
}

// The destructor stops and closes a device that is still recording.
TEST(WaveInRecorder, DestroyedWhileRecording) {
  SoundFixture sound;
  auto r = std::make_unique<WaveInRecorder>();
  r->SetFormat(format(1, 8000, 16));
  ASSERT_TRUE(r->Open());
  ASSERT_TRUE(r->Start(4096));
  std::this_thread::sleep_for(50ms);
  r.reset();
}
