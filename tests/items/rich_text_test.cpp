// The rich-text reader against unrtf (another program's reading of the same
// hand-written RTF): the text, and which words are bold, italic and
// underlined; the reader's own rules; and drawing into a rectangle.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <fstream>
#include <map>
#include <random>
#include <regex>

#include "items/rich_text.h"
#include "test_support.h"

namespace {

// Fonts need a GUI application; the offscreen platform does without a display.
class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A second application object is not allowed, so one that already exists is used as it is.
    if (QCoreApplication::instance()) return;
    // Qt chooses its platform plugin while the application is constructed, so the variable must be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv for its whole life; as locals without
    // static they would dangle once SetUp returns.
    static int argc = 1;
    static char name[] = "items_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QGuiApplication(argc, argv);
  }
  QGuiApplication* app_ = nullptr;
};
// The variable exists only so that the registration runs during static initialisation, before the
// tests start. GoogleTest takes ownership of the environment and calls its SetUp.
const auto* const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// For input the reader must accept. A refusal is recorded as a failure but does not stop the test,
// which goes on with whatever the document holds.
RtfDocument Read(const std::string& rtf) {
  RtfDocument doc;
  EXPECT_TRUE(ReadRtf(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(), doc));
  return doc;
}

// Whitespace (no-break spaces included) collapsed to one blank, trimmed.
std::string Squeeze(const std::string& s) {
  std::string out;
  bool space = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = s[i];
    // In UTF-8 the no-break space is the two bytes C2 A0, and the line separator U+2028 tested
    // next is E2 80 A8. The length checks keep a cut-off sequence at the end from being read past.
    const bool nbsp = c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0;
    const bool sep = c == 0xE2 && i + 2 < s.size() && s.compare(i, 3, "\xE2\x80\xA8") == 0;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || nbsp || sep) {
      space = true;
      // The loop steps over one byte itself, so only the remaining bytes of the sequence are
      // skipped here.
      if (nbsp) ++i;
      if (sep) i += 2;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += char(c);
  }
  return out;
}

// Encodes code points up to 0xFFFF, in one to three bytes. The euro sign 0x20AC becomes E2 82 AC.
std::string Utf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

// unrtf's HTML: text with entities decoded, and the text inside one kind of
// tag (b, i, u), each stretch ended by a blank.
struct UnrtfReading {
  std::string text;
  // A tag that never occurs has no entry here, so callers check for the key before reading it.
  std::map<char, std::string> marked;
};

UnrtfReading ReadWithUnrtf(const std::string& rtf) {
  testsupport::TempDir dir;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before unrtf opens it.
  std::ofstream(dir / "in.rtf", std::ios::binary) << rtf;
  std::string html;
  EXPECT_EQ(testsupport::run("unrtf --html '" + (dir / "in.rtf").string() + "' 2>/dev/null", &html), 0);
  const size_t body = html.find("<body>");
  // The 6 is the length of "<body>". Without that tag the whole output is read.
  html = html.substr(body == std::string::npos ? 0 : body + 6);
  static const std::map<std::string, uint32_t> kNamed = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"nbsp", 0xA0}, {"eacute", 0xE9},
      {"euro", 0x20AC}, {"alpha", 0x3B1}, {"mdash", 0x2014}, {"ndash", 0x2013}, {"uuml", 0xFC}};
  UnrtfReading r;
  // Counts how deep each tag is open, so text stays marked until the outermost of several nested
  // tags closes.
  std::map<char, int> open;
  for (size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      const size_t end = html.find('>', i);
      std::string tag = html.substr(i + 1, end - i - 1);
      const bool closing = !tag.empty() && tag[0] == '/';
      if (closing) tag.erase(0, 1);
      // Breaks and table tags stand for a gap between words; without the blank, neighbouring cells
      // would run together as "A1B1". Closing tags count too, as their slash is already gone, and
      // Squeeze removes the surplus.
      if (tag == "br" || tag == "td" || tag == "tr") r.text += ' ';
      if (tag.size() == 1 && (tag[0] == 'b' || tag[0] == 'i' || tag[0] == 'u')) {
        open[tag[0]] += closing ? -1 : 1;
        if (closing) r.marked[tag[0]] += ' ';
      }
      i = end + 1;
      continue;
    }
    std::string piece;
    if (html[i] == '&') {
      const size_t end = html.find(';', i);
      const std::string name = html.substr(i + 1, end - i - 1);
      // An entity missing from the table reads as "?", so it shows up as a difference in the
      // comparison.
      uint32_t cp = '?';
      if (!name.empty() && name[0] == '#') cp = static_cast<uint32_t>(std::stoul(name.substr(1)));
      else if (kNamed.count(name)) cp = kNamed.at(name);
      piece = Utf8(cp);
      i = end + 1;
    } else {
      piece = html[i++];
    }
    r.text += piece;
    // Text inside several open tags is added to each of them, so bold italic words appear under
    // both b and i.
    for (auto& [tag, depth] : open)
      if (depth > 0) r.marked[tag] += piece;
  }
  r.text = Squeeze(r.text);
  for (auto& [tag, text] : r.marked) text = Squeeze(text);
  return r;
}

