#include "items/rich_text.h"

#include <iconv.h>

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/text_codec.h"

namespace {

// The code page of a font's character set (\fcharsetN); 0 takes the
// document's (\ansicpgN).
int charset_code_page(int charset) {
  // A result of 0 is what makes CodePage() fall back to the document's page, so a character set
  // without an entry, 0 included, must keep returning 0. For example \fcharset204 makes the font's
  // bytes decode as 1251.
  switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
  }
}

// Zero, surrogate halves and values above 0x10FFFF turn into U+FFFD first, so the string never
// receives a NUL or an invalid sequence from here. 0x2014 takes the three-byte branch and gives E2
// 80 94.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// 8-bit (or double-byte) text of a Windows code page as UTF-8. Windows-1252
// by our own table; others through the C library's converters, falling back
// to Windows-1252 when the system has none.
std::string decode_code_page(const std::string& bytes, int code_page) {
  // Code page 0 is treated like 1252, so neither opens a converter.
  if (bytes.empty()) return {};
  if (code_page != 1252 && code_page != 0) {
    const std::string name = code_page == 10000 ? "MACINTOSH" : "CP" + std::to_string(code_page);
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      // The buffer is sized once, four output bytes for each input byte plus eight, and is not
      // grown; E2BIG ends the loop with what has been converted so far.
      std::string out(bytes.size() * 4 + 8, '\0');
      std::string in = bytes;
      char* ip = in.data();
      size_t il = in.size();
      char* op = out.data();
      size_t ol = out.size();
      while (il > 0) {
        // iconv moves ip and op forward itself and, on failure, leaves ip at the byte it could not
        // convert. Skipping that one byte and calling again resumes right after it. A double-byte
        // character cut off at the end of the text takes the same path and also becomes a
        // replacement character.
        if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1)) break;
        if (errno == E2BIG) break;
        // A byte the code page does not define: a replacement character.
        ++ip, --il;
        if (ol >= 3) {
          std::memcpy(op, "\xEF\xBF\xBD", 3);
          op += 3, ol -= 3;
        }
      }
      iconv_close(cd);
      // ol is the room still unused, so the subtraction leaves exactly the bytes written.
      out.resize(out.size() - ol);
      return out;
    }
  }
  return platform::cp1252_to_utf8(bytes);
}

// Where the bytes of the current group go. It is part of the group state, so the closing brace of
// a font table or a skipped group brings back the outer destination without any extra step.
enum class Dest { kText, kFontTable, kColourTable, kSkip };

// The character format that \plain resets. A font of -1 means none has been chosen yet; it matches
// no table entry, so text then has no face name and decodes with the document's code page.
struct CharState {
  int font = -1;
  int half_points = 24;
  bool bold = false, italic = false, underline = false, strike = false;
  int colour = 0;  // index into the colour table; 0 automatic
};

struct GroupState {
  Dest dest = Dest::kText;
  CharState chr;
  int alignment = 0;
  bool in_table = false;
  int uc = 1;
};

// One font table entry; a code_page of 0 means the document's code page applies.
struct Font {
  std::string name;
  int code_page = 0;
};

// Keeps pointers into the caller's bytes rather than a copy, so they must stay alive until Run()
// returns. The members carry the state of one document, so an instance serves for a single run.
class Reader {
 public:
  Reader(const uint8_t* bytes, size_t length) : p_(bytes), end_(bytes + length) {}

  void Run(RtfDocument& out) {
    out_ = &out;
    // One paragraph exists from the start, because AddText(), EndCell() and EndRow() take
    // paragraphs.back() without checking.
    out.paragraphs.emplace_back();
    while (p_ < end_) {
      const uint8_t c = *p_;
      if (c == '{') {
        ++p_;
        // The gathered bytes belong to the format before the brace, so they are turned into text
        // before the state is saved or replaced.
        Flush();
        // The 201st nested '{' is only counted, and its '}' only lowers that count. The braces of
        // the outer groups therefore still match their own saved states.
        if (depth_ >= kMaxRtfDepth) {
          ++overflow_;  // deeper groups are read as part of this one
        } else {
          stack_.push_back(state_);
          ++depth_;
        }
        continue;
      }
      if (c == '}') {
        ++p_;
        Flush();
        // Must run before the state is restored: it acts only while the destination is the font
        // table, and this is the last chance to store an entry that has no ';'.
        EndFontEntry();
        if (overflow_ > 0) {
          // Counted groups close before stacked ones, since they are the innermost. A '}' with
          // nothing open falls through both branches and changes nothing.
          --overflow_;
        } else if (!stack_.empty()) {
          state_ = stack_.back();
          stack_.pop_back();
          --depth_;
        }
        continue;
      }
      if (c == '\\') {
        ++p_;
        ControlWord();
        continue;
      }
      ++p_;
      if (c == '\r' || c == '\n') continue;
      if (skip_ > 0) {
        --skip_;
        continue;
      }
      Byte(c);
    }
    Flush();
    // A last empty paragraph (after the closing \par) is not a line.
    if (out.paragraphs.size() > 1 && out.paragraphs.back().runs.empty() && out.paragraphs.back().table < 0)
      out.paragraphs.pop_back();
  }

