// Mutated WAV images through the reader: every walk stays inside the image,
// and the frames it locates read as stored and decode through libsndfile
// without touching memory past them.
#include <gtest/gtest.h>

#include <random>

#include "platform/audio/wave_reader.h"
#include "test_support.h"

namespace {

using platform::audio::WaveReader;
using Bytes = std::vector<uint8_t>;

// Builds a PCM file with a LIST chunk between format and samples, so the reader has to walk to the
// data. No pad byte is written; the seeds used below all have an even number of sample bytes.
Bytes seed(uint16_t channels, uint16_t bits, uint32_t frames) {
  Bytes b;
  auto tag = [&](const char* s) { b.insert(b.end(), s, s + 4); };
  auto u16 = [&](uint16_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); };
  const uint16_t align = uint16_t(channels * bits / 8);
  tag("RIFF");
  // 36 covers "WAVE", the 24-byte format chunk and the data header; 12 is the LIST chunk.
  u32(36 + 12 + frames * align);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(channels);
  u32(22050);
  u32(22050u * align);
  u16(align);
  u16(bits);
  tag("LIST");
  u32(4);
  tag("INFO");
  tag("data");
  u32(frames * align);
  for (uint32_t i = 0; i < frames * align; ++i) b.push_back(uint8_t(i * 13));
  return b;
}

}  // namespace

TEST(WaveReaderFuzz, MutatedImagesWalkAndDecodeWithinTheirBytes) {
  const Bytes seeds[] = {seed(1, 8, 300), seed(2, 16, 200), seed(2, 24, 99), seed(1, 32, 50)};
  // A fixed seed makes a failing round repeatable.
  std::mt19937 rng(2024);
  const int n = testsupport::fuzz_iterations(4000);
  int decoded = 0;
  for (int i = 0; i < n; ++i) {
    Bytes b = seeds[i % 4];
    // One to three mutations, each on top of the one before.
    for (int k = 1 + int(rng() % 3); k > 0; --k) b = testsupport::mutate(b, rng);
    WaveReader r;
    // Opening succeeds whatever the bytes are; judging them is left to locate_pcm.
    ASSERT_TRUE(r.open(std::span<const uint8_t>(b)));
    for (const auto& c : r.chunks({.stop_after_huge_size = (i & 1) != 0})) ASSERT_LE(c.offset, b.size());
    // A refusal is a good outcome for a damaged image. The checks below hold only for located
    // samples.
    if (r.locate_pcm({.within_riff_size = (i & 2) != 0}) != WaveReader::Refusal::none) continue;
    ASSERT_LE(r.data_offset() + r.data_bytes(), b.size());
    Bytes raw;
    // Every frame the reader counted must really be there, even where the damaged header declares
    // more.
    ASSERT_EQ(r.read_raw(r.frames(), &raw), r.frames());
    ASSERT_EQ(raw.size(), r.data_bytes());
    std::vector<int16_t> shorts(size_t(r.frames()) * r.format().channels);
    // read_raw moved the position to the end, so decoding starts again from the first frame.
    r.seek(0);
    // A short decode is allowed, since libsndfile may turn down a damaged format; the count only
    // shows that some images got this far.
    if (r.read_frames(shorts.data(), r.frames()) == r.frames()) ++decoded;
  }
  EXPECT_GT(decoded, 0);
}
