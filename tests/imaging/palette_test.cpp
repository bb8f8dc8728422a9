#include <gtest/gtest.h>

#include "imaging/palette.h"

TEST(Palette, MacTableStartsWhiteAndEndsBlack) {
  const uint8_t* p = palette_select("mac");
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 255);
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[765] | p[766] | p[767], 0);
  palette_select("windows");
}
