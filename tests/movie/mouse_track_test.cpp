/*
 * Checks how a mouse track records points, turns raw clicks into single and double ones, copies
 * and splits itself, and passes through an archive. Helpers build cursors and byte records by
 * hand; the tests feed them to a mouse_track and compare the points, cursor table or bytes that
 * come out. Points and cursors sit in a record reached through a scoped lock, while sounds and
 * flags are read from the track directly. The table-driven tests build new tracks for each case,
 * so nothing carries over between cases.
 */
#include "movie/mouse_track.h"

#include "hook/cursor_id.h"

#include <gtest/gtest.h>

#include "movie_fixtures.h"
#include "platform/archive.h"
#include "platform/profile.h"
#include "test_support.h"

using namespace moviefix;
using platform::Archive;
using platform::ArchiveException;

namespace {

// The colour alone is enough to make a different cursor, which lets a test fill the cursor table
// by counting colours upwards. The second pixel stays fully transparent whatever the colour.
CursorHandle shape(uint32_t colour, int hot = 1, bool ibeam = false) {
  return make_cursor(2, 2, hot, hot, {colour, 0, colour, colour}, ibeam);
}

// Returns a copy, so the lock is gone by the time a test compares the points or calls the track
// again.
std::vector<track_point> pts(const mouse_track& t) {
  ConstTrackLock r(&t.record);
  return {r->points.begin(), r->points.end()};
}

// A bitmap record of a 2 x 4 32-bit picture (a 2 x 2 cursor, mask above
// colour) whose pixels are all `fill`.
Bytes cursor_picture_record(uint8_t fill) {
  // The sizes must agree with each other: 14 bytes of file header and 40 of picture header put the
  // pixels at 54, and 2 x 4 pixels of 4 bytes make the 32 that follow. Tests that corrupt a record
  // patch bytes at fixed offsets, so the field order matters too.
  Le le;
  le.u16(0x4D42).u32(14 + 40 + 32).u16(0).u16(0).u32(54);
  le.u32(40).i32(2).i32(4).u16(1).u16(32).u32(0).u32(32).u32(0).u32(0).u32(0).u32(0);
  le.raw(Bytes(32, fill));
  return le.b;
}

// A cursor entry record of the project file.
Le& entry_record(Le& le, int hot_x, int hot_y, uint32_t ibeam, const Bytes& picture, int theme_flag,
                 const Bytes& theme = {}, bool with_flag = true) {
  // The order is the stored one: a number, the hotspot, the I-beam flag, the picture, then the
  // theme byte. Only a theme byte of 1 is followed by a second picture and its hotspot, here fixed
  // at 7 and 9. Records older than the theme byte are built with with_flag false.
  le.u32(0).u32(static_cast<uint32_t>(hot_x)).u32(static_cast<uint32_t>(hot_y)).u32(ibeam).raw(picture);
  if (with_flag) le.u8(static_cast<uint32_t>(theme_flag));
  if (theme_flag == 1) le.raw(theme).u32(7).u32(9);
  return le;
}

// The version has to be set before serialize, because it decides which fields are expected. `left`
// receives the unread byte count, and 0 shows that the whole record was consumed; it is not
// written when serialize throws.
std::unique_ptr<mouse_track> read_track(const Bytes& b, uint32_t version, uint64_t* left = nullptr) {
  Archive ar = Archive::reader(b);
  ar.set_version(version);
  auto t = std::make_unique<mouse_track>();
  t->serialize(ar);
  if (left) *left = ar.remaining();
  return t;
}

Bytes write_track(mouse_track& t) {
  Archive ar = Archive::writer();
  t.serialize(ar);
  return ar.take_written();
}

}  // namespace

