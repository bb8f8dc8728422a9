#pragma once
// The font of the text-bearing objects as it is stored: the 60-byte record
// of the system's logical-font structure, written field by field; and the
// per-type font defaults of the profile.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/archive.h"

struct LogFont {
  int32_t height = 0;  // negative: character height in pixels
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;
  uint8_t italic = 0, underline = 0, strike_out = 0, char_set = 0;
  uint8_t out_precision = 0, clip_precision = 0, quality = 0, pitch_and_family = 0;
  std::array<char, 32> face_name{};  // NUL-padded bytes in Windows-1252

  bool operator==(const LogFont&) const = default;
  // The face name as UTF-8 (stops at the first NUL; at most 31 bytes).
  std::string face() const;
  void set_face(std::string_view utf8);

  void write(platform::Archive& ar) const;
  // Reads the record; the last face byte is forced to NUL so a record
  // without a terminator cannot run past the name.
  void read(platform::Archive& ar);
};
constexpr int LOGFONT_RECORD_SIZE = 60;
constexpr uint8_t DEFAULT_CHARSET = 1;

// The 12-point font of the given face: height -MulDiv(dpi, 120, 720).
LogFont twelve_point_font(std::string_view face, int dpi = 96);
// The font defaults of a prefix ("text", "dim", "edit", "button").
LogFont load_font_defaults(std::string_view prefix);
void save_font_defaults(const LogFont& font, std::string_view prefix);
