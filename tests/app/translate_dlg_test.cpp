// The translator's editor through its controls, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>
#include <set>

#include "app/build_info.h"
#include "app/translation.h"
#include "app/ui/translate_dlg.h"
#include "res/menus.h"
#include "res/resources.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using Table = std::map<std::string, std::string>;

// A dialog that no test ever shows: its texts still reach the table.
class NeverShownDlg : public QDialog {
 public:
  // The dialog holds one text of each kind the editor may meet. The caption, label and check box
  // texts are program texts and must be listed; the line edit's content stands for user data and
  // must stay out.
  explicit NeverShownDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Never shown caption");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Never shown label"));
    layout->addWidget(new QCheckBox("Never shown &option"));
    layout->addWidget(new QLineEdit("user text in an edit"));
  }
};
// A plain function, because the dialog resource registered in SetUp takes its address.
QWidget* MakeNeverShown(QWidget* parent) { return new NeverShownDlg(parent); }

// Reads the loaded table itself, not the dialog. A deleted entry keeps its index but is no longer
// present, so the walk runs on the index check and skips such gaps instead of stopping at the
// first one.
Table TableNow() {
  Table t;
  for (int i = 0; TranslationIndexValid(i); ++i)
    if (auto e = GetTranslationEntry(i); e.present) t[e.source] = e.translation;
  return t;
}

// The counterpart of TableNow for what the user sees: column 0 is the source, column 1 the
// translation. Both return the same map type, so list and table can be compared directly.
Table ListNow(QTreeWidget* list) {
  Table t;
  for (int r = 0; r < list->topLevelItemCount(); ++r)
    t[list->topLevelItem(r)->text(0).toStdString()] = list->topLevelItem(r)->text(1).toStdString();
  return t;
}

// Returns -1 when no row has this source, which the delete test uses to prove a row is gone.
int RowOf(QTreeWidget* list, const std::string& source) {
  for (int r = 0; r < list->topLevelItemCount(); ++r)
    if (list->topLevelItem(r)->text(0).toStdString() == source) return r;
  return -1;
}

// The row must exist, since topLevelItem returns null outside the range. Scrolling comes first
// because visualItemRect is in viewport coordinates: the centre of a row scrolled out of view lies
// outside the viewport, and the click would miss it.
void ClickRow(QTreeWidget* list, int row) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  list->scrollToItem(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Walks the menu tree depth first, adding submenu captions as well as those of the items below
// them. Nodes with a null or empty caption add nothing, but their children are still visited.
void CollectMenuTexts(const std::vector<MenuNode>& nodes, std::set<std::string>& out) {
  for (const MenuNode& n : nodes) {
    if (n.caption && *n.caption) out.insert(n.caption);
    CollectMenuTexts(n.children, out);
  }
}

// Writes each pair as source, zero byte, translation, zero byte. The pair "zz hello" and "Hallo"
// becomes 8 + 1 + 5 + 1 = 15 bytes. An empty translation would still need its zero byte, or the
// pairs after it would shift.
void WriteTable(const fs::path& path, const Table& table) {
  std::vector<uint8_t> bytes;
  for (const auto& [s, t] : table) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), t.begin(), t.end());
    bytes.push_back(0);
  }
  testsupport::write_file(path, bytes);
}

// Gives each test a temporary program folder with a five-entry language file, loaded into the
// table that the whole process shares. The common "zz" prefix keeps the five rows together in the
// byte-sorted list; the delete test counts on this when "zz delta" moves up into the row of "zz
// charlie".
class TranslateDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDialogResource({9001, "never-shown", &MakeNeverShown});
    fs::create_directories(dir / "prog");
    WriteTable(dir / "prog" / "lang.res", {{"zz alpha", "Alpha-T"},
                                          {"zz bravo", "Bravo-T"},
                                          {"zz charlie", "Charlie-T"},
                                          {"zz delta", "Delta-T"},
                                          {"zz echo", "Echo-T"}});
    ASSERT_TRUE(LoadTranslationTable(dir / "prog" / "lang.res"));
  }
  // Closing may write the file back, so it happens here, while the temporary folder still exists;
  // the fixture's members are destroyed only after TearDown.
  void TearDown() override { CloseTranslationTable(); }
  // Replaces the dialog's question and message boxes with callbacks that record the text, so no
  // modal box can block a test. The callback reads the answer when the question comes, so a test
  // can switch between Yes and No while the dialog stays open.
  std::unique_ptr<CTranslateDlg> Open() {
    auto dlg = std::make_unique<CTranslateDlg>(nullptr, dir / "prog");
    dlg->ask = [this](const QString& q) {
      questions.push_back(q.toStdString());
      return answer;
    };
    dlg->tell = [this](const QString& m) { messages.push_back(m.toStdString()); };
    dlg->show();
    return dlg;
  }
  // Selecting the old text first makes the keys replace it rather than add to it. Real key events
  // are used so that the editor sees the change as typing.
  void Type(CTranslateDlg& dlg, const QString& text) {
    dlg.translation_edit()->selectAll();
    QTest::keyClicks(dlg.translation_edit(), text);
  }
  // Buttons are found by object name, so 1076 looks for "button1076". An unknown id gives null,
  // which must not be passed on to a click.
  QPushButton* Button(CTranslateDlg& dlg, int id) {
    return dlg.findChild<QPushButton*>(QStringLiteral("button%1").arg(id));
  }
  testsupport::TempDir dir;
  bool answer = true;
  std::vector<std::string> questions, messages;
};

