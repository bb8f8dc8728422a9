/*
 * Checks a frame record's byte layout and its handling of bad input on byte strings held in
 * memory. A test assembles a record by hand with Le and entry, reads it through read_frame, and
 * then looks at the fields, the unread bytes and the recorded messages. write_frame turns a record
 * back into bytes for comparison with the hand-made ones. Two numbers matter throughout: the
 * active count, and a second byte that is 255 for an active frame and otherwise holds the entry
 * count of a switched-off one.
 */
#include "movie/rect_item.h"

#include <gtest/gtest.h>

#include "movie_fixtures.h"
#include "platform/archive.h"
#include "test_support.h"

using namespace moviefix;
using platform::Archive;
using platform::ArchiveException;

namespace {

// One entry of a frame record: kind, rectangle, size, data.
Le& entry(Le& le, const platform::Rect& r, const Bytes& data, uint8_t kind = ENTRY_ENCODED) {
  // The size field is derived from data, so a test that needs a false size writes the fields
  // itself. Returning le lets calls nest, and the innermost call then writes the first entry.
  le.u8(kind).i32(r.left).i32(r.top).i32(r.right).i32(r.bottom).u32(static_cast<uint32_t>(data.size())).raw(data);
  return le;
}

// The version has to be set before serialize runs, because it decides which items the record
// holds. An ArchiveException passes through to the caller, and result and left then stay as they
// were.
std::unique_ptr<rect_item> read_frame(const Bytes& b, uint32_t version, int* result = nullptr,
                                      uint64_t* left = nullptr) {
  Archive ar = Archive::reader(b);
  ar.set_version(version);
  auto f = std::make_unique<rect_item>();
  const int r = f->serialize(ar);
  if (result) *result = r;
  if (left) *left = ar.remaining();
  return f;
}

// Hands back whatever was written even when serialize refuses, so a caller can see that a refusal
// left no bytes.
Bytes write_frame(rect_item& f, int* result = nullptr) {
  Archive ar = Archive::writer();
  const int r = f.serialize(ar);
  if (result) *result = r;
  return ar.take_written();
}

}  // namespace

TEST(FrameRecord, ActiveAndSwitchedOffFramesMatchTheRecordLayout) {
  testsupport::RecordingMessages messages;
  const Bytes a = encoded_picture(3, 2, 1), b = encoded_picture(5, 1, 9), c = encoded_picture(1, 1, 4);
  const platform::Rect ra{10, 20, 13, 22}, rb{-4, 0, 1, 1}, rc{0, 0, 1, 1};

  // Active, two entries, time 1234 stored as 1200.
  rect_item f;
  f.count = 2;
  f.time_ms = 1234;
  f.rects[0] = ra;
  f.rects[1] = rb;
  f.set_image(0, malloc_copy(a), static_cast<uint32_t>(a.size()));
  f.set_image(1, malloc_copy(b), static_cast<uint32_t>(b.size()));
  Le golden;
  golden.u8(2).u8(255).u32(1200);
  entry(entry(golden, ra, a), rb, b);
  EXPECT_EQ(write_frame(f), golden.b);

  // Starts at 1, so that a zero afterwards must come from the reader having used up the bytes.
  uint64_t left = 1;
  auto back = read_frame(golden.b, 20, nullptr, &left);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(back->count, 2);
  EXPECT_EQ(back->disabled_count, 255);
  EXPECT_EQ(back->time_ms, 1200u);
  EXPECT_EQ(back->rects[1], rb);
  ASSERT_EQ(back->sizes[0], a.size());
  EXPECT_EQ(Bytes(back->images[0], back->images[0] + a.size()), a);
  EXPECT_EQ(write_frame(*back), golden.b);

  // Switched off with three entries: 00 03, entries kept.
  Le off;
  off.u8(0).u8(3).u32(500);
  entry(entry(entry(off, ra, a), rb, b), rc, c);
  auto sw = read_frame(off.b, 20);
  EXPECT_EQ(sw->count, 0);
  EXPECT_EQ(sw->disabled_count, 3);
  EXPECT_EQ(sw->entries(), 3);
  ASSERT_NE(sw->images[2], nullptr);
  EXPECT_EQ(write_frame(*sw), off.b);
  // The number of entries moves between the two fields: 0 and 3 become 3 and 255, and switching
  // off moves the 3 back. The pictures stay in place, so check_bug can go through them in between.
  sw->switch_on();
  EXPECT_EQ(sw->count, 3);
  EXPECT_EQ(sw->disabled_count, 255);
  EXPECT_TRUE(sw->check_bug());
  sw->switch_off();
  EXPECT_EQ(sw->count, 0);
  EXPECT_EQ(sw->disabled_count, 3);

  // Switched off with no entries.
  Le none;
  // Zero in both bytes is still a switched-off frame, and it must be written back as 0 and 0, not
  // as 0 and 255.
  none.u8(0).u8(0).u32(100);
  auto empty = read_frame(none.b, 20);
  EXPECT_EQ(empty->entries(), 0);
  EXPECT_EQ(write_frame(*empty), none.b);
  EXPECT_TRUE(messages.boxes().empty());
}