 private:
  // Bytes for the text are only gathered, not decoded, because a double-byte character may arrive
  // as two separate \'hh escapes.
  void Byte(uint8_t c) {
    switch (state_.dest) {
      case Dest::kSkip: return;
      case Dest::kFontTable:
        if (c == ';') EndFontEntry();
        else if (font_name_.size() < 256) font_name_ += char(c);
        return;
      case Dest::kColourTable:
        // A ';' closes a colour entry even when no component was given, and such an entry is
        // stored as -1. "{\colortbl ;\red255\green0\blue0;}" gives {-1, 0xFF0000}, so \cf1 is red.
        if (c == ';') {
          colours_.push_back(colour_set_ ? int32_t((red_ << 16) | (green_ << 8) | blue_) : -1);
          red_ = green_ = blue_ = 0;
          colour_set_ = false;
        }
        return;
      case Dest::kText: pending_ += char(c); return;
    }
  }

  // Depends on the font selected at the moment of the call, which is why Flush() has to come
  // before every \f change.
  int CodePage() const {
    auto it = fonts_.find(state_.chr.font);
    if (it != fonts_.end() && it->second.code_page) return it->second.code_page;
    return doc_code_page_;
  }

  // Turns the bytes gathered so far into text of the current format.
  void Flush() {
    // Decodes all gathered bytes at once, so \'82\'a0 under code page 932 becomes one character
    // rather than two broken halves. The caller must not yet have changed the format those bytes
    // were read under.
    if (pending_.empty()) return;
    AddText(decode_code_page(pending_, CodePage()));
    pending_.clear();
  }

  void AddText(const std::string& utf8) {
    if (utf8.empty() || state_.dest != Dest::kText) return;
    RtfRun run;
    auto it = fonts_.find(state_.chr.font);
    if (it != fonts_.end()) run.font = it->second.name;
    run.half_points = state_.chr.half_points;
    run.bold = state_.chr.bold;
    run.italic = state_.chr.italic;
    run.underline = state_.chr.underline;
    run.strike = state_.chr.strike;
    const int ci = state_.chr.colour;
    // Index 0 and indexes outside the table give the automatic colour instead of reading past the
    // vector.
    run.colour = ci > 0 && size_t(ci) < colours_.size() ? colours_[ci] : -1;
    RtfParagraph& para = out_->paragraphs.back();
    para.alignment = state_.alignment;
    // A paragraph takes its cell when its first text arrives, or in NewParagraph() or EndCell() if
    // it has none.
    if (state_.in_table && para.table < 0) StartCell(para);
    // Control words that change nothing still cause a flush; joining equal formats keeps that from
    // splitting the text into many runs.
    if (!para.runs.empty() && para.runs.back().SameFormat(run)) {
      para.runs.back().text += utf8;
    } else {
      run.text = utf8;
      para.runs.push_back(std::move(run));
    }
  }

  // Opens a new table if none is open, which also restarts the row and cell counts; otherwise the
  // paragraph joins the current position.
  void StartCell(RtfParagraph& para) {
    if (table_ < 0) {
      table_ = ++tables_;
      row_ = 0;
      cell_ = 0;
    }
    para.table = table_;
    para.row = row_;
    // Cells past the 64th all land in column 63, which bounds the width of the grid built later.
    para.cell = std::min(cell_, kMaxRtfTableCells - 1);
  }

  // Ends the current paragraph with the alignment in force at its end, so a \qc after the text
  // still applies to it.
  void NewParagraph() {
    Flush();
    if (out_->paragraphs.size() >= kMaxRtfParagraphs) return;  // later text joins the last paragraph
    RtfParagraph& last = out_->paragraphs.back();
    last.alignment = state_.alignment;
    // An empty paragraph inside a table also needs its cell, or the run of paragraphs of that
    // table would be broken in two.
    if (state_.in_table && last.table < 0) StartCell(last);
    // An ordinary paragraph closes the open table, so the next table text gets a new table number.
    if (!state_.in_table && last.table < 0) table_ = -1;
    out_->paragraphs.emplace_back();
  }

