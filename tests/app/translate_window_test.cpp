// Widget trees, menus and tool bars through the translation table, on Qt's
// offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The application lives from before the first test to after the last, and
// is gone before static destruction (Qt cannot end later than main).
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // No display needed: Qt's offscreen platform, unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes the argument count by reference and keeps using the argument array, so
    // both are members that outlive it.
    app_ = new QApplication(argc_, argv_);
  }
  void TearDown() override { delete app_; }

 private:
  int argc_ = 1;
  // Twelve characters and the final zero. The array is writable because argv is not const.
  char name_[13] = "app_ui_tests";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};
// Runs during static initialization, which only registers the object; its SetUp waits until the
// tests are run. GoogleTest takes ownership and deletes the environment, so it must not be deleted
// here.
const auto* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Built from both ends of the buffer, so the zero bytes between texts stay in the string and
// searches reach past them.
std::string file_text(const fs::path& p) {
  const auto b = testsupport::read_file(p);
  return std::string(b.begin(), b.end());
}

class TranslateWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    // One literal holds source and translation in turn, each ended by a zero byte. The file is in
    // Windows-1252, where \xD6 is "Ö"; the tests expect the UTF-8 form \xC3\x96.
    static const char kGerman[] =
        "Project name:\0Projektname:\0&Open\0\xD6&ffnen\0&Loop\0&Endlos\0&Left\0&Links\0Options\0Optionen\0"
        "Properties\0Eigenschaften\0&File\0&Datei\0&Recent\0&Zuletzt\0E&xit\0&Beenden\0Item\0Eintrag\0";
    // The length comes from sizeof because strlen would stop after "Project name:". Subtracting
    // one drops the zero the compiler adds, while the written one after "Eintrag" stays.
    testsupport::write_file(dir / "german.res", {kGerman, kGerman + sizeof kGerman - 1});
    ASSERT_TRUE(LoadTranslationTable(dir / "german.res"));
  }
  void TearDown() override { CloseTranslationTable(); }
  testsupport::TempDir dir;
};

TEST_F(TranslateWidgets, ADialogsLabelsButtonsAndGroupsAreTranslatedAndEditFieldsAreNot) {
  QDialog dialog;
  dialog.setWindowTitle("Properties");
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel("Project name:");
  auto* project = new QLabel("Holiday trip");  // the user's data
  // Without the mark the label would look like any other program text, and its content would be
  // learned and written to the language file.
  MarkUserText(project);
  auto* edit = new QLineEdit("typed by the user");
  auto* combo = new QComboBox;
  combo->addItem("Item");
  auto* group = new QGroupBox("Options");
  auto* inner = new QVBoxLayout(group);
  auto* loop = new QCheckBox("&Loop");
  auto* left = new QRadioButton("&Left");
  auto* open = new QPushButton("&Open");
  // The table has no entry for this text, so it is shown unchanged, but it is learned and must
  // appear in the saved file.
  auto* unknown = new QPushButton("&Preview");
  inner->addWidget(loop);
  inner->addWidget(left);
  for (QWidget* w : std::initializer_list<QWidget*>{label, project, edit, combo, group, open, unknown})
    layout->addWidget(w);

  TranslateWindow(&dialog);
  EXPECT_EQ(dialog.windowTitle(), "Eigenschaften");
  EXPECT_EQ(label->text(), "Projektname:");
  EXPECT_EQ(group->title(), "Optionen");
  EXPECT_EQ(loop->text(), "&Endlos");
  EXPECT_EQ(left->text(), "&Links");
  EXPECT_EQ(open->text(), QString::fromUtf8("\xC3\x96&ffnen"));
  EXPECT_EQ(unknown->text(), "&Preview");
  EXPECT_EQ(project->text(), "Holiday trip");
  EXPECT_EQ(edit->text(), "typed by the user");
  // The table does translate "Item", so the unchanged text shows that combo box items are skipped,
  // not merely unknown.
  EXPECT_EQ(combo->itemText(0), "Item");

  // The translated mnemonic works: Alt+F presses "Ö&ffnen", Alt+E ticks "&Endlos".
  dialog.show();
  // Qt delivers mnemonics only in the active window, so the test waits for activation before it
  // sends the keys.
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QSignalSpy clicked(open, &QPushButton::clicked);
  QTest::keyClick(&dialog, 'f', Qt::AltModifier);
  QTest::keyClick(&dialog, 'e', Qt::AltModifier);
  // A mnemonic presses its button visibly, releasing it a moment later.
  for (int waited = 0; waited < 2000 && (clicked.count() == 0 || !loop->isChecked()); waited += 20) QTest::qWait(20);
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_TRUE(loop->isChecked());

  // Only the program's texts are learned and written back.
  CloseTranslationTable();
  // The file is read only after closing, because that is when learned texts are written.
  const std::string saved = file_text(dir / "german.res");
  EXPECT_NE(saved.find("&Preview"), std::string::npos);
  for (const char* user : {"Holiday trip", "typed by the user"}) EXPECT_EQ(saved.find(user), std::string::npos) << user;
  ASSERT_TRUE(LoadTranslationTable(dir / "german.res"));
}

