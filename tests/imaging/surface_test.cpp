#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/image_surface.h"
#include "imaging/palette.h"
#include "imaging_test_util.h"

using namespace imaging_test;

TEST(Surface, CreateRoundsPitchAndGivesEightBitsAPalette) {
  Owned<ImageSurface> a(surface_create(3, 1, 24, 0xFF, 0xFF00, 0xFF0000));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->pitch, 12);
  EXPECT_EQ(a->palette_entries, 0);
  Owned<ImageSurface> b(surface_create(5, 1, 8, 0, 0, 0));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->pitch, 8);
  EXPECT_EQ(b->palette_entries, 256);
  EXPECT_EQ(b->block_size(), 24u + 768 + 8 + 4);
  EXPECT_EQ(surface_create(5, 1, 12, 0, 0, 0), nullptr);
  // Sizes the 16-bit header cannot hold are refused, not truncated.
  EXPECT_EQ(surface_create(16384, 1, 32, 0xFF, 0xFF00, 0xFF0000), nullptr);
  EXPECT_EQ(surface_create(70000, 1, 8, 0, 0, 0), nullptr);
  EXPECT_EQ(surface_create(1, 0, 8, 0, 0, 0), nullptr);
  Owned<ImageSurface> c(surface_alloc(2, 2, 8, 4, 1, 2, 3));
  EXPECT_EQ(c->palette_bytes(), 16u);  // masks 1, 2, 3: entries of 4 bytes
}

TEST(Surface, CopyIncludesTheLastRow) {
  Owned<ImageSurface> s(surface_create(3, 4, 16, 0xF800, 0x07E0, 0x1F));
  std::mt19937 rng(3);
  fill_random(s.get(), rng);
  s->row(3)[5] = 0xAB;
  Owned<ImageSurface> c(surface_copy(s.get()));
  ASSERT_TRUE(c);
  EXPECT_EQ(0, std::memcmp(c.get(), s.get(), s->block_size()));
  EXPECT_EQ(c->row(3)[5], 0xAB);
  EXPECT_EQ(surface_copy(nullptr), nullptr);
}
