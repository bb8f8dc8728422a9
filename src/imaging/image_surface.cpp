/*
 * Builds images as single malloc blocks and fills, copies, scales and recolours them. Every new
 * block comes either from surface_alloc_block, which checks the sizes and writes the header, or
 * from surface_copy, which duplicates an existing block. Code that has to understand colours turns
 * the three masks into a Layout and then goes pixel by pixel through load_pixel and store_pixel,
 * while 8-bit pixels are looked up in the palette instead. Functions that make a new image leave
 * the source alone and hand the result to the caller to free. The only shared state is the
 * recorded screen masks, kept under a mutex.
 */
#include "imaging/image_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/palette.h"
#include "imaging/pixel_access.h"

using namespace imaging_detail;

namespace imaging_detail {

// The shift and width are worked out once here, so that pixel loops need not scan the mask again.
// An empty mask gives shift 0 and width 0.
Channel make_channel(uint32_t mask) {
  Channel c;
  c.mask = mask;
  c.shift = mask_shift(mask);
  c.width = mask_width(mask);
  return c;
}

// Alpha has no mask in the header, so it is deduced: in a 32-bit pixel, the bits no colour claims
// count as alpha if they are exactly eight in one run. Masks 0xFF, 0xFF00 and 0xFF0000 leave
// 0xFF000000, which shifted down by 24 is 0xFF, so alpha is the top byte. Scattered spare bits, or
// more or fewer than eight, mean no alpha.
Layout make_layout(int bits, uint32_t red, uint32_t green, uint32_t blue) {
  Layout l;
  l.red = make_channel(red);
  l.green = make_channel(green);
  l.blue = make_channel(blue);
  if (bits == 32) {
    const uint32_t rest = ~(red | green | blue);
    if (std::popcount(rest) == 8 && (rest >> mask_shift(rest)) == 0xFF) {
      l.alpha = make_channel(rest);
      l.has_alpha = true;
    }
  }
  return l;
}

}  // namespace imaging_detail

// countr_zero of 0 would be 32, and shifting a 32-bit value by that is undefined, hence the
// separate answer for an empty mask.
int mask_shift(uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }

// Measures from the lowest to the highest set bit, so a gap inside a mask counts as part of it.
// For 0x07E0 this is 32 - 21 - 5 = 6.
int mask_width(uint32_t mask) { return mask ? 32 - std::countl_zero(mask) - std::countr_zero(mask) : 0; }

// Must stay the counterpart of malloc, calloc and realloc: the JPEG buffers are released through
// here as well as the surfaces.
void surface_free(void* block) { std::free(block); }

namespace imaging_detail {

// With clear false, the palette, the pixels and the row padding hold whatever malloc returned, so
// the caller has to write all of them.
ImageSurface* surface_alloc_block(int width, int height, int bits, int palette_entries, int pitch,
                                  uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask, bool clear) {
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  // The header holds 16-bit sizes: anything larger cannot be described.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return nullptr;
  if (palette_entries < 0 || palette_entries > 0xFFFF) return nullptr;
  // The smallest pitch that holds a row: 3 pixels of 24 bits need 9 bytes. A smaller pitch would
  // let the end of one row run into the next, and the last row past the pixel area.
  const uint64_t row_bytes = (uint64_t(width) * bits + 7) / 8;
  if (pitch < 0 || uint64_t(pitch) < row_bytes || pitch > 0xFFFF) return nullptr;
  // The header is filled in on the stack first because block_size() needs the palette size, masks,
  // pitch and height before there is a block to put them in.
  ImageSurface h{};
  h.bits = uint8_t(bits);
  h.palette_entries = uint16_t(palette_entries);
  h.width = uint16_t(width);
  h.height = uint16_t(height);
  h.pitch = uint16_t(pitch);
  h.red_mask = red_mask;
  h.green_mask = green_mask;
  h.blue_mask = blue_mask;
  // Cleared, so that row padding never carries stray memory into project
  // files; fresh pages of large blocks come cleared at no cost.
  void* block = clear ? std::calloc(1, h.block_size()) : std::malloc(h.block_size());
  if (!block) return nullptr;
  auto* s = static_cast<ImageSurface*>(block);
  *s = h;
  // The four spare bytes after the last row are part of the block and are copied with it, so they
  // are set even when the rest is left to the caller.
  if (!clear) std::memset(s->data() + h.raw_size(), 0, 4);
  return s;
}

}  // namespace imaging_detail

