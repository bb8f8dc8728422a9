// The button wizard driven through its pages: the page after the kind, the
// style rows, ranges, Finish and Cancel, and the saved custom buttons.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include <fstream>

#include "export/swf_export.h"
#include "items/button_object.h"
#include "items/image_cache.h"
#include "items/object_store.h"
#include "movie/vistrel.h"
#include "swf_test_util.h"
#include "items/object_profile.h"
#include "items/property_dialogs.h"
#include "objectui/ui/action_page.h"
#include "objectui/ui/button_wizard.h"
#include "objectui/ui/color_button.h"
#include "objectui/ui/image_dlg.h"
#include "objectui/ui/more_colors_dlg.h"
#include "objectui/custom_buttons.h"
#include "app/translation.h"
#include "platform/app_folder.h"
#include "platform/profile.h"
#include "qt_app_environment.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Builds button wizards on a temporary application folder, works them through their own controls
// and checks what reaches the button_object, the settings file, the saved button list and an
// exported movie. The usual path is to construct a CButtonSheet on a button, show it, click a
// kind, go on with Next() and then look for controls inside the page now open. Where a further
// dialog has to be answered, a hook is installed or a timer queued before the click that opens it.
// Process-wide settings such as the application folder, the dialog service and the translation
// table are put back at the end.
const auto* const g_qt = testsupport::AddQtEnvironment("objectui_ui_tests");

// An uncompressed 32-bit TGA, top row first.
void WriteTga(const fs::path& p, uint8_t shade) {
  std::vector<uint8_t> b(18, 0);
  b[2] = 2;
  b[12] = 64;
  b[14] = 24;
  b[16] = 32;
  b[17] = 0x28;
  // The 64 and 24 in the header must agree with this loop, which adds 64 x 24 pixels of 4 bytes:
  // 6144 bytes after the 18 of the header. The three colour bytes are equal, so their order does
  // not matter.
  for (int i = 0; i < 64 * 24; ++i) b.insert(b.end(), {shade, shade, shade, 255});
  testsupport::write_file(p, b);
}

class ButtonWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "images");
    platform::set_app_folder(dir_.path());
    // Styles 0 and 2 (2 without its fourth image); style 1 is missing.
    for (int k = 0; k < 4; ++k) WriteTga(dir_ / ("images/button0_" + std::to_string(k) + ".tga"), 10);
    for (int k = 0; k < 3; ++k) WriteTga(dir_ / ("images/button2_" + std::to_string(k) + ".tga"), 90);
  }
  // The setting outlives the fixture, so it is cleared before dir_ goes and takes the folder with
  // it.
  void TearDown() override { platform::set_app_folder({}); }
  template <class T>
  T* Find(QWidget* in, const char* id) {
    // The search starts from a given widget because numbers repeat between pages: "1062" is a
    // combo box on the special page and a list on the custom page, and "1110" is a colour button
    // on two pages.
    T* w = in->findChild<T*>(QString::fromLatin1(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  // click() does nothing on a disabled button, so callers look at currentId() afterwards to see
  // whether the page changed.
  void Next(CButtonSheet& s) { s.button(QWizard::NextButton)->click(); }
  void Back(CButtonSheet& s) { s.button(QWizard::BackButton)->click(); }

  testsupport::TempDir dir_;
  button_object button_{0, 1000};
};

TEST_F(ButtonWizard, NextPageFollowsTheKind) {
  struct Case {
    uint8_t style;
    const char* radio;
    int page;
    // The style changes only where the chosen kind asks for it: ROUNDED is already a simple style
    // and stays, while STOCK_IMAGES becomes RECT when the simple kind is chosen.
    uint8_t style_after;
  } cases[] = {{BUTTON_ROUNDED, "1150", kSimplePage, BUTTON_ROUNDED},
               {BUTTON_STOCK_IMAGES, "1150", kSimplePage, BUTTON_RECT},
               {BUTTON_RECT, "1151", kSpecialPage, BUTTON_STOCK_IMAGES},
               {BUTTON_RECT, "1152", kCustomPage, BUTTON_IMAGES},
               {BUTTON_RECT, "1214", kActionPage, BUTTON_HOT_AREA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    button_.style = c.style;
    CButtonSheet sheet(&button_);
    sheet.show();
    Find<QRadioButton>(&sheet, c.radio)->click();
    Next(sheet);
    EXPECT_EQ(sheet.currentId(), c.page);
    EXPECT_EQ(button_.style, c.style_after);
    // The hot area goes straight to the action page, so it has no page in between to step through.
    if (c.page != kActionPage) {
      Next(sheet);
      EXPECT_EQ(sheet.currentId(), kActionPage);
      Back(sheet);
      Next(sheet);
      EXPECT_EQ(sheet.visitedIds(), (QList<int>{kKindPage, c.page, kActionPage}));
    }
  }
  // Invisible, Back, Simple: the simple page comes after the kind page.
  CButtonSheet sheet(&button_);
  sheet.show();
  Find<QRadioButton>(&sheet, "1214")->click();
  Next(sheet);
  Back(sheet);
  Find<QRadioButton>(&sheet, "1150")->click();
  Next(sheet);
  EXPECT_EQ(sheet.currentId(), kSimplePage);
}

// A kind the kind page has no radio for (a damaged project): Next is shown
// and does nothing, and there is no Finish before the action page.
TEST_F(ButtonWizard, AnUnknownKindOffersNoFinishAndNextStays) {
  button_.style = 7;
  CButtonSheet sheet(&button_);
  sheet.show();
  EXPECT_TRUE(sheet.button(QWizard::NextButton)->isVisible());
  EXPECT_FALSE(sheet.button(QWizard::FinishButton)->isVisible());
  Next(sheet);
  // The page and the unknown style 7 are both kept, so pressing Next does not turn such a button
  // into another kind.
  EXPECT_EQ(sheet.currentId(), kKindPage);
  EXPECT_EQ(button_.style, 7);
  EXPECT_FALSE(sheet.button(QWizard::FinishButton)->isVisible());
}

TEST_F(ButtonWizard, TheKindPageIsTranslated) {
  // Pairs of source and translated text, each text ended by a NUL. The literal is split after the
  // hex escape because an escape takes in all hex digits that follow, and the c of "che" is one.
  static const char kGerman[] =
      "Simple Button\0Einfache Schaltfl\xe4" "che\0Custom Button\0Eigene Schaltfl\xe4" "che\0";
  // sizeof also counts the NUL that ends the literal itself; taking off 1 leaves the one written
  // out, which ends the last text.
  testsupport::write_file(dir_ / "german.res", {kGerman, kGerman + sizeof kGerman - 1});
  ASSERT_TRUE(LoadTranslationTable(dir_ / "german.res"));
  {
    CButtonSheet sheet(&button_);
    sheet.show();
    EXPECT_EQ(Find<QRadioButton>(&sheet, "1150")->text(), QString::fromUtf8("Einfache Schaltfl\u00e4che"));
    EXPECT_EQ(Find<QRadioButton>(&sheet, "1152")->text(), QString::fromUtf8("Eigene Schaltfl\u00e4che"));
  }
  CloseTranslationTable();
}

TEST_F(ButtonWizard, StyleRowsCarryTheirStyleNumber) {
  CButtonSheet sheet(&button_);
  sheet.show();
  Find<QRadioButton>(&sheet, "1151")->click();
  Next(sheet);
  auto* styles = Find<QComboBox>(sheet.SpecialPage(), "1062");
  ASSERT_EQ(styles->count(), 2);
  // Row 1 carries 2, because style 1 has no pictures and gets no row. Code that used the row as
  // the style number would look for button1_0.tga.
  EXPECT_EQ(styles->itemData(1).toInt(), 2);
  // A new button takes the first style and the caption "Play".
  EXPECT_EQ(button_.image_names[0], "button0_0.tga");
  EXPECT_EQ(Find<QLineEdit>(sheet.SpecialPage(), "1118")->text(), QStringLiteral("Play"));
  styles->setFocus();
  QTest::keyClick(styles, Qt::Key_Down);
  EXPECT_EQ(button_.image_names[0], "button2_0.tga");
  EXPECT_EQ(button_.image_names[2], "button2_2.tga");
  // Style 2 has no fourth picture, so the name must be emptied and not left over from style 0,
  // which has one.
  EXPECT_EQ(button_.image_names[3], "");

  // Opening on a button of style 2 selects the row of style 2; an unknown
  // name selects none and keeps the images.
  for (auto [name, row] : {std::pair<std::string, int>{"button2_0.tga", 1}, {"mine.tga", -1}}) {
    button_object b(0, 1000);
    b.style = BUTTON_STOCK_IMAGES;
    b.image_names = {name, "x", "y", "z"};
    CButtonSheet s(&b);
    s.show();
    // No radio is clicked here, because the stock style of b already selects the special kind.
    // Showing the page must not write its first row into the button.
    Next(s);
    EXPECT_EQ(Find<QComboBox>(s.SpecialPage(), "1062")->currentIndex(), row) << name;
    EXPECT_EQ(b.image_names[0], name);
  }
}

TEST_F(ButtonWizard, ShadowAndRanges) {
  CButtonSheet sheet(&button_);
  sheet.show();
  Find<QRadioButton>(&sheet, "1151")->click();
  Next(sheet);
  auto* shadow = Find<QCheckBox>(sheet.SpecialPage(), "1149");
  shadow->click();
  // The word 200 is colour 0 with alpha 200, as the alpha is in the low byte; switched off, the
  // word becomes NO_COLOR.
  EXPECT_EQ(button_.shadow_color, 200u);
  shadow->click();
  EXPECT_EQ(button_.shadow_color, NO_COLOR);
  Back(sheet);

  button_.line_width = -4;
  Find<QRadioButton>(&sheet, "1150")->click();
  Next(sheet);
  QWidget* page = sheet.currentPage();
  for (const char* id : {"1131", "1115", "1117"}) {
    auto* spin = Find<QSpinBox>(page, id);
    EXPECT_EQ(spin->minimum(), 0) << id;
    EXPECT_EQ(spin->maximum(), 9999999) << id;
  }
  EXPECT_EQ(Find<QSpinBox>(page, "1131")->value(), 0);
  auto* width = Find<QSpinBox>(page, "1131");
  width->setFocus();
  width->selectAll();
  QTest::keyClicks(width, "-7");
  QTest::keyClick(width, Qt::Key_Up);
  Next(sheet);
  // After "-7" and a step up only the sign is checked, as no typed text may bring a negative width
  // to the button.
  EXPECT_GE(button_.line_width, 0);
}

// Picks green at alpha 100 in the "Colors" dialog the colour button opens.
void PickGreen(CColorButton* button) {
  // Queued before the click, since the dialog keeps click() from returning until it is closed. The
  // search takes only a visible dialog, and the four values are set before accept() hands the
  // colour back.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* colours = dynamic_cast<MoreColorsDlg*>(w); colours && colours->isVisible()) {
        colours->CustomPage()->red->setValue(0);
        colours->CustomPage()->green->setValue(255);
        colours->CustomPage()->blue->setValue(0);
        colours->CustomPage()->alpha->setValue(100);
        colours->accept();
      }
  });
  button->click();
}

