/*
 * Pins down the archive's byte format and its behaviour on bad input. Strings and integers are
 * compared with hand-written bytes in both directions, and lengths or counts that the data cannot
 * satisfy must raise ArchiveException. The file-backed reader and writer are then held against the
 * memory ones, which serve as the reference.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/archive.h"
#include "test_support.h"

using platform::Archive;
using platform::ArchiveException;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes write_string(const std::string& s) {
  Archive ar = Archive::writer();
  ar.write_string(s);
  return ar.take_written();
}

// Also checks that the string used up its input, so a wrong prefix size shows even when the text
// comes out right.
std::string read_string(const Bytes& b) {
  Archive ar = Archive::reader(b);
  std::string s = ar.read_string();
  EXPECT_EQ(ar.remaining(), 0u);
  return s;
}

Bytes prefix_of(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

}  // namespace

// A length below 0xFF takes one byte. 0xFF announces a 16-bit length, and 0xFFFF in that field
// announces a 32-bit one. So 70000, which is 0x11170, is written as FF, FF FF, then 70 11 01 00.
TEST(ArchiveString, LengthPrefixesFollowTheFrameworkRule) {
  struct Case {
    size_t length;
    Bytes prefix;
  } cases[] = {
      {0, {0x00}},
      {1, {0x01}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      // 0xFFFE is the wide marker, so that length takes the 32-bit form.
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    const std::string s(c.length, 'x');
    const Bytes b = write_string(s);
    // This must stop the test on failure, because prefix_of does not check that the bytes it
    // copies exist.
    ASSERT_EQ(b.size(), c.prefix.size() + c.length) << c.length;
    EXPECT_EQ(prefix_of(b, c.prefix.size()), c.prefix) << c.length;
    EXPECT_EQ(read_string(b), s) << c.length;
  }
}

// The 64-bit form follows when the 32-bit field is itself all ones, which makes seven FF bytes
// before the eight-byte length.
TEST(ArchiveString, ReadsSixtyFourBitAndWideForms) {
  // u64 length form
  Bytes b = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'};
  EXPECT_EQ(read_string(b), "abc");
  // 16-bit characters: FF FE FF 02 then A B
  EXPECT_EQ(read_string({0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0x42, 0x00}), "AB");
  // wide with a 3-byte inner prefix
  Bytes w = {0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x01};
  // 257 is 0x0101, the value of the inner prefix FF 01 01. It counts 16-bit characters, so 514
  // bytes follow, and each E9 00 comes back as the two UTF-8 bytes C3 A9.
  for (int i = 0; i < 257; ++i) w.insert(w.end(), {0xE9, 0x00});
  EXPECT_EQ(read_string(w), [] {
    std::string s;
    for (int i = 0; i < 257; ++i) s += "\xC3\xA9";
    return s;
  }());
}

TEST(ArchiveString, EightBitBytesAreWindows1252) {
  // "café €" in Windows-1252
  const Bytes b = {6, 'c', 'a', 'f', 0xE9, ' ', 0x80};
  // Text is UTF-8 in memory and Windows-1252 in the archive. The stored length 6 counts archive
  // bytes, while the UTF-8 text has 9.
  EXPECT_EQ(read_string(b), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(write_string("caf\xC3\xA9 \xE2\x82\xAC"), b);
}

TEST(ArchiveString, TextOutsideTheCodePageTakesTheWideForm) {
  const std::string s = "\xD0\x9F\xD1\x80\xD0\xB8";  // Cyrillic, not in Windows-1252
  const Bytes b = write_string(s);
  // The 3 counts 16-bit characters, not the six UTF-8 bytes of the text.
  EXPECT_EQ(prefix_of(b, 4), (Bytes{0xFF, 0xFE, 0xFF, 0x03}));
  EXPECT_EQ(read_string(b), s);
}

// The text stops at the NUL, but all three announced bytes are consumed, so the next read starts
// in the right place.
TEST(ArchiveString, EmbeddedNulEndsTheText) { EXPECT_EQ(read_string({3, 'a', 0, 'b'}), "a"); }

// Two causes are told apart. A length that runs past the data, or a prefix cut short, is
// end_of_file. A 64-bit length of 0x80000000, or a second wide marker inside the wide form, is
// generic.
TEST(ArchiveString, HostileLengthsFailWithoutAllocating) {
  struct Case {
    Bytes bytes;
    ArchiveException::Cause cause;
  } cases[] = {
      {{5, 'a', 'b'}, ArchiveException::end_of_file},
      {{0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}, ArchiveException::end_of_file},
      {{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F}, ArchiveException::end_of_file},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0, 0, 0}, ArchiveException::generic},
      {{0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01}, ArchiveException::generic},
      {{0xFF, 0x01}, ArchiveException::end_of_file},
      {{}, ArchiveException::end_of_file},
  };
  for (const auto& c : cases) {
    Archive ar = Archive::reader(c.bytes);
    try {
      ar.read_string();
      ADD_FAILURE() << "no exception for case of size " << c.bytes.size();
    } catch (const ArchiveException& e) {
      EXPECT_EQ(e.cause(), c.cause) << c.bytes.size();
    }
  }
}


// Counts take 16 bits, with 0xFFFF as the escape to 32, so the count 0xFFFF itself needs six
// bytes: FF FF, then FF FF 00 00.
TEST(Archive, IntegersAndCountsAreLittleEndian) {
  Archive w = Archive::writer();
  w.write_u8(1);
  w.write_u16(0x0302);
  w.write_u32(0x07060504);
  w.write_i32(-2);
  w.write_count(5);
  w.write_count(0xFFFF);
  w << 1.5f;
  const Bytes expect = {1, 2, 3, 4, 5, 6, 7, 0xFE, 0xFF, 0xFF, 0xFF, 5, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,
                        0x00, 0x00, 0xC0, 0x3F};
  EXPECT_EQ(w.written(), expect);
  Archive r = Archive::reader(expect);
  EXPECT_EQ(r.read_u8(), 1);
  EXPECT_EQ(r.read_u16(), 0x0302);
  EXPECT_EQ(r.read_u32(), 0x07060504u);
  EXPECT_EQ(r.read_i32(), -2);
  EXPECT_EQ(r.read_count(0), 5u);
  // Only the four bytes of the float are left here, so an argument of 0 must not hold the count
  // against the remaining data.
  EXPECT_EQ(r.read_count(0), 0xFFFFu);
  float f;
  r >> f;
  EXPECT_EQ(f, 1.5f);
  EXPECT_THROW(r.read_u8(), ArchiveException);
}

TEST(Archive, CountLargerThanTheRestFails) {
  const Bytes b = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10, 1, 2, 3};
  Archive r = Archive::reader(b);
  // The argument is the least size of one element. 0x10000000 elements of 4 bytes cannot fit in
  // the 3 bytes left, so the count itself is refused.
  EXPECT_THROW(r.read_count(4), ArchiveException);
  const Bytes three = {3, 0, 1, 2, 3};
  Archive r2 = Archive::reader(three);
  // Three elements of one byte exactly fill the rest, which is still allowed.
  EXPECT_EQ(r2.read_count(1), 3u);
  const Bytes big_block = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
  Archive r3 = Archive::reader(big_block);
  EXPECT_THROW(r3.read_block(r3.read_u32()), ArchiveException);
}

TEST(Archive, FileReaderMatchesMemoryReaderAcrossBufferEdges) {
  testsupport::TempDir dir;
  Bytes data;
  std::mt19937 rng(3);
  Archive w = Archive::writer();
  // Spans the 1 MiB read buffer several times, with blocks of every size class.
  for (int i = 0; i < 600; ++i) {
    // The test for 7 comes first, so item 91 gets 20000 bytes although 13 divides it too. Blocks
    // of 1500000 bytes are larger than the whole read buffer.
    const size_t n = (i % 7 == 0) ? 20000 : (i % 13 == 0 ? 1500000 : i);
    Bytes block(n);
    for (auto& x : block) x = static_cast<uint8_t>(rng());
    w.write_u32(static_cast<uint32_t>(n));
    w.write_bytes(block);
    w.write_string("item" + std::to_string(i));
  }
  data = w.take_written();
  testsupport::write_file(dir / "a.bin", data);
  Archive mem = Archive::reader(data);
  Archive file = Archive::file_reader(dir / "a.bin");
  EXPECT_EQ(file.size(), data.size());
  for (int i = 0; i < 600; ++i) {
    const uint32_t n = mem.read_u32();
    ASSERT_EQ(file.read_u32(), n);
    // Skips and reads alternate so that both cross buffer edges. Item 65 skips 1500000 bytes, and
    // the string after it shows whether the file reader landed correctly.
    if (i % 5 == 0) {
      mem.skip(n);
      file.skip(n);
    } else {
      ASSERT_EQ(file.read_block(n), mem.read_block(n));
    }
    ASSERT_EQ(file.read_string(), mem.read_string());
    ASSERT_EQ(file.position(), mem.position());
  }
  EXPECT_EQ(file.remaining(), 0u);
  EXPECT_THROW(file.read_u8(), ArchiveException);
}

TEST(Archive, FileWriterWritesWhatMemoryWriterHolds) {
  testsupport::TempDir dir;
  Archive mem = Archive::writer();
  std::FILE* f = std::fopen((dir / "b.bin").c_str(), "wb");
  ASSERT_TRUE(f);
  {
    Archive file = Archive::file_writer(f);
    for (int i = 0; i < 3000; ++i) {
      // Sizes run from 0 to below 5000 in uneven steps: item 0 is empty, and item 52 has 5044 %
      // 5000 = 44 bytes.
      Bytes block(static_cast<size_t>(i * 97 % 5000), static_cast<uint8_t>(i));
      for (Archive* a : {&mem, &file}) {
        a->write_count(block.size());
        a->write_bytes(block);
        a->write_string("s" + std::to_string(i));
      }
    }
    // Flushing while the FILE is still open hands over what the archive holds back. The inner
    // scope then ends the archive before the test closes the FILE itself.
    file.flush();
  }
  std::fclose(f);
  EXPECT_EQ(testsupport::read_file(dir / "b.bin"), mem.written());
}

TEST(Archive, MissingFileIsAnException) {
  // The failure comes from opening the file, before anything is read.
  EXPECT_THROW(Archive::file_reader("/nonexistent/x.mvq"), ArchiveException);
}