TEST(CursorShapes, IdsAgreeWithTheInputHook) {
  const std::vector<uint32_t> argb = {0xFF000000, 0x80FFFFFF, 0, 0xFF123456, 1, 2};
  // The hook's function takes pixels as unsigned long, which is 64 bits wide on 64-bit Linux, so
  // the 32-bit values are widened one by one instead of passing the same buffer.
  const std::vector<unsigned long> xfixes(argb.begin(), argb.end());
  const CursorHandle c = make_cursor(3, 2, 1, 0, argb, false);
  EXPECT_EQ(c->id, rn_cursor_content_id(3, 2, 1, 0, xfixes.data()));
  EXPECT_NE(c->id, 0u);
  register_cursor(c);
  EXPECT_EQ(find_cursor(c->id), c);
  EXPECT_FALSE(find_cursor(c->id + 1));
  EXPECT_TRUE(cursor_name_is_ibeam("xterm"));
  EXPECT_FALSE(cursor_name_is_ibeam("left_ptr"));
}

TEST(MouseTrack, ResetGivesTheArrowInEntryZero) {
  mouse_track t;
  {
    TrackLock r(&t.record);
    EXPECT_EQ(r->cursor_count, 1);
    EXPECT_TRUE(same_cursor(r->cursors[0].cursor_key, standard_arrow_cursor()));
    EXPECT_TRUE(same_cursor(r->current_cursor, standard_arrow_cursor()));
    EXPECT_EQ(r->last_x, -1);
  }
  EXPECT_EQ(t.show_pointer, 1);
  EXPECT_EQ(t.locked, 0u);
  t.clear();
  TrackLock r(&t.record);
  EXPECT_EQ(r->cursor_count, 0);
  EXPECT_FALSE(r->last_cursor);
}

// Entry 0 is the arrow put there by the reset, so the first recorded cursor gets index 1 and the
// second index 2. Going back to the first cursor finds index 1 again and adds no third entry.
TEST(MouseTrack, AddPointFollowsTheRecordingRules) {
  const CursorHandle a = shape(0xFF102030), b = shape(0xFF405060, 0, true);
  struct Step {
    CursorHandle cursor;
    int x, y, kind;
    uint32_t time;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // Each point reads x, y, cursor index, kind, time: {5, 5, 1, 0, 1000} is a move (kind 0) at 5,
    // 5 with entry 1. A repeated move is dropped after 40 ms and kept after 50, whereas a second
    // hidden point (kind 4) is dropped even at another place 100 ms later.
    std::vector<track_point> expected;
  } cases[] = {
      {"same move 40 ms later is not added", {{a, 5, 5, 0, 1000}, {a, 5, 5, 0, 1040}}, {{5, 5, 1, 0, 1000}}},
      {"same move 50 ms later is added",
       {{a, 5, 5, 0, 1000}, {a, 5, 5, 0, 1050}},
       {{5, 5, 1, 0, 1000}, {5, 5, 1, 0, 1050}}},
      {"a click at the same place is added", {{a, 5, 5, 0, 1000}, {a, 5, 5, 1, 1010}}, {{5, 5, 1, 0, 1000}, {5, 5, 1, 1, 1010}}},
      {"two hidden points give one, with cursor 0",
       {{b, 1, 1, 4, 100}, {b, 2, 2, 4, 200}},
       {{1, 1, 0, 4, 100}}},
      {"a key press without a cursor takes the last one",
       {{b, 3, 4, 0, 100}, {nullptr, 3, 4, 3, 300}},
       {{3, 4, 1, 0, 100}, {3, 4, 1, 3, 300}}},
      {"so does a second one in a row",
       {{b, 3, 4, 0, 100}, {nullptr, 3, 4, 3, 300}, {nullptr, 3, 4, 3, 400}},
       {{3, 4, 1, 0, 100}, {3, 4, 1, 3, 300}, {3, 4, 1, 3, 400}}},
      {"a move without a cursor adds nothing", {{nullptr, 3, 4, 0, 100}}, {}},
      {"two cursors get two entries",
       {{a, 0, 0, 0, 100}, {b, 0, 0, 0, 200}, {a, 1, 0, 0, 300}},
       {{0, 0, 1, 0, 100}, {0, 0, 2, 0, 200}, {1, 0, 1, 0, 300}}},
  };
  for (const auto& c : cases) {
    mouse_track t;
    for (const auto& s : c.steps) t.add_point(s.cursor, s.x, s.y, s.kind, s.time);
    EXPECT_EQ(pts(t), c.expected) << c.name;
  }
  // The entry must also keep what came with the cursor: b was made with hotspot 0 and the I-beam
  // flag, unlike the default shape.
  mouse_track t;
  t.add_point(b, 0, 0, 0, 100);
  TrackLock r(&t.record);
  EXPECT_EQ(r->cursors[1].ibeam, 1u);
  EXPECT_EQ(r->cursors[1].hot_x, 0);
  EXPECT_TRUE(same_cursor(r->cursors[1].cursor_copy, b));
}