TEST_F(ButtonWizard, ColoursKeepAlphaOnlyOnTheSimplePage) {
  // A colour word holds the colour in its upper 24 bits and the alpha in the low 8: green at alpha
  // 100 is 0x00FF0064, at alpha 255 it is 0x00FF00FF.
  constexpr uint32_t green = 0x00FF00u << 8;
  struct Case {
    const char* kind;
    const char* id;
    uint32_t button_object::*word;
    uint32_t expected;
  } cases[] = {{"1150", "1106", &button_object::text_color, green | 100},
               {"1150", "1112", &button_object::over_fill_color, green | 100},
               {"1150", "1110", &button_object::down_line_color, green | 100},
               {"1151", "1107", &button_object::over_text_color, green | 255},
               {"1151", "1110", &button_object::shadow_color, green | 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + "/" + c.id);
    button_object b(0, 1000);
    // The shadow starts switched on with alpha 200, so the 255 expected on the special page cannot
    // be left over from before.
    b.shadow_color = 200;
    CButtonSheet sheet(&b);
    sheet.show();
    Find<QRadioButton>(&sheet, c.kind)->click();
    Next(sheet);
    PickGreen(Find<CColorButton>(sheet.currentPage(), c.id));
    EXPECT_EQ(b.*c.word, c.expected);
  }
}

TEST_F(ButtonWizard, PreviewFollowsThePointerAndDrawsTheState) {
  // From the top byte down the word holds blue, green, red and alpha. The up and down colours
  // differ, so a single pixel tells which state is drawn.
  button_.fill_color = 0xFF000000u | 255;        // blue up (COLORREF 0xFF0000)
  button_.down_fill_color = 0x0000FF00u | 255;   // red down
  button_.line_width = 0;
  CButtonSheet sheet(&button_);
  sheet.show();
  Find<QRadioButton>(&sheet, "1150")->click();
  Next(sheet);
  auto* preview = Find<ButtonPreview>(sheet.currentPage(), "1133");
  const QPoint inside = preview->PreviewRect().center();
  EXPECT_EQ(preview->grab().toImage().pixel(inside + QPoint(-20, 0)), qRgb(0, 0, 255));
  QTest::mousePress(preview, Qt::LeftButton, {}, inside);
  EXPECT_EQ(preview->Hover(), 2);
  EXPECT_EQ(preview->grab().toImage().pixel(inside + QPoint(-20, 0)), qRgb(255, 0, 0));
  QTest::mouseRelease(preview, Qt::LeftButton, {}, inside);
  // Hover() is 2 while pressed and 1 after the release, since the pointer is still inside; the
  // point (2, 2) is outside the drawn button and gives 0.
  EXPECT_EQ(preview->Hover(), 1);
  QTest::mouseMove(preview, QPoint(2, 2));
  EXPECT_EQ(preview->Hover(), 0);
}

