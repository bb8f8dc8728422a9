#pragma once
// Pictures made from recorded cursors: the DIB sections of the capture and
// the 8-bit image with a transparent index that the SWF export draws a
// pointer from.
#include <cstdint>

#include "imaging/dib.h"
#include "imaging/image_surface.h"

// A bottom-up DIB section of 24 or 32 bits, cleared; `bits` and `stride`
// (either may be null) receive its first (bottom) row and its row length,
// width x bits / 8 rounded up to 4. Null for another depth or no size.
BitmapHandle create_dib_section(int width, int height, int bits, uint8_t** bits_out, int* stride);

// An 8-bit picture of a double-height cursor bitmap (mask above colour, as
// cursor_iconinfo_to_bitmap makes it): width W, height H / 2, pitch W
// rounded up to 4, 256 palette entries of 4 bytes {red, green, blue, flag}
// (masks 1, 2, 3 mark that layout). Index 255 is transparent {0, 0, 0, 0}:
// mode 0 gives it where the mask is not black, mode 1 (the I-beam) where
// the colour is black whatever the mask. Other colours take entries in the
// order met, flag 255; once 255 entries are taken, a further colour takes
// the nearest of them. Unused entries keep {i, 2i, 3i, 4i}. Null for no
// bitmap or one less than 2 rows high. The caller frees it (surface_free).
ImageSurface* cursor_bitmap_to_image8(const Bitmap* bitmap, int mode);
