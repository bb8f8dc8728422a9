#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging_test_util.h"
#include "test_support.h"

using namespace imaging_test;
using Bytes = std::vector<uint8_t>;

namespace {

// An 18-byte TGA header.
Bytes tga_header(int type, int width, int height, int bpp, int descriptor, int id_length = 0) {
  Bytes h(18, 0);
  h[0] = uint8_t(id_length);
  h[2] = uint8_t(type);
  put_u16(&h[12], uint16_t(width));
  put_u16(&h[14], uint16_t(height));
  h[16] = uint8_t(bpp);
  h[17] = uint8_t(descriptor);
  return h;
}

// Surface pixels as rows of bytes without padding.
Bytes surface_pixels(const ImageSurface* s) {
  Bytes out;
  for (int y = 0; y < s->height; ++y) out.insert(out.end(), s->row(y), s->row(y) + s->width * s->bytes_per_pixel());
  return out;
}

Owned<ImageSurface> decode(const Bytes& file) { return Owned<ImageSurface>(tga_decode_surface(file.data(), file.size())); }

// What the loader makes of straight RGBA pixels: premultiplied, and for
// uncompressed files alphas 0 to 4 become 0 first.
Bytes expected_rgba(Bytes rgba, bool uncompressed) {
  for (size_t i = 0; i < rgba.size(); i += 4) {
    uint8_t* p = &rgba[i];
    if (uncompressed && p[3] <= 4) p[3] = 0;
    for (int c = 0; c < 3; ++c) p[c] = uint8_t(p[c] * p[3] / 255);
  }
  return rgba;
}

}  // namespace

