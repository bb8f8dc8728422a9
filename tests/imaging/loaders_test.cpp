// PNG, JPEG and BMP loaders and the JPEG encoder against files and readers
// we did not write: ImageMagick makes the files and reports their pixels,
// ffmpeg decodes our JPEGs.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/pixel_access.h"
#include "imaging_test_util.h"
#include "test_support.h"

using namespace imaging_test;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

// The odd width matters: 29 x 3 = 87 bytes are padded to 88, so code that confuses row length with
// pitch gives wrong pixels. Neither side is a multiple of the 8-pixel JPEG block.
constexpr int kW = 29, kH = 13;

// Straight RGBA of every pixel of a surface (palette, masks; alpha 255
// where the surface has none).
Bytes straight_rgba(const ImageSurface* s) {
  Bytes out;
  const auto l = imaging_detail::make_layout(s->bits, s->red_mask, s->green_mask, s->blue_mask);
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) {
      // At 8 bits the loaded value is a palette index; at other depths it is a packed pixel that
      // the masks take apart.
      const uint32_t p = imaging_detail::load_pixel(s->row(y), x, s->bytes_per_pixel());
      if (s->bits == 8) {
        // The step between entries comes from the surface, as the entry size can vary; the first
        // three bytes are read as red, green, blue.
        const uint8_t* e = s->palette() + p * s->palette_entry_size();
        out.insert(out.end(), {e[0], e[1], e[2], 255});
      } else {
        out.insert(out.end(), {l.red.get(p), l.green.get(p), l.blue.get(p), l.has_alpha ? l.alpha.get(p) : uint8_t(255)});
      }
    }
  return out;
}

// Scales the colours by alpha and truncates: 200 at alpha 128 gives 25600 / 255 = 100. The PNG
// test compares for equality, so the loader's rounding has to agree with this.
Bytes premultiplied(Bytes rgba) {
  for (size_t i = 0; i < rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c) rgba[i + c] = uint8_t(rgba[i + c] * rgba[i + 3] / 255);
  return rgba;
}

// Makes a reference comparable with a surface that has no alpha, for which straight_rgba reports
// 255.
Bytes drop_alpha(Bytes rgba) {
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return rgba;
}