TEST(MouseTrack, AFullCursorTableDropsThePointsOfNewCursors) {
  mouse_track t;
  // Position and time change with every step, so the repeated-move rule cannot drop a point and a
  // full table is the only reason left.
  for (uint32_t i = 0; i < 70; ++i) t.add_point(shape(0xFF000000 | i), static_cast<int>(i), 0, 0, 100 * i);
  {
    TrackLock r(&t.record);
    EXPECT_EQ(r->cursor_count, 64);
    // the arrow is entry 0: shapes 0 to 62 took entries 1 to 63, the rest none
    ASSERT_EQ(r->points.size(), 63u);
    EXPECT_EQ(r->points.back().cursor, 63);
    EXPECT_EQ(r->points.back().x, 62);
  }
  // A shape seen before still finds its entry.
  t.add_point(shape(0xFF000005), 1, 1, 1, 9000);
  // Colour 5 was the sixth shape added, and with the arrow at 0 it holds entry 6. A full table
  // refuses new cursors but still serves known ones.
  EXPECT_EQ(TrackLock(&t.record)->points.back().cursor, 6);
}

// Kinds 10 and 11 are raw clicks; classification turns them into 1 (single) or 2 (double). A
// double click keeps the first point's time and uses up the second, so with raw clicks at 1000,
// 1300 and 1500 the last starts afresh and becomes single, although it is only 200 ms after the
// one before.
TEST(MouseTrack, ClassifyClicksTable) {
  struct Case {
    const char* name;
    std::vector<track_point> in, out;
  } cases[] = {
      {"raw 1000 and 1300: one double click", {{0, 0, 0, 10, 1000}, {0, 0, 0, 11, 1300}}, {{0, 0, 0, 2, 1000}}},
      {"raw 1000 and 1600: two single clicks",
       {{0, 0, 0, 10, 1000}, {0, 0, 0, 10, 1600}},
       {{0, 0, 0, 1, 1000}, {0, 0, 0, 1, 1600}}},
      {"raw 1000, 1300, 1500: double then single",
       {{0, 0, 0, 10, 1000}, {1, 0, 0, 10, 1300}, {2, 0, 0, 10, 1500}},
       {{0, 0, 0, 2, 1000}, {2, 0, 0, 1, 1500}}},
      {"moves between raw points do not break a double click",
       {{0, 0, 0, 10, 1000}, {4, 4, 0, 0, 1100}, {0, 0, 0, 10, 1200}},
       {{0, 0, 0, 2, 1000}, {4, 4, 0, 0, 1100}}},
      {"five identical clicks keep the first and the fifth",
       {{1, 1, 0, 1, 100}, {1, 1, 0, 1, 200}, {1, 1, 0, 1, 300}, {1, 1, 0, 1, 400}, {1, 1, 0, 1, 500}},
       {{1, 1, 0, 1, 100}, {1, 1, 0, 1, 500}}},
      {"identical moves are kept", {{1, 1, 0, 0, 100}, {1, 1, 0, 0, 200}, {1, 1, 0, 0, 300}},
       {{1, 1, 0, 0, 100}, {1, 1, 0, 0, 200}, {1, 1, 0, 0, 300}}},
      {"a different point ends a run",
       {{1, 1, 0, 1, 100}, {1, 1, 0, 1, 200}, {1, 1, 0, 1, 300}, {2, 1, 0, 1, 400}, {2, 1, 0, 1, 500}},
       {{1, 1, 0, 1, 100}, {1, 1, 0, 1, 300}, {2, 1, 0, 1, 400}, {2, 1, 0, 1, 500}}},
      {"keys typed at one place are all kept",
       {{1, 1, 0, 3, 100}, {1, 1, 0, 3, 112}, {1, 1, 0, 3, 124}, {1, 1, 0, 3, 136}},
       {{1, 1, 0, 3, 100}, {1, 1, 0, 3, 112}, {1, 1, 0, 3, 124}, {1, 1, 0, 3, 136}}},
  };
  for (const auto& c : cases) {
    mouse_track t;
    // Points are written straight into the record, since add_point would apply its own rules to
    // them. The temporary lock ends with this statement, before classify_clicks runs.
    TrackLock(&t.record)->points.assign(c.in.begin(), c.in.end());
    t.classify_clicks(500);
    EXPECT_EQ(pts(t), c.out) << c.name;
  }
}

