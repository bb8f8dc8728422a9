/*
 * Carries a font between three forms: the fixed archive record, the LogFont in memory and the
 * profile's keys. The face is held as Windows-1252 bytes and converted from and to UTF-8 by
 * set_face and face. Reading and writing are pairs that have to change together, the record by
 * field order and the profile by key name.
 */
#include "items/font_record.h"

#include <cstring>

#include "app/translation.h"
#include "items/object_profile.h"
#include "platform/text_codec.h"

std::string LogFont::face() const {
  const size_t n = strnlen(face_name.data(), face_name.size() - 1);
  return platform::cp1252_to_utf8(std::string_view(face_name.data(), n));
}

void LogFont::set_face(std::string_view utf8) {
  std::string bytes;
  platform::utf8_to_cp1252(utf8, bytes);
  // Clearing first matters because comparison and write cover all 32 bytes: remains of a longer
  // name would make equal fonts differ. Copying at most 31 bytes keeps the final NUL.
  face_name.fill('\0');
  std::memcpy(face_name.data(), bytes.data(), std::min(bytes.size(), face_name.size() - 1));
}

// Five 4-byte fields, eight single bytes and 32 face bytes make the 60 of LOGFONT_RECORD_SIZE.
void LogFont::write(platform::Archive& ar) const {
  ar.write_i32(height);
  ar.write_i32(width);
  ar.write_i32(escapement);
  ar.write_i32(orientation);
  ar.write_i32(weight);
  for (uint8_t b : {italic, underline, strike_out, char_set, out_precision, clip_precision, quality,
                    pitch_and_family})
    ar.write_u8(b);
  ar.write_bytes(face_name.data(), face_name.size());
}

void LogFont::read(platform::Archive& ar) {
  // Asked for as a whole, so a short record fails before any field is overwritten.
  ar.require(LOGFONT_RECORD_SIZE);
  height = ar.read_i32();
  width = ar.read_i32();
  escapement = ar.read_i32();
  orientation = ar.read_i32();
  weight = ar.read_i32();
  italic = ar.read_u8();
  underline = ar.read_u8();
  strike_out = ar.read_u8();
  char_set = ar.read_u8();
  out_precision = ar.read_u8();
  clip_precision = ar.read_u8();
  quality = ar.read_u8();
  pitch_and_family = ar.read_u8();
  ar.read_bytes(face_name.data(), face_name.size());
  face_name.back() = '\0';
}

// At 96 dpi (11520 + 360) / 720 is 16, so the height is -16; 360 is half the divisor.
LogFont twelve_point_font(std::string_view face, int dpi) {
  LogFont f;
  // MulDiv rounds to nearest.
  f.height = -static_cast<int32_t>((static_cast<int64_t>(dpi) * 120 + 360) / 720);
  f.char_set = DEFAULT_CHARSET;
  f.set_face(face);
  return f;
}

LogFont load_font_defaults(std::string_view prefix) {
  std::string face = profile_text(prefix, "_fName", "Arial");
  // A longer name is replaced, not cut, as face_name holds 31 bytes and a NUL.
  if (face.size() > 31) face = "Arial";
  const int32_t height = profile_int(prefix, "_fHeight", 0);
  const int32_t width = profile_int(prefix, "_fWidth", 0);
  // Height and width both 0 count as no stored font, and the stored face is then dropped as well.
  if (height == 0 && width == 0) return twelve_point_font(TranslateText("Arial"));  // a language file may choose another face
  LogFont f;
  f.set_face(face);
  f.height = height;
  f.width = width;
  f.weight = profile_int(prefix, "_fWeight", 0);
  f.escapement = profile_int(prefix, "_fEscapement", 0);
  f.orientation = profile_int(prefix, "_fOrientation", 0);
  f.italic = static_cast<uint8_t>(profile_int(prefix, "_fItalic", 0));
  f.underline = static_cast<uint8_t>(profile_int(prefix, "_fUnderline", 0));
  f.strike_out = static_cast<uint8_t>(profile_int(prefix, "_fStrikeOut", 0));
  // The fallback is 0 here, not the DEFAULT_CHARSET that the twelve-point font gets.
  f.char_set = static_cast<uint8_t>(profile_int(prefix, "_fCharSet", 0));
  f.out_precision = static_cast<uint8_t>(profile_int(prefix, "_fOutPrecision", 0));
  f.clip_precision = static_cast<uint8_t>(profile_int(prefix, "_fClipPrecision", 0));
  f.quality = static_cast<uint8_t>(profile_int(prefix, "_fQuality", 0));
  f.pitch_and_family = static_cast<uint8_t>(profile_int(prefix, "_fPitchAndFamily", 0));
  return f;
}

// A font saved with height and width 0 comes back from load_font_defaults as the twelve-point
// font.
void save_font_defaults(const LogFont& f, std::string_view prefix) {
  write_profile_text(prefix, "_fName", f.face());
  write_profile_int(prefix, "_fHeight", f.height);
  write_profile_int(prefix, "_fWidth", f.width);
  write_profile_int(prefix, "_fWeight", f.weight);
  write_profile_int(prefix, "_fEscapement", f.escapement);
  write_profile_int(prefix, "_fOrientation", f.orientation);
  write_profile_int(prefix, "_fItalic", f.italic);
  write_profile_int(prefix, "_fUnderline", f.underline);
  write_profile_int(prefix, "_fStrikeOut", f.strike_out);
  write_profile_int(prefix, "_fCharSet", f.char_set);
  write_profile_int(prefix, "_fOutPrecision", f.out_precision);
  write_profile_int(prefix, "_fClipPrecision", f.clip_precision);
  write_profile_int(prefix, "_fQuality", f.quality);
  write_profile_int(prefix, "_fPitchAndFamily", f.pitch_and_family);
}