// SetUp writes the source pictures as PAM files into a temporary directory. A test then has make
// convert one into the wanted format, runs a loader on it, and compares the pixels with what
// reference reads from the same file.
class Loaders : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so the tests can rely on the source
    // files being there.
    if (!testsupport::have_tool("convert") || !fs::exists(convert_tool())) GTEST_SKIP() << "ImageMagick not installed";
    std::mt19937 rng(21);
    // A smooth picture with some edges (JPEG-friendly), and random alpha.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t r = uint8_t(x * 255 / kW), g = uint8_t(y * 255 / kH), b = uint8_t(x < kW / 2 ? 40 : 200);
        rgba_.insert(rgba_.end(), {r, g, b, uint8_t(rng())});
        // Wraps past 255: the last pixel would be 28 x 7 + 12 x 11 = 328 and becomes 72.
        grey_.push_back(uint8_t((x * 7 + y * 11) % 256));
        grey_alpha_.insert(grey_alpha_.end(), {grey_.back(), uint8_t(rng())});
        const uint8_t four[4][3] = {{255, 0, 0}, {0, 128, 0}, {10, 20, 30}, {250, 250, 250}};
        // Runs of three pixels, moved on by one colour in each row. Exactly four colours occur, so
        // the picture fits a 2-bit palette without loss.
        const auto* f = four[(x / 3 + y) % 4];
        four_.insert(four_.end(), {f[0], f[1], f[2]});
      }
    for (size_t i = 0; i < rgba_.size(); i += 4) rgb_.insert(rgb_.end(), {rgba_[i], rgba_[i + 1], rgba_[i + 2]});
    pam("rgba.pam", rgba_, 4, "RGB_ALPHA");
    pam("rgb.pam", rgb_, 3, "RGB");
    pam("grey.pam", grey_, 1, "GRAYSCALE");
    pam("greya.pam", grey_alpha_, 2, "GRAYSCALE_ALPHA");
    pam("four.pam", four_, 3, "RGB");
  }

  // Writes a PAM file: a text header followed by the raw samples. The pixels must hold kW x kH x
  // depth bytes, since the header promises that many.
  void pam(const std::string& name, const Bytes& px, int depth, const std::string& type) {
    const std::string head = "P7\nWIDTH " + std::to_string(kW) + "\nHEIGHT " + std::to_string(kH) + "\nDEPTH " +
                             std::to_string(depth) + "\nMAXVAL 255\nTUPLTYPE " + type + "\nENDHDR\n";
    Bytes file(head.begin(), head.end());
    file.insert(file.end(), px.begin(), px.end());
    testsupport::write_file(dir_ / name, file);
  }

  // Runs convert; the file it made.
  fs::path make(const std::string& source, const std::string& options, const std::string& target) {
    // The target is a format prefix and a name. "jpg:c.jpg" gives the name c.jpg inside the
    // directory, and "jpg:" is put back before the full path in the command to force the format.
    // Without a colon, find gives npos, npos + 1 wraps to 0, and the whole string is the name.
    const fs::path out = dir_ / target.substr(target.find(':') + 1);
    const std::string cmd = convert_tool() + " " + (dir_ / source).string() + " " + options + " " +
                            target.substr(0, target.find(':') + 1) + out.string();
    // A non-fatal check, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(testsupport::run(cmd), 0) << cmd;
    return out;
  }

  // ImageMagick's reading of a file: straight RGBA, 8 bits.
  Bytes reference(const fs::path& file) {
    // Each call overwrites this one file; the bytes are returned by value, so earlier results stay
    // usable.
    const fs::path raw = dir_ / "reference.rgba";
    EXPECT_EQ(testsupport::run(convert_tool() + " " + file.string() + " -depth 8 rgba:" + raw.string()), 0);
    return testsupport::read_file(raw);
  }

  testsupport::TempDir dir_;
  Bytes rgba_, rgb_, grey_, grey_alpha_, four_;
};

// Loads a file with one of the loaders and expands the record it made.
template <class Loader>
Owned<ImageSurface> load(Loader loader, const fs::path& file) {
  uint32_t length = 0;
  // The loaders return an encoded record rather than pixels, so a comparison after this covers the
  // loader together with the lossless encode and decode.
  Owned<EncodedFrame> rec(loader(file, &length));
  if (!rec) return nullptr;
  EXPECT_EQ(rec->method, 9);
  return Owned<ImageSurface>(lossless_decode(rec.get(), length));
}

}  // namespace

// Each case forces one PNG layout and names the depth the surface must have. Grey and palette
// files become 8 bits, 16-bit channels are reduced to 8, and files with alpha become 32 bits.
TEST_F(Loaders, PngFilesLoadToThePixelsImageMagickReports) {
  struct Case {
    const char* name;
    const char* source;
    const char* options;
    int bits;
  };
  const Case cases[] = {
      {"rgb", "rgb.pam", "", 24},
      {"rgba", "rgba.pam", "", 32},
      {"grey", "grey.pam", "-define png:color-type=0", 8},
      {"grey 2-bit", "grey.pam", "-define png:color-type=0 -depth 2", 8},
      {"grey with alpha", "greya.pam", "-define png:color-type=4", 32},
      {"palette of 4, 2 bits", "four.pam", "-define png:color-type=3 -define png:bit-depth=2", 8},
      {"16 bits a channel", "rgb.pam", "-depth 16", 24},
      {"16-bit rgba", "rgba.pam", "-depth 16", 32},
      {"interlaced", "rgba.pam", "-interlace PNG", 32},
  };
  // Runs parallel to cases by position, so a new case needs its prefix at the same index.
  const std::string prefix[] = {"png24:", "png32:", "png:", "png:", "png:", "png8:", "png48:", "png64:", "png32:"};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = make(c.source, c.options, prefix[i] + "p" + std::to_string(i) + ".png");
    ++i;
    Owned<ImageSurface> s = load(lossless_from_png_file, file);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bits, c.bits);
    EXPECT_EQ(s->pitch % 4, 0);
    // Red is in the lowest byte here, unlike the JPEG and BMP loaders, whose red mask is 0xFF0000.
    EXPECT_EQ(s->red_mask, 0xFFu);
    const Bytes want = reference(file);
    if (c.bits == 8) {
      // The palette has its full size even when the file has only four colours.
      EXPECT_EQ(s->palette_entries, 256);
    }
    if (c.bits == 32) {
      // Surfaces with alpha hold colours already multiplied by it, while ImageMagick reports them
      // straight, so the reference is converted first.
      EXPECT_EQ(straight_rgba(s.get()), premultiplied(want));
    } else {
      EXPECT_EQ(straight_rgba(s.get()), drop_alpha(want));
    }
  }
}

