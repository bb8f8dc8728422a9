/*
 * Checks DIB reading, writing, drawing, palettes and archive records against hand-built bytes and
 * against ImageMagick. Fixtures are put together little-endian with Le and patched or cut to
 * provoke refusals. Pictures from either side are reduced to RGB bytes in top-down order, by
 * drawing a Dib into a 24-bit bitmap or by reading a Bitmap directly, so they compare byte for
 * byte. The size sums use 14 bytes of file header, 40 of info header, four for a colour entry and
 * rows padded to four bytes.
 */
#include "imaging/dib.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/archive.h"
#include "le_bytes.h"
#include "test_support.h"

using Bytes = std::vector<uint8_t>;
using platform::Archive;
using platform::ArchiveException;

namespace {

using testsupport::Le;

// A 40-byte BITMAPINFOHEADER.
Le& info_header(Le& le, int32_t w, int32_t h, uint16_t bits, uint32_t compression = BI_RGB, uint32_t size_image = 0,
                uint32_t clr_used = 0) {
  // A top-down height passes through the cast as two's complement, -2 as 0xFFFFFFFE. Returning le
  // lets the colour table and pixels be chained on.
  return le.u32(40).u32(static_cast<uint32_t>(w)).u32(static_cast<uint32_t>(h)).u16(1).u16(bits).u32(compression)
      .u32(size_image).u32(0).u32(0).u32(clr_used).u32(0);
}

// Pixels of a picture as ImageMagick reports them: RGB bytes, rows top-down.
Bytes magick_rgb(const std::filesystem::path& file) {
  std::string out;
  // -alpha off leaves three bytes a pixel. A fatal assertion cannot be used in a function that
  // returns a value; if the output is missing, the caller's size check stops the test.
  EXPECT_EQ(testsupport::run("convert '" + file.string() + "' -alpha off -depth 8 rgb:- 2>/dev/null", &out), 0);
  return Bytes(out.begin(), out.end());
}

// Pixels of a DIB drawn into a 24-bit target, as RGB bytes top-down.
Bytes drawn_rgb(const Dib& dib) {
  const BitmapInfoHeader h = dib.header();
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  auto target = make_bitmap(h.biWidth, height, 24);
  dib_draw(target.get(), 0, 0, h.biWidth, height, &dib, 0, 0, SRCCOPY);
  Bytes rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < h.biWidth; ++x) {
      const uint32_t p = bitmap_pixel(*target, x, y);
      rgb.insert(rgb.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
    }
  return rgb;
}

// Gives the same byte order as drawn_rgb, but straight from a bitmap with no DIB drawing in
// between, so it can serve as the expected side.
Bytes bitmap_rgb(const Bitmap& b) {
  Bytes rgb;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      const uint32_t p = bitmap_pixel(b, x, y);
      rgb.insert(rgb.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
    }
  return rgb;
}

// A 5 x 3 32-bit picture (odd width, so rows of fewer bits are padded)
// whose colours the DIB of `bits` can hold exactly: entries of `palette`
// for 8 bits or fewer, multiples of 8 for 16 bits.
BitmapHandle sample_bitmap(uint16_t bits, LogPalette* palette) {
  BitmapHandle b = make_bitmap(5, 3, 32);
  palette->entries.clear();
  if (bits <= 8)
    for (uint32_t i = 0; i < (1u << bits); ++i)
      palette->entries.push_back({static_cast<uint8_t>(i * 5 + 3), static_cast<uint8_t>(255 - i * 11),
                                  static_cast<uint8_t>(i * 37), 0});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const uint32_t k = static_cast<uint32_t>(y * 5 + x);
      // k runs from 0 to 14, so red reaches 224, green falls to 74 and blue reaches 189: no
      // channel spills into the next.
      uint32_t v = (k * 16) << 16 | (200 - k * 9) << 8 | (k * 13 + 7);
      if (bits <= 8) {
        const auto& e = palette->entries[k % palette->entries.size()];
        v = uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
      } else if (bits == 16) {
        // Clears the three low bits that a 5-bit channel cannot hold: blue 20 of pixel 1 becomes
        // 16.
        v &= 0xF8F8F8;
      }
      bitmap_set_pixel(*b, x, y, v);
    }
  return b;
}

}  // namespace

