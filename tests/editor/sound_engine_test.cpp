// The sound engine against an output that keeps what it is given and plays
// it at once: the mixer's values, where sounds start and end, the table of
// known sounds, refused files, files written again, and what happens when
// the device is busy or fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "app/message_log.h"
#include "sound/sound_engine.h"
#include "platform/profile.h"
#include "sound_test_support.h"
#include "test_support.h"

using namespace soundtest;

namespace {

std::vector<int> constant(size_t count, std::initializer_list<int> frame) {
  std::vector<int> out;
  while (out.size() < count * frame.size()) out.insert(out.end(), frame);
  return out;
}

SourceSound source_of(int channels, int bits, int rate, const std::vector<int>& samples) {
  SourceSound s;
  s.channels = channels;
  s.bits = bits;
  s.rate = rate;
  for (int v : samples) s.samples.push_back(static_cast<int16_t>(bits == 8 ? v * 256 : v));
  return s;
}

// Plays the sounds at once after the start and updates until each has
// ended and the mix has gone past its end; the output as the device got it.
std::vector<int16_t> play_all(const std::shared_ptr<Played>& played, const std::vector<std::string>& paths,
                              const std::vector<SourceSound>& how, std::vector<EndCounter>& counters) {
  for (size_t i = 0; i < paths.size(); ++i)
    snd_play_sound(paths[i].c_str(), how[i].volume, how[i].offset, how[i].delay, counters[i].callback());
  EXPECT_TRUE(update_until([&] {
    for (auto& c : counters)
      if (c.ended == 0) return false;
    return true;
  }));
  for (int i = 0; i < 8; ++i) update();
  return played->copy();
}

}  // namespace

TEST(SoundEngine, OutputRateAndSettings) {
  EXPECT_EQ(snd_output_rate(44), 44100);
  EXPECT_EQ(snd_output_rate(22), 22050);
  EXPECT_EQ(snd_output_rate(16), 11025);
  EXPECT_EQ(snd_output_rate(0), 11025);

  testsupport::TempDir dir;
  platform::Profile profile(dir / "p.ini");
  EXPECT_EQ(snd_read_settings(profile).volume, 100);
  EXPECT_EQ(snd_read_settings(profile).mix_ahead, 20);
  profile.write_int("config", "s_volume", 40);
  profile.write_int("config", "s_khz", 44);
  profile.write_int("config", "s_loadas8bit", 1);
  profile.write_int("config", "s_mixahead", 7);
  profile.write_int("config", "s_testsound", 1);
  const snd_settings_t s = snd_read_settings(profile);
  EXPECT_EQ(s.volume, 40);
  EXPECT_EQ(s.khz, 44);
  EXPECT_EQ(s.load_as_8bit, 1);
  EXPECT_EQ(s.mix_ahead, 7);
  EXPECT_EQ(s.test_sound, 1);
}

TEST(SoundEngine, StoppedEngineDoesNothing) {
  EXPECT_EQ(snd_current_output(), snd_output_kind::off);
  EXPECT_EQ(snd_find_name("a.wav", true), nullptr);
  EXPECT_EQ(snd_register_sound("a.wav"), nullptr);
  snd_play_sound("a.wav", 1, 0, 0, nullptr);
  snd_stop_all_sounds();
  update();
  snd_restart();
  EXPECT_EQ(snd_current_output(), snd_output_kind::off);
}

