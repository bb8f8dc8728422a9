// The new-project wizard, "Save as..." and the project's Properties on
// Qt's offscreen platform: controls filled and read as the user would, the
// messages answered by a recording message service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "editor/ui/editor_pointers.h"
#include "editor/ui/object_tree.h"
#include "mainframe/bk_color_dlg.h"
#include "mainframe/command_table.h"
#include "mainframe/main_frame.h"
#include "mainframe/new_project_page.h"
#include "mainframe/new_project_sheet.h"
#include "mainframe/save_as_dlg.h"
#include "mainframe/shell_dialogs.h"
#include "movie/vistrel.h"
#include "objectui/ui/more_colors_dlg.h"
#include "platform/profile.h"
#include "project_fixture.h"
#include "res/commands.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Must be called before the dialog is opened, because a modal dialog blocks its caller in an event
// loop of its own. The timer fires inside that loop every 10 ms until a modal widget is active,
// then hands it to `answer` once. If no dialog comes, the timer keeps waiting and would take a
// later one.
void AnswerNextDialog(std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      // Stopped before the answer runs: an answer may open a further dialog with its own event
      // loop, where this timer would otherwise fire again and answer a second time.
      timer->stop();
      // Deleted later, not at once, because this code runs inside the timer's own signal.
      timer->deleteLater();
      answer(dialog);
    }
  });
  timer->start();
}

// Answers the next "Colors" dialog as a user would: the colour typed into
// red, green and blue on its Custom page, then OK. `opened_with` gets the
// colour the dialog showed as Current.
void AnswerColorsDialog(uint32_t colorref, uint32_t* opened_with) {
  // Started before the click that opens the dialog, as with AnswerNextDialog. `opened_with` is
  // written from the timer, so it must point to a variable that outlives the wait.
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, colorref, opened_with] {
    // The dialog is looked for by its type, since another modal dialog, such as the project's
    // Properties, may be the active one while this timer waits.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = dynamic_cast<MoreColorsDlg*>(w);
      if (!dlg || !dlg->isVisible()) continue;
      timer->stop();
      timer->deleteLater();
      *opened_with = dlg->GetCurrentColor();
      CColorPage2* custom = dlg->CustomPage();
      // Red is in the low byte and blue in the third: 0x0000FF types 255, 0, 0, which is pure red.
      custom->red->setValue(colorref & 0xFF);
      custom->green->setValue((colorref >> 8) & 0xFF);
      custom->blue->setValue((colorref >> 16) & 0xFF);
      QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
      return;
    }
  });
  timer->start();
}

// Gives each test a fresh temporary folder, a profile inside it and a recorder for message boxes.
// The default project root is named in the profile but not created, so a test that needs it on
// disk makes it.
class ProjectDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_ = std::make_unique<platform::Profile>(dir_ / "profile.ini");
    profile_->write_string("application", "default_project_dir", (dir_ / "root").string());
  }
  // The picker set by a test is shared by the whole process and may capture that test's fixture,
  // so it is dropped before the fixture goes.
  void TearDown() override {
    SetFolderPickerForTests({});
  }
  QLineEdit* Edit(QWidget* w, const char* id) { return w->findChild<QLineEdit*>(QString::fromLatin1(id)); }
  // Counts the boxes with exactly this text since the test began. The count isn't reset between
  // steps, so later checks expect the running total.
  size_t Boxes(const std::string& text) const {
    size_t n = 0;
    for (const std::string& b : messages_.boxes()) n += b == text;
    return n;
  }

  // Declared first, so it is destroyed last, after the profile whose file lies inside it.
  testsupport::TempDir dir_;
  testsupport::RecordingMessages messages_;
  std::unique_ptr<platform::Profile> profile_;
};

