#pragma once
// Conversions at the edge between our UTF-8 strings and the bytes that the
// stored formats hold (Windows-1252 for 8-bit texts, UTF-16LE for wide texts).
#include <string>
#include <string_view>

namespace platform {

// Every byte maps to a character, so this never fails. The five bytes that
// Windows-1252 leaves undefined map to the C1 control of the same value.
std::string cp1252_to_utf8(std::string_view bytes);

// False when some character has no Windows-1252 byte; out then holds '?'
// in its place. Invalid UTF-8 bytes are taken as Windows-1252 bytes.
bool utf8_to_cp1252(std::string_view text, std::string& out);

std::string utf16_to_utf8(std::u16string_view text);
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace platform