// Hand-derived values: a constant sound at full volume, listener at the
// origin (127 of 255 a side).
TEST(SoundEngine, MixesConstantSoundsToTheirValues) {
  struct Case {
    const char* name;
    int channels, bits, rate;
    std::initializer_list<int> frame;
    int s_volume, load_as_8bit;
    int16_t left, right;
  } cases[] = {
      // 1000 x 127 x 256 >> 8 = 127000, >> 8 = 496
      {"mono 16-bit", 1, 16, 22050, {1000}, 100, 0, 496, 496},
      // byte 200 is 72: row 127 >> 3 = 15, 15 x 2048 x 72 >> 8 = 8640
      {"mono 8-bit", 1, 8, 22050, {72}, 100, 0, 8640, 8640},
      // left stays left after conversion from 11025 and 44100 Hz
      {"stereo 16-bit 11025", 2, 16, 11025, {1000, -2000}, 100, 0, 496, -993},
      {"stereo 16-bit 44100", 2, 16, 44100, {1000, -2000}, 100, 0, 496, -993},
      {"stereo 8-bit", 2, 8, 11025, {72, -56}, 100, 0, 8640, -6720},
      {"s_volume above 100 is 100", 1, 16, 22050, {1000}, 1000, 0, 496, 496},
      {"s_volume 50", 1, 16, 22050, {1000}, 50, 0, 248, 248},
      // 1000 >> 8 = 3 in an 8-bit cache: 15 x 2048 x 3 >> 8 = 360
      {"s_loadas8bit", 1, 16, 22050, {1000}, 100, 1, 360, 360},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t frames = static_cast<size_t>(c.rate / 10);
    const std::string path = (dir / "c.wav").string();
    write_wav(path, c.channels, c.bits, c.rate, constant(frames, c.frame));
    auto played = std::make_shared<Played>();
    use_fake_output(played);
    snd_settings_t settings;
    settings.volume = c.s_volume;
    settings.load_as_8bit = c.load_as_8bit;
    EngineSession session(settings);
    std::vector<EndCounter> ended(1);
    const std::vector<int16_t> out = play_all(played, {path}, {SourceSound{}}, ended);
    const size_t length = frames * 22050 / c.rate;  // frames at the output rate
    ASSERT_GT(out.size(), length * 2 + 2);
    for (size_t i = 0; i < length; ++i) {
      ASSERT_EQ(out[2 * i], c.left) << "frame " << i;
      ASSERT_EQ(out[2 * i + 1], c.right) << "frame " << i;
    }
    EXPECT_EQ(out[2 * length], 0);
    EXPECT_EQ(ended[0].ended, 1);
    EXPECT_EQ(ended[0].at, static_cast<int64_t>(length));
  }
}

TEST(SoundEngine, TestToneReplacesTheMix) {
  auto played = std::make_shared<Played>();
  use_fake_output(played);
  snd_settings_t settings;
  settings.test_sound = 1;
  EngineSession session(settings);
  update();
  const std::vector<int16_t> out = played->copy();
  ASSERT_GE(out.size(), 2000u);
  for (int i = 0; i < 1000; ++i) {
    const int v = static_cast<int>(std::sin(i * 0.1) * 20000 * 256) >> 8;
    ASSERT_EQ(out[2 * i], v) << i;
    ASSERT_EQ(out[2 * i + 1], v) << i;
  }
}

// The lead is read in hundredths of a second and rounded up to 512 frames.
TEST(SoundEngine, MixesAheadByTheLeadInHundredths) {
  for (auto [mix_ahead, expected] : {std::pair{20, 4608}, {50, 11264}, {-5, 512}}) {
    auto played = std::make_shared<Played>();
    use_fake_output(played);
    snd_settings_t settings;
    settings.mix_ahead = mix_ahead;
    EngineSession session(settings);
    update();
    EXPECT_EQ(snd_mix_time(), expected) << mix_ahead;
  }
}

// Time the output stood with nothing to play is missing from what it
// played: the engine says how long, once.
TEST(SoundEngine, TimeTheOutputStoodDryIsLogged) {
  auto played = std::make_shared<Played>();
  use_fake_output(played);
  EngineSession session;
  update();
  {
    std::lock_guard g(played->lock);
    played->missed = 2205;  // 100 ms at 22050 Hz
  }
  update();
  update();
  const auto lines = log_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Sound output ran dry for 100 ms\n"), 1);
}

