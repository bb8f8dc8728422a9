// The sound engine on ALSA, without a sound card: what it plays through
// "default", recorded by ALSA's file plugin, equals a mix worked out here
// from WAV files that sox made and read back; on the null device it runs
// end to end; with no device at all it keeps time by the clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "hang.h"
#include "sound/sound_engine.h"
#include "sound_fixture.h"
#include "sound_test_support.h"
#include "test_support.h"

using namespace soundtest;

namespace {

std::vector<int16_t> read_int16(const std::filesystem::path& raw) {
  const std::vector<uint8_t> bytes = testsupport::read_file(raw);
  std::vector<int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return out;
}

// A WAV made by sox, and its samples as sox reads them back (16-bit).
SourceSound sox_sound(const std::filesystem::path& file, int rate, int bits, int channels, const std::string& synth) {
  const std::string encoding = bits == 8 ? "unsigned-integer" : "signed-integer";
  const std::string make = "sox -D -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) + " -c " +
                           std::to_string(channels) + " -e " + encoding + " '" + file.string() + "' synth " + synth +
                           " vol 0.6 2>&1";
  std::string said;
  EXPECT_EQ(testsupport::run(make, &said), 0) << said;
  const std::filesystem::path raw = file.string() + ".raw";
  EXPECT_EQ(testsupport::run("sox -D '" + file.string() + "' -t raw -e signed-integer -b 16 -L '" + raw.string() +
                             "' 2>&1", &said), 0) << said;
  SourceSound s;
  s.rate = rate;
  s.bits = bits;
  s.channels = channels;
  s.samples = read_int16(raw);
  EXPECT_EQ(sox_info("-r", file), std::to_string(rate));
  return s;
}

}  // namespace

