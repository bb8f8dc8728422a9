/*
 * Allocates zeroed pixel blocks with padded rows; both functions return null for a refused size,
 * and the second then reports null bits and stride 0.
 */
#include "imaging/bitmap.h"

std::unique_ptr<Bitmap> make_bitmap(int width, int height, int bits) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || (bits != 24 && bits != 32)) return nullptr;
  auto b = std::make_unique<Bitmap>();
  b->width = width;
  b->height = height;
  b->bits = bits;
  // Width 5 at 24 bits needs 15 bytes, padded to 16.
  b->stride = int(((int64_t(width) * (bits / 8)) + 3) & ~int64_t(3));
  b->pixels.assign(size_t(b->stride) * size_t(height), 0);
  return b;
}

std::unique_ptr<Bitmap> create_dib24(int width, int height, uint8_t** out_bits, int* out_stride) {
  auto b = make_bitmap(width, height, 24);
  if (out_bits) *out_bits = b ? b->pixels.data() : nullptr;
  if (out_stride) *out_stride = b ? b->stride : 0;
  return b;
}
