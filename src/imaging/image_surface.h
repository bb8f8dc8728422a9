#pragma once
// ImageSurface: the program's in-memory raster image. One block holds a
// 24-byte header, the palette and the pixel rows (top-down), little-endian,
// allocated 4 bytes longer so that reading the last 24-bit pixel as a 32-bit
// word stays inside the block. Palette and pixels lie back to back, which is
// what the frame codec compresses and expands in place.
//
// Blocks of this library (surfaces, encoded frames, JPEG buffers) are plain
// malloc blocks with no owner count: whoever receives one frees it with
// surface_free (or holds it in an Owned<T>).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

static_assert(std::endian::native == std::endian::little, "image blocks are little-endian");

struct Bitmap;

struct ImageSurface {
  uint8_t bits;              // 8, 16, 24 or 32
  uint8_t unused0;
  uint16_t palette_entries;  // entries that follow the header
  uint16_t width;
  uint16_t height;
  uint16_t pitch;            // bytes from one row to the next
  uint16_t unused1;
  uint32_t red_mask;         // where each channel lies in a little-endian pixel word;
  uint32_t green_mask;       // 0 for 8 bits
  uint32_t blue_mask;

  // Masks 1, 2, 3 mark a palette whose entries carry an alpha byte.
  bool has_alpha_palette() const { return red_mask == 1 && green_mask == 2 && blue_mask == 3; }
  size_t palette_entry_size() const { return has_alpha_palette() ? 4 : 3; }
  size_t palette_bytes() const { return palette_entry_size() * palette_entries; }
  size_t pixel_bytes() const { return size_t(pitch) * height; }
  // Palette and pixels: the part the frame codec compresses.
  size_t raw_size() const { return palette_bytes() + pixel_bytes(); }
  // The whole block as allocated (header + raw + 4).
  size_t block_size() const { return sizeof(ImageSurface) + raw_size() + 4; }
  int bytes_per_pixel() const { return bits / 8; }

  uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  uint8_t* palette() { return data(); }
  const uint8_t* palette() const { return data(); }
  uint8_t* pixels() { return data() + palette_bytes(); }
  const uint8_t* pixels() const { return data() + palette_bytes(); }
  uint8_t* row(int y) { return pixels() + size_t(y) * pitch; }
  const uint8_t* row(int y) const { return pixels() + size_t(y) * pitch; }
};
static_assert(sizeof(ImageSurface) == 24, "the surface header is 24 bytes");

// Frees a surface or any other block of this library; null is ignored.
void surface_free(void* block);

struct BlockDeleter {
  void operator()(void* p) const { surface_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, BlockDeleter>;

// Rows are width x bits / 8 rounded up to a multiple of 4. Null for a depth
// other than 8, 16, 24, 32, a size of 0 or less, or a size whose width,
// height or pitch does not fit the 16-bit header fields.
ImageSurface* surface_create(int width, int height, int bits, uint32_t red_mask, uint32_t green_mask,
                             uint32_t blue_mask);
ImageSurface* surface_alloc(int width, int height, int bits, int palette_entries, uint32_t red_mask,
                            uint32_t green_mask, uint32_t blue_mask);
// The same with a pitch of the caller's choosing (at least the row's bytes),
// for loaders whose rows are not rounded and for the frame codec.
ImageSurface* surface_alloc_pitch(int width, int height, int bits, int palette_entries, int pitch,
                                  uint32_t red_mask, uint32_t green_mask, uint32_t blue_mask);
ImageSurface* surface_copy(const ImageSurface* surface);

// Drawing. Rectangles are cut to the surfaces.
void surface_fill_rect(ImageSurface* surface, int x, int y, int width, int height, uint32_t value);
void surface_blit(ImageSurface* dest, int dx, int dy, const ImageSurface* source, int sx, int sy, int width,
                  int height);

// Resizing: a new surface; the same size gives a copy; 0 or less gives null.
ImageSurface* surface_resize_nearest(const ImageSurface* surface, int width, int height);
ImageSurface* surface_resize_smooth(const ImageSurface* surface, int width, int height);

// Conversion.
// A new bottom-up DIB section: 24 bits (32 for a 32-bit surface), bytes blue,
// green, red (alpha).
std::unique_ptr<Bitmap> surface_to_dib(const ImageSurface* surface);
// A 32-bit surface in SWF form (bytes alpha, red, green, blue) from a 32-bit
// DIB section; null when the bitmap is not one.
ImageSurface* surface_from_dib32(const Bitmap* bitmap);
// Replaces *surface by a new surface in an SWF writer form (target 1: 32-bit
// SWF form; target 3: 8 bits with the current palette) and returns 1; the old
// surface stays with the caller. 0 and nothing changed for other targets or
// depths. out_size (may be null) receives the new block's size.
int surface_convert_for_swf(ImageSurface** surface, uint32_t* out_size, int target, bool ignore_alpha);
// Tints a premultiplied 32-bit file-form surface between two Windows colour
// values (0x00BBGGRR); other surfaces are left alone.
void surface_duotone(ImageSurface* surface, uint32_t dark, uint32_t light);

// Common layouts.
namespace surface_masks {
// SWF form, 32 bits: bytes alpha, red, green, blue.
inline constexpr uint32_t kSwfRed = 0xFF00, kSwfGreen = 0xFF0000, kSwfBlue = 0xFF000000;
// File form, 24/32 bits: bytes red, green, blue (alpha).
inline constexpr uint32_t kFileRed = 0xFF, kFileGreen = 0xFF00, kFileBlue = 0xFF0000;
// DIB form, 24 bits: bytes blue, green, red.
inline constexpr uint32_t kDibRed = 0xFF0000, kDibGreen = 0xFF00, kDibBlue = 0xFF;
}  // namespace surface_masks

// The screen's colour layout, recorded when a capture starts.
struct ScreenMasks {
  uint32_t red = surface_masks::kDibRed, green = surface_masks::kDibGreen, blue = surface_masks::kDibBlue;
  int red_shift = 16, green_shift = 8, blue_shift = 0;  // lowest set bit of each mask
  int red_widen = 0, green_widen = 0, blue_widen = 0;   // left shift to 8 bits (16-bit screens)
  int bits = 32;                                        // the screen's bits per pixel
};
// Records the masks, their lowest bits and, for a 16-bit screen depth, the
// widening shift of each channel (3 for a 5-bit mask, 2 for a 6-bit one).
// screen_bits 0 keeps the depth recorded before. Thread-safe.
void set_surface_color_masks(uint32_t red, uint32_t green, uint32_t blue, int screen_bits = 0);
ScreenMasks surface_color_masks();
// The same values for any mask set (no program-wide state).
ScreenMasks make_screen_masks(uint32_t red, uint32_t green, uint32_t blue, int bits);

// Position of a mask's lowest set bit (0 for an empty mask) and its width.
int mask_shift(uint32_t mask);
int mask_width(uint32_t mask);