// The caller picks the format by member pointer. A run without it leaves one blank, which keeps
// separate marked stretches apart, as the blank after a closing tag does in ReadWithUnrtf. The
// runs "Hello ", "bold" and " and " give "bold" for the bold flag.
std::string Marked(const RtfDocument& doc, bool RtfRun::*flag) {
  std::string s;
  for (const auto& p : doc.paragraphs)
    for (const auto& run : p.runs) s += run.*flag ? run.text : " ";
  return Squeeze(s);
}

// The first sample's place and layout matter: other tests use it by index and rely on its
// paragraph order, its table cells and its red word.
const char* const kSamples[] = {
    // A rich-edit note: font and colour tables, formats, code pages, a table.
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset204 Times;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "\\viewkind4\\uc1\\pard\\qc\\f0\\fs20 Hello \\b bold\\b0  and \\i it\\'e9\\i0 \\cf1 red\\cf0\\par\r\n"
    "\\pard \\ul under\\ulnone  \\u8364? euro \\f1\\'c0\\'c1\\par\r\n"
    "\\trowd\\cellx1000\\cellx2000\\intbl A1\\cell B1\\cell\\row\r\n}",
    // Escapes, skipped destinations, tab and line break.
    "{\\rtf1\\ansi{\\*\\generator Riched20 10.0;}{\\info{\\title Secret}}\\pard Braces \\{ and \\} and backslash "
    "\\\\ text.\\par Second\\tab line\\line more\\par}",
    // A Central European font: its bytes in Windows-1250.
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}"
    "{\\f1\\fnil\\fcharset238 Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 Plain \\b\\i bold italic\\b0\\i0  "
    "\\f1\\'9f\\'e8\\f0  end \\u945? and\\u8212?\\par}",
};

}  // namespace

TEST(RichText, ReadsTheRunsUnrtfReads) {
  if (!testsupport::have_tool("unrtf")) GTEST_SKIP() << "unrtf missing";
  for (const char* rtf : kSamples) {
    SCOPED_TRACE(rtf);
    const RtfDocument doc = Read(rtf);
    const UnrtfReading theirs = ReadWithUnrtf(rtf);
    // Both sides go through Squeeze, because the two readers differ in how they express breaks and
    // cell borders.
    EXPECT_EQ(Squeeze(doc.PlainText()), theirs.text);
    EXPECT_EQ(Marked(doc, &RtfRun::bold), theirs.marked.count('b') ? theirs.marked.at('b') : "");
    EXPECT_EQ(Marked(doc, &RtfRun::italic), theirs.marked.count('i') ? theirs.marked.at('i') : "");
    EXPECT_EQ(Marked(doc, &RtfRun::underline), theirs.marked.count('u') ? theirs.marked.at('u') : "");
  }
}

