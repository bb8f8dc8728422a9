#pragma once
// The geometry of the "Colors" dialog's controls, kept apart from their
// widgets: the hexagon cells of the honeycomb and the grey row, where a
// point falls, and the arithmetic of the luminance bar and the
// hue-saturation field (positions, markers and arrow-key steps).
#include <array>
#include <cstdint>
#include <vector>

#include "objectui/colour_conversions.h"

namespace colours {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// One hexagon: centre, size (its width) and colour.
struct HexCell {
  int x = 0, y = 0, size = 0;
  uint32_t colour = 0;
  // Corners in order: left upper, top, right upper, right lower, bottom,
  // left lower.
  std::array<Point, 6> Points() const { return Points(x, y, size); }
  static std::array<Point, 6> Points(int x, int y, int size);
  // Inside the hexagon by the even-odd rule.
  bool Contains(int px, int py) const;
};

// The honeycomb of 127 cells for a control of the given size: white in the
// middle and six rings of hues, darker outwards.
std::vector<HexCell> BuildHoneycomb(int width, int height);
// The grey row: white, fifteen greys (240 down to 30) on two zig-zag rows,
// and black.
std::vector<HexCell> BuildGreyRow(int width, int height);
// The first cell, in stored order, that holds the point; -1 when none does.
int FindCell(const std::vector<HexCell>& cells, int x, int y);

// The luminance bar of a control of the given height: its colour rows run
// from 5 pixels below the top to 5 pixels above the bottom, inclusive.
struct LuminanceBar {
  int height = 0;
  int top() const { return 5; }
  int bottom() const { return height - 5; }
  // L of a pixel row, held to 0..1 for rows past either end.
  double LuminanceAt(int y) const;
  // The row the marker points at for L.
  int MarkerY(double l) const;
};

// The hue-saturation field of the given size.
struct ColourField {
  int width = 0, height = 0;
  double HueAt(int x) const { return width > 0 ? double(x) / width : 0; }
  double SaturationAt(int y) const { return height > 0 ? 1 - double(y) / height : 0; }
  Point Marker(double h, double s) const;
};

// An arrow-key step of 0.05 held to 0..1.
double StepUnit(double value, int direction);

}  // namespace colours
