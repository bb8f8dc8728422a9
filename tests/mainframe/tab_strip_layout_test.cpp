// The tab strip's arithmetic and the status bar's share of the width.
#include <gtest/gtest.h>

#include "mainframe/project_properties.h"
#include "mainframe/tab_strip_layout.h"

namespace {

TEST(TabStripLayout, TabsThatFitNeedNoScrolling) {
  TabStripLayout layout;
  layout.widths = {60, 80, 100};
  layout.offset = -30;
  layout.Layout(400);
  EXPECT_EQ(layout.offset, 0);
  EXPECT_TRUE(layout.left_disabled);
  EXPECT_TRUE(layout.right_disabled);
  EXPECT_EQ(layout.TabLeft(0), 12);
  EXPECT_EQ(layout.TabLeft(2), 12 + 60 + 80);
  // 294 is the least that holds 240 pixels of tabs.
  layout.Layout(294);
  EXPECT_TRUE(layout.right_disabled);
  layout.Layout(293);
  EXPECT_FALSE(layout.right_disabled);
}

TEST(TabStripLayout, ScrollsInStepsOf30UntilTheLastTabIsIn) {
  TabStripLayout layout;
  layout.widths = {60, 80, 100};
  layout.Layout(200);
  EXPECT_TRUE(layout.left_disabled);
  EXPECT_FALSE(layout.right_disabled);
  // Offsets, with whether each button works afterwards.
  const struct {
    int offset;
    bool left_disabled, right_disabled;
  } right_steps[] = {{-30, false, false}, {-60, false, false}, {-90, false, false}, {-94, false, true}};
  for (const auto& step : right_steps) {
    layout.ScrollRight(200);
    EXPECT_EQ(layout.offset, step.offset);
    EXPECT_EQ(layout.left_disabled, step.left_disabled) << step.offset;
    EXPECT_EQ(layout.right_disabled, step.right_disabled) << step.offset;
  }
  // The last tab now ends where 54 pixels from its start the edge would be.
  EXPECT_EQ(200 - (layout.offset + layout.Total() + TabStripLayout::kEndRoom), 0);
  for (int expected : {-64, -34, -4, 0}) {
    layout.ScrollLeft(200);
    EXPECT_EQ(layout.offset, expected);
  }
  EXPECT_TRUE(layout.left_disabled);
  EXPECT_FALSE(layout.right_disabled);
  // A wider strip that holds them all resets the scrolling.
  layout.ScrollRight(200);
  layout.Layout(500);
  EXPECT_EQ(layout.offset, 0);
}

TEST(TabStripLayout, StatusBarGivesTheStripAllButItsMessageRoom) {
  const struct {
    int bar, strip;
  } rows[] = {{560, 240}, {561, 241}, {900, 580}, {100, 100}, {0, 0}};
  for (const auto& r : rows) EXPECT_EQ(StatusBarTabWidth(r.bar), r.strip) << r.bar;
}

TEST(ProjectProperties, SpeedsComeAndGoInTenthsFromHalfToDouble) {
  const struct {
    double speed;
    int position;
  } rows[] = {{3.0, 20}, {2.0, 20}, {1.0, 10}, {0.55, 5}, {0.5, 5}, {0.3, 5}, {-1, 5}, {1.29, 12}};
  for (const auto& r : rows) EXPECT_EQ(SpeedSliderPosition(r.speed), r.position) << r.speed;
  EXPECT_EQ(SpeedSliderPosition(std::numeric_limits<double>::quiet_NaN()), 5);
  for (int n = kSpeedSliderMin; n <= kSpeedSliderMax; ++n)
    EXPECT_EQ(SpeedSliderPosition(SpeedOfSliderPosition(n)), n) << n;
}

}  // namespace
