// The note dialogs on the offscreen platform, driven through their
// controls: "Note Properties", "Colorful Note Properties" with its RTF
// written out and read back (by our reader and by unrtf), the note style
// editor and the custom style wizard.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <fstream>
#include <regex>

#include "items/object_profile.h"
#include "items/note_style.h"
#include "items/rich_text.h"
#include "objectui/ui/colorful_note_dlg.h"
#include "objectui/ui/dim_custom_sheet.h"
#include "objectui/ui/dim_prop_dlg.h"
#include "objectui/ui/modif_dim2.h"
#include "objectui/ui/note_dialog_controls.h"
#include "platform/profile.h"
#include "qt_app_environment.h"
#include "test_support.h"

namespace {

// Initialised at namespace scope, so the call that adds the Qt environment has run before the
// first test builds a widget.
const auto* const g_qt = testsupport::AddQtEnvironment("objectui_ui_tests");

// Opened in binary so CR LF pairs arrive unchanged, which the tests on saved style files count and
// compare. A file that cannot be opened gives an empty string, not an error.
std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A profile of its own for each test.
class ProfileScope {
 public:
  // The path handed to profile_ is built from dir_, which works because members are initialised in
  // declaration order.
  ProfileScope() : profile_(dir_ / "orvanto.ini") { set_object_profile(&profile_); }
  // The global pointer is cleared in the destructor's body, before profile_ is destroyed, so it
  // does not dangle between tests.
  ~ProfileScope() { set_object_profile(nullptr); }
  platform::Profile& profile() { return profile_; }

