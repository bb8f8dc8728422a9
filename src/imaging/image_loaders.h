#pragma once
// Loaders that turn image files into encoded frames (zlib level 9). Each
// reads the whole file first; a missing, empty, unreadable, truncated or
// unsupported file gives null (and length 0). The decode steps are exposed
// for the callers that want the surface itself.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "imaging/frame_codec.h"

// TGA: uncompressed (type 2) or run-length (type 10) true colour, 24 or 32
// bits; 32-bit pictures come premultiplied. Surface: file form, rows not padded.
EncodedFrame* lossless_from_tga_file(const std::filesystem::path& path, uint32_t* out_length);
ImageSurface* tga_decode_surface(const uint8_t* data, size_t length);