TEST_F(ButtonWizard, FontButtonTakesTheChosenFontOnlyOnOk) {
  std::optional<QFont> answer;
  // The lambda holds answer by reference, so the test changes what the dialog returns without
  // installing it again. An empty answer means Cancel.
  SetButtonWizardFontDialog([&](QWidget*, const QFont&) { return answer; });
  button_.font.weight = 400;
  for (const char* kind : {"1150", "1151"}) {
    SCOPED_TRACE(kind);
    CButtonSheet sheet(&button_);
    sheet.show();
    Find<QRadioButton>(&sheet, kind)->click();
    Next(sheet);
    answer.reset();
    Find<QPushButton>(sheet.currentPage(), "1114")->click();
    EXPECT_EQ(button_.font.weight, 400);
    QFont bold(QStringLiteral("DejaVu Sans"));
    bold.setPixelSize(20);
    bold.setBold(true);
    answer = bold;
    Find<QPushButton>(sheet.currentPage(), "1114")->click();
    EXPECT_EQ(button_.font.weight, 700);
    // A size in pixels is stored as a negative height, so 20 pixels become -20, and bold becomes
    // weight 700.
    EXPECT_EQ(button_.font.height, -20);
    EXPECT_TRUE(Find<QLineEdit>(sheet.currentPage(), "1118")->font().bold());
    // The weight goes back to 400 so that the Cancel check on the second page starts from a value
    // that is not bold.
    button_.font.weight = 400;
  }
  // Taken out before answer goes out of scope, as the lambda refers to it.
  SetButtonWizardFontDialog(nullptr);
}

// A dialog service that runs the wizard and presses Finish or Cancel.
class WizardDialogs : public PropertyDialogs {
 public:
  bool finish = true;
  // Shows the sheet and clicks its buttons instead of running a modal loop. The caption is typed
  // before the choice between Finish and Cancel, so the Cancel path has a change to throw away.
  int RunButtonSheet(ButtonDlgData& data, platform::WindowHandle) override {
    CButtonSheet sheet(data.button);
    sheet.show();
    sheet.findChild<QRadioButton*>(QStringLiteral("1150"))->click();
    sheet.button(QWizard::NextButton)->click();
    sheet.currentPage()->findChild<QLineEdit*>(QStringLiteral("1118"))->setText(QStringLiteral("Go"));
    sheet.button(QWizard::NextButton)->click();
    if (!finish) {
      sheet.reject();
      return platform::IDCANCEL;
    }
    sheet.button(QWizard::FinishButton)->click();
    return sheet.result() == QDialog::Accepted ? WIZARD_FINISH : platform::IDCANCEL;
  }
};

TEST_F(ButtonWizard, FinishWritesExactlyTheButtonKeysAndCancelNothing) {
  platform::Profile profile(dir_ / "objects.ini");
  set_object_profile(&profile);
  WizardDialogs dialogs;
  PropertyDialogs* old = set_property_dialogs(&dialogs);
  dialogs.finish = false;
  EXPECT_FALSE(button_.edit_properties(0));
  // Pending values are written out before the file is looked at, so a key set in spite of Cancel
  // would show.
  profile.sync();
  EXPECT_FALSE(fs::exists(dir_ / "objects.ini") && fs::file_size(dir_ / "objects.ini") > 0);
  EXPECT_EQ(button_.caption, "");

  dialogs.finish = true;
  EXPECT_TRUE(button_.edit_properties(0));
  EXPECT_EQ(button_.caption, "Go");
  EXPECT_EQ(button_.wizard_done, 1u);
  profile.sync();
  set_property_dialogs(old);
  set_object_profile(nullptr);
  // Read back through QSettings and not through the Profile, so the check covers what is really in
  // the file. The first loop demands that no other key was written, the second that these keys
  // appear once each.
  QSettings ini(QString::fromStdString((dir_ / "objects.ini").string()), QSettings::IniFormat);
  QStringList keys = ini.allKeys();
  for (const QString& k : keys) EXPECT_TRUE(k.contains(QStringLiteral("/button_"))) << k.toStdString();
  for (const char* k : {"_tcolor", "_offx", "_type", "_width", "_name0", "_shadowcolor"})
    EXPECT_TRUE(keys.filter(QStringLiteral("/button") + k).size() == 1) << k;
}

