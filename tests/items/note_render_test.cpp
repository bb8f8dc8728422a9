// Rendering a note from a skin that ImageMagick draws with one grey per part
// and per arrow: where every part and arrow lands for each side, variant
// and position (below, in and past the room), what the geometry queries
// report of the same picture, tiling, and the tint. Keeps the renders of
// one position as note-render-<side>.png artefacts.
#include <gtest/gtest.h>

#include <QImage>

#include "items/note_style.h"
#include "test_support.h"

namespace {

// Greys of the skin: the nine parts, then the arrows by side and variant.
constexpr int kPartGrey[9] = {20, 40, 60, 80, 100, 120, 140, 160, 180};
constexpr int kArrowGrey[4][2] = {{200, 210}, {240, 250}, {220, 230}, {190, 170}};
// Arrow cells: bottom and top 6 x 8, left and right 8 x 6; depth 8.
constexpr platform::Rect kArrowCell[4][2] = {{{30, 0, 36, 8}, {36, 0, 42, 8}},
                                            {{54, 0, 62, 6}, {62, 0, 70, 6}},
                                            {{42, 0, 48, 8}, {48, 0, 54, 8}},
                                            {{70, 0, 78, 6}, {78, 0, 86, 6}}};

class SkinnedStyle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::have_tool("convert")) GTEST_SKIP() << "ImageMagick missing";
    std::string draw;
    auto rect = [&draw](int grey, int l, int t, int r, int b) {
      draw += " -fill 'rgb(" + std::to_string(grey) + "," + std::to_string(grey) + "," + std::to_string(grey) +
              ")' -draw 'rectangle " + std::to_string(l) + "," + std::to_string(t) + " " + std::to_string(r - 1) + "," +
              std::to_string(b - 1) + "'";
    };
    const int edges[4] = {0, 10, 20, 30};
    for (int i = 0; i < 9; ++i) rect(kPartGrey[i], edges[i % 3], edges[i / 3], edges[i % 3 + 1], edges[i / 3 + 1]);
    // The centre's first pixel marks where each tile starts.
    rect(99, 10, 10, 11, 11);
    for (int s = 0; s < 4; ++s)
      for (int v = 0; v < 2; ++v) {
        const platform::Rect& c = kArrowCell[s][v];
        rect(kArrowGrey[s][v], c.left, c.top, c.right, c.bottom);
      }
    ASSERT_EQ(testsupport::run("convert -size 90x30 xc:none" + draw + " PNG32:" + (dir_ / "skin.png").string()), 0);
    style_ = std::make_unique<NoteStyle>(dir_.path().string(), "test.dim");
    NoteStyle& s = *style_;
    s.image_name = "skin.png";
    s.bg0 = {0, 0, 30, 30};
    s.bg1 = {10, 10, 20, 20};
    for (int side = 0; side < 4; ++side) {
      NoteArrowSet& a = s.Arrows(side);
      for (int v = 0; v < 2; ++v) {
        a.arrow_rect[v] = kArrowCell[side][v];
        a.arrow_place[v] = 8;
        a.arrow_mode[v] = 1;
      }
      a.arrow_pos = 1;
    }
    ASSERT_TRUE(s.HasSkin()) << s.SkinError();
  }

  static int Grey(const QImage& p, int x, int y) {
    if (!p.valid(x, y)) return -2;
    const QRgb c = p.pixel(x, y);
    return qAlpha(c) == 0 ? -1 : qRed(c);
  }

  testsupport::TempDir dir_;
  std::unique_ptr<NoteStyle> style_;
};

}  // namespace

