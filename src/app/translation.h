#pragma once
// The translation table: every built-in text the program shows passes
// through it. It maps a source (English) text to a translation, learns the
// texts it does not know (with an empty translation) and writes them back to
// its language file, so a translator gets a file that lists every text the
// program showed.
//
// Language file: pairs of texts, source then translation, each ended by a
// zero byte; no header. Texts are Windows-1252 on disk; a file that starts
// with a UTF-8 byte-order mark holds UTF-8 (written so when some text has no
// Windows-1252 form). In memory every text is UTF-8.
//
// Only program texts are learned. Texts that may carry the user's data
// (project names, file names, search terms) go through TranslateKnownText or
// FormatTranslated, which never add them to the file.
#include <cstdarg>
#include <filesystem>
#include <string>
#include <string_view>

class QString;

// The longest text (bytes of UTF-8) the table holds; longer texts in a file
// are cut, longer texts shown are not learned.
constexpr size_t kMaxTranslationText = 1023;

// Loads the table from path (created empty when missing). False when the
// file can neither be read nor created: the table is then empty and still
// learns. The table is written back to path.
bool LoadTranslationTable(const std::filesystem::path& path);
// Loads from read_path but writes back to write_path (a read-only program
// folder keeps its file; the learned copy goes to the user's folder).
bool LoadTranslationTable(const std::filesystem::path& read_path, const std::filesystem::path& write_path);
// Loads the data file name ("language.res"): the user's copy or the program
// folder's, written back where the program may write.
bool LoadLanguageFile(std::string_view name);
// Writes every present entry in table order. False when it cannot be
// written (the previous file then stays).
bool SaveTranslationTable(const std::filesystem::path& path);
// Writes the table back when it changed, then empties it.
void CloseTranslationTable();
// The file the table writes back to.
std::filesystem::path TranslationTablePath();
bool TranslationTableChanged();

// The translation of a program text, learning it when it is new. An empty
// text gives itself.
std::string TranslateText(std::string_view text);
// The same without learning: for texts that may hold the user's data.
std::string TranslateKnownText(std::string_view text);
// Replaces the string by its translation.
void TranslateString(std::string& text);
void TranslateString(QString& text);
// Translates the format (a program text), then formats. A translation whose
// conversions differ from the format's (another count, order or type) is not
// trusted and the format itself is used. The arguments are never learned.
std::string FormatTranslated(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTranslatedV(const char* format, va_list args);
// True when the conversion specifications of both formats take the same
// arguments in the same order.
bool SameFormatConversions(std::string_view a, std::string_view b);

// 1 pauses learning, 0 resumes it.
void SetTranslationLearningPaused(int paused);

// The translation editor's access by table index (0-based, file order).
bool TranslationIndexValid(int i);
struct TranslationEntryView {
  bool present = false;
  std::string source, translation;
};
TranslationEntryView GetTranslationEntry(int i);
bool TranslationEntryUsed(int i);
int TranslationLength(int i);
void SetTranslation(int i, std::string_view text);
void DeleteTranslationEntry(int i);
int TranslationEntryCount();