TEST_F(ButtonWizard, CustomAddThenCancelKeepsTheEntry) {
  const std::pair<const char*, QRgb> pictures[3] = {
      {"u.png", qRgb(255, 0, 0)}, {"o.png", qRgb(0, 255, 0)}, {"d.png", qRgb(0, 0, 255)}};
  for (const auto& [n, colour] : pictures) {
    QImage img(64, 24, QImage::Format_RGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(QString::fromStdString((dir_ / n).string()), "PNG"));
  }
  {
    CButtonSheet sheet(&button_);
    sheet.show();
    Find<QRadioButton>(&sheet, "1152")->click();
    Next(sheet);
    ASSERT_EQ(sheet.currentId(), kCustomPage);
    sheet.CustomPage()->SetSlot(0, (dir_ / "u.png").string());
    sheet.CustomPage()->SetSlot(1, (dir_ / "o.png").string());
    sheet.CustomPage()->SetSlot(2, (dir_ / "d.png").string());
    Find<QPushButton>(sheet.CustomPage(), "1076")->click();
    EXPECT_EQ(Find<QListWidget>(sheet.CustomPage(), "1062")->count(), 1);
    // Add writes the list at once, so leaving the wizard with Cancel does not take the entry back.
    sheet.reject();
  }
  std::vector<CustomButtonEntry> entries;
  ASSERT_TRUE(custom_buttons::Load(custom_buttons::ListFile(), &entries, nullptr));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].over, "o.png");
  // The next wizard shows it, and choosing it fills the slots.
  object_store store;
  button_object b(0, 1000);
  CButtonSheet sheet(&b);
  sheet.show();
  Find<QRadioButton>(&sheet, "1152")->click();
  Next(sheet);
  sheet.SetObjectStore(&store);
  auto* list = Find<QListWidget>(sheet.CustomPage(), "1062");
  ASSERT_EQ(list->count(), 1);
  sheet.CustomPage()->OnCustomChosen(0);
  EXPECT_EQ(fs::path(b.image_names[1]).filename(), "o.png");
  // Each box shows its slot's picture centred at its own size, framed.
  const char* boxes[3] = {"1100", "1101", "1102"};
  for (int i = 0; i < 3; ++i) {
    auto* box = Find<QWidget>(sheet.CustomPage(), boxes[i]);
    const QImage shot = box->grab().toImage();
    // The 64 x 24 picture is centred, so its left edge is at (width - 64) / 2, and 2 further in is
    // still picture. In a box 100 wide that is 18 + 2 = 20.
    const QPoint inside((box->width() - 64) / 2 + 2, (box->height() - 24) / 2 + 2);
    EXPECT_EQ(shot.pixel(inside), pictures[i].second) << boxes[i];
    EXPECT_EQ(shot.pixel(box->width() / 2, box->height() / 2), pictures[i].second) << boxes[i];
    EXPECT_NE(shot.pixel(3, 3), pictures[i].second) << boxes[i];  // outside the smaller picture
    EXPECT_EQ(shot.pixel(0, 0), box->palette().color(QPalette::WindowText).rgb()) << boxes[i];
  }
}

// Each image dialog the custom page opens takes files[*slot] through its
// own Browse and closes with OK: a Browse... click fills that slot.
void AnswerImageDialogs(CButtonPage4* page, const std::string* files, const int* slot) {
  // The slot is read through the pointer when the dialog asks for a file, so one hook serves all
  // three slots as the caller moves *slot on. Both files and slot must outlive the clicks.
  page->before_image_dialog = [files, slot](CImageDlg& dlg) {
    dlg.ask_file = [files, slot](QWidget*) { return files[*slot]; };
    // The timer fires inside the dialog's own event loop; with dlg as its context it is dropped if
    // the dialog goes first.
    QTimer::singleShot(0, &dlg, [&dlg] {
      dlg.OnBrowse();
      dlg.accept();
    });
  };
}

