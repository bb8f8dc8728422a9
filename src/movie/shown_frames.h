#pragma once
// Which recorded frames the movie's picture shows at a moment: one rule for
// the editor's view and every export (SWF, GIF, AVI), so that all of them
// show a recorded change at the same moment.
//
//  - The list's first record is the picture the movie opens with: it is
//    shown from the movie's start on, whatever its own time.
//  - Every later record is shown from its own time on. One from before the
//    movie's start is not part of the movie and is never shown.
//  - Records are drawn in list order, each over the ones before it.
//
// A movie made of frames of 100 ms (SWF, AVI) shows in each frame the
// picture of the frame's last moment: a record is shown from the frame its
// time falls into.
#include <cstdint>

class rect_item;

constexpr uint32_t kMovieFrameMs = 100;

// When a record is first shown, in ms after the movie's start; -1 never.
int64_t record_shown_from(const rect_item& record, bool first_in_list, uint32_t start_ms);

// Whether a record is shown at a moment (absolute ms); the first record is
// shown at any moment.
bool record_shown_at(const rect_item& record, bool first_in_list, uint32_t start_ms, uint32_t time_ms);

// The frame a moment `ms_after_start` falls into, at a play speed factor
// (1 as recorded; the SWF export plays a movie faster or slower):
// trunc(ms * factor / 100).
int64_t movie_frame_at(int64_t ms_after_start, double speed_factor = 1.0);

// The frame from which a record is shown; -1 never.
int64_t record_shown_from_frame(const rect_item& record, bool first_in_list, uint32_t start_ms,
                                double speed_factor = 1.0);
