#pragma once
// Packed DIBs and the helpers over them.
//
// A `Dib` is a packed DIB as the .bmp format and the project file carry it:
// a 40-byte BITMAPINFOHEADER, its colour table (or the three BI_BITFIELDS
// masks) and the bits, in one block. A bitmap handle is a shared
// `BitmapHandle` over the `Bitmap` of imaging/bitmap.h: every holder keeps
// the picture alive and the last one frees it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "imaging/bitmap.h"

namespace platform {
class Archive;
}

// Compression values of a BITMAPINFOHEADER.
inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_RLE8 = 1;
inline constexpr uint32_t BI_RLE4 = 2;
inline constexpr uint32_t BI_BITFIELDS = 3;

// Raster operations `dib_draw` knows for filling without a DIB. The brush
// of a drawing target is white.
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t PATINVERT = 0x005A0049;
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t WHITENESS = 0x00FF0062;

// "BM", the first two bytes of a .bmp file and of a bitmap archive record.
inline constexpr uint16_t kBitmapFileType = 0x4D42;

struct BitmapInfoHeader {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // negative: rows stored top-down
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = BI_RGB;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;

  static constexpr size_t kSize = 40;
  // Reads the 40 bytes at p (little-endian).
  static BitmapInfoHeader parse(const uint8_t* p);
  void store(uint8_t* p) const;
};

using BitmapHandle = std::shared_ptr<Bitmap>;

// The largest bitmap side and pixel block accepted from files.
inline constexpr int32_t kMaxBitmapSide = 32768;
inline constexpr uint64_t kMaxBitmapBytes = 256ull << 20;

// 0xAARRGGBB of pixel (x, y from the top); alpha is the fourth byte of a
// 32-bit pixel and 0 for 24 bits.
uint32_t bitmap_pixel(const Bitmap& b, int x, int y);
// Stores 0xAARRGGBB (the alpha only at 32 bits).
void bitmap_set_pixel(Bitmap& b, int x, int y, uint32_t argb);

// A packed DIB: header, colour table or masks, bits.
struct Dib {
  std::vector<uint8_t> bytes;

  BitmapInfoHeader header() const { return BitmapInfoHeader::parse(bytes.data()); }
  std::span<const uint8_t> span() const { return bytes; }
  size_t size() const { return bytes.size(); }
};

struct PaletteEntry {
  uint8_t red = 0, green = 0, blue = 0, flags = 0;
  bool operator==(const PaletteEntry&) const = default;
};
// A logical palette (LOGPALETTE).
struct LogPalette {
  uint16_t version = 0x300;
  std::vector<PaletteEntry> entries;
};

// Colour-table entries: biClrUsed when nonzero, else 2, 16 or 256 for 1, 4
// and 8 bits, else 0. A 12-byte core header takes its bit count from the
// core layout. The span starts at the header.
uint32_t dib_num_colors(std::span<const uint8_t> header);
// Bytes of the colour table: entries x 4 (x 3 for a core header).
uint32_t dib_color_table_size(std::span<const uint8_t> header);
// Copies the 40-byte header and fills biSizeImage and biClrUsed when 0;
// 0 for a null DIB, else 1.
int dib_info(const Dib* dib, BitmapInfoHeader* out);

// A palette from a 40-byte header and the colour table after it; for a
// 24-bit DIB without a table a 256-entry colour cube; nullopt otherwise.
std::optional<LogPalette> dib_create_palette(std::span<const uint8_t> header);
std::optional<LogPalette> dib_palette(const Dib* dib);

// The bitmap as a packed DIB of `bit_count` bits (0: its own depth), BI_RGB
// only; conversion to 8 bits or fewer maps colours to the nearest entry of
// `palette` (null: the default palette). nullopt when any step fails.
std::optional<Dib> dib_from_bitmap(const Bitmap* bitmap, uint32_t compression, uint16_t bit_count,
                                   const LogPalette* palette);
// A bitmap holding the DIB's pixels: 24 and 32-bit DIBs keep their depth
// (bytes as stored), other depths become 32 bits with alpha 0, as a
// screen-compatible bitmap would; top-down DIBs are turned bottom-up. Null
// for a DIB that cannot be read.
BitmapHandle dib_to_bitmap(const Dib* dib, const LogPalette* palette);

// Draws the DIB into the target bitmap at (x, y) (from
// the target's top), taking `width` x `height` pixels from (x_src, y_src)
// counted from the top of the picture; the part outside either is cut.
// Without a DIB the rectangle is filled by the raster operation.
void dib_draw(Bitmap* target, int x, int y, int width, int height, const Dib* dib, int x_src, int y_src,
              uint32_t rop);

// A packed DIB from a .bmp file (with or without the 14-byte file header;
// 12, 40, 52, 56, 108 and 124-byte headers, converted to the 40-byte form).
std::optional<Dib> dib_read_file(const std::filesystem::path& path);
// The same from bytes in memory.
std::optional<Dib> dib_from_file_bytes(std::span<const uint8_t> file);
// Writes "BM", the file header and the DIB; replaces the file only once it
// is complete. 1, or 0 for a null DIB or a file that cannot be written.
int dib_write_bmp_file(const std::filesystem::path& path, const Dib* dib);

// The bitmap archive record: a complete .bmp file image. Storing writes the
// bitmap at its own depth; loading reads the record into a new bitmap. 1 on
// success, 0 when the bitmap cannot be stored or the record cannot be read;
// an unreadable record is skipped whole (by its file-size field), so the
// data after it stay in step. Archive errors (a short file) pass through.
int bitmap_serialize(BitmapHandle& bitmap, platform::Archive& ar);
