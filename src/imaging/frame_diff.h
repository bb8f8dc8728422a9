#pragma once
// Frame differencing: reduces the differences between two grabs of the
// capture area to at most two rectangles in screen pixels. The changed area is
// split where a band of unchanged columns (else rows) wider than the split gap
// runs through it, so two changes far apart do not make one huge rectangle.
#include <cstdint>
#include <vector>

#include "platform/rect.h"

// What one comparison reads (the compared area and how the buffers lie on
// it) and its scratch and result. The capture keeps one for its grabs; the
// movie operations make one per comparison.
struct frame_diff_state {
  platform::Rect capture_rect;  // the compared area in screen pixels, right and bottom exclusive
  int32_t scale = 0;            // buffers at 0 full size, 2 half, 4 quarter
  int32_t use_gdi = 0;          // 1: rows bottom-up (the plain capture)
  int32_t split_gap = 64;
  // Scratch: one byte per compared row and column (non-zero: changed), and
  // per changed row its first and last changed column.
  std::vector<uint8_t> row_flags, column_flags;
  std::vector<int32_t> row_first, row_last;
  int32_t changed_count = 0;
  platform::Rect changed_rect[2];
};

// Reads use_gdi, scale, capture_rect, split_gap and the flag arrays (grown
// when shorter than the buffers); writes changed_count and changed_rect. The
// rectangles are never inverted and never leave the capture area (nor, at
// full size, the compared buffers).
// `bits` is 8, 16, 24 or 32; any other depth finds no change.
void compare_frame_buffers(frame_diff_state& state, const uint8_t* current, const uint8_t* previous,
                           int bits, int width, int height, int pitch);

// The same when only `areas` (buffer pixels, rows as the buffers hold them;
// overlapping or reaching outside is fine) can differ: the result is what
// comparing everything gives when nothing outside them differs. No areas
// compares everything.
void compare_frame_buffers_in(frame_diff_state& state, const uint8_t* current, const uint8_t* previous, int bits,
                              int width, int height, int pitch, const platform::Rect* areas, int area_count);

// Sets up a state for comparing decoded frames that show `area` (top-down
// rows, full size, nothing clamped beyond the area), as the movie operations
// do; the caller then runs compare_frame_buffers on it.
void prepare_frame_compare(frame_diff_state& state, const platform::Rect& area);