TEST(RichText, FormatsParagraphsAndTables) {
  const RtfDocument doc = Read(kSamples[0]);
  // The checks below index up to paragraph 3, so a shorter document must end the test here.
  ASSERT_GE(doc.paragraphs.size(), 4u);
  // The first paragraph is centred by \qc; the \pard that opens the second resets it to 0.
  EXPECT_EQ(doc.paragraphs[0].alignment, 1);
  EXPECT_EQ(doc.paragraphs[1].alignment, 0);
  const RtfRun& hello = doc.paragraphs[0].runs[0];
  EXPECT_EQ(hello.font, "Arial");
  // \fs counts half points, so \fs20 is a 10 point font.
  EXPECT_EQ(hello.half_points, 20);
  // No colour has been chosen before this run, which is -1 and not black.
  EXPECT_EQ(hello.colour, -1);
  bool red = false;
  // \cf1 picks the entry after the empty first one in the colour table, and its 255, 0, 0 is
  // stored as 0xFF0000.
  for (const RtfRun& r : doc.paragraphs[0].runs) red |= r.text == "red" && r.colour == 0xFF0000;
  EXPECT_TRUE(red);
  // Each cell is a paragraph of its own. Those of one table share a table number of 0 or more, and
  // the cell number gives the column.
  EXPECT_EQ(doc.paragraphs[2].table, doc.paragraphs[3].table);
  EXPECT_GE(doc.paragraphs[2].table, 0);
  EXPECT_EQ(doc.paragraphs[2].cell, 0);
  EXPECT_EQ(doc.paragraphs[3].cell, 1);
  EXPECT_EQ(doc.paragraphs[3].Text(), "B1");

  // \ucN skips N bytes after \uN; surrogate pairs make one character.
  EXPECT_EQ(Read("{\\rtf1\\uc2 A\\u945\\'3f\\'3fB\\uc1\\u-10179?\\u-8704?C}").PlainText(),
            "A\xCE\xB1" "B\xF0\x9F\x98\x80" "C");
  // Unknown words and optional destinations vanish, a deep nest stays cheap.
  EXPECT_EQ(Read("{\\rtf1 a\\foo12 b{\\*\\unknown c}d}").PlainText(), "abd");
  EXPECT_EQ(Read("{\\rtf1 " + std::string(5000, '{') + "x" + std::string(5000, '}') + "}").PlainText(), "x");
  RtfDocument none;
  // Text without an RTF header is refused, and so is an empty buffer with a null pointer.
  EXPECT_FALSE(ReadRtf(reinterpret_cast<const uint8_t*>("plain"), 5, none));
  EXPECT_FALSE(ReadRtf(nullptr, 0, none));
  // Plain text written as RTF reads back.
  const std::string rtf = PlainTextToRtf("One {two}\nthr\xC3\xA9\xC3\xA9 \\ \xE2\x82\xAC");
  // The text holds what has to be escaped on the way out: braces, a backslash, a line end and
  // characters beyond ASCII.
  EXPECT_EQ(Read(rtf).PlainText(), "One {two}\nthr\xC3\xA9\xC3\xA9 \\ \xE2\x82\xAC");
}

TEST(RichText, DrawsOnlyInsideItsRectangle) {
  QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  // QImage shares its pixels until one copy is changed, so painting on the image leaves this one
  // white.
  const QImage before = image;
  const std::string rtf = kSamples[0];
  {
    // The block ends the painter before the image is compared and before another painter opens on
    // it; a paint device takes one at a time.
    QPainter p(&image);
    // The pointer leads to real RTF, so it is the length alone that must keep anything from being
    // drawn.
    DrawRtfText(p, {20, 20, 120, 60}, reinterpret_cast<const uint8_t*>(rtf.data()), 0);
  }
  EXPECT_EQ(image, before) << "a length of 0 draws nothing";
  {
    QPainter p(&image);
    DrawRtfText(p, {20, 20, 120, 60}, reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size());
  }
  int inked = 0, outside = 0, reddish = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      const QRgb c = image.pixel(x, y);
      const bool changed = c != before.pixel(x, y);
      // The rectangle's last two numbers are its right and bottom edges, not a width and height:
      // 20, 20, 120, 60 covers x 20 to 119 and y 20 to 59.
      const bool inside = x >= 20 && x < 120 && y >= 20 && y < 60;
      inked += changed && inside;
      outside += changed && !inside;
      // Smoothed glyph edges blend red with white, so a range is accepted rather than pure red.
      // White has full green and black no red, so neither counts.
      reddish += inside && qRed(c) > 180 && qGreen(c) < 120;
    }
  EXPECT_EQ(outside, 0);
  // The limits are low because the glyphs depend on the fonts installed.
  EXPECT_GT(inked, 100);
  EXPECT_GT(reddish, 3) << "the red word";
}