TEST(FrameRecord, OlderVersionsSkipTheirExtraItems) {
  testsupport::RecordingMessages messages;
  const Bytes a = encoded_picture(2, 2, 3);
  const platform::Rect r{1, 2, 3, 4};
  // Version 3 lacks the switched-off byte, and the extra items end with version 5. They are two
  // bytes before the time and, after the entry, a length byte with that many bytes, here 3 and
  // three sevens.
  struct Case {
    uint32_t version;
    bool has_disabled, has_extras;
  } cases[] = {{3, false, true}, {4, true, true}, {5, true, true}, {6, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    Le le;
    le.u8(1);
    if (c.has_disabled) le.u8(255);
    if (c.has_extras) le.u16(0xBEEF);
    le.u32(2345);
    entry(le, r, a);
    if (c.has_extras) le.u8(3).raw({7, 7, 7});
    le.u32(0xA5A5A5A5);  // what follows the record
    Archive ar = Archive::reader(le.b);
    ar.set_version(c.version);
    rect_item f;
    ASSERT_EQ(f.serialize(ar), 1);
    // Reading the marker intact proves that the record ended at the right byte; one byte too many
    // or too few would shift it.
    EXPECT_EQ(ar.read_u32(), 0xA5A5A5A5u);
    EXPECT_EQ(f.count, 1);
    EXPECT_EQ(f.disabled_count, 255);
    EXPECT_EQ(f.time_ms, 2300u);
    EXPECT_EQ(f.rects[0], r);
  }
  EXPECT_TRUE(messages.boxes().empty());
}

TEST(FrameRecord, CountsThatCannotBeHeldAreRefused) {
  testsupport::RecordingMessages messages;
  const Bytes a = encoded_picture(1, 1, 0);
  struct Case {
    const char* name;
    uint8_t count, disabled;
    int result;
  } cases[] = {
      {"count 8", 8, 255, 0},
      {"count 255", 255, 255, 0},
      {"switched off with 8", 0, 8, 0},
      {"switched off with 254", 0, 254, 0},
      {"switched off with 7", 0, 7, 1},
  };
  for (const auto& c : cases) {
    Le le;
    le.u8(c.count).u8(c.disabled).u32(100);
    // Seven entries follow in each case, so a count of 8 is refused for its value. Running out of
    // data would raise an ArchiveException instead of giving 0.
    for (int i = 0; i < 7; ++i) entry(le, {}, a);
    int result = -1;
    auto f = read_frame(le.b, 20, &result);
    EXPECT_EQ(result, c.result) << c.name;
  }
  const auto logs = messages.logs();
  // The four refused cases log once each, and the accepted seven adds nothing.
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "rect_item::serialize ERROR[1]"), 4);

  // A count beside a switched-off number: read as a switched-off frame.
  Le mixed;
  mixed.u8(2).u8(5).u32(100);
  for (int i = 0; i < 5; ++i) entry(mixed, {}, a);
  // Five entries are supplied. Had the 2 been taken as the count, three of them would remain
  // unread.
  uint64_t left = 1;
  auto f = read_frame(mixed.b, 20, nullptr, &left);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(f->count, 0);
  EXPECT_EQ(f->disabled_count, 5);

  // Writing more than seven entries is refused and writes nothing.
  rect_item big;
  big.count = 8;
  int result = -1;
  EXPECT_TRUE(write_frame(big, &result).empty());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(messages.logs().back(), "rect_item::serialize ERROR[0]");
}