TEST_F(Loaders, JpegFilesDecodeCloseToImageMagick) {
  const fs::path colour = make("rgb.pam", "-quality 92", "jpg:c.jpg");
  const fs::path grey = make("grey.pam", "-quality 92 -type Grayscale", "jpg:g.jpg");
  for (const fs::path& f : {colour, grey}) {
    SCOPED_TRACE(f.filename().string());
    Owned<ImageSurface> s = load(lossless_from_jpeg_file, f);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bits, 24);
    EXPECT_EQ(s->red_mask, 0xFF0000u);  // bytes blue, green, red
    // 87 bytes round up to 88.
    EXPECT_EQ(s->pitch, (kW * 3 + 3) / 4 * 4);
    // straight_rgba goes through the masks, so the blue-first byte order does not matter in the
    // comparison.
    const Bytes got = straight_rgba(s.get()), want = reference(f);
    ASSERT_EQ(got.size(), want.size());
    // Another IDCT and plain upsampling: close, not equal.
    double sum = 0;
    int worst = 0;
    for (size_t k = 0; k < got.size(); ++k) {
      const int d = std::abs(int(got[k]) - int(want[k]));
      sum += d;
      worst = std::max(worst, d);
    }
    // Alpha is 255 on both sides and adds nothing to the sum, so a mean of 2.0 over four bytes
    // allows about 2.7 per colour byte.
    EXPECT_LT(sum / double(got.size()), 2.0);
    // Single values may be much further off, mainly at the hard blue edge in the middle of the
    // picture.
    EXPECT_LE(worst, 40);
  }
  // A grey JPEG puts each value into all three bytes.
  const Bytes g = testsupport::read_file(grey);
  Owned<ImageSurface> gs(jpeg_decode_surface(g.data(), g.size()));
  ASSERT_TRUE(gs);
  // Bytes 30 to 32 are the three channels of pixel 10.
  EXPECT_EQ(gs->row(5)[30], gs->row(5)[31]);
  EXPECT_EQ(gs->row(5)[31], gs->row(5)[32]);
}

// Grey and colour JPEGs are checked alike for a flipped picture, which the half white, half black
// source makes visible.
TEST_F(Loaders, JpegToDibIsTheSameWayUpForGreyAndColour) {
  // White top half, black bottom half.
  Bytes half;
  // kH / 2 is 6, so rows 0 to 5 are white and rows 6 to 12 black.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) half.insert(half.end(), 3, uint8_t(y < kH / 2 ? 255 : 0));
  pam("half.pam", half, 3, "RGB");
  const fs::path colour = make("half.pam", "-type TrueColor", "jpg:hc.jpg");
  const fs::path grey = make("half.pam", "-type Grayscale", "jpg:hg.jpg");
  for (const fs::path& f : {colour, grey}) {
    SCOPED_TRACE(f.filename().string());
    const Bytes data = testsupport::read_file(f);
    auto dib = jpeg_decode_to_dib(data.data(), data.size());
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->bits, 24);
    EXPECT_EQ(dib->stride, (kW * 3 + 3) / 4 * 4);
    // The limits stay a little off 255 and 0, because JPEG does not keep the values exactly.
    EXPECT_GT(dib->top_row(0)[0], 240);
    EXPECT_LT(dib->top_row(kH - 1)[0], 15);
    // The bottom-up layout: the first row in memory is the picture's last.
    EXPECT_LT(dib->pixels[0], 15);
  }
}