  // Reached from ';', from '}' and from the next \f. Resetting the number to -1 makes the later
  // calls for the same entry do nothing.
  void EndFontEntry() {
    if (state_.dest != Dest::kFontTable || font_number_ < 0) return;
    std::string name = font_name_;
    while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    // The name is decoded as Windows-1252 whatever the font's own character set. A repeated number
    // replaces the earlier entry, and once 1024 fonts are held further entries are dropped.
    if (fonts_.size() < 1024) fonts_[font_number_] = {decode_code_page(name, 1252), charset_code_page(font_charset_)};
    font_number_ = -1;
    font_name_.clear();
    font_charset_ = 0;
  }

  void ControlWord() {
    // A lone backslash at the end of the input has no effect.
    if (p_ >= end_) return;
    const uint8_t c = *p_;
    if (!std::isalpha(c)) {
      ++p_;
      Symbol(c);
      return;
    }
    std::string word;
    while (p_ < end_ && std::isalpha(*p_) && word.size() < 32) word += char(*p_++);
    while (p_ < end_ && std::isalpha(*p_)) ++p_;  // an over-long word is cut
    bool has_param = false;
    bool negative = false;
    int64_t param = 0;
    // The minus sign belongs to the word only when a digit follows; otherwise it stays in the
    // input and is read as text.
    if (p_ < end_ && *p_ == '-' && p_ + 1 < end_ && std::isdigit(p_[1])) negative = true, ++p_;
    int digits = 0;
    while (p_ < end_ && std::isdigit(*p_)) {
      // Only the first ten digits count, though all are consumed, so the 64-bit value cannot
      // overflow. \fs99999999999 gives 9999999999, is clamped to INT32_MAX and then limited to
      // 3276 by Word().
      if (digits < 10) param = param * 10 + (*p_ - '0');
      ++digits, ++p_, has_param = true;
    }
    if (negative) param = -param;
    param = std::clamp<int64_t>(param, INT32_MIN, INT32_MAX);
    // Exactly one space is swallowed; a second one is text.
    if (p_ < end_ && *p_ == ' ') ++p_;  // the delimiter belongs to the word
    Word(word, has_param, static_cast<int32_t>(param));
  }

  // Uses up one pending fallback character, so a caller must ask once per character and return at
  // once when told true.
  bool Skipping() {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    return false;
  }

  void Symbol(uint8_t c) {
    // The group's closing brace ends the skipping, as the destination is part of the saved state.
    if (c == '*') {
      // An optional destination this reader does not know: skipped whole.
      Flush();
      state_.dest = Dest::kSkip;
      return;
    }
    if (c == '\'') {
      int v = 0, n = 0;
      // The digits are consumed before the skip is checked, so a skipped \'hh disappears whole and
      // counts as one character. \'e9 gives 14 * 16 + 9 = 233.
      while (n < 2 && p_ < end_ && std::isxdigit(*p_)) {
        const uint8_t h = *p_++;
        v = v * 16 + (std::isdigit(h) ? h - '0' : (std::tolower(h) - 'a' + 10));
        ++n;
      }
      if (Skipping() || n == 0) return;
      Byte(static_cast<uint8_t>(v));
      return;
    }
    // A backslash before a line end acts as \par.
    if (c == '\r' || c == '\n') {
      if (state_.dest == Dest::kText) NewParagraph();
      return;
    }
    if (Skipping()) return;
    std::string text;
    switch (c) {
      // These are handed on as bytes, staying in line with the text around them, while the cases
      // below already are Unicode and bypass the code page.
      case '\\': case '{': case '}': Byte(c); return;
      case '~': append_utf8(text, 0xA0); break;
      case '_': append_utf8(text, 0x2011); break;
      case '-': return;  // optional hyphen
      case '|': case ':': return;
      default: return;
    }
    // Without this the special character would come before the bytes read ahead of it.
    Flush();
    AddText(text);
  }