TEST_F(ProjectDialogs, ProjectPageJoinsRootAndNameAndOnlyTriesTheFolder) {
  CNewProjectSheet sheet(*profile_, nullptr);
  CNewProjectPage* page = sheet.ProjectPage();
  EXPECT_EQ(page->root(), (dir_ / "root").string());
  // Making the sheet copies the root to "default_dir" in "config"; SetUp wrote just the
  // "application" entry.
  EXPECT_EQ(profile_->get_string("config", "default_dir"), (dir_ / "root").string());
  EXPECT_EQ(page->FolderText(), QString::fromStdString((dir_ / "root").string()));
  QLineEdit* name = Edit(page, "1007");
  EXPECT_FALSE(Edit(page, "1005")->isEnabled());

  // An empty name: a message, and the page stays.
  EXPECT_FALSE(page->OnWizardNext());
  EXPECT_EQ(Boxes("Project name can't empty"), 1u);

  fs::create_directories(dir_ / "root");
  QTest::keyClicks(name, "demo");
  // The folder follows the name as it is typed, with no need to leave the field.
  EXPECT_EQ(page->FolderText(), QString::fromStdString((dir_ / "root" / "demo").string()));
  EXPECT_TRUE(page->OnWizardNext());
  EXPECT_FALSE(fs::exists(dir_ / "root" / "demo"));  // tried, not made
  // A successful Next has put the name and the joined folder in the sheet's record.
  EXPECT_EQ(sheet.record.project_name, "demo");
  EXPECT_EQ(sheet.record.project_folder, (dir_ / "root" / "demo").string());
  // The capture pages follow.
  EXPECT_EQ(page->nextId(), CNewProjectSheet::kCapturePage);

  // A folder of that name exists: asked; No stays, Yes goes on.
  fs::create_directories(dir_ / "root" / "demo");
  messages_.answer = platform::IDNO;
  EXPECT_FALSE(page->OnWizardNext());
  messages_.answer = platform::IDYES;
  EXPECT_TRUE(page->OnWizardNext());
  // Two in all, one for No and one for Yes, so the earlier Next with the folder still free asked
  // nothing.
  EXPECT_EQ(Boxes("This file name already exists. Do you want to overwrite it?"), 2u);
}

TEST_F(ProjectDialogs, ARootChosenByBrowseOutlivesACancelledWizard) {
  // Stands in for the system's folder picker: it checks the folder the picker would start in and
  // returns the new root.
  SetFolderPickerForTests([&](const std::string& initial) {
    EXPECT_EQ(initial, (dir_ / "root").string());
    return (dir_ / "picked").string();
  });
  {
    CNewProjectSheet sheet(*profile_, nullptr);
    sheet.ProjectPage()->findChild<QPushButton*>(QStringLiteral("1006"))->click();
    EXPECT_EQ(sheet.ProjectPage()->root(), (dir_ / "picked").string());
    // Stored as soon as the folder is picked, before the wizard ends; that is why cancelling below
    // doesn't lose it.
    EXPECT_EQ(profile_->get_string("config", "default_dir"), (dir_ / "picked").string());
    QTest::keyClicks(Edit(sheet.ProjectPage(), "1007"), "x");
    EXPECT_EQ(sheet.ProjectPage()->FolderText(), QString::fromStdString((dir_ / "picked" / "x").string()));
    AnswerNextDialog([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(sheet.DoModal(), platform::IDCANCEL);
  }
  // The "application" entry still names the old root, so the new sheet must prefer the
  // "default_dir" stored by the first one.
  CNewProjectSheet next(*profile_, nullptr);
  EXPECT_EQ(next.ProjectPage()->root(), (dir_ / "picked").string());
  // A cancelled picker leaves the root.
  SetFolderPickerForTests([](const std::string&) { return std::string(); });
  // The empty string returned by the picker stands for Cancel.
  next.ProjectPage()->OnBrowse();
  EXPECT_EQ(next.ProjectPage()->root(), (dir_ / "picked").string());
}

TEST_F(ProjectDialogs, NewMakesTheFolderAndNamesTheWindow) {
  CMainFrame frame(profile_.get());
  // A value set on the frame beforehand, so the finish page's rate field must have been filled
  // from it.
  frame.capture_rate = 7;
  AnswerNextDialog([](QWidget* w) {
    auto* sheet = static_cast<CNewProjectSheet*>(w);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Create new project"));
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("1007")), "lesson");
    sheet->button(QWizard::NextButton)->click();
    // The capture kind: the whole screen.
    ASSERT_EQ(sheet->currentId(), CNewProjectSheet::kCapturePage);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Choose capture mode"));
    sheet->findChild<QRadioButton*>(QStringLiteral("1004"))->setChecked(true);
    sheet->button(QWizard::NextButton)->click();
    ASSERT_EQ(sheet->currentId(), CNewProjectSheet::kCaptureFinishPage);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Capture full screen"));
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("1044"))->text(), QStringLiteral("7"));
    QPushButton* finish = static_cast<QPushButton*>(sheet->button(QWizard::FinishButton));
    ASSERT_TRUE(finish->isVisible());
    finish->click();
  });
  // The trigger returns after the wizard has closed, so the checks below see the finished state.
  frame.Commands().Action(cmd::kNew)->trigger();
  EXPECT_EQ(frame.capture_mode, 4);
  EXPECT_EQ(frame.recorder_state, 101);  // armed
  EXPECT_EQ(frame.capture_rate, 7);
  // The root wasn't made in this test either, so both levels of the path had to be created.
  EXPECT_TRUE(fs::is_directory(dir_ / "root" / "lesson"));
  EXPECT_EQ(frame.project_name, "lesson");
  EXPECT_EQ(frame.project_folder, (dir_ / "root" / "lesson").string());
  EXPECT_EQ(frame.windowTitle(), QStringLiteral("[lesson] - Orvanto2"));
  EXPECT_EQ(frame.hotkeys_armed, 1);
  EXPECT_TRUE(frame.ProjectWindows().empty());  // nothing to show before a recording
}

