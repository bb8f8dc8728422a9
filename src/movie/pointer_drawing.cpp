/*
 * Turns one recorded pointer position into pixels on a target picture. ShapeOf picks the bitmaps,
 * Place gives them a scaled rectangle, and ForEachPixel walks the visible part of it while a
 * callback mixes source into target. The reported rectangle and the painted pixels come from the
 * same ShapeOf and Place steps, so a change to either step moves both. Nothing is kept between
 * calls.
 */
#include "movie/pointer_drawing.h"

#include <algorithm>
#include <cmath>

#include "imaging/bitmap.h"
#include "movie/mouse_track.h"
#include "movie/vistrel.h"

namespace {

// The pointer set's picture has its hot spot here.
constexpr int kThemeHotX = 17, kThemeHotY = 6;
// The farthest offset, 3, is also written as a literal in recorded_pointer_rect; change the two
// together, or the reported rectangle no longer covers the shadow.
constexpr int kShadowOffsets[3] = {3, 2, 1};

// The pixel loops index rows without further checks, so the stride and buffer size must hold here:
// a 32-bit picture 10 wide needs a stride of at least 40.
bool Usable(const Bitmap* b, int min_height = 1) {
  return b && (b->bits == 24 || b->bits == 32) && b->width > 0 && b->height >= min_height &&
         b->stride >= b->width * (b->bits / 8) && b->pixels.size() >= size_t(b->stride) * size_t(b->height);
}

// What is drawn for a point: a picture with alpha, or a mask and colour pair.
struct Shape {
  const Bitmap* alpha_picture = nullptr;  // 32-bit, premultiplied
  const Bitmap* masked = nullptr;         // mask above, colour below
  const Bitmap* shadow = nullptr;
  bool ibeam = false;
  int hot_x = 0, hot_y = 0;
  int width = 0, height = 0;  // page pixels
};

// The first usable source wins: the movie's pointer theme, the cursor's replacement picture, then
// the plain cursor. Otherwise width and height stay 0, which callers test before drawing. The
// Shape only borrows the bitmaps, so it must not outlive the movie or track.
Shape ShapeOf(const vistrel& movie, const track_record& track, const track_point& point) {
  Shape s;
  if (point.kind == TRACK_HIDDEN) return s;
  // A cursor index past the table (a damaged file) shows the first cursor.
  const int slot = point.cursor < track.cursor_count && point.cursor < kMaxCursors ? point.cursor : 0;
  const cursor_entry& entry = track.cursors[slot];
  if (movie.pointer_theme && Usable(movie.pointer_theme_bitmap.get()) && movie.pointer_theme_bitmap->bits == 32) {
    s.alpha_picture = movie.pointer_theme_bitmap.get();
    s.hot_x = kThemeHotX, s.hot_y = kThemeHotY;
  } else if (Usable(entry.theme_image.get()) && entry.theme_image->bits == 32) {
    s.alpha_picture = entry.theme_image.get();
    s.hot_x = entry.theme_hot_x, s.hot_y = entry.theme_hot_y;
  } else if (Usable(entry.image.get(), 2)) {
    // The minimum height of 2 asked for above leaves at least one row each for mask and colour.
    s.masked = entry.image.get();
    s.ibeam = entry.ibeam != 0;
    s.hot_x = entry.hot_x, s.hot_y = entry.hot_y;
  } else {
    return s;
  }
  // The shadow belongs to the recorded cursor's entry, even when the movie's theme supplies the
  // picture.
  if ((movie.flags & 1) && Usable(entry.shadow.get()) && entry.shadow->bits == 32) s.shadow = entry.shadow.get();
  s.width = s.alpha_picture ? s.alpha_picture->width : s.masked->width;
  // A plain 32 x 64 bitmap is a pointer 32 high, since mask and colour are stacked.
  s.height = s.alpha_picture ? s.alpha_picture->height : s.masked->height / 2;
  return s;
}

// The origin is added before truncating: origin 10, page 7 at zoom 150 gives 20.5, so 20.
int Scaled(int origin, int page, double zoom) { return static_cast<int>(std::trunc(origin + page * zoom * 0.01)); }

// Target rectangle of a picture placed with its top-left at page (px, py).
platform::Rect Place(int px, int py, int w, int h, int ox, int oy, double zoom) {
  // Size is scaled apart from the corner, so it does not change with position. The minimum of 1
  // also keeps ForEachPixel from dividing by zero.
  const int left = Scaled(ox, px, zoom), top = Scaled(oy, py, zoom);
  return {left, top, left + std::max(1, int(w * zoom * 0.01)), top + std::max(1, int(h * zoom * 0.01))};
}

// Calls f(target pixel, source column, source row) for every target pixel
// of `at` inside the target, the source picture (w x h) scaled nearest.
template <class F>
void ForEachPixel(const PointerTarget& t, const platform::Rect& at, int w, int h, F&& f) {
  const int dw = at.right - at.left, dh = at.bottom - at.top;
  // Only the loop bounds are clipped; source positions still count from the unclipped edge. With
  // left -4 and a 32-wide source drawn 16 wide, target column 0 reads source column 8.
  const int x0 = std::max(0, at.left), x1 = std::min(t.width, at.right);
  const int y0 = std::max(0, at.top), y1 = std::min(t.height, at.bottom);
  for (int y = y0; y < y1; ++y) {
    const int sy = int(int64_t(y - at.top) * h / dh);
    uint8_t* row = t.top + int64_t(y) * t.stride;
    for (int x = x0; x < x1; ++x) f(row + x * t.bytes, int(int64_t(x - at.left) * w / dw), sy);
  }
}

// Needs a 32-bit source. Colour 100 with alpha 128 over 200 gives 100 + (200 * 127 + 127) / 255 =
// 200. The cap at 255 stops wrapping when a colour exceeds its alpha, and a fourth target byte is
// left alone.
void Blend(const PointerTarget& t, const platform::Rect& at, const Bitmap& b) {
  ForEachPixel(t, at, b.width, b.height, [&](uint8_t* d, int sx, int sy) {
    const uint8_t* p = b.top_row(sy) + sx * 4;
    const int keep = 255 - p[3];
    for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::min(255, p[c] + (d[c] * keep + 127) / 255));
  });
}

}  // namespace

