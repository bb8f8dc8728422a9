#pragma once
// Small pixel helpers shared by the surface, codec and loader code.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imaging/image_surface.h"

namespace imaging_detail {

// Standard clipping of a copy along one axis: moving the source origin in
// from below 0 moves the destination with it, and the other way round.
// Origins anywhere in the int range are taken: one moved past its end
// leaves nothing to copy (length 0).
inline void clip_copy_axis(int& dest, int& source, int& length) {
  int64_t d = dest, s = source, n = length;
  if (s < 0) {
    d -= s;
    n += s;
    s = 0;
  }
  if (d < 0) {
    s -= d;
    n += d;
    d = 0;
  }
  if (d > INT32_MAX || s > INT32_MAX) n = 0;
  dest = static_cast<int>(std::min<int64_t>(d, INT32_MAX));
  source = static_cast<int>(std::min<int64_t>(s, INT32_MAX));
  length = static_cast<int>(std::max<int64_t>(n, 0));
}

inline uint32_t load_pixel(const uint8_t* row, int x, int bytes) {
  switch (bytes) {
    case 1:
      return row[x];
    case 2: {
      uint16_t v;
      std::memcpy(&v, row + 2 * x, 2);
      return v;
    }
    case 3: {
      const uint8_t* p = row + 3 * x;
      return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    default: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
}

inline void store_pixel(uint8_t* row, int x, int bytes, uint32_t v) {
  switch (bytes) {
    case 1:
      row[x] = uint8_t(v);
      break;
    case 2: {
      uint16_t w = uint16_t(v);
      std::memcpy(row + 2 * x, &w, 2);
      break;
    }
    case 3: {
      uint8_t* p = row + 3 * x;
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v >> 16);
      break;
    }
    default:
      std::memcpy(row + 4 * x, &v, 4);
  }
}

// One channel of a pixel word: where it lies and how to widen it to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;  // lowest set bit
  int width = 0;  // bits in the mask
  // The channel as an 8-bit value (narrow channels shifted up).
  uint8_t get(uint32_t pixel) const {
    uint32_t v = (pixel & mask) >> shift;
    if (width < 8) return uint8_t(v << (8 - width));
    return uint8_t(v >> (width - 8));
  }
  // An 8-bit value put at the channel's position (narrow channels keep the top bits).
  uint32_t put(uint8_t v) const {
    if (width == 0) return 0;
    uint32_t w = width < 8 ? uint32_t(v) >> (8 - width) : uint32_t(v) << (width - 8);
    return (w << shift) & mask;
  }
};

Channel make_channel(uint32_t mask);

// surface_alloc_pitch, optionally without clearing (for callers that write
// every byte of palette and pixels, like the decoder).
ImageSurface* surface_alloc_block(int width, int height, int bits, int palette_entries, int pitch,
                                  uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask, bool clear);

// The red, green, blue and (for 32 bits) alpha channels of a layout; alpha
// is the byte that the three masks leave free, when there is exactly one.
struct Layout {
  Channel red, green, blue, alpha;
  bool has_alpha = false;
};
Layout make_layout(int bits, uint32_t red, uint32_t green, uint32_t blue);

}  // namespace imaging_detail