TEST(DibWrite, ImageMagickReadsTheSamePixelsAtEveryDepth) {
  ORV_REQUIRE_TOOL("convert");
  testsupport::TempDir dir;
  for (uint16_t bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    LogPalette palette;
    const auto bitmap = sample_bitmap(bits, &palette);
    const auto dib = dib_from_bitmap(bitmap.get(), BI_RGB, bits, &palette);
    ASSERT_TRUE(dib);
    const auto path = dir / ("out" + std::to_string(bits) + ".bmp");
    ASSERT_EQ(dib_write_bmp_file(path, &*dib), 1);

    const Bytes file = testsupport::read_file(path);
    // Four bytes for each of 2^bits entries: 8 at 1 bit, 1024 at 8 bits, which puts the pixels of
    // an 8-bit file at 14 + 40 + 1024 = 1078.
    const uint32_t table = bits <= 8 ? (4u << bits) : 0;
    ASSERT_GE(file.size(), 14u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    uint32_t size, offset;
    std::memcpy(&size, &file[2], 4);
    std::memcpy(&offset, &file[10], 4);
    EXPECT_EQ(size, file.size());
    EXPECT_EQ(size, dib->size() + 14);
    EXPECT_EQ(offset, 14 + 40 + table);

    const Bytes expected = bitmap_rgb(*bitmap), got = magick_rgb(path);
    ASSERT_EQ(got.size(), expected.size());
    // For instance 248 may come back as 248 or 255, depending on how the low bits are filled: 7
    // apart.
    for (size_t i = 0; i < got.size(); ++i)  // 5-bit channels may be widened differently
      EXPECT_NEAR(got[i], expected[i], bits == 16 ? 7 : 0) << "byte " << i;
  }
}

TEST(DibRead, FilesMadeByImageMagickGiveItsPixels) {
  ORV_REQUIRE_TOOL("convert");
  testsupport::TempDir dir;
  struct Case {
    const char* args;
    uint16_t bits;
  } cases[] = {
      {"rose: -colors 2 -type palette BMP3:", 1},
      {"rose: -colors 16 -type palette BMP3:", 4},
      {"rose: -colors 200 -type palette BMP3:", 8},  // run-length coded
      {"rose: -colors 200 -type palette -compress none BMP3:", 8},
      {"rose: -type truecolor BMP3:", 24},
      {"rose: -type truecolor BMP:", 24},  // 124-byte header
      {"rose: -alpha set -channel A -evaluate set 50% +channel BMP:", 32},  // bit fields with alpha
      {"rose: -define bmp:subtype=RGB565 BMP:", 16},
      {"rose: -define bmp:subtype=RGB555 BMP:", 16},
      {"rose: -colors 16 BMP2:", 4},  // 12-byte core header, 3-byte colour entries
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto path = dir / ("in" + std::to_string(i++) + ".bmp");
    // args ends in a format prefix such as BMP3: that must join the file name without a space. The
    // prefix picks the kind of header, which the .bmp ending alone would not.
    ASSERT_EQ(testsupport::run(std::string("convert ") + c.args + "'" + path.string() + "' 2>/dev/null"), 0);
    const auto dib = dib_read_file(path);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->header().biSize, 40u);
    EXPECT_EQ(dib->header().biBitCount, c.bits);
    const Bytes expected = magick_rgb(path), got = drawn_rgb(*dib);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k)
      ASSERT_NEAR(got[k], expected[k], c.bits == 16 ? 4 : 0) << "byte " << k;

    // The same DIB without its 14-byte file header reads the same.
    if (c.bits == 8 || c.bits == 24) {
      Bytes file = testsupport::read_file(path);
      // With the file header gone there is no stored offset to the pixels; it has to follow from
      // the info header and the colour table.
      const Bytes bare(file.begin() + 14, file.end());
      const auto again = dib_from_file_bytes(bare);
      ASSERT_TRUE(again);
      EXPECT_EQ(drawn_rgb(*again), expected);
    }
  }
}