ImageSurface* surface_alloc_pitch(int width, int height, int bits, int palette_entries, int pitch,
                                  uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask) {
  return surface_alloc_block(width, height, bits, palette_entries, pitch, red_mask, green_mask, blue_mask, true);
}

// Works out the rounded pitch and leaves the checks of depth, height and palette size to
// surface_alloc_block. The block comes back cleared, so palette and pixels are all zero.
ImageSurface* surface_alloc(int width, int height, int bits, int palette_entries, uint32_t red_mask,
                            uint32_t green_mask, uint32_t blue_mask) {
  if (width <= 0 || width > 0xFFFF) return nullptr;
  // Adding 3 and dropping the two low bits rounds up to a multiple of 4: 5 pixels of 24 bits are
  // 15 bytes, 15 + 3 = 18, and the pitch is 16.
  const int64_t pitch = ((int64_t(width) * bits / 8) + 3) & ~int64_t(3);
  // The pitch limit is reached before the width limit at higher depths: a 32-bit surface can be at
  // most 16383 pixels wide, with a pitch of 65532.
  if (pitch > 0xFFFF) return nullptr;
  return surface_alloc_pitch(width, height, bits, palette_entries, int(pitch), red_mask, green_mask, blue_mask);
}

// An 8-bit surface gets a full palette of 256 entries, all zero until the caller fills them. Other
// depths get none, so their pixels follow the header directly.
ImageSurface* surface_create(int width, int height, int bits, uint32_t red_mask, uint32_t green_mask,
                             uint32_t blue_mask) {
  return surface_alloc(width, height, bits, bits == 8 ? 256 : 0, red_mask, green_mask, blue_mask);
}

// Header, palette, rows with their padding and the spare bytes go over in one piece, so pitch and
// masks stay identical. The caller owns the copy.
ImageSurface* surface_copy(const ImageSurface* surface) {
  if (!surface) return nullptr;
  const size_t size = surface->block_size();
  void* block = std::malloc(size);
  if (!block) return nullptr;
  std::memcpy(block, surface, size);
  return static_cast<ImageSurface*>(block);
}

