/*
 * Loads a comma-separated list of language files and picks the one for a language id. The reader
 * splits the file into lines, and each line is cut into two ids, a display name and a file name.
 * The search prefers an exact match of both ids and falls back to the first entry with the same
 * primary id. The outer chooser accepts only relative names without ".." parts and otherwise
 * returns the default file. The position handed back in chosen counts from 1, with 0 standing for
 * that default.
 */
#include "app/language_list.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text_codec.h"

namespace {

std::string trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::string TrimLanguageField(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  // Only one opening quote is dropped, and the closing one ends the name together with what
  // follows it: "Deutsch" x in the list becomes Deutsch.
  if (!field.empty() && field.front() == '"') field.remove_prefix(1);
  // After the first kept character a double quote ends the field.
  if (const size_t quote = field.find('"', field.empty() ? 0 : 1); quote != std::string_view::npos && quote > 0)
    field = field.substr(0, quote);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return std::string(field);
}

uint8_t ParseLanguageNumber(std::string_view field) {
  const std::string trimmed = trim_blanks(field);
  // The length is that of the untrimmed field. Two characters have no room for 0x and a digit, so
  // they go straight to the decimal reading.
  if (field.size() > 2) {
    std::string lower = trimmed;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower.size() >= 2 && lower[0] == '0' && lower[1] == 'x') {
      // Every character is one digit position; one that is not a hex digit
      // adds nothing there.
      unsigned value = 0;
      for (size_t i = 2; i < lower.size(); ++i) {
        const char c = lower[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        // Only the low byte survives: 0x0C gives 12, 0x407 gives 7, and 0x1G gives 16 because the
        // G still takes up a position.
        value = (value * 16 + digit) & 0xFF;
      }
      return static_cast<uint8_t>(value);
    }
  }
  // A decimal number: leading blanks and a sign, up to the first non-digit.
  size_t i = 0;
  bool negative = false;
  if (i < trimmed.size() && (trimmed[i] == '-' || trimmed[i] == '+')) negative = trimmed[i++] == '-';
  unsigned value = 0;
  // Stops at the first other character, so 12abc gives 12 and an empty field gives 0. Values wrap
  // at 256: 300 becomes 44.
  for (; i < trimmed.size() && trimmed[i] >= '0' && trimmed[i] <= '9'; ++i)
    value = (value * 10 + static_cast<unsigned>(trimmed[i] - '0')) & 0xFF;
  // Negative numbers wrap as well: -1 becomes 255.
  return static_cast<uint8_t>(negative ? (0u - value) & 0xFF : value);
}

bool ParseLanguageLine(std::string_view line, LanguageList& list) {
  LanguageEntry entry;
  int fields = 0;
  size_t start = 0;
  auto take = [&](std::string_view field) {
    switch (++fields) {
      case 1: entry.primary = ParseLanguageNumber(field); break;
      case 2: entry.sub = ParseLanguageNumber(field); break;
      case 3: entry.display_name = platform::cp1252_to_utf8(TrimLanguageField(field)); break;
      case 4: entry.file_name = platform::cp1252_to_utf8(TrimLanguageField(field)); break;
      default: break;  // fields after the fourth are ignored
    }
  };
  // Commas split even inside quotes. For 7,1,German,de.txt the loop takes three fields and the
  // rest of the line is the fourth; a trailing comma yields an empty last field.
  for (size_t comma; (comma = line.find(',', start)) != std::string_view::npos; start = comma + 1)
    take(line.substr(start, comma - start));
  // Text after the last comma is one more field.
  if (start < line.size() || fields > 0) take(line.substr(start));
  // Blank and short lines add nothing to the list. Three fields are enough, although the file name
  // is then not set from the line.
  if (fields < 3) return false;
  list.push_back(std::move(entry));
  return true;
}

bool ReadLanguageList(const std::filesystem::path& path, LanguageList& list) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string data;
  char buffer[16 * 1024];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  std::fclose(f);
  std::string line;
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == '\r' || c == '\n') {
      // The result is ignored on purpose of the loop's flow: a line that does not parse is skipped
      // and reading goes on.
      ParseLanguageLine(line, list);
      line.clear();
      // CR LF is one line end; a lone CR keeps the next line whole.
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // Covers a last line that has no line end.
  if (!line.empty()) ParseLanguageLine(line, list);
  // Entries are appended, so ones already in the list before the call also make this true.
  return !list.empty();
}

std::string FindLanguageFile(const LanguageList& list, int primary, int sub, int& chosen) {
  // The ids in the list were parsed to one byte, so the wanted ids are reduced the same way before
  // comparing.
  const uint8_t want_primary = static_cast<uint8_t>(primary & 0xFF);
  const uint8_t want_sub = static_cast<uint8_t>(sub & 0xFF);
  int first = -1;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].primary != want_primary) continue;
    if (list[i].sub == want_sub) {
      chosen = static_cast<int>(i) + 1;
      return list[i].file_name;
    }
    if (first < 0) first = static_cast<int>(i);
  }
  // Leaves chosen as the caller set it when no entry has the primary id.
  if (first < 0) return {};
  chosen = first + 1;
  return list[first].file_name;
}

namespace {

bool inside_program_folder(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    // Compares whole parts between slashes or backslashes: a/../b is refused, while a..b/c passes.
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string ChooseLanguageFile(const LanguageList& list, int primary, int sub, int& chosen) {
  int found = chosen;
  const std::string name = FindLanguageFile(list, primary, sub, found);
  // An empty name is refused too, so both a failed search and an entry without a file name end at
  // the default file.
  if (!inside_program_folder(name)) {
    chosen = 0;
    return kDefaultLanguageFile;
  }
  chosen = found;
  return name;
}
