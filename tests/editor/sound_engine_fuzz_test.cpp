// Hostile WAV files through the sound engine: rates of 0, widths it does
// not play, loops reaching past the data, files cut short at every byte and
// random mutations are refused or played within their samples, never read
// outside them (run under AddressSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "sound/sound_engine.h"
#include "sound_test_support.h"
#include "test_support.h"

using namespace soundtest;

namespace {

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A WAV with a cue point at `cue` and a loop list whose length reaches
// `loop` samples on from it.
std::vector<uint8_t> with_loop(int channels, int bits, int frames, uint32_t cue, uint32_t loop) {
  std::vector<int> samples;
  for (int i = 0; i < frames * channels; ++i) samples.push_back((i * 37) % 200 - 100);
  std::vector<uint8_t> wav = make_wav(channels, bits, 11025, samples);
  std::vector<uint8_t> chunks = {'c', 'u', 'e', ' ', 28, 0, 0, 0};
  chunks.resize(chunks.size() + 28, 0);
  put32(chunks, 8 + 24, cue);
  const uint8_t list_head[] = {'L', 'I', 'S', 'T', 28, 0, 0, 0};
  chunks.insert(chunks.end(), std::begin(list_head), std::end(list_head));
  const size_t list = chunks.size();
  chunks.resize(list + 28, 0);
  put32(chunks, list + 16, loop);
  std::memcpy(&chunks[list + 20], "mark", 4);
  wav.insert(wav.begin() + 36, chunks.begin(), chunks.end());
  put32(wav, 4, static_cast<uint32_t>(wav.size() - 8));
  return wav;
}

// Loads the image under one name, plays it from an offset and mixes a little.
void play_image(const std::string& path, const std::vector<uint8_t>& image, float offset) {
  testsupport::write_file(path, image);
  sfx_t* sfx = snd_find_name(path.c_str(), true);
  ASSERT_NE(sfx, nullptr);
  snd_reload_sound(sfx);
  if (sfx->samples) {
    const snd_sample_cache_t& sc = *sfx->samples;
    ASSERT_TRUE(sc.width == 1 || sc.width == 2);
    ASSERT_TRUE(sc.channels == 1 || sc.channels == 2);
    ASSERT_EQ(sc.length % sc.channels, 0);
    ASSERT_EQ(static_cast<size_t>(sc.length), sc.width == 1 ? sc.samples8.size() : sc.samples16.size());
    ASSERT_LE(sc.start_position, sc.length);
  }
  snd_play_sound(path.c_str(), 1, offset, 0, nullptr);
  update();
  update();
}

}  // namespace

TEST(SoundEngineFuzz, RefusedImagesGetNoSamples) {
  testsupport::TempDir dir;
  auto played = std::make_shared<Played>();
  use_fake_output(played);
  EngineSession session;
  const std::vector<int> some(64, 3);
  const std::string path = (dir / "f.wav").string();
  for (const auto& image : {make_wav(1, 16, 0, some), make_wav(2, 24, 22050, some), make_wav(1, 32, 8000, some),
                            make_wav(4, 16, 22050, some), make_wav(1, 16, 22050, some, 3)}) {
    testsupport::write_file(path, image);
    sfx_t* sfx = snd_find_name(path.c_str(), true);
    snd_reload_sound(sfx);
    EXPECT_EQ(sfx->samples, nullptr);
  }
  // a loop past the data plays the data there is
  testsupport::write_file(path, with_loop(2, 16, 100, 10, 0x7FFFFFF0));
  snd_reload_sound(snd_find_name(path.c_str(), true));
  ASSERT_NE(snd_find_name(path.c_str(), false)->samples, nullptr);
  EXPECT_EQ(snd_find_name(path.c_str(), false)->samples->length, 200 * 22050 / 11025);
  // a cue point past the data starts at the end
  testsupport::write_file(path, with_loop(1, 8, 100, 0xFFFFFFF0, 5));
  snd_reload_sound(snd_find_name(path.c_str(), false));
  const snd_sample_cache_t* sc = snd_find_name(path.c_str(), false)->samples.get();
  ASSERT_NE(sc, nullptr);
  EXPECT_LE(sc->start_position, sc->length);
}

TEST(SoundEngineFuzz, CutAndMutatedImagesStayWithinTheirBytes) {
  testsupport::TempDir dir;
  auto played = std::make_shared<Played>();
  use_fake_output(played);
  EngineSession session;
  const std::string path = (dir / "f.wav").string();
  const std::vector<uint8_t> seeds[] = {with_loop(2, 16, 150, 7, 90), with_loop(1, 8, 301, 0, 400),
                                        make_wav(2, 8, 44100, std::vector<int>(200, -7)),
                                        make_wav(1, 16, 22050, std::vector<int>(99, 1234))};
  // cut short at every byte of the chunks before the samples (the two files
  // with cue and list chunks), and here and there in the samples
  for (size_t k = 0; k < std::size(seeds); ++k)
    for (size_t n = 0; n <= seeds[k].size(); n += n < 130 && k < 2 ? 1 : 17)
      play_image(path, std::vector<uint8_t>(seeds[k].begin(), seeds[k].begin() + static_cast<ptrdiff_t>(n)),
                 0.001f * n);
  std::mt19937 rng(29);
  const int iterations = testsupport::fuzz_iterations(500);
  for (int i = 0; i < iterations; ++i) {
    std::vector<uint8_t> image = seeds[static_cast<size_t>(i) % std::size(seeds)];
    for (int m = 0; m < 1 + i % 4; ++m) image = testsupport::mutate(image, rng);
    play_image(path, image, static_cast<float>(rng() % 1000) * 0.0007f);
    if (i % 50 == 0) snd_stop_all_sounds();
  }
}