TEST_F(SkinnedStyle, PartsAndArrowsLandWhereTheGeometrySays) {
  const NoteStyle& s = *style_;
  const int W = 64, H = 48;  // room along bottom/top 64-20-6 = 38, along the sides 48-20-6 = 22
  const platform::Rect note{100, 200, 100 + W, 200 + H};
  for (int side = 0; side < 4; ++side) {
    const bool horizontal = side == 0 || side == 2;
    const int room = horizontal ? W - 20 - 6 : H - 20 - 6;
    for (int variant = 0; variant < 4; ++variant) {
      for (int position : {-5, 0, room / 2, room, room + 10}) {
        SCOPED_TRACE(testing::Message() << "side " << side << " variant " << variant << " position " << position);
        const QImage p = s.Render(note, side, variant, position);
        ASSERT_FALSE(p.isNull());
        const platform::Rect outer = s.GetOuterRect(note, side, variant);
        EXPECT_EQ(p.width(), outer.right);
        EXPECT_EQ(p.height(), outer.bottom);
        const int d = variant == 3 ? 0 : 8;
        EXPECT_EQ(outer.right, W + (horizontal ? 0 : d));
        EXPECT_EQ(outer.bottom, H + (horizontal ? d : 0));
        const platform::Rect body = s.GetBodyRect(note, side, variant);
        EXPECT_EQ(body.left, side == 1 ? d : 0);
        EXPECT_EQ(body.top, side == 2 ? d : 0);
        // Corners at their natural size, edges between them.
        const int l = body.left, t = body.top, r = body.left + W, b = body.top + H;
        EXPECT_EQ(Grey(p, l, t), 20);
        EXPECT_EQ(Grey(p, l + 9, t + 9), 20);
        EXPECT_EQ(Grey(p, r - 1, t), 60);
        EXPECT_EQ(Grey(p, l, b - 1), 140);
        EXPECT_EQ(Grey(p, r - 10, b - 10), 180);
        EXPECT_EQ(Grey(p, l + 21, t + 21), 100);
        EXPECT_EQ(Grey(p, l + 10, t + 10), 99);
        const platform::Rect text = s.GetTextRect(note, side, variant);
        EXPECT_EQ(text, (platform::Rect{l + 10, t + 10, r - 10, b - 10}));

        const platform::Rect a = s.GetArrowRect(note, side, variant, position);
        if (variant == 3) {
          EXPECT_EQ(a, platform::Rect{});
          continue;
        }
        const int v = variant == 2 ? 0 : variant;
        const int grey = kArrowGrey[side][v];
        const int p_clamped = std::clamp(position, 0, room);
        // Independently: where the arrow's box lies.
        int ax, ay, aw = horizontal ? 6 : 8, ah = horizontal ? 8 : 6;
        if (horizontal) {
          ax = W - 10 - aw - p_clamped;
          ay = side == 0 ? H : 0;
        } else {
          ay = H - 10 - ah - p_clamped;
          ax = side == 1 ? 0 : W;
        }
        EXPECT_EQ(Grey(p, ax, ay), grey);
        EXPECT_EQ(Grey(p, ax + aw - 1, ay + ah - 1), grey);
        if (horizontal) {
          EXPECT_EQ(Grey(p, ax - 1, ay), -1) << "left of the arrow";
          EXPECT_EQ(Grey(p, ax + aw, ay), -1) << "right of the arrow";
          EXPECT_EQ(a.right, ax);
          EXPECT_EQ(a.bottom, aw);
          EXPECT_EQ(a.top, side == 0 ? H + 8 : 0);
          const bool tip_at_start = side == 0 ? variant == 0 : variant != 0;
          EXPECT_EQ(a.left, tip_at_start ? ax : ax + aw);
          // Dragging to the tip gives back the position (unclamped).
          EXPECT_EQ(std::clamp(s.ArrowPosFromX(side, variant, W - a.left), 0, room), p_clamped);
        } else {
          EXPECT_EQ(Grey(p, ax, ay - 1), -1) << "above the arrow";
          EXPECT_EQ(Grey(p, ax, ay + ah), -1) << "below the arrow";
          EXPECT_EQ(a.right, ay);
          EXPECT_EQ(a.bottom, ah);
          EXPECT_EQ(a.left, side == 1 ? 0 : W + 8);
          const bool tip_at_start = side == 1 ? variant == 0 : variant != 0;
          EXPECT_EQ(a.top, tip_at_start ? ay : ay + ah);
          EXPECT_EQ(std::clamp(s.ArrowPosFromY(side, variant, H - a.top), 0, room), p_clamped);
        }
      }
    }
    const QImage keep = s.Render(note, side, 0, room / 2);
    testsupport::TempDir out;
    keep.save(QString::fromStdString((out / "p.png").string()));
    testsupport::keep_artefact(out / "p.png", "note-render-" + std::to_string(side) + ".png");
  }
}