  void Unicode(int32_t n) {
    uint32_t cp = static_cast<uint32_t>(n < 0 ? n + 65536 : n) & 0xFFFF;
    Flush();
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      high_surrogate_ = cp;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF && high_surrogate_) {
      std::string t;
      append_utf8(t, 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (cp - 0xDC00));
      high_surrogate_ = 0;
      if (state_.dest == Dest::kText) AddText(t);
    } else {
      // A low half without a high one also comes here, and append_utf8() makes it U+FFFD.
      high_surrogate_ = 0;
      std::string t;
      append_utf8(t, cp);
      if (state_.dest == Dest::kText) AddText(t);
    }
    skip_ = std::clamp(state_.uc, 0, 16);
  }

  // The order of the tests matters: destinations come first, the two tables then keep all further
  // words to themselves, and only what is left can change text or format. Thus \f defines a font
  // inside the font table but selects one elsewhere.
  void Word(const std::string& w, bool has_param, int32_t n) {
    // A toggle without a number switches on: \b and \b1 set bold, \b0 clears it.
    const bool on = !has_param || n != 0;
    CharState& ch = state_.chr;
    // Destinations.
    static const char* const kSkipDestinations[] = {
        "stylesheet", "info", "pict", "object", "header", "footer", "headerl", "headerr", "headerf", "footerl",
        "footerr", "footerf", "footnote", "listtable", "listoverridetable", "rsidtbl", "generator", "themedata",
        "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "mmathPr", "pgdsctbl", "filetbl", "revtbl",
        "fldinst", "private", "bkmkstart", "bkmkend", "xe", "tc", "txe", "nonshppict", "template", "author",
        "operator", "title", "comment", "company", "shp", "shpinst"};
    if (w == "fonttbl") {
      Flush();
      state_.dest = Dest::kFontTable;
      return;
    }
    if (w == "colortbl") {
      Flush();
      state_.dest = Dest::kColourTable;
      // A further colour table replaces the earlier one instead of adding to it, so its indexes
      // start at 0 again.
      colours_.clear();
      return;
    }
    for (const char* d : kSkipDestinations)
      if (w == d) {
        Flush();
        state_.dest = Dest::kSkip;
        return;
      }
    if (state_.dest == Dest::kFontTable) {
      if (w == "f") {
        // A new number ends the previous entry, which covers tables whose entries have no group of
        // their own.
        EndFontEntry();
        font_number_ = n;
      } else if (w == "fcharset") {
        font_charset_ = n;
      }
      return;
    }
    if (state_.dest == Dest::kColourTable) {
      // Keeps each component in one byte, so the shifts that pack the colour cannot spill into the
      // neighbouring one.
      const int v = std::clamp(n, 0, 255);
      if (w == "red") red_ = v, colour_set_ = true;
      else if (w == "green") green_ = v, colour_set_ = true;
      else if (w == "blue") blue_ = v, colour_set_ = true;
      return;
    }
    if (w == "u" && has_param) {
      if (state_.dest != Dest::kSkip) Unicode(n);
      return;
    }
    if (w == "uc") {
      state_.uc = std::clamp(n, 0, 16);
      return;
    }
    if (w == "ansicpg") {
      doc_code_page_ = n;
      return;
    }
    if (w == "deff") {
      default_font_ = n;
      // Applies to text only while no font has been selected; later \plain returns to this
      // default.
      if (ch.font < 0) ch.font = n;
      return;
    }
    // Words that stand for a character count as one for \uN's skip.
    static const std::map<std::string, uint32_t> kCharacters = {
        {"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019},
        {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005}};
    if (auto it = kCharacters.find(w); it != kCharacters.end()) {
      if (Skipping()) return;
      Flush();
      std::string t;
      append_utf8(t, it->second);
      AddText(t);
      return;
    }
    if (w == "tab") {
      if (Skipping()) return;
      Flush();
      AddText("\t");
      return;
    }
    if (w == "line") {
      if (Skipping()) return;
      Flush();
      AddText("\xE2\x80\xA8");
      return;
    }
    if (w == "par") {
      if (state_.dest == Dest::kText) NewParagraph();
      return;
    }
    if (skip_ > 0) --skip_;  // any other control word counts as one skipped character
    // Has to come before the changes below, because the gathered bytes still belong to the old
    // format, and \f also changes how they are decoded.
    Flush();
    // Only the font is given; the other members return to their initial values, so \plain means 12
    // pt without styles or colour.
    if (w == "plain") ch = CharState{default_font_};
    else if (w == "pard") state_.alignment = 0, state_.in_table = false;
    else if (w == "ql") state_.alignment = 0;
    else if (w == "qc") state_.alignment = 1;
    else if (w == "qr") state_.alignment = 2;
    else if (w == "qj") state_.alignment = 3;
    else if (w == "b") ch.bold = on;
    else if (w == "i") ch.italic = on;
    else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw") ch.underline = on;
    else if (w == "ulnone") ch.underline = false;
    else if (w == "strike") ch.strike = on;
    else if (w == "f") ch.font = n;
    else if (w == "fs") ch.half_points = has_param ? std::clamp(n, 2, 3276) : 24;
    else if (w == "cf") ch.colour = std::max(0, n);
    else if (w == "intbl") state_.in_table = true;
    else if (w == "trowd") state_.in_table = true;
    else if (w == "cell") EndCell();
    else if (w == "row") EndRow();
  }

  // Ends a cell: an empty one is placed first so that it keeps its column. In "\trowd a\cell
  // b\cell\row" the texts get cells 0 and 1 of row 0, and \row then moves to row 1, cell 0.
  void EndCell() {
    RtfParagraph& last = out_->paragraphs.back();
    if (last.table < 0) StartCell(last);
    NewParagraph();
    // Raised only after NewParagraph(), which still places the finished text in the old cell.
    ++cell_;
    if (table_ >= 0) state_.in_table = true;
  }

  void EndRow() {
    // The row's last, empty paragraph is the start of the next row.
    ++row_;
    cell_ = 0;
    RtfParagraph& last = out_->paragraphs.back();
    // Left unplaced, that paragraph can go either way: text still in the table takes the new row,
    // and text after \pard becomes an ordinary paragraph.
    if (last.runs.empty()) last.table = -1;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  RtfDocument* out_ = nullptr;
  GroupState state_;
  std::vector<GroupState> stack_;
  // depth_ matches the size of stack_; overflow_ counts the open groups beyond the limit, which
  // have no saved state.
  int depth_ = 0, overflow_ = 0;
  // Undecoded bytes in the code page of the current font.
  std::string pending_;
  int skip_ = 0;
  uint32_t high_surrogate_ = 0;
  int doc_code_page_ = 1252;
  int default_font_ = 0;
  std::map<int, Font> fonts_;
  int font_number_ = -1, font_charset_ = 0;
  std::string font_name_;
  std::vector<int32_t> colours_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colour_set_ = false;
  // tables_ is the last table number given out, table_ the one now open, or -1 outside a table.
  int tables_ = -1, table_ = -1, row_ = 0, cell_ = 0;
};

}  // namespace