// "Browse..." takes the picture the image dialog gives, into the movie's
// pictures; coming Back onto the page shows the saved list again, so an Add
// made then is kept; a saved button is chosen from the keyboard too.
TEST_F(ButtonWizard, BrowseGivesEachSlotItsPictureAndBackKeepsTheSavedList) {
  const QRgb colours[3] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
  std::string files[3];
  for (int i = 0; i < 3; ++i) {
    files[i] = (dir_ / ("pick" + std::to_string(i) + ".png")).string();
    QImage img(64, 24, QImage::Format_RGB32);
    img.fill(colours[i]);
    ASSERT_TRUE(img.save(QString::fromStdString(files[i]), "PNG"));
  }
  object_store store;
  {
    CButtonSheet sheet(&button_);
    sheet.SetObjectStore(&store);
    sheet.show();
    Find<QRadioButton>(&sheet, "1152")->click();
    Next(sheet);
    ASSERT_EQ(sheet.currentId(), kCustomPage);
    CButtonPage4* page = sheet.CustomPage();
    int slot = 0;
    AnswerImageDialogs(page, files, &slot);
    const char* browse[3] = {"1091", "1092", "1093"};
    const char* boxes[3] = {"1100", "1101", "1102"};
    // The loop variable is the very slot the hook reads, so each Browse click gets its own file.
    for (slot = 0; slot < 3; ++slot) {
      Find<QPushButton>(page, browse[slot])->click();
      EXPECT_EQ(button_.image_names[slot], files[slot]);
      ASSERT_NE(button_.state_images[slot], nullptr) << slot;
      // The pointer equals the store's own entry, so the picture is shared through the movie's
      // store and not held as a separate copy.
      EXPECT_EQ(button_.state_images[slot], store.find_image(files[slot], false));
      auto* box = Find<QWidget>(page, boxes[slot]);
      EXPECT_EQ(box->grab().toImage().pixel(box->width() / 2, box->height() / 2), colours[slot]) << slot;
    }
    Next(sheet);
    Back(sheet);
    ASSERT_EQ(sheet.currentId(), kCustomPage);
    Find<QPushButton>(page, "1076")->click();
    EXPECT_EQ(Find<QListWidget>(page, "1062")->count(), 1);
    sheet.reject();
  }
  std::vector<CustomButtonEntry> entries;
  ASSERT_TRUE(custom_buttons::Load(custom_buttons::ListFile(), &entries, nullptr));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].down, "pick2.png");
  // Back again onto a page that already shows the list: it is not doubled.
  button_object b(0, 1000);
  CButtonSheet sheet(&b);
  sheet.SetObjectStore(&store);
  sheet.show();
  Find<QRadioButton>(&sheet, "1152")->click();
  Next(sheet);
  auto* list = Find<QListWidget>(sheet.CustomPage(), "1062");
  ASSERT_EQ(list->count(), 1);
  list->setFocus();
  // The list has one row, so the key selects that row, and the slots are filled without a mouse
  // click.
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(fs::path(b.image_names[2]).filename(), "pick2.png");
  EXPECT_NE(b.state_images[2], nullptr);
  Next(sheet);
  Back(sheet);
  EXPECT_EQ(list->count(), 1);
}