TEST(FrameRecord, SizesBeyondTheDataFailTheArchiveBeforeAllocating) {
  Le le;
  // The size claims nearly 4 GiB while three bytes follow.
  le.u8(1).u8(255).u32(100).u8(2).i32(0).i32(0).i32(1).i32(1).u32(0xFFFFFFF0u).raw({1, 2, 3});
  EXPECT_THROW(read_frame(le.b, 20), ArchiveException);
  // Every cut of a sound record fails the archive rather than reading on.
  Le whole;
  whole.u8(1).u8(255).u32(100);
  entry(whole, {0, 0, 2, 2}, encoded_picture(2, 2, 5));
  // n stops one short of the full length, since the whole record reads without an exception.
  for (size_t n = 0; n < whole.b.size(); ++n)
    EXPECT_THROW(read_frame(Bytes(whole.b.begin(), whole.b.begin() + n), 20), ArchiveException) << n;
}

TEST(FrameRecord, CheckBugEmptiesFramesWithCorruptPictures) {
  const Bytes good = encoded_picture(4, 3, 2);
  Bytes huge = good;  // raw size above what the codec ever writes
  // The raw size is the four-byte field at byte 4 of the picture.
  const uint32_t raw = uint32_t(kMaxRawSize + 1);
  std::memcpy(&huge[4], &raw, 4);
  Bytes corrupt = encoded_picture(4, 3, 2, kMethodZlib9);
  // The first 28 and the last four bytes are left alone, so the damage shows when the data is
  // decoded, not in the header.
  for (size_t i = 28; i < corrupt.size() - 4; ++i) corrupt[i] ^= 0x5A;
  Bytes lying = good;  // header claims a bigger picture than the data hold
  // The width field is at byte 10, and the picture is really 4 wide.
  const uint16_t width = 400;
  std::memcpy(&lying[10], &width, 2);
  struct Case {
    const char* name;
    Bytes second;
    const char* box;
  } cases[] = {
      {"empty picture", {}, "Corrupt frame,disable"},
      {"too short for a header", {1, 2, 3}, "Corrupt frame,disable"},
      {"raw size above the codec's bound", huge, "Corrupt frame,disable"},
      {"corrupt stream", corrupt, "rect_item::check_bug i=1,type=2"},
      {"header lies about the size", lying, "rect_item::check_bug i=1,type=2"},
  };
  for (const auto& c : cases) {
    testsupport::RecordingMessages messages;
    Le le;
    le.u8(2).u8(255).u32(700);
    entry(entry(le, {0, 0, 4, 3}, good), {0, 0, 4, 3}, c.second);
    int result = -1;
    auto f = read_frame(le.b, 20, &result);
    // Emptying a frame is not a failed read: serialize still returns 1, and the time is kept.
    EXPECT_EQ(result, 1) << c.name;
    EXPECT_EQ(f->count, 0) << c.name;
    EXPECT_EQ(f->time_ms, 700u);
    const auto boxes = messages.boxes();
    ASSERT_FALSE(boxes.empty()) << c.name;
    // The last box is compared, as a failed decode can put up a message of its own first.
    EXPECT_EQ(boxes.back(), c.box) << c.name;
    if (std::string(c.box) == "Corrupt frame,disable") {
      EXPECT_EQ(boxes.size(), 1u) << "decoded anyway: " << c.name;
    }
  }
  // A switched-off frame is not checked.
  rect_item off;
  // The one entry has no picture, which in an active frame would be reported as corrupt.
  off.disabled_count = 1;
  EXPECT_TRUE(off.check_bug());
}

TEST(FrameRecord, CloneSharesNothing) {
  const Bytes a = encoded_picture(2, 2, 1), b = encoded_picture(2, 2, 2);
  auto f = std::make_unique<rect_item>();
  f->set_image(0, malloc_copy(a), static_cast<uint32_t>(a.size()));
  f->set_image(1, malloc_copy(b), static_cast<uint32_t>(b.size()));
  f->rects[1] = {5, 6, 7, 8};
  f->entry_kind[1] = ENTRY_JPEG;
  f->time_ms = 900;
  f->count = 2;
  f->switch_off();
  // The copy's slot must stay empty: clone takes over kinds, rectangles and pictures, but not
  // these surfaces.
  f->dd_surfaces[0] = std::make_unique<captured_pixels>();
  auto copy = f->clone();
  f.reset();  // the copy must not lean on the original's blocks
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->disabled_count, 2);
  EXPECT_EQ(copy->count, 0);
  EXPECT_EQ(copy->time_ms, 900u);
  EXPECT_EQ(copy->rects[1], (platform::Rect{5, 6, 7, 8}));
  EXPECT_EQ(copy->entry_kind[1], ENTRY_JPEG);
  EXPECT_EQ(copy->dd_surfaces[0], nullptr);
  ASSERT_NE(copy->images[1], nullptr);
  EXPECT_EQ(Bytes(copy->images[1], copy->images[1] + copy->sizes[1]), b);
}