std::string RtfParagraph::Text() const {
  std::string s;
  for (const RtfRun& r : runs) s += r.text;
  return s;
}

// The separator stands only between paragraphs: an empty one leaves a blank line, and a document
// without paragraphs gives an empty string.
std::string RtfDocument::PlainText() const {
  std::string s;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (i) s += '\n';
    s += paragraphs[i].Text();
  }
  return s;
}

// The output is cleared before the checks, so after a false result it is empty rather than left
// with earlier content.
bool ReadRtf(const uint8_t* bytes, size_t length, RtfDocument& out) {
  out = RtfDocument();
  if (!bytes || length == 0 || length > kMaxRtfBytes) return false;
  // The length test must stay first: the comparison reads five bytes.
  if (length < 5 || std::memcmp(bytes, "{\\rtf", 5) != 0) return false;
  Reader(bytes, length).Run(out);
  return true;
}

namespace {

// Rounds to the nearest pixel: 24 half points give 2376 / 144 = 16 and 20 give 1992 / 144 = 13.
// Tiny sizes still get one pixel.
int pixel_size(int half_points) { return std::max(1, (half_points * 96 + 72) / 144); }

QTextCharFormat char_format(const RtfRun& run) {
  QTextCharFormat f;
  // Without a face name the family stays unset and the document's default font applies.
  if (!run.font.empty()) f.setFontFamilies({QString::fromStdString(run.font)});
  f.setProperty(QTextFormat::FontPixelSize, pixel_size(run.half_points));
  // The pixel size alone loses precision: 20 half points become 13 pixels, which would convert
  // back to 19. This property carries the exact value to half_points_of().
  f.setProperty(kRtfHalfPointsProperty, run.half_points);
  f.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(run.italic);
  f.setFontUnderline(run.underline);
  f.setFontStrikeOut(run.strike);
  // The stored colour has no alpha, so full opacity is added here; the automatic colour becomes
  // black.
  const QRgb rgb = run.colour < 0 ? qRgb(0, 0, 0) : QRgb(0xFF000000u | uint32_t(run.colour));
  f.setForeground(QColor::fromRgb(rgb));
  return f;
}

Qt::Alignment block_alignment(int a) {
  switch (a) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    case 3: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
  }
}

void insert_runs(QTextCursor& cursor, const RtfParagraph& para) {
  for (const RtfRun& run : para.runs) {
    QString text = QString::fromUtf8(run.text.data(), qsizetype(run.text.size()));
    text.replace(QChar(0x2028), QChar::LineSeparator);
    cursor.insertText(text, char_format(run));
  }
}

}  // namespace

