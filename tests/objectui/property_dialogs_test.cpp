// The property dialogs on the offscreen platform, driven through their
// controls: the objects' edit operations run them through a dialog service
// of the test's own that presses OK or Cancel once the dialog is up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

#include "items/image_cache.h"
#include "items/object_profile.h"
#include "items/object_store.h"
#include "items/shape_objects.h"
#include "items/text_objects.h"
#include "movie/vistrel.h"
#include "objectui/ui/color_button.h"
#include "objectui/ui/dim_prop_dlg.h"
#include "objectui/ui/image_dlg.h"
#include "objectui/ui/loading_dlgs.h"
#include "objectui/ui/more_colors_dlg.h"
#include "objectui/ui/shape_dlgs.h"
#include "objectui/ui/small_dlgs.h"
#include "objectui/ui/text_dlgs.h"
#include "objectui/ui/width_combo.h"
#include "platform/message_service.h"
#include "platform/profile.h"
#include "qt_app_environment.h"
#include "test_support.h"

namespace {

// Set up during static initialisation, so the call is made before the first test runs. Nothing
// below reads the pointer again.
const auto* const g_qt = testsupport::AddQtEnvironment("objectui_ui_tests");

// Red goes in the lowest byte, so Rgb(10, 20, 30) is 0x1E140A. The objects keep the same three
// bytes shifted up by eight with alpha beneath them. The arguments are not masked: each must be 0
// to 255 or it spills into its neighbour.
constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// A profile of the test's own for the objects' defaults.
class ScopedProfile {
 public:
  ScopedProfile() : profile_(std::make_unique<platform::Profile>(dir_ / "objects.ini")) {
    set_object_profile(profile_.get());
  }
  // Resets to no profile rather than to the one set before, so where two of these overlap the
  // earlier one does not come back into use when the later one goes.
  ~ScopedProfile() { set_object_profile(nullptr); }
  platform::Profile& operator*() { return *profile_; }
  bool Has(const char* key) const { return profile_->contains("config", key); }
  // An absent key reads as 0 here, the same as a stored 0. Where that difference matters, the
  // tests ask Has().
  uint32_t Word(const char* key) const { return uint32_t(profile_->get_int("config", key, 0)); }

 private:
  // Declared before profile_ because members are built in this order and destroyed in reverse: the
  // directory must exist when the ini path is made from it and must outlast the profile.
  testsupport::TempDir dir_;
  std::unique_ptr<platform::Profile> profile_;
};

// Runs each dialog for real: `act` works its controls once it is up, then
// OK (or Cancel) is pressed.
class DialogsUnderTest final : public PropertyDialogs {
 public:
  // Remembers the service that was in place, and the destructor puts it back, so objects of this
  // class must be destroyed in the reverse order of their creation.
  DialogsUnderTest() { previous_ = set_property_dialogs(this); }
  ~DialogsUnderTest() override { set_property_dialogs(previous_); }
  // May be left empty, in which case the dialog is closed again with nothing touched. It stays set
  // between runs, so a second edit_properties() repeats the same steps unless it is replaced.
  std::function<void(QDialog&)> act;
  bool press_ok = true;
  int runs = 0;

  int RunRectDlg(RectDlgData& d, platform::WindowHandle) override { return Run<CRectDlg>(d); }
  int RunLineDlg(LineDlgData& d, platform::WindowHandle) override { return Run<CLineDlg>(d); }
  int RunEllipsDlg(EllipsDlgData& d, platform::WindowHandle) override { return Run<CEllipsDlg>(d); }
  int RunLoadingBarDlg(LoadingBarDlgData& d, platform::WindowHandle) override { return Run<CLoadingBarDlg>(d); }
  int RunTextDlg(TextDlgData& d, platform::WindowHandle) override { return Run<CTextDlg>(d); }
  int RunTextFieldDlg(TextFieldDlgData& d, platform::WindowHandle) override { return Run<CEditDlg>(d); }

