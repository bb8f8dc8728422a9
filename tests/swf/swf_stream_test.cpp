// The bit writer, the record header, chunks and the value records, against
// bytes worked out by hand from the SWF file format's field layouts.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "swf/swf_stream.h"
#include "swf_test_util.h"
#include "test_support.h"

using swftest::Hex;
using swftest::ToHex;

namespace {

// Tests the byte stream that the tags are built on, from single bit fields up to whole records
// with spliced-in data. Most tests write into a fresh SwfStream and compare its bytes with hex
// text; the chunk tests go through a real file, because chunk data joins the rest only at that
// point. Others check the limits: values too wide for their width field, a chunk at an unaligned
// position, a full device and the end of the character ids. A refused value is expected as a
// thrown SwfError, a failed file write as a false result.
struct RecordCase {
  const char* name;
  std::function<void(SwfStream&)> write;
  // Spaced hex for Hex(); an empty string means that nothing may be written.
  const char* bytes;
};

// Bit fields fill a byte from its top bit, so 5 in three bits and 1 in five give 10100001, A1.
// Multi-byte integers go low byte first, 0x1234 as 34 12, even when they start in the middle of a
// byte.
TEST(SwfStream, BitWriterAndValueRecordsGiveTheFormatsBytes) {
  const RecordCase cases[] = {
      {"UB[0] writes nothing", [](SwfStream& s) { s.WriteBits(0xFFFFFFFF, 0); }, ""},
      // 101 then 00001
      {"UB[3] 5 + UB[5] 1", [](SwfStream& s) { s.WriteBits(5, 3); s.WriteBits(1, 5); }, "A1"},
      {"UB[3] 5 + Flush", [](SwfStream& s) { s.WriteBits(5, 3); s.Flush(); }, "A0"},
      {"Flush twice", [](SwfStream& s) { s.WriteBits(5, 3); s.Flush(); s.Flush(); }, "A0"},
      {"Flush on aligned stream", [](SwfStream& s) { s.Flush(); }, ""},
      {"UB[32] whole word", [](SwfStream& s) { s.WriteBits(0x89ABCDEF, 32); }, "89 AB CD EF"},
      {"SB[4] -3 two's complement", [](SwfStream& s) { s.WriteSignedBits(-3, 4); s.Flush(); }, "D0"},
      {"UI16 little endian", [](SwfStream& s) { s.WriteUI16(0x1234); }, "34 12"},
      {"UI32 little endian", [](SwfStream& s) { s.WriteUI32(0x01020304); }, "04 03 02 01"},
      // UI16 after 3 bits is not realigned: 101 | 0011 0100 | 0001 0010 | 00000
      {"UI16 straddling bytes", [](SwfStream& s) { s.WriteBits(5, 3); s.WriteUI16(0x1234); s.Flush(); }, "A6 82 40"},
      {"string terminated", [](SwfStream& s) { SwfWriteString(s, "ab", true); }, "61 62 00"},
      {"string unterminated", [](SwfStream& s) { SwfWriteString(s, "ab", false); }, "61 62"},
      // N = 1: 00001 0 0 0 0 and 7 bits of padding
      {"RECT all zero", [](SwfStream& s) { SwfRect(0, 0, 0, 0).Write(s); }, "08 00"},
      // N = 15: 01111, 0, 11000, 0, 8000 in 15 bits each (65 bits, 9 bytes)
      {"RECT default stage", [](SwfStream& s) { SwfRect(0, 0, 11000, 8000).Write(s); }, "78 00 05 5F 00 00 0F A0 00"},
      // N = 2: 00010, 11 (-1), 00, 00, 01
      {"RECT negative", [](SwfStream& s) { SwfRect(-1, 0, 0, 1).Write(s); }, "16 08"},
      {"MATRIX identity", [](SwfStream& s) { SwfMatrix m; m.Write(s); }, "00"},
      // 0 | 0 | 00111 | 0101000 | 0000000
      {"MATRIX translate (40, 0)", [](SwfStream& s) { SwfMatrix::Translation(40, 0).Write(s); }, "0E A0 00"},
      // 0 | 0 | 00001 | 0 | 0
      {"MATRIX translate (0, 0)", [](SwfStream& s) { SwfMatrix::Translation(0, 0).Write(s); }, "02 00"},
      // 1 | 10010 | 0x10000 in 18 bits twice | 0 | 00001 0 0
      {"MATRIX scale 1.0", [](SwfStream& s) { SwfMatrix(true, 0x10000, 0x10000, false, 0, 0, 0, 0).Write(s); },
       "C9 00 00 40 00 01 00"},
      // 1 | 00010 | -1 (11) 1 (01) | 00001 0 0
      {"MATRIX rotate skews", [](SwfStream& s) { SwfMatrix(false, 0, 0, true, -1, 1, 0, 0).Write(s); }, "45 A1 00"},
      // has-add 0, has-multiply 0, bits 0001
      {"CXFORM without terms", [](SwfStream& s) { SwfCxform(false, false, 0, 0, 0, 0, 0, 0).Write(s); }, "04"},
      // 1 1 1010 | 256 0 0 in 10 bits | 0 0 0 in 10 bits -> 66 bits
      {"CXFORM multiply 256, add 0", [](SwfStream& s) { SwfCxform(true, true, 0, 0, 0, 256, 0, 0).Write(s); },
       "E9 00 00 00 00 00 00 00 00"},
      {"CXFORMWITHALPHA without terms", [](SwfStream& s) { SwfCxformWithAlpha().Write(s); }, "04"},
      // 1 0 0001 | 0 0 0 0 in 1 bit -> 10 bits
      {"CXFORMWITHALPHA add zero", [](SwfStream& s) { SwfCxformWithAlpha(false, true, 0, 0, 0, 0, 0, 0, 0, 0).Write(s); },
       "84 00"},
      // 0 1 1010 | 256 128 -1 256 in 10 bits each -> 46 bits
      {"CXFORMWITHALPHA multiply", [](SwfStream& s) {
         // 256 needs nine bits plus a sign, and that widest term sets ten bits for the other three
         // as well. The -1 becomes ten ones, spread over the bytes 3F and F4; two zero bits then
         // fill the sixth byte.
         SwfCxformWithAlpha(true, false, 0, 0, 0, 0, 256, 128, -1, 256).Write(s);
       }, "69 00 20 3F F4 00"},
      {"colour RGB", [](SwfStream& s) { SwfColor(1, 2, 3).Write(s); }, "01 02 03"},
      {"colour from word 0x80FF0000", [](SwfStream& s) { SwfColor(uint32_t{0x80FF0000}).Write(s); }, "00 00 FF 80"},
  };
  for (const auto& c : cases) {
    SwfStream s;
    c.write(s);
    // The RECT, MATRIX and colour transform cases call no Flush, yet expect whole bytes padded
    // with zeros. Comparing as hex text keeps a failure readable.
    EXPECT_EQ(ToHex(s.ToBytes()), ToHex(Hex(c.bytes))) << c.name;
  }
}

// The word holds red in its lowest byte, then green, blue and alpha: 0x80FF0000 is blue 255 with
// alpha 128. Swapping red and blue would go unnoticed with a grey value, hence a pure blue.
TEST(SwfStream, ColourWordSplitsIntoChannels) {
  const SwfColor c(uint32_t{0x80FF0000});
  EXPECT_EQ(c.red, 0);
  EXPECT_EQ(c.green, 0);
  EXPECT_EQ(c.blue, 255);
  EXPECT_EQ(c.alpha, 128);
  // A colour made from a word carries alpha and writes four bytes, unlike the three-part form in
  // the table above, which writes three.
  EXPECT_TRUE(c.has_alpha);
}

TEST(SwfStream, BitCountAndMaxAbs) {
  const struct {
    uint32_t v;
    // The extra count leaves room for a sign bit: 7 takes three bits, or four with one extra. Zero
    // takes no bits of its own.
    unsigned extra, bits;
  } cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {2, 0, 2}, {3, 0, 2}, {4, 0, 3}, {7, 1, 4}, {0xFFFFFFFF, 0, 32}};
  for (const auto& c : cases) EXPECT_EQ(SwfBitCount(c.v, c.extra), c.bits) << c.v;
  EXPECT_EQ(SwfMaxAbs(3, -7, 5, 0), 7u);
  // The magnitude of INT32_MIN does not fit in int32_t, so the result has to be unsigned.
  EXPECT_EQ(SwfMaxAbs(INT32_MIN), 0x80000000u);
}