std::unique_ptr<QTextDocument> RtfToTextDocument(const RtfDocument& document, double text_width) {
  auto doc = std::make_unique<QTextDocument>();
  // With no margin the text starts at the very corner of the rectangle it is drawn in.
  doc->setDocumentMargin(0);
  doc->setUndoRedoEnabled(false);
  QFont base(QStringLiteral("Arial"));
  // Set in pixels, so the result does not depend on the resolution of the screen.
  base.setPixelSize(pixel_size(24));
  doc->setDefaultFont(base);
  // A width of zero or less leaves the document without a wrapping width.
  if (text_width > 0) doc->setTextWidth(text_width);
  QTextCursor cursor(doc.get());
  bool first = true;
  const auto& paras = document.paragraphs;
  for (size_t i = 0; i < paras.size();) {
    const RtfParagraph& para = paras[i];
    QTextBlockFormat block;
    block.setAlignment(block_alignment(para.alignment));
    if (para.table < 0) {
      // A new QTextDocument already holds one empty block. The first paragraph fills it; inserting
      // another would put a blank line on top.
      if (!first) cursor.insertBlock(block);
      else cursor.setBlockFormat(block);
      first = false;
      insert_runs(cursor, para);
      ++i;
      continue;
    }
    // The paragraphs of one table, into a grid as large as its rows and cells.
    size_t j = i;
    int rows = 0, cols = 0;
    while (j < paras.size() && paras[j].table == para.table) {
      rows = std::max(rows, paras[j].row + 1);
      cols = std::max(cols, paras[j].cell + 1);
      ++j;
    }
    if (!first) cursor.insertBlock();
    first = false;
    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setCellPadding(1);
    tf.setCellSpacing(0);
    // Rows are capped at 1000, while columns are already held to 64 by the reader.
    QTextTable* table = cursor.insertTable(std::min(rows, 1000), cols, tf);
    std::vector<std::vector<bool>> used(static_cast<size_t>(rows), std::vector<bool>(static_cast<size_t>(cols)));
    for (size_t k = i; k < j; ++k) {
      const RtfParagraph& p = paras[k];
      // The reader only counts rows upwards, so everything after the first row beyond the cap lies
      // beyond it too.
      if (p.row >= 1000) break;
      QTextCursor cc = table->cellAt(p.row, p.cell).lastCursorPosition();
      // A new cell has an empty block of its own, which its first paragraph takes over; later
      // paragraphs of that cell are added below.
      if (used[size_t(p.row)][size_t(p.cell)]) cc.insertBlock(block);
      else cc.setBlockFormat(block);
      used[size_t(p.row)][size_t(p.cell)] = true;
      insert_runs(cc, p);
    }
    // insertTable() leaves the cursor in the first cell, so without this the next paragraph would
    // be written inside the table.
    cursor.movePosition(QTextCursor::End);
    i = j;
  }
  return doc;
}

void DrawRtfText(QPainter& dc, const platform::Rect& rect, const uint8_t* bytes, size_t length) {
  if (!bytes || length == 0 || rect.empty()) return;
  // The cast is null both without an application and with one that has no GUI.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  RtfDocument document;
  if (!ReadRtf(bytes, length, document)) {
    // Not RTF: the bytes are shown as plain text.
    document.paragraphs.clear();
    std::string text = platform::cp1252_to_utf8(std::string(reinterpret_cast<const char*>(bytes),
                                                            std::min(length, kMaxRtfBytes)));
    RtfParagraph para;
    size_t start = 0;
    // The comparison includes the end, so empty text still gives one paragraph and a final line
    // end gives an empty last one.
    while (start <= text.size()) {
      size_t nl = text.find_first_of("\r\n", start);
      if (nl == std::string::npos) nl = text.size();
      para.runs.assign(1, RtfRun{});
      para.runs[0].text = text.substr(start, nl - start);
      document.paragraphs.push_back(para);
      // CR LF counts as one break, while a lone CR or LF is a break by itself.
      if (nl < text.size() && text[nl] == '\r' && nl + 1 < text.size() && text[nl + 1] == '\n') ++nl;
      start = nl + 1;
      if (document.paragraphs.size() >= kMaxRtfParagraphs) break;
    }
  }
  const std::unique_ptr<QTextDocument> doc = RtfToTextDocument(document, rect.width());
  dc.save();
  // Intersecting keeps whatever clip the caller has already set.
  dc.setClipRect(rect.left, rect.top, rect.width(), rect.height(), Qt::IntersectClip);
  // The layout draws from its own origin, so the painter is moved instead; the clip in the paint
  // context is relative to that origin.
  dc.translate(rect.left, rect.top);
  QAbstractTextDocumentLayout::PaintContext context;
  context.clip = QRectF(0, 0, rect.width(), rect.height());
  context.palette.setColor(QPalette::Text, Qt::black);
  doc->documentLayout()->draw(&dc, context);
  dc.restore();
}

