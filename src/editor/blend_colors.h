#pragma once
// Colour mixing shared by the timeline, the rulers and the tab strip, on
// COLORREF values (0x00BBGGRR).
#include <cstdint>

// Each of red, green and blue: (p * first + (100 - p) * second) / 100.
constexpr uint32_t BlendColors(uint32_t first, uint32_t second, int p) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t a = (first >> shift) & 0xFF, b = (second >> shift) & 0xFF;
    out |= ((p * a + (100 - p) * b) / 100 & 0xFF) << shift;
  }
  return out;
}

// Each of red, green and blue times p / 100.
constexpr uint32_t Darken(uint32_t colour, int p) { return BlendColors(colour, 0, p); }