// Three saved buttons, one colour each; each Up picture is 128 x 48 with
// its top-left 64 x 24 in the button's colour and the rest magenta. A row
// shows just that corner. "&Remove" takes the selected row out and the
// pictures then in the slots stay, whether the author chose them from the
// list or through "Browse...": the selection moving to a neighbour chooses
// nothing, and nothing is selected afterwards.
TEST_F(ButtonWizard, RemoveKeepsTheAuthorsPicturesAndRowsShowTheUpPicturesCorner) {
  const QRgb saved[3] = {qRgb(230, 20, 20), qRgb(20, 200, 20), qRgb(20, 20, 230)};
  const QRgb magenta = qRgb(255, 0, 255);
  const QRgb own[3] = {qRgb(250, 200, 0), qRgb(0, 200, 200), qRgb(120, 60, 0)};
  const fs::path images = custom_buttons::ImagesFolder();
  fs::create_directories(images);
  std::vector<CustomButtonEntry> entries(3);
  for (int i = 0; i < 3; ++i) {
    const std::string n = "saved" + std::to_string(i);
    QImage up(128, 48, QImage::Format_RGB32);
    up.fill(magenta);
    // Only the top-left quarter is in the button's colour, so a row that scaled or centred the
    // whole picture would show magenta.
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 64; ++x) up.setPixel(x, y, saved[i]);
    ASSERT_TRUE(up.save(QString::fromStdString((images / (n + "_u.png")).string()), "PNG"));
    QImage plain(64, 24, QImage::Format_RGB32);
    plain.fill(saved[i]);
    ASSERT_TRUE(plain.save(QString::fromStdString((images / (n + "_o.png")).string()), "PNG"));
    ASSERT_TRUE(plain.save(QString::fromStdString((images / (n + "_d.png")).string()), "PNG"));
    entries[i].up = n + "_u.png";
    entries[i].over = n + "_o.png";
    entries[i].down = n + "_d.png";
  }
  std::string own_files[3];
  for (int k = 0; k < 3; ++k) {
    own_files[k] = (dir_ / ("own" + std::to_string(k) + ".png")).string();
    QImage img(64, 24, QImage::Format_RGB32);
    img.fill(own[k]);
    ASSERT_TRUE(img.save(QString::fromStdString(own_files[k]), "PNG"));
  }

  struct Case {
    int row;      // the row chosen, then removed
    bool browse;  // the author's own pictures browsed after choosing it
  } cases[] = {{0, false}, {1, false}, {2, false}, {0, true}, {2, true}};
  bool rows_checked = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << (c.browse ? ", browsed" : ""));
    std::string error;
    // Saved again for each case, since the case before took an entry out of the list on disk.
    ASSERT_TRUE(custom_buttons::Save(custom_buttons::WritableListFile(), entries, &error)) << error;
    object_store store;
    button_object b(0, 1000);
    CButtonSheet sheet(&b);
    sheet.SetObjectStore(&store);
    sheet.show();
    Find<QRadioButton>(&sheet, "1152")->click();
    Next(sheet);
    ASSERT_EQ(sheet.currentId(), kCustomPage);
    CButtonPage4* page = sheet.CustomPage();
    auto* list = Find<QListWidget>(page, "1062");
    ASSERT_EQ(list->count(), 3);

    if (!rows_checked) {
      rows_checked = true;
      QImage shot;
      for (int r = 0; r < 3; ++r) {
        list->scrollToItem(list->item(r));
        // Taken after the scroll, since visualItemRect() gives the place at the current scroll
        // position.
        shot = list->viewport()->grab().toImage();
        const QRect row = list->visualItemRect(list->item(r));
        ASSERT_TRUE(shot.rect().contains(row)) << r;
        EXPECT_EQ(row.height(), 32) << r;
        int corner = 0, rest = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
          for (int x = row.left(); x <= row.right() && x < shot.width(); ++x) {
            corner += shot.pixel(x, y) == saved[r];
            rest += shot.pixel(x, y) == magenta;
          }
        // Exactly 64 x 24 = 1536 matching pixels means the corner is drawn whole, once and
        // unscaled.
        EXPECT_EQ(corner, 64 * 24) << "row " << r;
        EXPECT_EQ(rest, 0) << "row " << r;
        // The picture is centred across the row and starts 4 below its top: 4 + 24 + 4 = 32, the
        // row height. The pixel (63, 23) further on is its last, and the one up and left of the
        // start is outside.
        const QPoint at(row.left() + (row.width() - 64) / 2, row.top() + 4);
        EXPECT_EQ(shot.pixel(at), saved[r]) << "row " << r;
        EXPECT_EQ(shot.pixel(at + QPoint(63, 23)), saved[r]) << "row " << r;
        EXPECT_NE(shot.pixel(at - QPoint(1, 1)), saved[r]) << "row " << r;
      }
      const fs::path shot_file = dir_ / "custom-button-rows.png";
      shot.save(QString::fromStdString(shot_file.string()), "PNG");
      testsupport::keep_artefact(shot_file, "custom-button-rows.png");
    }

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(c.row)).center());
    ASSERT_EQ(fs::path(b.image_names[0]).filename(), entries[c.row].up);
    if (c.browse) {
      int slot = 0;
      AnswerImageDialogs(page, own_files, &slot);
      const char* browse[3] = {"1091", "1092", "1093"};
      for (slot = 0; slot < 3; ++slot) Find<QPushButton>(page, browse[slot])->click();
      ASSERT_EQ(b.image_names[1], own_files[1]);
    }
    // Copies of the three names and picture pointers are taken before the removal, so the
    // comparison afterwards shows that neither was replaced.
    const std::vector<std::string> names(b.image_names.begin(), b.image_names.begin() + 3);
    const std::vector<image_cache_entry*> pictures(b.state_images.begin(), b.state_images.begin() + 3);
    const QRgb over = c.browse ? own[1] : saved[c.row];
    auto* over_box = Find<QWidget>(page, "1101");
    ASSERT_EQ(over_box->grab().toImage().pixel(over_box->width() / 2, over_box->height() / 2), over);

    Find<QPushButton>(page, "1043")->click();
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(std::vector<std::string>(b.image_names.begin(), b.image_names.begin() + 3), names);
    EXPECT_EQ(std::vector<image_cache_entry*>(b.state_images.begin(), b.state_images.begin() + 3), pictures);
    EXPECT_EQ(over_box->grab().toImage().pixel(over_box->width() / 2, over_box->height() / 2), over);
    sheet.reject();

    // The removal stands: the list saved holds the other two, in order.
    std::vector<CustomButtonEntry> left;
    // Read from disk: removing row 1 must leave saved0_u.png and saved2_u.png in that order,
    // though the wizard itself was cancelled.
    ASSERT_TRUE(custom_buttons::Load(custom_buttons::ListFile(), &left, nullptr));
    std::vector<std::string> ups;
    for (const auto& e : left) ups.push_back(e.up);
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
      if (i != c.row) expected.push_back(entries[i].up);
    EXPECT_EQ(ups, expected);
  }
}