TEST_F(Loaders, UnsupportedAndDamagedJpegsFailCleanly) {
  const fs::path cmyk = make("rgb.pam", "-colorspace CMYK", "jpg:cmyk.jpg");
  // Starts at a non-zero value so that the check below proves a failed load resets it.
  uint32_t length = 7;
  EXPECT_EQ(lossless_from_jpeg_file(cmyk, &length), nullptr);
  EXPECT_EQ(length, 0u);
  // A progressive file, next to a baseline one: the two store their scans differently, so a cut
  // leaves the decoder in different states.
  const Bytes good = testsupport::read_file(make("rgb.pam", "-interlace JPEG", "jpg:prog.jpg"));
  const Bytes base = testsupport::read_file(make("rgb.pam", "", "jpg:base.jpg"));
  // Cut anywhere: a picture (the rest filled in) or null, never a crash.
  for (const Bytes& src : {good, base})
    for (size_t cut : {size_t(2), size_t(20), src.size() / 4, src.size() / 2, src.size() - 3}) {
      // Only the size passed in shrinks; a cut of 2 leaves just the start marker.
      Owned<ImageSurface> s(jpeg_decode_surface(src.data(), cut));
      if (s) {
        // A partly decoded picture must keep the full width from the header.
        EXPECT_EQ(s->width, kW);
      }
    }
  EXPECT_EQ(jpeg_decode_surface(base.data(), 0), nullptr);
  const Bytes junk(500, 0x5A);
  EXPECT_EQ(jpeg_decode_surface(junk.data(), junk.size()), nullptr);
  EXPECT_FALSE(jpeg_decode_to_dib(junk.data(), junk.size()));
  // A frame header that claims 65000 x 65000 pixels is refused before any allocation.
  Bytes huge = base;
  // Looks for the baseline (C0) or progressive (C2) frame header. After the marker come two length
  // bytes and one precision byte, so height is at +5 and width at +7. The bound i + 9 keeps both
  // writes inside the buffer.
  for (size_t i = 0; i + 9 < huge.size(); ++i)
    if (huge[i] == 0xFF && (huge[i + 1] == 0xC0 || huge[i + 1] == 0xC2)) {
      // put_u16 writes the low byte first, so the swapped constant lands as FD E8, which is 65000
      // in JPEG's order.
      put_u16(&huge[i + 5], 0xE8FD);  // big-endian 65000
      put_u16(&huge[i + 7], 0xE8FD);
      break;
    }
  EXPECT_EQ(jpeg_decode_surface(huge.data(), huge.size()), nullptr);
}