TEST_F(ProjectDialogs, SaveAsAcceptsOnlyAUsableName) {
  fs::create_directories(dir_ / "root");
  // The dialog isn't shown; its handlers are called directly and the outcome read from result(),
  // which starts as Rejected.
  CSaveAsDlg dlg(*profile_, nullptr);
  EXPECT_EQ(dlg.FolderText(), QString::fromStdString((dir_ / "root").string()));
  dlg.OnOK();
  EXPECT_EQ(Boxes("Project name can't empty"), 1u);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);

  QTest::keyClicks(Edit(&dlg, "1007"), "copy");
  EXPECT_EQ(dlg.FolderText(), QString::fromStdString((dir_ / "root" / "copy").string()));
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_FALSE(fs::exists(dir_ / "root" / "copy"));

  fs::create_directories(dir_ / "root" / "copy");
  // The Accepted of the last OnOK would stay in result() and hide a refusal, so it is reset before
  // each check that expects one.
  dlg.setResult(QDialog::Rejected);
  messages_.answer = platform::IDNO;
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  messages_.answer = platform::IDYES;
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);

  // A root that is a file: its own reason, not the overwrite question.
  projectfix::WriteBytes(dir_ / "file", {1});
  // The name "copy" is still in its field, so the folder tried is "file/copy", which can't be made
  // below a plain file.
  SetFolderPickerForTests([&](const std::string&) { return (dir_ / "file").string(); });
  dlg.OnBrowse();
  dlg.setResult(QDialog::Rejected);
  // The questions asked so far are the base; an equal count after OnOK shows that no new one was
  // asked.
  const size_t asked = Boxes("This file name already exists. Do you want to overwrite it?");
  dlg.OnOK();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(Boxes("This file name already exists. Do you want to overwrite it?"), asked);
  // The profile is left as it was.
  EXPECT_EQ(profile_->get_string("application", "default_project_dir"), (dir_ / "root").string());
}

TEST_F(ProjectDialogs, PropertiesShowTheSpeedInTenthsAndTheColourGoesInOnOk) {
  vistrel movie;
  movie.init();
  movie.canvas_color = 0x00FF00;
  // Each row gives a speed, the slider position it loads as and the label. The slider counts
  // tenths and ends at 20: 3.0 is held at 20, and 0.55 is 5.5 tenths, cut to 5.
  const struct {
    double in;
    int position;
    const char* label;
  } rows[] = {{3.0, 20, "Play speed: 2.0"}, {0.55, 5, "Play speed: 0.5"}, {1.0, 10, "Play speed: 1.0"}};
  for (const auto& r : rows) {
    CBKColorDlg dlg(&movie, nullptr);
    dlg.speed = r.in;
    dlg.LoadControls();
    EXPECT_EQ(dlg.findChild<QSlider*>(QStringLiteral("1225"))->value(), r.position) << r.in;
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("1224"))->text(), QString::fromLatin1(r.label)) << r.in;
    dlg.SaveControls();
    // The speed is read back from the slider, so saving rounds it too: 0.55 comes back as 0.5 and
    // 3.0 as 2.0.
    EXPECT_DOUBLE_EQ(dlg.speed, r.position * 0.1) << r.in;
  }
  CBKColorDlg dlg(&movie, nullptr);
  EXPECT_EQ(dlg.colour, 0x00FF00u);
  dlg.speed = 1.0;
  dlg.LoadControls();
  dlg.findChild<QSlider*>(QStringLiteral("1225"))->setValue(15);
  EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("1224"))->text(), QStringLiteral("Play speed: 1.5"));
  // The program's own "Colors" dialog opens with the colour.
  uint32_t opened_with = 0;
  // Set up first because the click below doesn't return until the "Colors" dialog is closed.
  AnswerColorsDialog(0x0000FF, &opened_with);
  dlg.findChild<QPushButton*>(QStringLiteral("1076"))->click();
  EXPECT_EQ(opened_with, 0x00FF00u);
  EXPECT_EQ(dlg.colour, 0x0000FFu);
  EXPECT_EQ(movie.canvas_color, 0x00FF00u);  // not before OK
  // The button shows the colour in its swatch.
  const QImage button = dlg.findChild<QPushButton*>(QStringLiteral("1076"))->grab().toImage();
  // Red on screen for 0x0000FF shows that the byte order was turned round for Qt, whose own colour
  // values keep red in the high byte.
  EXPECT_EQ(QColor(button.pixel(6, 6)), QColor(255, 0, 0));
  // The colour goes into the movie here, while the speed stays in the dialog's field for its
  // caller to take.
  dlg.SaveControls();
  EXPECT_EQ(movie.canvas_color, 0x0000FFu);
  EXPECT_DOUBLE_EQ(dlg.speed, 1.5);

  // Without a movie OK changes no colour.
  CBKColorDlg alone(nullptr, nullptr);
  alone.LoadControls();
  alone.SaveControls();
  // The speed starts at 1.0 and passes through slider position 10 unchanged.
  EXPECT_DOUBLE_EQ(alone.speed, 1.0);
}