// The short form packs code * 64 + length into 16 bits. A length field of 63 is the mark for the
// long form, so 62 is the largest length it can state: 12 * 64 + 62 = 0x33E, written 3E 03.
TEST(SwfStream, RecordHeaderTakesTheLongFormFrom63Bytes) {
  const struct {
    uint16_t code;
    uint32_t length;
    const char* header;
  } cases[] = {
      {9, 3, "43 02"},                     // 9 * 64 + 3 = 0x243
      {12, 62, "3E 03"},                   // still the short form
      {12, 63, "3F 03 3F 00 00 00"},       // long form: 0x3F in the low six bits
      {21, 108, "7F 05 6C 00 00 00"},
      {0, 0, "00 00"},                     // End
  };
  for (const auto& c : cases) {
    SwfStream body;
    for (uint32_t i = 0; i < c.length; ++i) body.WriteUI8(i);
    SwfStream s;
    s.WriteTagHeader(c.code, body.TotalSize(), &body);
    std::vector<uint8_t> want = Hex(c.header);
    for (uint32_t i = 0; i < c.length; ++i) want.push_back(static_cast<uint8_t>(i));
    EXPECT_EQ(ToHex(s.ToBytes()), ToHex(want)) << c.code << "/" << c.length;
  }
}

TEST(SwfStream, ChunksAreSplicedInOnlyWhenTheFileIsWritten) {
  std::vector<uint8_t> chunk(1000);
  // Multiplying by 7 gives a pattern that repeats only after 256 bytes, so a chunk spliced in at a
  // small offset would show up.
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 7);
  SwfStream body;
  body.WriteUI8(0xB1);
  body.WriteUI8(0xB2);
  body.AddChunk(chunk.data(), 1000);
  body.WriteUI8(0xB3);
  body.WriteUI8(0xB4);
  // Count covers the bytes in the buffer, two on either side of the chunk; TotalSize adds the
  // chunk's 1000.
  EXPECT_EQ(body.Count(), 4u);
  EXPECT_EQ(body.TotalSize(), 1004u);

  SwfStream file;
  file.WriteUI8(0xAA);
  // The header needs TotalSize. With Count it would announce 4 bytes in the short form, and a
  // reader would take the chunk for further tags.
  file.WriteTagHeader(20, body.TotalSize(), &body);
  EXPECT_EQ(file.Count(), 1u + 6 + 4) << "the chunk is not copied into the buffer";
  EXPECT_EQ(file.TotalSize(), 1u + 6 + 1004);

  testsupport::TempDir dir;
  const auto path = dir / "out.bin";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  EXPECT_TRUE(file.WriteTo(f));
  // Closing flushes what stdio still holds, so it has to come before the file is read back.
  std::fclose(f);
  std::vector<uint8_t> want = Hex("AA 3F 05 EC 03 00 00 B1 B2");  // 20 * 64 + 63, length 1004
  want.insert(want.end(), chunk.begin(), chunk.end());
  want.push_back(0xB3);
  want.push_back(0xB4);
  EXPECT_EQ(testsupport::read_file(path), want);
}

