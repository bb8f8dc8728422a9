// Mutated records never make the decoder crash, over-read or over-allocate.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"
#include "imaging/palette.h"
#include "imaging_test_util.h"
#include "test_support.h"

using namespace imaging_test;

namespace {
// Makes one sound record to mutate: a 13 x 7 surface of random pixels, encoded as asked. Its bytes
// are copied out before the owning handles free surface and record.
std::vector<uint8_t> seed(int bits, int palette, uint32_t r, uint32_t g, uint32_t b, int method, std::mt19937& rng) {
  Owned<ImageSurface> s(surface_alloc(13, 7, bits, palette, r, g, b));
  fill_random(s.get(), rng);
  // Some runs, so that the compressors emit matches as well as literals.
  for (int y = 2; y < 5; ++y) std::memset(s->row(y), 0x40, s->pitch / 2);
  uint32_t length = 0;
  Owned<EncodedFrame> rec(lossless_encode(s.get(), &length, method));
  const auto* p = reinterpret_cast<const uint8_t*>(rec.get());
  return {p, p + length};
}
}  // namespace

TEST(FrameCodecFuzz, MutatedRecordsDecodeOrFailCleanly) {
  std::mt19937 rng(11);
  std::vector<std::vector<uint8_t>> seeds;
  for (int method : {kMethodLzo, kMethodZlib9}) {
    seeds.push_back(seed(8, 256, 0, 0, 0, method, rng));
    seeds.push_back(seed(16, 0, 0xF800, 0x07E0, 0x1F, method, rng));
    seeds.push_back(seed(24, 0, 0xFF, 0xFF00, 0xFF0000, method, rng));
    seeds.push_back(seed(32, 0, 0xFF00, 0xFF0000, 0xFF000000, method, rng));
  }
  // Has to live through the whole loop: refused records put up message boxes, which this object
  // collects.
  testsupport::RecordingMessages messages;
  const int n = testsupport::fuzz_iterations(6000);
  int decoded = 0;
  for (int i = 0; i < n; ++i) {
    // Goes round the eight seeds (two methods, four layouts): iteration 9 takes seeds[1], the LZO
    // 16-bit record.
    std::vector<uint8_t> b = testsupport::mutate(seeds[size_t(i) % seeds.size()], rng);
    // An exact-size copy lets AddressSanitizer see any read past the record.
    auto* rec = new uint8_t[b.size() ? b.size() : 1];
    std::copy(b.begin(), b.end(), rec);
    Owned<ImageSurface> s(lossless_decode(rec, b.size()));
    if (s) {
      ++decoded;
      // What the decoder accepts, the consumers may index freely.
      Owned<ImageSurface> copy(surface_copy(s.get()));
      Owned<ImageSurface> small(surface_resize_smooth(s.get(), 5, 3));
      auto dib = surface_to_dib(s.get());
      // conv starts as the surface that s owns. A true return is taken to mean that conv now
      // points at a second surface, freed here; freeing it after false would free the surface of s
      // twice.
      ImageSurface* conv = s.get();
      if (surface_convert_for_swf(&conv, nullptr, 3, false)) surface_free(conv);
      Owned<ImageSurface> crop(lossless_crop(rec, b.size(), 1, 1, 4, 3));
    }
    delete[] rec;
  }
  // If every mutation were refused, the consumers above would not have run at all.
  EXPECT_GT(decoded, 0);
}

