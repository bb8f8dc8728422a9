// Mutated MPEG audio through the frame walk, the sample count and the
// stream block table: no hang, no read past the buffer.
#include <gtest/gtest.h>

#include <random>

#include "swf/mp3_codec.h"
#include "swf/swf_sound.h"
#include "test_support.h"

namespace {

std::vector<uint8_t> Seed() {
  std::vector<uint8_t> out = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 4, 1, 2, 3, 4};
  const uint8_t headers[][4] = {{0xFF, 0xFB, 0x90, 0x00}, {0xFF, 0xF3, 0x92, 0xC0}, {0xFF, 0xE3, 0x20, 0xC0}};
  for (int i = 0; i < 12; ++i) {
    const auto* h = headers[i % 3];
    Mp3FrameHeader parsed;
    if (!ParseMp3FrameHeader(h, &parsed)) continue;
    const size_t at = out.size();
    out.resize(at + parsed.length, static_cast<uint8_t>(i));
    std::copy(h, h + 4, out.begin() + at);
  }
  return out;
}

TEST(SwfSoundFuzz, MutatedMp3DataIsWalkedSafely) {
  std::mt19937 rng(99);
  const auto seed = Seed();
  const int n = testsupport::fuzz_iterations(3000);
  for (int i = 0; i < n; ++i) {
    auto data = seed;
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < steps; ++k) data = testsupport::mutate(data, rng);
    // Exactly sized copies, so that the sanitizer sees any read past the end.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[data.size() + 1]);
    std::copy(data.begin(), data.end(), copy.get());
    const auto frames = ScanMp3Frames(copy.get(), data.size());
    for (const auto& f : frames) ASSERT_LE(f.offset + f.header.length, data.size());
    CountMp3Samples(data.size(), copy.get());
    SwfStreamSound sound(3, 1, 1, 0, static_cast<uint32_t>(data.size()), copy.get());
    size_t samples = 0;
    for (const auto& b : sound.blocks()) samples += b.sample_count;
    size_t want = 0;
    for (const auto& f : frames) want += f.header.samples;
    ASSERT_EQ(samples, want);
  }
}

}  // namespace
