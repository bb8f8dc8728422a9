#include <cstdlib>

#include "imaging/bitmap.h"
#include "imaging/dib.h"
#include "imaging/image_loaders.h"

EncodedFrame* lossless_from_bmp_file(const std::filesystem::path& path, uint32_t* out_length) {
  if (out_length) *out_length = 0;
  std::optional<Dib> dib = dib_read_file(path);
  if (!dib) return nullptr;
  const BitmapInfoHeader h = dib->header();
  const int width = h.biWidth;
  const int height = std::abs(h.biHeight);
  uint8_t* bits = nullptr;
  int stride = 0;
  std::unique_ptr<Bitmap> target = create_dib24(width, height, &bits, &stride);
  if (!target) return nullptr;
  // The colour table is applied while drawing; true colour needs no palette.
  dib_draw(target.get(), 0, 0, width, height, &*dib, 0, 0, SRCCOPY);
  DibBits record{target.get(), bits, stride, width, height};
  // The DIB section's own layout, passed in rather than swapped into the
  // program-wide screen masks, so a capture running meanwhile is undisturbed.
  const ScreenMasks masks = make_screen_masks(surface_masks::kDibRed, surface_masks::kDibGreen,
                                              surface_masks::kDibBlue, 24);
  return lossless_from_dib_bits(record, out_length, kMethodZlib9, 24, masks);
}
