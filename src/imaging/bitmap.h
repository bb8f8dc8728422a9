#pragma once
// Bitmap: what stands in for a DIB section (and the bitmap handle that names
// one): width, height, 24 or 32 bits a pixel, rows bottom-up and padded to 4
// bytes, pixels blue, green, red (alpha). The view wraps the same bytes in a
// QImage only where it draws them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct Bitmap {
  int width = 0;
  int height = 0;
  int bits = 24;    // 24 or 32
  int stride = 0;   // bytes a row, a multiple of 4
  std::vector<uint8_t> pixels;  // stride x height, bottom row first

  // Row y counted from the top of the picture.
  uint8_t* top_row(int y) { return pixels.data() + size_t(height - 1 - y) * stride; }
  const uint8_t* top_row(int y) const { return pixels.data() + size_t(height - 1 - y) * stride; }
};

// A bitmap of 24 or 32 bits, pixels cleared to 0; null for a size of 0 or
// less, another depth or a size beyond 65535 pixels a side.
std::unique_ptr<Bitmap> make_bitmap(int width, int height, int bits);

// A bottom-up 24-bit DIB section; bits and stride (may be null) receive its
// first (bottom) row and 3 x width rounded up to 4.
std::unique_ptr<Bitmap> create_dib24(int width, int height, uint8_t** out_bits, int* out_stride);
