// The screen reader against an independent grab, under Xvfb.
#include "platform/x11/screen_grabber.h"

#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"
#include "x11_painter.h"

namespace {

using platform::ScreenGrabber;

// Turns one surface pixel into 0xRRGGBB so it compares directly with the painter's colours. Each
// channel is shifted down by the number of trailing zero bits in its mask: with a red mask of
// 0xFF0000 the shift is 16, and 0x102030 gives 0x10. The masks must not be zero, since the count
// is undefined for zero, and narrower channels are not scaled up to eight bits.
uint32_t rgb_of(const platform::GrabSurface& s, const platform::ScreenGeometry& g, int x, int y) {
  uint32_t v = 0;
  // Rows are pitch bytes apart, which need not equal width times pixel size. Only bits / 8 bytes
  // are copied, so the rest of v stays zero.
  std::memcpy(&v, s.pixels + static_cast<size_t>(y) * s.pitch + x * (s.bits / 8), s.bits / 8);
  auto channel = [&](uint32_t mask) {
    const int shift = __builtin_ctz(mask);
    return ((v & mask) >> shift) & 0xFF;
  };
  return (channel(g.red_mask) << 16) | (channel(g.green_mask) << 8) | channel(g.blue_mask);
}

TEST(ScreenGrabber, BothKindsReadWhatAnIndependentGrabSees) {
  ORV_REQUIRE_TOOL("import");
  testsupport::X11Painter painter(40, 30, 300, 200);
  ASSERT_TRUE(painter.ok());
  painter.fill(0, 0, 300, 200, 0x102030);
  painter.fill(10, 10, 50, 40, 0xFF0000);
  painter.fill(100, 60, 33, 77, 0x00FF7F);
  // The window's last pixel, at screen (339, 229), lands at (139, 129) in the surface grabbed
  // below, so an offset of one pixel shows as a mismatch.
  painter.fill(299, 199, 1, 1, 0xABCDEF);
  // Taken once after the last fill; nothing is drawn later, so both kinds are held against the
  // same picture.
  const auto shot = testsupport::independent_screenshot(painter.screen_width(), painter.screen_height());
  ASSERT_FALSE(shot.rgb.empty());
  for (auto kind : {ScreenGrabber::Kind::shared_memory, ScreenGrabber::Kind::plain}) {
    SCOPED_TRACE(kind == ScreenGrabber::Kind::plain ? "plain" : "shared memory");
    auto grabber = ScreenGrabber::open(kind);
    ASSERT_TRUE(grabber);
    const auto& g = grabber->geometry();
    EXPECT_EQ(g.width, painter.screen_width());
    EXPECT_EQ(g.height, painter.screen_height());
    // an area that overlaps the window's right and bottom edges
    auto surface = grabber->create_surface(200, 150);
    ASSERT_TRUE(surface);
    ASSERT_EQ(grabber->grab(*surface, 200, 100), platform::GrabResult::ok);
    // Counted instead of expected pixel by pixel, so a wrong grab fails with one number and not up
    // to 30000 messages.
    int mismatches = 0;
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x)
        if (rgb_of(*surface, g, x, y) != shot.at(200 + x, 100 + y)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
    int px, py;
    EXPECT_TRUE(grabber->cursor_position(&px, &py));
  }
}

// The capture compares only where the server drew: drawing in any window
// must show up, covering every pixel drawn.
TEST(ScreenGrabber, DrawingInAWindowIsReportedWhereItWasDrawn) {
  testsupport::X11Painter painter(40, 30, 300, 200);
  ASSERT_TRUE(painter.ok());
  painter.fill(0, 0, 300, 200, 0x102030);
  auto grabber = ScreenGrabber::open(ScreenGrabber::Kind::shared_memory);
  ASSERT_TRUE(grabber);
  ASSERT_TRUE(grabber->watch_changes());
  std::vector<platform::Rect> drawn;
  // The first call takes whatever has gathered so far, and its content is not checked. The second
  // reuses the vector and must leave it empty.
  ASSERT_TRUE(grabber->take_changes(&drawn));
  ASSERT_TRUE(grabber->take_changes(&drawn));
  EXPECT_TRUE(drawn.empty()) << "nothing was drawn since the last call";
  // With the window at (40, 30), these fills cover screen pixels 50..79 by 50..89 and the single
  // pixel (290, 180).
  painter.fill(10, 20, 30, 40, 0xFF0000);
  painter.fill(250, 150, 1, 1, 0x00FF00);
  ASSERT_TRUE(grabber->take_changes(&drawn));
  // Right and bottom are exclusive.
  auto covered = [&](int x, int y) {
    for (const auto& r : drawn)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  };
  for (int y = 50; y < 90; ++y)
    for (int x = 50; x < 80; ++x) ASSERT_TRUE(covered(x, y)) << x << "," << y;
  EXPECT_TRUE(covered(290, 180));
  // Inside the window but outside both fills, so reporting the whole window would fail here.
  EXPECT_FALSE(covered(45, 35)) << "a pixel not drawn on";
}

// After a grab the server is asked only when it told of drawing: what was
// drawn before the grab is reported all the same, and nothing more after.
TEST(ScreenGrabber, DrawingBeforeAGrabIsReportedAfterIt) {
  testsupport::X11Painter painter(40, 30, 300, 200);
  ASSERT_TRUE(painter.ok());
  painter.fill(0, 0, 300, 200, 0x102030);
  auto grabber = ScreenGrabber::open(ScreenGrabber::Kind::shared_memory);
  ASSERT_TRUE(grabber);
  ASSERT_TRUE(grabber->watch_changes());
  auto surface = grabber->create_surface(200, 150);
  ASSERT_TRUE(surface);
  std::vector<platform::Rect> drawn;
  ASSERT_TRUE(grabber->take_changes(&drawn));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Only the middle round paints: the round before shows that a grab alone reports nothing, the
    // one after that a report is not repeated.
    const bool paint = round == 1;
    if (paint) painter.fill(5 + round, 7, 20, 10, 0xFF00FF);
    ASSERT_EQ(grabber->grab(*surface, 0, 0), platform::GrabResult::ok);
    ASSERT_TRUE(grabber->take_changes(&drawn));
    bool covered = false;
    // In round 1 the fill starts at window x 6, so it covers screen 46..65 by 37..46, and one
    // rectangle must hold all of it.
    for (const auto& r : drawn) covered |= r.left <= 46 && r.right >= 66 && r.top <= 37 && r.bottom >= 47;
    EXPECT_EQ(covered, paint);
    if (!paint) EXPECT_TRUE(drawn.empty());
  }
}