// Under this product name raw clicks keep kinds 10 and 11, and the thinning of runs also covers
// moves: of three identical moves at 100, 200 and 300 only the first and last stay. Under the
// usual name the same moves are all kept.
TEST(MouseTrack, TessikClassifiesOnlyRunsOfEveryKind) {
  const std::string before = platform::product_name();
  platform::set_product_name("Tessik");
  mouse_track t;
  TrackLock(&t.record)->points = {{1, 1, 0, 0, 100}, {1, 1, 0, 0, 200}, {1, 1, 0, 0, 300}, {0, 0, 0, 10, 1000}, {0, 0, 0, 11, 1300}};
  t.classify_clicks(500);
  // The name is global to the process, so it is put back before the result is checked and later
  // tests classify in the usual way.
  platform::set_product_name(before);
  EXPECT_EQ(pts(t), (std::vector<track_point>{{1, 1, 0, 0, 100}, {1, 1, 0, 0, 300}, {0, 0, 0, 10, 1000},
                                              {0, 0, 0, 11, 1300}}));
}

TEST(MouseTrack, CopyAndSplit) {
  mouse_track src;
  src.add_point(shape(0xFF112233), 1, 1, 0, 100);
  src.add_point(shape(0xFF445566), 2, 2, 1, 200);
  src.add_point(shape(0xFF112233), 3, 3, 0, 300);
  src.click_sound = "c.wav";
  src.locked = 1;
  {
    TrackLock r(&src.record);
    // Set only so that the copy can be seen to clear it: the copy shares the theme picture's
    // handle but does not take over the owns flag.
    r->cursors[1].owns = 1;
    r->cursors[1].theme_image = make_bitmap(2, 2, 32);
  }

  mouse_track copy;
  EXPECT_EQ(copy.copy_from(nullptr), 0);
  ASSERT_EQ(copy.copy_from(&src), 1);
  EXPECT_EQ(pts(copy), pts(src));
  EXPECT_EQ(copy.click_sound, "c.wav");
  EXPECT_EQ(copy.locked, 1u);
  {
    TrackLock r(&copy.record), from(&src.record);
    EXPECT_EQ(r->cursor_count, 3);
    EXPECT_EQ(r->cursors[1].owns, 0);
    EXPECT_EQ(r->cursors[1].theme_image, from->cursors[1].theme_image);  // shared, not duplicated
  }

  struct Case {
    uint32_t time;
    int before;
    // With before set to 1 the new part takes the points earlier than the time, with 0 those at or
    // after it. A point exactly at the time belongs to the later side: splitting at 200 puts the
    // 200 point in `kept` for 1 and in `taken` for 0.
    std::vector<uint32_t> taken, kept;
  } cases[] = {
      {200, 1, {100}, {200, 300}},
      {200, 0, {200, 300}, {100}},
      {50, 1, {}, {100, 200, 300}},
      {400, 0, {}, {100, 200, 300}},
  };
  for (const auto& c : cases) {
    mouse_track s, part;
    // split removes the taken points from its source, so each case works on its own copy and src
    // stays whole.
    s.copy_from(&src);
    ASSERT_EQ(part.split(&s, c.time, c.before), 1);
    std::vector<uint32_t> taken, kept;
    TrackLock r(&part.record), rest(&s.record);
    for (const auto& p : r->points) taken.push_back(p.time_ms);
    for (const auto& p : rest->points) kept.push_back(p.time_ms);
    EXPECT_EQ(taken, c.taken) << c.time << " " << c.before;
    EXPECT_EQ(kept, c.kept) << c.time << " " << c.before;
    // The part gets the full cursor table even when it takes no points, which keeps the points'
    // cursor indexes valid. Sound names and theme pictures stay behind.
    EXPECT_EQ(r->cursor_count, 3);
    EXPECT_EQ(part.click_sound, "");
    EXPECT_FALSE(r->cursors[1].theme_image);
  }
  mouse_track none;
  EXPECT_EQ(none.split(nullptr, 0, 0), 0);
}