TEST(DibRead, TopDownAndCoreHeaderFixtures) {
  // 2 x 2, 24 bits, top-down: first stored row is the top one.
  Le top;
  top.u16(0x4D42).u32(14 + 40 + 16).u32(0).u32(54);
  info_header(top, 2, -2, 24);
  top.raw({0, 0, 255, 0, 255, 0, 0, 0,  // red, green
           255, 0, 0, 255, 255, 255, 0, 0});  // blue, white
  auto dib = dib_from_file_bytes(top.b);
  ASSERT_TRUE(dib);
  EXPECT_EQ(drawn_rgb(*dib), (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
  auto bmp = dib_to_bitmap(&*dib, nullptr);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bitmap_pixel(*bmp, 0, 0), 0xFF0000u);
  EXPECT_EQ(bitmap_pixel(*bmp, 1, 1), 0xFFFFFFu);

  // Bare DIB with a 12-byte core header, 1 bit, 3-byte colour entries.
  Le core;
  core.u32(12).u16(3).u16(1).u16(1).u16(1);
  core.raw({10, 20, 30, 200, 100, 50});  // entry 0 = (30,20,10), entry 1 = (50,100,200)
  // The highest bit is the leftmost pixel, so 010 picks entries 0, 1, 0.
  core.raw({0b01000000, 0, 0, 0});
  dib = dib_from_file_bytes(core.b);
  ASSERT_TRUE(dib);
  EXPECT_EQ(dib->header().biSize, 40u);
  EXPECT_EQ(dib_num_colors(dib->bytes), 2u);
  EXPECT_EQ(drawn_rgb(*dib), (Bytes{30, 20, 10, 50, 100, 200, 30, 20, 10}));
  // Both helpers also take the core form as it stands: 2 entries of 3 bytes make 6, where the
  // 40-byte form would need 8.
  EXPECT_EQ(dib_num_colors(core.b), 2u);
  EXPECT_EQ(dib_color_table_size(core.b), 6u);
}

TEST(DibRead, RunLengthFourBitsFixture) {
  // 4 x 2; bottom row: a run of 1,2,1 then one 3; top row: literal 4,5,6,7.
  Le le;
  // The file size field is 0 and the file is still read; the pixels start at 14 + 40 + 64 = 118.
  le.u16(0x4D42).u32(0).u32(0).u32(14 + 40 + 64);
  info_header(le, 4, 2, 4, BI_RLE4, 12);
  for (uint32_t i = 0; i < 16; ++i) le.u8(i * 5).u8(i * 20).u8(i * 10).u8(0);
  // 03 12 gives three pixels alternating 1, 2, 1; 01 30 gives one 3; 00 00 ends the row. 00 04
  // announces four literal pixels, 45 67, and 00 01 ends the picture. Rows are stored bottom
  // first, so the expected list starts with the second one.
  le.raw({0x03, 0x12, 0x01, 0x30, 0x00, 0x00, 0x00, 0x04, 0x45, 0x67, 0x00, 0x01});
  const auto dib = dib_from_file_bytes(le.b);
  ASSERT_TRUE(dib);
  EXPECT_EQ(dib->header().biCompression, BI_RGB);
  auto rgb = [](uint32_t i) { return Bytes{static_cast<uint8_t>(i * 10), static_cast<uint8_t>(i * 20), static_cast<uint8_t>(i * 5)}; };
  Bytes expected;
  for (uint32_t i : {4, 5, 6, 7, 1, 2, 1, 3}) {
    const Bytes px = rgb(i);
    expected.insert(expected.end(), px.begin(), px.end());
  }
  EXPECT_EQ(drawn_rgb(*dib), expected);
}

TEST(DibRead, RefusesHostileHeaders) {
  // A sound 3 x 2 8-bit file with 4 colours, then one fault at a time.
  auto make = [](auto&& patch) {
    Le le;
    le.u16(0x4D42).u32(14 + 40 + 16 + 8).u32(0).u32(14 + 40 + 16);
    info_header(le, 3, 2, 8, BI_RGB, 8, 4);
    le.raw(Bytes(16, 0x40)).raw({0, 1, 2, 0, 3, 2, 1, 0});
    patch(le.b);
    return le.b;
  };
  auto put32 = [](Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  ASSERT_TRUE(dib_from_file_bytes(make([](Bytes&) {})));
  // Patch positions are the info header's field offsets plus 14: width 18, height 22, bit count
  // 28, compression 30, colours used 46. A picture made 3 rows tall needs 12 bytes of pixels where
  // 8 are stored.
  struct Case {
    const char* name;
    std::function<void(Bytes&)> patch;
  } cases[] = {
      {"colours used 2^31", [&](Bytes& b) { put32(b, 14 + 32, 0x80000000u); }},
      {"colours used 257", [&](Bytes& b) { put32(b, 14 + 32, 257); }},
      {"header size 64", [&](Bytes& b) { put32(b, 14, 64); }},
      {"width 0", [&](Bytes& b) { put32(b, 18, 0); }},
      {"width negative", [&](Bytes& b) { put32(b, 18, 0xFFFFFFFFu); }},
      {"width huge", [&](Bytes& b) { put32(b, 18, 0x7FFFFFFF); }},
      {"height 0", [&](Bytes& b) { put32(b, 22, 0); }},
      {"height most negative", [&](Bytes& b) { put32(b, 22, 0x80000000u); }},
      {"bit count 3", [&](Bytes& b) { b[28] = 3; }},
      {"run-length top-down", [&](Bytes& b) { put32(b, 30, BI_RLE8); put32(b, 22, 0xFFFFFFFEu); }},
      {"run-length at 24 bits", [&](Bytes& b) { put32(b, 30, BI_RLE8); b[28] = 24; }},
      {"bits short", [&](Bytes& b) { b.resize(b.size() - 1); }},
      {"taller than the bits", [&](Bytes& b) { put32(b, 22, 3); }},
      {"bits offset past the end", [&](Bytes& b) { put32(b, 10, 0xFFFFFFF0u); b.resize(b.size() - 8); }},
  };
  for (const auto& c : cases) EXPECT_FALSE(dib_from_file_bytes(make(c.patch))) << c.name;

  // Every cut of the file fails cleanly.
  const Bytes whole = make([](Bytes&) {});
  // Goes from empty input to 77 of the 78 bytes; even the last byte, mere row padding, has to be
  // there.
  for (size_t n = 0; n < whole.size(); ++n)
    EXPECT_FALSE(dib_from_file_bytes(Bytes(whole.begin(), whole.begin() + n))) << n;
  EXPECT_FALSE(dib_read_file("/nonexistent/x.bmp"));
}

TEST(DibPalette, ColourCubeAndColourTable) {
  Le h24;
  info_header(h24, 1, 1, 24);
  auto cube = dib_create_palette(h24.b);
  ASSERT_TRUE(cube);
  EXPECT_EQ(cube->version, 0x300);
  ASSERT_EQ(cube->entries.size(), 256u);
  // The index packs the colour: red and green have three bits each in the low six, in steps of 32,
  // and blue the top two, in steps of 64. 9 is binary 00 001 001, so red 32, green 32, blue 0.
  EXPECT_EQ(cube->entries[9], (PaletteEntry{32, 32, 0, 0}));
  EXPECT_EQ(cube->entries[255], (PaletteEntry{224, 224, 192, 0}));

  Le h8;
  // The header states 2 colours, so the palette has two entries and the 9 after them is a pixel.
  // The table stores blue first, the palette red first.
  info_header(h8, 1, 1, 8, BI_RGB, 0, 2).raw({1, 2, 3, 0, 4, 5, 6, 0, 9});
  Dib dib{h8.b};
  auto pal = dib_palette(&dib);
  ASSERT_TRUE(pal);
  ASSERT_EQ(pal->entries.size(), 2u);
  EXPECT_EQ(pal->entries[1], (PaletteEntry{6, 5, 4, 0}));

  Le h16;
  info_header(h16, 1, 1, 16);
  EXPECT_FALSE(dib_create_palette(h16.b));
  EXPECT_FALSE(dib_palette(nullptr));

  BitmapInfoHeader info;
  EXPECT_EQ(dib_info(nullptr, &info), 0);
  ASSERT_EQ(dib_info(&dib, &info), 1);
  // The header says 0 here; the size is worked out as one 8-bit pixel padded to a 4-byte row.
  EXPECT_EQ(info.biSizeImage, 4u);
  EXPECT_EQ(info.biClrUsed, 2u);
}

TEST(DibConvert, DepthChangesThroughThePalette) {
  auto rgb = make_bitmap(3, 1, 24);
  bitmap_set_pixel(*rgb, 0, 0, 0xFE0101);  // nearest: red
  bitmap_set_pixel(*rgb, 1, 0, 0x0000F0);  // nearest: blue
  bitmap_set_pixel(*rgb, 2, 0, 0x101010);  // nearest: black
  LogPalette pal;
  pal.entries = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}};
  auto dib8 = dib_from_bitmap(rgb.get(), BI_RGB, 8, &pal);
  ASSERT_TRUE(dib8);
  EXPECT_EQ(dib8->header().biBitCount, 8);
  EXPECT_EQ(dib8->header().biSizeImage, 4u);
  // The table has room for 256 entries though the palette has three, so the pixel indices begin at
  // 40 + 1024; three of them are padded to 4 bytes.
  EXPECT_EQ(dib8->size(), 40u + 1024 + 4);
  EXPECT_EQ(dib8->bytes[40 + 1024], 1);
  EXPECT_EQ(dib8->bytes[40 + 1025], 2);
  EXPECT_EQ(dib8->bytes[40 + 1026], 0);
  // Back up to 32 bits through the table.
  auto back = dib_to_bitmap(&*dib8, nullptr);
  auto dib32 = dib_from_bitmap(back.get(), BI_RGB, 32, nullptr);
  auto b32 = dib_to_bitmap(&*dib32, nullptr);
  EXPECT_EQ(b32->bits, 32);
  EXPECT_EQ(bitmap_pixel(*b32, 0, 0), 0xFF0000u);
  EXPECT_EQ(bitmap_pixel(*b32, 1, 0), 0x0000FFu);

  auto mono = dib_from_bitmap(rgb.get(), BI_RGB, 1, nullptr);
  ASSERT_TRUE(mono);
  EXPECT_EQ(dib_num_colors(mono->bytes), 2u);
  EXPECT_FALSE(dib_from_bitmap(rgb.get(), BI_RLE8, 8, nullptr));
  EXPECT_FALSE(dib_from_bitmap(nullptr, BI_RGB, 0, nullptr));
  EXPECT_FALSE(dib_from_bitmap(rgb.get(), BI_RGB, 7, nullptr));
}

