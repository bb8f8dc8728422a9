/*
 * Translates the program's texts through one table shared by all threads, and collects texts it
 * does not know yet. Loading fills the table from a file of zero-terminated source and translation
 * pairs; lookups return the translation or the text itself and may append a new entry; closing
 * writes the table back if it was changed. The free functions at the end forward to that single
 * table, and an editor reaches its entries by index. The printf-style functions look up the format
 * first and use the translation only when it takes the same arguments.
 */
#include "app/translation.h"

#include <QString>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/app_folder.h"
#include "platform/message_service.h"
#include "platform/safe_file.h"
#include "platform/text_codec.h"

namespace fs = std::filesystem;

namespace {

struct TranslationEntry {
  bool present = true;  // false once the editor deleted it: not written back
  bool used = false;    // looked up or learned since the table was loaded
  std::string source;
  std::string translation;  // empty = not translated
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// s[n] is the first byte to be dropped; while it is a continuation byte, its character began
// earlier and must go as a whole. For "aé" (61 C3 A9) and a limit of 2, n moves from 2 to 1 and
// only "a" stays.
size_t utf8_cut(std::string_view s, size_t max) {
  if (s.size() <= max) return s.size();
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

// A zero byte ends a text in the file, so a text kept in an entry must not hold one.
std::string bounded(std::string_view s) {
  s = s.substr(0, s.find('\0'));
  return std::string(s.substr(0, utf8_cut(s, kMaxTranslationText)));
}

// Public methods take the lock and the private helpers expect it to be held; the mutex is not
// recursive, so a public method must not call another one while locked. Entries are never erased
// singly, which keeps an index valid until the next load or close.
class TranslationTable {
 public:
  // The two paths may differ: the table can come from one place while path_ names the place where
  // close() writes it. Loading also ends a learning pause.
  bool load(const fs::path& read_path, const fs::path& write_path) {
    std::lock_guard g(lock_);
    learning_ = true;
    clear_entries();
    path_ = write_path;
    std::FILE* f = std::fopen(read_path.c_str(), "rb");
    if (!f) {
      // A missing file is created empty, so that the learned texts have
      // somewhere to go.
      std::FILE* created = std::fopen(write_path.c_str(), "ab");
      // Append mode creates the file but does not truncate one that exists and merely could not be
      // read.
      if (!created) return false;
      std::fclose(created);
      return true;
    }
    std::string data;
    char buffer[64 * 1024];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
    std::fclose(f);
    if (data.empty()) return true;
    changed_ = false;
    parse(data);
    return true;
  }

  // Encodes under the lock but writes after releasing it, so lookups in other threads do not wait
  // for the disk.
  bool save(const fs::path& path) {
    std::string bytes;
    {
      std::lock_guard g(lock_);
      bytes = encode();
    }
    platform::SafeFileWriter out;
    if (!out.open(path)) return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size()) return false;
    return out.commit();
  }

  void close() {
    fs::path path;
    bool changed;
    {
      std::lock_guard g(lock_);
      path = path_;
      changed = changed_;
    }
    // Runs without the lock because save() takes it itself; holding it here would deadlock.
    if (changed && !path.empty() && !save(path))
      platform::log_line("Could not write the language file " + path.string());
    std::lock_guard g(lock_);
    clear_entries();
    path_.clear();
    changed_ = false;
  }

  // Returns the text unchanged when it is unknown. A text longer than kMaxTranslationText or
  // holding a zero byte is not learned, because it would come back from the file cut or split and
  // no longer match.
  std::string translate(std::string_view text, bool learn) {
    if (text.empty()) return {};
    std::lock_guard g(lock_);
    if (auto it = index_.find(std::string(text)); it != index_.end()) {
      TranslationEntry& e = entries_[it->second];
      e.used = true;
      return e.translation.empty() ? e.source : e.translation;
    }
    // A text that is already some entry's translation is not a new source.
    if (!learn || !learning_ || translations_.count(std::string(text)) || text.size() > kMaxTranslationText ||
        text.find('\0') != std::string_view::npos)
      return std::string(text);
    changed_ = true;
    append(TranslationEntry{true, true, std::string(text), {}});
    return std::string(text);
  }

  void set_learning(bool on) {
    std::lock_guard g(lock_);
    learning_ = on;
  }
  fs::path path() const {
    std::lock_guard g(lock_);
    return path_;
  }
  bool changed() const {
    std::lock_guard g(lock_);
    return changed_;
  }
  // Counts deleted entries too, since they keep their index.
  int count() const {
    std::lock_guard g(lock_);
    return static_cast<int>(entries_.size());
  }
  bool valid(int i) const {
    std::lock_guard g(lock_);
    return i >= 0 && i < static_cast<int>(entries_.size());
  }
  TranslationEntryView view(int i) const {
    std::lock_guard g(lock_);
    TranslationEntryView v;
    if (i < 0 || i >= static_cast<int>(entries_.size()) || !entries_[i].present) return v;
    v.present = true;
    v.source = entries_[i].source;
    v.translation = entries_[i].translation;
    return v;
  }
  bool used(int i) const {
    std::lock_guard g(lock_);
    return i >= 0 && i < static_cast<int>(entries_.size()) && entries_[i].used;
  }
  int translation_length(int i) const {
    std::lock_guard g(lock_);
    if (i < 0 || i >= static_cast<int>(entries_.size())) return 0;
    return static_cast<int>(entries_[i].translation.size());
  }
  void set_translation(int i, std::string_view text) {
    std::lock_guard g(lock_);
    changed_ = true;
    if (i < 0 || i >= static_cast<int>(entries_.size())) return;
    // The old text has to be forgotten before it is overwritten, or its count would never drop and
    // the text could not be learned as a source later.
    forget_translation(entries_[i].translation);
    entries_[i].translation = bounded(text);
    remember_translation(entries_[i].translation);
  }
  // Only marks the entry: erasing it would shift the later indices, which index_ and the callers
  // hold.
  void remove(int i) {
    std::lock_guard g(lock_);
    changed_ = true;
    if (i >= 0 && i < static_cast<int>(entries_.size())) entries_[i].present = false;
  }

 private:
  void clear_entries() {
    entries_.clear();
    index_.clear();
    translations_.clear();
  }
  void remember_translation(const std::string& t) {
    if (!t.empty()) ++translations_[t];
  }
  void forget_translation(const std::string& t) {
    if (t.empty()) return;
    auto it = translations_.find(t);
    // The entry must go at zero, because translate() asks only whether the key exists, not for its
    // count.
    if (it != translations_.end() && --it->second == 0) translations_.erase(it);
  }
  void append(TranslationEntry e) {
    // Uses the size before the push as the new entry's index, so it has to precede push_back; the
    // move below also empties the strings read here.
    index_.emplace(e.source, static_cast<int>(entries_.size()));  // the first of equal sources wins
    remember_translation(e.translation);
    entries_.push_back(std::move(e));
  }

  // Reads the pairs up to the end of the data. "Open", "Abrir" and "Close", each ended by a zero
  // byte, give two entries, the second without a translation. The UTF-8 mark at the start selects
  // the encoding of the whole file; without it the bytes are taken as Windows-1252.
  void parse(std::string_view data) {
    const bool utf8 = data.substr(0, kUtf8Mark.size()) == kUtf8Mark;
    if (utf8) data.remove_prefix(kUtf8Mark.size());
    auto text_of = [utf8](std::string_view raw) {
      return bounded(utf8 ? std::string(raw) : platform::cp1252_to_utf8(raw));
    };
    size_t pos = 0;
    auto next = [&](std::string_view& out) {
      if (pos >= data.size()) return false;
      size_t end = data.find('\0', pos);
      if (end == std::string_view::npos) end = data.size();
      out = data.substr(pos, end - pos);
      // Steps over the zero byte. After a last text without one, pos lies beyond the data and the
      // next call reports the end.
      pos = end + 1;
      return true;
    };
    std::string_view source, translation;
    while (next(source)) {
      TranslationEntry e;
      e.source = text_of(source);
      const bool complete = next(translation);
      if (complete) e.translation = text_of(translation);
      append(std::move(e));
      if (!complete) break;
    }
  }

  // Tries Windows-1252 for all entries and falls back to UTF-8 for the whole file, as one file
  // cannot mix the two. Deleted entries are left out, so indices can differ after a reload.
  std::string encode() const {
    std::string cp;
    bool fits = true;
    for (const TranslationEntry& e : entries_) {
      if (!e.present) continue;
      for (const std::string* t : {&e.source, &e.translation}) {
        std::string bytes;
        if (!platform::utf8_to_cp1252(*t, bytes)) fits = false;
        cp += bytes;
        cp += '\0';
      }
    }
    if (fits) return cp;
    // Some text has no Windows-1252 form: write the whole file as UTF-8.
    std::string utf8(kUtf8Mark);
    for (const TranslationEntry& e : entries_) {
      if (!e.present) continue;
      utf8 += e.source;
      utf8 += '\0';
      utf8 += e.translation;
      utf8 += '\0';
    }
    return utf8;
  }

  mutable std::mutex lock_;
  std::vector<TranslationEntry> entries_;
  std::unordered_map<std::string, int> index_;         // source -> first entry
  std::unordered_map<std::string, int> translations_;  // non-empty translation -> entries holding it
  fs::path path_;
  bool learning_ = true;
  bool changed_ = false;
};

// Created on first use, which C++ makes thread-safe.
TranslationTable& table() {
  static TranslationTable t;
  return t;
}

// One conversion of a printf format: the arguments it takes.
bool conversions(std::string_view f, std::string& sig) {
  // Appends one item per argument, so flags, fixed widths and precisions do not matter: "%-5d %s"
  // gives "i;s;", and "%*.2lf" gives "i;lf;" because the star takes an int of its own. "%%" takes
  // nothing.
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    if (++i >= f.size()) return false;
    if (f[i] == '%') continue;
    while (i < f.size() && std::string_view("-+ #0'").find(f[i]) != std::string_view::npos) ++i;
    if (i < f.size() && f[i] == '*') {
      sig += "i;";
      ++i;
    } else {
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
      if (i < f.size() && f[i] == '$') return false;  // positional arguments are never trusted
    }
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (i < f.size() && f[i] == '*') {
        sig += "i;";
        ++i;
      } else {
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
      }
    }
    std::string length;
    while (i < f.size() && std::string_view("hlLqjzt").find(f[i]) != std::string_view::npos) length += f[i++];
    if (i >= f.size()) return false;
    const char c = f[i];
    char kind;
    if (std::string_view("diouxXc").find(c) != std::string_view::npos) kind = 'i';
    else if (std::string_view("eEfFgGaA").find(c) != std::string_view::npos) kind = 'f';
    else if (c == 's') kind = 's';
    else if (c == 'p') kind = 'p';
    else return false;  // %n and unknown conversions
    // The length stays in the signature because it changes the argument's size: "%d" and "%ld"
    // must not match.
    sig += length + kind + ';';
  }
  return true;
}

}  // namespace

