/*
 * Allocates cursor bitmaps and reduces a double-height one, mask over colour, to a paletted
 * picture. The conversion walks the upper and lower halves in step, marks a pixel transparent or
 * passes its colour to CursorPalette, and stores the index returned. The palette writes straight
 * into the surface's own entries, so nothing is copied at the end.
 */
#include "imaging/cursor_bitmaps.h"

#include <limits>

#include "imaging/bitmap.h"

BitmapHandle create_dib_section(int width, int height, int bits, uint8_t** bits_out, int* stride) {
  std::unique_ptr<Bitmap> b = make_bitmap(width, height, bits);
  if (!b) return nullptr;
  if (bits_out) *bits_out = b->pixels.data();
  if (stride) *stride = b->stride;
  return BitmapHandle(std::move(b));
}

namespace {

constexpr int kTransparent = 255;
constexpr int kCollected = 255;  // entries 0 to 254 take the cursor's colours

// The palette as it is being collected.
class CursorPalette {
 public:
  explicit CursorPalette(uint8_t* entries) : e_(entries) {
    // These fillers are never matched by index_of, which searches just the first n_ entries.
    for (int i = 0; i < 255; ++i)
      for (int c = 0; c < 4; ++c) e_[4 * i + c] = static_cast<uint8_t>(i * (c + 1));
    for (int c = 0; c < 4; ++c) e_[4 * kTransparent + c] = 0;
  }

  uint8_t index_of(uint32_t rgb) {
    const uint8_t r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
    for (int i = 0; i < n_; ++i)
      if (e_[4 * i] == r && e_[4 * i + 1] == g && e_[4 * i + 2] == b) return static_cast<uint8_t>(i);
    if (n_ < kCollected) {
      uint8_t* p = e_ + 4 * n_;
      p[0] = r;
      p[1] = g;
      p[2] = b;
      p[3] = 255;
      return static_cast<uint8_t>(n_++);
    }
    // Full: the nearest colour, so that no pixel met earlier changes colour.
    int best = 0;
    // Squared distance over the three channels; on a tie the entry met first wins.
    int best_distance = std::numeric_limits<int>::max();
    for (int i = 0; i < n_; ++i) {
      const int dr = e_[4 * i] - r, dg = e_[4 * i + 1] - g, db = e_[4 * i + 2] - b;
      const int d = dr * dr + dg * dg + db * db;
      if (d < best_distance) {
        best_distance = d;
        best = i;
      }
    }
    return static_cast<uint8_t>(best);
  }

 private:
  uint8_t* e_;
  int n_ = 0;
};

}  // namespace

ImageSurface* cursor_bitmap_to_image8(const Bitmap* bitmap, int mode) {
  if (!bitmap || bitmap->width < 1 || bitmap->height < 2) return nullptr;
  if (bitmap->pixels.size() < static_cast<size_t>(bitmap->stride) * static_cast<size_t>(bitmap->height))
    return nullptr;
  const int w = bitmap->width;
  // An odd height loses its last row: 65 rows give a 32-row picture.
  const int h = bitmap->height / 2;
  ImageSurface* s = surface_alloc(w, h, 8, 256, 1, 2, 3);
  if (!s) return nullptr;
  CursorPalette palette(s->palette());
  for (int y = 0; y < h; ++y) {
    uint8_t* out = s->row(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t mask = bitmap_pixel(*bitmap, x, y) & 0xFFFFFF;
      // The colour of row y lies h rows below its mask.
      const uint32_t colour = bitmap_pixel(*bitmap, x, h + y) & 0xFFFFFF;
      const bool transparent = mode ? colour == 0 : mask != 0;
      out[x] = transparent ? kTransparent : palette.index_of(colour);
    }
  }
  return s;
}