 private:
  // Must stay declared above profile_: it is created first and destroyed last, so the folder
  // exists for as long as the profile does.
  testsupport::TempDir dir_;
  platform::Profile profile_;
};

// The shipped styles plus one whose sides take no arrow, loaded into the
// program's library once; returns the folder of the copies.
const std::filesystem::path& test_styles() {
  // The folder lasts until the program ends and is shared by the tests that call this. A file one
  // of them adds stays there for those that run later.
  static testsupport::TempDir dir;
  static bool done = false;
  if (!done) {
    done = true;
    for (const auto& e : std::filesystem::directory_iterator(testsupport::source_dir() / "data" / "dims"))
      std::filesystem::copy(e.path(), dir.path() / e.path().filename());
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before LoadFolder reads the folder.
    std::ofstream(dir.path() / "zz_plain.dim", std::ios::binary)
        << "Name = \"Plain\"\r\nImgName = \"none.png\"\r\nBorderMode = \"1\"\r\nAreaMode = \"1\"\r\n"
           "BG0 = \"0 0 30 30\"\r\nBG1 = \"10 10 20 20\"\r\nTEXT_OFF = \"0 0 0 0\"\r\n";
    note_style_library().LoadFolder(dir.path());
  }
  return dir.path();
}

// Gives the position in the library, which is also what the style list keeps as UserRole data and
// what "dim2_list" stores; -1 when no style has that file name.
int position_of(const std::string& file_name) {
  NoteStyleLibrary& lib = note_style_library();
  for (int i = 0; i < lib.GetCount(); ++i)
    if (lib.GetAt(i)->GetFileName() == file_name) return i;
  return -1;
}

// Builds a normal-weight font. The height goes in with its sign: the tests pass negative heights
// for character sizes in pixels, so 12 points in these dialogs is -18.
LogFont font_of(const std::string& face, int height) {
  LogFont f;
  f.set_face(face);
  f.height = height;
  f.weight = 400;
  return f;
}

// One character of rich text with everything that formats it.
struct FormattedChar {
  // ch is one whole character in UTF-8, so it can be up to four bytes long; a paragraph end is
  // stored as "\n".
  std::string ch, font;
  // Alignment is 0 for left, 1 for centre and 2 for right, the same numbers the dialogs' data use.
  int half_points = 0, alignment = 0;
  bool bold = false, italic = false, underline = false;
  // Held as 0xRRGGBB, the reverse of the byte order used by the choose_colour callbacks: red is
  // 0xFF0000 here and 0x000000FF there.
  int32_t colour = 0;
  bool operator==(const FormattedChar&) const = default;
};

// Lets gtest print a readable character when a comparison fails. The switch back to decimal
// matters, as the alignment that follows would otherwise come out in hex.
std::ostream& operator<<(std::ostream& os, const FormattedChar& c) {
  return os << "'" << c.ch << "' " << c.font << " " << c.half_points << (c.bold ? " b" : "") << (c.italic ? " i" : "")
            << (c.underline ? " u" : "") << " #" << std::hex << c.colour << std::dec << " al" << c.alignment;
}

// Flattens paragraphs and runs into one list, so two documents compare equal even if their text is
// cut into runs differently. Each paragraph adds one "\n" entry after its characters, which makes
// the list longer than the text by the number of paragraphs.
std::vector<FormattedChar> our_reading(const std::vector<uint8_t>& rtf) {
  RtfDocument doc;
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(ReadRtf(rtf.data(), rtf.size(), doc));
  std::vector<FormattedChar> out;
  for (const RtfParagraph& p : doc.paragraphs) {
    for (const RtfRun& r : p.runs)
      for (size_t i = 0; i < r.text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character. For "é", stored as C3 A9, C3 starts an
        // entry and A9 is appended to it, so the entry count matches the editor's cursor
        // positions.
        if ((static_cast<unsigned char>(r.text[i]) & 0xC0) == 0x80 && !out.empty()) {
          out.back().ch += r.text[i];  // the rest of a UTF-8 character
          continue;
        }
        // A negative run colour is counted as black, so text with no colour of its own equals text
        // that is explicitly black.
        out.push_back({std::string(1, r.text[i]), r.font, r.half_points, p.alignment, r.bold, r.italic, r.underline,
                       r.colour < 0 ? 0 : r.colour});
      }
    // The break carries the paragraph's alignment but an empty font and size 0, so the formatting
    // of the paragraph mark itself is not compared.
    out.push_back({"\n", "", 0, p.alignment});
  }
  return out;
}

// unrtf's HTML, each character with the tags around it.
std::vector<FormattedChar> unrtf_reading(const std::vector<uint8_t>& rtf) {
  // The RTF goes through a file in a folder that is removed on return; the HTML comes back in a
  // string, so nothing needs the folder after that.
  testsupport::TempDir dir;
  testsupport::write_file(dir / "in.rtf", rtf);
  std::string html;
  EXPECT_EQ(testsupport::run("unrtf --html '" + (dir / "in.rtf").string() + "' 2>/dev/null", &html), 0);
  const size_t body = html.find("<body>");
  // Skips the six characters of "<body>" along with the head before it, whose title or style text
  // would otherwise be taken for note text. Without a body tag the whole output is parsed.
  html = body == std::string::npos ? html : html.substr(body + 6);
  // What one open tag sets. An empty string, or -1 for the alignment, means that the tag says
  // nothing about it and the value of an outer tag stands.
  struct Tag {
    std::string name, face, size, colour;
    int alignment = -1;
  };
  std::vector<Tag> open;
  std::vector<FormattedChar> out;
  // Works out a character's format from the tags open at that moment. They are visited from the
  // outermost to the innermost, so an inner font tag overrides an outer one.
  auto put_char = [&](const std::string& ch) {
    FormattedChar c{ch};
    c.alignment = 0;
    if (ch == "\n") {  // a line break has no format of its own
      out.push_back(c);
      return;
    }
    for (const Tag& t : open) {
      if (t.name == "b") c.bold = true;
      if (t.name == "i") c.italic = true;
      if (t.name == "u") c.underline = true;
      if (!t.face.empty()) c.font = t.face;
      // The number is taken just as unrtf writes it. That is enough here, since these readings are
      // compared with each other and not with those of our_reading.
      if (!t.size.empty()) c.half_points = std::stoi(t.size);
      if (!t.colour.empty()) c.colour = std::stoi(t.colour, nullptr, 16);
      if (t.alignment >= 0) c.alignment = t.alignment;
    }
    out.push_back(c);
  };
  // Matches name="value" pairs with double quotes; group 1 is the name and group 2 the value
  // without its quotes.
  const std::regex attr_re("(\\w+)=\"([^\"]*)\"");
  for (size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      const size_t end = html.find('>', i);
      const std::string tag = html.substr(i + 1, end - i - 1);
      i = end + 1;
      if (tag == "/body" || tag == "/html") break;
      // Tested before the general case because a line break has no closing tag: pushed onto the
      // open list, it would never be taken off.
      if (tag.rfind("br", 0) == 0) {
        put_char("\n");
        continue;
      }
      if (tag[0] == '/') {
        // unrtf does not always nest its tags: a closing tag ends the
        // innermost open tag of its name.
        const std::string name = tag.substr(1);
        for (auto it = open.rbegin(); it != open.rend(); ++it)
          if (it->name == name) {
            // Turns the reverse iterator into the forward one for the same element, which erase
            // needs. With font, b, i open and "/b" read, it stands on b, next(it) on font, and the
            // base of that is b again. The loop must end here, as erasing invalidates its
            // iterators.
            open.erase(std::next(it).base());
            break;
          }
        continue;
      }
      Tag t;
      t.name = tag.substr(0, tag.find(' '));
      for (std::sregex_iterator m(tag.begin(), tag.end(), attr_re), e; m != e; ++m) {
        const std::string k = (*m)[1], v = (*m)[2];
        if (k == "face") t.face = v;
        if (k == "size") t.size = v;
        // The leading "#" is cut off so that put_char can read the rest as a base 16 number.
        if (k == "color") t.colour = v.substr(1);
        // An alignment other than centre or right becomes 0 and not -1, so an inner left-aligned
        // block overrides a centred one around it.
        if (k == "align") t.alignment = v == "center" ? 1 : v == "right" ? 2 : 0;
      }
      // The center element carries its meaning in its name and has no attribute to read.
      if (t.name == "center") t.alignment = 1;
      // Kept until its closing tag is met, and applied to the characters in between.
      open.push_back(t);
    } else if (html[i] == '\n' || html[i] == '\r') {
      // Line ends in the HTML source are layout of the markup; real breaks arrive as br tags.
      ++i;
    } else if (html[i] == '&') {
      const size_t end = html.find(';', i);
      const std::string ent = html.substr(i + 1, end - i - 1);
      i = end + 1;
      // An entity outside these four is kept in its written form as a single entry, so it still
      // counts as one character and compares equal between two readings.
      put_char(ent == "amp" ? "&" : ent == "lt" ? "<" : ent == "gt" ? ">" : ent == "nbsp" ? " " : "&" + ent + ";");
    } else {
      // The lead byte tells how long a UTF-8 character is: C3 of "é" gives 2, E2 of the euro sign
      // gives 3, and a plain ASCII byte stays at 1.
      size_t n = 1;
      const unsigned char c = static_cast<unsigned char>(html[i]);
      if (c >= 0xF0) n = 4;
      else if (c >= 0xE0) n = 3;
      else if (c >= 0xC0) n = 2;
      put_char(html.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A hand-written note in the rich-edit dialect: two faces, three colours,
// every effect, a Latin-1 letter, a euro sign and all three alignments.
const char kHandWritten[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\froman\\fcharset0 Times New Roman;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
    "\\viewkind4\\uc1\\pard\\qc\\f0\\fs20 Caf\\'e9 \\b bold\\b0  \\i\\cf1 red italic\\i0\\cf0\\par\r\n"
    "\\pard\\qr\\f1\\fs28\\ul under\\ulnone  \\cf2 green \\u8364?\\cf0\\par\r\n"
    "\\pard\\f0\\fs16 small \\b\\i\\ul all\\b0\\i0\\ulnone\\par\r\n}\r\n";

}  // namespace

// ---------------------------------------------------------------- Note Properties

TEST(DimPropDlg, SizeListAtNinetySixDpi) {
  // A point is 1.5 pixels here (144 / 96), and the list shows the largest size that is not above
  // the font's. -20 is 13.3 points and shows 12, -21 is 14, and -107 is 71.3 and still shows 48.
  // Heights below the smallest entry show 8, those above the largest show 72, and the sign makes
  // no difference.
  struct Row {
    int32_t height;
    const char* shown;
  } rows[] = {{-18, "12"}, {18, "12"}, {-20, "12"}, {-21, "14"}, {-12, "8"}, {-5, "8"}, {0, "8"},
              {-107, "48"}, {-108, "72"}, {-500, "72"}};
  for (const Row& r : rows) {
    CDimPropDlg dlg(nullptr);
    dlg.data.font = font_of("DejaVu Sans", r.height);
    dlg.LoadControls();
    EXPECT_EQ(dlg.size_list->currentText().toStdString(), r.shown) << r.height;
    // Showing a size is not choosing one: filling the controls must not create a new font, or a
    // plain OK would round the note's height to a list size.
    EXPECT_FALSE(dlg.has_new_font());
  }
  // Choosing a size rebuilds the font at points x -144 / 96.
  struct Pick {
    const char* size;
    int32_t height;
  } picks[] = {{"12", -18}, {"8", -12}, {"9", -13}, {"11", -16}, {"72", -108}};
  CDimPropDlg dlg(nullptr);
  // -40 is 26.7 points, so the list does not open on 12 and the first pick really changes the
  // index; Qt sends no change signal for an index that is already current.
  dlg.data.font = font_of("DejaVu Sans", -40);
  dlg.LoadControls();
  for (const Pick& p : picks) {
    dlg.size_list->setCurrentIndex(dlg.size_list->findText(p.size));
    EXPECT_EQ(dlg.shown_font().height, p.height) << p.size;
    EXPECT_EQ(dlg.edit->font().pixelSize(), -p.height);
  }
}

TEST(DimPropDlg, ShapesOpenAndComeBack) {
  // Zero and negative shapes open as the first button, any positive one as the second, and OK
  // writes back the plain 0 or 1. So 2, 3 and 5 come back as 1, and -4 as 0.
  struct Row {
    int32_t in;
    const char* checked;
    int32_t out;
  } rows[] = {{0, "1038", 0}, {1, "1039", 1}, {2, "1039", 1}, {3, "1039", 1}, {5, "1039", 1}, {-4, "1038", 0}};
  for (const Row& r : rows) {
    CDimPropDlg dlg(nullptr);
    dlg.data.shape = r.in;
    dlg.LoadControls();
    EXPECT_TRUE(dlg.findChild<QRadioButton*>(r.checked)->isChecked()) << r.in;
    QTest::mouseClick(dlg.ok, Qt::LeftButton);
    EXPECT_EQ(dlg.data.shape, r.out) << r.in;
  }
  // An opened hidden shape can still be picked as the other one.
  CDimPropDlg dlg(nullptr);
  dlg.data.shape = 2;
  dlg.LoadControls();
  // Shown first so that the layout has given the buttons their final size, on which the click
  // position below depends.
  dlg.show();
  // The click lands 6 pixels in, on the round indicator. The default is the centre of the widget,
  // which can lie beyond the label in a wide button, where Qt ignores the click.
  QTest::mouseClick(dlg.shapes[0], Qt::LeftButton, {}, QPoint(6, dlg.shapes[0]->height() / 2));
  dlg.ok->click();
  EXPECT_EQ(dlg.data.shape, 0);
}

TEST(DimPropDlg, TextKeepsItsParagraphBreaks) {
  // The text's own kind of break is used for the breaks typed into it: "a\r\nb" with Return and
  // "c" added gives CR LF in both places. Text that had no break gets a bare CR.
  struct Row {
    const char* in;
    const char* typed;
    const char* out;
  } rows[] = {{"a\rb", "", "a\rb"}, {"a\r\nb", "", "a\r\nb"}, {"a\rb", "\nc", "a\rb\rc"}, {"a\r\nb", "\nc", "a\r\nb\r\nc"},
              {"", "x\ny", "x\ry"}};
  for (const Row& r : rows) {
    CDimPropDlg dlg(nullptr);
    dlg.data.text = r.in;
    dlg.LoadControls();
    // New text must go behind the loaded one; without this it would be typed where the caret
    // stands after loading.
    dlg.edit->moveCursor(QTextCursor::End);
    for (const char c : std::string(r.typed)) {
      // A break has to be sent as the Return key, the way a user types it, so that the editor
      // starts a new paragraph.
      if (c == '\n') QTest::keyClick(dlg.edit, Qt::Key_Return);
      else QTest::keyClicks(dlg.edit, QString(QChar(c)));
    }
    dlg.ok->click();
    EXPECT_EQ(dlg.data.text, r.out);
  }
}

// Follows the life of the new font: a control creates it, the edit field shows it at once, and the
// note's data receive it on OK and not before.
TEST(DimPropDlg, FontsAlignmentAndColour) {
  const LogFont note_font = font_of("DejaVu Sans", -18);
  {  // B rebuilds at once; Cancel keeps the note's font and drops the new one.
    CDimPropDlg dlg(nullptr);
    dlg.data.font = note_font;
    dlg.LoadControls();
    dlg.show();
    QTest::mouseClick(dlg.bold, Qt::LeftButton);
    EXPECT_TRUE(dlg.has_new_font());
    EXPECT_EQ(dlg.shown_font().weight, 700);
    EXPECT_TRUE(dlg.edit->font().bold());
    QTest::mouseClick(dlg.cancel, Qt::LeftButton);
    EXPECT_FALSE(dlg.has_new_font());
    EXPECT_EQ(dlg.data.font, note_font);
  }
  {  // I and U, then OK hands the new font over.
    CDimPropDlg dlg(nullptr);
    dlg.data.font = note_font;
    dlg.LoadControls();
    dlg.show();
    QTest::mouseClick(dlg.italic, Qt::LeftButton);
    QTest::mouseClick(dlg.underline, Qt::LeftButton);
    dlg.ok->click();
    EXPECT_EQ(dlg.data.font.italic, 1);
    EXPECT_EQ(dlg.data.font.underline, 1);
    // The attributes that were not touched come through the rebuild with their values.
    EXPECT_EQ(dlg.data.font.weight, 400);
    EXPECT_EQ(dlg.data.font.height, -18);
    // Compared with the list's text and not with a literal, so the test also holds where the list
    // shows a different face than the one asked for.
    EXPECT_EQ(dlg.data.font.face(), dlg.font_list->currentText().toStdString());
  }
  {  // "&Font", then a size: the list's face wins.
    CDimPropDlg dlg(nullptr);
    dlg.data.font = note_font;
    // Takes the place of the font picker: it fills in the font and returns true for a confirmed
    // choice.
    dlg.choose_font = [](LogFont& f) {
      f = font_of("Some Chosen Face", -30);
      return true;
    };
    dlg.LoadControls();
    dlg.show();
    QTest::mouseClick(dlg.font_button, Qt::LeftButton);
    EXPECT_EQ(dlg.shown_font().face(), "Some Chosen Face");
    EXPECT_EQ(dlg.findChild<QLabel*>("1090")->text(), "Some Chosen Face");
    dlg.size_list->setCurrentIndex(dlg.size_list->findText("20"));
    EXPECT_EQ(dlg.shown_font().face(), dlg.font_list->currentText().toStdString());
    // 20 points x 1.5 is 30 pixels, the height the chosen font already had, so picking this size
    // changes the face and leaves the height.
    EXPECT_EQ(dlg.shown_font().height, -30);
    // Alignment and colour.
    dlg.choose_colour = [](uint32_t& c) {
      // The low byte is red: 0x00336699 is red 99, green 66, blue 33, which is how the palette
      // check below spells it.
      c = 0x00336699;
      return true;
    };
    QTest::mouseClick(dlg.colour, Qt::LeftButton);
    QTest::mouseClick(dlg.align[2], Qt::LeftButton);
    EXPECT_EQ(dlg.edit->palette().color(QPalette::Text), QColor(0x99, 0x66, 0x33));
    dlg.ok->click();
    EXPECT_EQ(dlg.data.alignment, 2);
    EXPECT_EQ(dlg.data.text_colour, 0x00336699u);
  }
}

// ---------------------------------------------------------- Colorful Note Properties

TEST(Note2Dlg, NewNoteStartsInTahomaAndTakesSizes) {
  ProfileScope profile;
  test_styles();
  CNote2Dlg dlg(nullptr);
  dlg.LoadControls();
  // Asks for the position with the same helper that handles a missing face, so the test also works
  // on a system without Tahoma.
  const int tahoma = notedlg::FindFaceOrSubstitute(dlg.font_list, "Tahoma");
  ASSERT_GE(tahoma, 0);
  EXPECT_EQ(dlg.font_list->currentIndex(), tahoma);
  EXPECT_EQ(dlg.size_list->currentText(), "8");
  dlg.show();
  QTest::keyClicks(dlg.edit, "Hi");
  dlg.ok->click();
  const std::vector<FormattedChar> text = our_reading(dlg.data.rich_text);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text[0].half_points, 16);
  EXPECT_EQ(text[0].font, dlg.font_list->itemText(tahoma).toStdString());
  // RTF counts in half points, so 8 points must appear as \fs16. This is looked up in the raw
  // bytes because a reader could supply a default size where none was written.
  EXPECT_NE(std::string(dlg.data.rich_text.begin(), dlg.data.rich_text.end()).find("\\fs16"), std::string::npos);
}

// The dialog opens with the keyboard in the text, for a new note and for a
// note with text: "Lib" typed at once is text, not a search in the face
// list that would pick a face starting with "L".
TEST(Note2Dlg, TypingStartsInTheText) {
  ProfileScope profile;
  test_styles();
  for (const char* rtf : {"", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 ten\\par}"}) {
    SCOPED_TRACE(rtf);
    CNote2Dlg dlg(nullptr);
    dlg.data.rich_text = bytes(rtf);
    dlg.LoadControls();
    dlg.show();
    // Taken before the typing, so a jump in the face list caused by the keys would show.
    const QString face = dlg.font_list->currentText();
    // Asks the dialog which child holds its focus, which works even when the window is not the
    // active one. A failure stops the test, because the keys below go to that widget.
    ASSERT_EQ(dlg.focusWidget(), dlg.edit) << "focus in "
                                          << (dlg.focusWidget() ? dlg.focusWidget()->objectName().toStdString() : "");
    QTest::keyClicks(dlg.focusWidget(), "Lib");
    EXPECT_TRUE(dlg.edit->toPlainText().startsWith(QStringLiteral("Lib"))) << dlg.edit->toPlainText().toStdString();
    EXPECT_EQ(dlg.font_list->currentText(), face);
  }
}

TEST(Note2Dlg, SizeListFollowsTheText) {
  ProfileScope profile;
  test_styles();
  // The list shows the smallest size that is not below the text's: 26 half points are 13 points
  // and show 14, and 15 are 7.5 and show 8. The plain note dialog goes the other way and rounds
  // down. At 80 points no entry is large enough, so the 10 shown before stays.
  struct Row {
    int half_points;
    const char* shown;  // with "10" shown before
  } rows[] = {{26, "14"}, {24, "12"}, {16, "8"}, {15, "8"}, {144, "72"}, {160, "10"}, {2, "8"}};
  for (const Row& r : rows) {
    CNote2Dlg dlg(nullptr);
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20 ten\\fs" +
                            std::to_string(r.half_points) + " other\\par}";
    dlg.data.rich_text = bytes(rtf);
    dlg.LoadControls();
    EXPECT_EQ(dlg.size_list->currentText(), "10");
    QTextCursor c = dlg.edit->textCursor();
    // The spaces after the control words belong to them, so the text is "tenother" and position 6
    // lies inside "other", past the change of size.
    c.setPosition(6);
    // textCursor() returns a copy; moving it has no effect on the editor until it is set back.
    dlg.edit->setTextCursor(c);
    EXPECT_EQ(dlg.size_list->currentText().toStdString(), r.shown) << r.half_points;
  }
}

TEST(Note2Dlg, EachControlChangesOnlyItsOwnAttribute) {
  ProfileScope profile;
  test_styles();
  CNote2Dlg dlg(nullptr);
  dlg.data.rich_text = bytes(kHandWritten);
  dlg.LoadControls();
  dlg.show();
  // Read before OK, which replaces the RTF in the dialog's data.
  const std::vector<FormattedChar> before = our_reading(dlg.data.rich_text);
  // Everything selected, the caret's format is the first character's.
  dlg.edit->selectAll();
  QTest::mouseClick(dlg.bold, Qt::LeftButton);  // B was off at "C"
  dlg.ok->click();
  const std::vector<FormattedChar> after = our_reading(dlg.data.rich_text);
  // Checked with ASSERT because the loop indexes both lists with the same i.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    FormattedChar expected = before[i];
    // Breaks are left out: our_reading gives them no effects. Characters that were bold already
    // stay bold, since the click sets one state for the whole selection.
    if (expected.ch != "\n") expected.bold = true;
    EXPECT_EQ(after[i], expected) << i;
  }

  // Size, face, italic, underline and colour each on a part.
  CNote2Dlg second(nullptr);
  second.data.rich_text = bytes(kHandWritten);
  second.choose_colour = [](uint32_t& c) {
    c = 0x00FF0000;  // blue
    return true;
  };
  second.LoadControls();
  second.show();
  QTextCursor c = second.edit->textCursor();
  c.setPosition(0);
  // Four positions, although "é" is two bytes in UTF-8: the editor and our_reading both count it
  // as one character, so i < 4 below covers the same part.
  c.setPosition(4, QTextCursor::KeepAnchor);  // "Café"
  second.edit->setTextCursor(c);
  second.size_list->setCurrentIndex(second.size_list->findText("36"));
  QTest::mouseClick(second.colour, Qt::LeftButton);
  QTest::mouseClick(second.italic, Qt::LeftButton);
  second.ok->click();
  const std::vector<FormattedChar> parts = our_reading(second.data.rich_text);
  ASSERT_EQ(parts.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    FormattedChar expected = before[i];
    // 36 points are 72 half points, and the chosen 0x00FF0000, with blue in its high byte, is
    // 0x0000FF in the order of FormattedChar. The characters from the fifth on must be untouched.
    if (i < 4) expected.half_points = 72, expected.colour = 0x0000FF, expected.italic = true;
    EXPECT_EQ(parts[i], expected) << i;
  }
}

// OK without a change writes bytes of its own that both readers take for
// the same text with the same formatting.
TEST(Note2Dlg, OkWithoutChangeKeepsTextAndFormatting) {
  ORV_REQUIRE_TOOL("unrtf");
  ProfileScope profile;
  test_styles();
  CNote2Dlg dlg(nullptr);
  dlg.data.rich_text = bytes(kHandWritten);
  dlg.LoadControls();
  dlg.ok->click();
  const std::vector<uint8_t>& written = dlg.data.rich_text;
  // Proves that the dialog wrote RTF of its own. If it had passed the old bytes through, the
  // comparisons below would hold without testing the writer.
  ASSERT_NE(written, bytes(kHandWritten));
  EXPECT_EQ(our_reading(written), our_reading(bytes(kHandWritten)));
  const std::vector<FormattedChar> old_view = unrtf_reading(bytes(kHandWritten));
  const std::vector<FormattedChar> new_view = unrtf_reading(written);
  // Guards against two empty or cut-off readings that would be equal for the wrong reason.
  ASSERT_GT(old_view.size(), 40u);
  EXPECT_EQ(new_view, old_view);
  // unrtf saw the formatting, not only the text.
  EXPECT_TRUE(std::any_of(old_view.begin(), old_view.end(), [](const FormattedChar& c) { return c.bold; }));
  EXPECT_TRUE(std::any_of(old_view.begin(), old_view.end(), [](const FormattedChar& c) { return c.colour == 0xFF0000; }));
  // Reading what we wrote and writing it again changes nothing.
  CNote2Dlg again(nullptr);
  again.data.rich_text = written;
  again.LoadControls();
  again.ok->click();
  // The first writing may change the form of the RTF; from then on the bytes must be stable, or a
  // note would change each time its dialog is confirmed.
  EXPECT_EQ(again.data.rich_text, written);
}

TEST(Note2Dlg, CancelLeavesTheNoteAndTheLastStyle) {
  ProfileScope profile;
  test_styles();
  // Style 1 is stored as the last one used, so the move to row 0 below would be noticed if Cancel
  // saved it.
  profile.profile().write_int("config", "dim2_list", 1);
  CNote2Dlg dlg(nullptr);
  dlg.data.rich_text = bytes(kHandWritten);
  dlg.LoadControls();
  dlg.show();
  QTest::keyClicks(dlg.edit, "more");
  dlg.style_list->setCurrentRow(0);
  dlg.resize(900, 400);
  dlg.cancel->click();
  EXPECT_EQ(dlg.data.rich_text, bytes(kHandWritten));
  EXPECT_EQ(profile.profile().get_int("config", "dim2_list", -1), 1);
  // The window size is the one thing kept on Cancel too: it belongs to the dialog and not to the
  // note.
  EXPECT_EQ(profile.profile().get_int("config", "dim2_dlg_width", 0), 900);
  EXPECT_EQ(profile.profile().get_int("config", "dim2_dlg_height", 0), 400);
}

TEST(Note2Dlg, StylesOfTheList) {
  ProfileScope profile;
  test_styles();
  const int plain = position_of("zz_plain.dim");
  ASSERT_GE(plain, 0);
  // Any position other than that of the plain style will do, so the test does not depend on how
  // the library orders its files.
  const int shipped = plain == 0 ? 1 : 0;
  // A copy held for the whole test, since the table below keeps a pointer into it.
  const std::string shipped_name = note_style_library().GetAt(shipped)->GetFileName();
  // A note without a style takes the remembered position, or none if that is out of range, as
  // 10000 is. A name that is not installed selects nothing and survives OK, so the note does not
  // lose its style. An installed name wins over the remembered position.
  struct Row {
    const char* name;  // the note's style
    int last;          // dim2_list
    int selected;      // position, -1 none
    const char* out;   // style after OK
  } rows[] = {
      {"", shipped, shipped, shipped_name.c_str()},
      {"", 10000, -1, ""},
      {"not_installed.dim", shipped, -1, "not_installed.dim"},
      {"zz_plain.dim", shipped, plain, "zz_plain.dim"},
  };
  for (const Row& r : rows) {
    // Written anew for each row because OK stores the selected position, which would carry over
    // into the next row.
    profile.profile().write_int("config", "dim2_list", r.last);
    CNote2Dlg dlg(nullptr);
    dlg.data.style_name = r.name;
    dlg.LoadControls();
    const int row = dlg.style_list->currentRow();
    // The row number is not the library position, so the position is taken from the item's data.
    // With nothing selected there is no item to ask, hence the test for a negative row.
    EXPECT_EQ(row < 0 ? -1 : dlg.style_list->item(row)->data(Qt::UserRole).toInt(), r.selected) << r.name;
    dlg.ok->click();
    EXPECT_EQ(dlg.data.style_name, r.out);
  }
  // A style without arrows hides "Show arrow"; the flag keeps its value.
  CNote2Dlg dlg(nullptr);
  dlg.data.style_name = "zz_plain.dim";
  dlg.data.arrow = 1;
  dlg.LoadControls();
  // isVisible is false for any child of a window not yet shown, so without this the check for a
  // hidden box would pass by itself.
  dlg.show();
  EXPECT_FALSE(dlg.show_arrow->isVisible());
  dlg.style_list->setCurrentRow(shipped);
  EXPECT_TRUE(dlg.show_arrow->isVisible());
  // The box must still be ticked from the flag of 1 for this click to clear it, so the 0 found
  // after OK also proves that hiding it did not reset the flag.
  QTest::mouseClick(dlg.show_arrow, Qt::LeftButton, {}, QPoint(6, dlg.show_arrow->height() / 2));
  dlg.ok->click();
  EXPECT_EQ(dlg.data.arrow, 0);
  EXPECT_EQ(dlg.data.style_name, shipped_name);
  EXPECT_EQ(profile.profile().get_int("config", "dim2_list", -1), shipped);
}

TEST(Note2Dlg, AStyleAddedMeanwhileComesLast) {
  ProfileScope profile;
  test_styles();
  std::filesystem::copy(test_styles() / "zz_plain.dim", test_styles() / "zzz_added.dim");
  std::ofstream(test_styles() / "zzz_added.dim", std::ios::app | std::ios::binary);
  // The folder is loaded a second time so that the added file is in the library before
  // LoadControls fills the list.
  note_style_library().LoadFolder(test_styles());
  CNote2Dlg dlg(nullptr);
  dlg.LoadControls();
  ASSERT_GT(dlg.style_list->count(), 0);
  const int last = dlg.style_list->item(dlg.style_list->count() - 1)->data(Qt::UserRole).toInt();
  EXPECT_EQ(note_style_library().GetAt(last)->GetFileName(), "zzz_added.dim");
}

// What the dialog streams out after "Hello note" typed, "Hello" made bold
// and red and the paragraph centred.
TEST(Note2Dlg, TypedBoldRedCentredHello) {
  ProfileScope profile;
  test_styles();
  CNote2Dlg dlg(nullptr);
  dlg.choose_colour = [](uint32_t& c) {
    c = 0x000000FF;  // red
    return true;
  };
  dlg.LoadControls();
  dlg.show();
  QTest::keyClicks(dlg.edit, "Hello note");
  QTextCursor c = dlg.edit->textCursor();
  c.setPosition(0);
  c.setPosition(5, QTextCursor::KeepAnchor);
  // The selection has to be in place before the buttons are clicked, since they act on the
  // selected text.
  dlg.edit->setTextCursor(c);
  QTest::mouseClick(dlg.bold, Qt::LeftButton);
  QTest::mouseClick(dlg.colour, Qt::LeftButton);
  // Alignment belongs to the paragraph, so it applies to all of "Hello note" although five
  // characters are selected.
  QTest::mouseClick(dlg.align[1], Qt::LeftButton);
  dlg.ok->click();
  testsupport::keep_artefact_bytes(dlg.data.rich_text, "note-dialog.rtf");
  RtfDocument doc;
  ASSERT_TRUE(ReadRtf(dlg.data.rich_text.data(), dlg.data.rich_text.size(), doc));
  ASSERT_EQ(doc.paragraphs.size(), 1u);
  const RtfParagraph& p = doc.paragraphs[0];
  EXPECT_EQ(p.alignment, 1);
  // The text splits where the format changes, so the space goes with the second run: "Hello" and "
  // note".
  ASSERT_EQ(p.runs.size(), 2u);
  EXPECT_EQ(p.runs[0].text, "Hello");
  EXPECT_TRUE(p.runs[0].bold);
  EXPECT_EQ(p.runs[0].colour, 0xFF0000);
  EXPECT_EQ(p.runs[1].text, " note");
  EXPECT_FALSE(p.runs[1].bold);
  EXPECT_EQ(p.runs[1].colour < 0 ? 0 : p.runs[1].colour, 0);
}

// ------------------------------------------------------------ Style editor and wizard

namespace {

// Puts a private copy of a shipped style into the folder under the given name and returns the
// library's object for it, or a failed lookup's result, which callers check. The name should be
// unique among the tests, because they share one library and the style is found by file name.
// Images are copied only if absent, so the function can be called twice for one folder.
NoteStyle* editable_style(testsupport::TempDir& dir, const std::string& file) {
  std::filesystem::copy(testsupport::source_dir() / "data" / "dims" / "rounded.dim", dir / file);
  for (const auto& e : std::filesystem::directory_iterator(testsupport::source_dir() / "data" / "dims"))
    if (e.path().extension() != ".dim" && !std::filesystem::exists(dir / e.path().filename()))
      std::filesystem::copy(e.path(), dir / e.path().filename());
  note_style_library().LoadFolder(dir.path());
  return note_style_library().FindByFileName(file);
}

// Finds the row through the library position stored in each item, comparing style pointers. If the
// style is not listed, the selection stays as it is.
void choose(CModifDim2& dlg, const NoteStyle* style) {
  for (int i = 0; i < dlg.style_list->count(); ++i)
    if (note_style_library().GetAt(dlg.style_list->item(i)->data(Qt::UserRole).toInt()) == style)
      dlg.style_list->setCurrentRow(i);
}

}  // namespace

TEST(ModifDim2, ClicksSetCornersAndDepth) {
  // Static, so the folder lasts to the end of the program, as the shared library has been loaded
  // with styles from it.
  static testsupport::TempDir dir;
  NoteStyle* style = editable_style(dir, "edit_clicks.dim");
  ASSERT_TRUE(style);
  CModifDim2 dlg(nullptr);
  dlg.LoadControls();
  dlg.show();
  // Clicks before any target change nothing.
  choose(dlg, style);
  // Copies, to compare with after clicks that should leave the style alone.
  const platform::Rect bg0 = style->bg0, bg1 = style->bg1;
  QTest::mouseClick(dlg.view, Qt::LeftButton, {}, QPoint(3, 4));
  EXPECT_EQ(style->bg0, bg0);
  EXPECT_EQ(style->bg1, bg1);

  QTest::mouseClick(dlg.arrow_buttons[0], Qt::LeftButton);  // b0
  EXPECT_EQ(dlg.cursor().shape(), Qt::CrossCursor);
  // Three clicks define an arrow: the first two are opposite corners, and the third gives the
  // depth by its height in the picture. For the bottom side that is measured from the lower edge:
  // 60 - 45 = 15.
  QTest::mouseClick(dlg.view, Qt::LeftButton, {}, QPoint(10, 20));
  QTest::mouseClick(dlg.view, Qt::LeftButton, {}, QPoint(40, 60));
  QTest::mouseClick(dlg.view, Qt::LeftButton, {}, QPoint(41, 45));
  const NoteArrowSet& bottom = style->Arrows(0);
  EXPECT_EQ(bottom.arrow_rect[0], (platform::Rect{10, 20, 40, 60}));
  EXPECT_EQ(bottom.arrow_place[0], 15);
  EXPECT_EQ(dlg.arrow_edits[0]->text(), "10 20 40 60");
  EXPECT_EQ(dlg.arrow_edits[1]->text(), "15");
  // The pointer going back to an arrow marks the target as finished; it was a cross while clicks
  // were expected.
  EXPECT_EQ(dlg.cursor().shape(), Qt::ArrowCursor);

  // "1": two corners; the third click changes nothing.
  QTest::mouseClick(dlg.body_buttons[1], Qt::LeftButton);
  QTest::mouseClick(dlg.view, Qt::LeftButton, {}, QPoint(5, 6));
  QTest::mouseClick(dlg.view, Qt::LeftButton, {}, QPoint(25, 26));
  // A body rectangle has no depth, so its target is complete after two clicks and this one finds
  // none.
  QTest::mouseClick(dlg.view, Qt::LeftButton, {}, QPoint(99, 98));
  EXPECT_EQ(style->bg1, (platform::Rect{5, 6, 25, 26}));
  EXPECT_EQ(dlg.body_edits[1]->text(), "5 6 25 26");
  EXPECT_EQ(style->bg0, bg0);
  EXPECT_EQ(dlg.cursor().shape(), Qt::ArrowCursor);
}

// The body fields are one run of twelve numbers and the arrow fields one of
// seven: reading stops at the first text that is not a number, and every
// value from there on, in later fields too, stays as it was.
TEST(ModifDim2, FieldsAreReadAsOneRunOfNumbers) {
  static testsupport::TempDir dir;
  NoteStyle* style = editable_style(dir, "edit_fields.dim");
  ASSERT_TRUE(style);
  // Known numbers in the style itself, so that a value which was not read can be told from one
  // that was.
  style->bg0 = {10, 20, 30, 40};
  style->bg1 = {1, 1, 2, 2};
  style->text_off = {0, 1, 0, 1};
  CModifDim2 dlg(nullptr);
  dlg.LoadControls();
  dlg.show();
  choose(dlg, style);
  // The buttons are not in the order of Arrows(): button 5 is l1, stored in Arrows(1) at index 1,
  // while button 2 is t0 and belongs to Arrows(2).
  QTest::mouseClick(dlg.arrow_buttons[5], Qt::LeftButton);  // l1
  NoteArrowSet& left = style->Arrows(1);
  left.arrow_rect[1] = {50, 60, 70, 80};
  left.arrow_place[1] = 9;
  left.arrow_mode[1] = 0;
  left.arrow_pos = 0;
  // The rows build on each other, as values that are not read stay from the row before. In the
  // first, "3 4 5", "7", "1", "1" are six numbers: 3 4 5 7 fill the rectangle, the ones become
  // depth and mode, and the position keeps 0. In the third, "1 1 9 9 100" already holds the depth
  // and "12 13" the mode and position, so the last two fields are left over.
  struct Row {
    const char *bg0, *bg1, *arrow, *place;
    platform::Rect want_bg0, want_bg1, want_arrow;
    int32_t want_place, want_mode, want_pos;
  } rows[] = {
      // A letter in bg0: its first two numbers are taken, bg1 keeps its own.
      // A short arrow rectangle takes the depth as its bottom, and so on.
      {"1 2 x 4", "5 5 6 6", "3 4 5", "7", {1, 2, 30, 40}, {1, 1, 2, 2}, {3, 4, 5, 7}, 1, 1, 0},
      {"", "a", "a", "", {1, 2, 30, 40}, {1, 1, 2, 2}, {3, 4, 5, 7}, 1, 1, 0},
      {"-5 -6 7 8", "5 5 6 6", "1 1 9 9 100", "12 13", {-5, -6, 7, 8}, {5, 5, 6, 6}, {1, 1, 9, 9}, 100, 12, 13},
  };
  for (const Row& r : rows) {
    dlg.body_edits[0]->setText(r.bg0);
    dlg.body_edits[1]->setText(r.bg1);
    dlg.body_edits[2]->setText(QStringLiteral("0 1 0 1"));
    dlg.arrow_edits[0]->setText(r.arrow);
    dlg.arrow_edits[1]->setText(r.place);
    dlg.arrow_edits[2]->setText("1");
    dlg.arrow_edits[3]->setText("1");
    QTest::mouseClick(dlg.modif, Qt::LeftButton);
    EXPECT_EQ(style->bg0, r.want_bg0) << r.bg0;
    EXPECT_EQ(style->bg1, r.want_bg1) << r.bg0;
    // Holds in the first two rows because reading stopped earlier, and in the third because the
    // same numbers were read.
    EXPECT_EQ(style->text_off, (platform::Rect{0, 1, 0, 1}));
    EXPECT_EQ(left.arrow_rect[1], r.want_arrow) << r.arrow;
    EXPECT_EQ(left.arrow_place[1], r.want_place) << r.arrow;
    EXPECT_EQ(left.arrow_mode[1], r.want_mode) << r.arrow;
    EXPECT_EQ(left.arrow_pos, r.want_pos) << r.arrow;
  }
}

// Choosing another style forgets the targets, so nothing reaches the first.
TEST(ModifDim2, ChoosingAnotherStyleForgetsTheTargets) {
  static testsupport::TempDir dir;
  NoteStyle* first = editable_style(dir, "edit_first.dim");
  // This loads the folder a second time, and the test relies on the first pointer staying valid
  // through it.
  NoteStyle* second = editable_style(dir, "edit_second.dim");
  ASSERT_TRUE(first && second);
  // Saved once at the start so that the comparison is between two files written by the program,
  // not with the shipped layout.
  ASSERT_TRUE(first->Save());
  const std::string saved = read_text(dir / "edit_first.dim");
  CModifDim2 dlg(nullptr);
  dlg.LoadControls();
  dlg.show();
  choose(dlg, first);
  QTest::mouseClick(dlg.arrow_buttons[0], Qt::LeftButton);
  // Typed but not applied with Modify: choosing another style has to discard it.
  dlg.arrow_edits[0]->setText("1 2 3 4");
  choose(dlg, second);
  EXPECT_TRUE(dlg.arrow_edits[0]->text().isEmpty());
  EXPECT_EQ(dlg.cursor().shape(), Qt::ArrowCursor);
  // With the target forgotten, neither this click nor the numbers typed next have an arrow to go
  // to.
  QTest::mouseClick(dlg.view, Qt::LeftButton, {}, QPoint(7, 7));
  dlg.arrow_edits[0]->setText("1 2 3 4");
  QTest::mouseClick(dlg.modif, Qt::LeftButton);
  ASSERT_TRUE(first->Save());
  EXPECT_EQ(read_text(dir / "edit_first.dim"), saved);
}

// A style set up by clicks and numbers is saved as its 35 CR LF lines and
// reads back with those numbers; a save that cannot write says so.
TEST(ModifDim2, SavedNumbersReadBack) {
  static testsupport::TempDir dir;
  NoteStyle* style = editable_style(dir, "edit_save.dim");
  ASSERT_TRUE(style);
  CModifDim2 dlg(nullptr);
  dlg.LoadControls();
  dlg.show();
  choose(dlg, style);
  QTest::mouseClick(dlg.arrow_buttons[2], Qt::LeftButton);  // t0
  // Two corners and then the depth. On the top side it is measured from the upper edge: 13 - 3 =
  // 10.
  for (QPoint p : {QPoint(12, 13), QPoint(50, 40), QPoint(0, 3)}) QTest::mouseClick(dlg.view, Qt::LeftButton, {}, p);
  // Moves the clicks to a body rectangle but leaves t0 as the arrow whose fields are edited, so
  // the mode entered below still reaches it.
  QTest::mouseClick(dlg.body_buttons[0], Qt::LeftButton);
  dlg.body_edits[0]->setText("2 3 97 98");
  dlg.body_edits[2]->setText("4 5 -6 -7");
  dlg.arrow_edits[2]->setText("1");
  QTest::mouseClick(dlg.modif, Qt::LeftButton);
  // Created before Save, so that a message box would be recorded here and counted below.
  testsupport::RecordingMessages messages;
  QTest::mouseClick(dlg.save, Qt::LeftButton);
  EXPECT_TRUE(messages.boxes().empty());
  const std::string file = read_text(dir / "edit_save.dim");
  size_t lines = 0;
  // Moves on by two characters, past the pair just found. The count of bare "\n" that follows must
  // be equal, which rules out a line end without its CR.
  for (size_t i = file.find("\r\n"); i != std::string::npos; i = file.find("\r\n", i + 2)) ++lines;
  EXPECT_EQ(lines, 35u);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 35);
  EXPECT_NE(file.find("BG0 = \"2 3 97 98\"\r\n"), std::string::npos);
  EXPECT_NE(file.find("TEXT_OFF = \"4 5 -6 -7\"\r\n"), std::string::npos);
  EXPECT_NE(file.find("arrow_rect_top_0=\"12 13 50 40\"\r\n"), std::string::npos);
  EXPECT_NE(file.find("arrow_place_top_0=\"10\"\r\n"), std::string::npos);
  // A separate object that reads the file from disk, so the numbers cannot come from the style in
  // the library's memory.
  NoteStyle again(dir.path().string(), "edit_save.dim");
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.bg0, (platform::Rect{2, 3, 97, 98}));
  EXPECT_EQ(again.text_off, (platform::Rect{4, 5, -6, -7}));
  EXPECT_EQ(again.Arrows(2).arrow_rect[0], (platform::Rect{12, 13, 50, 40}));
  EXPECT_EQ(again.Arrows(2).arrow_place[0], 10);
  EXPECT_EQ(again.Arrows(2).arrow_mode[0], 1);

