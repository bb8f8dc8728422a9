// The frame's arithmetic: zoom steps, colour words, align and distribute,
// markers, moving objects to a frame and hidden frames.
#include <gtest/gtest.h>

#include "items/shape_objects.h"
#include "mainframe/frame_algorithms.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"
#include "res/commands.h"

namespace {

// The table runs through the fixed steps and one value off them. The ends hold: 400 zooms in to
// 400 and 25 zooms out to 25. 33 lies between steps and goes to 100 in both directions, not to its
// nearest neighbour.
TEST(Zoom, StepsInAndOut) {
  const struct {
    int from, in, out;
  } rows[] = {{25, 50, 25}, {50, 100, 25}, {75, 100, 50}, {100, 200, 50}, {200, 400, 100}, {400, 400, 200},
              {33, 100, 100}};
  for (const auto& r : rows) {
    EXPECT_EQ(ZoomInStep(r.from), r.in) << r.from;
    EXPECT_EQ(ZoomOutStep(r.from), r.out) << r.from;
  }
}

// A colour word carries the colour in its upper 24 bits and the alpha in its low byte, so 0x1E140A
// at alpha 128 becomes 0x1E140A80.
TEST(ColourWords, FromButtonAndBack) {
  // The automatic colour gives word 0 whatever the alpha, which is why both 255 and 7 are tried.
  EXPECT_EQ(ColourWordFromButton(kAutomaticColour, 255), 0u);
  EXPECT_EQ(ColourWordFromButton(kAutomaticColour, 7), 0u);
  // RGB(10, 20, 30) at alpha 128
  EXPECT_EQ(ColourWordFromButton(0x1E140A, 128), (0x1E140Au << 8) | 0x80);
  EXPECT_EQ(ColourWordFromButton(0xFFFFFF, 255), 0xFFFFFFFFu);
  EXPECT_EQ(ButtonColourFromWord((0x1E140Au << 8) | 0x80), (ButtonColour{0x1E140A, 128}));
  // Opaque black keeps its alpha byte, so its word is 0xFF and stays distinct from the 0 that
  // stands for automatic.
  EXPECT_EQ(ButtonColourFromWord(0x000000FF), (ButtonColour{0, 255}));
  // Splitting a word and joining it again must lose nothing, also at alpha 0 (0xFFFFFF00) and for
  // a colour that differs from black in its lowest bit alone (0x000001FF).
  for (uint32_t word : {0x12345678u, 0xFFFFFF00u, 0x000001FFu})
    EXPECT_EQ(ColourWordFromButton(ButtonColourFromWord(word).colorref, ButtonColourFromWord(word).alpha), word);
}

// The negative width shows that aligning moves a rectangle without normalising it. Align left puts
// x1 at 10 and keeps width -20, so x2 is -10; align right puts x2 at 50 and x1 at 70. Same width
// replaces the width instead: 100 + 40 = 140. Both heights are 20, so same height changes nothing
// here.
TEST(Align, EachCommandAgainstTheReference) {
  // Reference (index 0) 10..50 x 20..40; the other rectangle 100..80 (not
  // normalised, width -20) x 5..25.
  const PageRect ref{10, 20, 50, 40}, other{100, 5, 80, 25};
  const struct {
    int command;
    PageRect want;
  } rows[] = {
      {cmd::kAlignLeft, {10, 5, -10, 25}},   {cmd::kAlignRight, {70, 5, 50, 25}},
      {cmd::kAlignCentre, {40, 5, 20, 25}},  // 10 + 40/2 - (-20)/2
      {cmd::kAlignTop, {100, 20, 80, 40}},   {cmd::kAlignBottom, {100, 20, 80, 40}},
      {cmd::kAlignMiddle, {100, 20, 80, 40}},  // 20 + 20/2 - 20/2
      {cmd::kSameWidth, {100, 5, 140, 25}},  {cmd::kSameHeight, {100, 5, 80, 25}},
      {cmd::kSameSize, {100, 5, 140, 25}},
  };
  for (const auto& r : rows) {
    // AlignRects works in place, so each command starts from a fresh pair; otherwise one row's
    // result would be the next row's input.
    std::vector<PageRect> rects{ref, other};
    ASSERT_TRUE(AlignRects(r.command, rects, 0)) << r.command;
    EXPECT_EQ(rects[0], ref) << r.command;
    EXPECT_EQ(rects[1], r.want) << r.command;
  }
}

TEST(Align, DistributeNeedsThreeAndKeepsWidths) {
  std::vector<PageRect> two{{0, 0, 10, 10}, {100, 0, 120, 10}};
  // With two rectangles there is nothing between the outer ones to move: the call returns false
  // and the list stays as it was.
  EXPECT_FALSE(AlignRects(cmd::kDistributeAcross, two, 0));
  EXPECT_EQ(two[1], (PageRect{100, 0, 120, 10}));
  // Listed out of order: sorted by x1 before spacing.
  std::vector<PageRect> three{{100, 0, 130, 5}, {0, 0, 10, 5}, {10, 0, 30, 5}};
  // It is the left edges that are spaced evenly, not the gaps. The edges run from 0 to 100 in two
  // steps, so the middle rectangle starts at 50 and ends at 70, leaving gaps of 40 and 30. Sorting
  // decides the order of spacing, but every result stays in its caller's slot.
  ASSERT_TRUE(AlignRects(cmd::kDistributeAcross, three, 0));
  EXPECT_EQ(three[1], (PageRect{0, 0, 10, 5}));
  EXPECT_EQ(three[2], (PageRect{50, 0, 70, 5}));
  EXPECT_EQ(three[0], (PageRect{100, 0, 130, 5}));
  std::vector<PageRect> down{{0, 0, 5, 7}, {0, 33, 5, 40}, {0, 10, 5, 12}};
  ASSERT_TRUE(AlignRects(cmd::kDistributeDown, down, 0));
  EXPECT_EQ(down[2], (PageRect{0, 16, 5, 18}));  // 0 + 33 / 2 truncated
  // An empty list has no reference at index 0, so the call must return false before it looks one
  // up.
  std::vector<PageRect> none;
  EXPECT_FALSE(AlignRects(cmd::kAlignLeft, none, 0));
}

// AlignReference gives an index into the list, found by pointer. A selected object that is not in
// the list, or none at all, falls back to index 0.
TEST(Align, ReferenceIsTheSelectedObjectOnlyWhenMultiSelected) {
  int a, b, c;
  std::vector<int*> multi{&a, &b};
  EXPECT_EQ(AlignReference<int>(&b, multi), 1u);
  EXPECT_EQ(AlignReference<int>(&c, multi), 0u);
  EXPECT_EQ(AlignReference<int>(nullptr, multi), 0u);
  // On objects: the selected one outside the list leaves the first as reference.
  rect_object first(0, 1000), second(0, 1000), outside(0, 1000);
  first.x1 = 30, first.x2 = 40;
  second.x1 = 0, second.x2 = 5;
  outside.x1 = 7;
  std::vector<timeline_object*> objects{&first, &second};
  // Had the outside object been the reference, second would start at 7. It starts at 30, the left
  // edge of first, and keeps its width of 5.
  ASSERT_TRUE(AlignObjects(cmd::kAlignLeft, objects, AlignReference<timeline_object>(&outside, objects)));
  EXPECT_EQ(second.x1, 30);
  EXPECT_EQ(second.x2, 35);
}

// Flags and events are stored in absolute time, while the playhead and the results count from the
// movie start. Less 1000, the markers lie at 1500, 2000, 5000 and 6000. The search is strict:
// standing on 1500 gives 2000 as next and 0 as previous, never 1500 itself. Past the last marker
// the next is 8000, the movie's length.
TEST(Markers, NextAndPreviousOverFlagsAndEvents) {
  // Movie 1000..9000; flags and events absolute.
  const std::list<uint32_t> flags{3000, 6000};
  const std::vector<uint32_t> events{2500, 7000};
  const struct {
    uint32_t playhead, next, prev;
  } rows[] = {{0, 1500, 0},       {1500, 2000, 0},    {1600, 2000, 1500}, {2000, 5000, 1500},
              {5500, 6000, 5000}, {6000, 8000, 5000}, {7500, 8000, 6000}, {8000, 8000, 6000}};
  for (const auto& r : rows) {
    EXPECT_EQ(NextMarkerTime(flags, events, 1000, 9000, r.playhead), r.next) << r.playhead;
    EXPECT_EQ(PrevMarkerTime(flags, events, 1000, 9000, r.playhead), r.prev) << r.playhead;
  }
  // Nothing after: the movie end; nothing before: the start.
  EXPECT_EQ(NextMarkerTime({}, {}, 1000, 9000, 100), 8000u);
  EXPECT_EQ(PrevMarkerTime({}, {}, 1000, 9000, 100), 0u);
}

// The last two arguments are the offset from the movie start and the length each object gets. All
// objects receive the same start and length, whatever they had before.
TEST(MoveToFrame, OffsetHeldToTheMovieLength) {
  vistrel movie;
  movie.start_ms = 1000;
  movie.end_ms = 5000;
  rect_object a(1200, 1500), b(2000, 4000);
  std::vector<timeline_object*> objects{&a, &b};
  // The offset 9000 is held to the movie's length, 5000 - 1000 = 4000, and the held value is
  // returned. The start becomes 1000 + 4000 = 5000; the limit applies to the start, so the end may
  // lie beyond the movie's at 5700.
  EXPECT_EQ(MoveObjectsToOffset(objects, movie, 9000, 700), 4000u);
  EXPECT_EQ(a.start_ms, 5000u);
  EXPECT_EQ(a.end_ms, 5700u);
  EXPECT_EQ(b.start_ms, 5000u);
  EXPECT_EQ(MoveObjectsToOffset(objects, movie, 300, 200), 300u);
  EXPECT_EQ(b.start_ms, 1300u);
  EXPECT_EQ(b.end_ms, 1500u);
}

// Hiding moves a frame's count into disabled_count and leaves 0 behind; showing moves it back.
// Both return whether they changed anything.
TEST(HiddenFrames, HideShowAndShowAll) {
  vistrel movie;
  for (int i = 0; i < 3; ++i) {
    auto f = std::make_unique<rect_item>();
    f->count = 2;
    FrameLock(&movie.frame_lists)->frames.push_back(std::move(f));
  }
  rect_item& first = *FrameLock(&movie.frame_lists)->frames.front();
  EXPECT_TRUE(HideFrameChanges(first));
  EXPECT_EQ(first.count, 0);
  EXPECT_EQ(first.disabled_count, 2);
  // Saving a second time would overwrite the 2 with the current 0, and the frame's changes could
  // not be brought back.
  EXPECT_FALSE(HideFrameChanges(first));  // already hidden: the saved count stays
  EXPECT_EQ(first.disabled_count, 2);
  EXPECT_TRUE(ShowFrameChanges(first));
  EXPECT_EQ(first.count, 2);
  EXPECT_FALSE(ShowFrameChanges(first));
  {
    // The inner block ends this FrameLock before ShowAllFrames runs on the same movie.
    FrameLock lists(&movie.frame_lists);
    for (auto& f : lists->frames) HideFrameChanges(*f);
  }
  ShowAllFrames(movie);
  FrameLock lists(&movie.frame_lists);
  for (auto& f : lists->frames) {
    EXPECT_EQ(f->count, 2);
    EXPECT_EQ(f->disabled_count, kFrameActive);
  }
}

}  // namespace

