#include "recorder/capture_state.h"

#include <gtest/gtest.h>

#include <vector>

// The capture's short form compares its grabs with the capture's own area,
// row order and split gap, and leaves the result in capture_state.diff.
TEST(CaptureState, GrabsAreComparedWithTheCapturesRecords) {
  capture_state.reset();
  capture_state.capture_rect = {100, 50, 130, 80};
  capture_state.use_gdi = 1;  // bottom-up rows
  const int pitch = 30 * 4;
  const std::vector<uint8_t> before(static_cast<size_t>(pitch) * 30, 0x5A);
  auto touched = [&](std::vector<std::pair<int, int>> pixels) {
    std::vector<uint8_t> now = before;
    for (auto [x, y] : pixels) now[static_cast<size_t>(y) * pitch + x * 4] ^= 0xFF;
    return now;
  };

  capture_tuning.split_gap = 64;
  std::vector<uint8_t> now = touched({{15, 5}});
  compare_frame_buffers(now.data(), before.data(), 32, 30, 30, pitch);
  ASSERT_EQ(capture_state.diff.changed_count, 1);
  // buffer row 5 from the bottom is row 24 of the area
  EXPECT_EQ(capture_state.diff.changed_rect[0], (platform::Rect{113, 72, 117, 76}));

  now = touched({{2, 5}, {27, 5}});
  compare_frame_buffers(now.data(), before.data(), 32, 30, 30, pitch);
  EXPECT_EQ(capture_state.diff.changed_count, 1);
  capture_tuning.split_gap = 16;
  compare_frame_buffers(now.data(), before.data(), 32, 30, 30, pitch);
  EXPECT_EQ(capture_state.diff.changed_count, 2);

  capture_tuning.split_gap = 64;
  capture_state.reset();
}
