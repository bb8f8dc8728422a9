#pragma once
// Byte assembly and small pictures shared by the movie tests. Fixtures are
// assembled field by field from the record layouts, never by our writers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"

namespace moviefix {

using Bytes = std::vector<uint8_t>;

struct Le {
  Bytes b;
  Le& u8(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Le& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Le& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Le& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
  Le& i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }
  Le& f64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    return u32(static_cast<uint32_t>(u)).u32(static_cast<uint32_t>(u >> 32));
  }
  Le& raw(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  // An archive string in its 8-bit form (short strings only).
  Le& str(const std::string& s) {
    u8(static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
};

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
