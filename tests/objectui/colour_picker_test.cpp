// The colour arithmetic and geometry of the "Colors" dialog and of the tool
// bar's drop-downs, against values worked out by hand.
#include <gtest/gtest.h>

#include "objectui/colour_conversions.h"
#include "objectui/colour_drop_down.h"
#include "objectui/colour_picker_cells.h"

using namespace colours;

namespace {

std::string Name(uint32_t c) { return ColourTooltip(c); }

}  // namespace

TEST(ColourConversions, FieldsOfPureRedAndATypedHue) {
  // r = 255 x (1/255): max 1, min 0, L = 0.5, d = 1; S = d / (2 - 1) = 1.
  const Hls red = rgb_to_hls(Rgb(255, 0, 0));
  EXPECT_EQ(unit_to_field(red.h), 0);
  EXPECT_EQ(unit_to_field(red.s), 255);
  EXPECT_EQ(unit_to_field(red.l), 128);  // trunc(127.5 + 0.5)
  // A typed 0 is the middle of its step, not 0; 255 is held to 1.
  EXPECT_DOUBLE_EQ(field_to_unit(0), 0.5 / 255);
  EXPECT_DOUBLE_EQ(field_to_unit(255), 1.0);
  EXPECT_EQ(unit_to_field(1.0), 255);
  // Blue-green: g = b = 1, r = 0 -> H = (4 + (0 - 1)) / 6 = 0.5 -> field 128.
  EXPECT_EQ(unit_to_field(rgb_to_hls(Rgb(0, 255, 255)).h), 128);
  // A negative hue turns round: magenta, r = b = 1 -> H = (0 - 1) / 6 + 1.
  EXPECT_DOUBLE_EQ(rgb_to_hls(Rgb(255, 0, 255)).h, 5.0 / 6);
}

TEST(ColourConversions, GreysAndTheUnitFormBack) {
  // S = 0: trunc(L x 255) in all three channels.
  EXPECT_EQ(hls_to_rgb_unit(0.3, 0.5, 0), Rgb(127, 127, 127));
  EXPECT_EQ(hls_to_rgb_unit(0.9, 1.0, 0), Rgb(255, 255, 255));
  EXPECT_EQ(hls_to_rgb_degrees(200, 0.5, 0), Rgb(127, 127, 127));
  // L 0.25, S 1: m2 = 0.5, m1 = 0; hue 0 is red: trunc(255 x 0.5) = 127.
  EXPECT_EQ(hls_to_rgb_unit(0, 0.25, 1), Rgb(127, 0, 0));
  // Hue 1/3 is green; 1/12 is half way up from red to yellow: green =
  // m1 + (m2 - m1) x 6 x (1/12) = 0.5 at L 0.5, S 1 -> 127.
  EXPECT_EQ(hls_to_rgb_unit(1.0 / 3, 0.5, 1), Rgb(0, 255, 0));
  EXPECT_EQ(hls_to_rgb_unit(1.0 / 12, 0.5, 1), Rgb(255, 127, 0));
}

TEST(ColourConversions, AGridOfColoursComesBackWithinOne) {
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        const Hls hls = rgb_to_hls(Rgb(r, g, b));
        const uint32_t back = hls_to_rgb_unit(hls.h, hls.l, hls.s);
        ASSERT_LE(std::abs(Red(back) - r), 1) << r << "," << g << "," << b;
        ASSERT_LE(std::abs(Green(back) - g), 1) << r << "," << g << "," << b;
        ASSERT_LE(std::abs(Blue(back) - b), 1) << r << "," << g << "," << b;
      }
}

