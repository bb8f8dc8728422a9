#include <gtest/gtest.h>

#include "sound/vec3.h"

TEST(Vec3, DotAndNormalize) {
  EXPECT_FLOAT_EQ(vec3_dot({1, 2, 3}, {4, -5, 6}), 12.0f);
  vec3 v{3, 0, 4};
  EXPECT_FLOAT_EQ(vec3_normalize(v), 5.0f);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.y, 0.0f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  vec3 zero;
  EXPECT_EQ(vec3_normalize(zero), 0.0f);
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
}

// The sum runs z, y, x: with these values only that order gives 1.
TEST(Vec3, DotSumsZFirst) {
  const float big = 1e8f;
  EXPECT_EQ(vec3_dot({1, 1, 1}, {1, big, -big}), 1.0f);
}
