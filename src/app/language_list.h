#pragma once
// The language list "lang.txt" of the program folder: one line per
// language, "primary id, sub id, display name, file name", with the
// system's language ids (9 English, 7 German, ...). The Language menu lists
// the entries; start-up picks the file for the user's language.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct LanguageEntry {
  uint8_t primary = 0;
  uint8_t sub = 0;
  std::string display_name;  // UTF-8
  std::string file_name;     // relative to the program folder
};

using LanguageList = std::vector<LanguageEntry>;

// Reads the list (Windows-1252 text). Lines end with CR LF, a lone CR or a
// lone LF. False when the file cannot be read or no line was accepted.
bool ReadLanguageList(const std::filesystem::path& path, LanguageList& list);
// Parses one line; false (nothing appended) when it has fewer than three
// fields.
bool ParseLanguageLine(std::string_view line, LanguageList& list);
// "0x0A" and "10" give 10; "0x1FF" gives 255; "-1" gives 255.
uint8_t ParseLanguageNumber(std::string_view field);
// Drops blanks around the field and the double quotes around its text.
std::string TrimLanguageField(std::string_view field);
// The file of the entry for a language: the first entry with the primary
// id whose sub id matches, else the first with the primary id. Sets chosen
// to its 1-based position in the list; empty (chosen unchanged) when no
// entry has the primary id. Primary -1 finds the entry with primary 255.
std::string FindLanguageFile(const LanguageList& list, int primary, int sub, int& chosen);

// The language file loaded when no entry fits.
inline constexpr char kDefaultLanguageFile[] = "language.res";
// Start-up's choice: the file FindLanguageFile gives, or kDefaultLanguageFile
// with chosen 0 when no entry has the primary id, the entry names no file,
// or its name is not a plain name inside the program folder (absolute, or
// with a ".." part: the file is written back, and must stay there).
std::string ChooseLanguageFile(const LanguageList& list, int primary, int sub, int& chosen);