TEST(SoundEngine, ConvertsToTheOutputRateAndEndsOnTime) {
  testsupport::TempDir dir;
  auto played = std::make_shared<Played>();
  use_fake_output(played);
  EngineSession session;
  // 44100 samples at 44100 Hz: 22050 at the output rate, one second
  write_wav(dir / "m.wav", 1, 16, 44100, constant(44100, {100}));
  sfx_t* mono = snd_register_sound((dir / "m.wav").c_str());
  ASSERT_TRUE(mono && mono->samples);
  EXPECT_EQ(mono->samples->length, 22050);
  EXPECT_EQ(mono->samples->rate, 22050);
  EXPECT_EQ(mono->samples->channels, 1);
  EXPECT_EQ(mono->samples->min_sample, 100);
  EXPECT_EQ(mono->samples->max_sample, 100);
  // 2 x 22050 samples of stereo at 22050 Hz play for 22050 frames
  write_wav(dir / "s.wav", 2, 16, 22050, constant(22050, {100, -100}));
  std::vector<EndCounter> ended(2);
  play_all(played, {(dir / "m.wav").string(), (dir / "s.wav").string()}, {SourceSound{}, SourceSound{}}, ended);
  EXPECT_EQ(ended[0].at, 22050);
  EXPECT_EQ(ended[1].at, 22050);
  EXPECT_EQ(ended[0].ended, 1);
  EXPECT_EQ(ended[1].ended, 1);
}

