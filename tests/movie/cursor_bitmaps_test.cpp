/*
 * Checks three parts of the cursor imaging: turning a double-height cursor bitmap into an 8-bit
 * palette image, the content id of a cursor shape, and the creation of bottom-up bitmaps. The
 * conversion tests build a source with mask rows above colour rows, convert it, then read back
 * pixel indexes and palette entries. The id test feeds one random shape to both id functions and
 * expects equal results. Expected indexes depend on the scan order, top row first and left to
 * right, since colours get palette entries as they are met.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "hook/cursor_id.h"
#include "imaging/bitmap.h"
#include "imaging/cursor_bitmaps.h"
#include "movie/cursor_image.h"

namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00;

// A double-height cursor bitmap from top-down rows of mask and colour.
Bitmap cursor_bitmap(int w, const std::vector<uint32_t>& mask, const std::vector<uint32_t>& colour, int bits = 32) {
  // The height follows from the mask alone, so colour must hold as many pixels as mask, and both a
  // multiple of w.
  const int h = static_cast<int>(mask.size()) / w;
  Bitmap b = *make_bitmap(w, 2 * h, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bitmap_set_pixel(b, x, y, mask[y * w + x]);
      bitmap_set_pixel(b, x, h + y, colour[y * w + x]);
    }
  return b;
}

// Palette entries are four bytes: red, green, blue, alpha. Entry 2 therefore starts at byte 8.
std::array<uint8_t, 4> entry(const ImageSurface* s, int i) {
  const uint8_t* p = s->palette() + 4 * i;
  return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST(CursorImage8, MaskModeAndIBeamModeOnAHandMadeCursor) {
  // 2 x 2 cursor: the mask covers three pixels, one of them black.
  const Bitmap b = cursor_bitmap(2, {kBlack, kWhite, kBlack, kBlack}, {kRed, kGreen, kGreen, kBlack});
  for (int bits : {32, 24}) {
    SCOPED_TRACE(bits);
    // The same pixels at 24 bits must convert alike, so the result cannot hang on a fourth byte in
    // the source.
    const Bitmap src = bits == 32 ? b : cursor_bitmap(2, {kBlack, kWhite, kBlack, kBlack},
                                                      {kRed, kGreen, kGreen, kBlack}, 24);
    Owned<ImageSurface> m0(cursor_bitmap_to_image8(&src, 0));
    ASSERT_TRUE(m0);
    EXPECT_EQ(m0->bits, 8);
    EXPECT_EQ(m0->width, 2);
    EXPECT_EQ(m0->height, 2);
    // Two one-byte pixels take 2 bytes, and rows are rounded up to a multiple of 4.
    EXPECT_EQ(m0->pitch, 4);
    EXPECT_EQ(m0->palette_entries, 256);
    EXPECT_TRUE(m0->has_alpha_palette());
    // Colours in the order met: red 0, green 1; black under the mask is a colour.
    EXPECT_EQ(m0->row(0)[0], 0);
    EXPECT_EQ(m0->row(0)[1], 255);  // white mask
    // The green above was outside the mask and took no index, so this covered green is the second
    // colour met.
    EXPECT_EQ(m0->row(1)[0], 1);
    EXPECT_EQ(m0->row(1)[1], 2);
    EXPECT_EQ(entry(m0.get(), 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(entry(m0.get(), 1), (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(entry(m0.get(), 2), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    // Untouched entries keep their start values; 255 is transparent.
    EXPECT_EQ(entry(m0.get(), 3), (std::array<uint8_t, 4>{3, 6, 9, 12}));
    // Entry i starts as i, 2i, 3i, 4i, each kept to 8 bits: for 100 that is 100, 200, 300 - 256 =
    // 44 and 400 - 256 = 144.
    EXPECT_EQ(entry(m0.get(), 100), (std::array<uint8_t, 4>{100, 200, 44, 144}));
    EXPECT_EQ(entry(m0.get(), 254), (std::array<uint8_t, 4>{254, 252, 250, 248}));
    EXPECT_EQ(entry(m0.get(), 255), (std::array<uint8_t, 4>{0, 0, 0, 0}));

    // I-beam: the mask is ignored, black is transparent.
    Owned<ImageSurface> m1(cursor_bitmap_to_image8(&src, 1));
    ASSERT_TRUE(m1);
    EXPECT_EQ(m1->row(0)[0], 0);
    EXPECT_EQ(m1->row(0)[1], 1);  // green under a white mask
    EXPECT_EQ(m1->row(1)[0], 1);
    EXPECT_EQ(m1->row(1)[1], 255);
  }
}

TEST(CursorImage8, SizesAndRefusals) {
  // The image has half the bitmap's height, rounded down, so 3 rows give 1. The pitch is the width
  // rounded up to 4: 30 gives 32 and 5 gives 8.
  const struct {
    int w, h, width, height, pitch;
  } cases[] = {{32, 64, 32, 32, 32}, {30, 60, 30, 30, 32}, {1, 2, 1, 1, 4}, {5, 3, 5, 1, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    auto b = make_bitmap(c.w, c.h, 32);
    Owned<ImageSurface> s(cursor_bitmap_to_image8(b.get(), 0));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width, c.width);
    EXPECT_EQ(s->height, c.height);
    EXPECT_EQ(s->pitch, c.pitch);
  }
  EXPECT_EQ(cursor_bitmap_to_image8(nullptr, 0), nullptr);
  // Half of one row is no row at all, so there is no image to return.
  auto one_row = make_bitmap(4, 1, 32);
  EXPECT_EQ(cursor_bitmap_to_image8(one_row.get(), 0), nullptr);
}

TEST(CursorImage8, BeyondTheFullPaletteColoursTakeTheNearestEntry) {
  // One row of 300 distinct colours under a covering mask.
  const int n = 300;
  std::vector<uint32_t> colours(n);
  std::mt19937 rng(7);
  std::set<uint32_t> seen;
  for (int i = 0; i < n; ++i) {
    uint32_t c;
    // A repeated colour would reuse its earlier entry and shift every later index, so duplicates
    // are drawn again. Black is left out as well.
    do c = rng() & 0xFFFFFF;
    while (c == 0 || !seen.insert(c).second);
    colours[i] = c;
  }
  const Bitmap b = cursor_bitmap(n, std::vector<uint32_t>(n, kBlack), colours);
  Owned<ImageSurface> s(cursor_bitmap_to_image8(&b, 0));
  ASSERT_TRUE(s);
  // Packs an entry back into 0xRRGGBB so that it compares directly with the source colours.
  auto rgb = [&](int i) {
    const auto e = entry(s.get(), i);
    return uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
  };
  // The first 255 colours are exact, in order, and stay so.
  for (int i = 0; i < 255; ++i) {
    EXPECT_EQ(s->row(0)[i], i);
    EXPECT_EQ(rgb(i), colours[i]);
    EXPECT_EQ(entry(s.get(), i)[3], 255);
  }
  EXPECT_EQ(entry(s.get(), 255), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  // Every later colour shows the closest colour there is.
  for (int i = 255; i < n; ++i) {
    auto dist = [&](uint32_t a, uint32_t b) {
      const int dr = int(a >> 16 & 255) - int(b >> 16 & 255), dg = int(a >> 8 & 255) - int(b >> 8 & 255),
                db = int(a & 255) - int(b & 255);
      return dr * dr + dg * dg + db * db;
    };
    const int got = s->row(0)[i];
    // Index 255 is the transparent one, so a covered pixel must not fall back to it however close
    // its black is.
    ASSERT_LT(got, 255);
    // Comparing distances rather than indexes lets any of several equally near entries pass.
    for (int e = 0; e < 255; ++e) EXPECT_LE(dist(rgb(got), colours[i]), dist(rgb(e), colours[i])) << i;
  }
}

TEST(CursorImage8, ARecordedShapeIsOpaqueWhereItCoversTheScreen) {
  // Soft-edged shape: alpha 255, 200, 100, 0 (premultiplied ARGB).
  const std::vector<uint32_t> argb = {0xFF102030, 0xC8646464, 0x64323232, 0x00000000};
  const CursorHandle c = make_cursor(4, 1, 0, 0, argb, false);
  const BitmapHandle pic = cursor_iconinfo_to_bitmap(*c);
  ASSERT_TRUE(pic);
  Owned<ImageSurface> s(cursor_bitmap_to_image8(pic.get(), 0));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->row(0)[0], 0);
  EXPECT_EQ(s->row(0)[1], 1);
  EXPECT_EQ(s->row(0)[2], 255);
  EXPECT_EQ(s->row(0)[3], 255);
  EXPECT_EQ(entry(s.get(), 0), (std::array<uint8_t, 4>{0x10, 0x20, 0x30, 255}));
  // 0x64 un-premultiplied by 200/255.
  EXPECT_EQ(entry(s.get(), 1), (std::array<uint8_t, 4>{127, 127, 127, 255}));
}

TEST(CursorIds, TheHookAndTheTrackGiveOneShapeOneId) {
  std::mt19937 rng(11);
  const struct {
    int w, h, hx, hy;
  } sizes[] = {{1, 1, 0, 0}, {16, 16, 3, 4}, {32, 32, 31, 0}, {24, 48, 0, 47}, {7, 3, 2, 1}};
  for (const auto& z : sizes) {
    std::vector<uint32_t> argb(static_cast<size_t>(z.w * z.h));
    for (auto& p : argb) p = static_cast<uint32_t>(rng());
    // XFixes hands pixels as longs, with the picture in the low 32 bits.
    std::vector<unsigned long> wire(argb.begin(), argb.end());
    // The set upper halves must not change the id; hashing whole longs would make the two sides
    // disagree.
    for (auto& p : wire) p |= 0xFFFFFFFF00000000ul;
    EXPECT_EQ(rn_cursor_content_id(z.w, z.h, z.hx, z.hy, wire.data()),
              cursor_content_id(z.w, z.h, z.hx, z.hy, argb));
    EXPECT_EQ(make_cursor(z.w, z.h, z.hx, z.hy, argb, false)->id, rn_cursor_content_id(z.w, z.h, z.hx, z.hy, wire.data()));
  }
}

TEST(CursorDib, SectionsAreClearedBottomUpRowsRoundedToFour) {
  uint8_t* bits = nullptr;
  int stride = 0;
  BitmapHandle b = create_dib_section(30, 5, 24, &bits, &stride);
  ASSERT_TRUE(b);
  // 30 pixels of 3 bytes make 90, rounded up to 92.
  EXPECT_EQ(stride, 92);
  // The returned pointer leads into the bitmap's own storage, so it is good only while that bitmap
  // lives.
  EXPECT_EQ(bits, b->pixels.data());
  EXPECT_EQ(b->pixels.size(), 92u * 5);
  EXPECT_EQ(std::count(b->pixels.begin(), b->pixels.end(), 0), 92 * 5);
  // The caller may pass null for the pixel pointer when it only wants the stride.
  b = create_dib_section(3, 1, 32, nullptr, &stride);
  ASSERT_TRUE(b);
  EXPECT_EQ(stride, 12);
  EXPECT_FALSE(create_dib_section(3, 1, 8, &bits, &stride));
  EXPECT_FALSE(create_dib_section(0, 1, 32, &bits, &stride));
}
