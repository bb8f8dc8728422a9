/*
 * Converts packed red-green-blue colours to hue, luminance and saturation and back. Both ways back
 * derive two mixing values, m1 (low) and m2 (high), then read each channel off the same hue curve
 * a third of a turn apart. Results are truncated, not rounded.
 */
#include "objectui/colour_conversions.h"

#include <algorithm>

namespace colours {

namespace {

constexpr double kByteToUnit = 0.00392156862745098;  // 1 / 255
constexpr float kSixtieth = 0.016666668f;            // 1 / 60 in single precision

int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

Hls rgb_to_hls(uint32_t colorref) {
  const double r = Red(colorref) * kByteToUnit, g = Green(colorref) * kByteToUnit, b = Blue(colorref) * kByteToUnit;
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  Hls out;
  out.l = (max + min) / 2;
  // Greys leave with h and s at 0. This also keeps black and white from dividing by zero in the
  // saturation step.
  if (max == min) return out;
  const double d = max - min;
  out.s = out.l < 0.5 ? d / (max + min) : d / (2 - max - min);
  double h;
  if (r == max)
    h = (g - b) / d;
  else if (g == max)
    h = 2 + (b - r) / d;
  else
    h = 4 + (r - g) / d;
  h /= 6;
  // Negative when red is the maximum and blue exceeds green: magenta (255, 0, 255) gives -1 / 6,
  // which becomes 0.8333.
  if (h < 0) h += 1;
  out.h = h;
  return out;
}

double hue_to_channel_unit(double m1, double m2, double h) {
  if (h < 0) h += 1;
  if (h > 1) h -= 1;
  if (6 * h < 1) return m1 + (m2 - m1) * 6 * h;
  if (2 * h < 1) return m2;
  if (3 * h < 2) return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6;
  return m1;
}

uint32_t hls_to_rgb_unit(double h, double l, double s) {
  if (s == 0) {
    const int grey = Trunc(l * 255);
    return Rgb(grey, grey, grey);
  }
  const double m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  const double m1 = 2 * l - m2;
  return Rgb(Trunc(255 * hue_to_channel_unit(m1, m2, h + 1.0 / 3.0)), Trunc(255 * hue_to_channel_unit(m1, m2, h)),
             Trunc(255 * hue_to_channel_unit(m1, m2, h - 1.0 / 3.0)));
}

int hue_to_channel_degrees(float m1, float m2, float h) {
  // One wrap is enough for the honeycomb: its hues run from -180 to 180, so the shifted values
  // stay within -300 to 300.
  if (h > 360) h -= 360;
  if (h < 0) h += 360;
  float value;
  if (h < 60)
    value = m1 + (m2 - m1) * h * kSixtieth;
  else if (h < 180)
    value = m2;
  else if (h < 240)
    value = m1 + (m2 - m1) * (240 - h) * kSixtieth;
  else
    value = m1;
  return static_cast<int>(255 * value);
}

uint32_t hls_to_rgb_degrees(double h_degrees, double l, double s) {
  if (s == 0) {
    const int grey = Trunc(l * 255);
    return Rgb(grey, grey, grey);
  }
  const float lf = static_cast<float>(l), sf = static_cast<float>(s);
  const float m2 = lf <= 0.5f ? lf * (1 + sf) : lf + sf - lf * sf;
  const float m1 = 2 * lf - m2;
  const float h = static_cast<float>(h_degrees);
  return Rgb(hue_to_channel_degrees(m1, m2, h + 120), hue_to_channel_degrees(m1, m2, h),
             hue_to_channel_degrees(m1, m2, h - 120));
}

int unit_to_field(double value) { return std::min(255, Trunc(value * 255 + 0.5)); }

// The cap matters for 255, where 255.5 / 255 would exceed 1.
double field_to_unit(int field) { return std::min(1.0, (field + 0.5) / 255); }

}  // namespace colours
