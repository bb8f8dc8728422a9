// The export tests' SWF player (tests/support/swf_player.h) on a movie made
// here: each step plays exactly one frame, mouse input reaches a button
// (its over and down looks, its release action), and a stopped movie stays.
#include <gtest/gtest.h>

#include "swf/swf_actions.h"
#include "swf/swf_buttons.h"
#include "swf/swf_shapes.h"
#include "swf/swf_tags.h"
#include "swf_player.h"
#include "test_support.h"

namespace {

constexpr int kFrames = 30;

// 0xRRGGBB of a shown pixel.
uint32_t Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

bool Near(uint32_t a, uint32_t b, int tolerance = 8) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

// The number of frame marks shown: frame i (from 0) adds a dark mark
// 6 pixels right of the last, along the bottom of the stage.
int Marks(const QImage& image) {
  int n = 0;
  while (n < kFrames && Near(Rgb(image, n * 6 + 2, 90), 0x000080, 40)) ++n;
  return n;
}

std::unique_ptr<SwfRectangle> Box(int x1, int y1, int x2, int y2, SwfRgba colour) {
  // Pixels to twips; the outline takes the fill's colour.
  auto box = std::make_unique<SwfRectangle>(x1 * 20, y1 * 20, x2 * 20, y2 * 20);
  box->fill_color = colour;
  box->line_color = colour;
  return box;
}

TEST(SwfPlayerCheck, PlaysOneFrameAStepAndTakesClicks) {
  ORV_REQUIRE_SWF_PLAYER();
  ResetCharacterIds();
  testsupport::TempDir dir;
  SwfTimeline timeline;
  timeline.stage_width = 200 * 20;
  timeline.stage_height = 100 * 20;
  timeline.frame_rate = 10;
  timeline.GetFrame(0).AddBackgroundColor(0x00FFFFFF);

  // A button over the middle: red, green under the pointer, blue pressed;
  // releasing it jumps to frame 20 and stops there.
  auto up = Box(60, 20, 140, 70, {255, 0, 0, 255});
  auto over = Box(60, 20, 140, 70, {0, 255, 0, 255});
  auto down = Box(60, 20, 140, 70, {0, 0, 255, 255});
  SwfButton button(up.get(), over.get(), down.get(), up.get());
  SwfGotoFrameSource jump(19);
  SwfStopSource stop;
  button.AddAction(jump, 6);
  button.AddAction(stop, 6);
  button.SetDepth(100);
  timeline.GetFrame(0).AddObject(button);

  std::vector<std::unique_ptr<SwfRectangle>> marks;
  for (int i = 0; i < kFrames; ++i) {
    marks.push_back(Box(i * 6, 85, i * 6 + 4, 95, {0, 0, 128, 255}));
    marks.back()->SetDepth(1 + i);
    timeline.GetFrame(i).AddObject(*marks.back());
  }
  const auto file = dir / "player-check.swf";
  ASSERT_TRUE(timeline.SaveToFile(file)) << timeline.error();

  auto& player = *testsupport::SwfPlayer::Shared();
  ASSERT_TRUE(player.Load(file)) << player.error();
  EXPECT_EQ(player.movie().width, 200);
  EXPECT_EQ(player.movie().height, 100);
  EXPECT_EQ(player.movie().frame_rate, 10.0);
  EXPECT_EQ(player.movie().frame_count, kFrames);
  EXPECT_EQ(player.played(), 1);

  QImage shown = player.Picture();
  ASSERT_FALSE(shown.isNull()) << player.error();
  ASSERT_EQ(shown.size(), QSize(200, 100));
  testsupport::keep_artefact(file, "player-check.swf");
  EXPECT_EQ(Marks(shown), 1);
  EXPECT_TRUE(Near(Rgb(shown, 5, 5), 0xFFFFFF)) << std::hex << Rgb(shown, 5, 5);
  EXPECT_TRUE(Near(Rgb(shown, 100, 45), 0xFF0000)) << std::hex << Rgb(shown, 100, 45);

  // One frame a step, whatever the machine's load.
  for (int n : {2, 3, 7, 12}) {
    ASSERT_TRUE(player.PlayTo(n)) << player.error();
    shown = player.Picture();
    ASSERT_FALSE(shown.isNull()) << player.error();
    EXPECT_EQ(Marks(shown), n) << "after " << n << " frames played";
  }
  EXPECT_FALSE(player.PlayTo(3)) << "no playing backwards";

  ASSERT_TRUE(player.MoveMouse(100, 45)) << player.error();
  EXPECT_TRUE(Near(Rgb(player.Picture(), 100, 45), 0x00FF00)) << "over";
  ASSERT_TRUE(player.Press(100, 45)) << player.error();
  EXPECT_TRUE(Near(Rgb(player.Picture(), 100, 45), 0x0000FF)) << "down";
  ASSERT_TRUE(player.Release(100, 45)) << player.error();
  shown = player.Picture();
  EXPECT_TRUE(Near(Rgb(shown, 100, 45), 0x00FF00)) << "over again";
  EXPECT_EQ(Marks(shown), 20) << "the release jumped to frame 20";
  ASSERT_TRUE(player.Advance(3)) << player.error();
  shown = player.Picture();
  EXPECT_EQ(Marks(shown), 20) << "and stopped there";
  EXPECT_EQ(player.played(), 15);

  const QString png = QString::fromStdString((dir / "player-check.png").string());
  ASSERT_TRUE(shown.save(png));
  testsupport::keep_artefact(png.toStdString(), "player-check.png");

  // What is no movie is refused with a reason, and the player stays usable:
  // the next movie starts from its own frame 1.
  EXPECT_FALSE(player.LoadBytes({'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'}));
  EXPECT_FALSE(player.error().empty());
  EXPECT_TRUE(player.Picture().isNull());
  EXPECT_FALSE(player.Load(dir / "missing.swf"));
  ASSERT_TRUE(player.Load(file)) << player.error();
  EXPECT_EQ(Marks(player.Picture()), 1);
  EXPECT_FALSE(player.renderer().empty());
  ResetCharacterIds();
}

}  // namespace
