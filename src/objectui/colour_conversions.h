#pragma once
// Colour arithmetic of the "Colors" dialog: red-green-blue bytes to hue,
// luminance and saturation and back, and the 0-255 number fields. Colours
// are COLORREFs: red in bits 0-7, green 8-15, blue 16-23.
//
// Two conversions back to red-green-blue exist on purpose. The unit form
// serves the custom page's fields and controls; the degrees form colours the
// honeycomb and keeps its intermediate values in single precision, so each
// cell gets exactly the colour the dialog has always shown.
#include <cstdint>

namespace colours {

constexpr uint32_t Rgb(int red, int green, int blue) {
  return uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16;
}
constexpr int Red(uint32_t colorref) { return colorref & 0xFF; }
constexpr int Green(uint32_t colorref) { return (colorref >> 8) & 0xFF; }
constexpr int Blue(uint32_t colorref) { return (colorref >> 16) & 0xFF; }

// Hue, luminance and saturation, each 0..1.
struct Hls {
  double h = 0, l = 0, s = 0;
};

Hls rgb_to_hls(uint32_t colorref);
// One channel (0..1) from the two mixing values and a hue in 0..1 (wrapped
// once into range).
double hue_to_channel_unit(double m1, double m2, double h);
// S = 0 gives the grey trunc(L x 255); channels are kept to their low byte.
uint32_t hls_to_rgb_unit(double h, double l, double s);
// One channel byte from single-precision mixing values and a hue in degrees.
int hue_to_channel_degrees(float m1, float m2, float h);
uint32_t hls_to_rgb_degrees(double h_degrees, double l, double s);

// Value 0..1 shown as a number field: trunc(v x 255 + 0.5), at most 255.
int unit_to_field(double value);
// A number field read back: (field + 0.5) / 255, at most 1. So a typed 0 is
// 0.5 / 255, never 0.
double field_to_unit(int field);

}  // namespace colours
