#pragma once
// What the tool bar's drop-downs compute without a widget: the colour
// panel's grid, cells and size, the transparency slider's level and picture,
// the cells' tool tips, the line-width panel, and the hold of the
// note/colourful-note switch button.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rect.h"

namespace colours {

// "No colour chosen yet" of a colour drop-down.
inline constexpr uint32_t kNoColour = 0xFFFFFFFF;

// The system's stock default palette: the 20 colours a drop-down made
// without a palette offers.
const std::vector<uint32_t>& DefaultPalette();

// Cells per row: -1 asks for the integer square root of the count plus one.
int ResolveColumns(int columns, int count);
// Rows for count cells in columns (a part row counts).
int ResolveRows(int count, int columns);

// Cell sizes from the menu image size (w x h).
struct CellMetrics {
  int cell_width = 0, cell_height = 0, text_height = 0;
};
CellMetrics MetricsFromImageSize(int image_width, int image_height);
// The pictures of our menus are 16 x 16 with a 1-pixel margin.
inline constexpr int kMenuImageSize = 16;
inline constexpr int kMenuImageMargin = 1;

struct PopupCell {
  enum Kind { kColour, kTransparency, kCustom };
  Kind kind = kColour;
  uint32_t colour = kNoColour;  // the transparency cell: the colour when opened
  bool selected = false;
  platform::Rect rect;
};

// The cells of one opening, in order: the transparency cell (when it is
// on), one per palette colour, the custom cell (when it is on).
std::vector<PopupCell> BuildColourCells(const std::vector<uint32_t>& palette, uint32_t current, bool transparency,
                                        bool custom);
// Places the cells in a panel of the given width (lines start 4 pixels in).
void ArrangeColourCells(std::vector<PopupCell>& cells, const CellMetrics& m, int client_width);
struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};
Size MeasureColourBar(const CellMetrics& m, int columns, int rows, bool transparency, bool custom);

// The transparency slider: opaque at the left edge, clear at the right.
struct TransparencyTrack {
  double level = 1.0;
  bool dragging = false;
  // One step of a drag at (x, y) over the cell: true when it counts (inside
  // the cell, or the first step out of it, which ends the drag). A cell
  // without width changes nothing.
  bool SetLevelFromPoint(const platform::Rect& cell, int x, int y);
};
// The transparency byte of a level: truncated toward zero.
uint8_t TransparencyByte(double level);

// "Hex={RR,GG,BB}" for a colour cell.
std::string ColourTooltip(uint32_t colorref);

// The slider's picture at w x h (0xFFRRGGBB, rows top down): a checkerboard
// of 4-pixel squares, white and 0xCCCCCC, with the colour laid over it at
// the level's strength.
std::vector<uint32_t> TransparencyPicture(int width, int height, uint32_t colorref, double level);
// The slider's inner rectangle in a cell, and where its marker line stands.
platform::Rect TransparencyInner(const platform::Rect& cell);
int TransparencyMarkerX(const platform::Rect& inner, double level);

// The line-width panel: six rows of widths 1 to 6.
inline constexpr int kLineCellCount = 6;
inline constexpr Size kLineBarSize{60, 2 * (4 + 8 * kLineCellCount)};
std::vector<platform::Rect> ArrangeLineCells(int client_width, int count = kLineCellCount);

// Press-and-hold of the switch button: a press arms it; the hold timer
// opens the menu when still armed; a release says whether the menu took
// over (so the release sends no command).
struct SwitchHold {
  static constexpr int kHoldMs = 250;
  bool armed = false, opened_by_hold = false;
  void Press() {
    armed = true;
    opened_by_hold = false;
  }
  // True when the menu is to open now.
  bool HoldTimer() {
    if (!armed) return false;
    armed = false;
    opened_by_hold = true;
    return true;
  }
  bool Release() {
    armed = false;
    return opened_by_hold;
  }
};

}  // namespace colours