TEST(SwfStream, ChunkInsideABitFieldIsRefused) {
  uint8_t data[4] = {};
  SwfStream s;
  // Three bits leave the current byte open, and a chunk can start only on a byte boundary.
  s.WriteBits(1, 3);
  EXPECT_THROW(s.AddChunk(data, 4), SwfError);
}

TEST(SwfStream, WriteToReportsAFullDisk) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::vector<uint8_t> chunk(1 << 16, 1);
  SwfStream s;
  s.WriteUI32(1);
  s.AddChunk(chunk.data(), static_cast<uint32_t>(chunk.size()));
  std::FILE* f = std::fopen("/dev/full", "wb");
  ASSERT_TRUE(f);
  // Without buffering the device's error arises inside WriteTo. A buffered write could appear to
  // succeed and fail only at fclose.
  std::setvbuf(f, nullptr, _IONBF, 0);
  EXPECT_FALSE(s.WriteTo(f));
  std::fclose(f);
}

// Both records state the width of their terms in a small field of their own. A width that does not
// fit there must throw, since a truncated one would make a reader misplace the fields that follow.
TEST(SwfStream, FieldsTooWideForTheirWidthAreRefused) {
  SwfStream s;
  // 2^30 needs 32 signed bits, more than UB[5] can say.
  EXPECT_THROW(SwfRect(0, 0, 1 << 30, 0).Write(s), SwfError);
  // A colour-transform term of 2^14 needs 16 bits; UB[4] stops at 15.
  EXPECT_THROW(SwfCxform(true, false, 0, 0, 0, 1 << 14, 0, 0).Write(s), SwfError);
}

TEST(SwfStream, CharacterIdsStartAtOneAndStopBeforeWrapping) {
  ResetCharacterIds();
  EXPECT_EQ(NextCharacterId(), 1);
  EXPECT_EQ(NextCharacterId(), 2);
  ResetCharacterIds();
  EXPECT_EQ(NextCharacterId(), 1);
  // Id 1 was taken just above, so the loop starts at 2 and uses up the rest of the 16-bit range.
  for (int i = 2; i <= 65535; ++i) NextCharacterId();
  EXPECT_EQ(CurrentCharacterId(), 65535);
  EXPECT_THROW(NextCharacterId(), SwfError);
  // The second call shows that a refused request leaves the counter where it was.
  EXPECT_THROW(NextCharacterId(), SwfError) << "stays refused, never wraps to 0";
  ResetCharacterIds();
  EXPECT_EQ(NextCharacterId(), 1);
  // There is no fixture here to clean up, and an exhausted counter would make later tests in the
  // same process throw.
  ResetCharacterIds();
}

}  // namespace
