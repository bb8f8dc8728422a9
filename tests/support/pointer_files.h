#pragma once
// Small pointer pictures and sound files for the pointer-set and mouse-sound
// tests, written byte by byte from their formats.
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "le_bytes.h"
#include "test_support.h"

namespace pointerfix {

// An uncompressed 32-bit TGA, rows top-down, every pixel `bgra`.
inline std::vector<uint8_t> tga(int w, int h, uint32_t bgra) {
  std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 32, 0x28};
  for (int i = 0; i < w * h; ++i)
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(bgra >> (8 * k)));
  return b;
}

// An 8-bit RGBA PNG, every pixel r, g, b, a.
inline std::vector<uint8_t> png(int w, int h, const uint8_t rgba[4]) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);
    for (int x = 0; x < w; ++x) raw.insert(raw.end(), rgba, rgba + 4);
  }
  uLongf zlen = compressBound(raw.size());
  std::vector<uint8_t> z(zlen);
  compress(z.data(), &zlen, raw.data(), raw.size());
  z.resize(zlen);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 3; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i)));
  };
  auto chunk = [&](const char* kind, const std::vector<uint8_t>& data) {
    be32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(kind, kind + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
  };
  std::vector<uint8_t> ihdr;
  be32(ihdr, uint32_t(w));
  be32(ihdr, uint32_t(h));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

// A short mono 16-bit WAV whose samples start with `seed` (different seeds,
// different bytes).
inline std::vector<uint8_t> wav(int seed, int samples = 64) {
  testsupport::Le le;
  le.u32(0x46464952).u32(36 + 2 * samples).u32(0x45564157);
  le.u32(0x20746d66).u32(16).u16(1).u16(1).u32(22050).u32(44100).u16(2).u16(16);
  le.u32(0x61746164).u32(2 * samples);
  for (int i = 0; i < samples; ++i) le.u16(uint32_t(seed * 1000 + i * 97));
  return le.b;
}

}  // namespace pointerfix
