// Mutated PNG and JPEG files never make the decoders crash or over-read:
// library errors come back as null.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"
#include "test_support.h"

using Bytes = std::vector<uint8_t>;

namespace {

// PNG stores its integers with the highest byte first, hence the countdown from the top byte.
void put_be32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// Writes length, type, data and CRC. The length counts the data alone, while the CRC covers type
// and data, so both are gathered in body first.
void chunk(Bytes& png, const char* type, const Bytes& data) {
  put_be32(png, uint32_t(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  put_be32(png, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// A small PNG written by hand from the format's definition.
Bytes make_png(int width, int height, int depth, int color_type, int channels, bool interlace, std::mt19937& rng) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  put_be32(ihdr, uint32_t(width));
  put_be32(ihdr, uint32_t(height));
  ihdr.insert(ihdr.end(), {uint8_t(depth), uint8_t(color_type), 0, 0, uint8_t(interlace ? 1 : 0)});
  chunk(png, "IHDR", ihdr);
  if (color_type == 3) {
    Bytes plte;
    // A palette picture gets an entry for each possible index, 4 at depth 2, so random pixel bits
    // cannot point outside it.
    for (int i = 0; i < (1 << depth) * 3; ++i) plte.push_back(uint8_t(rng()));
    chunk(png, "PLTE", plte);
  }
  // Rows of random bytes behind valid filter bytes; an interlaced picture
  // stores the rows of its seven passes one after another.
  const int whole[1][4] = {{0, 0, 1, 1}};
  // Each pass is {first x, first y, x step, y step}.
  const int adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  Bytes raw;
  for (int pass = 0; pass < (interlace ? 7 : 1); ++pass) {
    const int* p = interlace ? adam7[pass] : whole[0];
    // Rounds up the number of pixels the pass visits. For width 4 the second pass starts at x 4
    // with step 8, giving (4 - 4 + 8 - 1) / 8 = 0 columns.
    const int pw = (width - p[0] + p[2] - 1) / p[2], ph = (height - p[1] + p[3] - 1) / p[3];
    // An empty pass stores nothing, not even filter bytes.
    if (pw <= 0 || ph <= 0) continue;
    // Rows are packed in bits and end on a whole byte: 9 pixels of 2 bits are 18 bits, so 3 bytes.
    const size_t row = (size_t(pw) * depth * channels + 7) / 8;
    for (int y = 0; y < ph; ++y) {
      // PNG defines filter types 0 to 4.
      raw.push_back(uint8_t(rng() % 5));
      for (size_t i = 0; i < row; ++i) raw.push_back(uint8_t(rng()));
    }
  }
  // compressBound gives the worst case; compress2 then sets n to the real size, to which the
  // buffer is cut.
  uLongf n = compressBound(uLong(raw.size()));
  Bytes z(n);
  compress2(z.data(), &n, raw.data(), uLong(raw.size()), 6);
  z.resize(n);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  return png;
}

// Takes the seeds in turn, mutates one per round and decodes it. A null result is accepted; a
// surface must also survive the lossless encoder.
template <class Decode>
void fuzz(const std::vector<Bytes>& seeds, Decode decode, std::mt19937& rng, int iterations) {
  const int n = testsupport::fuzz_iterations(iterations);
  for (int i = 0; i < n; ++i) {
    const Bytes b = testsupport::mutate(seeds[size_t(i) % seeds.size()], rng);
    // The heap block has exactly the input's size, so a read past the end leaves the allocation,
    // where a memory checker can notice it. Empty input still gets a one-byte block and a valid
    // pointer.
    auto* data = new uint8_t[b.size() ? b.size() : 1];
    std::copy(b.begin(), b.end(), data);
    Owned<ImageSurface> s(decode(data, b.size()));
    if (s) {
      uint32_t length = 0;
      Owned<EncodedFrame> rec(lossless_encode(s.get(), &length, kMethodZlib9));
      EXPECT_TRUE(rec);
    }
    delete[] data;
  }
}

}  // namespace

TEST(PngFuzz, MutatedFilesLoadOrFailCleanly) {
  // The fixed seed makes a run repeatable. The same generator fills the pictures and drives the
  // mutations, so changing a seed picture changes the mutations too.
  std::mt19937 rng(31);
  const std::vector<Bytes> seeds = {
      make_png(7, 5, 8, 2, 3, false, rng),  make_png(6, 4, 8, 6, 4, false, rng), make_png(9, 3, 2, 3, 1, false, rng),
      make_png(5, 5, 16, 0, 1, false, rng), make_png(4, 6, 8, 4, 2, true, rng),  make_png(8, 8, 1, 0, 1, false, rng),
  };
  // The seeds themselves are valid files.
  for (const Bytes& s : seeds) EXPECT_TRUE(Owned<ImageSurface>(png_decode_surface(s.data(), s.size())));
  fuzz(seeds, png_decode_surface, rng, 4000);
}

TEST(JpegFuzz, MutatedFilesLoadOrFailCleanly) {
  std::mt19937 rng(32);
  std::vector<Bytes> seeds;
  for (int bits : {24, 8}) {
    Owned<ImageSurface> s(surface_create(21, 13, bits, 0xFF0000, 0xFF00, 0xFF));
    // Fills the whole pitch, including any padding after the 21 pixels.
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < s->pitch; ++x) s->row(y)[x] = uint8_t(x * 5 + y * 9);
    uint32_t length = 0;
    // The two seeds differ in quality as well as depth, so the mutations start from different
    // quantisation tables.
    Owned<uint8_t> jpeg(surface_to_jpeg(s.get(), &length, bits == 8 ? 40 : 90));
    ASSERT_TRUE(jpeg);
    seeds.emplace_back(jpeg.get(), jpeg.get() + length);
  }
  fuzz(seeds, jpeg_decode_surface, rng, 3000);
}