  // The folder gone: Save says so.
  std::filesystem::remove_all(dir.path());
  QTest::mouseClick(dlg.save, Qt::LeftButton);
  // The recorder is the same as for the first save, which left it empty, so this one box comes
  // from the failed save.
  EXPECT_EQ(messages.boxes().size(), 1u);
}

// Covers the wizard's first page: each of its two choices enables its own field and disables the
// other, and a new style needs a name before the page can be left.
TEST(DimCustomSheet, NameCannotBeEmpty) {
  CDimCustomSheet sheet(nullptr);
  sheet.show();
  CDimCustomPage1* page = sheet.first;
  EXPECT_TRUE(page->fresh->isChecked());
  EXPECT_FALSE(page->list->isEnabled());
  EXPECT_TRUE(page->name->isEnabled());
  QTest::mouseClick(page->select, Qt::LeftButton, {}, QPoint(6, page->select->height() / 2));
  EXPECT_TRUE(page->list->isEnabled());
  EXPECT_FALSE(page->name->isEnabled());
  // Back to a new style, because the name is what the next step checks.
  QTest::mouseClick(page->fresh, Qt::LeftButton, {}, QPoint(6, page->fresh->height() / 2));
  testsupport::RecordingMessages messages;
  sheet.next();
  // The refused step leaves the wizard on the same page, so the user can type a name and go on, as
  // the test does next.
  EXPECT_EQ(sheet.currentPage(), page);
  ASSERT_EQ(messages.boxes().size(), 1u);
  EXPECT_EQ(messages.boxes()[0], "Name can't empty");
  QTest::keyClicks(page->name, "mine");
  sheet.next();
  EXPECT_NE(sheet.currentPage(), page);
}
