// The one rule of which recorded frames the view and the exports show.
#include "movie/shown_frames.h"

#include <gtest/gtest.h>

#include <memory>

#include "movie/rect_item.h"

namespace {

// A record of a time (one at a time: the rule reads only the time).
const rect_item& At(uint32_t time_ms) {
  static std::unique_ptr<rect_item> record = std::make_unique<rect_item>();
  record->time_ms = time_ms;
  return *record;
}

}  // namespace

TEST(ShownFrames, TheFirstOpensTheMovieAndLaterOnesShowFromTheirTime) {
  const uint32_t start = 1000;
  struct Case {
    uint32_t time;
    bool first;
    int64_t from_ms, from_frame;
  };
  for (const Case& c : {Case{1250, true, 0, 0}, Case{900, true, 0, 0},     // the first: from the start
                        Case{1000, false, 0, 0}, Case{1099, false, 99, 0},  // later: from their own time
                        Case{1100, false, 100, 1}, Case{1350, false, 350, 3},
                        Case{999, false, -1, -1}}) {                        // before the start: never
    SCOPED_TRACE(testing::Message() << c.time << (c.first ? " first" : ""));
    EXPECT_EQ(record_shown_from(At(c.time), c.first, start), c.from_ms);
    EXPECT_EQ(record_shown_from_frame(At(c.time), c.first, start), c.from_frame);
  }
  EXPECT_TRUE(record_shown_at(At(1250), true, start, 1000));
  EXPECT_TRUE(record_shown_at(At(1250), true, start, 0));
  EXPECT_FALSE(record_shown_at(At(1250), false, start, 1249));
  EXPECT_TRUE(record_shown_at(At(1250), false, start, 1250));
  EXPECT_FALSE(record_shown_at(At(999), false, start, 5000));
  // at twice the speed a frame takes 50 ms of the recording
  EXPECT_EQ(record_shown_from_frame(At(1149), false, start, 2.0), 2);
  EXPECT_EQ(movie_frame_at(0), 0);
  EXPECT_EQ(movie_frame_at(4294967295LL), 42949672);
}

// A frame of 100 ms shows what the view shows at the frame's last moment.
TEST(ShownFrames, AFrameShowsThePictureOfItsLastMoment) {
  const uint32_t start = 7000;
  for (uint32_t t = start - 30; t < start + 1200; ++t)
    for (const bool first : {true, false})
      for (int64_t k = 0; k < 12; ++k) {
        const rect_item& r = At(t);
        const int64_t from = record_shown_from_frame(r, first, start);
        EXPECT_EQ(from >= 0 && from <= k, record_shown_at(r, first, start, start + uint32_t(k) * 100 + 99))
            << t << " " << first << " " << k;
      }
}
