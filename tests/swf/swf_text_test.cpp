// Fonts and texts: DefineFont offsets, DefineText2 glyph records, the device
// font of text fields and DefineEditText, by golden bytes and read back by
// swf-parser.
#include <gtest/gtest.h>

#include "swf/swf_text.h"
#include "swf_test_util.h"
#include "test_support.h"

using swftest::Hex;
using swftest::ToHex;

namespace {

// Character ids come from shared state, and the golden bytes below contain them. Resetting on both
// sides of a test makes its first character id 1, whatever ran before.
class SwfText : public ::testing::Test {
 protected:
  void SetUp() override { ResetCharacterIds(); }
  void TearDown() override { ResetCharacterIds(); }
  testsupport::TempDir dir;
};

// A closed zigzag of n straight edges: its glyph shape grows with n.
std::unique_ptr<SwfPath> Zigzag(int n, int size = 100) {
  auto p = std::make_unique<SwfPath>(0, 0);
  for (int i = 0; i < n; ++i) p->LineTo(size, (i % 2) ? -size : size);
  p->LineTo(-size * n, 0);
  return p;
}

// Measures a glyph as the font stores it. The bit counts must match those the font uses for its
// glyphs, since the tests add these sizes up to predict offsets.
uint32_t ShapeSize(const SwfPath& p) {
  SwfStream s;
  auto g = p.BuildGlyphShape();
  g->SetBits(1, 0);
  g->Write(s);
  return s.TotalSize();
}

// Reads a little-endian 16-bit value: bytes 06 00 give 6. The caller must make sure that at + 1 is
// inside the vector.
uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }

TEST_F(SwfText, DefineFontOffsetsFollowTheShapeSizes) {
  SwfFont font("qorm");
  const auto a = Zigzag(1), b = Zigzag(3), c = Zigzag(2);
  ASSERT_TRUE(font.AddGlyph(*a, 'a', 500));
  ASSERT_TRUE(font.AddGlyph(*b, 'b', 600));
  ASSERT_TRUE(font.AddGlyph(*c, 'c', 700));
  // Glyph indexes follow the order of adding, so 'b' is 1, and an absent code gives -1.
  EXPECT_EQ(font.FindGlyph('b'), 1);
  EXPECT_EQ(font.FindGlyph('z'), -1);
  EXPECT_EQ(font.GetGlyphAdvance(2), 700);
  SwfTimeline timeline;
  font.AddToFrame(timeline.GetFrame(0), &timeline);
  font.AddToFrame(timeline.GetFrame(0), &timeline);  // once only
  ASSERT_EQ(timeline.GetFrame(0).tags().size(), 1u);
  const auto bytes = swftest::TagBytes(*timeline.GetFrame(0).tags()[0]);
  // A tag starts with a 16-bit word, low byte first: the upper ten bits are the code and the lower
  // six the length. Taking two bits from the first byte and eight from the second gives the code.
  ASSERT_EQ(bytes[0] >> 6 | (bytes[1] << 2), kSwfDefineFont);
  EXPECT_EQ(U16(bytes, 2), 1u);
  // Offsets count from the start of the offset table. Three entries of two bytes put the first
  // shape at 6, and each later offset adds the sizes of the shapes before it.
  EXPECT_EQ(U16(bytes, 4), 6u);
  EXPECT_EQ(U16(bytes, 6), 6 + ShapeSize(*a));
  EXPECT_EQ(U16(bytes, 8), 6 + ShapeSize(*a) + ShapeSize(*b));
  // Header, id, table and shapes. The 2 for the header holds only while the body is shorter than
  // 63 bytes; from there on a tag needs the six-byte header, so larger zigzags would break this
  // sum.
  EXPECT_EQ(bytes.size(), 2 + 2 + 6 + ShapeSize(*a) + ShapeSize(*b) + ShapeSize(*c));
}

TEST_F(SwfText, EmptyFontWritesNoTag) {
  SwfFont font("qorm");
  SwfTimeline timeline;
  font.AddToFrame(timeline.GetFrame(0), &timeline);
  EXPECT_TRUE(timeline.GetFrame(0).tags().empty());
}

TEST_F(SwfText, StaticTextRecordsGolden) {
  // "ab" with advances 500 and 600 in font 1: bounds (0, 0, 1100, 1024),
  // glyph bits 2, advance bits 11.
  SwfDefineText2 text(std::make_unique<SwfRect>(0, 0, 1100, 1024), 1, SwfRgba{0x11, 0x22, 0x33, 0xFF},
                      {{0, 500}, {1, 600}});  // id 1
  // The header word is 0x085B, or 33 * 64 + 27. The bounds need 12 bits because 1100 takes 11 and
  // a sign bit; the advances need 11 because 600 takes ten and a sign bit. Two entries of 2 + 11
  // bits make 26, padded to four bytes.
  const std::string want =
      "5B 08"                        // code 33, length 27
      " 01 00"                       // id
      " 60 00 22 60 00 20 00"        // RECT, 12 bits: 0, 1100, 0, 1024
      " 00"                          // identity matrix
      " 02 0B"                       // glyph bits, advance bits
      " 8C 01 00 11 22 33 FF 00 04"  // style: font 1, colour, height 1024
      " 02"                          // glyph record of 2 entries
      " 0F A2 96 00"                 // 00 00111110100, 01 01001011000, padded
      " 00";
  EXPECT_EQ(ToHex(swftest::TagBytes(text)), ToHex(Hex(want)));
}

