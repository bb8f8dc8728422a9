/*
 * Feeds damaged WAV files to the CWave reader and checks that each one is either refused with
 * WaveFileException or gives a consistent wave. Small valid files are written by CWave itself,
 * mutated one to three times and read from memory, and those accepted are written once more.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/archive.h"
#include "platform/audio/wave.h"
#include "test_support.h"

using Bytes = std::vector<uint8_t>;

namespace {
Bytes wave_file(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames) {
  CWave w;
  w.SetFormat(channels, rate, bits);
  Bytes samples(static_cast<size_t>(frames) * w.block_align());
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
  w.SetSamples(samples.data(), frames);
  platform::Archive ar = platform::Archive::writer();
  w.Write(ar);
  return ar.take_written();
}
}  // namespace

// Mutated WAV files either read to a wave whose samples fit in the input or
// fail with the file-format exception; nothing else.
TEST(WaveFileFuzz, MutatedFilesReadOrFailCleanly) {
  // The fixed seed makes each run try the same files, so a failure can be repeated.
  std::mt19937 rng(11);
  const Bytes seeds[] = {wave_file(1, 22050, 16, 40), wave_file(2, 8000, 8, 33), wave_file(2, 44100, 16, 1),
                         wave_file(1, 8000, 8, 0)};
  const int n = testsupport::fuzz_iterations(10000);
  int accepted = 0;
  for (int i = 0; i < n; ++i) {
    Bytes b = seeds[i % 4];
    const int rounds = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < rounds; ++k) b = testsupport::mutate(b, rng);
    platform::Archive ar = platform::Archive::reader(b);
    CWave w;
    try {
      w.Read(ar, "fuzz.wav");
      ++accepted;
      ASSERT_NE(w.block_align(), 0);
      // 44 is the header size; a wave claiming more samples than the input holds fails here.
      ASSERT_LE(w.data_bytes() + 44, b.size());
      ASSERT_EQ(w.block_align(), w.channels() * w.bits_per_sample() / 8);
      // whatever was read can be written again
      platform::Archive out = platform::Archive::writer();
      w.Write(out);
      ASSERT_EQ(out.written().size(), 44 + w.data_bytes());
    } catch (const WaveFileException&) {
    }
  }
  // Without this the test would also pass if the reader refused everything.
  EXPECT_GT(accepted, 0);
}