TEST(Tga, HandMadeFilesFollowTheRules) {
  // 2 x 2, 32 bits, bottom-up: file rows are bottom then top, pixels B G R A.
  Bytes f = tga_header(2, 2, 2, 32, 8);
  const Bytes px = {255, 255, 255, 0,   /* white, alpha 0 */ 10, 20, 30, 3, /* alpha 3 */
                    40, 50, 60, 128, 70, 80, 90, 255};
  f.insert(f.end(), px.begin(), px.end());
  auto s = decode(f);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->bits, 32);
  EXPECT_EQ(s->pitch, 8);  // not rounded
  EXPECT_EQ(s->red_mask, 0xFFu);
  // bottom row (file row 0): both pixels transparent black
  EXPECT_EQ(Bytes(s->row(1), s->row(1) + 8), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
  // top row: R G B premultiplied: 60 x 128 / 255 = 30, 50 -> 25, 40 -> 20
  EXPECT_EQ(Bytes(s->row(0), s->row(0) + 8), (Bytes{30, 25, 20, 128, 90, 80, 70, 255}));

  // An image-ID field of 5 bytes is skipped; a top-left origin is honoured.
  Bytes g = tga_header(2, 2, 1, 24, 0x20, 5);
  g.insert(g.end(), {'h', 'e', 'l', 'l', 'o', 1, 2, 3, 4, 5, 6});
  auto t = decode(g);
  ASSERT_TRUE(t);
  EXPECT_EQ(surface_pixels(t.get()), (Bytes{3, 2, 1, 6, 5, 4}));
  Bytes g2 = tga_header(2, 1, 2, 24, 0x20);
  g2.insert(g2.end(), {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(surface_pixels(decode(g2).get()), (Bytes{3, 2, 1, 6, 5, 4}));

  // Run-length: a run that crosses the row end, then literals; alpha kept as is.
  Bytes r = tga_header(10, 3, 2, 32, 0);
  r.insert(r.end(), {0x83, 10, 20, 30, 2, /* 4 x one pixel, alpha 2 */ 0x01, 1, 2, 3, 255, 4, 5, 6, 255});
  auto rs = decode(r);
  ASSERT_TRUE(rs);
  // file row 0 (bottom): three run pixels; file row 1 (top): run pixel, two literals
  EXPECT_EQ(Bytes(rs->row(0), rs->row(0) + 12), (Bytes{0, 0, 0, 2, 3, 2, 1, 255, 6, 5, 4, 255}));
  EXPECT_EQ(Bytes(rs->row(1), rs->row(1) + 4), (Bytes{0, 0, 0, 2}));
}

TEST(Tga, BadFilesGiveNull) {
  Bytes ok = tga_header(2, 2, 2, 24, 0);
  ok.resize(18 + 12, 7);
  ASSERT_TRUE(decode(ok));
  struct Case {
    const char* name;
    Bytes file;
  };
  auto with = [&](int offset, uint8_t v) {
    Bytes b = ok;
    b[size_t(offset)] = v;
    return b;
  };
  Bytes rle_short = tga_header(10, 4, 4, 24, 0);
  rle_short.insert(rle_short.end(), {0x8F, 1, 2});  // run pixel cut short
  Bytes rle_few = tga_header(10, 4, 4, 24, 0);
  rle_few.insert(rle_few.end(), {0x87, 1, 2, 3});  // 8 of 16 pixels
  Bytes wide = tga_header(2, 16384, 1, 32, 0);
  wide.resize(wide.size() + 16384 * 4, 255);
  Bytes huge = tga_header(10, 65535, 65535, 24, 0);
  huge.insert(huge.end(), {0xFF, 1, 2, 3});
  const Case cases[] = {
      {"colour-mapped", with(1, 1)},
      {"type 1", with(2, 1)},
      {"type 3 grey", with(2, 3)},
      {"16 bits", with(16, 16)},
      {"width 0", with(12, 0)},
      {"pixels cut short", Bytes(ok.begin(), ok.end() - 1)},
      {"ID field past the end", with(0, 200)},
      {"header only", Bytes(ok.begin(), ok.begin() + 17)},
      {"run-length data cut short", rle_short},
      {"run-length data too few", rle_few},
      {"a 12 GiB picture from 22 bytes", huge},
      {"pitch beyond 16 bits", wide},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode(c.file)) << c.name;
  testsupport::TempDir dir;
  uint32_t length = 99;
  EXPECT_EQ(lossless_from_tga_file(dir / "missing.tga", &length), nullptr);
  EXPECT_EQ(length, 0u);
  testsupport::write_file(dir / "empty.tga", {});
  EXPECT_EQ(lossless_from_tga_file(dir / "empty.tga", &length), nullptr);
}

TEST(Tga, FilesMadeByImageMagickLoadToTheirPixels) {
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  std::mt19937 rng(5);
  const int w = 37, h = 11;
  Bytes rgba(size_t(w) * h * 4);
  for (auto& b : rgba) b = uint8_t(rng());
  // Runs, so that the run-length coder has something to do.
  for (int x = 3; x < 30; ++x) std::copy(rgba.begin(), rgba.begin() + 4, rgba.begin() + 4 * (2 * w + x));
  for (size_t i = 3; i < rgba.size(); i += 16) rgba[i] = uint8_t(i % 5);  // alphas 0 to 4
  Bytes rgb;
  for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
  auto pam = [&](const std::string& name, const Bytes& px, int depth) {
    std::string head = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) + "\nDEPTH " +
                       std::to_string(depth) + "\nMAXVAL 255\nTUPLTYPE " + (depth == 4 ? "RGB_ALPHA" : "RGB") +
                       "\nENDHDR\n";
    Bytes file(head.begin(), head.end());
    file.insert(file.end(), px.begin(), px.end());
    testsupport::write_file(dir / name, file);
  };
  pam("rgba.pam", rgba, 4);
  pam("rgb.pam", rgb, 3);
  struct Case {
    const char* source;
    const char* options;  // -flip with bottom-left stores the rows bottom-up
    int bits;
    bool rle;
  };
  const Case cases[] = {
      {"rgba.pam", "-flip -orient bottom-left -compress None", 32, false},
      {"rgba.pam", "-orient top-left -compress RLE", 32, true},
      {"rgba.pam", "-flip -orient bottom-left -compress RLE", 32, true},
      {"rgb.pam", "-flip -orient bottom-left -compress None", 24, false},
      {"rgb.pam", "-orient top-left -compress RLE", 24, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.options);
    const auto tga = dir / ("out" + std::to_string(n++) + ".tga");
    ASSERT_EQ(testsupport::run(convert_tool() + " " + (dir / c.source).string() + " " + c.options + " " + tga.string()), 0);
    const Bytes file = testsupport::read_file(tga);
    ASSERT_EQ(file[2], c.rle ? 10 : 2);
    // ffmpeg reads the same file as an independent decoder.
    std::string out;
    ASSERT_EQ(testsupport::run("ffmpeg -v error -i " + tga.string() + " -f rawvideo -pix_fmt " +
                                   (c.bits == 32 ? "rgba" : "rgb24") + " -",
                               &out),
              0);
    const Bytes reference = c.bits == 32 ? rgba : rgb;
    ASSERT_EQ(Bytes(out.begin(), out.end()), reference);
    uint32_t length = 0;
    Owned<EncodedFrame> rec(lossless_from_tga_file(tga, &length));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->method, 9);
    Owned<ImageSurface> s(lossless_decode(rec.get(), length));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bits, c.bits);
    EXPECT_EQ(surface_pixels(s.get()), c.bits == 32 ? expected_rgba(rgba, !c.rle) : rgb);
  }
}
