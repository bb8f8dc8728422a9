/*
 * Text is converted between UTF-8 and Windows-1252 or UTF-16, both ways where possible, with the
 * replacements used when a character or surrogate has no counterpart.
 */
#include <gtest/gtest.h>

#include "platform/text_codec.h"

using namespace platform;

TEST(TextCodec, Windows1252RoundTripsEveryByte) {
  std::string all;
  // Includes the bytes to which Windows-1252 assigns no character; they must come back too.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string back;
  EXPECT_TRUE(utf8_to_cp1252(cp1252_to_utf8(all), back));
  EXPECT_EQ(back, all);
}

TEST(TextCodec, SpecialBytesAndUnmappableText) {
  EXPECT_EQ(cp1252_to_utf8("\x80\x99\xE9"), "\xE2\x82\xAC\xE2\x84\xA2\xC3\xA9");
  std::string out;
  EXPECT_FALSE(utf8_to_cp1252("a\xE4\xB8\xAD" "b", out));  // a CJK character has no byte
  EXPECT_EQ(out, "a?b");
  // Stray bytes that are not UTF-8 pass through unchanged.
  EXPECT_TRUE(utf8_to_cp1252("\xE9x", out));
  EXPECT_EQ(out, "\xE9x");
}

TEST(TextCodec, Utf16WithSurrogates) {
  const std::string s = "A\xF0\x9F\x98\x80\xC3\xA9";
  const std::u16string w = utf8_to_utf16(s);
  // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00.
  EXPECT_EQ(w, (std::u16string{u'A', 0xD83D, 0xDE00, 0xE9}));
  EXPECT_EQ(utf16_to_utf8(w), s);
  // A high surrogate without its partner becomes U+FFFD.
  EXPECT_EQ(utf16_to_utf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
}
