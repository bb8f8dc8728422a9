// Mutated GIF files never crash, hang or over-read the GIF reader; what it
// accepts is always consistent.
#include <gtest/gtest.h>

#include <random>

#include "gif_test_file.h"
#include "imaging/gif_reader.h"
#include "test_support.h"

TEST(GifReaderFuzz, MutatedFilesAreRefusedOrConsistent) {
  std::vector<std::vector<uint8_t>> seeds = {giftest::Encode(giftest::ThreeFrames(0)),
                                             giftest::Encode(giftest::ThreeFrames(3))};
  // The third seed holds 1200 pixels in frame 0 and again in its interlaced copy, frame 2. Size
  // and pixels are changed together so that the count stays width times height.
  giftest::File big = giftest::ThreeFrames(1);
  big.width = 40, big.height = 30;
  big.frames[0].width = 40, big.frames[0].height = 30;
  big.frames[0].pixels.assign(40 * 30, 2);
  big.frames[2] = big.frames[0];
  big.frames[2].interlaced = true;
  seeds.push_back(giftest::Encode(big));
  for (const auto& seed : seeds) ASSERT_FALSE(seed.empty());

  std::mt19937 rng(1141);
  const int iterations = testsupport::fuzz_iterations(20000);
  int accepted = 0;
  for (int i = 0; i < iterations; ++i) {
    // Each iteration starts from an unmutated seed, taken in turn, so damage piles up over at most
    // four rounds.
    std::vector<uint8_t> bytes = seeds[i % seeds.size()];
    const int rounds = 1 + int(rng() % 4);
    for (int r = 0; r < rounds; ++r) bytes = testsupport::mutate(bytes, rng);
    GifStream s;
    if (!gif_read_memory(bytes.data(), bytes.size(), &s)) {
      ASSERT_TRUE(s.images.empty());
      continue;
    }
    ++accepted;
    ASSERT_FALSE(s.images.empty());
    for (const GifImage& image : s.images) {
      ASSERT_NE(s.color_map(image), nullptr);
      ASSERT_LE(image.left + image.width, s.width);
      ASSERT_LE(image.top + image.height, s.height);
      // With this count, row * width + column stays inside pixels for every position in the
      // picture.
      ASSERT_EQ(image.pixels.size(), size_t(image.width) * image.height);
    }
  }
  // Without this check a reader that refused everything would pass.
  EXPECT_GT(accepted, 0) << "some mutations keep a readable file";
}
