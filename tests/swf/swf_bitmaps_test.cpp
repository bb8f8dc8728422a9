// Bitmap tags and bitmap shapes: the tag layout by hand, the pixels through
// zlib and through ffmpeg's own SWF reader.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "swf/swf_bitmaps.h"
#include "swf_test_util.h"
#include "test_support.h"

using swftest::Hex;
using swftest::ToHex;

namespace {

// The id counter is shared by the whole process. Resetting it before and after each test lets the
// expected bytes name ids 1 and 2 outright, whatever ran earlier.
class SwfBitmaps : public ::testing::Test {
 protected:
  void SetUp() override { ResetCharacterIds(); }
  void TearDown() override { ResetCharacterIds(); }
  testsupport::TempDir dir;
};

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& z, size_t size) {
  // The 16 spare bytes let a stream that is slightly too long still inflate, so that it shows up
  // as a difference in size. uncompress sets n to the real length, and the buffer is cut to that.
  std::vector<uint8_t> out(size + 16);
  uLongf n = out.size();
  EXPECT_EQ(uncompress(out.data(), &n, z.data(), z.size()), Z_OK);
  out.resize(n);
  return out;
}

TEST_F(SwfBitmaps, LosslessTagLayoutAndPaddedRows) {
  // Rows are padded to a multiple of 4 bytes: three 15-bit pixels take 6 bytes and become 8, three
  // palette indices become 4. The colour count is stored less one, so that 256 fits in a byte as
  // FF. Alpha changes the code from 20 to 36 and a table entry from 3 bytes to 4.
  const struct {
    uint8_t format;
    bool alpha;
    uint32_t table;
    uint32_t row;
    uint16_t code;
    const char* fields;  // after the id
  } cases[] = {
      {5, false, 0, 12, 20, "05 03 00 02 00"},
      {4, false, 0, 8, 20, "04 03 00 02 00"},
      {3, false, 2, 4, 20, "03 03 00 02 00 01"},
      {3, true, 256, 4, 36, "03 03 00 02 00 FF"},
      {5, true, 0, 12, 36, "05 03 00 02 00"},
  };
  for (const auto& c : cases) {
    ResetCharacterIds();
    EXPECT_EQ(SwfDefineBitsLossless::RowBytes(c.format, 3), c.row);
    std::vector<uint8_t> pixels(c.row * 2), table(c.table * (c.alpha ? 4 : 3));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13 + 1);
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(255 - i);
    SwfDefineBitsLossless tag(c.format, 3, 2, c.table, table.data(), pixels.data(), c.alpha);
    EXPECT_EQ(tag.GetTagCode(), c.code);
    const auto bytes = swftest::TagBytes(tag);
    const auto fields = Hex(c.fields);
    // The compressed length is taken from the tag, since it depends on zlib; the 2 is for the id.
    const size_t body = 2 + fields.size() + tag.compressed().size();
    // A length of 63 in the low six bits says that a four-byte length follows, so a body of 63
    // bytes or more needs the long form. With code 20 and a body of 70, the header is 3F 05 46 00
    // 00 00.
    const bool longForm = body > 62;
    const unsigned word = c.code * 64 + (longForm ? 63 : static_cast<unsigned>(body));
    std::vector<uint8_t> header = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    if (longForm)
      for (int i = 0; i < 4; ++i) header.push_back(static_cast<uint8_t>(body >> (8 * i)));
    header.push_back(0x01);  // id 1
    header.push_back(0x00);
    const std::string head = ToHex(header) + " " + c.fields;
    const size_t headSize = header.size() + fields.size();
    // The two id bytes are counted in both header and body, so they are taken off once.
    ASSERT_EQ(bytes.size(), header.size() - 2 + body);
    EXPECT_EQ(ToHex({bytes.begin(), bytes.begin() + headSize}), head) << int(c.format);
    // Colour table and pixels form a single zlib stream, the table first and with nothing between
    // them.
    std::vector<uint8_t> raw = table;
    raw.insert(raw.end(), pixels.begin(), pixels.end());
    EXPECT_EQ(Inflate({bytes.begin() + headSize, bytes.end()}, raw.size()), raw) << int(c.format);
  }
}

