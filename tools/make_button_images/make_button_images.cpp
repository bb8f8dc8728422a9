// Writes the stock button styles "button<s>_<k>.tga" (s = 0 to 7, k = 0 up,
// 1 over, 2 down, 3 the fourth image) into the given folder.
//
// Each image is 64 x 24 pixels, 32 bits with straight alpha, rows from the
// top. A button is drawn from it in three slices: the left cap (columns
// 0-15), the middle (16-47, stretched to the button's width) and the right
// cap (48-63). So every rounded corner lies inside a cap and every row of
// the middle is one colour from end to end.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 24;

struct Rgb {
  double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb lighter(Rgb c, double t) { return mix(c, {255, 255, 255}, t); }
Rgb darker(Rgb c, double t) { return mix(c, {0, 0, 0}, t); }

struct Style {
  Rgb base;        // the face colour in the middle of the height
  double radius;   // corner radius in pixels, at most 12 (a cap is 16 wide)
  bool glossy;     // a light upper half over a darker lower half
  double border;   // border width in pixels
};

// Eight looks: blue, green, orange, grey, red, purple, teal and dark.
const Style kStyles[8] = {
    {{52, 120, 220}, 11.5, true, 1.0},  {{60, 160, 75}, 6, true, 1.0},   {{235, 140, 40}, 11.5, false, 1.5},
    {{170, 172, 178}, 3, false, 1.0},   {{205, 55, 55}, 8, true, 1.0},   {{120, 80, 180}, 11.5, false, 1.0},
    {{30, 150, 160}, 4, true, 2.0},     {{55, 58, 66}, 8, true, 1.0},
};

// Signed distance from a point to the rounded rectangle (negative inside).
double rounded_distance(double x, double y, double l, double t, double r, double b, double radius) {
  const double cx = std::clamp(x, l + radius, r - radius), cy = std::clamp(y, t + radius, b - radius);
  const double dx = x - cx, dy = y - cy;
  const bool in_core = x >= l + radius && x <= r - radius;
  const bool in_band = y >= t + radius && y <= b - radius;
  if (in_core || in_band) {
    // Straight edges: the distance to the nearest side.
    return std::max({l - x, x - r, t - y, y - b});
  }
  return std::sqrt(dx * dx + dy * dy) - radius;
}

struct Pixel {
  double r = 0, g = 0, b = 0, a = 0;  // colour premultiplied while summing
};

// State k: 0 up, 1 pointer over (lighter), 2 pressed (darker, shaded the
// other way), 3 the fourth image (greyed).
std::vector<uint8_t> render(const Style& s, int k) {
  Rgb face = s.base;
  if (k == 1) face = lighter(face, 0.25);
  if (k == 2) face = darker(face, 0.2);
  if (k == 3) {
    const double grey = 0.3 * face.r + 0.59 * face.g + 0.11 * face.b;
    face = lighter({grey, grey, grey}, 0.35);
  }
  const Rgb edge = darker(face, 0.45);
  const double l = 0.5, t = 0.5, r = kWidth - 0.5, b = kHeight - 0.5;
  constexpr int kSamples = 4;  // 4 x 4 samples a pixel smooth the corners
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      Pixel sum;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const double px = x + (sx + 0.5) / kSamples, py = y + (sy + 0.5) / kSamples;
          const double d = rounded_distance(px, py, l, t, r, b, s.radius);
          if (d > 0) continue;
          // The shade depends on the height only, so the middle is flat
          // from left to right.
          const double v = (py - t) / (b - t);
          Rgb c = face;
          if (s.glossy)
            c = v < 0.5 ? lighter(face, 0.45 - 0.3 * v) : darker(face, (v - 0.5) * 0.3);
          else
            c = lighter(face, 0.2 * (1 - v));
          if (k == 2) c = darker(c, 0.1 * (1 - v));  // pressed: shade from the top
          if (d > -s.border) c = edge;
          sum.r += c.r, sum.g += c.g, sum.b += c.b, sum.a += 1;
        }
      uint8_t* o = out.data() + (size_t(y) * kWidth + x) * 4;
      const double n = kSamples * kSamples;
      if (sum.a > 0) {
        o[0] = uint8_t(std::lround(sum.b / sum.a));
        o[1] = uint8_t(std::lround(sum.g / sum.a));
        o[2] = uint8_t(std::lround(sum.r / sum.a));
      }
      o[3] = uint8_t(std::lround(255 * sum.a / n));
    }
  return out;
}

bool write_tga(const std::filesystem::path& path, const std::vector<uint8_t>& rgba_rows) {
  uint8_t header[18] = {};
  header[2] = 2;  // uncompressed true colour
  header[12] = kWidth & 0xFF, header[13] = kWidth >> 8;
  header[14] = kHeight & 0xFF, header[15] = kHeight >> 8;
  header[16] = 32;
  header[17] = 0x28;  // 8 alpha bits, rows from the top
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
            std::fwrite(rgba_rows.data(), 1, rgba_rows.size(), f) == rgba_rows.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_button_images <output folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  for (int s = 0; s < 8; ++s)
    for (int k = 0; k < 4; ++k) {
      const auto path = folder / ("button" + std::to_string(s) + "_" + std::to_string(k) + ".tga");
      if (!write_tga(path, render(kStyles[s], k))) {
        std::fprintf(stderr, "make_button_images: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  return 0;
}
