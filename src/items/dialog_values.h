#pragma once
// The values the property dialogs exchange, as rules without a window: the
// clamps they apply on opening, the font sizes of the text dialogs, the
// unique frame label and the paste choice. The dialogs of the user
// interface call these; tests state them here.
#include <array>
#include <cstdint>
#include <string>

#include "items/event_object.h"

// Widths of the width lists: 1 to 6.
int32_t clamp_line_width(int32_t width);
// A kind chosen by radio buttons 0..last (line type 0-2, corner 0-1).
int32_t clamp_kind(int32_t kind, int32_t last);

// Text sizes are converted at a fixed 96 dots per inch, so a file gives the
// same pixel heights on every screen.
inline constexpr int kTextDpi = 96;
// The size list of the text dialogs, in points.
inline constexpr std::array<int, 16> kFontSizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The index of kFontSizes a font of this height opens on: the entry before
// the first whose size x 144 / dpi exceeds |height| (the first when it is
// the first), the last when none does.
int font_size_index_for_height(int32_t height, int dpi = kTextDpi);
// The font height of a size: size x (-144) / dpi, truncated.
int32_t font_height_for_size(int size, int dpi = kTextDpi);

// The first of "Label0", "Label1", ... that no frame label of the list
// carries (exact comparison).
std::string unique_frame_label(const EventList& events);

// The paste target as stored in "select_paste_text": 0 text box, 1 note;
// -1 (neither chosen) for anything else.
int32_t paste_choice(int32_t stored);

// Where the image dialog's preview draws a picture of (w, h) in an area of
// (area_w, area_h): wider pictures fill the width and are centred
// vertically, the others fill the height and are centred horizontally.
// Empty (all 0) when either size is not positive.
struct PreviewRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PreviewRect&) const = default;
};
PreviewRect fit_preview(int area_w, int area_h, int w, int h);