// Runs the same command three times: with the Mouse row selected, then without it ending in
// Cancel, then ending in OK. The view's modified flag tells whether the project was touched.
TEST_F(ProjectDialogs, PropertiesCommandTakesTheSpeedBackOnlyOnOk) {
  CMainFrame frame(profile_.get());
  frame.show();
  frame.OpenProjectFile(projectfix::MakeProject(dir_ / "demo", "demo", 0x123456).string());
  vistrel* movie = frame.CurrentMovie();
  ASSERT_NE(movie, nullptr);
  // Opening selects the Mouse row: Properties means the pointer's sheet.
  ASSERT_TRUE(g_object_tree && g_object_tree->IsMouseRowSelected());
  QString sheet_title;
  AnswerNextDialog([&sheet_title](QWidget* w) {
    sheet_title = w->windowTitle();
    static_cast<QDialog*>(w)->reject();
  });
  // Returns when the answer has closed the sheet, so the title is known on the next line.
  frame.OnCommand(cmd::kProperties);
  EXPECT_EQ(sheet_title, QStringLiteral("Mouse"));
  EXPECT_FALSE(g_active_view->IsModified());
  // With no row selected it is the project's own properties.
  static_cast<CObjectTree*>(g_object_tree)->rows().DeselectAllRows();
  ASSERT_FALSE(g_object_tree->IsMouseRowSelected());
  uint32_t opened_with = 0;
  // Cancel after picking a colour and moving the slider: nothing changes.
  AnswerNextDialog([&opened_with](QWidget* w) {
    // The answer is nested: this timer waits for the "Colors" dialog that the next click opens on
    // top of Properties. The outer timer has already stopped, so it can't take that dialog for its
    // own.
    AnswerColorsDialog(0x0000FF, &opened_with);
    w->findChild<QPushButton*>(QStringLiteral("1076"))->click();
    w->findChild<QSlider*>(QStringLiteral("1225"))->setValue(7);
    static_cast<QDialog*>(w)->reject();
  });
  frame.OnCommand(cmd::kProperties);
  // Still the project's white, although the dialog had held red when it was cancelled.
  EXPECT_EQ(movie->canvas_color, 0xFFFFFFu);
  EXPECT_DOUBLE_EQ(movie->play_speed, 1.0);
  EXPECT_FALSE(g_active_view->IsModified());
  AnswerNextDialog([&opened_with](QWidget* w) {
    AnswerColorsDialog(0x0000FF, &opened_with);
    w->findChild<QPushButton*>(QStringLiteral("1076"))->click();
    w->findChild<QSlider*>(QStringLiteral("1225"))->setValue(7);
    // The same edits as before, now ended with OK, so the difference in result comes from the
    // button alone.
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
  });
  frame.OnCommand(cmd::kProperties);
  EXPECT_EQ(movie->canvas_color, 0x0000FFu);
  // Slider position 7 is 7 * 0.1; the command has copied the dialog's speed into the movie.
  EXPECT_DOUBLE_EQ(movie->play_speed, 0.7);
  EXPECT_TRUE(g_active_view->IsModified());
}

}  // namespace