TEST(TgaFuzz, MutatedFilesLoadOrFailCleanly) {
  std::mt19937 rng(12);
  auto file = [](int type, int bpp, int descriptor, std::vector<uint8_t> body) {
    std::vector<uint8_t> f(18, 0);
    // The 18-byte TGA header: image type at byte 2, width 6 and height 4 in the low bytes of their
    // 16-bit fields, depth at 16, descriptor at 17.
    f[2] = uint8_t(type), f[12] = 6, f[14] = 4, f[16] = uint8_t(bpp), f[17] = uint8_t(descriptor);
    f.insert(f.end(), body.begin(), body.end());
    return f;
  };
  std::vector<uint8_t> raw32(6 * 4 * 4);
  for (auto& b : raw32) b = uint8_t(rng());
  // Types 2 and 10 are uncompressed and run-length true colour. In the third seed 0x85 is a run of
  // 6 pixels and 0x02 announces 3 literal ones; 0xFF then asks for 128 where only 15 of the 24
  // remain. In the last, 0x97 is a run of 24, the whole picture.
  const std::vector<std::vector<uint8_t>> seeds = {
      file(2, 32, 8, raw32),
      file(2, 24, 0x20, std::vector<uint8_t>(6 * 4 * 3, 0x55)),
      file(10, 32, 8, {0x85, 1, 2, 3, 4, 0x02, 9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 0xFF, 1, 1, 1, 1}),
      file(10, 24, 0, {0x97, 1, 2, 3}),
  };
  const int n = testsupport::fuzz_iterations(20000);
  for (int i = 0; i < n; ++i) {
    const std::vector<uint8_t> b = testsupport::mutate(seeds[size_t(i) % seeds.size()], rng);
    auto* data = new uint8_t[b.size() ? b.size() : 1];
    std::copy(b.begin(), b.end(), data);
    Owned<ImageSurface> s(tga_decode_surface(data, b.size()));
    if (s) {
      uint32_t length = 0;
      Owned<EncodedFrame> rec(lossless_encode(s.get(), &length, kMethodZlib9));
      EXPECT_TRUE(rec);
    }
    delete[] data;
  }
}

// Copies between surfaces with origins and sizes anywhere in the int range
// (a damaged project places recorded pictures so): what overlaps both
// surfaces is copied, nothing else is touched.
TEST(SurfaceBlitFuzz, OriginsAnywhereCopyExactlyTheOverlap) {
  std::mt19937 rng(77);
  const int ends[] = {INT32_MIN, INT32_MIN + 1, -70000, -3, 0, 2, 70000, INT32_MAX - 1, INT32_MAX};
  // Half the draws come from the ends of the int range, the rest from -6 to 6. Sizes may thus be
  // zero or negative, and then nothing is copied.
  auto value = [&] { return rng() % 2 ? ends[rng() % std::size(ends)] : int(rng() % 13) - 6; };
  const int n = testsupport::fuzz_iterations(3000);
  for (int i = 0; i < n; ++i) {
    const int sw = 1 + int(rng() % 6), sh = 1 + int(rng() % 6), dw = 1 + int(rng() % 6), dh = 1 + int(rng() % 6);
    Owned<ImageSurface> source(surface_create(sw, sh, 8, 0, 0, 0));
    Owned<ImageSurface> dest(surface_create(dw, dh, 8, 0, 0, 0));
    ASSERT_TRUE(source && dest);
    // Source values are distinct and run from 1 to at most 1 + 5 + 8 * 5 = 46, so a 0 in the
    // destination means an untouched pixel.
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) source->row(y)[x] = uint8_t(1 + x + 8 * y);
    for (int y = 0; y < dh; ++y) std::memset(dest->row(y), 0, size_t(dw));
    const int dx = value(), dy = value(), sx = value(), sy = value(), w = value(), h = value();
    surface_blit(dest.get(), dx, dy, source.get(), sx, sy, w, h);
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x) {
        // The source pixel this one shows, if any, worked out in 64 bits.
        const int64_t i = int64_t{x} - dx, j = int64_t{y} - dy;
        // With dx = -3 and sx = 2, destination column 0 has i = 3 and u = 5, the last column of a
        // source 6 wide. This i hides the loop counter.
        const int64_t u = sx + i, v = sy + j;
        const bool inside = i >= 0 && i < w && j >= 0 && j < h && u >= 0 && u < sw && v >= 0 && v < sh;
        ASSERT_EQ(dest->row(y)[x], inside ? uint8_t(1 + u + 8 * v) : 0)
            << "dest " << dx << "," << dy << " source " << sx << "," << sy << " size " << w << "x" << h;
      }
  }
}
