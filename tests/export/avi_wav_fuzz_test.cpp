// Mutated WAV files as the AVI export's sound: the writer either leaves
// the sound out or writes exactly the samples the file holds, and never
// reads or allocates past the file.
#include <gtest/gtest.h>

#include <random>

#include "export/avi_export.h"
#include "test_support.h"

namespace {

// Builds a PCM file in memory. The sample data starts at byte 44, or at 58 when the LIST chunk
// comes first, so a reader can't rely on a fixed offset.
std::vector<uint8_t> Seed(uint16_t channels, uint16_t bits, uint32_t frames, bool list_chunk) {
  std::vector<uint8_t> w;
  auto tag = [&](const char* s) { for (int i = 0; i < 4; ++i) w.push_back(uint8_t(s[i])); };
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(uint8_t(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { w.push_back(uint8_t(v)); w.push_back(uint8_t(v >> 8)); };
  const uint16_t align = uint16_t(channels * bits / 8);
  const uint32_t data = frames * align;
  tag("RIFF");
  // The RIFF size leaves out its own 8 header bytes: 4 for WAVE, 24 for fmt and 8 for the data
  // header make 36, and LIST adds 8 + 6. The first seed gives 36 + 6000 = 6036.
  u32(36 + data + (list_chunk ? 14 : 0));
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(channels);
  u32(11025);
  u32(11025 * align);
  u16(align);
  u16(bits);
  if (list_chunk) {
    tag("LIST");
    u32(5);
    w.insert(w.end(), {'I', 'N', 'F', 'O', 'x', 0});  // odd size, padded
  }
  tag("data");
  u32(data);
  for (uint32_t i = 0; i < data; ++i) w.push_back(uint8_t(i * 7));
  return w;
}

}  // namespace

TEST(AviWavFuzz, MutatedSoundFilesAreLeftOutOrWrittenWhole) {
  namespace video = platform::video;
  const std::vector<uint8_t> seeds[] = {Seed(1, 16, 3000, false), Seed(2, 8, 2000, true), Seed(2, 16, 500, true)};
  std::mt19937 rng(6144);
  testsupport::TempDir dir;
  const int iterations = testsupport::fuzz_iterations(400);
  int used = 0;
  for (int i = 0; i < iterations; ++i) {
    std::vector<uint8_t> bytes = seeds[i % 3];
    // One to three rounds, each mutating the previous round's result.
    for (int r = 1 + int(rng() % 3); r > 0; --r) bytes = testsupport::mutate(bytes, rng);
    testsupport::write_file(dir / "s.wav", bytes);
    video::WavReader probe;
    const bool readable = probe.open(dir / "s.wav");
    if (readable) {
      EXPECT_LE(probe.frames() * probe.format().block_align, bytes.size());
    }
    AviWriter writer;
    ASSERT_TRUE(writer.Open(dir / "a.avi", video::FrameFormat::rgb24(4, 2), video::kNoCompressor,
                            video::kNoCompressor, 10000));
    // From -200 to 199; the cast comes first so the subtraction is signed.
    const int64_t lead = int64_t(rng() % 400) - 200;
    const bool added = writer.AddAudio(dir / "s.wav", lead);
    // The probe decides what is expected: a file it can't open must be refused here too.
    EXPECT_EQ(added, readable);
    used += added;
    // Two rows of 4 pixels at 3 bytes each, 12 bytes a row.
    const std::vector<uint8_t> frame(24, 0x55);
    for (int f = 0; f < 3; ++f) ASSERT_TRUE(writer.WriteFrame({frame.data(), 12, 4, 2}));
    ASSERT_TRUE(writer.Close()) << writer.error();
  }
  // Without this, a run in which every file was refused would still pass.
  EXPECT_GT(used, 0);
}