 private:
  template <class Dlg, class Data>
  int Run(Data& data) {
    // The dialog works on its own copy of the data, and the caller's copy is overwritten only on
    // IDOK. That is what lets the Cancel tests expect an unchanged object.
    ++runs;
    Dlg dlg(nullptr);
    dlg.data = data;
    // Must be queued before DoModal(), which does not return until the dialog is closed; the zero
    // timer fires inside its event loop. Capturing locals by reference is sound because they
    // outlive that loop, and naming dlg as context drops the call if the dialog goes first.
    QTimer::singleShot(0, &dlg, [&] {
      if (act) act(dlg);
      if (press_ok)
        dlg.accept();
      else
        dlg.reject();
    });
    const int result = dlg.DoModal();
    if (result == platform::IDOK) data = dlg.data;
    return result;
  }
  PropertyDialogs* previous_;
};

template <class T>
T* Child(QWidget& w, int id) {
  // Controls carry their numeric id in decimal as object name, so 1076 is looked up as "1076". A
  // missing control is recorded as a failure but the test goes on with a null pointer, which the
  // callers dereference.
  T* c = w.findChild<T*>(QString::number(id));
  EXPECT_NE(c, nullptr) << "control " << id;
  return c;
}

// Clicks a colour button and answers the "Colors" dialog it opens with the
// given colour and alpha (OK) or with Cancel.
void PickColour(QWidget& dlg, int id, uint32_t colorref, int alpha, bool ok = true) {
  auto* button = Child<CColorButton>(dlg, id);
  // Queued ahead of the click at the end, since the click does not return until the Colors dialog
  // is closed. Everything is captured by value. The ASSERT inside leaves only this lambda, not the
  // calling test.
  QTimer::singleShot(0, [=] {
    MoreColorsDlg* colours = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<MoreColorsDlg*>(w); d && d->isVisible()) colours = d;
    ASSERT_NE(colours, nullptr);
    if (!ok) return colours->reject();
    // Typed into the Custom page, as the author would.
    CColorPage2* page = colours->CustomPage();
    // Unpacks the colour with red in the lowest byte: 0x1E140A gives 10, 20 and 30. Alpha travels
    // apart from it, as its own number.
    page->red->setValue(int(colorref & 0xFF));
    page->green->setValue(int((colorref >> 8) & 0xFF));
    page->blue->setValue(int((colorref >> 16) & 0xFF));
    page->alpha->setValue(alpha);
    colours->accept();
  });
  button->click();
}

template <class T>
std::unique_ptr<T> Shape(uint32_t fill, uint32_t line, int width) {
  auto o = std::make_unique<T>(0, 1000);
  o->fill_color = fill;
  o->line_color = line;
  o->line_width = width;
  return o;
}

}  // namespace

// An object's colour word holds the colour in its upper three bytes and alpha in the lowest:
// 0x336699CC must show as colour 0x336699 with alpha 0xCC, and join again to the same word on OK.
// All zeros and all ones cover the ends; 0x00030201 has a different value in each byte, so a swap
// would show.
TEST(ShapeDialogs, ColourWordsSplitAndJoin) {
  for (uint32_t word : {0x336699CCu, 0u, 0xFFFFFFFFu, 0x00030201u}) {
    // Made anew for each word, so that a value saved by the previous round cannot satisfy the
    // checks on the profile.
    ScopedProfile profile;
    DialogsUnderTest dialogs;
    uint32_t shown = 0;
    // No alpha can be -1, so the comparison below fails if the dialog never ran.
    int shown_alpha = -1;
    dialogs.act = [&](QDialog& dlg) {
      shown = Child<CColorButton>(dlg, 1076)->colour();
      shown_alpha = Child<CColorButton>(dlg, 1076)->alpha();
    };
    auto rect = Shape<rect_object>(word, 0x11223344, 2);
    ASSERT_TRUE(rect->edit_properties(0));
    EXPECT_EQ(shown, word >> 8) << std::hex << word;
    EXPECT_EQ(shown_alpha, int(word & 0xFF)) << std::hex << word;
    EXPECT_EQ(rect->fill_color, word) << std::hex << word;
    EXPECT_EQ(rect->line_color, 0x11223344u);
    EXPECT_EQ(profile.Word("rect_fcolor"), word) << std::hex << word;
    EXPECT_EQ(profile.Word("rect_lcolor"), 0x11223344u);
  }
}

TEST(ShapeDialogs, ClampsOnOpeningAndKindsOnOk) {
  ScopedProfile profile;
  DialogsUnderTest dialogs;
  // Each row gives the object's width and type, what the dialog must show for them, and what OK
  // must write back. Width is held to 1-6 and type to 0-2: 0 and 5 become 1 and 2, 9 and -1 become
  // 6 and 0, while 3 and 1 pass unchanged.
  struct Row {
    int width, type, shown_width_row, shown_radio, width_after, type_after;
  };
  // Line: width and line type 0-2.
  for (const Row& r : {Row{0, 5, 0, 1040, 1, 2}, Row{9, -1, 5, 1038, 6, 0}, Row{3, 1, 2, 1039, 3, 1}}) {
    int row = -1, radio = -1;
    dialogs.act = [&](QDialog& dlg) {
      // The combo's row is the width less one, so width 1 is row 0 and width 6 is row 5.
      row = Child<CWidthCombo>(dlg, 1062)->currentIndex();
      // The radio ids run in step with the type: 1038 is type 0, 1039 is 1 and 1040 is 2.
      for (int id : {1038, 1039, 1040})
        if (Child<QRadioButton>(dlg, id)->isChecked()) radio = id;
    };
    auto line = Shape<line_object>(0xFF, 0xFF, r.width);
    line->line_type = r.type;
    ASSERT_TRUE(line->edit_properties(0));
    EXPECT_EQ(row, r.shown_width_row) << r.width;
    EXPECT_EQ(radio, r.shown_radio) << r.type;
    EXPECT_EQ(line->line_width, r.width_after);
    EXPECT_EQ(line->line_type, r.type_after);
    EXPECT_EQ(profile.Word("line_type"), uint32_t(r.type_after));
  }
  // Rectangle corners 0-1; choosing a row and a radio is what OK takes.
  dialogs.act = [&](QDialog& dlg) {
    // The object is given corner kind 3 below, which is brought down to 1 on opening, hence the
    // second radio.
    EXPECT_TRUE(Child<QRadioButton>(dlg, 1039)->isChecked());
    // Looked up directly because Child() would count the expected null as a failure.
    EXPECT_EQ(dlg.findChild<QRadioButton*>(QStringLiteral("1040")), nullptr);
    Child<QRadioButton>(dlg, 1038)->click();
    Child<CWidthCombo>(dlg, 1062)->setCurrentIndex(3);
  };
  auto rect = Shape<rect_object>(0xFF, 0xFF, 1);
  rect->corner_kind = 3;
  ASSERT_TRUE(rect->edit_properties(0));
  EXPECT_EQ(rect->corner_kind, 0);
  EXPECT_EQ(rect->line_width, 4);
  EXPECT_EQ(profile.Word("rect_type"), 0u);
  EXPECT_EQ(profile.Word("rect_width"), 4u);
  // The ellipse has no kind and writes no "_type".
  dialogs.act = nullptr;
  auto ellipse = Shape<ellipse_object>(0x336699CC, 0xFF, 2);
  ASSERT_TRUE(ellipse->edit_properties(0));
  EXPECT_EQ(profile.Word("ellips_fcolor"), 0x336699CCu);
  EXPECT_TRUE(profile.Has("ellips_width"));
  // Asked with Has(), since Word() would return 0 for a key that was never written and for one
  // written as 0.
  EXPECT_FALSE(profile.Has("ellips_type"));
}