// A recording step asks for the grab, the drawing and the pointer in one
// exchange: each drawing is reported by exactly the step whose grab first
// holds it, whatever the kind of grabber.
TEST(ScreenGrabber, AStepReportsWhatWasDrawnSinceTheLastStepOnce) {
  testsupport::X11Painter painter(40, 30, 300, 200);
  ASSERT_TRUE(painter.ok());
  painter.fill(0, 0, 300, 200, 0x102030);
  for (auto kind : {ScreenGrabber::Kind::shared_memory, ScreenGrabber::Kind::plain}) {
    SCOPED_TRACE(kind == ScreenGrabber::Kind::plain ? "plain" : "shared memory");
    auto grabber = ScreenGrabber::open(kind);
    ASSERT_TRUE(grabber);
    ASSERT_TRUE(grabber->watch_changes());
    auto surface = grabber->create_surface(200, 150);
    ASSERT_TRUE(surface);
    std::vector<platform::Rect> drawn;
    int px = 0, py = 0;
    // Asked separately first, as the reference for the step's own pointer; the pointer must not
    // move in between.
    ASSERT_TRUE(grabber->cursor_position(&px, &py));
    // Takes up the drawing made before the rounds, so round 0 can expect an empty report.
    const auto first = grabber->grab_step(*surface, 0, 0, &drawn);
    ASSERT_EQ(first.result, platform::GrabResult::ok);
    EXPECT_TRUE(first.pointer_known);
    EXPECT_EQ(first.pointer_x, px);
    EXPECT_EQ(first.pointer_y, py);
    EXPECT_EQ(first.exact, kind == ScreenGrabber::Kind::shared_memory);
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      const bool paint = round == 1;
      // In the second kind's pass the rectangle already has this colour, so the report must follow
      // the act of drawing, not a difference in pixels.
      if (paint) painter.fill(5, 7, 20, 10, 0xFF00FF);
      const auto step = grabber->grab_step(*surface, 0, 0, &drawn);
      ASSERT_EQ(step.result, platform::GrabResult::ok);
      ASSERT_TRUE(step.drawn_known);
      bool covered = false;
      for (const auto& r : drawn) covered |= r.left <= 45 && r.right >= 65 && r.top <= 37 && r.bottom >= 47;
      EXPECT_EQ(covered, paint);
      if (!paint) EXPECT_TRUE(drawn.empty());
      // the grab holds the drawing it reports
      if (paint) EXPECT_EQ(rgb_of(*surface, grabber->geometry(), 50, 40), 0xFF00FFu);
    }
    // The surface is 200 wide but only 50 columns remain, so 150 would lie beyond the right edge.
    const auto off = grabber->grab_step(*surface, grabber->geometry().width - 50, 0, &drawn);
    EXPECT_EQ(off.result, platform::GrabResult::screen_gone);
  }
}

TEST(ScreenGrabber, AreaOffTheScreenIsReported) {
  ScreenGrabber::OpenError why;
  auto grabber = ScreenGrabber::open(ScreenGrabber::Kind::shared_memory, &why);
  ASSERT_TRUE(grabber) << static_cast<int>(why);
  auto surface = grabber->create_surface(100, 100);
  ASSERT_TRUE(surface);
  EXPECT_EQ(grabber->grab(*surface, grabber->geometry().width - 50, 0), platform::GrabResult::screen_gone);
  // An empty area yields no surface.
  EXPECT_FALSE(grabber->create_surface(0, 10));
}

}  // namespace