TEST(MouseTrackRecord, CurrentVersionReadsAndWritesBackByteForByte) {
  testsupport::RecordingMessages messages;
  Le le;
  le.u32(2);
  entry_record(le, 3, 4, 0, cursor_picture_record(0x00), 0);
  entry_record(le, 1, 1, 1, cursor_picture_record(0xFF), 1, cursor_picture_record(0x80));
  le.u32(3);
  // A stored point is kind, cursor index, time, x, y, unlike the order in track_point: this one
  // reads back as {-5, 7, 1, 0, 1200}. Coordinates are signed 16-bit values.
  le.u8(0).u8(1).u32(1200).i16(-5).i16(7);
  le.u8(1).u8(0).u32(1300).i16(10).i16(20);
  le.u8(3).u8(1).u32(1400).i16(10).i16(20);
  le.u32(1).u32(0).str("click.wav").str("").str("key.wav");
  uint64_t left = 1;
  auto t = read_track(le.b, 20, &left);
  EXPECT_EQ(left, 0u);
  {
    TrackLock r(&t->record);
    EXPECT_EQ(r->cursor_count, 2);
    EXPECT_EQ(r->cursors[0].hot_x, 3);
    EXPECT_EQ(r->cursors[0].hot_y, 4);
    EXPECT_EQ(r->cursors[1].ibeam, 1u);
    ASSERT_TRUE(r->cursors[0].image);
    EXPECT_EQ(r->cursors[0].image->height, 4);
    ASSERT_TRUE(r->cursors[0].shadow);  // black mask pixels of entry 0 cast a shadow
    EXPECT_EQ(r->cursors[0].shadow->height, 2);
    EXPECT_EQ(bitmap_pixel(*r->cursors[0].shadow, 1, 1), 0x20000000u);
    EXPECT_EQ(bitmap_pixel(*r->cursors[1].shadow, 1, 1), 0u);
    ASSERT_TRUE(r->cursors[1].theme_image);
    EXPECT_EQ(r->cursors[1].theme_hot_x, 7);
    EXPECT_EQ(r->cursors[1].theme_hot_y, 9);
    // Reading restores pictures and hotspots but no cursor_copy, which add_point does fill in.
    EXPECT_FALSE(r->cursors[0].cursor_copy);
  }
  EXPECT_EQ(pts(*t), (std::vector<track_point>{{-5, 7, 1, 0, 1200}, {10, 20, 0, 1, 1300}, {10, 20, 1, 3, 1400}}));
  EXPECT_EQ(t->click_sound, "click.wav");
  EXPECT_EQ(t->key_sound, "key.wav");
  // The writer is given no version, so this also pins the layout it uses by default to the one
  // read as version 20.
  EXPECT_EQ(write_track(*t), le.b);
  EXPECT_TRUE(messages.logs().empty());
}