// The value is a finished pixel in the surface's own layout, or a palette index at 8 bits. It is
// not converted from any common colour form.
void surface_fill_rect(ImageSurface* surface, int x, int y, int width, int height, uint32_t value) {
  if (!surface) return;
  // Standard clipping: what lies left of or above the surface is cut off.
  if (x < 0) {
    // The offset is negative, so adding it shortens the rectangle: x = -3 with width 10 leaves 7
    // pixels starting at column 0.
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  width = std::min(width, int(surface->width) - x);
  height = std::min(height, int(surface->height) - y);
  // A rectangle wholly outside ends up with a width or height of 0 or less, and must stop here
  // before that is cast to size_t for memset.
  if (width <= 0 || height <= 0) return;
  const int bytes = surface->bytes_per_pixel();
  for (int row = y; row < y + height; ++row) {
    uint8_t* p = surface->row(row);
    if (bytes == 1) {
      std::memset(p + x, int(value & 0xFF), size_t(width));
    } else {
      for (int i = x; i < x + width; ++i) store_pixel(p, i, bytes, value);
    }
  }
}

namespace {

// Colours on their way between two pixel layouts, in the byte order of a palette entry.
struct Rgb {
  uint8_t r, g, b;
};

// Reads a palette entry; indices past the palette read as black.
Rgb palette_color(const ImageSurface* s, uint32_t index) {
  // Pixel values are not checked against the palette size when they are stored, so an index can
  // exceed a short palette. Without this test the read would land in the pixel rows.
  if (index >= s->palette_entries) return {0, 0, 0};
  const uint8_t* p = s->palette() + index * s->palette_entry_size();
  return {p[0], p[1], p[2]};
}

}  // namespace

// Picks one of three ways after clipping: raw rows for equal layouts, bare indices between 8-bit
// surfaces, or conversion of each pixel. Rows are copied with memcpy, so the two areas must not
// overlap in memory.
void surface_blit(ImageSurface* dest, int dx, int dy, const ImageSurface* source, int sx, int sy, int width,
                  int height) {
  if (!dest || !source) return;
  // Standard clipping: an origin moved in on one side moves the other with it.
  imaging_detail::clip_copy_axis(dx, sx, width);
  imaging_detail::clip_copy_axis(dy, sy, height);
  // The rectangle has to fit both surfaces, so the smaller remainder wins: 50 wanted, 30 left in
  // the source and 20 in the destination gives 20.
  width = std::min({width, int(source->width) - sx, int(dest->width) - dx});
  height = std::min({height, int(source->height) - sy, int(dest->height) - dy});
  if (width <= 0 || height <= 0) return;

  const int sb = source->bytes_per_pixel();
  const int db = dest->bytes_per_pixel();
  if (source->bits == dest->bits && source->red_mask == dest->red_mask && source->green_mask == dest->green_mask &&
      source->blue_mask == dest->blue_mask) {
    // The destination takes over the source's palette along with the pixels, which also changes
    // how its pixels outside the rectangle look. Equal masks mean equal entry sizes, so the byte
    // offsets agree, and the smaller count keeps both palettes within bounds.
    const size_t entries = std::min(source->palette_entries, dest->palette_entries);
    std::memcpy(dest->palette(), source->palette(), entries * source->palette_entry_size());
    for (int y = 0; y < height; ++y)
      std::memcpy(dest->row(dy + y) + size_t(dx) * db, source->row(sy + y) + size_t(sx) * sb, size_t(width) * sb);
    return;
  }
  // Two 8-bit surfaces come here when their masks differ, as when one palette has alpha bytes and
  // the other has not. The indices go over unchanged and the destination keeps its own palette.
  if (dest->bits == 8) {
    if (source->bits != 8) return;  // an 8-bit destination only takes indices
    for (int y = 0; y < height; ++y)
      std::memcpy(dest->row(dy + y) + dx, source->row(sy + y) + sx, size_t(width));
    return;
  }
  const Layout sl = make_layout(source->bits, source->red_mask, source->green_mask, source->blue_mask);
  const Layout dl = make_layout(dest->bits, dest->red_mask, dest->green_mask, dest->blue_mask);
  // Alpha is carried over only when both layouts have room for it.
  const bool move_alpha = sl.has_alpha && dl.has_alpha;
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = source->row(sy + y);
    uint8_t* dst = dest->row(dy + y);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = load_pixel(src, sx + x, sb);
      Rgb c;
      // An 8-bit pixel is an index, so its colour comes from the palette and the source's masks
      // play no part.
      if (sb == 1) {
        c = palette_color(source, p);
      } else {
        c = {sl.red.get(p), sl.green.get(p), sl.blue.get(p)};
      }
      uint32_t out = dl.red.put(c.r) | dl.green.put(c.g) | dl.blue.put(c.b);
      if (move_alpha) out |= dl.alpha.put(sl.alpha.get(p));
      store_pixel(dst, dx + x, db, out);
    }
  }
}

namespace {

// Gives the resizers an empty target with the source's depth, masks and palette. As masks and
// entry count match, both palettes have the same byte size and one memcpy is enough. Null when the
// new size does not fit the header.
ImageSurface* same_layout(const ImageSurface* s, int width, int height) {
  ImageSurface* d = surface_alloc(width, height, s->bits, s->palette_entries, s->red_mask, s->green_mask, s->blue_mask);
  if (d) std::memcpy(d->palette(), s->palette(), s->palette_bytes());
  return d;
}

}  // namespace

// Moves whole pixels without looking inside them, so it works for every depth, and palette indices
// stay valid.
ImageSurface* surface_resize_nearest(const ImageSurface* surface, int width, int height) {
  if (!surface || width <= 0 || height <= 0) return nullptr;
  if (width == surface->width && height == surface->height) return surface_copy(surface);
  ImageSurface* d = same_layout(surface, width, height);
  if (!d) return nullptr;
  // Source pixels per destination pixel. Going from 4 columns to 2 gives 2.0, so the new columns 0
  // and 1 read the old columns 0 and 2.
  const float fx = float(surface->width) / float(width);
  const float fy = float(surface->height) / float(height);
  const int bytes = surface->bytes_per_pixel();
  std::vector<int> cols(static_cast<size_t>(width));
  // The column choice is the same for every row and is therefore worked out once. The upper limit
  // keeps a product rounded up in float from pointing past the last column.
  for (int x = 0; x < width; ++x) cols[size_t(x)] = std::min(int(float(x) * fx), surface->width - 1);
  for (int y = 0; y < height; ++y) {
    const int syy = std::min(int(float(y) * fy), surface->height - 1);
    const uint8_t* src = surface->row(syy);
    uint8_t* dst = d->row(y);
    for (int x = 0; x < width; ++x) std::memcpy(dst + size_t(x) * bytes, src + size_t(cols[size_t(x)]) * bytes, size_t(bytes));
  }
  return d;
}

