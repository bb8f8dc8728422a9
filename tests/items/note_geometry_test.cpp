// The callout note's outline as tables: the edge half the tail leaves from
// at every border between two halves, the straight callout's points, the
// rounded callout's 16-pixel corners and the selection frame.
#include <gtest/gtest.h>

#include "items/note_geometry.h"

// Found by the test library through the point's own namespace.
void PrintTo(const CalloutPoint& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }

namespace {

struct ZoneCase {
  int64_t x, y;
  int zone;
  const char* why;
};

TEST(NoteTipZone, EveryBorderBetweenTwoHalves) {
  // Box (0,0)-(100,50): middle x 50, middle y 25.
  const std::vector<ZoneCase> cases = {
      {150, -20, 3, "right and above, further right than up"},
      {130, -30, 2, "on the diagonal above the top-right corner"},
      {131, -30, 3, "just right of that diagonal"},
      {130, 80, 5, "on the diagonal below the bottom-right corner"},
      {131, 80, 4, "just right of it"},
      {101, 25, 3, "right of the box at the middle height"},
      {101, 26, 4, "one below the middle"},
      {101, 0, 3, "right, level with the top edge"},
      {101, 50, 4, "right, level with the bottom edge"},
      {-30, -30, 1, "on the diagonal above the top-left corner"},
      {-31, -30, 8, "just left of it"},
      {-30, 80, 6, "on the diagonal below the bottom-left corner"},
      {-31, 80, 7, "just left of it"},
      {-1, 25, 8, "left of the box at the middle height"},
      {-1, 26, 7, "one below the middle"},
      {51, -1, 2, "above, right of the middle"},
      {50, -1, 1, "above, at the middle"},
      {51, 51, 5, "below, right of the middle"},
      {50, 51, 6, "below, at the middle"},
      {100, -5, 2, "above the right edge itself"},
      {0, -5, 1, "above the left edge itself"},
      {20, 10, 8, "inside, left and upper half"},
      {20, 26, 7, "inside, left and lower half"},
      {51, 25, 3, "inside, right and upper half"},
      {51, 26, 4, "inside, right and lower half"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(note_tip_zone({0, 0, 100, 50}, {c.x, c.y}), c.zone) << c.why;
    // Dragged from the other corner it is the same box.
    EXPECT_EQ(note_tip_zone({100, 50, 0, 0}, {c.x, c.y}), c.zone) << c.why << " (inverted box)";
  }
}

TEST(NoteCallout, StraightCalloutPointsPerZone) {
  struct Case {
    CalloutBox box;
    CalloutPoint tip;
    std::vector<CalloutPoint> want;
  };
  const std::vector<Case> cases = {
      {{0, 0, 100, 50}, {150, -20}, {{0, 0}, {100, 0}, {100, 7}, {150, -20}, {100, 20}, {100, 50}, {0, 50}}},
      {{10, 20, 110, 70}, {30, 0}, {{10, 20}, {25, 20}, {30, 0}, {50, 20}, {110, 20}, {110, 70}, {10, 70}}},
      {{110, 70, 10, 20}, {90, 0}, {{10, 20}, {70, 20}, {90, 0}, {95, 20}, {110, 20}, {110, 70}, {10, 70}}},
      {{10, 20, 110, 70}, {150, 60}, {{10, 20}, {110, 20}, {110, 50}, {150, 60}, {110, 62}, {110, 70}, {10, 70}}},
      {{10, 20, 110, 70}, {90, 99}, {{10, 20}, {110, 20}, {110, 70}, {95, 70}, {90, 99}, {70, 70}, {10, 70}}},
      {{10, 20, 110, 70}, {20, 99}, {{10, 20}, {110, 20}, {110, 70}, {50, 70}, {20, 99}, {25, 70}, {10, 70}}},
      {{10, 20, 110, 70}, {-9, 60}, {{10, 20}, {110, 20}, {110, 70}, {10, 70}, {10, 62}, {-9, 60}, {10, 50}}},
      {{10, 20, 110, 70}, {-9, 30}, {{10, 20}, {110, 20}, {110, 70}, {10, 70}, {10, 40}, {-9, 30}, {10, 27}}},
      // Left of 0 the base points are truncated toward zero: -100 + 15.000001
      // gives -84, while 40 % of 100 is exactly 40 in single precision.
      {{-100, -50, 0, 0}, {-95, -80}, {{-100, -50}, {-84, -50}, {-95, -80}, {-60, -50}, {0, -50}, {0, 0}, {-100, 0}}},
  };
  for (const auto& c : cases) {
    const int zone = note_tip_zone(c.box, c.tip);
    EXPECT_EQ(note_callout_polygon(c.box, c.tip, zone), c.want) << "zone " << zone;
  }
  EXPECT_TRUE(note_callout_polygon({0, 0, 10, 10}, {5, 5}, 0).empty());
  EXPECT_TRUE(note_callout_polygon({0, 0, 10, 10}, {5, 5}, 9).empty());
}

// The path as points: move and line ends, curves as control then end.
std::vector<CalloutPoint> Points(const OutlinePath& path) {
  std::vector<CalloutPoint> out;
  for (const OutlineElement& e : path) {
    if (e.kind == OutlineElement::kCurve) out.push_back({int64_t(e.p[1][0]), int64_t(e.p[1][1])});
    if (e.kind != OutlineElement::kEnd) out.push_back({int64_t(e.p[2][0]), int64_t(e.p[2][1])});
  }
  return out;
}

TEST(NoteCallout, RoundedCalloutKeepsSixteenPixelCorners) {
  struct Case {
    const char* why;
    CalloutBox box;
    CalloutPoint tip;
    std::vector<CalloutPoint> head;  // move, the tail's base, tip, base, and the line to the first corner
  };
  const std::vector<Case> cases = {
      {"60 x 60, zone 1: 15 % (9) is below 17, so 16; 40 % is 24", {0, 0, 60, 60}, {5, -30},
       {{16, 0}, {16, 0}, {5, -30}, {24, 0}, {44, 0}}},
      {"zone 2: 85 % (51) lies within 16 of the right corner, so 44", {0, 0, 60, 60}, {50, -30},
       {{16, 0}, {36, 0}, {50, -30}, {44, 0}, {44, 0}}},
      {"zone 3 down the right edge", {0, 0, 200, 100}, {260, 10},
       {{200, 16}, {200, 16}, {260, 10}, {200, 40}, {200, 84}}},
      {"zone 4: 85 % of 100 is 15 from the bottom, so 84", {0, 0, 200, 100}, {260, 90},
       {{200, 16}, {200, 60}, {260, 90}, {200, 84}, {200, 84}}},
      {"zone 5 right to left, the larger offset first", {0, 0, 100, 100}, {80, 150},
       {{84, 100}, {84, 100}, {80, 150}, {60, 100}, {16, 100}}},
      {"zone 6", {0, 0, 200, 100}, {20, 150}, {{184, 100}, {80, 100}, {20, 150}, {30, 100}, {16, 100}}},
      {"zone 7 bottom to top: the point near the bottom corner keeps clear of it", {0, 0, 80, 80}, {-40, 70},
       {{0, 64}, {0, 64}, {-40, 70}, {0, 48}, {0, 16}}},
      {"zone 8", {0, 0, 200, 100}, {-40, 10}, {{0, 84}, {0, 40}, {-40, 10}, {0, 16}, {0, 16}}},
  };
  for (const auto& c : cases) {
    const int zone = note_tip_zone(c.box, c.tip);
    const OutlinePath path = note_rounded_callout_path(c.box, c.tip, zone);
    ASSERT_EQ(path.size(), 13u) << c.why;
    EXPECT_EQ(path.front().kind, OutlineElement::kMove);
    EXPECT_EQ(path.back().kind, OutlineElement::kEnd);
    const std::vector<CalloutPoint> pts = Points(path);
    EXPECT_EQ(std::vector<CalloutPoint>(pts.begin(), pts.begin() + 5), c.head) << c.why;
    // Then curve, line, curve, line, curve, line, curve back to the start.
    const int32_t kinds[] = {OutlineElement::kCurve, OutlineElement::kLine, OutlineElement::kCurve,
                             OutlineElement::kLine, OutlineElement::kCurve, OutlineElement::kLine,
                             OutlineElement::kCurve};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(path[5 + i].kind, kinds[i]) << c.why << " element " << 5 + i;
    EXPECT_EQ(pts.back(), pts.front()) << c.why;
  }
  // The whole walk of the first case: each corner is its curve's control.
  const OutlinePath p = note_rounded_callout_path({0, 0, 60, 60}, {5, -30}, 1);
  EXPECT_EQ(Points(p), (std::vector<CalloutPoint>{{16, 0}, {16, 0}, {5, -30}, {24, 0}, {44, 0}, {60, 0}, {60, 16},
                                                  {60, 44}, {60, 60}, {44, 60}, {16, 60}, {0, 60}, {0, 44},
                                                  {0, 16}, {0, 0}, {16, 0}}));
  EXPECT_TRUE(note_rounded_callout_path({0, 0, 60, 60}, {5, -30}, 0).empty());
}

TEST(NoteCallout, SelectionFrameOnTheGrownBox) {
  // Grown to (7,7)-(113,63); the tail's base points are fractions of the
  // ungrown 50-pixel height, the second 6 pixels lower.
  EXPECT_EQ(note_frame_polygon({10, 10, 110, 60}, {160, -10}),
            (std::vector<CalloutPoint>{{7, 7}, {113, 7}, {113, 14}, {160, -10}, {113, 33}, {113, 63}, {7, 63}, {7, 7}}));
  // Zone 1: x fractions of the 100-pixel width.
  EXPECT_EQ(note_frame_polygon({10, 10, 110, 60}, {20, -40}),
            (std::vector<CalloutPoint>{{7, 7}, {22, 7}, {20, -40}, {53, 7}, {113, 7}, {113, 63}, {7, 63}, {7, 7}}));
}

}  // namespace