// Encodes one picture from four pixel layouts, has ffmpeg decode each result, and measures the
// distance from what that layout could hold.
TEST_F(Loaders, SurfaceToJpegDecodesWithFfmpeg) {
  ORV_REQUIRE_TOOL("ffmpeg");
  // The same smooth picture in four layouts (chroma is subsampled, so sharp
  // colour edges would measure the format rather than the encoder).
  Bytes smooth;
  // No value wraps: the largest are 28 x 8 = 224, 12 x 12 = 144 and 60 + 84 + 60 = 204. A wrap
  // would bring in the sharp edges this picture avoids.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) smooth.insert(smooth.end(), {uint8_t(x * 8), uint8_t(y * 12), uint8_t(60 + x * 3 + y * 5)});
  Owned<ImageSurface> dib(surface_create(kW, kH, 24, 0xFF0000, 0xFF00, 0xFF));
  // These masks put red in byte 1, green in byte 2 and blue in byte 3; byte 0 belongs to no colour
  // and is set to 255 below.
  Owned<ImageSurface> swf(surface_create(kW, kH, 32, 0xFF00, 0xFF0000, 0xFF000000));
  Owned<ImageSurface> s16(surface_create(kW, kH, 16, 0xF800, 0x7E0, 0x1F));
  Owned<ImageSurface> s8(surface_create(kW, kH, 8, 0, 0, 0));
  // Entry i is (i, 100, 255 - i), so a pixel's index equals its red value, and swapped palette
  // channels would show.
  for (int i = 0; i < 256; ++i) s8->palette()[3 * i] = uint8_t(i), s8->palette()[3 * i + 1] = 100, s8->palette()[3 * i + 2] = uint8_t(255 - i);
  Bytes expect8, expect16;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint8_t* p = &smooth[size_t(3 * (y * kW + x))];
      uint8_t* d = dib->row(y) + 3 * x;
      d[0] = p[2], d[1] = p[1], d[2] = p[0];
      uint8_t* w = swf->row(y) + 4 * x;
      w[0] = 255, w[1] = p[0], w[2] = p[1], w[3] = p[2];
      // Packs 5, 6 and 5 bits: (200, 100, 50) gives 25 << 11 | 25 << 5 | 6 = 0xCB26.
      const uint16_t v = uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
      std::memcpy(s16->row(y) + 2 * x, &v, 2);
      // The expected values keep only the bits that fit, so blue 50 becomes 48 and the lost bits
      // do not count against the encoder.
      expect16.insert(expect16.end(), {uint8_t(p[0] >> 3 << 3), uint8_t(p[1] >> 2 << 2), uint8_t(p[2] >> 3 << 3)});
      s8->row(y)[x] = p[0];
      expect8.insert(expect8.end(), {p[0], 100, uint8_t(255 - p[0])});
    }
  struct Case {
    const char* name;
    const ImageSurface* s;
    const Bytes* expect;
  };
  const Case cases[] = {{"24 DIB form", dib.get(), &smooth},
                        {"32 SWF form", swf.get(), &smooth},
                        {"16 5-6-5", s16.get(), &expect16},
                        {"8 with palette", s8.get(), &expect8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t length = 0;
    Owned<uint8_t> jpeg(surface_to_jpeg(c.s, &length, 100));
    ASSERT_TRUE(jpeg);
    // Makes the marker checks at both ends safe to index.
    ASSERT_GT(length, 4u);
    // A JPEG stream begins with the marker FF D8 and ends with FF D9.
    EXPECT_EQ(jpeg.get()[0], 0xFF);
    EXPECT_EQ(jpeg.get()[1], 0xD8);
    EXPECT_EQ(jpeg.get()[length - 2], 0xFF);
    EXPECT_EQ(jpeg.get()[length - 1], 0xD9);
    const fs::path f = dir_ / "out.jpg";
    testsupport::write_file(f, Bytes(jpeg.get(), jpeg.get() + length));
    std::string out;
    ASSERT_EQ(testsupport::run("ffmpeg -v error -i " + f.string() + " -f rawvideo -pix_fmt rgb24 -", &out), 0);
    // ffmpeg writes bare rgb24 rows without padding, 29 x 13 x 3 = 1131 bytes, which is also the
    // size of each expected buffer.
    ASSERT_EQ(out.size(), c.expect->size());
    double mse = 0;
    for (size_t k = 0; k < out.size(); ++k) {
      // The output is held as char, which may be signed; without the cast a value of 200 could
      // count as -56.
      const double d = double(uint8_t(out[k])) - double((*c.expect)[k]);
      mse += d * d;
    }
    mse /= double(out.size());
    // An exact match would divide by zero, so it is given 99 dB. The limit of 35 dB means a mean
    // squared error below about 20.6, or a typical error of 4.5 levels.
    const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    EXPECT_GT(psnr, 35.0);
    // And our own decoder reads it back.
    Owned<ImageSurface> back(jpeg_decode_surface(jpeg.get(), length));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, kW);
  }
  // A null surface gives null, and the length pointer may be null as well.
  EXPECT_EQ(surface_to_jpeg(nullptr, nullptr, 90), nullptr);
}