TEST(MouseTrackRecord, OlderVersionsAndTimeForcing) {
  // Version 17: no theme byte, no sound names.
  Le v17;
  v17.u32(1);
  entry_record(v17, 0, 0, 0, cursor_picture_record(0), 0, {}, false);
  v17.u32(3);
  v17.u8(0).u8(0).u32(500).i16(1).i16(1);
  v17.u8(0).u8(0).u32(500).i16(2).i16(2);
  v17.u8(0).u8(0).u32(300).i16(3).i16(3);
  v17.u32(1).u32(1);
  uint64_t left = 1;
  auto t = read_track(v17.b, 17, &left);
  EXPECT_EQ(left, 0u);
  std::vector<uint32_t> times;
  for (const track_point& p : pts(*t)) times.push_back(p.time_ms);
  // A time that does not rise becomes the previous one plus 100. The comparison uses the corrected
  // time: the second 500 becomes 600, and the stored 300 is then measured against 600 and becomes
  // 700.
  EXPECT_EQ(times, (std::vector<uint32_t>{500, 600, 700}));
  EXPECT_EQ(t->click_sound, "");
  EXPECT_FALSE(TrackLock(&t->record)->cursors[0].theme_image);
  EXPECT_EQ(t->locked, 1u);

  // Version 2: each point carries a block that is skipped; a first point
  // at 0 moves to 100; times are rounded down.
  Le v2;
  v2.u32(1);
  entry_record(v2, 0, 0, 0, cursor_picture_record(0), 0, {}, false);
  v2.u32(2);
  // The skipped block is a length byte and that many bytes, here 3 and three nines. The next point
  // has length 0 and no bytes. Reading must step over both to find the fields behind them.
  v2.u8(0).u8(0).u32(0).i16(1).i16(1).u8(3).raw({9, 9, 9});
  v2.u8(1).u8(0).u32(1250).i16(2).i16(2).u8(0);
  v2.u32(1).u32(0);
  t = read_track(v2.b, 2, &left);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(pts(*t), (std::vector<track_point>{{1, 1, 0, 0, 100}, {2, 2, 0, 1, 1200}}));
}

