#pragma once
// Pointer pictures of a recording. A cursor handle names one pointer shape:
// its ARGB picture and hot spot, with an id derived from the picture's
// content (0 means no cursor), so the same shape shown by several programs
// is one cursor. The recorder registers every shape it sees; input events
// that carry only the id find the shape in the registry.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "imaging/dib.h"

struct CursorShape {
  uint32_t id = 0;
  int32_t width = 0, height = 0;
  int32_t hot_x = 0, hot_y = 0;
  std::vector<uint32_t> argb;  // premultiplied 0xAARRGGBB, rows top-down
  bool ibeam = false;          // the text (I-beam) pointer
};
using CursorHandle = std::shared_ptr<const CursorShape>;

// Same shape: both null, or the same id.
bool same_cursor(const CursorHandle& a, const CursorHandle& b);
// True for the names X cursor themes give the text pointer.
bool cursor_name_is_ibeam(std::string_view name);
// A content id for a picture and hot spot, the one the input hook reports
// for the same shape; never 0.
uint32_t cursor_content_id(int32_t width, int32_t height, int32_t hot_x, int32_t hot_y,
                           const std::vector<uint32_t>& argb);
// A shape made from a picture, with its content id.
CursorHandle make_cursor(int32_t width, int32_t height, int32_t hot_x, int32_t hot_y, std::vector<uint32_t> argb,
                         bool ibeam);
// The standard arrow (our own picture, hot spot 0, 0); always available.
const CursorHandle& standard_arrow_cursor();

// The program-wide registry of shapes seen while recording. Thread-safe.
void register_cursor(const CursorHandle& cursor);
CursorHandle find_cursor(uint32_t id);

// One 32-bit bitmap twice the cursor's height: the AND mask above (black
// where the pointer covers the screen, white elsewhere) and the colour
// picture below (un-premultiplied, 0 where the mask is white; the fourth
// byte keeps the pointer's alpha). Null for an empty shape.
BitmapHandle cursor_iconinfo_to_bitmap(const CursorShape& cursor);
// A new bitmap of the same size holding a copy of the bitmap.
BitmapHandle copy_bitmap_to_dib(const Bitmap* bitmap);
// A 32-bit picture of the mask (the upper half of a cursor picture): black
// mask pixels become colour 0 with the given alpha, every other pixel fully
// transparent. Null for no bitmap.
BitmapHandle mask_bitmap_to_alpha_dib(const Bitmap* bitmap, uint8_t alpha);