// Whatever depth the file has, the loader must give an opaque 24-bit surface, so the reference
// loses its alpha before the comparison.
TEST_F(Loaders, BmpFilesLoadToThePixelsImageMagickReports) {
  struct Case {
    const char* name;
    const char* source;
    const char* options;
    int file_bits;
  };
  const Case cases[] = {
      {"1 bit", "four.pam", "-type Bilevel", 1},
      {"4 bits", "four.pam", "-type Palette -colors 4 -define bmp:format=bmp3 -compress None", 4},
      {"8 bits", "rgb.pam", "-type Palette -colors 200 -define bmp:format=bmp3 -compress None", 8},
      {"24 bits", "rgb.pam", "-type TrueColor -define bmp:format=bmp3", 24},
      {"32 bits with alpha", "rgba.pam", "-type TrueColorAlpha", 32},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = make(c.source, c.options, "bmp:b" + std::to_string(i++) + ".bmp");
    const Bytes bytes = testsupport::read_file(file);
    ASSERT_GT(bytes.size(), 30u);
    // Bytes 28 and 29 of a BMP hold its bits per pixel. This makes sure ImageMagick really wrote
    // the wanted depth, as otherwise the case would test another path.
    ASSERT_EQ(get_u16(&bytes[28]), c.file_bits);
    Owned<ImageSurface> s = load(lossless_from_bmp_file, file);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bits, 24);
    EXPECT_EQ(s->red_mask, 0xFF0000u);
    EXPECT_EQ(straight_rgba(s.get()), drop_alpha(reference(file)));

    if (c.file_bits == 24) {
      // The same file stored top-down (negative height, rows reversed).
      Bytes td = bytes;
      // The header stores the start of the pixel data at byte 10.
      const uint32_t offset = get_u32(&td[10]);
      const size_t stride = (kW * 3 + 3) / 4 * 4;
      // BMP rows normally run bottom to top, so picture row y is stored row kH - 1 - y: the last
      // stored row, 12, becomes row 0 of the new file.
      for (int y = 0; y < kH; ++y)
        std::copy(bytes.begin() + long(offset + (kH - 1 - y) * stride), bytes.begin() + long(offset + (kH - y) * stride),
                  td.begin() + long(offset + y * stride));
      // Byte 22 holds the signed height; -13 is stored in two's complement and marks the rows as
      // top-down.
      put_u32(&td[22], uint32_t(-kH));
      testsupport::write_file(dir_ / "topdown.bmp", td);
      Owned<ImageSurface> t = load(lossless_from_bmp_file, dir_ / "topdown.bmp");
      ASSERT_TRUE(t);
      EXPECT_EQ(straight_rgba(t.get()), straight_rgba(s.get()));
    }
  }
  uint32_t length = 0;
  EXPECT_EQ(lossless_from_bmp_file(dir_ / "none.bmp", &length), nullptr);
  // The signature is right but the headers are cut off, so the loader has to check the size before
  // it reads any fields.
  testsupport::write_file(dir_ / "short.bmp", {'B', 'M', 1, 2, 3});
  EXPECT_EQ(lossless_from_bmp_file(dir_ / "short.bmp", &length), nullptr);
}

TEST_F(Loaders, DamagedPngsFailCleanly) {
  const Bytes good = testsupport::read_file(make("rgba.pam", "", "png32:g.png"));
  // The cuts leave the signature alone (8), the signature with the header chunk (8 + 25 = 33),
  // half the file, and a file lacking only the last 5 bytes of its end chunk. Unlike a cut JPEG,
  // each must give null.
  for (size_t cut : {size_t(8), size_t(33), good.size() / 2, good.size() - 5}) {
    EXPECT_EQ(png_decode_surface(good.data(), cut), nullptr) << cut;
  }
  Bytes bad_crc = good;
  bad_crc[good.size() / 2] ^= 0x55;
  Owned<ImageSurface> s(png_decode_surface(bad_crc.data(), bad_crc.size()));
  EXPECT_FALSE(s);
  // A header that claims 70000 pixels a side.
  Bytes wide = good;
  // The width is at byte 16, after the 8-byte signature and the chunk's length and type. Written
  // low byte first, the constant lands as 00 01 11 70.
  put_u32(&wide[16], 0x70110100);  // big-endian 70000
  EXPECT_EQ(png_decode_surface(wide.data(), wide.size()), nullptr);
  testsupport::TempDir d;
  testsupport::write_file(d / "empty.png", {});
  // Non-zero at first, so the last check shows that the failed load cleared it.
  uint32_t length = 1;
  EXPECT_EQ(lossless_from_png_file(d / "empty.png", &length), nullptr);
  EXPECT_EQ(length, 0u);
}
