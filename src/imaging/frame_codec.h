#pragma once
// The frame codec: every picture a project keeps is an EncodedFrame, an
// ImageSurface whose palette and pixels are compressed losslessly (LZO1X-1 or
// zlib) behind a 28-byte header. The record lies the same in memory and in
// project files; the length that goes with it is the compressed size + 32.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "imaging/image_surface.h"

struct Bitmap;

// Method 10 is LZO1X-1 (recorded frames); any other value is zlib at that
// level (everything else uses 9).
inline constexpr int kMethodLzo = 10;
inline constexpr int kMethodZlib9 = 9;

struct EncodedFrame {
  uint8_t method;
  uint8_t bits;
  uint16_t unused;           // written as 0
  uint32_t raw_size;         // palette + pixel bytes before compression
  uint16_t palette_entries;
  uint16_t width;
  uint16_t height;
  uint16_t pitch;
  uint32_t red_mask;
  uint32_t green_mask;
  uint32_t blue_mask;

  uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};
static_assert(sizeof(EncodedFrame) == 28, "the record header is 28 bytes");
// Header + 4 trailing bytes: what the stored length counts beyond the data.
inline constexpr uint32_t kEncodedFrameOverhead = 32;

// Largest raw size a record may declare (four times a 65535 x 65535 x 32-bit
// image would not fit memory anyway; this bounds what a hostile file can ask).
inline constexpr uint64_t kMaxRawSize = uint64_t(1) << 30;

// New record and its length, or null (null surface, compressor failure:
// "lossless_encode compress2 ERROR!", length 0).
EncodedFrame* lossless_encode(const ImageSurface* surface, uint32_t* out_length, int method);
// New surface, or null with "lossless_decode uncompress[0] ERROR!" (header
// inconsistent or data that do not expand) or "...[1] ERROR!" (data expand to
// a size other than the raw size). The header is checked before anything is
// allocated.
ImageSurface* lossless_decode(const void* record, size_t length);
// Whether a record decodes, found as lossless_decode finds it but without a
// message and into `scratch` (grown as needed, kept for the next call):
// 0 it decodes, 1 lossless_decode would fail with "...[0] ERROR!", 2 with
// "...[1] ERROR!".
struct DecodeScratch {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};
int lossless_verify(const void* record, size_t length, DecodeScratch& scratch);
// The message lossless_decode shows for a result of lossless_verify.
const char* lossless_decode_error_text(int verify_result);
// True when the record can go into an SWF lossless bitmap as it is.
bool lossless_is_swf_ready(const void* record, size_t length, int target);
// Columns x0..x1-1 and rows y0..y1-1 of the decoded image; null for an empty
// or outside rectangle, a null record or length 0.
ImageSurface* lossless_crop(const void* record, size_t length, int x0, int y0, int x1, int y1);
// Decodes and renders into a new DIB section; null when decoding fails.
std::unique_ptr<Bitmap> lossless_to_dib(const void* record, size_t length);

// One recorded rectangle of the GDI-style capture: bottom-up pixels.
struct DibBits {
  Bitmap* bitmap = nullptr;
  uint8_t* bits = nullptr;  // bottom row first
  int stride = 0;           // bytes from one row to the next
  int width = 0;
  int height = 0;
};
// Turns the rows top-down into a surface of `depth` bits (16, 24, 32) with the
// screen masks and encodes it; the second form takes the masks from the caller.
EncodedFrame* lossless_from_dib_bits(const DibBits& dib, uint32_t* out_length, int method, int depth);
EncodedFrame* lossless_from_dib_bits(const DibBits& dib, uint32_t* out_length, int method, int depth,
                                     const ScreenMasks& masks);

// Captured screen memory (an X shared-memory image): top-down rows at the
// image's own pitch, its depth and channel masks.
struct ScreenPixels {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes from one row to the next
  int bits = 32;  // 8, 16, 24 or 32
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
};
// Room for compressing into, kept by a caller that encodes many pictures in
// a row (the recording's encoder) so that each record is made at its
// compressed size without a worst-case block of fresh memory every time.
struct EncodeScratch {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};
// Encodes the pixels (keeping the pitch) with `method`: compressed where they
// lie, or, for an 8-bit image, copied after 256 entries from `palette` (4
// bytes an entry, the first three kept). Null for missing or inconsistent
// pixels. `scratch` (may be null) is grown as needed and kept.
EncodedFrame* lossless_from_dd_surface(const ScreenPixels& surface, uint32_t* out_length, const uint8_t* palette,
                                       int method, EncodeScratch* scratch = nullptr);

// Logs "<context> :<name of the code>".
void report_ddraw_error(std::string_view context, uint32_t code);
// The name of a capture error code ("" for an unknown one).
std::string_view ddraw_error_name(uint32_t code);
