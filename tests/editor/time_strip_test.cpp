// The time ruler strip's scale, markers and flag edits, and the rows' order
// and bars, without any window.
#include "editor/time_strip.h"

#include <gtest/gtest.h>

#include "items/event_object.h"
#include "items/object_factory.h"
#include "items/sound_object.h"
#include "items/timeline_object.h"
#include "movie/vistrel.h"

namespace {

// Starts at 1000 ms rather than 0, because flags and events hold absolute times while the strip
// and the play-head count from the movie's start. A mix-up of the two shows as an error of 1000.
std::unique_ptr<vistrel> Movie() {
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->start_ms = 1000;
  movie->end_ms = 9000;
  return movie;
}

// `time` is absolute, so callers working in strip time add the movie's start of 1000.
std::unique_ptr<event_object> Event(uint8_t kind, uint32_t time) {
  auto e = std::make_unique<event_object>();
  e->kind = kind;
  e->time_ms = time;
  return e;
}

TEST(TimeScale, MapsTimesToPixelsAndBackTruncatingTheWholeSum) {
  // x is column + 6 + (t - left) * 12 / 100, twelve pixels to each 100 ms. For t = 1234 at left 0
  // that is 158 + 148.08, cut to 306.
  struct Case {
    int column;
    int64_t left, t, x;
  } cases[] = {
      {152, 0, 0, 158},       {152, 0, 100, 170},  {152, 0, 1234, 306},
      {152, 1000, 990, 156},  // 156.8: the sum truncates, not the part
      {152, 1000, 0, 38},     {200, 2300, 2300, 206},
      // Late times stay right of the strip instead of wrapping.
      {152, 0, 4'294'967'295LL, 515'396'233},
  };
  for (const Case& c : cases) {
    TimeScale s{c.column, c.left};
    EXPECT_EQ(s.XOf(c.t), c.x) << c.column << " " << c.left << " " << c.t;
  }
  TimeScale s{152, 1000};
  // A click is measured from the column itself, without the 6 pixels that XOf adds: 24 pixels are
  // two ticks, so 1000 + 200.
  EXPECT_EQ(s.ClickTime(152 + 24), 1200);
  EXPECT_EQ(s.RangeStartTime(152 + 6 + 24), 1200);  // a tick gives its exact time
  // 29 pixels lie past the second tick but short of the third at 36, so the range start falls back
  // to 1200.
  EXPECT_EQ(s.RangeStartTime(152 + 6 + 29), 1200);
  EXPECT_EQ(s.RangeEndTime(152 + 35), 1200);
  EXPECT_EQ(s.DropTime(152 + 6 + 12), 1100);
  // Drops are not snapped to ticks: 13 * 100 / 12 is 108 after truncation, added to the left time
  // of 1000.
  EXPECT_EQ(s.DropTime(152 + 6 + 13), 1108);
  // Pixel 0 would map to about -1316 ms; times before the movie's start are held at 0.
  TimeScale far_left{152, 0};
  EXPECT_EQ(far_left.DropTime(0), 0);  // dropped left of the scale
  EXPECT_EQ(far_left.RangeStartTime(10), 0);
  EXPECT_EQ(far_left.RangeEndTime(10), 0);
}

TEST(TimeScale, SnapsThePlayHeadAndScrollsToKeepItInView) {
  // Both snaps cut down to a multiple of 100 ms and hold negative times at 0, so -250 does not
  // become -200 or -300.
  EXPECT_EQ(SnapPlayhead(1234), 1200);
  EXPECT_EQ(SnapPlayhead(-5), 0);
  EXPECT_EQ(SnapPlayhead(-250), 0);
  EXPECT_EQ(SnapLeftTime(250), 200);
  EXPECT_EQ(SnapLeftTime(-1), 0);
  // Usable right 600: x of 3500 at left 0 is 578, 578 + 32 > 600.
  TimeScale s{152, 0};
  EXPECT_EQ(ScrollForPlayhead(s, 3500, 600), 3500);
  EXPECT_EQ(ScrollForPlayhead(s, 3400, 600), std::nullopt);  // 566 + 32 = 598
  // At or left of the name column: near the right end.
  TimeScale scrolled{152, 5000};
  EXPECT_EQ(ScrollForPlayhead(scrolled, 4900, 600), 1100);  // 4900 + (152-600)*100/12 = 1167
  // 500 - 3733 is negative, so the new left time stops at 0. In the next check the play-head
  // stands at x 158, just right of the name column, and nothing scrolls.
  EXPECT_EQ(ScrollForPlayhead(scrolled, 500, 600), 0);
  EXPECT_EQ(ScrollForPlayhead(scrolled, 5000, 600), std::nullopt);
}

TEST(TimeScale, LabelsStandAtWholeSeconds) {
  // Tick k stands for 2300 + 100k ms, so whole seconds fall on k = 7 (3000) and k = 17 (4000).
  // Ticks stop 16 pixels short of the width: the last is at 380, and 392 would pass 384.
  auto ticks = LayoutTicks(TimeScale{152, 2300}, 400);
  ASSERT_EQ(ticks.size(), 20u);  // 152 + 12k <= 384
  EXPECT_EQ(ticks.back().x, 152 + 12 * 19);
  std::vector<std::pair<size_t, int64_t>> labels;
  for (size_t k = 0; k < ticks.size(); ++k)
    if (ticks[k].labelled) labels.push_back({k, ticks[k].seconds});
  EXPECT_EQ(labels, (std::vector<std::pair<size_t, int64_t>>{{7, 3}, {17, 4}}));
  auto at_zero = LayoutTicks(TimeScale{152, 0}, 400);
  EXPECT_TRUE(at_zero[0].labelled);
  EXPECT_EQ(at_zero[0].seconds, 0);
  EXPECT_EQ(at_zero[10].seconds, 1);
  // The limit is 160 - 16 = 144 here, left of the first tick at 152, so no tick fits.
  EXPECT_TRUE(LayoutTicks(TimeScale{152, 0}, 160).empty());
}

TEST(TimeStrip, MarkersAreLaidOutFlagsFirstAndHitWhereDrawn) {
  auto movie = Movie();
  movie->stop_flags = {1000 + 500, 1000 + 99'000};  // the second is off the strip
  movie->events.push_back(Event(EVENT_ACTIONS, 1000 + 200));
  movie->events.push_back(Event(EVENT_FRAME_LABEL, 1000 + 500));
  // At left 0 strip time 500 is x 218 and 200 is x 182. The flag at 99000 would be at x 12038,
  // past the width of 600, and gets no entry, which leaves three.
  auto hits = LayoutMarkers(TimeScale{152, 0}, *movie, 0, 600);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].kind, MarkerHit::kStopFlag);
  EXPECT_EQ(hits[0].x, 218);
  EXPECT_EQ(hits[0].hit, (StripRect{215, 5, 221, 11}));
  EXPECT_EQ(hits[1].kind, MarkerHit::kEvent);
  EXPECT_EQ(hits[1].hit, (StripRect{179, 13, 185, 18}));
  EXPECT_EQ(hits[2].hit, (StripRect{216, 5, 221, 10}));
  // The flag and the frame label overlap: the flag, listed first, wins.
  EXPECT_EQ(MarkerAt(hits, 217, 7), &hits[0]);
  EXPECT_EQ(MarkerAt(hits, 180, 14), &hits[1]);
  // The event's box starts at y 13, so the same x one row higher hits nothing.
  EXPECT_EQ(MarkerAt(hits, 180, 12), nullptr);

  // The points at 150 and 155 lie on either side of the name column's edge at 152 and both count
  // as the boundary. The marker at 217 takes precedence over the scale it lies on.
  struct Case {
    int64_t x, y;
    StripZone zone;
  } zones[] = {{150, 12, StripZone::kBoundary}, {155, 12, StripZone::kBoundary}, {217, 7, StripZone::kMarker},
               {300, 12, StripZone::kScale},    {590, 12, StripZone::kMenuButton}, {20, 12, StripZone::kTitleButton},
               {100, 12, StripZone::kScale},    {280, 12, StripZone::kGrip}};
  TimeScale s{152, 0};
  for (const Case& c : zones)  // play-head 1000: grip from 272 to 284
    EXPECT_EQ(ZoneAt(s, 1000, hits, 50, 600, c.x, c.y), c.zone) << c.x;
}

TEST(TimeStrip, FlagsAtThePlayHeadAreWithin25Ms) {
  auto movie = Movie();
  InsertStopFlag(*movie, 1000 + 2025);
  InsertStopFlag(*movie, 1000 + 1000);
  InsertStopFlag(*movie, 1000 + 2025);  // equal times are both kept
  EXPECT_EQ(movie->stop_flags, (std::list<uint32_t>{2000, 3025, 3025}));
  // The play-head's 2000 is absolute 3000, so both flags at 3025 are exactly 25 ms away and still
  // count. One call removes just one of them.
  EXPECT_TRUE(DeleteFlagAtPlayhead(*movie, 2000));
  EXPECT_EQ(movie->stop_flags, (std::list<uint32_t>{2000, 3025}));

  movie->stop_flags = {1000 + 2026};
  // The event is 25 ms before the play-head and within reach, while the flag at 3026 is one
  // millisecond too far.
  movie->events.push_back(Event(EVENT_ACTIONS, 1000 + 1975));
  EXPECT_NE(FindEventAtPlayhead(*movie, 2000), nullptr);
  EXPECT_EQ(FindEventAtPlayhead(*movie, 2100), nullptr);
  EXPECT_TRUE(DeleteFlagAtPlayhead(*movie, 2000));  // + 26 ms is not at it: the event goes
  EXPECT_TRUE(movie->events.empty());
  EXPECT_FALSE(DeleteFlagAtPlayhead(*movie, 2000));
  EXPECT_EQ(movie->stop_flags.size(), 1u);

  movie->events.push_back(Event(EVENT_ACTIONS, 3000));
  // True means that something was removed: the first call finds a flag and an event, the second an
  // empty movie.
  EXPECT_TRUE(RemoveAllFlags(*movie));
  EXPECT_FALSE(RemoveAllFlags(*movie));
}

TEST(TimeStrip, DraggedMarkersLandInOrderUnlessTheirListChanged) {
  auto movie = Movie();
  movie->stop_flags = {1500, 2500};
  movie->events.push_back(Event(EVENT_ACTIONS, 1200));
  movie->events.push_back(Event(EVENT_FRAME_LABEL, 1800));
  auto hits = LayoutMarkers(TimeScale{152, 0}, *movie, 0, 800);
  ASSERT_EQ(hits.size(), 4u);
  // The new time counts from the movie's start, so 3000 becomes 4000 and the flag moves behind the
  // one at 2500.
  EXPECT_TRUE(MoveMarker(*movie, hits[0], 3000));
  EXPECT_EQ(movie->stop_flags, (std::list<uint32_t>{2500, 4000}));
  // Moving the flag did not touch the events, so this event marker still applies. Its new time of
  // 2000 puts it behind the frame label at 1800.
  EXPECT_TRUE(MoveMarker(*movie, hits[2], 1000));
  EXPECT_EQ(movie->events.front()->kind, EVENT_FRAME_LABEL);
  EXPECT_EQ(movie->events.back()->time_ms, 2000u);
  // The lists changed since the layout: the old markers no longer apply.
  EXPECT_FALSE(MoveMarker(*movie, hits[1], 0));
  EXPECT_FALSE(MoveMarker(*movie, hits[3], 0));
  EXPECT_EQ(movie->stop_flags, (std::list<uint32_t>{2500, 4000}));
  EXPECT_EQ(movie->events.back()->time_ms, 2000u);
}

TEST(TimeStrip, CtrlClicksSelectFromTheAnchor) {
  StripSelection sel;
  // The first ctrl-click only sets the anchor and returns false; the second makes the range,
  // returns true and uses the anchor up.
  EXPECT_FALSE(sel.FinishClick(true, 1000));
  EXPECT_TRUE(sel.anchor_set);
  EXPECT_TRUE(sel.FinishClick(true, 3000));
  EXPECT_TRUE(sel.exists);
  EXPECT_EQ(sel.start, 1000);
  EXPECT_EQ(sel.end, 3000);
  EXPECT_FALSE(sel.anchor_set);

  StripSelection cleared;
  cleared.FinishClick(true, 1000);
  cleared.FinishClick(false, 2000);  // a plain click in between
  EXPECT_FALSE(cleared.anchor_set);
  // With the anchor cleared by the plain click, this ctrl-click sets a new one instead of closing
  // a range from 1000.
  cleared.FinishClick(true, 3000);
  EXPECT_FALSE(cleared.exists);

  // A selection only one millisecond long does not survive a plain click.
  StripSelection tiny;
  tiny.exists = true;
  tiny.start = 1000, tiny.end = 1001;
  tiny.FinishClick(false, 1000);
  EXPECT_FALSE(tiny.exists);
}

TEST(TimelineRows, ObjectsLastFirstThenGraphicsThenSoundsInOrder) {
  auto movie = Movie();
  // Hands back a plain pointer for comparing rows by identity; the movie's list owns the object.
  auto add = [&](unsigned type) {
    ObjectPtr o = make_object(type);
    timeline_object* raw = o.get();
    movie->objects.append_object(std::move(o));
    return raw;
  };
  timeline_object* line = add(OBJ_LINE);
  timeline_object* sound = add(OBJ_SOUND);
  timeline_object* rect = add(OBJ_RECT);
  timeline_object* click = add(OBJ_SOUND);
  static_cast<sound_object*>(click)->sound_kind = SOUND_CLICK;
  timeline_object* loading = add(OBJ_RECT);
  loading->scene = 1;
  timeline_object* note = add(OBJ_NOTE);
  timeline_object* generated = add(OBJ_SOUND);
  static_cast<sound_object*>(generated)->generated = 1;
  timeline_object* sound2 = add(OBJ_SOUND);

  // The click sound, the generated sound and the rectangle of scene 1 get no row. Of the rest,
  // objects run from the last added to the first, but sounds keep the order they were added in.
  auto rows = OrderRows(*movie);
  std::vector<std::pair<int, timeline_object*>> got;
  for (const auto& r : rows) got.push_back({r.kind, r.object});
  EXPECT_EQ(got, (std::vector<std::pair<int, timeline_object*>>{{kMouseRow, nullptr},
                                                                {kObjectRow, note},
                                                                {kObjectRow, rect},
                                                                {kObjectRow, line},
                                                                {kGraphicsRow, nullptr},
                                                                {kSoundRow, sound},
                                                                {kSoundRow, sound2}}));
  // The first flag changes only the object rows and the second only the sound rows. When it is
  // set, the first, middle and last rows of a group get 15, 13 and 12; when the objects' flag is
  // cleared, their first row gets 11 and the others 10.
  EXPECT_EQ(RowGlyphs(rows, true, true), (std::vector<int>{0, 15, 13, 12, 0, 15, 12}));
  EXPECT_EQ(RowGlyphs(rows, false, true), (std::vector<int>{0, 11, 10, 10, 0, 15, 12}));
  rows.pop_back();
  EXPECT_EQ(RowGlyphs(rows, true, false), (std::vector<int>{0, 15, 13, 12, 0, 11}));
  // A lone sound row is first and last at once and has a glyph of its own, 16, when its flag is
  // set.
  EXPECT_EQ(RowGlyphs(rows, true, true).back(), 16);
}

TEST(TimelineRows, BarsAndMarkersSitOnTheScale) {
  TimeScale s{152, 0};
  // Times 1000 and 2000 are x 278 and 398. The bar reaches 5 pixels beyond both, the move box
  // starts 3 before the first, and the end handle spans 3 on either side of the second, so it
  // overlaps the move box from 395 to 398.
  auto bar = LayoutObjectBar(s, 1000, 2000, 22);
  EXPECT_EQ(bar.bar, (StripRect{273, 27, 403, 39}));
  EXPECT_EQ(bar.move_box, (StripRect{275, 30, 398, 36}));
  EXPECT_EQ(bar.end_handle, (StripRect{395, 30, 401, 36}));
  // Time 500 is x 218. The area that takes clicks is lower in height than the drawn box, 8 to 14
  // against 5 to 17.
  auto marker = LayoutRowMarker(s, 500, 0);
  EXPECT_EQ(marker.box, (StripRect{215, 5, 222, 17}));
  EXPECT_EQ(marker.hit, (StripRect{215, 8, 221, 14}));
}

}  // namespace