TEST(ShapeDialogs, ColoursComeFromTheColorsDialogAndCancelChangesNothing) {
  ScopedProfile profile;
  DialogsUnderTest dialogs;
  auto rect = Shape<rect_object>(0x336699CC, 0x000000FF, 2);
  // The Colors dialog opens on the button's colour and alpha.
  uint32_t opened_with = 0;
  int opened_alpha = -1;
  // This runs twice, first ending in Cancel and then in OK. The second pass expects the starting
  // colour 0x336699 again, so it also proves that the first one left the object alone.
  dialogs.act = [&](QDialog& dlg) {
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<MoreColorsDlg*>(w); d && d->isVisible()) {
          opened_with = d->GetCurrentColor();
          opened_alpha = d->alpha;
          d->reject();
        }
    });
    // Blocks until the timer above has rejected the Colors dialog, so the colour can be checked on
    // the next line.
    Child<CColorButton>(dlg, 1076)->click();
    EXPECT_EQ(Child<CColorButton>(dlg, 1076)->colour(), 0x336699u) << "Cancel in the Colors dialog keeps the colour";
    // The picks follow one after the other because each call returns only when its Colors dialog
    // has closed.
    PickColour(dlg, 1076, Rgb(10, 20, 30), 77);
    PickColour(dlg, 1043, Rgb(1, 2, 3), 4);
    Child<CWidthCombo>(dlg, 1062)->setCurrentIndex(5);
    EXPECT_EQ(Child<CColorButton>(dlg, 1076)->colour(), Rgb(10, 20, 30));
  };
  dialogs.press_ok = false;
  EXPECT_FALSE(rect->edit_properties(0));
  EXPECT_EQ(opened_with, 0x336699u);
  EXPECT_EQ(opened_alpha, 0xCC);
  EXPECT_EQ(rect->fill_color, 0x336699CCu);
  EXPECT_EQ(rect->line_color, 0x000000FFu);
  EXPECT_EQ(rect->line_width, 2);
  EXPECT_FALSE(profile.Has("rect_fcolor"));
  EXPECT_FALSE(profile.Has("rect_width"));

  dialogs.press_ok = true;
  ASSERT_TRUE(rect->edit_properties(0));
  // Colour 0x1E140A shifted up by eight with alpha 77 (0x4D) below it gives 0x1E140A4D. The width
  // of 6 comes from combo row 5.
  EXPECT_EQ(rect->fill_color, (Rgb(10, 20, 30) << 8) | 77);
  EXPECT_EQ(rect->line_color, (Rgb(1, 2, 3) << 8) | 4);
  EXPECT_EQ(rect->line_width, 6);
  EXPECT_EQ(profile.Word("rect_fcolor"), rect->fill_color);
}

namespace {

LogFont Font(int height, int weight = 400) {
  LogFont f;
  f.height = height;
  f.weight = weight;
  // Takes the first face the screen offers, so the font shows under its own name; the fixed name
  // stands in only when the list is empty.
  f.set_face(ScalableFaces().value(0, QStringLiteral("DejaVu Sans")).toStdString());
  return f;
}

}  // namespace