TEST_F(TranslateDlgTest, AnEmptyTableListsEveryMenuStringAndDialogTextAndSaveReadsBackEqual) {
  // The fixture's table has to go first, so that the list can hold only what the editor gathers
  // itself. The file empty.res does not exist yet; loading creates it and succeeds.
  CloseTranslationTable();
  ASSERT_TRUE(LoadTranslationTable(dir / "empty.res"));
  auto dlg = Open();
  const Table listed = ListNow(dlg->list());
  // The check runs one way: each expected text must be listed, but the list may hold more. The set
  // also names three texts of the translator dialog itself.
  std::set<std::string> expected{"Never shown caption", "Never shown label", "Never shown &option", "Translate",
                                 "&Delete", "Sa&ve..."};
  for (int id : MenuResourceIds()) CollectMenuTexts(*MenuResource(id), expected);
  for (const StringResource& s : StringResources()) expected.insert(s.text);
  for (const std::string& text : expected) EXPECT_TRUE(listed.count(text)) << text;
  EXPECT_FALSE(listed.count("user text in an edit"));
  for (const auto& [source, translation] : listed) EXPECT_EQ(translation, "") << source;
  // Sorted by bytes, row 0 current with its texts in the edits.
  for (int r = 1; r < dlg->list()->topLevelItemCount(); ++r)
    EXPECT_LE(dlg->list()->topLevelItem(r - 1)->text(0).toStdString(),
              dlg->list()->topLevelItem(r)->text(0).toStdString());
  EXPECT_EQ(dlg->current_row(), 0);
  EXPECT_EQ(dlg->source_edit()->toPlainText(), dlg->list()->topLevelItem(0)->text(0));

  // A translation typed, then saved under another name.
  ClickRow(dlg->list(), RowOf(dlg->list(), "&File"));
  Type(*dlg, "&Datei");
  dlg->choose_save_path = [this] { return QString::fromStdString((dir / "saved.res").string()); };
  // The typed text has not been stored by a row change yet, so saving must first take it from the
  // edit. The table read on the next line shows whether it did.
  QTest::mouseClick(Button(*dlg, 1091), Qt::LeftButton);
  const Table before = TableNow();
  EXPECT_EQ(before.at("&File"), "&Datei");
  // The table is closed and loaded from the saved file, so the comparison is with what reached the
  // disk and not with what was still in memory.
  CloseTranslationTable();
  ASSERT_TRUE(LoadTranslationTable(dir / "saved.res"));
  EXPECT_EQ(TableNow(), before);
  EXPECT_EQ(ListNow(dlg->list()).size(), before.size());
}

// The string table reaches the editor as the program shows its texts: the
// close question whole, the pause key's prompt, the program's title (the
// caption of every message box) and the title the frame is given; nothing
// cut short of them.
TEST_F(TranslateDlgTest, TheHarvestedStringTableHoldsTheProgramsTextsWhole) {
  CloseTranslationTable();
  ASSERT_TRUE(LoadTranslationTable(dir / "empty.res"));
  auto dlg = Open();
  const Table listed = ListNow(dlg->list());
  // Each row pairs a string id with the exact text the program should show for it.
  const struct {
    int id;
    std::string text;
  } rows[] = {
      {128, AppTitle()},
      {61217, "[%s] - " + AppTitle()},
      {61224, "Press the key combination that will pause and resume video capture"},
      {61238, "Save changes to Orvanto document \"%s\" before closing?"},
  };
  for (const auto& r : rows) {
    const char* table_text = StringResourceText(r.id);
    // A missing id gives null, which std::string cannot be built from; "(none)" turns that case
    // into a readable failure.
    EXPECT_EQ(table_text ? std::string(table_text) : std::string("(none)"), r.text) << r.id;
    EXPECT_TRUE(listed.count(r.text)) << r.text;
  }
  // Fails for a listed source that is a proper prefix of an expected text and longer than eight
  // bytes. "Press the key" (13 bytes) would fail, while a short word such as "Save" passes, since
  // it may be an entry of its own.
  for (const auto& [source, translation] : listed)
    for (const auto& r : rows)
      EXPECT_FALSE(source != r.text && r.text.rfind(source, 0) == 0 && source.size() > 8)
          << "\"" << source << "\" is \"" << r.text << "\" cut short";
}

