// The export dialogs, the colour-table editor and the control-bar dialog on
// the offscreen platform: what they show first, what they store, and when
// OK closes them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>

#include "app/translation.h"
#include "export/ui/color_table_dlg.h"
#include "export/ui/export_avi_dlg.h"
#include "export/ui/export_gif_dlg.h"
#include "export/ui/export_swf_dlg.h"
#include "export/ui/play_bar_dlg.h"
#include "export/ui/swf2exe.h"
#include "imaging/palette.h"
#include "platform/app_folder.h"
#include "platform/profile.h"
#include "platform/video/video_compressor.h"
#include "hang.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder, profile and message recorder, so nothing stored by one dialog
// reaches another test. The application and the current palette are shared by the whole process:
// the first is made once for the suite, the second is reset after each test.
class ExportDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QApplication keeps references to argc and argv for its whole life, so they are static and
    // outlive this function.
    static int argc = 1;
    static char name[] = "export_ui_tests";
    static char* argv[] = {name, nullptr};
    // Qt reads the platform name when the application is made, so it is set before that; a value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) new QApplication(argc, argv);
    platform::set_app_folder(ORV_PROGRAM_DIR);
  }
  // The dialogs change the current palette in place. GifListPointerAndOk expects the Windows table
  // without selecting it first, so it relies on this reset after other tests.
  void TearDown() override { palette_init_current(); }
  // Finds a control by its object name, the number of the control as text. Both the name and the
  // class W must match. The same number can mean different controls in different dialogs: "1005"
  // is the file path in the SWF dialog and the percentage in the control-bar dialog. A missing
  // control is reported with its number, but the test goes on with null.
  template <class W>
  static W* Child(QWidget& dlg, const char* id) {
    W* w = dlg.findChild<W*>(QLatin1String(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  // Must stay before profile_: members are made in the order of declaration, and the profile's
  // path is built from this folder.
  testsupport::TempDir dir_;
  platform::Profile profile_{dir_ / "p.ini"};
  // Stands in for the message boxes: a question is answered with `answer`, and the texts are kept
  // in boxes() in the order they came.
  testsupport::RecordingMessages messages_;
};

}  // namespace

TEST_F(ExportDialogs, SwfFirstUseProfileAndPaletteChoice) {
  ExportSwfDlg dlg(profile_, nullptr, nullptr);
  dlg.data.path = (dir_ / "m.swf").string();
  dlg.LoadControls();
  EXPECT_TRUE(Child<QRadioButton>(dlg, "1028")->isChecked());
  EXPECT_FALSE(Child<QComboBox>(dlg, "1077")->isEnabled()) << "the palette is for the low quality";
  EXPECT_TRUE(Child<QCheckBox>(dlg, "1153")->isChecked());
  EXPECT_EQ(Child<QComboBox>(dlg, "1062")->currentIndex(), 0);
  EXPECT_FALSE(Child<QCheckBox>(dlg, "1158")->isChecked());
  EXPECT_EQ(Child<QComboBox>(dlg, "1077")->count(), 8);
  EXPECT_EQ(Child<QLineEdit>(dlg, "1005")->text().toStdString(), dlg.data.path);

  // click() also emits clicked(), as a user's press does, where setChecked() would only toggle the
  // button.
  Child<QRadioButton>(dlg, "1029")->click();
  EXPECT_TRUE(Child<QComboBox>(dlg, "1077")->isEnabled());
  // A palette chosen is stored and made current at once, even if the
  // dialog is then cancelled.
  dlg.OnPaletteChange(6);
  EXPECT_EQ(profile_.get_int("config", "swf_pal", 0), 6);
  // Three bytes make an entry, so this is byte 231, the red of entry 77. Its value shows that
  // table 6 has really replaced the current one.
  EXPECT_EQ(palette_select("current")[3 * 77], 77);
  dlg.reject();
  EXPECT_EQ(profile_.get_int("config", "swf_pal", 0), 6);
  EXPECT_FALSE(profile_.contains("config", "swf_quality")) << "Cancel stores nothing else";

  // Stored values come back; a bad "swf_ver" reads as the standard compressor.
  profile_.write_int("config", "swf_ver", 5);
  // A new dialog on the same profile. It finds palette 6, which the first dialog stored although
  // it was cancelled, and compressor 5, which is not in the list and so falls back to entry 0.
  ExportSwfDlg again(profile_, nullptr, nullptr);
  again.LoadControls();
  EXPECT_EQ(Child<QComboBox>(again, "1062")->currentIndex(), 0);
  EXPECT_EQ(Child<QComboBox>(again, "1077")->currentIndex(), 6);
}

TEST_F(ExportDialogs, SwfOkAsksForAnExistingFileAndRefusesABadPath) {
  testsupport::write_file(dir_ / "old.swf", {7, 7});
  ExportSwfDlg dlg(profile_, nullptr, nullptr);
  dlg.data.path = (dir_ / "old.swf").string();
  // Set before LoadControls, which carries the fields of data into the controls; SaveControls
  // carries them back.
  dlg.data.auto_stop = 1;
  dlg.LoadControls();
  EXPECT_TRUE(Child<QCheckBox>(dlg, "1149")->isChecked());
  Child<QRadioButton>(dlg, "1039")->setChecked(true);
  Child<QComboBox>(dlg, "1062")->setCurrentIndex(1);
  Child<QCheckBox>(dlg, "1158")->setChecked(true);

  // The answer No makes SaveControls return false. The profile is still without "swf_quality"
  // afterwards, so the question has to come before any storing.
  messages_.answer = platform::IDNO;
  EXPECT_FALSE(dlg.SaveControls());
  ASSERT_EQ(messages_.boxes().size(), 1u);
  EXPECT_EQ(messages_.boxes()[0], (dir_ / "old.swf").string() + " file already exist,overwrite it(Yes/No)?");
  EXPECT_FALSE(profile_.contains("config", "swf_quality"));

  // The same dialog is saved again: the refused attempt has left its controls as they were, so the
  // choices made above are what is now stored.
  messages_.answer = platform::IDYES;
  EXPECT_TRUE(dlg.SaveControls());
  EXPECT_EQ(testsupport::read_file(dir_ / "old.swf"), (std::vector<uint8_t>{7, 7})) << "kept until the export";
  EXPECT_EQ(dlg.data.low_sound, 1);
  EXPECT_EQ(dlg.data.compressor, 1);
  EXPECT_EQ(dlg.data.compress, 1);
  EXPECT_EQ(dlg.data.auto_stop, 1);
  EXPECT_EQ(profile_.get_int("config", "swf_ver", 0), 1);
  EXPECT_EQ(profile_.get_int("config", "swf_zip", 0), 1);

  // The folder "no" was never made, so no file can be created there. The dialog has to refuse the
  // path itself instead of leaving that to the export.
  Child<QLineEdit>(dlg, "1005")->setText(QString::fromStdString((dir_ / "no" / "m.swf").string()));
  EXPECT_FALSE(dlg.SaveControls());
  EXPECT_EQ(messages_.boxes().back(), "Bad file name :" + (dir_ / "no" / "m.swf").string());
}

TEST_F(ExportDialogs, GifListPointerAndOk) {
  // Written before the dialog is made, so that LoadControls finds them as an earlier session would
  // have left them.
  profile_.write_int("config", "gif_pal", 6);
  profile_.write_int("config", "gif_cursor", 0);
  CExportGifDlg dlg(profile_, nullptr);
  dlg.data.path = (dir_ / "m.gif").string();
  dlg.LoadControls();
  EXPECT_EQ(Child<QComboBox>(dlg, "1077")->currentIndex(), 6);
  // 768 bytes are 256 entries of three. Selecting entry 6 in the list while loading must not act
  // like a choice by the user, which in the SWF dialog makes the palette current at once.
  EXPECT_EQ(std::memcmp(palette_select("current"), windows_palette_table(), 768), 0)
      << "opening does not change the palette";
  EXPECT_FALSE(Child<QCheckBox>(dlg, "1232")->isChecked());
  Child<QCheckBox>(dlg, "1232")->setChecked(true);
  EXPECT_TRUE(dlg.SaveControls());
  EXPECT_EQ(dlg.data.pointer, 1);
  EXPECT_EQ(profile_.get_int("config", "gif_cursor", 0), 1);
  EXPECT_FALSE(fs::exists(dir_ / "m.gif")) << "the check leaves no file";
}

TEST_F(ExportDialogs, AviListQualityAndSelectionOutOfRange) {
  profile_.write_int("config", "avi_sel", 40);
  profile_.write_int("config", "avi_quality", 75);
  int waiting = 0;
  ExportAviDlg dlg(profile_, nullptr);
  // Showing adds 1 and hiding adds 10, so the sum 11 means one of each; a window shown but never
  // hidden would leave 1.
  dlg.waiting_window = [&](bool on) { waiting += on ? 1 : 10; };
  dlg.data.path = (dir_ / "m.avi").string();
  dlg.LoadControls();
  EXPECT_EQ(waiting, 11) << "the message window shows while the list is made";
  auto* list = Child<QComboBox>(dlg, "1056");
  // The test stops here if the list is too short, because entry 1 is selected further down.
  ASSERT_GE(list->count(), 2);
  EXPECT_EQ(list->itemText(0), "Uncompressed RGB");
  EXPECT_EQ(list->currentIndex(), 0) << "an entry past the list selects the first";
  // Both buttons are off while the uncompressed entry is selected.
  EXPECT_FALSE(Child<QPushButton>(dlg, "1057")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(dlg, "1076")->isEnabled());
  auto* quality = Child<QSpinBox>(dlg, "1240");
  EXPECT_EQ(quality->value(), 75);
  // The spin box limits the value to its own range, so 250 becomes 100, and 100 is what
  // SaveControls stores below.
  quality->setValue(250);
  EXPECT_EQ(quality->value(), 100);
  list->setCurrentIndex(1);
  // The file now exists, so SaveControls asks about it and needs the answer Yes to go on.
  testsupport::write_file(dir_ / "m.avi", {1});
  messages_.answer = platform::IDYES;
  EXPECT_TRUE(dlg.SaveControls());
  EXPECT_TRUE(fs::exists(dir_ / "m.avi")) << "Yes deletes nothing before the export";
  EXPECT_EQ(dlg.data.compressor.handler, platform::video::kMotionJpeg);
  EXPECT_EQ(dlg.data.quality, 100);
  EXPECT_EQ(profile_.get_int("config", "avi_sel", 0), 1);
  EXPECT_EQ(profile_.get_int("config", "avi_quality", 0), 100);
}

TEST_F(ExportDialogs, ColourTableEditsAndCancelPutsThePaletteBack) {
  // Has to come before the dialog is made: this is the table that Cancel is expected to put back
  // at the end.
  palette_select("windows");
  CColorTableDlg dlg(nullptr);
  ColorTableSwatches* swatches = dlg.Swatches();
  const int cell = swatches->CellSize();
  ASSERT_GT(cell, 0);
  // Takes the place of the colour picker; returning true means that a colour was chosen.
  swatches->choose_colour = [](int, uint8_t rgb[3]) {
    rgb[0] = 1, rgb[1] = 2, rgb[2] = 3;
    return true;
  };
  // The swatch of entry 17 (row 1, column 1) is picked and given a colour.
  QTest::mouseClick(swatches, Qt::LeftButton, {}, QPoint(1 + cell + cell / 2, 1 + cell + cell / 2));
  // Sixteen swatches make a row, after a margin of one pixel. With cells of 12 pixels the click is
  // at 1 + 12 + 6 = 19, and (19 - 1) / 12 = 1 for both row and column, so the entry is 1 * 16 + 1
  // = 17.
  EXPECT_EQ(swatches->selected(), 17);
  // Byte 53 is the blue of entry 17. The edit is already in the current palette, before OK.
  EXPECT_EQ(palette_select("current")[17 * 3 + 2], 3);
  // The last pixel of the widget lies outside the swatches, so pressing there clears the
  // selection.
  QTest::mousePress(swatches, Qt::LeftButton, {}, QPoint(swatches->width() - 1, swatches->height() - 1));
  EXPECT_EQ(swatches->selected(), ColorTableSwatches::kNone);
  // Choosing a whole table replaces the current palette, the edit of entry 17 included.
  dlg.OnTableChange(1);
  EXPECT_EQ(std::memcmp(palette_select("current"), mac_palette_table(), 768), 0);
  dlg.reject();
  EXPECT_EQ(std::memcmp(palette_select("current"), windows_palette_table(), 768), 0);

  // The second dialog starts from the Windows table that Cancel has just put back, and shows that
  // OK keeps an edit.
  CColorTableDlg kept(nullptr);
  kept.Swatches()->choose_colour = [](int, uint8_t rgb[3]) {
    rgb[0] = rgb[1] = rgb[2] = 9;
    return true;
  };
  // The point (2, 2) is just past the margin, inside the swatch of entry 0.
  QTest::mouseClick(kept.Swatches(), Qt::LeftButton, {}, QPoint(2, 2));
  kept.accept();
  EXPECT_EQ(palette_select("current")[0], 9);
}

namespace {

// Chooses `path` in the next file dialog once it is open (and notes that it
// was one, of the mode asked for).
void ChooseInNextFileDialog(const fs::path& path, QFileDialog::AcceptMode mode, bool* seen) {
  // Call this before the click that opens the dialog. The click returns only when the modal dialog
  // has closed, so the choice has to be made by a timer that fires inside the dialog's own event
  // loop.
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  // The path is captured by value because this function has returned by the time the timer fires.
  // `seen` is a pointer to the caller's variable, which must live until the dialog is closed.
  QObject::connect(timer, &QTimer::timeout, [timer, path, mode, seen] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // No file dialog is open yet, so the timer keeps running and looks again 10 ms later.
    if (!dialog) return;
    // Stopped before the dialog is accepted, so that a further tick cannot accept it twice. The
    // timer is inside its own signal here, hence deleteLater() instead of delete.
    timer->stop();
    timer->deleteLater();
    *seen = dialog->acceptMode() == mode;
    dialog->selectFile(QString::fromStdString(path.string()));
    // QFileDialog::accept() is protected, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  timer->start();
}

}  // namespace

// "Save..." writes the edited table to the file chosen (the ".act" added),
// "Load..." reads it back into the current palette after another table was
// chosen: the edited entry and the rest come back as they were.
TEST_F(ExportDialogs, ColourTableSavedAndLoadedBack) {
  palette_select("windows");
  CColorTableDlg dlg(nullptr);
  dlg.show();
  ColorTableSwatches* swatches = dlg.Swatches();
  const int cell = swatches->CellSize();
  ASSERT_GT(cell, 0);
  // Three different values, so that channels swapped while saving, loading or drawing would be
  // noticed.
  swatches->choose_colour = [](int, uint8_t rgb[3]) {
    rgb[0] = 0x12, rgb[1] = 0x34, rgb[2] = 0x56;
    return true;
  };
  // Entry 255, the last swatch.
  QTest::mouseClick(swatches, Qt::LeftButton, {}, QPoint(1 + cell * 15 + cell / 2, 1 + cell * 15 + cell / 2));
  ASSERT_EQ(swatches->selected(), 255);
  // A copy, because the current palette is replaced below and the file and the loaded table are
  // compared with its state at this moment.
  std::vector<uint8_t> edited(palette_select("current"), palette_select("current") + 768);
  ASSERT_EQ(edited[255 * 3], 0x12);

  bool seen = false;
  // The name is given without an extension; the file is then expected as "edited.act".
  ChooseInNextFileDialog(dir_ / "edited", QFileDialog::AcceptSave, &seen);
  Child<QPushButton>(dlg, "1080")->click();
  EXPECT_TRUE(seen) << "no save dialog";
  const fs::path file = dir_ / "edited.act";
  ASSERT_TRUE(fs::exists(file));
  // The file holds exactly the 768 bytes of the table, with nothing before or after them.
  EXPECT_EQ(testsupport::read_file(file), edited);

  // Another table, then the file again.
  dlg.OnTableChange(1);
  // Makes sure the table really differs before loading; otherwise the comparison after "Load..."
  // would prove nothing.
  ASSERT_NE(std::memcmp(palette_select("current"), edited.data(), 768), 0);
  // Cleared so that the save dialog seen earlier does not count for the open dialog.
  seen = false;
  ChooseInNextFileDialog(file, QFileDialog::AcceptOpen, &seen);
  Child<QPushButton>(dlg, "1081")->click();
  EXPECT_TRUE(seen) << "no open dialog";
  EXPECT_EQ(std::memcmp(palette_select("current"), edited.data(), 768), 0);
  // The swatches show what was loaded.
  const QImage shown = swatches->grab().toImage();
  // The middle of the last swatch, in column 15 and row 15. The mask drops the alpha byte, leaving
  // red, green and blue as 0x123456.
  EXPECT_EQ(QColor(shown.pixel(1 + cell * 15 + cell / 2, 1 + cell * 15 + cell / 2)).rgb() & 0xFFFFFF, 0x123456u);
  dlg.accept();
  EXPECT_EQ(std::memcmp(palette_select("current"), edited.data(), 768), 0) << "OK keeps the loaded table";
}

TEST_F(ExportDialogs, ControlBarStylesLoadingScreenAndCancel) {
  std::vector<std::pair<int, bool>> shown;
  CPlayBarDlg dlg(nullptr);
  dlg.style = 7;
  // Zero means no loading screen, so the box "1299" starts unchecked.
  dlg.percentage = 0;
  dlg.preview = [&](int style, bool chosen) { shown.emplace_back(style, chosen); };
  dlg.LoadControls();
  auto* list = Child<QComboBox>(dlg, "1062");
  EXPECT_EQ(list->currentIndex(), 3) << "kind 7 shows style 3";
  EXPECT_FALSE(dlg.StyleImage(2).isNull()) << "our style pictures are in the program folder";
  {
    // Closed, the list shows the chosen style's picture, not its text.
    list->resize(list->sizeHint());
    // Both images are brought to the same format, so that pixel values can be compared exactly.
    const QImage closed = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage picture = dlg.StyleImage(3).convertToFormat(QImage::Format_RGB32);
    bool found = false;
    // The style's frame decides where the picture sits in the list, so each offset is tried until
    // one fits. The picture may be up to two rows taller than the list: the samples stay at least
    // four rows from its edges and can still all lie inside.
    for (int oy = 0; oy + picture.height() <= closed.height() + 2 && !found; ++oy)
      for (int ox = 0; ox < 24 && !found; ++ox) {
        // Each offset counts as a match until one sample differs. The samples are 16 columns, x =
        // 4, 13 and so on to 139, in three rows, 48 points in all.
        found = true;
        for (int x = 4; x < 140 && found; x += 9)
          for (int y : {4, picture.height() / 2, picture.height() - 5})
            if (oy + y >= closed.height() || closed.pixel(ox + x, oy + y) != picture.pixel(x, y)) found = false;
      }
    EXPECT_TRUE(found) << "the style picture is not in the closed list";
  }
  auto* box = Child<QCheckBox>(dlg, "1299");
  auto* percent = Child<QLineEdit>(dlg, "1005");
  EXPECT_FALSE(box->isChecked());
  // Checking the box while the percentage is 0 fills in 20 as the starting value.
  box->click();
  EXPECT_EQ(percent->text(), "20");
  EXPECT_TRUE(percent->isEnabled());
  dlg.OnStyleChange(0);
  EXPECT_FALSE(percent->isEnabled());
  EXPECT_TRUE(box->isChecked()) << "the box stays as it was";
  dlg.reject();
  // Only these two calls are expected, so loading the controls and clicking the box must not call
  // the preview. Cancel reports 3, the list entry, not the kind 7 that was set.
  EXPECT_EQ(shown, (std::vector<std::pair<int, bool>>{{0, true}, {3, false}}))
      << "a style chosen in the list, then the old style put back by Cancel";

  CPlayBarDlg ok(nullptr);
  ok.style = 2;
  ok.percentage = 35;
  ok.LoadControls();
  auto* ok_box = Child<QCheckBox>(ok, "1299");
  EXPECT_TRUE(ok_box->isChecked());
  // Unchecking the box stores the percentage as 0, although the dialog was opened with 35.
  ok_box->click();
  EXPECT_TRUE(ok.SaveControls());
  EXPECT_EQ(ok.percentage, 0);
  EXPECT_EQ(ok.style, 2);
  ok_box->click();
  // One above the highest percentage; with the box checked again the value counts and OK is
  // refused.
  Child<QLineEdit>(ok, "1005")->setText("101");
  EXPECT_FALSE(ok.SaveControls());
}

TEST_F(ExportDialogs, SwfToExeOpensWithTheProfileAndFillsFromAChosenMovie) {
  CSwf2exe dlg(profile_, nullptr);
  dlg.LoadControls();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Convert SWF to EXE"));
  const std::pair<const char*, bool> first_use[] = {
      {"1149", false}, {"1158", true}, {"1159", true}, {"1160", true}, {"1163", true}};
  for (const auto& [id, checked] : first_use) EXPECT_EQ(Child<QCheckBox>(dlg, id)->isChecked(), checked) << id;

  // The first dialog has already loaded its controls; only one made after these writes shows them.
  profile_.write_int("config", "swf2exe_fullscreen", 1);
  profile_.write_int("config", "swf2exe_loop", 0);
  CSwf2exe again(profile_, nullptr);
  again.LoadControls();
  EXPECT_TRUE(Child<QCheckBox>(again, "1149")->isChecked());
  EXPECT_FALSE(Child<QCheckBox>(again, "1160")->isChecked());

  // Choosing a movie fills two fields: the program path, with the extension replaced by ".exe",
  // and the caption, with the file name. A name without extension, as below, gets ".exe" added.
  again.SwfChosen("/movies/intro.swf");
  EXPECT_EQ(Child<QLineEdit>(again, "1223")->text(), QStringLiteral("/movies/intro.exe"));
  EXPECT_EQ(Child<QLineEdit>(again, "1007")->text(), QStringLiteral("intro.swf"));
  again.SwfChosen("/movies/intro");
  EXPECT_EQ(Child<QLineEdit>(again, "1223")->text(), QStringLiteral("/movies/intro.exe"));

  // The caption field keeps at most 253 bytes, cut at a whole character.
  QLineEdit* caption = Child<QLineEdit>(again, "1007");
  // The accented letter takes two bytes in UTF-8, so 252 + 2 = 254 would pass the limit of 253.
  // The whole letter is dropped, and with it the text that follows, which leaves 252 bytes.
  caption->setText(QString(252, QLatin1Char('a')) + QString::fromUtf8("\xC3\xA9xyz"));
  EXPECT_EQ(caption->text(), QString(252, QLatin1Char('a')));
}

TEST_F(ExportDialogs, SwfToExeOkConvertsATypedPathAndOffersToRunIt) {
  const fs::path player = ORV_EXE_PLAYER;
  if (!fs::exists(player)) GTEST_SKIP() << "no player built (MinGW-w64 not installed)";
  // Any SWF will do: a minimal one (header, stage, rate, count, End).
  const std::vector<uint8_t> swf = {'F', 'W', 'S', 6, 21, 0, 0, 0, 0x28, 0, 0, 0, 0, 0x0C, 0, 1, 0, 0, 0, 0, 0};
  testsupport::write_file(dir_ / "typed.swf", swf);
  CSwf2exe dlg(profile_, nullptr);
  dlg.player = player;
  std::vector<std::string> ran;
  // Only records the path, so the test never starts the program it has made.
  dlg.run = [&ran](const std::string& exe) { ran.push_back(exe); };
  dlg.LoadControls();

  // Empty fields keep the dialog open and store nothing.
  EXPECT_FALSE(dlg.OnOk());
  Child<QLineEdit>(dlg, "1005")->setText(QString::fromStdString((dir_ / "typed.swf").string()));
  // The movie is given but the program path is still empty, so OK does nothing yet and shows no
  // message either.
  EXPECT_FALSE(dlg.OnOk());
  EXPECT_FALSE(profile_.contains("config", "swf2exe_play"));
  EXPECT_TRUE(messages_.boxes().empty());

  const fs::path exe = dir_ / "typed.exe";
  Child<QLineEdit>(dlg, "1223")->setText(QString::fromStdString(exe.string()));
  Child<QLineEdit>(dlg, "1007")->setText(QStringLiteral("Demo"));
  Child<QCheckBox>(dlg, "1158")->setChecked(false);
  // No only declines to run the program: the conversion is already done and OnOk still returns
  // true.
  messages_.answer = platform::IDNO;
  EXPECT_TRUE(dlg.OnOk());
  ASSERT_EQ(messages_.boxes().size(), 1u);
  EXPECT_EQ(messages_.boxes()[0], "Run this executable file? (Yes/No)");
  EXPECT_TRUE(ran.empty());
  // The default -1 is neither of the stored values, so a key that was not written fails the check.
  EXPECT_EQ(profile_.get_int("config", "swf2exe_showmenu", -1), 0);
  EXPECT_EQ(profile_.get_int("config", "swf2exe_100", -1), 1);
  const std::vector<uint8_t> made = testsupport::read_file(exe);
  EXPECT_GT(made.size(), testsupport::read_file(player).size());
  EXPECT_EQ(testsupport::read_file(dir_ / "typed.swf"), swf);

  // Again, over the program made before: it is replaced without a question
  // (a file of other bytes there becomes the new program).
  testsupport::write_file(exe, std::vector<uint8_t>{'o', 'l', 'd'});
  messages_.answer = platform::IDYES;
  // Counted beforehand, so that exactly one new box, the offer to run, shows that no question
  // about overwriting came up.
  const size_t boxes = messages_.boxes().size();
  EXPECT_TRUE(dlg.OnOk());
  ASSERT_EQ(messages_.boxes().size(), boxes + 1);
  EXPECT_EQ(messages_.boxes().back(), "Run this executable file? (Yes/No)");
  // The same player, movie and settings give the same bytes again, so nothing of the old file is
  // left.
  EXPECT_EQ(testsupport::read_file(exe), made);
  // One entry: the first OK was answered with No and ran nothing.
  EXPECT_EQ(ran, std::vector<std::string>{exe.string()});

  // The movie itself as the program file: refused with a message.
  Child<QLineEdit>(dlg, "1223")->setText(QString::fromStdString((dir_ / "typed.swf").string()));
  EXPECT_FALSE(dlg.OnOk());
  EXPECT_EQ(messages_.boxes().back(), "The EXE file must not be the SWF file itself.");
  EXPECT_EQ(testsupport::read_file(dir_ / "typed.swf"), swf);
}

// OK and Cancel of every export dialog carry their mnemonics, in English and
// in the language file's words, and Alt+C closes the dialog as Cancel does.
TEST_F(ExportDialogs, OkAndCancelKeepTheirMnemonicsInEveryLanguage) {
  // Each function makes its dialog only when called, after the language has been loaded, so the
  // texts are built in that language. The temporary dialog lives until DoModal returns.
  const std::vector<std::pair<const char*, std::function<int()>>> dialogs = {
      {"Export SWF", [&] { return ExportSwfDlg(profile_, nullptr, nullptr).DoModal(); }},
      {"Export GIF", [&] { return CExportGifDlg(profile_, nullptr).DoModal(); }},
      {"Export AVI", [&] { return ExportAviDlg(profile_, nullptr).DoModal(); }},
      {"Control bar", [&] { return CPlayBarDlg(nullptr).DoModal(); }},
      {"Color Table", [&] { return CColorTableDlg(nullptr).DoModal(); }},
      {"Convert SWF to EXE", [&] { return CSwf2exe(profile_, nullptr).DoModal(); }},
  };
  struct Language {
    const char* file;  // none: the built-in English
    std::string ok, cancel;
  } languages[] = {{nullptr, "&OK", "&Cancel"}, {"german.res", "&OK", "&Abbrechen"}};
  for (const Language& language : languages) {
    if (language.file) {
      ASSERT_TRUE(LoadTranslationTable(testsupport::source_dir() / "data" / language.file, dir_ / language.file));
    }
    for (const auto& [name, run] : dialogs) {
      SCOPED_TRACE(std::string(name) + (language.file ? " in " + std::string(language.file) : ""));
      // Filled by the timer's function while the dialog is open and compared after it has closed.
      QString ok, cancel;
      // Set up before run(), which blocks until the dialog is closed; the function therefore runs
      // in the dialog's event loop.
      QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        // Should the key not reach the button, the dialog still closes
        // (as a failure) instead of holding the test.
        QTimer::singleShot(testsupport::kHang, dlg, [dlg] { dlg->done(42); });
        // The buttons are named by their command numbers, "1" for OK and "2" for Cancel.
        if (auto* b = dlg->findChild<QPushButton*>(QStringLiteral("1"))) ok = b->text();
        if (auto* b = dlg->findChild<QPushButton*>(QStringLiteral("2"))) cancel = b->text();
        // The mnemonic of the translated Cancel, whichever letter it marks.
        const int amp = cancel.indexOf('&');
        // Covers a text without "&", where the index is -1, and one that ends with it. For
        // "&Abbrechen" the index is 0 and the key is the letter at 1, "A".
        if (amp < 0 || amp + 1 >= cancel.size()) {
          dlg->done(42);  // no mnemonic to press
          return;
        }
        // Qt's key codes for the letters A to Z are those of the capital letters.
        const QChar key = cancel.at(amp + 1).toUpper();
        // Through the window, as the system delivers keys, so the shortcut
        // map sees it.
        dlg->activateWindow();
        // Shortcuts work only in the active window, so the dialog is made active before the key is
        // sent.
        QApplication::setActiveWindow(dlg);
        QTest::keyClick(dlg->windowHandle(), Qt::Key(key.unicode()), Qt::AltModifier);
      });
      const int result = run();
      EXPECT_EQ(ok.toStdString(), language.ok);
      EXPECT_EQ(cancel.toStdString(), language.cancel);
      // The emergency exits close the dialog with 42, which is not IDCANCEL, so a key that had no
      // effect fails here.
      EXPECT_EQ(result, platform::IDCANCEL) << "Alt plus the mnemonic pressed Cancel";
    }
    // The table serves the whole process; left open, it would give the tests that follow German
    // texts.
    if (language.file) CloseTranslationTable();
  }
}