// The second pass must look up the remembered source "Project name:". Looking up the shown
// "Projektname:" would find no entry, and the new translation would not appear.
TEST_F(TranslateWidgets, TranslatingAgainStartsFromTheSourceText) {
  QDialog dialog;
  auto* label = new QLabel("Project name:", &dialog);
  TranslateWindow(&dialog);
  ASSERT_EQ(label->text(), "Projektname:");
  // The translator changes the text; the window is translated again.
  for (int i = 0; i < TranslationEntryCount(); ++i)
    if (GetTranslationEntry(i).source == "Project name:") SetTranslation(i, "Name des Projekts:");
  TranslateWindow(&dialog);
  EXPECT_EQ(label->text(), "Name des Projekts:");
  // A text the program sets afterwards is a new source.
  label->setText("Options");
  TranslateWindow(&dialog);
  EXPECT_EQ(label->text(), "Optionen");
}

TEST_F(TranslateWidgets, MenusAndMenuBarsAreTranslatedAllTheWayDownButUserEntriesStay) {
  QMenuBar bar;
  QMenu* file = bar.addMenu("&File");
  QMenu* recent = file->addMenu("&Recent");
  QAction* project = recent->addAction("1 Holiday.mvq");
  MarkUserText(project);
  QMenu* deeper = recent->addMenu("&Open");
  // The same source as the item added directly to the File menu, but two submenus down; one entry
  // must reach both depths.
  QAction* deepest = deeper->addAction("E&xit");
  file->addSeparator();
  QAction* exit = file->addAction("E&xit");

  TranslateMenu(file);
  EXPECT_EQ(recent->title(), "&Zuletzt");
  EXPECT_EQ(exit->text(), "&Beenden");
  EXPECT_EQ(deepest->text(), "&Beenden");
  EXPECT_EQ(project->text(), "1 Holiday.mvq");
  EXPECT_EQ(file->title(), "&File");  // its own title belongs to the bar
  // The menu bar goes through the tool bar function, which translates the titles of its menus.
  TranslateToolbar(&bar);
  EXPECT_EQ(file->title(), "&Datei");
}

// The submenu's title and items are translated, and so is the title of the menu nested in it, but
// not that menu's items. "Item" shows the limit: it becomes "Eintrag" one level down and stays as
// it is two levels down.
TEST_F(TranslateWidgets, PopupMenusTranslateOneLevelOfSubmenus) {
  QMenu popup;
  QMenu* sub = popup.addMenu("&Open");
  QAction* item = sub->addAction("Item");
  QMenu* subsub = sub->addMenu("Options");
  QAction* deep = subsub->addAction("Item");
  TranslatePopupMenu(&popup);
  EXPECT_EQ(sub->title(), QString::fromUtf8("\xC3\x96&ffnen"));
  EXPECT_EQ(item->text(), "Eintrag");
  EXPECT_EQ(subsub->title(), "Optionen");
  EXPECT_EQ(deep->text(), "Item");
}

TEST_F(TranslateWidgets, ToolbarMenuButtonsTranslateUpTo32Items) {
  // The two counts lie on either side of the limit. With 33 items the whole menu stays
  // untranslated, rather than just the item past 32.
  for (int items : {32, 33}) {
    SCOPED_TRACE(items);
    QToolBar bar;
    QAction* button = bar.addAction("&Open");
    // The bar is made the parent because QAction::setMenu does not take ownership; the menu then
    // goes with the bar at the end of each round.
    auto* menu = new QMenu(&bar);
    for (int i = 0; i < items; ++i) menu->addAction("Item");
    button->setMenu(menu);
    TranslateToolbar(&bar);
    // The button's own text is translated in both rounds; the limit applies only to the items of
    // its menu.
    EXPECT_EQ(button->text(), QString::fromUtf8("\xC3\x96&ffnen"));
    const QString expected = items <= 32 ? "Eintrag" : "Item";
    for (QAction* a : menu->actions()) EXPECT_EQ(a->text(), expected);
  }
}

}  // namespace