TEST_F(TranslateDlgTest, ATypedTranslationIsStoredOnRowChangeEnterAndEsc) {
  struct Case {
    const char* how;
    const char* entry;
    // The code the dialog should close with, or -1 when the case only changes the row. Rejected is
    // 0 and Accepted is 1, so -1 cannot be mistaken for either.
    int result;
  };
  // The cases share one table but use a fresh dialog and a different entry each, so a text stored
  // by one case cannot satisfy the next.
  for (const Case& c : {Case{"row change", "zz alpha", -1}, Case{"enter", "zz bravo", QDialog::Accepted},
                        Case{"esc", "zz charlie", QDialog::Rejected}}) {
    SCOPED_TRACE(c.how);
    auto dlg = Open();
    ClickRow(dlg->list(), RowOf(dlg->list(), c.entry));
    ASSERT_EQ(dlg->source_edit()->toPlainText().toStdString(), c.entry);
    Type(*dlg, QString("typed ") + c.how);
    if (c.result < 0)
      ClickRow(dlg->list(), RowOf(dlg->list(), "zz echo"));
    else
      QTest::keyClick(dlg->translation_edit(), c.result == QDialog::Accepted ? Qt::Key_Return : Qt::Key_Escape);
    if (c.result >= 0) {
      EXPECT_FALSE(dlg->isVisible());
      EXPECT_EQ(dlg->result(), c.result);
    }
    // Esc stores the text too: the rejected result closes the dialog but does not discard the
    // typing.
    EXPECT_EQ(TableNow().at(c.entry), std::string("typed ") + c.how);
    // "zz echo" is the row clicked to leave the first entry. The text must go to the row being
    // left, not to the one arrived at.
    EXPECT_EQ(TableNow().at("zz echo"), "Echo-T");
    EXPECT_TRUE(TranslationTableChanged());
  }
}

TEST_F(TranslateDlgTest, DeleteAndClearLeaveNoStaleTextForAnotherEntry) {
  {
    auto dlg = Open();
    ClickRow(dlg->list(), RowOf(dlg->list(), "zz charlie"));
    // This text is still only in the edit when its entry is deleted. It must be dropped with the
    // entry, or the next row change would store it in "zz delta".
    Type(*dlg, "stale");
    QTest::mouseClick(Button(*dlg, 1076), Qt::LeftButton);
    EXPECT_EQ(RowOf(dlg->list(), "zz charlie"), -1);
    // The edits now show the row that took its place.
    EXPECT_EQ(dlg->source_edit()->toPlainText(), "zz delta");
    EXPECT_EQ(dlg->translation_edit()->toPlainText(), "Delta-T");
    // Leaving the row is the moment at which a leftover text would be stored, so the table is read
    // only afterwards.
    ClickRow(dlg->list(), RowOf(dlg->list(), "zz alpha"));
    Table t = TableNow();
    EXPECT_EQ(t.count("zz charlie"), 0u);
    EXPECT_EQ(t.at("zz delta"), "Delta-T");
    EXPECT_EQ(t.at("zz bravo"), "Bravo-T");

    // Deleting the last row makes row 0 current.
    const int last = dlg->list()->topLevelItemCount() - 1;
    ClickRow(dlg->list(), last);
    QTest::mouseClick(Button(*dlg, 1076), Qt::LeftButton);
    EXPECT_EQ(dlg->current_row(), 0);
    EXPECT_EQ(dlg->source_edit()->toPlainText(), dlg->list()->topLevelItem(0)->text(0));

    // No answers No: nothing deleted.
    answer = false;
    const int rows = dlg->list()->topLevelItemCount();
    QTest::mouseClick(Button(*dlg, 1076), Qt::LeftButton);
    EXPECT_EQ(dlg->list()->topLevelItemCount(), rows);
  }
  answer = true;
  auto dlg = Open();
  ClickRow(dlg->list(), RowOf(dlg->list(), "zz bravo"));
  Type(*dlg, "typed before clear");
  QTest::mouseClick(Button(*dlg, 1093), Qt::LeftButton);
  EXPECT_TRUE(dlg->translation_edit()->toPlainText().isEmpty());
  // A row change and Enter both store the edit's text, so either would bring back "typed before
  // clear" if it had survived the clearing.
  ClickRow(dlg->list(), RowOf(dlg->list(), "zz delta"));
  QTest::keyClick(dlg->translation_edit(), Qt::Key_Return);
  for (const auto& [source, translation] : TableNow()) EXPECT_EQ(translation, "") << source;
}