platform::Rect recorded_pointer_rect(const vistrel& movie, const track_record& track, const track_point& point, int x,
                                     int y, int origin_x, int origin_y, double zoom) {
  const Shape s = ShapeOf(movie, track, point);
  if (!s.width || !s.height) return {};
  platform::Rect r = Place(x - s.hot_x, y - s.hot_y, s.width, s.height, origin_x, origin_y, zoom);
  if (s.shadow) {
    // The shadow at offset 3 is enough: the nearer two lie between it and the pointer's own
    // top-left corner.
    const platform::Rect sh = Place(x - s.hot_x + 3, y - s.hot_y + 3, s.shadow->width, s.shadow->height, origin_x,
                                    origin_y, zoom);
    r = {std::min(r.left, sh.left), std::min(r.top, sh.top), std::max(r.right, sh.right),
         std::max(r.bottom, sh.bottom)};
  }
  return r;
}

platform::Rect draw_recorded_pointer(const PointerTarget& target, const vistrel& movie, const track_record& track,
                                     const track_point& point, int x, int y, int origin_x, int origin_y,
                                     double zoom) {
  if (!target.top || (target.bytes != 3 && target.bytes != 4) || zoom <= 0) return {};
  const Shape s = ShapeOf(movie, track, point);
  if (!s.width || !s.height) return {};
  const int px = x - s.hot_x, py = y - s.hot_y;
  if (s.shadow)
    for (int off : kShadowOffsets)
      Blend(target, Place(px + off, py + off, s.shadow->width, s.shadow->height, origin_x, origin_y, zoom),
            *s.shadow);
  const platform::Rect at = Place(px, py, s.width, s.height, origin_x, origin_y, zoom);
  if (s.alpha_picture) {
    Blend(target, at, *s.alpha_picture);
  } else {
    const Bitmap& b = *s.masked;
    const int bpp = b.bits / 8;
    const int h = s.height;
    // Source row sy pairs mask row sy with colour row h + sy. Mask 255 gives back the target byte
    // whatever the colour; mask 0 gives the colour. For the I-beam the mask is not read, and
    // colour 255 turns 200 into 55.
    ForEachPixel(target, at, b.width, h, [&](uint8_t* d, int sx, int sy) {
      const uint8_t* m = b.top_row(sy) + sx * bpp;
      const uint8_t* c = b.top_row(h + sy) + sx * bpp;
      // XOR the colour, AND the mask, XOR the colour again; the I-beam
      // only inverts.
      for (int k = 0; k < 3; ++k) d[k] = s.ibeam ? uint8_t(d[k] ^ c[k]) : uint8_t(((d[k] ^ c[k]) & m[k]) ^ c[k]);
    });
  }
  return recorded_pointer_rect(movie, track, point, x, y, origin_x, origin_y, zoom);
}