// A start offset lands on a whole frame and the sound ends counted from it.
TEST(SoundEngine, OffsetsStartOnWholeFramesAndEndFromThere) {
  testsupport::TempDir dir;
  // every frame different, left and right apart
  std::vector<int> ramp;
  for (int i = 0; i < 22050; ++i) ramp.insert(ramp.end(), {i, -i - 1});
  write_wav(dir / "r.wav", 2, 16, 22050, ramp);
  for (float offset : {0.5f, 0.013f, 2.0f}) {
    SCOPED_TRACE(offset);
    auto played = std::make_shared<Played>();
    use_fake_output(played);
    EngineSession session;
    SourceSound how = source_of(2, 16, 22050, ramp);
    how.offset = offset;
    std::vector<EndCounter> ended(1);
    const std::vector<int16_t> out = play_all(played, {(dir / "r.wav").string()}, {how}, ended);
    std::vector<int64_t> ends;
    const std::vector<int16_t> expected = expected_mix({how}, 22050, 100, false, &ends);
    ASSERT_GE(out.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
    EXPECT_EQ(ended[0].at, ends[0]);
    EXPECT_EQ(ended[0].ended, 1);
  }
  // 0.5 s into one second: sample 22050, frame 11025, ending 11025 frames on
  auto played = std::make_shared<Played>();
  use_fake_output(played);
  EngineSession session;
  std::vector<EndCounter> ended(1);
  SourceSound how;
  how.offset = 0.5f;
  const std::vector<int16_t> out = play_all(played, {(dir / "r.wav").string()}, {how}, ended);
  EXPECT_EQ(out[0], (11025 * 127) >> 8);
  EXPECT_EQ(ended[0].at, 11025);
}

// Requests of one begin time: the later one is issued first, so here the
// earlier one, issued second on the same entity channel, replaces it.
TEST(SoundEngine, LaterRequestOfOneBeginTimeIsIssuedFirst) {
  testsupport::TempDir dir;
  write_wav(dir / "a.wav", 1, 16, 22050, constant(2205, {1000}));
  write_wav(dir / "b.wav", 1, 16, 22050, constant(2205, {-1000}));
  auto played = std::make_shared<Played>();
  use_fake_output(played);
  EngineSession session;
  sfx_t* a = snd_register_sound((dir / "a.wav").c_str());
  sfx_t* b = snd_register_sound((dir / "b.wav").c_str());
  EndCounter ended_a, ended_b;
  ASSERT_NE(snd_start_sound(nullptr, 5, 1, a, ended_a.callback(), 1, 1, 0), nullptr);
  ASSERT_NE(snd_start_sound(nullptr, 5, 1, b, ended_b.callback(), 1, 1, 0), nullptr);
  ASSERT_TRUE(update_until([&] { return ended_a.ended > 0; }));
  for (int i = 0; i < 4; ++i) update();
  const std::vector<int16_t> out = played->copy();
  EXPECT_EQ(out[0], 496);
  EXPECT_EQ(out[2 * 2204], 496);
  EXPECT_EQ(ended_a.ended, 1);
  EXPECT_EQ(ended_b.ended, 0);  // replaced, not ended
}

TEST(SoundEngine, TableOfKnownSounds) {
  auto played = std::make_shared<Played>();
  use_fake_output(played);
  EngineSession session;
  EXPECT_EQ(snd_find_name(nullptr, true), nullptr);
  EXPECT_TRUE(logged("snd_find_name: NULL\n"));
  EXPECT_EQ(snd_find_name("", true), nullptr);
  EXPECT_TRUE(logged("snd_find_name: empty name\n"));
  const std::string n254(254, 'n'), n255(255, 'n');
  EXPECT_NE(snd_find_name(n254.c_str(), true), nullptr);
  EXPECT_EQ(snd_find_name(n255.c_str(), true), nullptr);
  EXPECT_TRUE(logged("sound name too long: " + n255 + "\n"));

  EXPECT_EQ(snd_find_name("x0", false), nullptr);
  sfx_t* first = snd_find_name("x0", true);
  EXPECT_EQ(snd_find_name("x0", false), first);
  EXPECT_EQ(snd_find_name("X0", false), nullptr);  // names are case-sensitive
  for (int i = 1; i < 511; ++i) ASSERT_NE(snd_find_name(("x" + std::to_string(i)).c_str(), true), nullptr) << i;
  EXPECT_EQ(snd_find_name("one too many", true), nullptr);
  EXPECT_TRUE(logged("snd_find_name: out of sfx_t\n"));
}

// Files the engine does not play: each is logged, gets no samples and
// plays nothing; a file without samples plays for no time at all.
TEST(SoundEngine, RefusedFilesPlayNothing) {
  testsupport::TempDir dir;
  const std::vector<int> some = constant(300, {5});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string log;
  } cases[] = {
      {"rate 0", make_wav(1, 16, 0, some), "has no sample rate or no channels"},
      {"24-bit", make_wav(1, 24, 22050, some), "has 24-bit samples; only 8 and 16 bits are played"},
      {"32-bit", make_wav(2, 32, 22050, some), "has 32-bit samples; only 8 and 16 bits are played"},
      {"three channels", make_wav(3, 16, 22050, some), "has 3 channels; only mono and stereo sounds are played"},
      {"float", make_wav(1, 32, 22050, some, 3), "has no sample rate or no channels"},
      {"not a WAV", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'}, "has no sample rate or no channels"},
  };
  testsupport::RecordingMessages messages;
  auto played = std::make_shared<Played>();
  use_fake_output(played);
  EngineSession session;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / (std::string(c.name) + ".wav")).string();
    testsupport::write_file(path, c.bytes);
    sfx_t* sfx = snd_register_sound(path.c_str());
    ASSERT_NE(sfx, nullptr);
    EXPECT_EQ(sfx->samples, nullptr);
    EXPECT_TRUE(logged("Sound " + path + " " + c.log + "\n"));
    EndCounter ended;
    snd_play_sound(path.c_str(), 1, 0, 0, ended.callback());
    for (int i = 0; i < 4; ++i) update();
    EXPECT_EQ(ended.ended, 0);
  }
  const auto logs = messages.logs();
  EXPECT_NE(std::find_if(logs.begin(), logs.end(),
                         [](const std::string& l) { return l.find("Microsoft PCM format only") != std::string::npos; }),
            logs.end());
  const std::string missing = (dir / "missing.wav").string();
  EXPECT_EQ(snd_register_sound(missing.c_str())->samples, nullptr);
  EXPECT_TRUE(logged("Couldn't load " + missing + "\n"));
  for (int16_t v : played->copy()) ASSERT_EQ(v, 0);

  // a WAV without a data chunk: a cache of length 0 that ends at once
  std::vector<uint8_t> no_data = make_wav(1, 16, 22050, {});
  no_data.resize(no_data.size() - 8);
  testsupport::write_file(dir / "empty.wav", no_data);
  sfx_t* empty = snd_register_sound((dir / "empty.wav").c_str());
  ASSERT_TRUE(empty && empty->samples);
  EXPECT_EQ(empty->samples->length, 0);
  EndCounter ended;
  snd_play_sound((dir / "empty.wav").c_str(), 1, 0, 0, ended.callback());
  update();
  EXPECT_EQ(ended.ended, 1);
}