TEST(MouseTrackRecord, BadCountsIndexesAndPictures) {
  testsupport::RecordingMessages messages;
  // 65 cursors cannot be held.
  Le many;
  many.u32(65);
  // All 65 entries are complete and well formed, so the count itself is what makes the read fail;
  // 64 is the most a table holds.
  for (int i = 0; i < 65; ++i) entry_record(many, 0, 0, 0, cursor_picture_record(0), 0);
  many.u32(0).u32(1).u32(0).str("").str("").str("");
  EXPECT_THROW(read_track(many.b, 20), ArchiveException);

  // A point's cursor past the table becomes 0.
  Le index;
  index.u32(1);
  entry_record(index, 0, 0, 0, cursor_picture_record(0), 0);
  index.u32(1).u8(1).u8(9).u32(100).i16(0).i16(0);
  index.u32(1).u32(0).str("").str("").str("");
  auto t = read_track(index.b, 20);
  EXPECT_EQ(pts(*t).front().cursor, 0);
  EXPECT_FALSE(messages.logs().empty());

  // An unreadable picture falls back to the arrow, and what follows it
  // (the next entry, the points) still reads from the right place.
  Bytes bad = cursor_picture_record(0x33);
  bad[14] = 64;  // header size other than 40
  Le fallback;
  fallback.u32(2);
  entry_record(fallback, 5, 6, 1, bad, 0);
  entry_record(fallback, 2, 2, 0, cursor_picture_record(0), 0);
  fallback.u32(1).u8(1).u8(1).u32(100).i16(4).i16(4);
  fallback.u32(1).u32(0).str("a").str("b").str("c");
  uint64_t left = 1;
  t = read_track(fallback.b, 20, &left);
  EXPECT_EQ(left, 0u);
  const auto arrow = standard_arrow_cursor();
  {
    TrackLock r(&t->record);
    // The arrow replaces the whole entry: the stored hotspot 5, 6 and the I-beam flag go along
    // with the unreadable picture. The image is twice the arrow's height because it holds the mask
    // above the colours.
    EXPECT_EQ(r->cursors[0].hot_x, arrow->hot_x);
    EXPECT_EQ(r->cursors[0].ibeam, 0u);
    ASSERT_TRUE(r->cursors[0].image);
    EXPECT_EQ(r->cursors[0].image->height, arrow->height * 2);
    EXPECT_EQ(r->cursors[1].hot_x, 2);
  }
  EXPECT_EQ(pts(*t), (std::vector<track_point>{{4, 4, 1, 1, 100}}));
  EXPECT_EQ(t->key_sound, "c");

  // A picture record longer than the data fails the archive.
  Bytes long_record = cursor_picture_record(0);
  // Offset 22 is the low byte of the height and 34 that of the image size. Two 4-byte pixels in
  // each of 200 rows need 1600 bytes. Unlike a bad header, which falls back to the arrow, running
  // out of data throws.
  long_record[22] = 200;  // height 200: far more bits than follow
  long_record[34] = 0;    // and an image size to be computed from it
  Le shortfile;
  shortfile.u32(1);
  entry_record(shortfile, 0, 0, 0, long_record, 0);
  shortfile.u32(0).u32(1).u32(0).str("").str("").str("");
  EXPECT_THROW(read_track(shortfile.b, 20), ArchiveException);

  // A point count beyond the data fails before anything is allocated.
  Le points;
  // A version 20 point takes 10 bytes, so this count would call for over 20 GB.
  points.u32(0).u32(0x7FFFFFFF);
  EXPECT_THROW(read_track(points.b, 20), ArchiveException);
}

TEST(MouseTrackRecord, RecordedCursorsAreStoredWithTheirPictures) {
  mouse_track t;
  const CursorHandle c = make_cursor(2, 1, 1, 0, {0xFF0000FF, 0x40202020}, false);
  t.add_point(c, 10, 10, 1, 100);
  const Bytes written = write_track(t);
  auto back = read_track(written, 20);
  const BitmapHandle img = TrackLock(&back->record)->cursors[1].image;
  {
    TrackLock r(&back->record);
    ASSERT_EQ(r->cursor_count, 2);
    EXPECT_EQ(r->cursors[1].hot_x, 1);
  }
  ASSERT_TRUE(img);
  // The 2 x 1 cursor is stored as a 2 x 2 picture: row 0 is the mask, black where the cursor
  // covers and white where it does not, and row 1 holds the colours.
  EXPECT_EQ(img->width, 2);
  EXPECT_EQ(img->height, 2);
  EXPECT_EQ(bitmap_pixel(*img, 0, 0) & 0xFFFFFF, 0u);         // mask: covered
  EXPECT_EQ(bitmap_pixel(*img, 1, 0) & 0xFFFFFF, 0xFFFFFFu);  // mask: alpha 0x40 does not cover
  EXPECT_EQ(bitmap_pixel(*img, 0, 1), 0xFF0000FFu);           // colour with its alpha
  EXPECT_EQ(write_track(*back), written);
  TrackLock r(&back->record), recorded(&t.record);
  // Equality holds between a recorded entry and one read back, so it does not depend on
  // cursor_copy, which only the recorded one has.
  EXPECT_TRUE(r->cursors[1].equals(recorded->cursors[1]));
  EXPECT_FALSE(r->cursors[1].equals(r->cursors[0]));
  // Without a picture there is nothing to compare, and such an entry is not even equal to itself.
  cursor_entry no_picture;
  EXPECT_FALSE(no_picture.equals(no_picture));
}