// What the writer makes of a document reads back as the same runs and
// paragraphs, and writing that again gives the same bytes; also for
// mutated samples (tables come back as paragraphs).
TEST(RichText, WriterReadsBackAsItsDocument) {
  // Turns a document into one entry per byte of text, each with its format and alignment. Two
  // documents that split the same text into different runs then compare equal.
  auto flat = [](const RtfDocument& d) {
    std::vector<std::pair<RtfRun, int>> chars;
    for (const RtfParagraph& p : d.paragraphs) {
      for (const RtfRun& r : p.runs) {
        RtfRun one = r;
        // An unset colour and black count as the same, so both become 0.
        if (one.colour < 0) one.colour = 0;
        if (one.font.empty()) one.font = "Arial";  // the documents' default face
        // A font table holds no control characters or ";", and only Latin-1 letters.
        QString face;
        // Brings the face name to the form that survives a font table: "Foo;Bar" becomes "FooBar",
        // and a Cyrillic letter becomes "?". A name left empty falls back to the default face.
        for (const QChar fc : QString::fromStdString(one.font))
          if (fc.unicode() >= 0x20 && fc.unicode() != 0x7F && fc != QLatin1Char(';'))
            face += (fc.unicode() > 0xFF || (fc.unicode() >= 0x80 && fc.unicode() < 0xA0)) ? QChar('?') : fc;
        face = face.trimmed();
        one.font = face.isEmpty() ? "Arial" : face.toStdString();
        for (const char c : r.text) {
          // Without the cast, bytes from 0x80 up would be negative where char is signed, and every
          // non-ASCII letter would be dropped as a control character.
          if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) continue;  // not written
          one.text = std::string(1, c);
          chars.push_back({one, p.alignment});
        }
      }
      // Marks the end of a paragraph, so empty ones count too. It cannot be mistaken for text,
      // since line feeds inside runs were skipped above.
      chars.push_back({RtfRun{"\n"}, p.alignment});
    }
    return chars;
  };
  // Reports the first difference only. At a paragraph mark just the text is compared, so format
  // and alignment are checked on visible characters alone.
  auto same = [](const std::vector<std::pair<RtfRun, int>>& a, const std::vector<std::pair<RtfRun, int>>& b) {
    if (a.size() != b.size()) {
      ADD_FAILURE() << "sizes " << a.size() << " " << b.size();
      return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].first.text != b[i].first.text ||
          (a[i].first.text != "\n" && (!a[i].first.SameFormat(b[i].first) || a[i].second != b[i].second))) {
        const RtfRun &x = a[i].first, &y = b[i].first;
        ADD_FAILURE() << i << " [" << x.text << "|" << y.text << "] " << x.font << "|" << y.font << " " << x.half_points
                      << "|" << y.half_points << " " << x.bold << y.bold << x.italic << y.italic << x.underline
                      << y.underline << x.strike << y.strike << " " << x.colour << "|" << y.colour << " al" << a[i].second
                      << "|" << b[i].second;
        return false;
      }
    return true;
  };
  std::mt19937 rng(77);
  // The unchanged samples come first, so they are tested however many mutations follow.
  std::vector<std::string> inputs(std::begin(kSamples), std::end(kSamples));
  for (int i = 0; i < testsupport::fuzz_iterations(60); ++i) {
    const std::string& base = kSamples[rng() % std::size(kSamples)];
    const std::vector<uint8_t> m = testsupport::mutate(std::vector<uint8_t>(base.begin(), base.end()), rng);
    inputs.emplace_back(m.begin(), m.end());
  }
  for (const std::string& rtf : inputs) {
    RtfDocument doc;
    // A mutation may destroy the header; such input is passed over, as there is no document to
    // write.
    if (!ReadRtf(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(), doc)) continue;
    bool tables = false;
    for (const RtfParagraph& p : doc.paragraphs) tables = tables || p.table >= 0;
    const std::string written = TextDocumentToRtf(*RtfToTextDocument(doc, 0));
    // Read also checks here that the writer's output is accepted, whatever mutated input it came
    // from.
    const RtfDocument back = Read(written);
    if (!tables) EXPECT_TRUE(same(flat(doc), flat(back))) << rtf << "\n---\n" << written << "\n---\n" << back.PlainText();
    // This holds for documents with tables too: they lose the table on the first write, but the
    // second must change nothing more.
    EXPECT_EQ(TextDocumentToRtf(*RtfToTextDocument(back, 0)), written) << rtf;
  }
}