TEST_F(SwfBitmaps, Jpeg2WrapsTheDataInMarkers) {
  std::vector<uint8_t> jpeg(100);
  for (size_t i = 0; i < jpeg.size(); ++i) jpeg[i] = static_cast<uint8_t>(i);
  SwfDefineBitsJPEG2 tag(jpeg.data(), 100);
  const auto bytes = swftest::TagBytes(tag);
  // An end marker and a start marker go before the data and an end marker after it: 2 bytes of id,
  // 4 of markers, 100 of data and 2 of marker make 108.
  std::vector<uint8_t> want = Hex("7F 05 6C 00 00 00 01 00 FF D9 FF D8");  // 21 * 64 + 63, length 108
  want.insert(want.end(), jpeg.begin(), jpeg.end());
  want.push_back(0xFF);
  want.push_back(0xD9);
  EXPECT_EQ(ToHex(bytes), ToHex(want));
}

TEST_F(SwfBitmaps, BitmapShapeDefinesOnceAndTakesItsIdAfterTheBitmap) {
  std::vector<uint8_t> pixels(SwfDefineBitsLossless::RowBytes(5, 10) * 5, 0x7F);
  const SwfCxformWithAlpha tint(false, true, 0, 0, 0, 0, 0, 0, 0, 0);
  SwfBitmapShape shape(-2, -2, 198, 98, 5, 10, 5, 0, false, pixels.data(), nullptr, &tint);
  // Both ids are taken while the shape is constructed, before any frame sees it.
  EXPECT_EQ(shape.character_id(), 2) << "bitmap 1, shape 2";
  SwfTimeline timeline;
  SwfFrame& f0 = timeline.GetFrame(0);
  SwfFrame& f1 = timeline.GetFrame(1);
  f0.AddObject(shape);
  // The object keeps track of being defined, so adding it again after the move must give just a
  // placement, now with a matrix.
  shape.translate_x = 100;
  f1.AddObject(shape);
  ASSERT_EQ(f0.tags().size(), 3u);
  EXPECT_EQ(f0.tags()[0]->GetTagCode(), kSwfDefineBitsLossless);
  EXPECT_EQ(f0.tags()[1]->GetTagCode(), kSwfDefineShape3);
  EXPECT_EQ(f0.tags()[1]->GetCharacterId(), 2);
  // Placement with the colour transform only: flags 0 0 0 0 1 0 1 0.
  EXPECT_EQ(ToHex(swftest::TagBytes(*f0.tags()[2])), "87 06 0A 01 00 02 00 84 00");
  ASSERT_EQ(f1.tags().size(), 1u);
  // Byte 2 follows the short header and holds the placement flags. In the first frame they were
  // 0x0A, character and colour transform; the matrix adds 0x04, which gives 0x0E.
  const auto moved = swftest::TagBytes(*f1.tags()[0]);
  EXPECT_EQ(moved[2], 0x0E) << "matrix and colour transform";

}

TEST_F(SwfBitmaps, RedefinedBitmapShapeReusesItsBitmap) {
  std::vector<uint8_t> pixels(SwfDefineBitsLossless::RowBytes(5, 4) * 4, 0x10);
  SwfBitmapRect rect(0, 0, 79, 79, 5, 4, 4, 0, false, pixels.data(), nullptr);
  SwfTimeline timeline;
  timeline.GetFrame(0).AddObject(rect);
  // The new line colour makes the shape's old definition out of date, but the bitmap's pixels are
  // unchanged, so its definition from frame 0 still serves.
  rect.SetLineColor({255, 0, 0, 255});  // asks for a new definition
  SwfFrame& f1 = timeline.GetFrame(1);
  ASSERT_NO_THROW(f1.AddObject(rect));
  ASSERT_EQ(f1.tags().size(), 2u) << "a new shape and its placement, no second bitmap";
  EXPECT_EQ(f1.tags()[0]->GetTagCode(), kSwfDefineShape3);
}

// Lossless bitmaps decoded by ffmpeg's SWF reader give back the pixels.
struct DecodeCase {
  const char* name;
  uint8_t format;
  bool alpha;
  int width, height;
  // Chosen to match the byte order of the stored pixels or table entries, so that ffmpeg's output
  // can be compared byte for byte.
  const char* pix_fmt;
};

