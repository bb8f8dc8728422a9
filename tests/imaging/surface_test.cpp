/*
 * Checks image surfaces against hand-computed bytes: creation limits, copying, blits between pixel
 * layouts, clipping, resizing, DIB exchange and the conversions for SWF output. A table of pixel
 * layouts holds one reference colour as stored bytes; helpers build a 1 x 1 surface from an entry
 * and read a pixel back, so that conversion tests compare raw bytes rather than decoded colours.
 * Surfaces are held in Owned wrappers, and calls that hand back a new surface through a pointer
 * need that result wrapped separately from its source. The selected palette and the screen masks
 * are state outside the surfaces, so the tests that depend on them set them first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/image_surface.h"
#include "imaging/palette.h"
#include "imaging_test_util.h"

using namespace imaging_test;

// Rows are padded to a multiple of 4 bytes: 3 pixels of 3 bytes make 9, stored as 12, and 5 single
// bytes are stored as 8. In the expected block size, 768 is 256 palette entries of 3 bytes and 8
// is the one padded row.
TEST(Surface, CreateRoundsPitchAndGivesEightBitsAPalette) {
  Owned<ImageSurface> a(surface_create(3, 1, 24, 0xFF, 0xFF00, 0xFF0000));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->pitch, 12);
  EXPECT_EQ(a->palette_entries, 0);
  Owned<ImageSurface> b(surface_create(5, 1, 8, 0, 0, 0));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->pitch, 8);
  EXPECT_EQ(b->palette_entries, 256);
  EXPECT_EQ(b->block_size(), 24u + 768 + 8 + 4);
  EXPECT_EQ(surface_create(5, 1, 12, 0, 0, 0), nullptr);
  // Sizes the 16-bit header cannot hold are refused, not truncated.
  EXPECT_EQ(surface_create(16384, 1, 32, 0xFF, 0xFF00, 0xFF0000), nullptr);
  // Here the width itself is above 65535, whereas 16384 pixels of 4 bytes fail on their pitch,
  // 65536, which is one too many for 16 bits.
  EXPECT_EQ(surface_create(70000, 1, 8, 0, 0, 0), nullptr);
  EXPECT_EQ(surface_create(1, 0, 8, 0, 0, 0), nullptr);
  Owned<ImageSurface> c(surface_alloc(2, 2, 8, 4, 1, 2, 3));
  EXPECT_EQ(c->palette_bytes(), 16u);  // masks 1, 2, 3: entries of 4 bytes
}

// Three 16-bit pixels take 6 bytes of an 8-byte row, so byte 5 of row 3 is the last pixel byte of
// the picture. A copy that sized its data one row short would lose it. Comparing the full block
// covers the header and row padding as well.
TEST(Surface, CopyIncludesTheLastRow) {
  Owned<ImageSurface> s(surface_create(3, 4, 16, 0xF800, 0x07E0, 0x1F));
  std::mt19937 rng(3);
  fill_random(s.get(), rng);
  s->row(3)[5] = 0xAB;
  Owned<ImageSurface> c(surface_copy(s.get()));
  ASSERT_TRUE(c);
  EXPECT_EQ(0, std::memcmp(c.get(), s.get(), s->block_size()));
  EXPECT_EQ(c->row(3)[5], 0xAB);
  EXPECT_EQ(surface_copy(nullptr), nullptr);
}

namespace {

// The masks apply to the pixel read as a little-endian number, so mask 0xFF names the first byte
// in memory and 0xFF000000 the fourth. For 5-6-5 the colour packs to 0xCB26, hence the bytes 0x26,
// 0xCB; for 5-5-5 it is 25 << 10 | 12 << 5 | 6 = 0x6586.
struct Form {
  const char* name;
  int bits;
  uint32_t r, g, b;
  std::vector<uint8_t> pixel;  // one pixel of colour (200, 100, 50), as the form stores it
};

// 16-bit forms cannot hold (200, 100, 50) exactly: 5-6-5 reads back as
// (200, 100, 48), 5-5-5 as (200, 96, 48).
const Form kForms[] = {
    {"8 with palette", 8, 0, 0, 0, {5}},
    {"16 5-6-5", 16, 0xF800, 0x07E0, 0x001F, {0x26, 0xCB}},
    {"16 5-5-5", 16, 0x7C00, 0x03E0, 0x001F, {0x86, 0x65}},
    {"24 DIB form", 24, 0xFF0000, 0xFF00, 0xFF, {50, 100, 200}},
    {"24 file form", 24, 0xFF, 0xFF00, 0xFF0000, {200, 100, 50}},
    {"32 SWF form", 32, 0xFF00, 0xFF0000, 0xFF000000, {0x80, 200, 100, 50}},
    {"32 file form", 32, 0xFF, 0xFF00, 0xFF0000, {200, 100, 50, 0x80}},
};

// Looks a layout up by its exact name and throws when there is none, so a misspelt name in a case
// table fails the test instead of testing another layout.
const Form& form(const std::string& name) {
  for (const Form& f : kForms)
    if (name == f.name) return f;
  throw std::runtime_error(name);
}

Owned<ImageSurface> one_pixel(const Form& f) {
  Owned<ImageSurface> s(surface_create(1, 1, f.bits, f.r, f.g, f.b));
  if (f.bits == 8) {
    // The stored pixel of the 8-bit form is index 5, so the reference colour has to sit in palette
    // entry 5, which starts at byte 15 because entries here are 3 bytes: red, green, blue.
    uint8_t* e = s->palette() + 3 * 5;
    e[0] = 200, e[1] = 100, e[2] = 50;
  }
  std::memcpy(s->row(0), f.pixel.data(), f.pixel.size());
  return s;
}

// Returns a copy of the bytes in memory order, without row padding, so the result stays valid
// after the surface is gone. Row 0 is the top row.
std::vector<uint8_t> pixel_bytes(const ImageSurface* s, int x = 0, int y = 0) {
  const uint8_t* p = s->row(y) + x * s->bytes_per_pixel();
  return {p, p + s->bytes_per_pixel()};
}

}  // namespace

TEST(Surface, BlitConvertsBetweenEveryForm) {
  struct Case {
    const char* from;
    const char* to;
    std::vector<uint8_t> expect;
  };
  // Expected bytes include what the source has already lost: 5-5-5 green reads back as 96, so its
  // 5-6-5 word is 25 << 11 | 24 << 5 | 6 = 0xCB06. Sources without alpha leave the alpha byte of
  // the SWF form at 0 in a blit; surface_convert_for_swf, tested further down, gives 0xFF instead.
  const Case cases[] = {
      // into 5-6-5: (200, 100, 50) -> 25 << 11 | 25 << 5 | 6
      {"8 with palette", "16 5-6-5", {0x26, 0xCB}},
      {"16 5-5-5", "16 5-6-5", {0x06, 0xCB}},  // green 96 -> 24
      {"24 DIB form", "16 5-6-5", {0x26, 0xCB}},
      {"32 SWF form", "16 5-6-5", {0x26, 0xCB}},
      {"16 5-6-5", "16 5-5-5", {0x86, 0x65}},
      // into 24-bit DIB form: blue, green, red
      {"8 with palette", "24 DIB form", {50, 100, 200}},
      {"16 5-6-5", "24 DIB form", {48, 100, 200}},
      {"16 5-5-5", "24 DIB form", {48, 96, 200}},
      {"24 file form", "24 DIB form", {50, 100, 200}},
      {"32 SWF form", "24 DIB form", {50, 100, 200}},
      // into 32-bit SWF form: red, green, blue in bytes 1, 2, 3
      {"24 file form", "32 SWF form", {0, 200, 100, 50}},
      {"24 DIB form", "32 SWF form", {0, 200, 100, 50}},
      {"16 5-6-5", "32 SWF form", {0, 200, 100, 48}},
      {"8 with palette", "32 SWF form", {0, 200, 100, 50}},
      // 32 to 32 moves every channel, alpha too
      {"32 file form", "32 SWF form", {0x80, 200, 100, 50}},
      {"32 SWF form", "32 file form", {200, 100, 50, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    Owned<ImageSurface> src = one_pixel(form(c.from));
    const Form& to = form(c.to);
    Owned<ImageSurface> dst(surface_create(1, 1, to.bits, to.r, to.g, to.b));
    surface_blit(dst.get(), 0, 0, src.get(), 0, 0, 1, 1);
    EXPECT_EQ(pixel_bytes(dst.get()), c.expect);
  }
  // Same form: bytes and palette as they are.
  for (const Form& f : kForms) {
    Owned<ImageSurface> src = one_pixel(f);
    Owned<ImageSurface> dst(surface_create(1, 1, f.bits, f.r, f.g, f.b));
    surface_blit(dst.get(), 0, 0, src.get(), 0, 0, 1, 1);
    EXPECT_EQ(pixel_bytes(dst.get()), f.pixel) << f.name;
    // An index means the same colour only if the palette travels with it, so an 8-bit blit has to
    // carry both.
    EXPECT_EQ(0, std::memcmp(dst->palette(), src->palette(), src->palette_bytes()));
  }
  // An 8-bit destination takes only indices.
  Owned<ImageSurface> dst8(surface_create(1, 1, 8, 0, 0, 0));
  // The temporary source lives until the end of this statement, which is long enough for the blit.
  // The true-colour pixel is not matched to a palette entry; the destination keeps its initial 0.
  surface_blit(dst8.get(), 0, 0, one_pixel(form("24 DIB form")).get(), 0, 0, 1, 1);
  EXPECT_EQ(dst8->row(0)[0], 0);
}

TEST(Surface, BlitAndFillClipLikeRectangles) {
  auto numbered = [] {
    // A pixel's value tells where it came from: the tens digit is its row and the units digit its
    // column plus 1. No value is 0, so a 0 in a destination means the pixel was not written.
    Owned<ImageSurface> s(surface_create(4, 4, 8, 0, 0, 0));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) s->row(y)[x] = uint8_t(10 * y + x + 1);
    return s;
  };
  Owned<ImageSurface> src = numbered();
  // Destination origin left of and above the surface: the source moves with it.
  Owned<ImageSurface> d1(surface_create(4, 4, 8, 0, 0, 0));
  // Cutting 1 column and 2 rows off the destination shifts the source start to (1, 2), whose value
  // is 22. Only 3 x 2 pixels remain, so column 3 and row 2 stay 0.
  surface_blit(d1.get(), -1, -2, src.get(), 0, 0, 4, 4);
  EXPECT_EQ(d1->row(0)[0], 22);
  EXPECT_EQ(d1->row(1)[2], 34);
  EXPECT_EQ(d1->row(0)[3], 0);
  EXPECT_EQ(d1->row(2)[0], 0);
  // Source origin outside: the destination moves with it.
  Owned<ImageSurface> d2(surface_create(4, 4, 8, 0, 0, 0));
  // One column is lost on the left of the source, so the copy starts at destination x = 2 with
  // source x = 0 and is 2 pixels wide.
  surface_blit(d2.get(), 1, 0, src.get(), -1, 0, 3, 1);
  EXPECT_EQ(d2->row(0)[1], 0);
  EXPECT_EQ(d2->row(0)[2], 1);
  EXPECT_EQ(d2->row(0)[3], 2);
  // A longer source palette fills only the destination's entries.
  Owned<ImageSurface> small(surface_alloc(4, 4, 8, 16, 0, 0, 0));
  std::memset(src->palette(), 0x77, 768);
  surface_blit(small.get(), 0, 0, src.get(), 0, 0, 4, 4);
  // Byte 47 is the last one of 16 entries of 3 bytes. Writing all 768 source bytes would run over
  // the pixels behind them. Indices are not limited to the shorter palette: 34 is copied as it is.
  EXPECT_EQ(small->palette()[47], 0x77);
  EXPECT_EQ(small->row(3)[3], 34);
  // A null source must be accepted; returning without a crash is the whole check.
  surface_blit(small.get(), 0, 0, nullptr, 0, 0, 4, 4);

  Owned<ImageSurface> f(surface_create(4, 4, 8, 0, 0, 0));
  // Clipping leaves the 2 x 2 corner at the origin, and an 8-bit fill uses the low byte of the
  // colour, so 0x107 writes 7.
  surface_fill_rect(f.get(), -2, -2, 4, 4, 0x107);
  EXPECT_EQ(f->row(1)[1], 7);
  EXPECT_EQ(f->row(2)[0], 0);
  EXPECT_EQ(f->row(0)[2], 0);
  // A width of 0 draws nothing, even though the origin lies inside the surface.
  surface_fill_rect(f.get(), 3, 3, 0, 5, 9);
  EXPECT_EQ(f->row(3)[3], 0);
  Owned<ImageSurface> f16(surface_create(3, 1, 16, 0xF800, 0x7E0, 0x1F));
  // Only the low 16 bits are stored, low byte first, and the 9 x 9 rectangle is cut to the 2
  // pixels that remain in the row.
  surface_fill_rect(f16.get(), 1, 0, 9, 9, 0xABCD1234);
  EXPECT_EQ(pixel_bytes(f16.get(), 2), (std::vector<uint8_t>{0x34, 0x12}));
  EXPECT_EQ(pixel_bytes(f16.get(), 0), (std::vector<uint8_t>{0, 0}));
  Owned<ImageSurface> f24(surface_create(2, 1, 24, 0xFF, 0xFF00, 0xFF0000));
  // In 24 bits the low three bytes are written lowest first, whatever the surface's masks call
  // them.
  surface_fill_rect(f24.get(), 1, 0, 1, 1, 0x00C0FFEE);
  EXPECT_EQ(pixel_bytes(f24.get(), 1), (std::vector<uint8_t>{0xEE, 0xFF, 0xC0}));
}

TEST(Surface, Resizes) {
  Owned<ImageSurface> s(surface_create(4, 1, 8, 0, 0, 0));
  for (int x = 0; x < 4; ++x) s->row(0)[x] = uint8_t(x + 1);
  // Halving the width samples source columns 0 and 2, giving 1 and 3 with no mixing, which is why
  // this also works on palette indices.
  Owned<ImageSurface> n(surface_resize_nearest(s.get(), 2, 1));
  ASSERT_TRUE(n);
  EXPECT_EQ(n->row(0)[0], 1);
  EXPECT_EQ(n->row(0)[1], 3);
  EXPECT_EQ(n->palette_entries, 256);
  EXPECT_EQ(surface_resize_nearest(s.get(), 0, 1), nullptr);
  EXPECT_EQ(surface_resize_smooth(s.get(), 2, -1), nullptr);
  // An unchanged size gives an identical block. The odd values 1 and 3 survive, so the lowest-bit
  // loss of the averaging below does not apply here.
  Owned<ImageSurface> same(surface_resize_smooth(s.get(), 4, 1));
  EXPECT_EQ(0, std::memcmp(same.get(), s.get(), s->block_size()));

  // Uniform 201 averages to 201 and loses its lowest bit.
  Owned<ImageSurface> u(surface_create(5, 3, 24, 0xFF0000, 0xFF00, 0xFF));
  surface_fill_rect(u.get(), 0, 0, 5, 3, 0xC9C9C9);
  Owned<ImageSurface> us(surface_resize_smooth(u.get(), 2, 2));
  EXPECT_EQ(pixel_bytes(us.get(), 1, 1), (std::vector<uint8_t>{200, 200, 200}));
  // A 2 x 1 box of 100 and 201: 150.5 rounds to 151, then 150.
  Owned<ImageSurface> two(surface_create(2, 1, 32, 0xFF00, 0xFF0000, 0xFF000000));
  std::memcpy(two->row(0), "\xFF\x64\x64\x64\xFF\xC9\xC9\xC9", 8);
  Owned<ImageSurface> one(surface_resize_smooth(two.get(), 1, 1));
  // alpha 255 averages to 255 and keeps the lowest-bit rule too
  EXPECT_EQ(pixel_bytes(one.get()), (std::vector<uint8_t>{254, 150, 150, 150}));
  // Growing 1 -> 3 copies the one pixel into every cell.
  Owned<ImageSurface> grown(surface_resize_smooth(one.get(), 3, 2));
  // The values were already even after the first resize, so clearing the lowest bit again changes
  // nothing.
  EXPECT_EQ(pixel_bytes(grown.get(), 2, 1), (std::vector<uint8_t>{254, 150, 150, 150}));
}

TEST(Surface, DibConversions) {
  Owned<ImageSurface> s = one_pixel(form("16 5-6-5"));
  // A 16-bit surface becomes a 24-bit DIB in blue, green, red order. The 3-byte row is padded to a
  // stride of 4, so only the first 3 bytes are compared.
  auto dib = surface_to_dib(s.get());
  ASSERT_TRUE(dib);
  EXPECT_EQ(dib->bits, 24);
  EXPECT_EQ(dib->stride, 4);
  EXPECT_EQ(std::vector<uint8_t>(dib->pixels.begin(), dib->pixels.begin() + 3), (std::vector<uint8_t>{48, 100, 200}));
  // The source surface is destroyed at the end of this statement, yet the DIB is read afterwards,
  // so it must hold its own pixels. Alpha moves from byte 0 to byte 3.
  auto dib32 = surface_to_dib(one_pixel(form("32 SWF form")).get());
  EXPECT_EQ(dib32->bits, 32);
  EXPECT_EQ(std::vector<uint8_t>(dib32->pixels.begin(), dib32->pixels.end()), (std::vector<uint8_t>{50, 100, 200, 0x80}));

  auto bmp = make_bitmap(1, 2, 32);
  std::memcpy(bmp->pixels.data(), "\1\2\3\4\5\6\7\10", 8);  // bottom row first
  Owned<ImageSurface> back(surface_from_dib32(bmp.get()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->red_mask, 0xFF00u);
  // The top row is the second one in the DIB: blue 5, green 6, red 7, alpha 8. Stored as alpha,
  // red, green, blue, it reads 8, 7, 6, 5.
  EXPECT_EQ(pixel_bytes(back.get(), 0, 0), (std::vector<uint8_t>{8, 7, 6, 5}));
  EXPECT_EQ(pixel_bytes(back.get(), 0, 1), (std::vector<uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(surface_from_dib32(make_bitmap(1, 1, 24).get()), nullptr);
}

TEST(Surface, ConvertForSwf) {
  palette_select("windows");
  struct Case {
    const char* from;
    bool ignore_alpha;
    std::vector<uint8_t> expect;
  };
  const Case to_swf32[] = {
      {"16 5-6-5", false, {0xFF, 200, 100, 48}},
      {"24 DIB form", false, {0xFF, 200, 100, 50}},
      {"24 file form", true, {0xFF, 200, 100, 50}},
      {"32 file form", false, {0x80, 200, 100, 50}},
      {"32 file form", true, {0xFF, 200, 100, 50}},
      {"32 SWF form", false, {0x80, 200, 100, 50}},
  };
  for (const Case& c : to_swf32) {
    SCOPED_TRACE(c.from);
    Owned<ImageSurface> s = one_pixel(form(c.from));
    ImageSurface* p = s.get();
    uint32_t size = 0;
    // Target 1 is the 32-bit SWF form. On success p is replaced by a new surface, even when the
    // source already has that form; the source is not freed and still belongs to s.
    ASSERT_EQ(surface_convert_for_swf(&p, &size, 1, c.ignore_alpha), 1);
    Owned<ImageSurface> d(p);
    EXPECT_NE(p, s.get());
    EXPECT_EQ(d->red_mask, 0xFF00u);
    EXPECT_EQ(size, d->block_size());
    EXPECT_EQ(pixel_bytes(d.get()), c.expect);
  }
  // Unknown targets change nothing.
  Owned<ImageSurface> s = one_pixel(form("24 DIB form"));
  ImageSurface* p = s.get();
  // A refused call returns 0 and leaves p on the source, so there is no second surface to own. The
  // size pointer may be null.
  EXPECT_EQ(surface_convert_for_swf(&p, nullptr, 2, false), 0);
  EXPECT_EQ(p, s.get());

  // 8-bit sources keep their indices; missing entries become (i, 2i, 3i).
  Owned<ImageSurface> e(surface_alloc(3, 1, 8, 4, 0, 0, 0));
  e->row(0)[2] = 3;
  p = e.get();
  ASSERT_EQ(surface_convert_for_swf(&p, nullptr, 3, false), 1);
  Owned<ImageSurface> e2(p);
  EXPECT_EQ(e2->palette_entries, 256);
  EXPECT_EQ(e2->row(0)[2], 3);
  // The components are kept modulo 256: entry 200 gives 200, 400 - 256 = 144 and 600 - 512 = 88.
  // Entry 4, checked next, is the first one the source lacks.
  EXPECT_EQ(std::vector<uint8_t>(e2->palette() + 600, e2->palette() + 603), (std::vector<uint8_t>{200, 144, 88}));
  EXPECT_EQ(std::vector<uint8_t>(e2->palette() + 12, e2->palette() + 15), (std::vector<uint8_t>{4, 8, 12}));
}

TEST(Surface, ConvertForSwfIndexedWithTransparency) {
  // The conversion takes no palette argument and maps to the one selected here. Entry 128 starts
  // at byte 3 x 128 = 384.
  const uint8_t* pal = palette_select("windows");
  const uint8_t c128[3] = {pal[384], pal[385], pal[386]};
  // Pixel 0: alpha 10 (a hole); pixel 1: opaque, exactly entry 128's colour;
  // pixel 2: opaque pure red (entry 249).
  Owned<ImageSurface> s(surface_create(3, 1, 32, 0xFF, 0xFF00, 0xFF0000));
  uint8_t* r = s->row(0);
  const uint8_t px[12] = {0, 0, 0, 10, c128[0], c128[1], c128[2], 255, 255, 0, 0, 255};
  std::memcpy(r, px, 12);
  ImageSurface* p = s.get();
  ASSERT_EQ(surface_convert_for_swf(&p, nullptr, 3, false), 1);
  Owned<ImageSurface> d(p);
  EXPECT_EQ(d->bits, 8);
  EXPECT_TRUE(d->has_alpha_palette());
  // With a hole present the palette has 4 bytes per entry, so entry 128 starts at byte 512. It is
  // given up to transparency, and other entries, such as 7, get alpha 255.
  EXPECT_EQ(std::vector<uint8_t>(d->palette() + 512, d->palette() + 516), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(d->palette()[4 * 7 + 3], 255);
  EXPECT_EQ(d->row(0)[0], 128);
  EXPECT_NE(d->row(0)[1], 128);  // an opaque pixel never lands on the hole
  EXPECT_EQ(d->row(0)[2], 249);

  // Without holes the same colour maps to entry 128 itself, palette of 3 bytes.
  s->row(0)[3] = 255;
  // The previous call left p on its result, so it must be pointed back at the 32-bit source before
  // converting again.
  p = s.get();
  ASSERT_EQ(surface_convert_for_swf(&p, nullptr, 3, false), 1);
  Owned<ImageSurface> d2(p);
  EXPECT_FALSE(d2->has_alpha_palette());
  EXPECT_EQ(d2->row(0)[1], 128);
  // Ignoring alpha: no holes either.
  s->row(0)[3] = 10;
  p = s.get();
  ASSERT_EQ(surface_convert_for_swf(&p, nullptr, 3, true), 1);
  Owned<ImageSurface> d3(p);
  // With alpha ignored, the pixel of alpha 10 counts as opaque, so entry 128 is not reserved and
  // entries stay at 3 bytes.
  EXPECT_FALSE(d3->has_alpha_palette());
}

// Colour is unpremultiplied, blended per channel between the dark and light colours, then
// premultiplied again with its alpha unchanged. Green is 0 in both colours, so the source's 50
// disappears.
TEST(Surface, DuotoneTintsPremultipliedFileForm) {
  Owned<ImageSurface> s(surface_create(2, 1, 32, 0xFF, 0xFF00, 0xFF0000));
  const uint8_t px[8] = {100, 50, 0, 200, 9, 9, 9, 0};
  std::memcpy(s->row(0), px, 8);
  // dark = red, light = blue (Windows colour values 0x00BBGGRR)
  surface_duotone(s.get(), 0x0000FF, 0xFF0000);
  // red: 100 -> 127 unpremultiplied -> 128 x 255 / 255 = 128 -> 128 x 200 / 255 = 100
  // blue: 0 -> 0 + 0 = 0; alpha 0 gives 0
  EXPECT_EQ(pixel_bytes(s.get(), 0), (std::vector<uint8_t>{100, 0, 0, 200}));
  EXPECT_EQ(pixel_bytes(s.get(), 1), (std::vector<uint8_t>{0, 0, 0, 0}));
  Owned<ImageSurface> other = one_pixel(form("32 SWF form"));
  // A 32-bit surface with other masks is left untouched, since its bytes are not in the order the
  // tint works on.
  surface_duotone(other.get(), 0, 0xFFFFFF);
  EXPECT_EQ(pixel_bytes(other.get()), form("32 SWF form").pixel);
}

// A shift is the position of the mask's lowest set bit, and the widening is 8 minus the number of
// bits in the mask: 5 bits need 3 more and 6 bits need 2.
TEST(Surface, ScreenMasksRecordShiftsAndWidening) {
  set_surface_color_masks(0xF800, 0x07E0, 0x001F, 16);
  ScreenMasks m = surface_color_masks();
  EXPECT_EQ(m.red_shift, 11);
  EXPECT_EQ(m.green_shift, 5);
  EXPECT_EQ(m.red_widen, 3);
  EXPECT_EQ(m.green_widen, 2);
  EXPECT_EQ(m.blue_widen, 3);
  set_surface_color_masks(0xFF0000, 0xFF00, 0xFF, 32);
  // m is a copy, so the masks must be read again after they are set. Full 8-bit channels need no
  // widening.
  m = surface_color_masks();
  EXPECT_EQ(m.red_shift, 16);
  EXPECT_EQ(m.red_widen, 0);
  EXPECT_EQ(m.bits, 32);
}