TEST_F(SkinnedStyle, NarrowNoteAndNoArrowSide) {
  NoteStyle& s = *style_;
  // Narrower than both borders and the arrow: the room is negative, the
  // arrow goes to position 0 and may cover the left corner.
  const QImage p = s.Render({0, 0, 24, 40}, 0, 0, 50);
  ASSERT_FALSE(p.isNull());
  EXPECT_EQ(Grey(p, 24 - 10 - 6, 40), 200);
  EXPECT_EQ(s.GetArrowRect({0, 0, 24, 40}, 0, 0, 50).right, 8);
  // A side without an arrow: no depth, the body at (0, 0).
  s.Arrows(2).arrow_pos = 0;
  const QImage q = s.Render({0, 0, 40, 40}, 2, 1, 5);
  EXPECT_EQ(q.size(), QSize(40, 40));
  EXPECT_EQ(s.GetBodyRect({0, 0, 40, 40}, 2, 1), (platform::Rect{0, 0, 40, 40}));
  EXPECT_TRUE(s.Render({0, 0, 40, 40}, 4, 0, 0).isNull());
  EXPECT_TRUE(s.Render({0, 0, 40, 40}, 0, -1, 0).isNull());
  EXPECT_EQ(s.GetMinimumSize(), (platform::Rect{0, 0, 20 + 8, 20 + 8}));
}

TEST_F(SkinnedStyle, TiledCentreAndStretchedEdges) {
  NoteStyle& s = *style_;
  // A 10 x 10 centre tiled into 25 x 15: tiles start at 0, 10, 20 across and
  // 0, 10 down; the last column and row are 5 pixels.
  const QImage p = s.Render({0, 0, 45, 35}, 0, 3, 0);
  for (int ty : {10, 20})
    for (int tx : {10, 20, 30}) EXPECT_EQ(Grey(p, tx, ty), 99) << tx << "," << ty;
  EXPECT_EQ(Grey(p, 34, 24), 100);
  EXPECT_EQ(Grey(p, 35, 24), 120) << "the right edge follows the cut tile";
  // Stretched: the centre's marked pixel grows with the area.
  s.area_mode = 0;
  const QImage q = s.Render({0, 0, 60, 60}, 0, 3, 0);
  for (int y = 10; y < 14; ++y)
    for (int x = 10; x < 14; ++x) EXPECT_EQ(Grey(q, x, y), 99);
  EXPECT_EQ(Grey(q, 14, 14), 100);
}

TEST_F(SkinnedStyle, TintMapsBlackToDarkAndWhiteToLight) {
  const NoteStyle& s = *style_;
  const QImage plain = s.Render({0, 0, 40, 40}, 0, 3, 0);
  const QImage same = s.Render({0, 0, 40, 40}, 0, 3, 0, 0, 0xFFFFFF);
  EXPECT_EQ(plain, same) << "black and white leave the skin unchanged";
  // Dark red (COLORREF 0x000000FF), light blue (0x00FF0000): grey 100 gives
  // red (255 - 100) * 255 / 255 and blue 100 * 255 / 255.
  const QImage tinted = s.Render({0, 0, 40, 40}, 0, 3, 0, 0x000000FF, 0x00FF0000);
  const QRgb c = tinted.pixel(21, 21);
  EXPECT_EQ(qRed(c), 155);
  EXPECT_EQ(qGreen(c), 0);
  EXPECT_EQ(qBlue(c), 100);
  EXPECT_EQ(qAlpha(c), 255);
  // Both terms round down on their own: grey 100 tinted from grey 100 to
  // grey 100 gives 155 * 100 / 255 = 60 plus 100 * 100 / 255 = 39, that is
  // 99, where one division of the sum would give 100.
  const QRgb g = s.Render({0, 0, 40, 40}, 0, 3, 0, 0x646464, 0x646464).pixel(21, 21);
  EXPECT_EQ(qRed(g), 99);
  EXPECT_EQ(qGreen(g), 99);
  EXPECT_EQ(qBlue(g), 99);
}