namespace {

// The source pixels a destination cell covers along one axis, with the
// covered fraction of each.
struct Span {
  // weights[k] belongs to source pixel first + k.
  int first = 0;
  std::vector<double> weights;
};

std::vector<Span> box_spans(int source, int dest) {
  std::vector<Span> spans(static_cast<size_t>(dest));
  const double scale = double(source) / double(dest);
  for (int i = 0; i < dest; ++i) {
    const double a = i * scale, b = (i + 1) * scale;
    Span& s = spans[size_t(i)];
    s.first = int(std::floor(a));
    // Rounding can lift b slightly above a whole number, and ceil would then name a pixel beyond
    // the axis. The limit keeps the later row and pixel reads inside the surface.
    const int last = std::min(source - 1, int(std::ceil(b)) - 1);
    for (int k = s.first; k <= last; ++k) {
      const double w = std::min(b, double(k + 1)) - std::max(a, double(k));
      s.weights.push_back(w > 0 ? w : 0);
    }
  }
  return spans;
}

}  // namespace

// Averages the source area under each new pixel. The weight of a source pixel is its row fraction
// times its column fraction, so the spans of the two axes can be prepared separately.
ImageSurface* surface_resize_smooth(const ImageSurface* surface, int width, int height) {
  if (!surface || width <= 0 || height <= 0) return nullptr;
  // Indices cannot be averaged: the mean of two entry numbers is an unrelated colour.
  if (surface->bits == 8) return surface_resize_nearest(surface, width, height);
  if (width == surface->width && height == surface->height) return surface_copy(surface);
  ImageSurface* d = same_layout(surface, width, height);
  if (!d) return nullptr;
  const Layout l = make_layout(surface->bits, surface->red_mask, surface->green_mask, surface->blue_mask);
  std::vector<Channel> channels = {l.red, l.green, l.blue};
  if (l.has_alpha) channels.push_back(l.alpha);  // premultiplied alpha is averaged like the colours
  const size_t nc = channels.size();
  const std::vector<Span> xs = box_spans(surface->width, width);
  const std::vector<Span> ys = box_spans(surface->height, height);
  const int bytes = surface->bytes_per_pixel();
  // Sums for one destination row, nc values per pixel side by side. They are cleared for each row.
  std::vector<double> acc(size_t(width) * nc);
  std::vector<double> area(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0);
    std::fill(area.begin(), area.end(), 0.0);
    const Span& ry = ys[size_t(y)];
    for (size_t k = 0; k < ry.weights.size(); ++k) {
      const double wy = ry.weights[k];
      const uint8_t* src = surface->row(ry.first + int(k));
      for (int x = 0; x < width; ++x) {
        const Span& rx = xs[size_t(x)];
        double* a = &acc[size_t(x) * nc];
        for (size_t j = 0; j < rx.weights.size(); ++j) {
          const double w = wy * rx.weights[j];
          const uint32_t p = load_pixel(src, rx.first + int(j), bytes);
          // Channels are summed at their own width, not widened to 8 bits, so that the mean can go
          // straight back under the same mask.
          for (size_t c = 0; c < nc; ++c) a[c] += w * double((p & channels[c].mask) >> channels[c].shift);
          area[size_t(x)] += w;
        }
      }
    }
    uint8_t* dst = d->row(y);
    for (int x = 0; x < width; ++x) {
      uint32_t out = 0;
      for (size_t c = 0; c < nc; ++c) {
        // Dividing by the area actually summed makes the weights add up to 1 whatever the scale or
        // rounding.
        const double mean = area[size_t(x)] > 0 ? acc[size_t(x) * nc + c] / area[size_t(x)] : 0.0;
        // Rounds to the nearest whole number and then clears the lowest bit: a mean of 100.6
        // becomes 101 and is stored as 100.
        uint32_t v = uint32_t(std::floor(mean + 0.5)) & ~1u;
        out |= (v << channels[c].shift) & channels[c].mask;
      }
      store_pixel(dst, x, bytes, out);
    }
  }
  return d;
}

