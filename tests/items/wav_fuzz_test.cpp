// Hostile WAV images: chunks that claim more than the file holds, cue
// points past the data, odd widths and channel counts, random mutations.
// Parsing never reads outside the image and the writers never write past
// the data they were given.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "items/sound_file_cut.h"
#include "test_support.h"

namespace {

void put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8); }
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A small WAV with a cue point and its loop list.
std::vector<uint8_t> wav_with_cue(uint16_t channels, uint16_t bits, uint32_t frames) {
  std::vector<uint8_t> b{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  put32(b, 16);
  put16(b, 1);
  put16(b, channels);
  put32(b, 8000);
  put32(b, 8000u * channels * bits / 8);
  put16(b, static_cast<uint16_t>(channels * bits / 8));
  put16(b, bits);
  b.insert(b.end(), {'c', 'u', 'e', ' '});
  put32(b, 28);
  for (int i = 0; i < 28; ++i) b.push_back(i == 24 ? 10 : 0);
  b.insert(b.end(), {'L', 'I', 'S', 'T'});
  put32(b, 28);
  for (int i = 0; i < 28; ++i) b.push_back(0);
  b[b.size() - 28 + 16] = 0xFF;  // a loop length far past the data
  std::memcpy(&b[b.size() - 28 + 20], "mark", 4);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  const uint32_t bytes = frames * channels * (bits / 8);
  put32(b, bytes);
  for (uint32_t i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(i * 37));
  return b;
}

}  // namespace

TEST(WavFuzz, MutatedImagesParseWithinTheirBytes) {
  testsupport::TempDir dir;
  std::mt19937 rng(77);
  const std::vector<uint8_t> seeds[] = {wav_with_cue(2, 16, 500), wav_with_cue(1, 8, 301), wav_with_cue(3, 24, 77)};
  const int rounds = testsupport::fuzz_iterations(400);
  for (int i = 0; i < rounds; ++i) {
    std::vector<uint8_t> image = seeds[i % 3];
    for (int k = 0; k < 1 + int(rng() % 4); ++k) image = testsupport::mutate(image, rng);
    const snd_wav_info_t info = snd_get_wav_info("fuzz", image.data(), image.size());
    if (info.channels == 0 || info.rate == 0) continue;
    ASSERT_GE(info.samples, 0);
    ASSERT_LE(uint64_t(info.data_offset) + uint64_t(info.samples) * info.width, image.size());
    if (i % 8 != 0) continue;  // every write syncs a file: a sample of them is enough
    const uint32_t at = rng() % 200, length = rng() % 200;
    snd_write_wav_part(dir / "p.wav", info, image, int64_t(rng() % 4000) - 100, (i & 1) != 0);
    snd_write_wav_without_range(dir / "w.wav", info, image, at, length);
    snd_write_wav_joined(dir / "j.wav", info, info, image, image, at);
  }
}
