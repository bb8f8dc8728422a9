/*
 * Builds pointer shapes, identifies them by content and converts them to bitmaps. make_cursor
 * brings the pixels to the full size and derives the id from them; register_cursor and find_cursor
 * then share shapes under that id through one map guarded by a mutex. The bitmap functions work on
 * the result: cursor_iconinfo_to_bitmap stacks mask over colour, and mask_bitmap_to_alpha_dib
 * reads the upper half of such a picture.
 */
#include "movie/cursor_image.h"

#include "hook/cursor_id.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// Our arrow: X outline, o fill, . transparent.
constexpr const char* kArrow[] = {
    "X...........", "XX..........", "XoX.........", "XooX........", "XoooX.......", "XooooX......",
    "XoooooX.....", "XooooooX....", "XoooooooX...", "XooooooooX..", "XoooooXXXXX.", "XooXooX.....",
    "XoX.XooX....", "XX..XooX....", "X....XooX...", ".....XooX...", "......XX....",
};

std::mutex registry_lock;
std::map<uint32_t, CursorHandle>& registry() {
  static std::map<uint32_t, CursorHandle> r;
  return r;
}

}  // namespace

bool same_cursor(const CursorHandle& a, const CursorHandle& b) {
  // Two missing cursors are equal, and a missing one differs from every real one; past this line
  // both can be dereferenced.
  if (!a || !b) return !a && !b;
  return a == b || a->id == b->id;
}

bool cursor_name_is_ibeam(std::string_view name) { return name == "xterm" || name == "text" || name == "ibeam"; }

uint32_t cursor_content_id(int32_t width, int32_t height, int32_t hot_x, int32_t hot_y,
                           const std::vector<uint32_t>& argb) {
  // The same id the input hook reports with its events.
  const size_t n = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
  // Widened to unsigned long, the type passed on to the hook's function. Pixels that a short
  // `argb` lacks count as 0, and a negative size counts as empty.
  std::vector<unsigned long> pixels(n, 0);
  for (size_t i = 0; i < n && i < argb.size(); ++i) pixels[i] = argb[i];
  return rn_cursor_content_id(static_cast<unsigned>(std::max(width, 0)), static_cast<unsigned>(std::max(height, 0)),
                              static_cast<unsigned>(hot_x), static_cast<unsigned>(hot_y), pixels.data());
}

CursorHandle make_cursor(int32_t width, int32_t height, int32_t hot_x, int32_t hot_y, std::vector<uint32_t> argb,
                         bool ibeam) {
  auto c = std::make_shared<CursorShape>();
  c->width = width;
  c->height = height;
  c->hot_x = hot_x;
  c->hot_y = hot_y;
  c->argb = std::move(argb);
  // Must come before the id is computed, so that the id describes the pixels the shape really
  // holds: missing ones become transparent, surplus ones are dropped.
  c->argb.resize(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)));
  c->ibeam = ibeam;
  c->id = cursor_content_id(width, height, hot_x, hot_y, c->argb);
  return c;
}

const CursorHandle& standard_arrow_cursor() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const CursorHandle arrow = [] {
    const int w = 12, h = static_cast<int>(std::size(kArrow));
    std::vector<uint32_t> argb(static_cast<size_t>(w * h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const char c = kArrow[y][x];
        argb[static_cast<size_t>(y * w + x)] = c == 'X' ? 0xFF000000u : c == 'o' ? 0xFFFFFFFFu : 0u;
      }
    return make_cursor(w, h, 0, 0, std::move(argb), false);
  }();
  return arrow;
}

void register_cursor(const CursorHandle& cursor) {
  // Id 0 stands for no cursor and must not become findable.
  if (!cursor || !cursor->id) return;
  std::lock_guard lock(registry_lock);
  // emplace keeps an entry that is already there, so handles given out earlier and later for one
  // id name the same object.
  registry().emplace(cursor->id, cursor);
}

CursorHandle find_cursor(uint32_t id) {
  std::lock_guard lock(registry_lock);
  auto it = registry().find(id);
  // The handle is copied under the lock and keeps the shape alive after the lock is released.
  return it == registry().end() ? nullptr : it->second;
}

BitmapHandle cursor_iconinfo_to_bitmap(const CursorShape& cursor) {
  if (cursor.width < 1 || cursor.height < 1 ||
      cursor.argb.size() < static_cast<size_t>(cursor.width) * static_cast<size_t>(cursor.height))
    return nullptr;
  // Twice the height: row y of the mask goes with row height + y of the colour picture.
  BitmapHandle b = make_bitmap(cursor.width, cursor.height * 2, 32);
  if (!b) return nullptr;
  for (int y = 0; y < cursor.height; ++y)
    for (int x = 0; x < cursor.width; ++x) {
      const uint32_t p = cursor.argb[static_cast<size_t>(y * cursor.width + x)];
      const uint32_t a = p >> 24;
      const bool covers = a >= 128;  // the mask has one bit; soft edges round
      bitmap_set_pixel(*b, x, y, covers ? 0u : 0xFFFFFFu);
      uint32_t colour = 0;
      if (covers) {
        // Undoes the premultiplication. For 0x80404040 the alpha is 128 and each channel 64 * 255
        // / 128 = 127, giving 0x807F7F7F. Alpha is at least 128 in this branch, so the division
        // can't be by zero; the cap at 255 catches channels larger than their alpha.
        auto un = [&](int shift) { return std::min<uint32_t>(255, ((p >> shift) & 255) * 255 / a); };
        colour = a << 24 | un(16) << 16 | un(8) << 8 | un(0);
      } else {
        colour = a << 24;
      }
      bitmap_set_pixel(*b, x, cursor.height + y, colour);
    }
  return b;
}

BitmapHandle copy_bitmap_to_dib(const Bitmap* bitmap) {
  if (!bitmap) return nullptr;
  return std::make_shared<Bitmap>(*bitmap);
}

BitmapHandle mask_bitmap_to_alpha_dib(const Bitmap* bitmap, uint8_t alpha) {
  if (!bitmap || bitmap->width < 1 || bitmap->height < 1 ||
      bitmap->pixels.size() < static_cast<size_t>(bitmap->stride) * static_cast<size_t>(bitmap->height))
    return nullptr;
  // Only the mask half is read: a height of 64 gives 32 rows. A height of 1 would halve to 0, so
  // at least one row is kept.
  const int rows = std::max(1, bitmap->height / 2);
  BitmapHandle out = make_bitmap(bitmap->width, rows, 32);
  if (!out) return nullptr;
  // The test for black looks at the low 24 bits, so the fourth byte of a mask pixel has no
  // influence.
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < bitmap->width; ++x)
      if ((bitmap_pixel(*bitmap, x, y) & 0xFFFFFF) == 0) bitmap_set_pixel(*out, x, y, uint32_t{alpha} << 24);
  return out;
}