// Source rows run from the top, and top_row picks the matching bitmap row, so no row arithmetic is
// needed here.
std::unique_ptr<Bitmap> surface_to_dib(const ImageSurface* surface) {
  if (!surface) return nullptr;
  const int bits = surface->bits == 32 ? 32 : 24;
  auto bmp = make_bitmap(surface->width, surface->height, bits);
  if (!bmp) return nullptr;
  const Layout l = make_layout(surface->bits, surface->red_mask, surface->green_mask, surface->blue_mask);
  const int sb = surface->bytes_per_pixel();
  const int db = bits / 8;
  for (int y = 0; y < surface->height; ++y) {
    const uint8_t* src = surface->row(y);
    uint8_t* dst = bmp->top_row(y);
    for (int x = 0; x < surface->width; ++x) {
      const uint32_t p = load_pixel(src, x, sb);
      uint8_t* o = dst + size_t(x) * db;
      if (sb == 1) {
        const Rgb c = palette_color(surface, p);
        o[0] = c.b, o[1] = c.g, o[2] = c.r;
      } else {
        o[0] = l.blue.get(p), o[1] = l.green.get(p), o[2] = l.red.get(p);
      }
      // A 32-bit surface whose masks leave no alpha byte is written as fully opaque.
      if (db == 4) o[3] = l.has_alpha ? l.alpha.get(p) : 0xFF;
    }
  }
  return bmp;
}

ImageSurface* surface_from_dib32(const Bitmap* bitmap) {
  // The size fields and the pixel buffer are separate members, so they are checked against each
  // other before rows are read: a stride of at least four bytes per pixel, and a buffer that holds
  // all rows.
  if (!bitmap || bitmap->bits != 32 || bitmap->width <= 0 || bitmap->height <= 0) return nullptr;
  if (bitmap->pixels.size() < size_t(bitmap->stride) * bitmap->height || bitmap->stride < bitmap->width * 4)
    return nullptr;
  ImageSurface* s = surface_create(bitmap->width, bitmap->height, 32, surface_masks::kSwfRed,
                                   surface_masks::kSwfGreen, surface_masks::kSwfBlue);
  if (!s) return nullptr;
  for (int y = 0; y < bitmap->height; ++y) {
    const uint8_t* src = bitmap->top_row(y);
    uint8_t* dst = s->row(y);
    for (int x = 0; x < bitmap->width; ++x) {
      const uint8_t* i = src + 4 * x;
      uint8_t* o = dst + 4 * x;
      // Reverses each pixel: blue, green, red, alpha becomes alpha, red, green, blue.
      o[0] = i[3], o[1] = i[2], o[2] = i[1], o[3] = i[0];
    }
  }
  return s;
}