TEST(ColourPickerCells, HoneycombOfAStandardPage) {
  // 215 x 161: the square is x 27..188, side 161; h = 161 / 13 + 1 = 13; the
  // centre is (107, 80).
  const std::vector<HexCell> cells = BuildHoneycomb(215, 161);
  ASSERT_EQ(cells.size(), 127u);
  EXPECT_EQ(cells[0].x, 107);
  EXPECT_EQ(cells[0].y, 80);
  EXPECT_EQ(cells[0].size, 13);
  EXPECT_EQ(cells[0].colour, Rgb(255, 255, 255));
  // Ring 1 starts at (cx + h, cy), hue 0: L = 6/7 + 0.1 = 0.957142...; in
  // single precision m2 = L + 1 - L = 1 and m1 = 2L - 1 = 0.9142857, so red
  // = 255 and green = blue = trunc(255 x 0.9142857) = 233.
  EXPECT_EQ(cells[1].x, 120);
  EXPECT_EQ(cells[1].y, 80);
  EXPECT_EQ(cells[1].colour, Rgb(255, 233, 233)) << Name(cells[1].colour);
  // Its first step is (trunc(-6.5), trunc(11.258)) = (-6, 11).
  EXPECT_EQ(cells[2].x, 114);
  EXPECT_EQ(cells[2].y, 91);
  // Ring 6 starts after 1 + 6 x (1 + 2 + 3 + 4 + 5) = 91 cells at (cx + 6h,
  // cy): L = 1/7 + 0.1 = 0.242857, m2 = 2L = 0.4857143, m1 = 0: red =
  // trunc(123.857) = 123.
  EXPECT_EQ(cells[91].x, 107 + 78);
  EXPECT_EQ(cells[91].y, 80);
  EXPECT_EQ(cells[91].colour, Rgb(123, 0, 0)) << Name(cells[91].colour);
  // No cell is pure red (no ring has L = 0.5).
  for (const HexCell& c : cells) EXPECT_NE(c.colour, Rgb(255, 0, 0));
}

TEST(ColourPickerCells, GreyRowOfAStandardPage) {
  // 215 x 42: s = min(16, 19) = 16; cy = 21; g = trunc(16 x 0.57735 x 1.5)
  // = 13; row A at 21 - 6 = 15, row B at 28; x0 = (215 - 208) / 2 = 3.
  const std::vector<HexCell> cells = BuildGreyRow(215, 42);
  ASSERT_EQ(cells.size(), 17u);
  EXPECT_EQ(cells[0].colour, Rgb(255, 255, 255));
  EXPECT_EQ(cells[0].x, 19);
  EXPECT_EQ(cells[0].y, 21);
  EXPECT_EQ(cells[0].size, 32);
  for (int j = 0; j < 15; ++j) {
    const HexCell& c = cells[1 + j];
    const int level = 240 - 15 * j;
    EXPECT_EQ(c.colour, Rgb(level, level, level)) << j;
    EXPECT_EQ(c.x, 51 + 8 * j) << j;
    EXPECT_EQ(c.y, j % 2 ? 28 : 15) << j;
    EXPECT_EQ(c.size, 16) << j;
  }
  EXPECT_EQ(cells[16].colour, Rgb(0, 0, 0));
  EXPECT_EQ(cells[16].x, 194);
  EXPECT_EQ(cells[16].size, 32);
  // An odd size is made even: 13 x 14 wide, 60 high -> min(14, 28) = 14.
  EXPECT_EQ(BuildGreyRow(182, 60)[1].size, 14);
  EXPECT_EQ(BuildGreyRow(195, 60)[1].size, 16);
}

TEST(ColourPickerCells, HexagonCornersAndHits) {
  // Size 13: half 6, q = trunc(7.5055) / 2 = 3.
  const auto p = HexCell::Points(50, 40, 13);
  const std::array<Point, 6> want = {{{44, 37}, {50, 34}, {56, 37}, {56, 43}, {50, 46}, {44, 43}}};
  EXPECT_EQ(p, want);
  const std::vector<HexCell> cells = BuildHoneycomb(215, 161);
  EXPECT_EQ(FindCell(cells, 107, 80), 0);
  EXPECT_EQ(FindCell(cells, 120, 80), 1);
  // Between the rings' rows, left of the centre cell's top corner and under
  // the upper row: no hexagon holds it. So do the square's empty corners.
  EXPECT_EQ(FindCell(cells, 100, 75), -1);
  EXPECT_EQ(FindCell(cells, 113, 80), -1);  // between the centre and the first ring cell
  EXPECT_EQ(FindCell(cells, 2, 2), -1);
  EXPECT_EQ(FindCell(cells, 212, 158), -1);
}