TEST_F(SwfText, StaticTextWithoutGlyphsHasZeroBits) {
  SwfDefineText2 text(std::make_unique<SwfRect>(0, 0, 0, 1024), 1, SwfRgba{}, {});
  const auto bytes = swftest::TagBytes(text);
  // Matrix, glyph bits 0, advance bits 0, the style, an empty glyph record, the end.
  ASSERT_GE(bytes.size(), 14u);
  // The bounds in front have a length that depends on their values, so only the tail is compared:
  // 3 bytes of matrix and bit counts, 9 of style, the empty record and the end. The size check
  // above keeps end() - 14 inside the vector.
  EXPECT_EQ(ToHex(std::vector<uint8_t>(bytes.end() - 14, bytes.end())),
            ToHex(Hex("00 00 00 8C 01 00 00 00 00 FF 00 04 00 00")));
}

TEST_F(SwfText, DeviceFontGolden) {
  // The header word 0x0C14 is code 48 with length 20. After the id come the flags, a language
  // byte, the name's length and the name.
  SwfDefineFont2 font("Arial", 3, false, false);  // id 1
  EXPECT_EQ(ToHex(swftest::TagBytes(font)),
            ToHex(Hex("14 0C 01 00 90 00 05 41 72 69 61 6C 00 00 00 00 00 00 00 00 00 00")));
  // The name is four letters shorter, so the length falls from 20 to 16. In the flags, 0x40 takes
  // the place of 0x10, and 0x02 and 0x01 are added for italic and bold.
  SwfDefineFont2 bold("X", 1, true, true);  // id 2: shift-JIS bit, italic, bold
  EXPECT_EQ(ToHex(swftest::TagBytes(bold)), ToHex(Hex("10 0C 02 00 C3 00 01 58 00 00 00 00 00 00 00 00 00 00")));
}