bool LoadTranslationTable(const fs::path& path) { return table().load(path, path); }
bool LoadTranslationTable(const fs::path& read_path, const fs::path& write_path) {
  return table().load(read_path, write_path);
}
bool LoadLanguageFile(std::string_view name) {
  const fs::path write_path = platform::writable_data_file(name);
  fs::path read_path = platform::find_data_file(name);
  // When no existing file is found, loading goes to the writable path and creates the file there.
  if (read_path.empty()) read_path = write_path;
  return table().load(read_path, write_path);
}
bool SaveTranslationTable(const fs::path& path) { return table().save(path); }
void CloseTranslationTable() { table().close(); }
fs::path TranslationTablePath() { return table().path(); }
bool TranslationTableChanged() { return table().changed(); }

std::string TranslateText(std::string_view text) { return table().translate(text, true); }
std::string TranslateKnownText(std::string_view text) { return table().translate(text, false); }
void TranslateString(std::string& text) { text = TranslateText(text); }
// The byte array needs a name of its own, as the view passed on points into it.
void TranslateString(QString& text) {
  const QByteArray utf8 = text.toUtf8();
  text = QString::fromStdString(TranslateText(std::string_view(utf8.constData(), utf8.size())));
}

// The order counts as well: "%s %d" and "%d %s" differ, since the arguments are fetched in the
// order of the format.
bool SameFormatConversions(std::string_view a, std::string_view b) {
  std::string sa, sb;
  return conversions(a, sa) && conversions(b, sb) && sa == sb;
}

std::string FormatTranslatedV(const char* format, va_list args) {
  if (!format) return {};
  std::string translated = TranslateText(format);
  // A translation with other conversions would read arguments that were not passed, so the
  // original format is used instead.
  if (!SameFormatConversions(format, translated)) translated = format;
  va_list copy;
  // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
  // second pass.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, translated.c_str(), copy);
  va_end(copy);
  if (n < 0) return {};
  // One byte more than the text for the terminating zero that vsnprintf writes; pop_back removes
  // it again.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), translated.c_str(), args);
  out.pop_back();
  return out;
}

std::string FormatTranslated(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatTranslatedV(format, args);
  va_end(args);
  return out;
}

void SetTranslationLearningPaused(int paused) { table().set_learning(paused == 0); }
bool TranslationIndexValid(int i) { return table().valid(i); }
TranslationEntryView GetTranslationEntry(int i) { return table().view(i); }
bool TranslationEntryUsed(int i) { return table().used(i); }
int TranslationLength(int i) { return table().translation_length(i); }
void SetTranslation(int i, std::string_view text) { table().set_translation(i, text); }
void DeleteTranslationEntry(int i) { table().remove(i); }
int TranslationEntryCount() { return table().count(); }