TEST(ColourPickerCells, BarFieldAndKeySteps) {
  const LuminanceBar bar{115};  // rows 5 .. 110
  EXPECT_DOUBLE_EQ(bar.LuminanceAt(5), 1.0);
  EXPECT_DOUBLE_EQ(bar.LuminanceAt(110), 0.0);
  EXPECT_DOUBLE_EQ(bar.LuminanceAt(0), 1.0);  // above the colours: still white, not wrapped
  EXPECT_DOUBLE_EQ(bar.LuminanceAt(114), 0.0);
  EXPECT_EQ(bar.MarkerY(0.5), 5 + 52);
  const ColourField field{189, 115};
  EXPECT_EQ(field.Marker(0.5, 0.5), (Point{94, 57}));
  EXPECT_DOUBLE_EQ(field.SaturationAt(0), 1.0);
  // Steps of 0.05 stop at the ends.
  EXPECT_DOUBLE_EQ(StepUnit(0.98, 1), 1.0);
  EXPECT_DOUBLE_EQ(StepUnit(1.0, 1), 1.0);
  EXPECT_DOUBLE_EQ(StepUnit(0.02, -1), 0.0);
  EXPECT_NEAR(StepUnit(0.5, -1), 0.45, 1e-12);
}

TEST(ColourDropDown, GridCellsAndSize) {
  EXPECT_EQ(ResolveColumns(-1, 20), 5);
  EXPECT_EQ(ResolveRows(20, 5), 4);
  EXPECT_EQ(ResolveColumns(-1, 16), 5);  // integer square root 4, plus one
  EXPECT_EQ(ResolveRows(16, 5), 4);
  EXPECT_EQ(ResolveColumns(3, 20), 3);
  EXPECT_EQ(ResolveRows(0, 5), 0);
  ASSERT_EQ(DefaultPalette().size(), 20u);

  const CellMetrics m = MetricsFromImageSize(16, 16);
  EXPECT_EQ(m.cell_width, 17);
  EXPECT_EQ(m.text_height, 25);  // (3 x 16 + 3) / 2
  // 5 x 17 + 8 wide; 4 x 17 + 25 + 21 + 8 high.
  const Size size = MeasureColourBar(m, 5, 4, true, true);
  EXPECT_EQ(size, (Size{93, 122}));
  EXPECT_EQ(MeasureColourBar(m, 5, 4, false, false), (Size{93, 76}));

  std::vector<PopupCell> cells = BuildColourCells(DefaultPalette(), kNoColour, true, true);
  ASSERT_EQ(cells.size(), 22u);
  EXPECT_TRUE(cells[0].selected);  // nothing chosen: the transparency cell
  ArrangeColourCells(cells, m, size.width);
  EXPECT_EQ(cells[0].rect, (platform::Rect{4, 4, 89, 27}));
  EXPECT_EQ(cells[1].rect, (platform::Rect{4, 29, 21, 46}));
  EXPECT_EQ(cells[5].rect, (platform::Rect{72, 29, 89, 46}));
  EXPECT_EQ(cells[6].rect, (platform::Rect{4, 46, 21, 63}));
  EXPECT_EQ(cells[20].rect, (platform::Rect{72, 80, 89, 97}));
  EXPECT_EQ(cells[21].rect, (platform::Rect{4, 97, 89, 116}));

  cells = BuildColourCells(DefaultPalette(), Rgb(255, 0, 0), true, false);
  EXPECT_FALSE(cells[0].selected);
  EXPECT_TRUE(cells[1 + 13].selected);
  EXPECT_EQ(ColourTooltip(Rgb(255, 128, 0)), "Hex={FF,80,00}");
}