// A movie with a font, static texts (one over 127 characters) and two text
// fields, read back by swf-parser.
TEST_F(SwfText, MovieReadBySwfParser) {
  ORV_REQUIRE_SWF_PARSER();
  SwfTimeline timeline;
  SwfFont font("qorm");
  ASSERT_TRUE(font.AddGlyph(*Zigzag(2), 'x', 400));
  // A path without edges is still a valid glyph: the space draws nothing but moves the pen by 250.
  ASSERT_TRUE(font.AddGlyph(SwfPath(0, 0), ' ', 250));
  ASSERT_TRUE(font.AddGlyph(*Zigzag(3), 0x65E5, 900));  // 日
  std::string long_text;
  // Uses only characters the font holds, so that none is skipped and all 150 must turn up as
  // entries.
  for (int i = 0; i < 150; ++i) long_text += (i % 3 == 2) ? " " : "x";
  SwfStaticText short_text("x \xE6\x97\xA5?", &font);  // '?' is not in the font
  // The missing '?' adds nothing to the width: x, space and U+65E5 give 1550.
  EXPECT_EQ(short_text.bounds().xmax, 400 + 250 + 900);
  short_text.SetFillColor(SwfRgba{1, 2, 3, 255});
  short_text.scale_x = short_text.scale_y = 0x8000;
  short_text.translate_x = 200;
  short_text.translate_y = 400;
  SwfStaticText long_static(long_text, &font);
  short_text.SetDepth(1);
  long_static.SetDepth(2);
  // The order of adding matters: the checks below take texts[0] as the short text and texts[1] as
  // the long one.
  timeline.GetFrame(0).AddObject(short_text);
  timeline.GetFrame(0).AddObject(long_static);
  timeline.GetFrame(2).RemoveObject(short_text);

  SwfTextField field(0, 0, 2000, 400, "caf\xC3\xA9");
  // The name is made from the four coordinates and a last number. That number is 1 for the second
  // field too, so it does not simply count fields.
  EXPECT_EQ(field.variable_name(), "TextField_0_0_2000_400_1");
  field.SetFont(std::make_unique<SwfDefineFont2>("DejaVu Sans", 3, false, true));
  field.SetTextColor(SwfRgba{10, 20, 30, 255});
  field.SetFontHeight(320);
  field.SetEditable(false);
  field.multiline = true;
  field.password = true;
  field.align = 2;
  field.SetDepth(3);
  timeline.GetFrame(1).AddObject(field);
  // Gets no font and keeps the other defaults, to show below that no fontId is written and that
  // the field stays editable.
  SwfTextField bare(20, 40, 60, 80, "");
  bare.border = false;
  bare.SetDepth(4);
  timeline.GetFrame(1).AddObject(bare);

  const auto file = dir / "text.swf";
  ASSERT_TRUE(timeline.SaveToFile(file));
  const QJsonObject movie = swftest::ParseSwf(file);

  const auto fonts = swftest::TagsOfType(movie, "DefineGlyphFont");
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0]["glyphs"].toArray().size(), 3);
  const auto texts = swftest::TagsOfType(movie, "DefineText");
  ASSERT_EQ(texts.size(), 2u);
  const QJsonArray r0 = texts[0]["records"].toArray();
  ASSERT_EQ(r0.size(), 1);
  EXPECT_EQ(r0[0].toObject()["fontId"].toInt(), fonts[0]["id"].toInt());
  EXPECT_EQ(r0[0].toObject()["fontSize"].toInt(), 1024);
  const QJsonArray e0 = r0[0].toObject()["entries"].toArray();
  ASSERT_EQ(e0.size(), 3);  // the missing '?' is skipped
  EXPECT_EQ(e0[2].toObject()["index"].toInt(), 2);
  // Index 2 is the third glyph added, U+65E5, with its own advance of 900.
  EXPECT_EQ(e0[2].toObject()["advance"].toInt(), 900);
  // 150 characters in records of at most 127 glyphs.
  int entries = 0;
  for (const auto& r : texts[1]["records"].toArray()) {
    const int n = r.toObject()["entries"].toArray().size();
    EXPECT_LE(n, 127);
    entries += n;
  }
  EXPECT_EQ(entries, 150);
  // Two is the fewest records that can hold 150 entries at 127 each, for example 127 + 23.
  EXPECT_EQ(texts[1]["records"].toArray().size(), 2);

  const auto fields = swftest::TagsOfType(movie, "DefineDynamicText");
  ASSERT_EQ(fields.size(), 2u);
  const QJsonObject f = fields[0];
  EXPECT_EQ(f["variableName"].toString(), "TextField_0_0_2000_400_1");
  EXPECT_EQ(f["text"].toString(), QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_EQ(f["fontSize"].toInt(), 320);
  EXPECT_TRUE(f["readonly"].toBool());
  EXPECT_TRUE(f["password"].toBool());
  EXPECT_TRUE(f["multiline"].toBool());
  EXPECT_FALSE(f["wordWrap"].toBool());
  EXPECT_TRUE(f["border"].toBool());
  // Leading was never set on the field, so 40 is the default, as are the border and the missing
  // word wrap.
  EXPECT_EQ(f["leading"].toInt(), 40);
  EXPECT_EQ(f["color"].toObject()["r"].toInt(), 10);
  const auto device = swftest::TagsOfType(movie, "DefineFont");
  // Only the first field was given a device font; the glyph font is listed under the other type
  // name.
  ASSERT_EQ(device.size(), 1u);
  EXPECT_EQ(f["fontId"].toInt(), device[0]["id"].toInt());
  EXPECT_EQ(device[0]["fontName"].toString(), "DejaVu Sans");
  EXPECT_TRUE(device[0]["isBold"].toBool());
  EXPECT_FALSE(fields[1].contains("fontId"));
  EXPECT_FALSE(fields[1]["border"].toBool());
  EXPECT_FALSE(fields[1]["readonly"].toBool());
  EXPECT_EQ(fields[1]["variableName"].toString(), "TextField_20_40_60_80_1");
}

// Glyph offsets are 16-bit: a font refuses the glyph that would pass 65535,
// and what it holds still parses.
TEST_F(SwfText, FontStopsBeforeItsOffsetsOverflow) {
  SwfFont font("qorm");
  const auto big = Zigzag(200, 3000);
  uint32_t code = 0x4E00;
  while (font.AddGlyph(*big, code, 1000)) ++code;
  const size_t held = font.glyph_count();
  // Makes sure the loop really filled the font; with no glyphs held, held - 1 below would also
  // wrap around.
  ASSERT_GT(held, 10u);
  // The loop ends with code at the refused glyph, which must have left no entry behind.
  EXPECT_EQ(font.FindGlyph(code), -1);
  const uint32_t size = ShapeSize(*big);
  // The last offset is the table plus all shapes but the last. With shapes of 1000 bytes, 66
  // glyphs give 132 + 65000 = 65132, which fits, while 67 would give 134 + 66000 = 66134, which
  // does not.
  EXPECT_LE(2 * held + (held - 1) * size, 0xFFFFu);
  EXPECT_GT(2 * (held + 1) + held * size, 0xFFFFu);
  // A plain return instead of a skip, so the limit checks above still count as a passed test
  // without the parser.
  if (swftest::SwfParserDir().empty()) return;
  SwfTimeline timeline;
  // U+4E00 and U+4E01, the first two codes added. The text brings the font into the movie, where
  // all held glyphs must appear, not just these two.
  SwfStaticText text(std::string("\xE4\xB8\x80\xE4\xB8\x81"), &font);
  text.SetDepth(1);
  timeline.GetFrame(0).AddObject(text);
  const auto file = dir / "big.swf";
  ASSERT_TRUE(timeline.SaveToFile(file));
  const auto fonts = swftest::TagsOfType(swftest::ParseSwf(file), "DefineGlyphFont");
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0]["glyphs"].toArray().size(), static_cast<int>(held));
}

}  // namespace
