#pragma once
// Frame differencing: reduces the differences between two grabs of the
// capture area to at most two rectangles in screen pixels. The changed area is
// split where a band of unchanged columns (else rows) wider than the split gap
// runs through it, so two changes far apart do not make one huge rectangle.
#include <cstdint>

#include "recorder/capture_state.h"

// Works on the given records: reads use_gdi, scale, capture_rect, the flag
// arrays (grown when shorter than the buffers) and tuning.split_gap; writes
// changed_count and changed_rect. The rectangles are never inverted and never
// leave the capture area (nor, at full size, the compared buffers).
// `bits` is 8, 16, 24 or 32; any other depth finds no change.
void compare_frame_buffers(capture_state_t& state, const capture_tuning_t& tuning,
                           const uint8_t* current, const uint8_t* previous,
                           int bits, int width, int height, int pitch);

// The same on the program-wide capture_state and capture_tuning (capture thread).
void compare_frame_buffers(const uint8_t* current, const uint8_t* previous,
                           int bits, int width, int height, int pitch);

// Sets up a private state for comparing decoded frames that show `area`
// (top-down rows, full size, nothing clamped beyond the area), as the movie
// operations do; the caller then runs compare_frame_buffers on it.
void prepare_frame_compare(capture_state_t& state, const platform::Rect& area);
