/*
 * Converts text between Windows-1252, UTF-8 and UTF-16 by way of single code points. UTF-8 input
 * is decoded by next_char and UTF-8 output is built by append_utf8, so the conversions share one
 * treatment of malformed bytes. Bad input never stops a conversion: it is reinterpreted or
 * replaced.
 */
#include "platform/text_codec.h"

#include <array>

namespace platform {
namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the undefined ones.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Undefined bytes keep their number: 0x80 gives U+20AC, but 0x81 gives U+0081, which
// utf8_to_cp1252 turns back into 0x81.
char32_t cp1252_char(unsigned char b) {
  if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0) return kHigh[b - 0x80];
  return b;
}

// Expects a valid code point and checks nothing. U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at text[i]; an invalid one yields the byte
// itself read as Windows-1252, so stray 8-bit bytes survive a round trip.
char32_t next_char(std::string_view text, size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  // The lead byte's high bits give the length: 0xE2 >> 4 is 14, so three bytes. Zero marks a byte
  // that cannot start a sequence.
  size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (len == 1) {
    ++i;
    return b0;
  }
  // Also catches a sequence cut off by the end of the text, which keeps the reads of text[i + k]
  // in bounds.
  if (len == 0 || i + len > text.size()) {
    ++i;
    return cp1252_char(b0);
  }
  // Drops the length bits: for three bytes the mask is 0x0F, leaving 2 of 0xE2.
  char32_t c = b0 & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the bytes after it are decoded afresh.
      ++i;
      return cp1252_char(b0);
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Smallest value allowed per length, which rejects overlong forms: C0 80 would decode to 0,
  // below 0x80.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
    ++i;
    return cp1252_char(b0);
  }
  i += len;
  return c;
}

}  // namespace

std::string cp1252_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) append_utf8(out, cp1252_char(static_cast<unsigned char>(ch)));
  return out;
}

// False means at least one character became '?'; the rest is still converted. The text must not
// view into out, which is cleared first.
bool utf8_to_cp1252(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  bool exact = true;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = next_char(text, i);
    if (c < 0x80 || (c >= 0xA0 && c < 0x100) ||
        (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] == 0)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // Table zeros cannot match, as c is at least 0x80 here. U+2122 sits at index 25 and gives byte
    // 0x99.
    int found = -1;
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == c) found = k;
    if (found >= 0) {
      out.push_back(static_cast<char>(0x80 + found));
    } else {
      out.push_back('?');
      exact = false;
    }
  }
  return exact;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step then skips the low
      // half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate cannot be written as UTF-8
    }
    append_utf8(out, c);
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char32_t c = next_char(text, i);
    if (c >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving D83D and DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace platform