std::string PlainTextToRtf(const std::string& utf8_text) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n\\pard\\f0\\fs20 ";
  const std::u16string wide = platform::utf8_to_utf16(utf8_text);
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t c = wide[i];
    // The LF that follows writes the \par, so a CR LF pair gives one break.
    if (c == '\r' && i + 1 < wide.size() && wide[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') out += "\\par\r\n";
    else if (c == '\\' || c == '{' || c == '}') out += std::string("\\") + char(c);
    else if (c == '\t') out += "\\tab ";
    else if (c < 0x80) out += char(c);
    else out += "\\u" + std::to_string(c < 0x8000 ? int(c) : int(c) - 65536) + "?";
  }
  out += "\\par\r\n}";
  return out;
}

int RtfPixelSize(int half_points) { return pixel_size(half_points); }

namespace {

// Takes the most exact source first: the stored half points, then the run's pixel size, its point
// size, and last the default font. The limits are those the reader applies to \fsN.
int half_points_of(const QTextCharFormat& f, const QFont& fallback) {
  if (f.hasProperty(kRtfHalfPointsProperty)) return std::clamp(f.intProperty(kRtfHalfPointsProperty), 2, 3276);
  if (f.hasProperty(QTextFormat::FontPixelSize))
    return std::clamp(f.intProperty(QTextFormat::FontPixelSize) * 144 / 96, 2, 3276);
  if (f.hasProperty(QTextFormat::FontPointSize))
    return std::clamp(int(f.doubleProperty(QTextFormat::FontPointSize) * 2 + 0.5), 2, 3276);
  // A QFont whose size was set in points reports a pixel size of -1, so it goes on to the next
  // line.
  if (fallback.pixelSize() > 0) return std::clamp(fallback.pixelSize() * 144 / 96, 2, 3276);
  return std::clamp(int(fallback.pointSizeF() * 2 + 0.5), 2, 3276);
}

// Both passes of TextDocumentToRtf() look faces up by this cleaned name, so names that differ only
// in removed characters share one font entry.
std::string face_of(const QTextCharFormat& f, const QFont& fallback) {
  const QStringList families = f.fontFamilies().toStringList();
  QString face = families.isEmpty() ? QString() : families.first();
  // What a font table cannot hold goes before names are compared.
  face.remove(QLatin1Char(';'));
  face.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
  face = face.trimmed();
  if (face.isEmpty()) face = fallback.family();
  return face.toStdString();
}

// The colour of a run as 0x00RRGGBB, -1 for automatic.
int32_t colour_of(const QTextCharFormat& f) {
  // Explicit black gives 0, not -1, and so gets a colour table entry of its own.
  if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush) return -1;
  const QColor c = f.foreground().color();
  return int32_t((uint32_t(c.red()) << 16) | (uint32_t(c.green()) << 8) | uint32_t(c.blue()));
}

void escape_text(const QString& text, std::string& out) {
  for (const QChar qc : text) {
    const char16_t c = qc.unicode();
    if (c == QChar::LineSeparator) out += "\\line ";
    else if (c == '\t') out += "\\tab ";
    else if (c == '\\' || c == '{' || c == '}') out += std::string("\\") + char(c);
    else if (c == QChar::ParagraphSeparator || c == '\r' || c == '\n') out += "\\par\r\n";
    else if (c < 0x20 || c == 0x7F) continue;  // control characters have no place in a note
    else if (c < 0x80) out += char(c);
    else if (c >= 0xA0 && c <= 0xFF) {
      static const char* hex = "0123456789abcdef";
      out += "\\'";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      // Units from 0x8000 up are written as negative numbers, since the parameter is a signed
      // 16-bit value.
      out += "\\u" + std::to_string(c < 0x8000 ? int(c) : int(c) - 65536) + "?";
    }
  }
}

}  // namespace

