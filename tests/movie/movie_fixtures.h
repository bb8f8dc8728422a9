#pragma once
// Byte assembly and small pictures shared by the movie tests. Fixtures are
// assembled field by field from the record layouts, never by our writers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "le_bytes.h"

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"

namespace moviefix {

using Bytes = std::vector<uint8_t>;

using testsupport::Le;

// A small 24-bit picture encoded by the frame codec, as the recorder makes them.
inline Bytes encoded_picture(int width, int height, uint8_t seed, int method = kMethodLzo) {
  ImageSurface* s = surface_create(width, height, 24, 0xFF0000, 0xFF00, 0xFF);
  for (size_t i = 0; i < s->pixel_bytes(); ++i) s->pixels()[i] = static_cast<uint8_t>(seed + i * 7);
  uint32_t length = 0;
  EncodedFrame* e = lossless_encode(s, &length, method);
  Bytes out(reinterpret_cast<uint8_t*>(e), reinterpret_cast<uint8_t*>(e) + length);
  surface_free(e);
  surface_free(s);
  return out;
}

inline uint8_t* malloc_copy(const Bytes& b) {
  auto* p = static_cast<uint8_t*>(std::malloc(b.size()));
  std::memcpy(p, b.data(), b.size());
  return p;
}

}  // namespace moviefix