namespace {

// The caller's icon gives way to the warning icon 0x30 unless it is the information icon 0x40. The
// button bits survive: a question with Yes and No (0x20 | 0x04) comes out as 0x34.
TEST(MessageBox, WarningUnlessInformation) {
  EXPECT_EQ(MessageBoxFlags(platform::MB_OK), 0x30u);
  EXPECT_EQ(MessageBoxFlags(platform::MB_ICONERROR), 0x30u);
  EXPECT_EQ(MessageBoxFlags(platform::MB_ICONQUESTION | platform::MB_YESNO), 0x34u);
  EXPECT_EQ(MessageBoxFlags(platform::MB_ICONINFORMATION), 0x40u);
}

// The scheme is matched without regard to case, and an accepted address comes back exactly as
// written. Other schemes, plain paths, an address with no host, one with a blank and an empty one
// all yield the default.
TEST(HelpAddress, OnlyWebAndMailAddressesReplaceTheBuiltInOne) {
  const std::string def = "https://x.example/help";
  EXPECT_EQ(SafeBrowserAddress("https://y.example/", def), "https://y.example/");
  EXPECT_EQ(SafeBrowserAddress("HTTP://y.example/", def), "HTTP://y.example/");
  EXPECT_EQ(SafeBrowserAddress("mailto:a@b.example", def), "mailto:a@b.example");
  for (const char* bad : {"file:///bin/sh", "/usr/bin/xterm", "javascript:x", "http://", "https://a b", ""})
    EXPECT_EQ(SafeBrowserAddress(bad, def), def) << bad;
}

}  // namespace