TEST(TextDialogs, SizesAtNinetySixDpiAndTheNewFont) {
  CTextDlg dlg(nullptr);
  auto* sizes = Child<QComboBox>(dlg, 1156);
  ASSERT_EQ(sizes->count(), 16);
  // The sign of the height makes no difference: 16 and -16 both show as 11. Heights beyond the
  // list stop at its ends, so 5 shows the smallest size, 8, and 200 the largest, 72.
  for (auto [height, shown] : {std::pair{16, "11"}, {-16, "11"}, {5, "8"}, {200, "72"}}) {
    dlg.data.font = Font(height);
    dlg.LoadControls();
    EXPECT_EQ(sizes->currentText(), QString::fromLatin1(shown)) << height;
  }
  dlg.data.font = Font(-16, 700);
  dlg.data.font.italic = 1;
  dlg.LoadControls();
  EXPECT_TRUE(Child<QPushButton>(dlg, 1159)->isChecked());
  EXPECT_TRUE(Child<QPushButton>(dlg, 1158)->isChecked());
  EXPECT_FALSE(Child<QPushButton>(dlg, 1160)->isChecked());
  // Filling the controls must not count as a choice: new_font() stays empty until a control is
  // changed.
  EXPECT_FALSE(dlg.new_font());
  sizes->setCurrentText(QStringLiteral("12"));
  ASSERT_TRUE(dlg.new_font());
  // The size list works with one and a half units to the point, so 12 becomes -18. Read the other
  // way, 16 / 1.5 is about 10.7, which is the 11 shown above.
  EXPECT_EQ(dlg.new_font()->height, -18);
  Child<QPushButton>(dlg, 1159)->click();  // bold off
  // Each change builds on the font as it now stands: switching bold off keeps the italic it was
  // loaded with and the size just picked.
  EXPECT_EQ(dlg.new_font()->weight, 400);
  EXPECT_EQ(dlg.new_font()->italic, 1);
  // The choices reach dlg.data only here; until then they live in new_font().
  dlg.SaveControls();
  EXPECT_EQ(dlg.data.font.height, -18);
  EXPECT_EQ(dlg.data.font.weight, 400);
}