TEST(DibDraw, ClipsToBothPicturesAndFillsWithoutADib) {
  auto target = make_bitmap(4, 4, 24);
  // Without a DIB the operation fills the rectangle: white all over, then a black 2 x 2 block in
  // the middle, then one corner inverted from white to black. The later draws rely on these
  // leftovers to show which pixels they did not touch.
  dib_draw(target.get(), 0, 0, 4, 4, nullptr, 0, 0, WHITENESS);
  EXPECT_EQ(bitmap_pixel(*target, 3, 3), 0xFFFFFFu);
  dib_draw(target.get(), 1, 1, 2, 2, nullptr, 0, 0, BLACKNESS);
  EXPECT_EQ(bitmap_pixel(*target, 1, 1), 0u);
  EXPECT_EQ(bitmap_pixel(*target, 3, 1), 0xFFFFFFu);
  dib_draw(target.get(), 0, 0, 1, 1, nullptr, 0, 0, DSTINVERT);
  EXPECT_EQ(bitmap_pixel(*target, 0, 0), 0u);

  auto src = make_bitmap(2, 2, 24);
  bitmap_set_pixel(*src, 0, 0, 0x112233);
  bitmap_set_pixel(*src, 1, 0, 0x445566);
  bitmap_set_pixel(*src, 0, 1, 0x778899);
  bitmap_set_pixel(*src, 1, 1, 0xAABBCC);
  const auto dib = dib_from_bitmap(src.get(), BI_RGB, 0, nullptr);
  dib_draw(target.get(), 3, 3, 2, 2, &*dib, 0, 0, SRCCOPY);  // only the top-left pixel lands
  EXPECT_EQ(bitmap_pixel(*target, 3, 3), 0x112233u);
  dib_draw(target.get(), -1, -1, 2, 2, &*dib, 0, 0, SRCCOPY);  // only the bottom-right pixel lands
  EXPECT_EQ(bitmap_pixel(*target, 0, 0), 0xAABBCCu);
  EXPECT_EQ(bitmap_pixel(*target, 1, 1), 0u);
  // Starting at source column 1 leaves one column of two rows to copy, whatever the requested 5 x
  // 5.
  dib_draw(target.get(), 2, 0, 5, 5, &*dib, 1, 0, SRCCOPY);  // source cut at its right edge
  EXPECT_EQ(bitmap_pixel(*target, 2, 0), 0x445566u);
  EXPECT_EQ(bitmap_pixel(*target, 2, 1), 0xAABBCCu);
  EXPECT_EQ(bitmap_pixel(*target, 3, 0), 0xFFFFFFu);
}

