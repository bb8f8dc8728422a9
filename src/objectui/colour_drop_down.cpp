/*
 * Computes the layout, hit results and pixels of the tool bar's drop-downs from plain numbers. For
 * a colour panel, the column and row counts feed the measured size, and the built cells are then
 * placed in that width. Measuring and placing must add the same heights, or the last cell misses
 * the panel's bottom margin.
 */
#include "objectui/colour_drop_down.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "objectui/colour_conversions.h"

namespace colours {

const std::vector<uint32_t>& DefaultPalette() {
  static const std::vector<uint32_t> palette = {
      Rgb(0, 0, 0),       Rgb(128, 0, 0),     Rgb(0, 128, 0),     Rgb(128, 128, 0),   Rgb(0, 0, 128),
      Rgb(128, 0, 128),   Rgb(0, 128, 128),   Rgb(192, 192, 192), Rgb(192, 220, 192), Rgb(166, 202, 240),
      Rgb(255, 251, 240), Rgb(160, 160, 164), Rgb(128, 128, 128), Rgb(255, 0, 0),     Rgb(0, 255, 0),
      Rgb(255, 255, 0),   Rgb(0, 0, 255),     Rgb(255, 0, 255),   Rgb(0, 255, 255),   Rgb(255, 255, 255)};
  return palette;
}

// A count of 20 gives 4 + 1 = 5 columns, and so does 16, since a perfect square also gets the
// extra one. A count of zero or less gives 1, so the result can always serve as a divisor.
int ResolveColumns(int columns, int count) {
  if (columns > 0) return columns;
  return static_cast<int>(std::sqrt(double(std::max(count, 0)))) + 1;
}

int ResolveRows(int count, int columns) {
  if (columns <= 0 || count <= 0) return 0;
  return count / columns + (count % columns ? 1 : 0);
}

// A 16 x 16 image gives cells of 17 x 17 and a text height of 51 / 2 = 25.
CellMetrics MetricsFromImageSize(int image_width, int image_height) {
  return {image_width + 1, image_height + 1, (3 * image_height + 3) / 2};
}

// A palette that repeats the current colour gets several selected cells. The custom cell is never
// marked as selected.
std::vector<PopupCell> BuildColourCells(const std::vector<uint32_t>& palette, uint32_t current, bool transparency,
                                        bool custom) {
  std::vector<PopupCell> cells;
  if (transparency) cells.push_back({PopupCell::kTransparency, current, current == kNoColour, {}});
  for (uint32_t c : palette) cells.push_back({PopupCell::kColour, c, c == current, {}});
  if (custom) cells.push_back({PopupCell::kCustom, kNoColour, false, {}});
  return cells;
}

void ArrangeColourCells(std::vector<PopupCell>& cells, const CellMetrics& m, int client_width) {
  const int line_start = 4;
  int x = line_start, y = 4;
  for (PopupCell& cell : cells) {
    if (cell.kind == PopupCell::kColour) {
      // The wrap happens before placing a cell, not after filling a row. With 17-pixel cells and a
      // width of 93, the fifth ends at 89 and fits under 97; a sixth would end at 106 and moves
      // down.
      if (x + m.cell_width >= client_width + 4) {
        x = line_start;
        y += m.cell_height;
      }
      cell.rect = {x, y, x + m.cell_width, y + m.cell_height};
      x += m.cell_width;
      continue;
    }
    // After a colour row, even a full one, x still stands to the right, so a text cell must first
    // move below that row.
    if (x > line_start) {
      x = line_start;
      y += m.cell_height;
    }
    const int h = cell.kind == PopupCell::kTransparency ? m.text_height : m.text_height - 4;
    // The rectangle is 2 pixels shorter than the step down, which leaves a gap before the next
    // cell.
    cell.rect = {x, y, x + client_width - 8, y + h - 2};
    y += h;
  }
}

// Adds up the steps ArrangeColourCells takes, plus 4 pixels at each edge. Five columns and four
// rows of 17-pixel cells with both text cells give 93 x (68 + 8 + 25 + 21) = 93 x 122.
Size MeasureColourBar(const CellMetrics& m, int columns, int rows, bool transparency, bool custom) {
  int height = rows * m.cell_height + 8;
  if (transparency) height += m.text_height;
  if (custom) height += m.text_height - 4;
  return {m.cell_width * columns + 8, height};
}

bool TransparencyTrack::SetLevelFromPoint(const platform::Rect& cell, int x, int y) {
  if (cell.right <= cell.left) return false;
  // Clamping lets a drag that leaves sideways end exactly at level 1 or 0. In a cell from 10 to
  // 110, x = 35 gives 0.75.
  const int cx = std::clamp(x, cell.left, cell.right);
  const double next = 1 - double(cx - cell.left) / double(cell.right - cell.left);
  if (cell.contains(x, y)) {
    dragging = true;
  } else if (dragging) {
    dragging = false;  // the step that leaves the cell still counts
  } else {
    return false;
  }
  level = next;
  return true;
}

uint8_t TransparencyByte(double level) {
  return static_cast<uint8_t>(std::clamp(static_cast<int>(level * 255), 0, 255));
}

std::string ColourTooltip(uint32_t colorref) {
  char text[32];
  std::snprintf(text, sizeof text, "Hex={%02X,%02X,%02X}", Red(colorref), Green(colorref), Blue(colorref));
  return text;
}

std::vector<uint32_t> TransparencyPicture(int width, int height, uint32_t colorref, double level) {
  std::vector<uint32_t> pixels;
  if (width <= 0 || height <= 0) return pixels;
  pixels.resize(size_t(width) * size_t(height));
  const int colour[3] = {Red(colorref), Green(colorref), Blue(colorref)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Squares whose row and column numbers are both even or both odd are white, so the top left
      // one is white.
      const int checker = ((y / 4) % 2 == (x / 4) % 2) ? 0xFF : 0xCC;
      uint32_t pixel = 0xFF000000;
      for (int c = 0; c < 3; ++c) {
        const int v = static_cast<int>((1 - level) * checker + level * colour[c]);
        // Red goes to bits 16-23 here, the reverse of a COLORREF. Pure red at level 0.5 over 0xCC
        // gives red 229 and green and blue 102.
        pixel |= uint32_t(v & 0xFF) << (16 - 8 * c);
      }
      pixels[size_t(y) * width + x] = pixel;
    }
  return pixels;
}

platform::Rect TransparencyInner(const platform::Rect& cell) {
  const int d = 2 * kMenuImageMargin + 3;
  return {cell.left + d, cell.top + d, cell.right - d, cell.bottom - d};
}

int TransparencyMarkerX(const platform::Rect& inner, double level) {
  return inner.left + static_cast<int>(inner.width() * (1 - level));
}

// Six rows end at 4 + 6 x 16 = 100, which leaves 4 pixels at the bottom of the 104-pixel panel.
std::vector<platform::Rect> ArrangeLineCells(int client_width, int count) {
  std::vector<platform::Rect> rects;
  const int x0 = 4;
  int y = 4;
  for (int i = 0; i < count; ++i) {
    rects.push_back({x0, y, x0 + client_width - 8, y + 16});
    y += 16;
  }
  return rects;
}

}  // namespace colours
