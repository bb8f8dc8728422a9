/*
 * Builds the hexagon cells of the colour dialog as flat lists and finds the one under a point by
 * testing each in turn. The same corner points define a cell's outline and its hit area. The bar
 * and field methods turn pixel positions into colour values and back, so each pair must keep using
 * the same range.
 */
#include "objectui/colour_picker_cells.h"

#include <algorithm>
#include <cmath>

namespace colours {

namespace {

constexpr double kHalfRoot3 = 0.8660254;
constexpr double kInverseRoot3 = 0.57735026;
constexpr double kDegreesPerRadian = 57.29577951308239;

}  // namespace

std::array<Point, 6> HexCell::Points(int x, int y, int size) {
  const int half = size / 2;
  // Half the length of an upright side. Size 20 gives 11 / 2 = 5, so the sides run from y - 5 to y
  // + 5.
  const int q = static_cast<int>(size * kInverseRoot3) / 2;
  return {{{x - half, y - q}, {x, y - half}, {x + half, y - q}, {x + half, y + q}, {x, y + half}, {x - half, y + q}}};
}

bool HexCell::Contains(int px, int py) const {
  // The pixel's centre against the polygon's edges.
  const double cx = px + 0.5, cy = py + 0.5;
  // Counts the edges to the right of the pixel; an odd number means inside. Corners have whole
  // coordinates and the centre ends in .5, so no corner lies level with it and the division is
  // never by zero.
  const std::array<Point, 6> p = Points();
  bool inside = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const Point& a = p[i];
    const Point& b = p[j];
    if ((a.y > cy) != (b.y > cy)) {
      const double x_cross = a.x + (cy - a.y) * (b.x - a.x) / double(b.y - a.y);
      if (cx < x_cross) inside = !inside;
    }
  }
  return inside;
}

std::vector<HexCell> BuildHoneycomb(int width, int height) {
  int left = 0, top = 0, right = width, bottom = height;
  if (width > height) {
    left += (width - height) / 2;
    right -= (width - height) / 2;
  } else {
    top += (height - width) / 2;
    bottom -= (height - width) / 2;
  }
  const int side = std::min(right - left, bottom - top);
  // The middle row holds 13 cells: the centre and six on either side.
  const int h = side / 13 + 1;
  const int cx = (left + right) / 2, cy = (top + bottom) / 2;
  std::vector<HexCell> cells;
  cells.reserve(127);
  cells.push_back({cx, cy, h, Rgb(255, 255, 255)});
  static constexpr double kDirections[6][2] = {{-0.5, kHalfRoot3}, {-1, 0},  {-0.5, -kHalfRoot3},
                                               {0.5, -kHalfRoot3}, {1, 0},   {0.5, kHalfRoot3}};
  for (int k = 1; k <= 6; ++k) {
    // Luminance falls from about 0.957 in the first ring to 0.243 in the sixth.
    const double l = (7 - k) * 0.14285714285714285 + 0.1;
    // Each ring starts at its rightmost cell and walks six sides of k steps. Truncation toward
    // zero keeps opposite steps exact negatives, so the walk returns to its start without adding
    // that cell twice.
    int x = cx + k * h, y = cy;
    for (const auto& d : kDirections) {
      const int dx = static_cast<int>(h * d[0]), dy = static_cast<int>(h * d[1]);
      for (int i = 0; i < k; ++i) {
        const int hue = static_cast<int>(std::atan2(double(y - cy), double(x - cx)) * kDegreesPerRadian);
        cells.push_back({x, y, h, hls_to_rgb_degrees(hue, l, 1)});
        x += dx;
        y += dy;
      }
    }
  }
  return cells;
}

std::vector<HexCell> BuildGreyRow(int width, int height) {
  int s = std::min(width / 13, height / 2 - 2);
  // An even size makes s / 2 exact, so greys in the same row stand exactly s apart.
  if (s % 2) ++s;
  const int cy = height / 2;
  // Rows of touching hexagons lie one and a half side lengths apart: size 20 gives 17 pixels.
  const int g = static_cast<int>(s * kInverseRoot3 * 1.5);
  const int row_a = cy - g / 2, row_b = row_a + g;
  const int x0 = (width - 13 * s) / 2;
  std::vector<HexCell> cells;
  cells.reserve(17);
  cells.push_back({x0 + s, cy, 2 * s, Rgb(255, 255, 255)});
  for (int j = 0; j < 15; ++j) {
    const int level = 240 - 15 * j;
    cells.push_back({x0 + 3 * s + j * (s / 2), j % 2 == 0 ? row_a : row_b, s, Rgb(level, level, level)});
  }
  cells.push_back({x0 + 12 * s - 1, cy, 2 * s, Rgb(0, 0, 0)});
  return cells;
}

int FindCell(const std::vector<HexCell>& cells, int x, int y) {
  for (size_t i = 0; i < cells.size(); ++i)
    if (cells[i].Contains(x, y)) return static_cast<int>(i);
  return -1;
}

double LuminanceBar::LuminanceAt(int y) const {
  const int span = bottom() - top();
  // Also keeps the clamp below from getting bounds in the wrong order. A height of 110 has a span
  // of 100, so row 30 gives 0.75.
  if (span <= 0) return 0.5;
  // Rows above or below the coloured ones would give L beyond 0..1, whose
  // grey wraps round a byte; they count as the nearest end.
  y = std::clamp(y, top(), bottom());
  return double(bottom() - y) / span;
}

int LuminanceBar::MarkerY(double l) const { return top() + static_cast<int>((bottom() - top()) * (1 - l)); }

// Inverse of HueAt and SaturationAt. Full saturation is row 0; a hue of 1 gives x = width, just
// past the last column.
Point ColourField::Marker(double h, double s) const {
  return {static_cast<int>(width * h), static_cast<int>((1 - s) * height)};
}

double StepUnit(double value, int direction) { return std::clamp(value + 0.05 * direction, 0.0, 1.0); }

}  // namespace colours
