#pragma once
// Small helpers of the imaging tests.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "imaging/image_surface.h"

namespace imaging_test {

inline uint16_t get_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t get_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline void put_u16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
inline void put_u32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }

// Random palette and pixel bytes (row padding stays as allocated).
inline void fill_random(ImageSurface* s, std::mt19937& rng) {
  for (size_t i = 0; i < s->palette_bytes(); ++i) s->palette()[i] = uint8_t(rng());
  const size_t row = (size_t(s->width) * s->bits + 7) / 8;
  for (int y = 0; y < s->height; ++y)
    for (size_t i = 0; i < row; ++i) s->row(y)[i] = uint8_t(rng());
}

// ImageMagick's own convert (a wrapper earlier on PATH may stand in for it).
inline std::string convert_tool() {
  if (std::filesystem::exists("/usr/bin/convert")) return "/usr/bin/convert";
  return "convert";
}

}  // namespace imaging_test
