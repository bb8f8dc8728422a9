/*
 * Turns a record's time into an offset from the movie's start and that offset into a frame number;
 * -1, meaning never shown, passes through unchanged.
 */
#include "movie/shown_frames.h"

#include <algorithm>
#include <cmath>

#include "movie/rect_item.h"

int64_t record_shown_from(const rect_item& record, bool first_in_list, uint32_t start_ms) {
  if (first_in_list) return 0;
  if (record.time_ms < start_ms) return -1;
  return int64_t(record.time_ms) - int64_t(start_ms);
}

bool record_shown_at(const rect_item& record, bool first_in_list, uint32_t start_ms, uint32_t time_ms) {
  const int64_t from = record_shown_from(record, first_in_list, start_ms);
  // A moment before the start counts as offset 0, so the first record shows there too.
  return from >= 0 && from <= std::max<int64_t>(0, int64_t(time_ms) - int64_t(start_ms));
}

int64_t movie_frame_at(int64_t ms_after_start, double speed_factor) {
  // At factor 1, 250 ms gives 2.5, cut to frame 2.
  return static_cast<int64_t>(std::trunc(static_cast<double>(ms_after_start) * speed_factor * 0.01));
}

int64_t record_shown_from_frame(const rect_item& record, bool first_in_list, uint32_t start_ms,
                                double speed_factor) {
  const int64_t from = record_shown_from(record, first_in_list, start_ms);
  return from < 0 ? -1 : movie_frame_at(from, speed_factor);
}