namespace {

// Always ends with 256 palette entries. The masks are kept, so a palette with alpha bytes keeps
// them.
ImageSurface* convert_8bit(const ImageSurface* s) {
  ImageSurface* d = surface_alloc(s->width, s->height, 8, 256, s->red_mask, s->green_mask, s->blue_mask);
  if (!d) return nullptr;
  const size_t es = d->palette_entry_size();
  std::memcpy(d->palette(), s->palette(), std::min<size_t>(s->palette_entries, 256) * es);
  // Entries the source lacks get a fixed pattern that wraps at 256: entry 200 becomes 200, 144,
  // 88. With a full source palette the loop does nothing.
  for (int i = s->palette_entries; i < 256; ++i) {
    uint8_t* e = d->palette() + size_t(i) * es;
    e[0] = uint8_t(i), e[1] = uint8_t(2 * i), e[2] = uint8_t(3 * i);
    if (es == 4) e[3] = 0xFF;
  }
  // Only the pixels of each row are copied, as the source's pitch may differ from the new one.
  const size_t n = std::min<size_t>(s->width, d->pitch);
  for (int y = 0; y < s->height; ++y) std::memcpy(d->row(y), s->row(y), n);
  return d;
}

// Colours are passed on as stored, neither multiplied nor divided by alpha. Sources of 16 or 24
// bits come out opaque.
ImageSurface* convert_swf32(const ImageSurface* s, bool ignore_alpha) {
  ImageSurface* d = surface_create(s->width, s->height, 32, surface_masks::kSwfRed, surface_masks::kSwfGreen,
                                   surface_masks::kSwfBlue);
  if (!d) return nullptr;
  const Layout l = make_layout(s->bits, s->red_mask, s->green_mask, s->blue_mask);
  const int sb = s->bytes_per_pixel();
  for (int y = 0; y < s->height; ++y) {
    const uint8_t* src = s->row(y);
    uint8_t* dst = d->row(y);
    for (int x = 0; x < s->width; ++x) {
      const uint32_t p = load_pixel(src, x, sb);
      uint8_t* o = dst + 4 * x;
      o[0] = (s->bits == 32 && !ignore_alpha && l.has_alpha) ? l.alpha.get(p) : 0xFF;
      o[1] = l.red.get(p), o[2] = l.green.get(p), o[3] = l.blue.get(p);
    }
  }
  return d;
}

constexpr int kTransparentIndex = 128;

// Matches every pixel to the palette from palette_select. A first pass over the alpha values
// settles whether an entry must be given up for transparency, because both the colour cache and
// the palette form depend on it.
ImageSurface* convert_indexed(const ImageSurface* s, bool ignore_alpha) {
  const uint8_t* pal = palette_select(nullptr);
  const Layout l = make_layout(s->bits, s->red_mask, s->green_mask, s->blue_mask);
  const int sb = s->bytes_per_pixel();
  const bool use_alpha = s->bits == 32 && !ignore_alpha && l.has_alpha;
  bool transparent = false;
  if (use_alpha) {
    // The break leaves only the inner loop, and the flag in the outer condition ends the scan. An
    // alpha of 49 counts as transparent, 50 as opaque.
    for (int y = 0; y < s->height && !transparent; ++y)
      for (int x = 0; x < s->width; ++x)
        if (l.alpha.get(load_pixel(s->row(y), x, 4)) < 50) {
          transparent = true;
          break;
        }
  }
  // With transparency, entry 128 becomes the hole: opaque pixels are matched
  // among the other 255 entries only.
  ColorCache* cache = transparent ? color_cache_build_excluding(pal, 256, 8, kTransparentIndex)
                                  : color_cache_build(pal, 256, 8);
  if (!cache) return nullptr;
  // Masks 1, 2, 3 select palette entries of four bytes, so the palette takes 1024 bytes instead of
  // 768. The two fill branches below rely on this choice.
  ImageSurface* d = transparent ? surface_alloc(s->width, s->height, 8, 256, 1, 2, 3)
                                : surface_alloc(s->width, s->height, 8, 256, 0, 0, 0);
  if (!d) {
    color_cache_free(cache, 8);
    return nullptr;
  }
  if (transparent) {
    for (int i = 0; i < 256; ++i) {
      uint8_t* e = d->palette() + 4 * i;
      e[0] = pal[3 * i], e[1] = pal[3 * i + 1], e[2] = pal[3 * i + 2], e[3] = 0xFF;
    }
    // Runs after the loop, which gave entry 128 a colour and full alpha like the rest. Now its
    // alpha is 0.
    std::memset(d->palette() + 4 * kTransparentIndex, 0, 4);
  } else {
    std::memcpy(d->palette(), pal, 768);
  }
  for (int y = 0; y < s->height; ++y) {
    const uint8_t* src = s->row(y);
    uint8_t* dst = d->row(y);
    for (int x = 0; x < s->width; ++x) {
      const uint32_t p = load_pixel(src, x, sb);
      // Uses the same threshold as the scan, so index 128 is written as a hole only when the
      // palette was built with one.
      if (use_alpha && l.alpha.get(p) < 50) {
        dst[x] = kTransparentIndex;
        continue;
      }
      dst[x] = uint8_t(color_cache_lookup(cache, 8, l.red.get(p), l.green.get(p), l.blue.get(p)));
    }
  }
  color_cache_free(cache, 8);
  return d;
}

}  // namespace