TEST(SoundEngineAlsa, PlayedOutputEqualsTheMixOfSoxFiles) {
  ORV_REQUIRE_TOOL("sox");
  struct Sound {
    int rate, bits, channels;
    std::string synth;
    float volume = 1, offset = 0, delay = 0;
  };
  struct Case {
    const char* name;
    int khz;
    std::vector<Sound> sounds;
  } cases[] = {
      {"16-bit mono at the output rate", 22, {{22050, 16, 1, "0.12 whitenoise"}}},
      {"8-bit mono from 11025", 22, {{11025, 8, 1, "0.12 whitenoise"}}},
      {"16-bit stereo from 44100", 22, {{44100, 16, 2, "0.12 sine 440 whitenoise"}}},
      {"8-bit stereo", 22, {{22050, 8, 2, "0.12 square 300 whitenoise"}}},
      {"16-bit stereo from 11025 to 44100 with an offset", 44, {{11025, 16, 2, "0.1 whitenoise sine 900", 1, 0.013f}}},
      {"16-bit mono from 44100 to 11025, half volume, offset", 16,
       {{44100, 16, 1, "0.2 whitenoise", 0.5f, 0.05f}}},
      {"8-bit mono and 16-bit stereo mixed, one delayed",
       22,
       {{11025, 8, 1, "0.15 whitenoise"}, {22050, 16, 2, "0.1 sine 500 whitenoise", 1, 0.02f, 0.05f}}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundFixture fixture;
    const std::filesystem::path recorded = fixture.dir() / "played.raw";
    fixture.use_output_file(recorded);
    std::vector<SourceSound> sources;
    std::vector<std::string> paths;
    for (const Sound& s : c.sounds) {
      paths.push_back((fixture.dir() / ("s" + std::to_string(paths.size()) + ".wav")).string());
      sources.push_back(sox_sound(paths.back(), s.rate, s.bits, s.channels, s.synth));
      sources.back().volume = s.volume;
      sources.back().offset = s.offset;
      sources.back().delay = s.delay;
    }
    const int rate = snd_output_rate(c.khz);
    std::vector<int64_t> ends;
    const std::vector<int16_t> expected = expected_mix(sources, rate, 100, false, &ends);
    std::vector<EndCounter> ended(sources.size());
    {
      snd_settings_t settings;
      settings.khz = c.khz;
      settings.mix_ahead = 5;
      EngineSession session(settings);
      ASSERT_EQ(snd_current_output(), snd_output_kind::device);
      for (size_t i = 0; i < sources.size(); ++i)
        snd_play_sound(paths[i].c_str(), sources[i].volume, sources[i].offset, sources[i].delay,
                       ended[i].callback());
      // until every sound ended and the mix is a lead past the end, so
      // that the blocks holding the end went to the device
      const int64_t past = static_cast<int64_t>(expected.size() / 2) + rate / 20 + 1024;
      ASSERT_TRUE(update_until([&] {
        for (auto& e : ended)
          if (e.ended == 0) return false;
        return snd_mix_time() >= past;
      }));
    }
    const std::vector<int16_t> played = read_int16(recorded);
    if (!played.empty()) {
      const std::string kept = (fixture.dir() / "played.wav").string();
      if (testsupport::run("sox -t raw -r " + std::to_string(rate) + " -e signed-integer -b 16 -c 2 -L '" +
                           recorded.string() + "' '" + kept + "' 2>/dev/null") == 0)
        testsupport::keep_artefact(kept, "sound_engine_played_" + std::to_string(index) + ".wav");
    }
    ++index;
    ASSERT_GE(played.size(), expected.size());
    size_t first_difference = expected.size();
    for (size_t i = 0; i < expected.size() && first_difference == expected.size(); ++i)
      if (played[i] != expected[i]) first_difference = i;
    EXPECT_EQ(first_difference, expected.size())
        << "frame " << first_difference / 2 << (first_difference % 2 ? " right" : " left") << ": played "
        << played[first_difference] << ", expected " << expected[first_difference];
    for (size_t i = expected.size(); i < played.size(); ++i) ASSERT_EQ(played[i], 0) << "after the end, at " << i;
    for (size_t i = 0; i < ended.size(); ++i) {
      EXPECT_EQ(ended[i].ended, 1);
      EXPECT_EQ(ended[i].at, ends[i]);
    }
  }
}

// The null device plays (unpaced by itself, paced by the output) and sounds
// end; no sound card or sound server is needed.
TEST(SoundEngineAlsa, PlaysOnTheNullDevice) {
  SoundFixture fixture;
  write_wav(fixture.dir() / "s.wav", 2, 16, 22050, std::vector<int>(2 * 11025, 300));
  snd_settings_t settings;
  settings.mix_ahead = 5;
  EngineSession session(settings);
  EXPECT_EQ(snd_current_output(), snd_output_kind::device);
  EXPECT_TRUE(logged("Wave sound init succeeded\n"));
  EndCounter ended;
  const auto start = std::chrono::steady_clock::now();
  snd_play_sound((fixture.dir() / "s.wav").c_str(), 1, 0, 0, ended.callback());
  ASSERT_TRUE(update_until([&] { return ended.ended > 0; }));
  EXPECT_EQ(ended.at, 11025);
  // half a second of sound is mixed at most the lead and the 16 blocks
  // handed over (0.26 s) before it is heard, not at once
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  snd_restart();
  EXPECT_EQ(snd_current_output(), snd_output_kind::device);
}

// An output paced by the clock counts the time it had nothing to play: none
// while the writer keeps ahead, at least the pause after it had played all.
TEST(SoundEngineAlsa, OutputsCountTheTimeTheyStoodDry) {
  const std::vector<int16_t> second(2 * 22050, 0);
  auto ahead = platform::audio::open_null_wave_out(22050);
  ASSERT_TRUE(ahead->write(second.data(), 22050));
  ASSERT_TRUE(ahead->write(second.data(), 22050));  // long before the first second has played
  EXPECT_EQ(ahead->frames_missed(), 0u);

  auto late = platform::audio::open_null_wave_out(22050);
  ASSERT_TRUE(late->write(second.data(), 256));
  const auto give_up = std::chrono::steady_clock::now() + testsupport::kHang;
  while (late->frames_played() < 256 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(late->frames_played(), 256u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // standing dry
  ASSERT_TRUE(late->write(second.data(), 256));
  EXPECT_GE(late->frames_missed(), 22050u * 50 / 1000);
}

// No device: the engine runs on the clock, so sounds load, start and end.
TEST(SoundEngineAlsa, WithoutADeviceSoundsStillEnd) {
  SoundFixture fixture;
  fixture.use_no_device();
  write_wav(fixture.dir() / "s.wav", 1, 8, 11025, std::vector<int>(5513, 20));
  snd_settings_t settings;
  settings.mix_ahead = 5;
  EngineSession session(settings);
  EXPECT_EQ(snd_current_output(), snd_output_kind::null_output);
  EXPECT_TRUE(logged("...opening waveform device: failed\n"));
  EXPECT_TRUE(logged("Wave sound init failed\n"));
  sfx_t* sfx = snd_register_sound((fixture.dir() / "s.wav").c_str());
  ASSERT_TRUE(sfx && sfx->samples);
  EXPECT_EQ(sfx->samples->length, 11026);
  EndCounter ended;
  const auto start = std::chrono::steady_clock::now();
  snd_play_sound((fixture.dir() / "s.wav").c_str(), 1, 0, 0, ended.callback());
  ASSERT_TRUE(update_until([&] { return ended.ended > 0; }));
  EXPECT_EQ(ended.at, 11026);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
}