// Walks the document twice, once to collect the faces and colours and once to write the body, then
// puts the header with both tables in front. Only changes of format are written, measured against
// what the previous run left in force.
std::string TextDocumentToRtf(const QTextDocument& document) {
  const QFont fallback = document.defaultFont();
  std::vector<std::string> faces;
  std::vector<int32_t> colours;
  // The position in the list is the N of \fN, so entries are only appended, never removed or
  // reordered.
  auto face_index = [&faces](const std::string& face) {
    const auto it = std::find(faces.begin(), faces.end(), face);
    if (it != faces.end()) return int(it - faces.begin());
    faces.push_back(face);
    return int(faces.size()) - 1;
  };
  // Numbers start at 1 because index 0 is the empty automatic entry that opens the colour table.
  auto colour_index = [&colours](int32_t colour) {
    if (colour < 0) return 0;
    const auto it = std::find(colours.begin(), colours.end(), colour);
    if (it != colours.end()) return int(it - colours.begin()) + 1;
    colours.push_back(colour);
    return int(colours.size());
  };
  // The tables are gathered first: the body refers to them by number.
  face_index(fallback.family().toStdString());
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      std::string text;
      escape_text(it.fragment().text(), text);
      if (text.empty()) continue;
      const QTextCharFormat f = it.fragment().charFormat();
      face_index(face_of(f, fallback));
      colour_index(colour_of(f));
    }

  std::string body;
  // The format last written. The -1 values match no run, so the first one states its font, size
  // and colour; the false flags agree with a reader's starting state. It carries over between
  // blocks, as \pard resets paragraph properties only.
  struct Current {
    int font = -1, half_points = -1, colour = -1;
    bool bold = false, italic = false, underline = false, strike = false;
  } cur;
  bool first_block = true;
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
    if (!first_block) body += "\\par\r\n";
    first_block = false;
    // Clears the alignment of the block before, which left-aligned blocks rely on since they write
    // none.
    body += "\\pard";
    switch (b.blockFormat().alignment() & Qt::AlignHorizontal_Mask) {
      case Qt::AlignHCenter: body += "\\qc"; break;
      case Qt::AlignRight: body += "\\qr"; break;
      case Qt::AlignJustify: body += "\\qj"; break;
      default: break;
    }
    // Tells whether a control word is still open. Without the space after it, "\b" and "old" would
    // read as the word \bold; a space where none is open would show up as text.
    bool need_space = true;
    auto apply = [&](const QTextCharFormat& f) {
      const int font = face_index(face_of(f, fallback));
      const int hp = half_points_of(f, fallback);
      const int colour = colour_index(colour_of(f));
      const bool bold = f.fontWeight() >= QFont::DemiBold, italic = f.fontItalic(),
                 underline = f.fontUnderline(), strike = f.fontStrikeOut();
      if (font != cur.font) body += "\\f" + std::to_string(font), need_space = true;
      if (hp != cur.half_points) body += "\\fs" + std::to_string(hp), need_space = true;
      if (colour != cur.colour) body += "\\cf" + std::to_string(colour), need_space = true;
      if (bold != cur.bold) body += bold ? "\\b" : "\\b0", need_space = true;
      if (italic != cur.italic) body += italic ? "\\i" : "\\i0", need_space = true;
      if (underline != cur.underline) body += underline ? "\\ul" : "\\ulnone", need_space = true;
      if (strike != cur.strike) body += strike ? "\\strike" : "\\strike0", need_space = true;
      cur = {font, hp, colour, bold, italic, underline, strike};
    };
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      // A fragment of nothing but control characters writes nothing.
      std::string text;
      escape_text(frag.text(), text);
      if (text.empty()) continue;
      apply(frag.charFormat());
      if (need_space) body += ' ';
      need_space = false;
      body += text;
    }
    // A block without text still has its control words closed here.
    if (need_space) body += ' ';
  }

  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl";
  for (size_t i = 0; i < faces.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
    // A face name is plain text up to the ';': Latin-1 letters as \'hh,
    // other characters as '?', no control characters.
    for (const QChar qc : QString::fromStdString(faces[i])) {
      const char16_t c = qc.unicode();
      if (c < 0x20 || c == 0x7F || c == ';') continue;
      if (c == '\\' || c == '{' || c == '}') out += std::string("\\") + char(c);
      else if (c < 0x80) out += char(c);
      else if (c >= 0xA0 && c <= 0xFF) {
        static const char* hex = "0123456789abcdef";
        out += "\\'";
        out += hex[c >> 4];
        out += hex[c & 15];
      } else {
        out += '?';
      }
    }
    out += ";}";
  }
  out += "}\r\n";
  // Without colours the runs all use \cf0, which needs no table. Otherwise the lone ';' fills
  // entry 0, and the listed colours follow from 1.
  if (!colours.empty()) {
    out += "{\\colortbl ;";
    for (const int32_t c : colours)
      out += "\\red" + std::to_string((c >> 16) & 255) + "\\green" + std::to_string((c >> 8) & 255) + "\\blue" +
             std::to_string(c & 255) + ";";
    out += "}\r\n";
  }
  out += "\\viewkind4\\uc1";
  out += body;
  // Closes the last block, as the loop writes \par only between blocks.
  out += "\\par\r\n}\r\n";
  return out;
}