// A file written again under its name is loaded again; a reload stops what
// plays the old samples; a copy keeps its own.
TEST(SoundEngine, FilesWrittenAgainAreLoadedAgain) {
  testsupport::TempDir dir;
  const std::string path = (dir / "s.wav").string();
  write_wav(path, 1, 16, 22050, constant(22050, {1000}));
  auto played = std::make_shared<Played>();
  use_fake_output(played);
  EngineSession session;
  sfx_t* sfx = snd_register_sound(path.c_str());
  ASSERT_TRUE(sfx && sfx->samples);
  sfx_t* copy = snd_copy_sound(sfx);
  ASSERT_TRUE(copy && copy->samples);

  // another size
  write_wav(path, 1, 16, 22050, constant(1000, {-1000}));
  snd_sample_cache_t* samples = snd_load_sound(sfx);
  ASSERT_NE(samples, nullptr);
  EXPECT_EQ(samples->length, 1000);
  EXPECT_EQ(samples->sample(0), -1000);
  // the same size, written later
  write_wav(path, 1, 16, 22050, constant(1000, {7}));
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  EXPECT_EQ(snd_load_sound(sfx)->sample(0), 7);
  EXPECT_EQ(copy->samples->length, 22050);
  EXPECT_EQ(copy->samples->sample(0), 1000);
  snd_free_sound_copy(copy);

  // reloading while it plays: the channel stops, its callback is not called
  write_wav(path, 1, 16, 22050, constant(22050, {1000}));
  EndCounter ended;
  snd_play_sound(path.c_str(), 1, 0, 0, ended.callback());
  update();
  const size_t before = played->copy().size();
  snd_reload_sound(sfx);
  EXPECT_EQ(sfx->samples->length, 22050);
  for (int i = 0; i < 20; ++i) update();
  const std::vector<int16_t> out = played->copy();
  ASSERT_GT(out.size(), before + 20000);
  EXPECT_EQ(out.back(), 0);
  EXPECT_EQ(ended.ended, 0);
}

TEST(SoundEngine, BusyDeviceAsksToRetry) {
  testsupport::RecordingMessages messages;
  messages.answer = platform::IDRETRY;
  auto played = std::make_shared<Played>();
  played->busy_answers = 2;
  use_fake_output(played);
  EngineSession session;
  EXPECT_EQ(snd_current_output(), snd_output_kind::device);
  EXPECT_EQ(played->opened, 3);
  ASSERT_EQ(messages.boxes().size(), 2u);
  EXPECT_EQ(messages.captions()[0], "Sound not available");
  EXPECT_EQ(messages.boxes()[0],
            "The sound hardware is in use by another app.\n\nSelect Retry to try to start sound again or Cancel to "
            "run This Application with no sound.");
  EXPECT_EQ(messages.box_flags()[0] & 0xFF, platform::MB_RETRYCANCEL | platform::MB_ICONWARNING);
  EXPECT_TRUE(logged("Wave sound init succeeded\n"));
}