TEST_F(SwfBitmaps, LosslessBitmapsDecodeWithFfmpegToTheExactPixels) {
  ORV_REQUIRE_TOOL("ffmpeg");
  const DecodeCase cases[] = {
      {"32-bit", 5, false, 641, 3, "0rgb"},
      {"32-bit with alpha", 5, true, 3, 5, "argb"},
      // ffmpeg reads the two bytes of a 15-bit pixel as a little-endian word;
      // asking for that order gives the bytes back as they were written.
      {"15-bit", 4, false, 3, 4, "rgb555le"},
      // ffmpeg's reader ignores the row padding of palette images, so the
      // widths here need none (the padding is checked through zlib above).
      {"8-bit palette", 3, false, 644, 2, "rgb24"},
      {"8-bit palette with alpha", 3, true, 8, 3, "rgba"},
  };
  std::mt19937 rng(11);
  for (const auto& c : cases) {
    ResetCharacterIds();
    const uint32_t row = SwfDefineBitsLossless::RowBytes(c.format, c.width);
    std::vector<uint8_t> pixels(row * c.height), table;
    // Fewer than 256, so the indices have to be reduced modulo 200 below to stay inside the table.
    const uint32_t colours = 200;
    if (c.format == 3) {
      table.resize(colours * (c.alpha ? 4 : 3));
      for (auto& b : table) b = static_cast<uint8_t>(rng());
      if (c.alpha)  // the format's colours are premultiplied: keep them opaque
        for (uint32_t i = 0; i < colours; ++i) table[i * 4 + 3] = 255;
    }
    // The loop runs over whole rows, so the padding gets random bytes too; the comparison leaves
    // them out.
    for (int y = 0; y < c.height; ++y)
      for (uint32_t x = 0; x < row; ++x) {
        uint8_t v = static_cast<uint8_t>(rng());
        if (c.format == 3) v = static_cast<uint8_t>(v % colours);
        pixels[y * row + x] = v;
      }
    // The first of a pixel's four bytes is its alpha, or unused. Full alpha keeps premultiplied
    // colours as they are, and 0 is what the 0rgb output holds there.
    if (c.format == 5)
      for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = c.alpha ? 255 : 0;
    if (c.format == 4)
      for (size_t i = 0; i < pixels.size(); i += 2) pixels[i] &= 0x7F;

    SwfTimeline timeline;
    timeline.frame_rate = 10;
    // A pixel is 20 twips wide, so a bitmap of 3 pixels runs from 0 to 59.
    SwfBitmapShape shape(0, 0, c.width * 20 - 1, c.height * 20 - 1, c.format, c.width, c.height,
                         c.format == 3 ? colours : 0, c.alpha, pixels.data(), table.data(), nullptr);
    timeline.GetFrame(0).AddObject(shape);
    const auto file = dir / "bitmap.swf";
    ASSERT_TRUE(timeline.SaveToFile(file));
    const auto out = dir / "out.raw";
    std::string log;
    // Raw video has no header, so the output file is the pixels of the one frame and nothing else.
    // Error messages are collected in the log for the failure text.
    ASSERT_EQ(testsupport::run("ffmpeg -v error -y -i '" + file.string() + "' -frames:v 1 -f rawvideo -pix_fmt " +
                                   c.pix_fmt + " '" + out.string() + "' 2>&1",
                               &log),
              0)
        << c.name << ": " << log;
    std::vector<uint8_t> want;
    for (int y = 0; y < c.height; ++y) {
      // Each row starts at its padded offset, but just the pixels are taken from it: at 15 bits
      // and width 3, that is 6 of the 8 bytes. Palette images are expanded through the table,
      // where index 7 with alpha means bytes 28 to 31.
      const uint8_t* r = pixels.data() + y * row;
      for (int x = 0; x < c.width; ++x) {
        if (c.format == 3) {
          const int n = c.alpha ? 4 : 3;
          want.insert(want.end(), table.begin() + r[x] * n, table.begin() + r[x] * n + n);
        } else {
          const int n = c.format == 5 ? 4 : 2;
          want.insert(want.end(), r + x * n, r + x * n + n);
        }
      }
    }
    const auto got = testsupport::read_file(out);
    EXPECT_EQ(got.size(), want.size()) << c.name;
    EXPECT_TRUE(got == want) << c.name;
  }
}

}  // namespace