TEST(ColourDropDown, TransparencyDragLevelsAndBytes) {
  const platform::Rect cell{0, 0, 100, 20};
  TransparencyTrack t;
  struct Step {
    int x, y;
    bool counts;
    double level;
    int byte;
  } steps[] = {
      {-30, 5, false, 1.0, 255},  // outside, no drag yet: nothing
      {0, 5, true, 1.0, 255},     // the left edge: opaque
      {50, 5, true, 0.5, 127},    // trunc(127.5)
      {75, 5, true, 0.25, 63},
      {300, 5, true, 0.0, 0},     // out past the right edge: clear, and the drag ends
      {40, 50, false, 0.0, 0},    // outside again, not dragging
      {10, 10, true, 0.9, 229},   // back in
      {-50, 10, true, 1.0, 255},  // out past the left edge
  };
  for (const Step& s : steps) {
    EXPECT_EQ(t.SetLevelFromPoint(cell, s.x, s.y), s.counts) << s.x;
    EXPECT_DOUBLE_EQ(t.level, s.level) << s.x;
    EXPECT_EQ(TransparencyByte(t.level), s.byte) << s.x;
  }
  // A cell without width leaves the level as it was.
  t.level = 0.5;
  EXPECT_FALSE(t.SetLevelFromPoint({10, 0, 10, 20}, 10, 5));
  EXPECT_DOUBLE_EQ(t.level, 0.5);
}

TEST(ColourDropDown, TransparencyPicture) {
  // Level 0.5 of red over the checkerboard: a white square gives
  // (255 + 255) / 2 = 255, 127, 127; a grey one (204 + 255) / 2 = 229, 102, 102.
  const auto px = TransparencyPicture(12, 8, Rgb(255, 0, 0), 0.5);
  ASSERT_EQ(px.size(), 96u);
  EXPECT_EQ(px[0], 0xFFFF7F7Fu);
  EXPECT_EQ(px[4], 0xFFE56666u);          // x 4, y 0
  EXPECT_EQ(px[4 * 12 + 4], 0xFFFF7F7Fu);  // x 4, y 4: both odd
  EXPECT_EQ(px[4 * 12 + 0], 0xFFE56666u);
  // Nothing chosen: white over the board; level 0 shows the board alone.
  EXPECT_EQ(TransparencyPicture(8, 1, kNoColour, 1.0)[4], 0xFFFFFFFFu);
  EXPECT_EQ(TransparencyPicture(8, 1, Rgb(0, 0, 0), 0.0)[4], 0xFFCCCCCCu);
  EXPECT_TRUE(TransparencyPicture(0, 5, 0, 1).empty());
  // The marker: inner rectangle 5 pixels in; level 1 at its left, 0 at its right.
  const platform::Rect inner = TransparencyInner({4, 4, 89, 27});
  EXPECT_EQ(inner, (platform::Rect{9, 9, 84, 22}));
  EXPECT_EQ(TransparencyMarkerX(inner, 1.0), 9);
  EXPECT_EQ(TransparencyMarkerX(inner, 0.0), 84);
  EXPECT_EQ(TransparencyMarkerX(inner, 0.5), 46);
}

TEST(LineDropDown, PanelAndRows) {
  EXPECT_EQ(kLineBarSize, (Size{60, 104}));
  const auto rows = ArrangeLineCells(kLineBarSize.width);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (platform::Rect{4, 4, 56, 20}));
  EXPECT_EQ(rows[5], (platform::Rect{4, 84, 56, 100}));
}

TEST(SwitchButton, PressReleaseAgainstHold) {
  SwitchHold s;
  // A short click: the release comes first, the timer then opens nothing.
  s.Press();
  EXPECT_FALSE(s.Release());
  EXPECT_FALSE(s.HoldTimer());
  // A hold: the timer opens the menu and the release is the menu's.
  s.Press();
  EXPECT_TRUE(s.HoldTimer());
  EXPECT_TRUE(s.Release());
  // The next press starts afresh.
  s.Press();
  EXPECT_FALSE(s.opened_by_hold);
}
