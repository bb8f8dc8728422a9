#pragma once
// Loaders that turn image files into encoded frames (zlib level 9). Each
// reads the whole file first; a missing, empty, unreadable, truncated or
// unsupported file gives null (and length 0). The decode steps are exposed
// for the callers that want the surface itself.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "imaging/frame_codec.h"

// TGA: uncompressed (type 2) or run-length (type 10) true colour, 24 or 32
// bits; 32-bit pictures come premultiplied. Surface: file form, rows not padded.
EncodedFrame* lossless_from_tga_file(const std::filesystem::path& path, uint32_t* out_length);
ImageSurface* tga_decode_surface(const uint8_t* data, size_t length);

struct Bitmap;

// Largest picture (palette and pixels) a loader accepts from a file.
inline constexpr uint64_t kMaxImageFileBytes = uint64_t(256) << 20;

// JPEG (libjpeg). Grey and colour pictures become 24-bit surfaces in DIB form
// (bytes blue, green, red); CMYK and other kinds give null.
EncodedFrame* lossless_from_jpeg_file(const std::filesystem::path& path, uint32_t* out_length);
ImageSurface* jpeg_decode_surface(const uint8_t* data, size_t length);
// The same bytes in a new bottom-up 24-bit DIB section.
std::unique_ptr<Bitmap> jpeg_decode_to_dib(const uint8_t* data, size_t length);
// JPEG bytes of any surface at a quality of 1 to 100 (a new block: free it
// with surface_free), or null.
uint8_t* surface_to_jpeg(const ImageSurface* surface, uint32_t* out_length, int quality);

// PNG (libpng), 8 bits a channel: grey and palette pictures give 8-bit
// surfaces with a 256-entry palette, RGB 24 bits, RGBA premultiplied 32 bits;
// file form (bytes red, green, blue, alpha).
EncodedFrame* lossless_from_png_file(const std::filesystem::path& path, uint32_t* out_length);
ImageSurface* png_decode_surface(const uint8_t* data, size_t length);

// BMP (through the packed-DIB reader): drawn into a 24-bit DIB section and
// encoded at 24 bits in DIB form.
EncodedFrame* lossless_from_bmp_file(const std::filesystem::path& path, uint32_t* out_length);
