#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "app/crash_handler.h"
#include "platform/audio/wave_in.h"
#include "recorder/audio_capture.h"
#include "sound_fixture.h"
#include "test_support.h"

using namespace std::chrono_literals;
using testsupport::RecordingMessages;
using testsupport::run;


// Recording without a sound card: ALSA's "default" is the null device. The
// file is what sox expects, as long as the time recorded less the pause.
TEST(AudioCapture, RecordsAndSavesWithoutASoundCard) {
  ORV_REQUIRE_TOOL("sox");
  SoundFixture sound;
  RecordingMessages messages;
  struct Case {
    int source;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
  } cases[] = {{2, 1, 22050, 16}, {1, 2, 11025, 8}, {0, 1, 8000, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE("source " + std::to_string(c.source));
    audio_capture capture;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(capture.start(c.source, c.channels, c.rate, c.bits), 1);
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(capture.pause());
    const auto t1 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(300ms);
    const auto t2 = std::chrono::steady_clock::now();
    ASSERT_TRUE(capture.resume());
    std::this_thread::sleep_for(300ms);
    capture.stop();
    const auto t3 = std::chrono::steady_clock::now();
    const auto path = sound.dir() / ("rec" + std::to_string(c.source) + ".wav");
    ASSERT_EQ(capture.save(path), 1);

    EXPECT_EQ(sox_info("-r", path), std::to_string(c.rate));
    EXPECT_EQ(sox_info("-c", path), std::to_string(c.channels));
    EXPECT_EQ(sox_info("-b", path), std::to_string(c.bits));
    const double ran = std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();
    const double seconds = std::stod(sox_info("-D", path));
    EXPECT_GE(seconds, 0.6 - 0.1) << "ran " << ran;
    EXPECT_LE(seconds, ran * 1.01 + 0.1 + 4096.0 / capture.format().avg_bytes_per_sec()) << "ran " << ran;
  }
  EXPECT_TRUE(messages.logs().empty()) << messages.logs().front();
}

// No device: start fails with the reason in the log, and nothing records.
TEST(AudioCapture, StartFailsCleanlyWithoutADevice) {
  SoundFixture sound;
  sound.use_no_device();
  RecordingMessages messages;
  audio_capture capture;
  EXPECT_EQ(capture.start(1, 1, 22050, 16), 0);
  ASSERT_EQ(messages.logs().size(), 1u);
  EXPECT_EQ(messages.logs()[0], "Format mon support?");
  EXPECT_FALSE(capture.recorder().is_open());
  capture.stop();
  EXPECT_EQ(messages.logs().size(), 1u);
}

TEST(AudioCapture, AFormatTheDeviceRefusesIsNotRecorded) {
  SoundFixture sound;
  RecordingMessages messages;
  audio_capture capture;
  EXPECT_EQ(capture.start(2, 1, 22050, 12), 0);
  ASSERT_EQ(messages.logs().size(), 1u);
  EXPECT_EQ(messages.logs()[0], "Format mon support?");
}

// Stop without start, save without a recording: an empty wave of the format.
TEST(AudioCapture, SaveWithoutRecordingWritesAnEmptyWave) {
  SoundFixture sound;
  audio_capture capture;
  capture.stop();
  const auto path = sound.dir() / "empty.wav";
  ASSERT_EQ(capture.save(path), 1);
  EXPECT_EQ(std::filesystem::file_size(path), 44u);
}

// When the recording cannot be joined (no memory for it), save says so and
// writes nothing rather than an empty or stale file.
TEST(AudioCapture, AJoinThatFailsWritesNothing) {
  SoundFixture sound;
  const auto path = sound.dir() / "joined.wav";
  auto attempt = [&] {
        RecordingMessages messages;
        audio_capture capture;
        if (capture.start(2, 2, 44100, 16) != 1) std::_Exit(2);
        capture.stop();
        // 64 MiB of recorded blocks
        WaveInRecorder& recorder = const_cast<WaveInRecorder&>(capture.recorder());
        std::vector<uint8_t> block(1 << 20, 0x55);
        for (int i = 0; i < 64; ++i) recorder.AddBlock(block.data(), static_cast<uint32_t>(block.size()));
        block = {};
        // leave room for everything but the join
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        const rlim_t limit = pages * 4096ul + (16ul << 20);
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        const int saved = capture.save(path);
        const bool written = std::filesystem::exists(path);
        const bool logged = !messages.logs().empty();
        std::_Exit(saved == 0 && !written && logged ? 0 : 1);
  };
  EXPECT_EXIT(attempt(), ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// "Computer sound" with a sound server: the recording is what was played to
// the default output, read from its monitor; the selector stays untouched.
TEST(AudioCapture, ComputerSoundRecordsWhatThePlayerPlays) {
  ORV_REQUIRE_TOOL("pulseaudio");
  ORV_REQUIRE_TOOL("pacat");
  SoundFixture sound;
  SoundServer server(sound.dir().path(), 22050, 1);
  ASSERT_TRUE(server.running());
  RecordingMessages messages;
  const std::vector<uint8_t> played = counting_samples(11025, 2);  // 0.5 s
  testsupport::write_file(sound.dir() / "played.raw", played);

  audio_capture capture;
  ASSERT_EQ(capture.start(audio_capture::kComputerSound, 1, 22050, 16), 1) << messages.logs().back();
  EXPECT_EQ(capture.device().device(), platform::audio::kMonitorDevice);
  ASSERT_EQ(run("pacat --playback --format=s16le --rate=22050 --channels=1 '" +
                (sound.dir() / "played.raw").string() + "'"),
            0);
  std::this_thread::sleep_for(200ms);
  capture.stop();
  const auto path = sound.dir() / "computer.wav";
  ASSERT_EQ(capture.save(path), 1);
  CWave w;
  w.Read(path);
  const std::vector<uint8_t> recorded(w.data(), w.data() + w.data_bytes());
  // What was played is there sample for sample, at a frame boundary, from
  // shortly after the player began (the server itself may let the first few
  // milliseconds of a new stream pass its monitor by) to its end.
  const size_t from = 4410;  // 100 ms in
  auto at = std::search(recorded.begin(), recorded.end(), played.begin() + from, played.begin() + from + 64);
  ASSERT_NE(at, recorded.end()) << "not heard; recorded " << recorded.size() << " bytes";
  EXPECT_EQ((at - recorded.begin()) % 2, 0);
  ASSERT_GE(recorded.end() - at, static_cast<long>(played.size() - from));
  EXPECT_TRUE(std::equal(played.begin() + from, played.end(), at));
  // the silence before and after the player is recorded too: the file is
  // as long as the recording ran
  EXPECT_GE(recorded.size(), played.size() + 2 * 22050 / 10);
  EXPECT_TRUE(messages.logs().empty());
}

// The server's monitor pauses too: what plays during a pause is not kept,
// and the time the output was silent is.
TEST(AudioCapture, ComputerSoundLeavesOutWhatPlaysDuringAPause) {
  ORV_REQUIRE_TOOL("pulseaudio");
  ORV_REQUIRE_TOOL("pacat");
  SoundFixture sound;
  SoundServer server(sound.dir().path(), 22050, 1);
  ASSERT_TRUE(server.running());
  const std::vector<uint8_t> played = counting_samples(11025, 2);
  testsupport::write_file(sound.dir() / "played.raw", played);
  audio_capture capture;
  ASSERT_EQ(capture.start(audio_capture::kComputerSound, 1, 22050, 16), 1);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(600ms);  // nothing plays: the output's monitor may say nothing
  ASSERT_TRUE(capture.pause());
  const auto t1 = std::chrono::steady_clock::now();
  ASSERT_EQ(run("pacat --playback --format=s16le --rate=22050 --channels=1 '" +
                (sound.dir() / "played.raw").string() + "'"),
            0);
  const auto t2 = std::chrono::steady_clock::now();
  ASSERT_TRUE(capture.resume());
  std::this_thread::sleep_for(300ms);
  capture.stop();
  const auto t3 = std::chrono::steady_clock::now();
  const auto path = sound.dir() / "paused.wav";
  ASSERT_EQ(capture.save(path), 1);
  CWave w;
  w.Read(path);
  const std::vector<uint8_t> recorded(w.data(), w.data() + w.data_bytes());
  EXPECT_EQ(std::search(recorded.begin(), recorded.end(), played.begin() + 4000, played.begin() + 4064),
            recorded.end());
  // silence stands in for what the monitor did not deliver: the recording
  // is as long as it ran
  const double ran = std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();
  EXPECT_NEAR(w.frames() / 22050.0, ran, 0.15);
}

namespace {

// The threads the sound input started, noted by the thread start the program
// gives it, each with whether it then had its own stack for a fault report.
std::mutex g_started_lock;
std::map<std::thread::id, bool> g_started;
std::set<std::thread::id> g_callback_threads;

void noting_thread_start() {
  InstallThreadCrashHandler();  // what the program runs there
  stack_t stack{};
  ::sigaltstack(nullptr, &stack);
  std::lock_guard<std::mutex> held(g_started_lock);
  g_started[std::this_thread::get_id()] = !(stack.ss_flags & SS_DISABLE);
}

void noting_callback(platform::audio::WaveInHandle, unsigned, uintptr_t, uintptr_t, uintptr_t) {
  std::lock_guard<std::mutex> held(g_started_lock);
  g_callback_threads.insert(std::this_thread::get_id());
}

}  // namespace

// A fault on a thread of the sound input (the device's own, which calls the
// recorder back; the sound server's callback thread) is reported like one on
// the program's other threads: each runs the program's thread start first.
TEST(AudioCapture, EverySoundInputThreadCanReportAFault) {
  namespace audio = platform::audio;
  struct Case {
    const char* what;
    uint32_t device;
    size_t threads;  // the device's, and the sound server's callback thread
  } cases[] = {{"microphone", audio::WAVE_MAPPER, 1}, {"computer sound", audio::kMonitorDevice, 2}};
  SoundFixture sound;
  std::unique_ptr<SoundServer> server;
  if (testsupport::have_tool("pulseaudio")) server = std::make_unique<SoundServer>(sound.dir().path(), 22050, 1);
  audio::wave_in_set_thread_start(&noting_thread_start);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.device == audio::kMonitorDevice && !(server && server->running())) {
      std::printf("no sound server: %s not checked\n", c.what);
      continue;
    }
    {
      std::lock_guard<std::mutex> held(g_started_lock);
      g_started.clear();
      g_callback_threads.clear();
    }
    audio::WaveFormat f;
    f.channels = 1;
    f.samples_per_sec = 22050;
    f.bits_per_sample = 16;
    f.block_align = 2;
    f.avg_bytes_per_sec = 44100;
    audio::WaveInHandle handle = nullptr;
    ASSERT_EQ(audio::wave_in_open(&handle, c.device, f, &noting_callback, 0), audio::MMSYSERR_NOERROR);
    std::vector<uint8_t> data(4410);
    audio::WaveHeader header;
    header.data = data.data();
    header.buffer_length = uint32_t(data.size());
    ASSERT_EQ(audio::wave_in_prepare_header(handle, &header), audio::MMSYSERR_NOERROR);
    ASSERT_EQ(audio::wave_in_add_buffer(handle, &header), audio::MMSYSERR_NOERROR);
    ASSERT_EQ(audio::wave_in_start(handle), audio::MMSYSERR_NOERROR);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(audio::wave_in_reset(handle), audio::MMSYSERR_NOERROR);
    EXPECT_EQ(audio::wave_in_close(handle), audio::MMSYSERR_NOERROR);
    std::lock_guard<std::mutex> held(g_started_lock);
    EXPECT_EQ(g_started.size(), c.threads);
    for (const auto& [thread, fault_stack] : g_started) EXPECT_TRUE(fault_stack);
    ASSERT_EQ(g_callback_threads.size(), 1u) << "the buffer came back";
    EXPECT_EQ(g_started.count(*g_callback_threads.begin()), 1u) << "on the device's thread";
  }
  audio::wave_in_set_thread_start(nullptr);
}