// On success the caller's pointer is overwritten, so whoever has to free the old surface must keep
// a second pointer to it. An 8-bit surface takes the same route for both targets, and ignore_alpha
// has no effect on it.
int surface_convert_for_swf(ImageSurface** surface, uint32_t* out_size, int target, bool ignore_alpha) {
  if (!surface || !*surface) return 0;
  const ImageSurface* s = *surface;
  if (target != 1 && target != 3) return 0;
  if (s->bits != 8 && s->bits != 16 && s->bits != 24 && s->bits != 32) return 0;
  ImageSurface* d = nullptr;
  if (s->bits == 8)
    d = convert_8bit(s);
  else if (target == 1)
    d = convert_swf32(s, ignore_alpha);
  else
    d = convert_indexed(s, ignore_alpha);
  // Neither *surface nor *out_size has been touched yet, so a failed conversion leaves both as
  // they were.
  if (!d) return 0;
  *surface = d;
  if (out_size) *out_size = uint32_t(d->block_size());
  return 1;
}

// Each channel moves between dark and light by its own value, not by a common brightness. The
// alpha byte is read but not changed.
void surface_duotone(ImageSurface* surface, uint32_t dark, uint32_t light) {
  if (!surface || surface->bits != 32 || surface->red_mask != surface_masks::kFileRed ||
      surface->green_mask != surface_masks::kFileGreen || surface->blue_mask != surface_masks::kFileBlue)
    return;
  // The low byte of a Windows colour is red, which is also the first byte of a file-form pixel, so
  // index c means the same channel in all three arrays.
  const uint32_t dc[3] = {dark & 0xFF, (dark >> 8) & 0xFF, (dark >> 16) & 0xFF};
  const uint32_t lc[3] = {light & 0xFF, (light >> 8) & 0xFF, (light >> 16) & 0xFF};
  for (int y = 0; y < surface->height; ++y) {
    uint8_t* p = surface->row(y);
    for (int x = 0; x < surface->width; ++x, p += 4) {
      const uint32_t a = p[3];
      for (int c = 0; c < 3; ++c) {
        // Alpha is divided out before tinting and multiplied back after. With p[c] 60 and alpha
        // 120, v is 127; between dark 0 and light 255, t is 127, and 127 * 120 / 255 stores 59.
        // The cap covers a colour larger than its alpha, and alpha 0 skips the division.
        const uint32_t v = a ? std::min<uint32_t>(255, p[c] * 255u / a) : 0;
        const uint32_t t = ((255 - v) * dc[c]) / 255 + (v * lc[c]) / 255;
        p[c] = uint8_t(t * a / 255);
      }
    }
  }
}

namespace {
// Guards g_masks, whose fields belong together: a reader must not see the red mask of one call
// with the shifts of another.
std::mutex g_masks_lock;
ScreenMasks g_masks;
}  // namespace

ScreenMasks make_screen_masks(uint32_t red, uint32_t green, uint32_t blue, int bits) {
  ScreenMasks m;
  m.red = red, m.green = green, m.blue = blue, m.bits = bits;
  m.red_shift = mask_shift(red), m.green_shift = mask_shift(green), m.blue_shift = mask_shift(blue);
  // A channel of a 16-bit screen is moved up to fill 8 bits: 5 bits need 3 more and 6 bits need 2.
  // Masks 0xF800, 0x07E0 and 0x001F give 3, 2 and 3. Other widths and depths get 0.
  auto widen = [&](uint32_t mask) {
    if (bits != 16) return 0;
    const int w = mask_width(mask);
    return w == 5 ? 3 : w == 6 ? 2 : 0;
  };
  m.red_widen = widen(red), m.green_widen = widen(green), m.blue_widen = widen(blue);
  return m;
}

void set_surface_color_masks(uint32_t red, uint32_t green, uint32_t blue, int screen_bits) {
  std::lock_guard lock(g_masks_lock);
  // The old depth is read and the new record stored under the same lock, so a depth of 0 picks up
  // the value that is current at that moment.
  g_masks = make_screen_masks(red, green, blue, screen_bits ? screen_bits : g_masks.bits);
}

// Returns a copy taken under the lock, which later changes do not affect.
ScreenMasks surface_color_masks() {
  std::lock_guard lock(g_masks_lock);
  return g_masks;
}