// A face the screen lacks ("Arial" here) shows as the face drawn in its
// place; a size or an effect then keeps the object's face name, and only a
// face picked in the list replaces it. A face the screen has shows as it is.
TEST(TextDialogs, TheFontListsShowTheFaceDrawnAndKeepTheObjectsName) {
  // A trailing part in brackets is cut from a family name, and a name without one comes back as it
  // was.
  EXPECT_EQ(PlainFaceName(QStringLiteral("C059 [UKWN]")), QStringLiteral("C059"));
  EXPECT_EQ(PlainFaceName(QStringLiteral("DejaVu Sans")), QStringLiteral("DejaVu Sans"));
  for (const QString& face : ScalableFaces()) EXPECT_FALSE(face.contains(QLatin1Char('['))) << face.toStdString();
  // What the font dialog gives back in the face drawn keeps the name.
  LogFont arial = Font(-16);
  arial.set_face("Arial");
  // The second argument is the font held before. If the QFont's face is merely the one drawn in
  // place of "Arial", the old name is kept; a really different face, as below, replaces it.
  EXPECT_EQ(LogFontFromQFont(QFontFromLogFont(arial), arial).face(), "Arial");
  QFont other(QStringLiteral("DejaVu Serif"));
  other.setPixelSize(20);
  EXPECT_EQ(LogFontFromQFont(other, arial).face(), "DejaVu Serif");

  // One face that is drawn by another and one that the screen has: both must go through the same
  // steps with the same results, apart from what the list shows.
  for (const char* face : {"Arial", "DejaVu Serif"}) {
    SCOPED_TRACE(face);
    const QString drawn = DrawnFace(QString::fromLatin1(face));
    ASSERT_FALSE(drawn.isEmpty());
    LogFont font = Font(-16);
    font.set_face(face);
    // Text box.
    CTextDlg text(nullptr);
    text.data.font = font;
    text.LoadControls();
    text.show();
    auto* faces = Child<QComboBox>(text, 1155);
    EXPECT_EQ(faces->currentText(), drawn);
    EXPECT_EQ(text.focusWidget(), Child<QTextEdit>(text, 1005)) << "typing starts in the text";
    Child<QComboBox>(text, 1156)->setCurrentText(QStringLiteral("24"));
    ASSERT_TRUE(text.new_font());
    EXPECT_EQ(text.new_font()->face(), face);
    // 24 points at one and a half units each give -36, and the face name is untouched.
    EXPECT_EQ(text.new_font()->height, -36);
    faces->setCurrentText(QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(text.new_font()->face(), "DejaVu Sans Mono");
    // Note.
    CDimPropDlg note(nullptr);
    note.data.font = font;
    note.LoadControls();
    EXPECT_EQ(note.font_list->currentText(), drawn);
    note.size_list->setCurrentText(QStringLiteral("24"));
    EXPECT_EQ(note.shown_font().face(), face);
    EXPECT_EQ(note.shown_font().height, -36);
    note.font_list->setCurrentText(QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(note.shown_font().face(), "DejaVu Sans Mono");
  }
}

TEST(TextDialogs, TextBoxComesBackOpaqueWithItsText) {
  ScopedProfile profile;
  DialogsUnderTest dialogs;
  text_object text(0, 1000);
  text.text = "one\r\ntwo";
  // Alpha is 0x80 here and must come back as 0xFF, while the colour 0x112233 stays.
  text.text_color = 0x11223380;
  text.font = Font(-16);
  text.alignment = 1;
  QString shown;
  dialogs.act = [&](QDialog& dlg) {
    shown = Child<QTextEdit>(dlg, 1005)->toPlainText();
    // The alignment buttons run in step with the value: 1221 is alignment 1, and clicking 1222
    // makes it 2.
    EXPECT_TRUE(Child<QAbstractButton>(dlg, 1221)->isChecked());
    EXPECT_EQ(Child<QLabel>(dlg, 1090)->text().toStdString(), text.font.face());
    Child<QAbstractButton>(dlg, 1222)->click();
    // The font dialog has no colour: choosing a font keeps the text colour.
    static_cast<CTextDlg&>(dlg).TakeChosenFont(QFont(QString::fromStdString(text.font.face()), 20));
  };
  ASSERT_TRUE(text.edit_properties(0));
  // The editor holds bare line feeds, and OK turns them back into CR LF pairs, so unedited text
  // returns byte for byte.
  EXPECT_EQ(shown, QStringLiteral("one\ntwo"));
  EXPECT_EQ(text.text, "one\r\ntwo");
  EXPECT_EQ(text.text_color, 0x112233FFu) << std::hex << text.text_color;
  EXPECT_EQ(text.alignment, 2);
  // The font dialog's sizes convert by 96 / 72, not by the size list's one and a half: 20 points
  // are 26.67, rounded to 27. The minus sign is the same as on the list's heights.
  EXPECT_EQ(text.font.height, -27) << "20 points at 96 dpi";
  EXPECT_EQ(profile.Word("text_color"), 0x112233FFu);
  EXPECT_EQ(profile.Word("text_ag"), 2u);

  // Cancel changes nothing, a new font included.
  ScopedProfile clean;
  // Taken after the OK run above, so it holds the 20-point font that Cancel must now preserve.
  const LogFont before = text.font;
  dialogs.press_ok = false;
  dialogs.act = [&](QDialog& dlg) {
    Child<QComboBox>(dlg, 1156)->setCurrentText(QStringLiteral("36"));
    Child<QTextEdit>(dlg, 1005)->setPlainText(QStringLiteral("changed"));
  };
  EXPECT_FALSE(text.edit_properties(0));
  EXPECT_EQ(text.font, before);
  EXPECT_EQ(text.text, "one\r\ntwo");
  // Needs the fresh profile, because the OK run has already written this key to the first one.
  EXPECT_FALSE(clean.Has("text_color"));
}

TEST(TextDialogs, TextFieldSwitchesAndFont) {
  ScopedProfile profile;
  DialogsUnderTest dialogs;
  text_field_object field(0, 1000);
  field.font = Font(-16);
  field.border = 1;
  field.password = 0;
  field.text_color = 0x44556610;
  field.variable_name = "edit1";
  dialogs.act = [&](QDialog& dlg) {
    // The box is the reverse of the border field: border 1 opens it clear, and ticking it saves
    // border 0.
    EXPECT_FALSE(Child<QCheckBox>(dlg, 1158)->isChecked()) << "a border is not transparent";
    // isHidden() tells a control hidden on purpose from one that is merely inside a window not yet
    // shown.
    EXPECT_TRUE(Child<QCheckBox>(dlg, 1159)->isHidden());
    EXPECT_TRUE(Child<CColorButton>(dlg, 1076)->isHidden());
    EXPECT_EQ(Child<QLineEdit>(dlg, 1007)->text(), QStringLiteral("edit1"));
    Child<QCheckBox>(dlg, 1158)->click();
    Child<QCheckBox>(dlg, 1149)->click();
    Child<QCheckBox>(dlg, 1163)->click();
  };
  ASSERT_TRUE(field.edit_properties(0));
  EXPECT_EQ(field.border, 0);
  EXPECT_EQ(field.password, 1);
  EXPECT_EQ(field.multi_line, 1);
  // Opened with alpha 0x10; as with the text box, OK makes the colour opaque.
  EXPECT_EQ(field.text_color & 0xFF, 0xFFu);
  EXPECT_EQ(profile.Word("edit_border"), 0u);
  EXPECT_EQ(profile.Word("edit_pwd"), 1u);
  EXPECT_EQ(profile.Word("edit_multiline"), 1u);
  EXPECT_EQ(profile.Word("edit_readonly"), 0u);

  // Transparent opens ticked; a font chosen then Cancel leaves the field's.
  const LogFont before = field.font;
  dialogs.press_ok = false;
  dialogs.act = [&](QDialog& dlg) {
    // Ticked now because the first run left the border at 0.
    EXPECT_TRUE(Child<QCheckBox>(dlg, 1158)->isChecked());
    static_cast<CEditDlg&>(dlg).TakeChosenFont(QFont(QString::fromStdString(before.face()), 30));
  };
  EXPECT_FALSE(field.edit_properties(0));
  EXPECT_EQ(field.font, before);
}

TEST(ImageDialog, BrowseThenCancelOrOkAgainstTheMoviesCache) {
  testsupport::TempDir dir;
  // Writes a plain picture twice as wide as it is high; that shape is what leaves room above it in
  // the preview checked below.
  auto png = [&](const char* name, QColor c) {
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(c);
    const std::string path = (dir / name).string();
    EXPECT_TRUE(img.save(QString::fromStdString(path)));
    return path;
  };
  object_store store;
  const std::string kept = png("Kept.png", Qt::blue);
  // Puts the picture in the store's cache, so the counts below start from one. The second file
  // exists only on disk until a dialog takes it in.
  ASSERT_NE(store.find_image(kept, true), nullptr);
  const std::string other = png("other.png", Qt::red);

  uint64_t now = 0;
  {  // Opens on the cached picture whatever the case of the object's path.
    CImageDlg dlg(nullptr, &store);
    dlg.clock = [&] { return now; };
    // Answers in place of a file dialog, so the browse button returns at once with the second
    // file.
    dlg.ask_file = [&](QWidget*) { return other; };
    std::string upper = kept;
    // The cast matters: toupper() is undefined for a negative char, which a path with non-ASCII
    // bytes can hold.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    dlg.data.path = upper;
    dlg.LoadControls();
    EXPECT_EQ(Child<QListWidget>(dlg, 1069)->currentRow(), 0);
    // The path shown is the cache's own spelling, not the upper-case one the object brought.
    EXPECT_EQ(Child<QLineEdit>(dlg, 1072)->text().toStdString(), kept);
    EXPECT_TRUE(dlg.timer().isActive());
    Child<QPushButton>(dlg, 1006)->click();
    // The browsed file is held by the dialog alone at this point. It joins the cache only on OK,
    // so rejecting must leave the store with its one image.
    EXPECT_TRUE(dlg.state().preview_is_own());
    EXPECT_EQ(Child<QLineEdit>(dlg, 1072)->text().toStdString(), other);
    // The preview shows the wide picture across its middle, the
    // checkerboard above it.
    const QImage shown = dlg.preview()->grab().toImage();
    const QRgb middle = shown.pixel(shown.width() / 2, shown.height() / 2);
    // Limits rather than exact values leave room for small changes of colour when the picture is
    // scaled. The corner check masks off the alpha byte.
    EXPECT_GT(qRed(middle), 0xF0);
    EXPECT_LT(qGreen(middle), 0x10);
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    dlg.reject();
    EXPECT_FALSE(dlg.timer().isActive());
    EXPECT_EQ(store.images().size(), 1u);
  }
  {  // OK: the file joins the cache and comes back with its entry.
    CImageDlg dlg(nullptr, &store);
    dlg.ask_file = [&](QWidget*) { return other; };
    dlg.data.path = kept;
    // Browse first, then button 1, which is OK; both happen inside the loop that DoModal() runs.
    QTimer::singleShot(0, &dlg, [&] {
      Child<QPushButton>(dlg, 1006)->click();
      Child<QPushButton>(dlg, 1)->click();
    });
    ASSERT_EQ(dlg.DoModal(), platform::IDOK);
    EXPECT_EQ(store.images().size(), 2u);
    EXPECT_EQ(dlg.data.path, other);
    ASSERT_NE(dlg.data.entry, nullptr);
    // The entry is a plain pointer to the image the store owns, newly added at the end of its
    // list, so it is good only while the store keeps that image.
    EXPECT_EQ(dlg.data.entry, store.images().back().get());
  }
  {  // Without a movie the dialog is empty and OK does nothing.
    CImageDlg dlg(nullptr, nullptr);
    dlg.LoadControls();
    EXPECT_EQ(Child<QListWidget>(dlg, 1069)->count(), 0);
    // The spy shows whether the dialog really closed with OK: accept() without a store must return
    // without sending the signal.
    QSignalSpy accepted(&dlg, &QDialog::accepted);
    dlg.accept();
    EXPECT_EQ(accepted.count(), 0);
  }
}

TEST(LoadingDialogs, PercentageMustBeOneToHundred) {
  testsupport::RecordingMessages messages;
  CLoadingSetDlg dlg(nullptr);
  dlg.data.percent = 50;
  dlg.data.border_width = 0;
  dlg.LoadControls();
  // A border width of 0 is not offered and shows as 1.
  EXPECT_EQ(Child<CWidthCombo>(dlg, 1062)->Width(), 1);
  auto* edit = Child<QLineEdit>(dlg, 1190);
  EXPECT_EQ(edit->text(), QStringLiteral("50"));
  QSignalSpy accepted(&dlg, &QDialog::accepted);
  // Just below the range, just above it, empty, and too large for a 32-bit integer. Each one must
  // keep the dialog open, bring up one message box and put the focus back in the field.
  for (const char* bad : {"0", "101", "", "1000000000000"}) {
    edit->setText(QString::fromLatin1(bad));
    dlg.accept();
    EXPECT_EQ(accepted.count(), 0) << bad;
    EXPECT_EQ(dlg.focusWidget(), edit) << bad;
  }
  EXPECT_EQ(messages.boxes().size(), 4u);
  // Both ends of the range are allowed. The box count stays at four, so neither of them brought up
  // a message.
  for (const char* good : {"1", "100"}) {
    edit->setText(QString::fromLatin1(good));
    dlg.accept();
    dlg.SaveControls();
    EXPECT_EQ(dlg.data.percent, QString::fromLatin1(good).toInt());
  }
  EXPECT_EQ(accepted.count(), 2);
  EXPECT_EQ(messages.boxes().size(), 4u);
  Child<QCheckBox>(dlg, 1149)->click();
  dlg.SaveControls();
  EXPECT_TRUE(dlg.data.alpha);
}

TEST(LoadingDialogs, LoadingBarComesBackOpaqueAndLeavesTheProfile) {
  ScopedProfile profile;
  DialogsUnderTest dialogs;
  loading_bar_object bar(0, 1000);
  bar.fill_color = 0x11223310;
  bar.line_color = 0x44556620;
  bar.bar_fill_color = 0x77889930;
  bar.bar_border_color = 0xAABBCC40;
  bar.bar_border_width = 0;
  bar.line_width = 3;
  // Answers with alpha 9, which must not reach the object: every colour of the bar returns with
  // alpha 0xFF.
  dialogs.act = [&](QDialog& dlg) { PickColour(dlg, 1077, Rgb(255, 0, 0), 9); };
  ASSERT_TRUE(bar.edit_properties(0));
  EXPECT_EQ(bar.fill_color, 0x112233FFu);
  EXPECT_EQ(bar.line_color, 0x445566FFu);
  EXPECT_EQ(bar.bar_fill_color, (Rgb(255, 0, 0) << 8) | 0xFF) << "the Colors dialog's alpha is not taken";
  EXPECT_EQ(bar.bar_border_color, 0xAABBCCFFu);
  // The width of 0 set above is raised to 1 on OK, while the other width, 3, is already valid and
  // stays.
  EXPECT_EQ(bar.bar_border_width, 1);
  EXPECT_EQ(bar.line_width, 3);
  // Reads the ini file itself instead of asking for known keys: with no '=' in it, no key at all
  // has been saved.
  std::ifstream ini((*profile).file());
  const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find('='), std::string::npos) << text;

  // Cancel leaves the object.
  dialogs.press_ok = false;
  dialogs.act = [&](QDialog& dlg) { Child<CWidthCombo>(dlg, 1063)->setCurrentIndex(5); };
  EXPECT_FALSE(bar.edit_properties(0));
  EXPECT_EQ(bar.bar_border_width, 1);
}

TEST(SmallDialogs, FrameLabelOffersTheFirstFreeName) {
  EventList events;
  // Names are compared with regard to case, so "label1" does not take "Label1". 0 is in use and 1
  // is the first gap, even though 2 is taken.
  for (const char* name : {"Label0", "Label2", "label1"}) {
    auto e = std::make_unique<event_object>();
    e->kind = EVENT_FRAME_LABEL;
    e->name = name;
    events.push_back(std::move(e));
  }
  CFrameLabelDlg dlg(nullptr);
  dlg.events = &events;
  dlg.LoadControls();
  auto* edit = Child<QLineEdit>(dlg, 1005);
  EXPECT_EQ(edit->text(), QStringLiteral("Label1"));
  edit->clear();
  // Saving an empty field falls back to the name that was offered.
  dlg.SaveControls();
  EXPECT_EQ(dlg.label, "Label1");
  edit->setText(QStringLiteral("Label0"));  // a typed name may repeat one
  dlg.SaveControls();
  EXPECT_EQ(dlg.label, "Label0");
  CFrameLabelDlg rename(nullptr);
  // A label set before loading is shown as it is, and no free name is looked for.
  rename.label = "Intro";
  rename.LoadControls();
  EXPECT_EQ(Child<QLineEdit>(rename, 1005)->text(), QStringLiteral("Intro"));
}

TEST(SmallDialogs, PasteTargetOpensOnTheStoredChoice) {
  ScopedProfile profile;
  // A stored value other than 0 or 1 chooses neither, and OK then keeps -1.
  for (auto [stored, checked, choice] : {std::tuple{1, 1039, 1}, {0, 1038, 0}, {7, 0, -1}, {-1, 0, -1}}) {
    (*profile).write_int("config", "select_paste_text", stored);
    CPasteTextDlg dlg(nullptr);
    dlg.LoadControls();
    // 0 in the checked column matches neither id, so both radios must be clear for a stored 7 or
    // -1.
    for (int id : {1038, 1039}) EXPECT_EQ(Child<QRadioButton>(dlg, id)->isChecked(), id == checked) << stored;
    dlg.SaveControls();
    EXPECT_EQ(dlg.choice, choice);
    // The default of -99 would show up if the key were missing, so this proves that -1 itself was
    // written.
    EXPECT_EQ((*profile).get_int("config", "select_paste_text", -99), choice);
  }
  CPasteTextDlg dlg(nullptr);
  dlg.LoadControls();
  // The loop's last round left -1 stored, so this dialog opens with neither radio set and the
  // click alone makes the choice.
  Child<QRadioButton>(dlg, 1039)->click();
  dlg.SaveControls();
  EXPECT_EQ(dlg.choice, 1);
  EXPECT_EQ((*profile).get_int("config", "select_paste_text", -99), 1);
}

TEST(SmallDialogs, DocumentPropertiesAndTheRememberedAuthor) {
  ScopedProfile profile;
  (*profile).write_string("config", "doc_autor", "Ann");
  vistrel movie;
  movie.description = "About it";
  {
    CGrapDlg dlg(nullptr, &movie);
    dlg.LoadControls();
    // The movie has been given no author, so the remembered name is offered.
    EXPECT_EQ(Child<QLineEdit>(dlg, 1005)->text(), QStringLiteral("Ann"));
    EXPECT_EQ(Child<QPlainTextEdit>(dlg, 1007)->toPlainText(), QStringLiteral("About it"));
    Child<QLineEdit>(dlg, 1005)->clear();
    Child<QPlainTextEdit>(dlg, 1007)->setPlainText(QStringLiteral("New"));
    dlg.SaveControls();
    // The cleared field does reach the movie; only the remembered name is protected from being
    // emptied.
    EXPECT_EQ(movie.author, "");
    EXPECT_EQ(movie.description, "New");
    EXPECT_EQ((*profile).get_string("config", "doc_autor"), "Ann") << "an empty author is not kept";
  }
  {
    CGrapDlg dlg(nullptr, &movie);
    dlg.LoadControls();
    Child<QLineEdit>(dlg, 1005)->setText(QStringLiteral("Bo"));
    dlg.SaveControls();
    EXPECT_EQ(movie.author, "Bo");
    EXPECT_EQ((*profile).get_string("config", "doc_autor"), "Bo");
  }
  {  // Without a movie: empty, and OK changes nothing.
    // The checks here are that loading and saving both get through without a movie to read or
    // write.
    CGrapDlg dlg(nullptr, nullptr);
    dlg.LoadControls();
    EXPECT_TRUE(Child<QLineEdit>(dlg, 1005)->text().isEmpty());
    dlg.SaveControls();
  }
}

TEST(DialogLooks, ColourButtonsShowTheirColourAndTheDialogsAreKept) {
  // Each dialog as it opens, kept for a person to look at; the colour
  // buttons paint their colour in the square before the caption.
  CLineDlg line(nullptr);
  line.data.fill_colour = Rgb(255, 0, 0);
  line.data.line_colour = Rgb(0, 0, 255);
  line.data.line_type = 2;
  line.data.line_width = 4;
  line.LoadControls();
  line.show();
  // The window has to be on screen before it is grabbed, so that the pixels below come from a
  // dialog that is fully laid out and painted.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&line));
  const QImage shot = line.grab().toImage();
  for (auto [id, want] : {std::pair{1076, Rgb(255, 0, 0)}, {1043, Rgb(0, 0, 255)}}) {
    auto* button = Child<CColorButton>(line, id);
    // Six pixels in from the button's left edge at half its height lies within the colour square;
    // the point is then moved into the dialog's coordinates because the picture is of the whole
    // dialog.
    const QPoint square = button->mapTo(&line, QPoint(6, button->height() / 2));
    const QRgb got = shot.pixel(square);
    // QRgb keeps red in the high byte, so the parts are put back together with red lowest to
    // compare with Rgb().
    EXPECT_EQ(uint32_t(qRed(got)) | uint32_t(qGreen(got)) << 8 | uint32_t(qBlue(got)) << 16, want) << id;
  }
  Child<CColorButton>(line, 1076)->setEnabled(false);
  const QImage disabled = Child<CColorButton>(line, 1076)->grab().toImage();
  // This compares in QRgb order, where pure red is 0xFF0000 and not the 0xFF that Rgb(255, 0, 0)
  // gives.
  EXPECT_NE(disabled.pixel(6, disabled.height() / 2) & 0xFFFFFF, 0xFF0000u) << "no colour square when disabled";
  testsupport::TempDir dir;
  auto keep = [&](QWidget& w, const char* name) {
    const auto file = dir / name;
    EXPECT_TRUE(w.grab().save(QString::fromStdString(file.string())));
    testsupport::keep_artefact(file, name);
  };
  // Enabled again first, so the kept picture shows the dialog as it opens.
  Child<CColorButton>(line, 1076)->setEnabled(true);
  keep(line, "line-dialog.png");

  CTextDlg text(nullptr);
  text.data.text = "Orvanto\r\ntext box";
  text.data.font = Font(-24, 700);
  text.data.text_colour = Rgb(0, 128, 0);
  text.data.alignment = 1;
  text.LoadControls();
  text.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));
  keep(text, "text-dialog.png");

  CLoadingSetDlg loading(nullptr);
  loading.data.percent = 80;
  loading.data.fill_colour = Rgb(255, 255, 0);
  loading.LoadControls();
  loading.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&loading));
  keep(loading, "loading-screen-dialog.png");
}