TEST_F(TranslateDlgTest, SearchFindsSourceOrTranslationIgnoringCaseAndNeverLearnsTheText) {
  auto dlg = Open();
  // Runs one search as a user would: opens the find window, fills it in, picks a direction and
  // presses the button. The null check returns early because EXPECT_NE records the failure but
  // goes on.
  auto search = [&](const QString& text, bool up, bool match_case = false) {
    QTest::mouseClick(Button(*dlg, 1043), Qt::LeftButton);
    TranslateFindDlg* find = dlg->find_dialog();
    EXPECT_NE(find, nullptr);
    if (!find) return;
    find->text->setText(text);
    find->match_case->setChecked(match_case);
    (up ? find->up : find->down)->setChecked(true);
    QTest::mouseClick(find->find_next, Qt::LeftButton);
  };
  ASSERT_EQ(dlg->current_row(), 0);
  const QString row0 = dlg->list()->topLevelItem(0)->text(0);
  // Upwards from row 0 only row 0 is examined.
  search("ZZ ECHO", true);
  EXPECT_EQ(dlg->current_row(), 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("ZZ ECHO"), std::string::npos);
  // Finding the current row's own text shows that a search starts on the current row, not beside
  // it. The message count stays at one because this search succeeds.
  search(row0, true, true);
  EXPECT_EQ(dlg->current_row(), 0);
  EXPECT_EQ(messages.size(), 1u);
  // Downwards, without match case, in the translation column.
  search("DELTA-t", false);
  EXPECT_EQ(dlg->source_edit()->toPlainText(), "zz delta");
  // With match case on, "zz ECHO" does not match "zz echo", so the current row stays at "zz
  // delta".
  search("zz ECHO", false, true);
  EXPECT_EQ(dlg->source_edit()->toPlainText(), "zz delta");
  search("zz ALPHA", true);
  EXPECT_EQ(dlg->source_edit()->toPlainText(), "zz alpha");
  for (const auto& [source, translation] : TableNow()) {
    EXPECT_EQ(source.find("ZZ ECHO"), std::string::npos);
    EXPECT_EQ(source.find("DELTA-t"), std::string::npos);
  }
  dlg->reject();
  // A deferred delete waits for an event loop, which this test does not run, so the pending
  // deletions are carried out by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(dlg->find_dialog(), nullptr);
}

TEST_F(TranslateDlgTest, OpenCopiesFromAnotherFolderAndAsksBeforeReplacingASameNamedFile) {
  fs::create_directories(dir / "other");
  WriteTable(dir / "other" / "German.res", {{"zz hello", "Hallo"}});
  auto dlg = Open();
  const auto open = [&](const fs::path& p) {
    // The path is captured by value because the dialog keeps this callback after the helper has
    // returned.
    dlg->choose_open_path = [p] { return QString::fromStdString(p.string()); };
    QTest::mouseClick(Button(*dlg, 1092), Qt::LeftButton);
  };
  open(dir / "other" / "German.res");
  // The chosen file is copied into the program folder, and the copy becomes the loaded table. No
  // file of that name was there before, so nothing is asked.
  EXPECT_EQ(TranslationTablePath(), dir / "prog" / "German.res");
  EXPECT_EQ(ListNow(dlg->list()).at("zz hello"), "Hallo");
  EXPECT_TRUE(questions.empty());
  // The file before keeps what it had.
  {
    CloseTranslationTable();
    ASSERT_TRUE(LoadTranslationTable(dir / "prog" / "lang.res"));
    EXPECT_EQ(TableNow().at("zz alpha"), "Alpha-T");
  }

  // A different file of the same name: No loads the one in the program
  // folder and says so; Yes replaces it and keeps a backup.
  WriteTable(dir / "other" / "German.res", {{"zz hello", "Servus"}});
  answer = false;
  open(dir / "other" / "German.res");
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_EQ(ListNow(dlg->list()).at("zz hello"), "Hallo");
  EXPECT_FALSE(messages.empty());
  answer = true;
  open(dir / "other" / "German.res");
  EXPECT_EQ(ListNow(dlg->list()).at("zz hello"), "Servus");
  EXPECT_TRUE(fs::exists(dir / "prog" / "German.res.bak"));

  // A name differing only by case is another file, not the same one.
  WriteTable(dir / "other" / "german.res", {{"zz hello", "Moin"}});
  questions.clear();
  open(dir / "other" / "german.res");
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(TranslationTablePath(), dir / "prog" / "german.res");
  EXPECT_EQ(ListNow(dlg->list()).at("zz hello"), "Moin");

  // The program folder's own file is loaded in place.
  open(dir / "prog" / "German.res");
  EXPECT_TRUE(questions.empty());
  // "Servus" also shows that opening german.res left German.res untouched.
  EXPECT_EQ(ListNow(dlg->list()).at("zz hello"), "Servus");
}

}  // namespace