// Cancel runs the program without sound: sounds still load, start and end
// (by the clock), and a restart does not ask again.
TEST(SoundEngine, CancelledBusyDeviceRunsOnTheClock) {
  testsupport::TempDir dir;
  write_wav(dir / "s.wav", 1, 16, 22050, constant(441, {1000}));
  testsupport::RecordingMessages messages;
  messages.answer = platform::IDCANCEL;
  auto played = std::make_shared<Played>();
  played->busy_answers = 1000;
  use_fake_output(played);
  EngineSession session;
  EXPECT_EQ(snd_current_output(), snd_output_kind::null_output);
  EXPECT_EQ(messages.boxes().size(), 1u);
  EXPECT_TRUE(logged("...opening waveform device: hw in use\n"));
  EXPECT_TRUE(logged("Wave sound init failed\n"));
  sfx_t* sfx = snd_register_sound((dir / "s.wav").c_str());
  ASSERT_TRUE(sfx && sfx->samples);
  EndCounter ended;
  snd_play_sound((dir / "s.wav").c_str(), 1, 0, 0, ended.callback());
  EXPECT_TRUE(update_until([&] { return ended.ended > 0; }));
  EXPECT_EQ(ended.at, 441);
  snd_restart();
  EXPECT_EQ(messages.boxes().size(), 1u);
  EXPECT_EQ(played->opened, 1);
  EXPECT_EQ(snd_current_output(), snd_output_kind::null_output);
}

// A device that fails while playing gives way to the clock at once, and the
// next restart opens it again.
TEST(SoundEngine, DeviceFailingWhilePlayingGivesWayToTheClock) {
  testsupport::TempDir dir;
  write_wav(dir / "s.wav", 1, 16, 22050, constant(4410, {1000}));
  auto played = std::make_shared<Played>();
  played->blocks_until_failure = 3;
  use_fake_output(played);
  EngineSession session;
  EndCounter ended;
  snd_play_sound((dir / "s.wav").c_str(), 1, 0, 0, ended.callback());
  EXPECT_TRUE(update_until([&] { return ended.ended > 0; }));
  EXPECT_TRUE(logged("Failed to write block to device\n"));
  EXPECT_EQ(snd_current_output(), snd_output_kind::null_output);
  EXPECT_EQ(ended.at, 4410);
  {
    std::lock_guard g(played->lock);
    played->blocks_until_failure = -1;
  }
  snd_restart();
  EXPECT_EQ(played->opened, 2);
  EXPECT_EQ(snd_current_output(), snd_output_kind::device);
  // sound time went on: what is played after the restart is new, not the
  // start of the ring again
  const size_t before = played->copy().size();
  EndCounter again;
  snd_play_sound((dir / "s.wav").c_str(), 1, 0, 0, again.callback());
  EXPECT_TRUE(update_until([&] { return again.ended > 0; }));
  for (int i = 0; i < 8; ++i) update();
  const std::vector<int16_t> out = played->copy();
  EXPECT_NE(std::find(out.begin() + static_cast<ptrdiff_t>(before), out.end(), int16_t{496}), out.end());
}

// An end callback may play the next sound; an update from inside it does
// nothing, and each callback comes once.
TEST(SoundEngine, EndCallbackMayPlayTheNextSound) {
  testsupport::TempDir dir;
  const std::string first = (dir / "a.wav").string(), second = (dir / "b.wav").string();
  write_wav(first, 1, 16, 22050, constant(1000, {1000}));
  write_wav(second, 1, 16, 22050, constant(500, {-1000}));
  auto played = std::make_shared<Played>();
  use_fake_output(played);
  EngineSession session;
  EndCounter ended_second;
  int ended_first = 0;
  snd_play_sound(first.c_str(), 1, 0, 0, [&](int code, int, vec3*) {
    if (code != 1) return;
    ++ended_first;
    update();
    snd_play_sound(second.c_str(), 1, 0, 0, ended_second.callback());
  });
  ASSERT_TRUE(update_until([&] { return ended_second.ended > 0; }));
  for (int i = 0; i < 4; ++i) update();
  EXPECT_EQ(ended_first, 1);
  EXPECT_EQ(ended_second.ended, 1);
  const std::vector<int16_t> out = played->copy();
  EXPECT_EQ(out[0], 496);
  EXPECT_NE(std::find(out.begin(), out.end(), int16_t{-497}), out.end());
}