// A special button made in the wizard, IF / ELSE / END IF from its action
// page, exported; swf-parser reads one button with its actions.
class SpecialWithIfElse : public PropertyDialogs {
 public:
  object_store* store = nullptr;
  int RunButtonSheet(ButtonDlgData& data, platform::WindowHandle) override {
    CButtonSheet sheet(data.button);
    sheet.SetObjectStore(store);
    // Given before the insert, so that the new IF takes "answer" as its variable and Finish does
    // not refuse it.
    sheet.ActionPage()->SetVariables({"answer"});
    sheet.show();
    sheet.findChild<QRadioButton*>(QStringLiteral("1151"))->click();
    sheet.button(QWizard::NextButton)->click();
    sheet.button(QWizard::NextButton)->click();
    sheet.ActionPage()->OnInsert(ACTION_IF);
    // The IF is still selected after its three rows are added, so PLAY goes directly below it and
    // before ELSE.
    sheet.ActionPage()->OnInsert(ACTION_PLAY);
    sheet.button(QWizard::FinishButton)->click();
    return sheet.result() == QDialog::Accepted ? WIZARD_FINISH : platform::IDCANCEL;
  }
};

TEST_F(ButtonWizard, SpecialButtonWithIfElseExports) {
  ORV_REQUIRE_SWF_PARSER();
  platform::Profile profile(dir_ / "objects.ini");
  set_object_profile(&profile);
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->canvas_rect = movie->screen_rect = movie->capture_rect = {0, 0, 160, 120};
  movie->control_bar_kind = 0;
  movie->track.show_pointer = 0;
  movie->end_ms = 1000;
  // The movie owns the object from add_object() on; the plain pointer is kept for the checks and
  // is valid as long as the movie holds the button.
  auto* button = new button_object(0, 1000);
  button->x1 = 20, button->y1 = 40, button->x2 = 140, button->y2 = 70;
  movie->objects.add_object(ObjectPtr(button));
  SpecialWithIfElse dialogs;
  // The wizard works on the movie's own store, so its pictures belong to the movie that is
  // exported below.
  dialogs.store = &movie->objects;
  PropertyDialogs* old = set_property_dialogs(&dialogs);
  const bool finished = button->edit_properties(0);
  // The service and the profile are taken out before the ASSERT, which would leave the function
  // while they still point to locals.
  set_property_dialogs(old);
  set_object_profile(nullptr);
  ASSERT_TRUE(finished);
  std::vector<int> kinds;
  for (auto& a : button->click.actions) kinds.push_back(a->kind);
  EXPECT_EQ(kinds, (std::vector<int>{ACTION_IF, ACTION_PLAY, ACTION_ELSE, ACTION_END_IF}));
  EXPECT_EQ(button->click.actions.front()->variable, "answer");
  EXPECT_EQ(button->style, BUTTON_STOCK_IMAGES);
  EXPECT_NE(button->state_images[0], nullptr);

  const auto path = dir_ / "wizard-button.swf";
  ASSERT_EQ(ExportProjectAsSwf(*movie, path, 1, nullptr), 1);
  testsupport::keep_artefact(path, "wizard-button.swf");
  EXPECT_EQ(swftest::TagsOfType(swftest::ParseSwf(path), "DefineButton").size(), 1u);
}

}  // namespace