TEST(BitmapRecord, GoldenBytesAndRoundTrip) {
  BitmapHandle b = make_bitmap(2, 2, 24);
  bitmap_set_pixel(*b, 0, 0, 0x010203);
  bitmap_set_pixel(*b, 1, 0, 0x040506);
  bitmap_set_pixel(*b, 0, 1, 0x070809);
  bitmap_set_pixel(*b, 1, 1, 0x0A0B0C);
  Archive out = Archive::writer();
  ASSERT_EQ(bitmap_serialize(b, out), 1);
  // A marker after the record: writer and reader must both stop exactly at the record's end, or
  // this value would be displaced.
  out.write_u32(0xDEADBEEF);

  Le golden;
  golden.u16(0x4D42).u32(14 + 40 + 16).u16(0).u16(0).u32(54);
  info_header(golden, 2, 2, 24, BI_RGB, 16);
  golden.raw({9, 8, 7, 12, 11, 10, 0, 0,  // bottom row first, padded to 8 bytes
              3, 2, 1, 6, 5, 4, 0, 0});
  golden.u32(0xDEADBEEF);
  EXPECT_EQ(out.written(), golden.b);

  Archive in = Archive::reader(golden.b);
  BitmapHandle read;
  ASSERT_EQ(bitmap_serialize(read, in), 1);
  EXPECT_EQ(in.read_u32(), 0xDEADBEEFu);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 2);
  EXPECT_EQ(read->height, 2);
  EXPECT_EQ(bitmap_pixel(*read, 1, 1), 0x0A0B0Cu);

  // A bitmap is written back with the bytes it was read from.
  for (uint16_t bits : {24, 32}) {
    LogPalette unused;
    BitmapHandle s = sample_bitmap(bits, &unused);
    if (bits == 24) {
      // sample_bitmap makes 32-bit bitmaps whatever its argument, so the 24-bit case goes through
      // a DIB.
      const auto d24 = dib_from_bitmap(s.get(), BI_RGB, 24, nullptr);
      s = dib_to_bitmap(&*d24, nullptr);
    }
    Archive w1 = Archive::writer();
    ASSERT_EQ(bitmap_serialize(s, w1), 1);
    Archive r = Archive::reader(w1.written());
    BitmapHandle t;
    ASSERT_EQ(bitmap_serialize(t, r), 1);
    Archive w2 = Archive::writer();
    ASSERT_EQ(bitmap_serialize(t, w2), 1);
    EXPECT_EQ(w1.written(), w2.written()) << bits;
  }
  BitmapHandle none;
  Archive w = Archive::writer();
  EXPECT_EQ(bitmap_serialize(none, w), 0);

  // A 1-bit record (as a monochrome cursor from Windows may be) becomes a
  // 32-bit bitmap, as a screen-compatible bitmap would.
  Le mono;
  mono.u16(0x4D42).u32(14 + 40 + 8 + 8).u32(0).u32(62);
  info_header(mono, 3, 2, 1, BI_RGB, 8);
  // Entry 0 is black and entry 1 white. Rows are bottom first: 101 is the bottom one, 010 the top
  // one, so pixel (0, 0) is black and (0, 1) white.
  mono.raw({0, 0, 0, 0, 255, 255, 255, 0}).raw({0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0});
  Archive m = Archive::reader(mono.b);
  BitmapHandle mb;
  ASSERT_EQ(bitmap_serialize(mb, m), 1);
  EXPECT_EQ(m.remaining(), 0u);
  EXPECT_EQ(mb->bits, 32);
  EXPECT_EQ(bitmap_pixel(*mb, 0, 0), 0u);
  EXPECT_EQ(bitmap_pixel(*mb, 1, 0), 0xFFFFFFu);
  EXPECT_EQ(bitmap_pixel(*mb, 0, 1), 0xFFFFFFu);
}

