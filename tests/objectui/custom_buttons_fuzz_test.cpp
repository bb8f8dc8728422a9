// Mutated "cumbut.dat" files: every one reads to an end or fails with a
// reason, never past its bytes.
#include <gtest/gtest.h>

#include <random>

#include "objectui/custom_buttons.h"
#include "test_support.h"

namespace {

CustomButtonEntry Entry(std::string up, std::string down, std::string over) {
  CustomButtonEntry e;
  e.up = std::move(up);
  e.down = std::move(down);
  e.over = std::move(over);
  return e;
}

TEST(CustomButtonListFuzz, MutatedFilesFailCleanly) {
  const auto valid = custom_buttons::Encode({Entry("up.png", "down.png", "over.png"), Entry("a.tga", "b.tga", "c.tga")});
  std::mt19937 rng(42);
  const int n = testsupport::fuzz_iterations(2000);
  for (int i = 0; i < n; ++i) {
    const auto bytes = testsupport::mutate(valid, rng);
    std::vector<CustomButtonEntry> entries;
    std::string error;
    const bool ok = custom_buttons::Decode(bytes, &entries, &error);
    EXPECT_LE(entries.size(), bytes.size() / 3 + 1);
    if (!ok) {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