TEST(BitmapRecord, BadRecordsAreSteppedOverOrFailTheArchive) {
  auto record = [](uint32_t file_size, uint32_t header_size, int32_t height, uint32_t size_image) {
    Le le;
    // The bytes laid down are always 14 + 40 + 16 = 70 and then the marker, whatever sizes the
    // arguments claim.
    le.u16(0x4D42).u32(file_size).u32(0).u32(54);
    le.u32(header_size).u32(2).u32(static_cast<uint32_t>(height)).u16(1).u16(24).u32(0).u32(size_image)
        .u32(0).u32(0).u32(0).u32(0);
    le.raw(Bytes(16, 0x55));
    le.u32(0xC0FFEE);  // what follows the record
    return le.b;
  };
  // A header of another size: the record is skipped by its file size.
  {
    const Bytes b = record(70, 64, 2, 16);
    Archive ar = Archive::reader(b);
    BitmapHandle bmp;
    EXPECT_EQ(bitmap_serialize(bmp, ar), 0);
    EXPECT_EQ(ar.read_u32(), 0xC0FFEEu);
  }
  // An image size smaller than the rows need: refused, skipped the same way.
  {
    const Bytes b = record(70, 40, 2, 4);
    Archive ar = Archive::reader(b);
    BitmapHandle bmp;
    EXPECT_EQ(bitmap_serialize(bmp, ar), 0);
    EXPECT_EQ(ar.read_u32(), 0xC0FFEEu);
  }
  // Unreadable and no usable size: the archive reports it.
  {
    // A file size of 20 is below the 54 bytes of the two headers, so it cannot say where the
    // record ends.
    const Bytes b = record(20, 64, 2, 16);
    Archive ar = Archive::reader(b);
    BitmapHandle bmp;
    EXPECT_THROW(bitmap_serialize(bmp, ar), ArchiveException);
  }
  // A record claiming more bits than the data hold.
  {
    // 200 rows of 8 bytes need 1600, and only 20 bytes follow the headers.
    const Bytes b = record(70, 40, 200, 0);
    Archive ar = Archive::reader(b);
    BitmapHandle bmp;
    EXPECT_THROW(bitmap_serialize(bmp, ar), ArchiveException);
  }
}
