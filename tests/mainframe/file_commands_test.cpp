// Project windows and the file commands on Qt's offscreen platform, with
// real projects in a temporary folder: opening (once per file), the
// modified mark, Save, Save As, the question when a window closes, the
// recent files, damaged files, the tab strip, and a file handed over by a
// second instance.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QLabel>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/translation.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/zor_view.h"
#include "editor/zor_project.h"
#include "mainframe/command_table.h"
#include "mainframe/main_frame.h"
#include "mainframe/mdi_tab_wnd.h"
#include "mainframe/mdi_zor_child.h"
#include "mainframe/my_status_bar.h"
#include "movie/vistrel.h"
#include "platform/profile.h"
#include "platform/ui/qt_message_service.h"
#include "project_fixture.h"
#include "res/commands.h"
#include "res/private_messages.h"
#include "test_support.h"

namespace fs = std::filesystem;
using projectfix::MakeProject;
using projectfix::ReadBytes;
using projectfix::SoundBytes;

namespace {

// Runs `answer` on the next modal dialog once it is open.
void AnswerNextDialog(std::function<void(QWidget*)> answer) {
  // Call this before the action that opens the dialog: the action blocks in the dialog's own event
  // loop, and only a timer already running can reach into it. The timer ticks every 10 ms until a
  // modal widget is active, so one that meets no dialog stays armed for whichever opens later.
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      // Stopped before the answer runs, since an answer that spins the event loop would otherwise
      // be given twice. deleteLater rather than delete, because the lambda being executed belongs
      // to this timer's connection.
      timer->stop();
      timer->deleteLater();
      answer(dialog);
    }
  });
  timer->start();
}

// Gives each test its own temporary folder, profile and visible main frame. The tests drive the
// frame through its commands and methods, then compare four things: the child windows, the tab
// strip, the recorded message boxes and the files on disk.
class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The frame gets a bare pointer to the profile, so the profile is made first and has to
    // outlive the frame.
    profile_ = std::make_unique<platform::Profile>(dir_ / "profile.ini");
    frame_ = std::make_unique<CMainFrame>(profile_.get());
    frame_->resize(900, 600);
    frame_->show();
    frame_->activateWindow();
    // Later steps grab pixels and send mouse clicks, which need a window that is really shown; a
    // failed ASSERT in SetUp keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  }
  // The frame goes first, while the profile, the message recorder and the folder it works with
  // still exist.
  void TearDown() override { frame_.reset(); }

  // Returns a fresh vector, so a caller may close windows while looping over it. Project windows
  // of another type than CMDIZorChild are left out.
  std::vector<CMDIZorChild*> Children() const {
    std::vector<CMDIZorChild*> out;
    for (ProjectWindow* w : frame_->ProjectWindows())
      if (auto* c = dynamic_cast<CMDIZorChild*>(w)) out.push_back(c);
    return out;
  }
  // Goes through the global g_active_view, which is null once the last project window has closed,
  // so the result is that of ChildOfView for the current view and not a cached window.
  CMDIZorChild* Active() const { return frame_->ChildOfView(g_active_view); }
  CMdiTabWnd* Strip() const { return frame_->StatusBar()->TabStrip(); }
  // Closing windows is finished by the event loop.
  void Settle() {
    // Outside a running event loop processEvents() does not deliver the deferred deletes of
    // deleteLater(), so they are sent explicitly first. Without this, closed windows would still
    // be counted by Children().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  // Matches a part of the text in any box since the test began; the list is not cleared between
  // steps. A test that needs to know that no new box came compares boxes().size() instead.
  bool SawBox(const std::string& text) const {
    for (const std::string& b : messages_.boxes())
      if (b.find(text) != std::string::npos) return true;
    return false;
  }

  // Declared first and therefore destroyed last, after the objects that work on files inside it.
  testsupport::TempDir dir_;
  // Takes the place of real message boxes: the texts shown are collected in boxes(), and a
  // question gets the value in `answer`, which stays set until a test changes it.
  testsupport::RecordingMessages messages_;
  std::unique_ptr<platform::Profile> profile_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(FileCommands, OpeningShowsTheProjectInItsOwnWindowAndTab) {
  // The last argument is the colour of the recorded screen as 0xRRGGBB: 0x3366CC comes back below
  // as red 0x33, green 0x66, blue 0xCC.
  const fs::path demo = MakeProject(dir_ / "demo", "demo", 0x3366CC);
  frame_->OpenProjectFile(demo.string());
  ASSERT_EQ(Children().size(), 1u);
  CMDIZorChild* child = Children()[0];
  EXPECT_EQ(Active(), child);
  ASSERT_NE(frame_->CurrentMovie(), nullptr);
  EXPECT_EQ(frame_->CurrentMovie()->name, "demo");
  EXPECT_EQ(frame_->recorder_state, 104);
  EXPECT_EQ(child->StoredTitle(), QStringLiteral("demo"));
  EXPECT_TRUE(child->isMaximized());
  EXPECT_EQ(frame_->Recent().entries(), std::vector<std::string>{demo.string()});
  ASSERT_EQ(Strip()->TabCount(), 1);
  EXPECT_EQ(Strip()->SelectedTab()->label, QStringLiteral("demo"));
  // The view shows the recorded screen; the window's rulers frame it.
  EXPECT_EQ(child->TopRuler()->height(), 16);
  EXPECT_EQ(child->LeftRuler()->width(), 16);
  // The page does not have to start at the viewport's corner, so the sample point is taken 10
  // pixels inside the page, counted from PageOrigin().
  const QImage page = child->ZorView()->viewport()->grab().toImage();
  const QPoint origin = child->ZorView()->PageOrigin();
  EXPECT_EQ(QColor(page.pixel(origin + QPoint(10, 10))), QColor(0x33, 0x66, 0xCC));
  // Save and Save As follow the rules: a project just opened is not modified.
  frame_->UpdateCommands();
  EXPECT_FALSE(frame_->Commands().Action(cmd::kSave)->isEnabled());
  EXPECT_TRUE(frame_->Commands().Action(cmd::kSaveAs)->isEnabled());
  EXPECT_TRUE(frame_->Commands().Action(cmd::kClose)->isEnabled());
}

TEST_F(FileCommands, AProjectAlreadyOpenIsActivatedWhateverItsPathSays) {
  const fs::path a = MakeProject(dir_ / "a", "a", 0x112233);
  const fs::path b = MakeProject(dir_ / "b", "b", 0x445566);
  // Gives the folder of project a second name, so that one file can be reached by two paths that
  // differ as text.
  fs::create_directory_symlink(dir_ / "a", dir_ / "link");
  frame_->OpenProjectFile(a.string());
  frame_->OpenProjectFile(b.string());
  ASSERT_EQ(Children().size(), 2u);
  EXPECT_EQ(Active()->StoredTitle(), QStringLiteral("b"));
  // One path has a "." step, which fs::path keeps as written, the other goes through the link.
  // Comparing strings would take both for new files and open a third window.
  for (const fs::path& same : {dir_.path() / "a" / "." / "a.mvq", dir_ / "link" / "a.mvq"}) {
    frame_->OpenProjectFile(same.string());
    EXPECT_EQ(Children().size(), 2u) << same;
    EXPECT_EQ(Active()->StoredTitle(), QStringLiteral("a")) << same;
    EXPECT_EQ(Strip()->SelectedTab(), Active()->Tab());
    // Puts b in front again, so the next spelling has to activate a by itself instead of finding
    // it active already.
    frame_->OpenProjectFile(b.string());
  }
  // The other spellings add no entries of their own: five more opens of a and b leave the two from
  // the start.
  EXPECT_EQ(frame_->Recent().entries().size(), 2u);
}

TEST_F(FileCommands, ADamagedProjectGivesOpenFileErrorAndTheOthersStay) {
  const fs::path good = MakeProject(dir_ / "good", "good", 0x112233);
  const fs::path bad = MakeProject(dir_ / "bad", "bad", 0x445566);
  frame_->OpenProjectFile(good.string());
  // Read while the file is still whole, because the loop below overwrites it in place with each
  // damaged form.
  const std::vector<uint8_t> bytes = ReadBytes(bad);
  // Each case stops the loader at another point: within the header, after a third of the file, on
  // bytes of the right kind of length but wrong content, and on no bytes at all.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } damaged[] = {
      {"cut in the header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30)},
      {"cut in the frames", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 3)},
      {"not a project", std::vector<uint8_t>(200, 0x41)},
      {"empty", {}},
  };
  // After each failure the project opened earlier must still be the active one, and project_name
  // must be empty, so nothing of the failed open is left in the frame.
  for (const auto& d : damaged) {
    projectfix::WriteBytes(bad, d.bytes);
    frame_->OpenProjectFile(bad.string());
    EXPECT_TRUE(SawBox("Open file error!")) << d.what;
    EXPECT_EQ(Children().size(), 1u) << d.what;
    EXPECT_TRUE(frame_->project_name.empty()) << d.what;
    EXPECT_EQ(Active()->StoredTitle(), QStringLiteral("good")) << d.what;
  }
  // A path with no file behind it opens no window either. The recent files still hold one entry,
  // the good project: failed opens are not listed.
  frame_->OpenProjectFile((dir_ / "missing.mvq").string());
  EXPECT_EQ(Children().size(), 1u);
  EXPECT_EQ(frame_->Recent().entries().size(), 1u);
}

TEST_F(FileCommands, ModifiedMarkAndSave) {
  const fs::path demo = MakeProject(dir_ / "demo", "demo", 0x3366CC);
  frame_->OpenProjectFile(demo.string());
  CMDIZorChild* child = Active();
  ASSERT_NE(child, nullptr);
  // Writing to the movie directly does not mark the view, so SetModified has to follow.
  frame_->CurrentMovie()->canvas_color = 0x00FF00;
  // Set twice on purpose: the star is put on once, giving "demo*" and not "demo**".
  g_active_view->SetModified(1);
  g_active_view->SetModified(1);
  EXPECT_EQ(child->windowTitle(), QStringLiteral("demo*"));
  frame_->UpdateCommands();
  ASSERT_TRUE(frame_->Commands().Action(cmd::kSave)->isEnabled());
  frame_->Commands().Action(cmd::kSave)->trigger();
  EXPECT_FALSE(g_active_view->IsModified());
  EXPECT_EQ(child->windowTitle(), QStringLiteral("demo"));
  // A second object loads the file from disk, so the check does not depend on what the open
  // project holds in memory.
  vistrel again;
  ASSERT_EQ(again.load(demo), 1);
  EXPECT_EQ(again.canvas_color, 0x00FF00u);
}

TEST_F(FileCommands, SaveAsWritesANewFolderWithCopiesOfTheSounds) {
  const fs::path demo = MakeProject(dir_ / "demo", "demo", 0x3366CC, {"voice.wav", "click.wav"});
  // Kept to show later that Save As leaves the old project file byte for byte alone, although the
  // colour was changed in memory before.
  const std::vector<uint8_t> old_bytes = ReadBytes(demo);
  frame_->OpenProjectFile(demo.string());
  CMDIZorChild* child = Active();
  ASSERT_NE(child, nullptr);
  frame_->CurrentMovie()->canvas_color = 0x0000FF;
  g_active_view->SetModified(1);

  // The argument names a folder, and the project file inside takes the folder's name: "copy" gives
  // copy/copy.mvq.
  ASSERT_TRUE(frame_->SaveProjectAs(child, (dir_ / "copy").string()));
  const fs::path copy = dir_ / "copy" / "copy.mvq";
  ASSERT_TRUE(fs::exists(copy));
  for (const char* sound : {"voice.wav", "click.wav"}) {
    // The sounds must be in the new folder with the same bytes and must still be in the old one,
    // so they are copied and not moved.
    EXPECT_EQ(ReadBytes(dir_ / "copy" / sound), SoundBytes(sound)) << sound;
    EXPECT_EQ(ReadBytes(dir_ / "demo" / sound), SoundBytes(sound)) << sound;
  }
  EXPECT_EQ(ReadBytes(demo), old_bytes);  // the old project is kept as it was
  // From here on the open window belongs to the copy: folder, title and tab label have changed
  // over, and a later Save goes there.
  EXPECT_EQ(frame_->CurrentMovie()->folder, (dir_ / "copy").string());
  EXPECT_EQ(child->StoredTitle(), QStringLiteral("copy"));
  EXPECT_EQ(child->Tab()->label, QStringLiteral("copy"));
  EXPECT_FALSE(g_active_view->IsModified());
  vistrel again;
  ASSERT_EQ(again.load(copy), 1);
  EXPECT_EQ(again.canvas_color, 0x0000FFu);
  EXPECT_EQ(ConstFrameLock(&again.frame_lists)->frames.size(), 1u);
  // Two sounds were given to MakeProject, and the saved copy comes back with two objects.
  EXPECT_EQ(again.objects.objects().size(), 2u);

  // Into the folder it is in already: no sound is copied onto itself.
  ASSERT_TRUE(frame_->SaveProjectAs(child, (dir_ / "copy").string()));
  // Copying a file onto itself can leave it empty, so the content is compared and not just the
  // file's existence.
  EXPECT_EQ(ReadBytes(dir_ / "copy" / "voice.wav"), SoundBytes("voice.wav"));

  // A place that cannot take it: the project stays where it was, modified.
  projectfix::WriteBytes(dir_ / "taken", {1});
  g_active_view->SetModified(1);
  EXPECT_FALSE(frame_->SaveProjectAs(child, (dir_ / "taken").string()));
  // Folder and name must still be those of the last good save, or a later plain Save would aim at
  // a place that does not exist.
  EXPECT_EQ(frame_->CurrentMovie()->folder, (dir_ / "copy").string());
  EXPECT_EQ(frame_->CurrentMovie()->name, "copy");
  EXPECT_TRUE(g_active_view->IsModified());
  EXPECT_EQ(child->StoredTitle(), QStringLiteral("copy*"));
}

TEST_F(FileCommands, SaveAsThroughTheMenuDialog) {
  // The dialog is given a bare name only; the new project folder is made below this directory, so
  // "renamed" becomes renamed/renamed.mvq in the temporary folder.
  profile_->write_string("application", "default_project_dir", dir_.path().string());
  const fs::path demo = MakeProject(dir_ / "demo", "demo", 0x3366CC);
  frame_->OpenProjectFile(demo.string());
  // Armed before the trigger below, which does not return until the dialog is closed. The dialog's
  // widgets are found by object names that are numbers written as text.
  AnswerNextDialog([](QWidget* dialog) {
    dialog->findChild<QLineEdit*>(QStringLiteral("1007"))->setText(QStringLiteral("renamed"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
  });
  frame_->Commands().Action(cmd::kSaveAs)->trigger();
  const fs::path renamed = dir_ / "renamed" / "renamed.mvq";
  EXPECT_TRUE(fs::exists(renamed));
  EXPECT_EQ(frame_->Recent().entries().front(), renamed.string());
  // Cancelled, the current project still goes to the top of the list.
  frame_->AddRecentFile(demo.string());
  AnswerNextDialog([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  frame_->Commands().Action(cmd::kSaveAs)->trigger();
  EXPECT_EQ(frame_->Recent().entries().front(), renamed.string());
}

TEST_F(FileCommands, ClosingAModifiedProjectAsksFirst) {
  const fs::path demo = MakeProject(dir_ / "demo", "demo", 0x3366CC);
  const std::vector<uint8_t> saved = ReadBytes(demo);
  // Opens the project and changes it in the same way for each case, so a colour of 0x123456 in the
  // file can only have come from a save.
  auto open_modified = [&] {
    frame_->OpenProjectFile(demo.string());
    frame_->CurrentMovie()->canvas_color = 0x123456;
    g_active_view->SetModified(1);
    return Active();
  };

  // Cancel: the window stays, and a closing program would stay open.
  open_modified();
  messages_.answer = platform::IDCANCEL;
  frame_->Commands().Action(cmd::kClose)->trigger();
  Settle();
  EXPECT_EQ(Children().size(), 1u);
  // close_answer ends at 2 when a window refuses to close, here through Cancel and in the next
  // test through a save that failed.
  EXPECT_EQ(frame_->close_answer, 2);
  EXPECT_TRUE(SawBox("Save changes to Orvanto document \"demo\" before closing?"));

  // No: closed without saving; the files the store listed for a discard go.
  projectfix::WriteBytes(dir_ / "demo" / "part.wav", {1});
  frame_->CurrentMovie()->objects.files_to_delete_on_discard().push_back((dir_ / "demo" / "part.wav").string());
  messages_.answer = platform::IDNO;
  frame_->Commands().Action(cmd::kClose)->trigger();
  Settle();
  EXPECT_TRUE(Children().empty());
  // With the last window closed the global view and the current movie must be null, not left
  // pointing at deleted objects.
  EXPECT_EQ(g_active_view, nullptr);
  EXPECT_EQ(frame_->CurrentMovie(), nullptr);
  EXPECT_EQ(Strip()->TabCount(), 0);
  EXPECT_EQ(ReadBytes(demo), saved);
  EXPECT_FALSE(fs::exists(dir_ / "demo" / "part.wav"));

  // Yes: saved, then closed.
  open_modified();
  messages_.answer = platform::IDYES;
  frame_->Commands().Action(cmd::kClose)->trigger();
  Settle();
  EXPECT_TRUE(Children().empty());
  vistrel again;
  ASSERT_EQ(again.load(demo), 1);
  EXPECT_EQ(again.canvas_color, 0x123456u);

  // Unmodified: no question.
  const size_t boxes = messages_.boxes().size();
  frame_->OpenProjectFile(demo.string());
  frame_->Commands().Action(cmd::kClose)->trigger();
  Settle();
  EXPECT_TRUE(Children().empty());
  EXPECT_EQ(messages_.boxes().size(), boxes);
}

TEST_F(FileCommands, YesThatCannotSaveKeepsTheWindow) {
  const fs::path demo = MakeProject(dir_ / "demo", "demo", 0x3366CC);
  frame_->OpenProjectFile(demo.string());
  g_active_view->SetModified(1);
  // The project's folder is gone and a file stands in its place.
  fs::remove_all(dir_ / "demo");
  projectfix::WriteBytes(dir_ / "demo", {1});
  messages_.answer = platform::IDYES;
  // Set to another value first, so the 2 expected below can only come from this close.
  frame_->close_answer = 1;
  frame_->Commands().Action(cmd::kClose)->trigger();
  Settle();
  // Yes means save and then close; when the save fails the window and its modified mark stay,
  // since closing would lose the only copy of the work.
  EXPECT_EQ(Children().size(), 1u);
  EXPECT_EQ(frame_->close_answer, 2);
  EXPECT_TRUE(g_active_view->IsModified());
}

TEST_F(FileCommands, NoForAFreshRecordingDiscardsItsFolder) {
  const fs::path rec = MakeProject(dir_ / "rec", "rec", 0x3366CC, {"rec.wav"});
  // The second argument opens the project as a fresh recording, which sets unsaved_recording to 1.
  // That flag decides both the wording of the question and what No does.
  ASSERT_TRUE(frame_->OpenProjectWindow(rec.string(), true));
  ASSERT_EQ(frame_->CurrentMovie()->unsaved_recording, 1);
  g_active_view->SetModified(1);
  messages_.answer = platform::IDNO;
  frame_->Commands().Action(cmd::kClose)->trigger();
  Settle();
  EXPECT_TRUE(Children().empty());
  // For a fresh recording No removes the whole folder, where for an ordinary project it only drops
  // the changes.
  EXPECT_FALSE(fs::exists(dir_ / "rec"));
  // The question said what No does, not the words of any other project.
  EXPECT_TRUE(SawBox("Save the new recording \"rec\" before closing?\nNo deletes the recording and its folder " +
                     (dir_ / "rec").string() + "."))
      << testing::PrintToString(messages_.boxes());
  EXPECT_FALSE(SawBox("Save changes to Orvanto document \"rec\" before closing?"));

  // Saved once, it is an ordinary project: Save lists it with the recent files.
  const fs::path kept = MakeProject(dir_ / "kept", "kept", 0x3366CC);
  ASSERT_TRUE(frame_->OpenProjectWindow(kept.string(), true));
  g_active_view->SetModified(1);
  ASSERT_TRUE(frame_->SaveActiveProject());
  // The first save clears the flag, and from then on No must no longer delete the folder.
  EXPECT_EQ(frame_->CurrentMovie()->unsaved_recording, 0);
  EXPECT_EQ(frame_->Recent().entries().front(), kept.string());
  // `answer` is still IDNO from above, so this close discards the change; the file must survive it
  // now that the project has been saved once.
  g_active_view->SetModified(1);
  frame_->Commands().Action(cmd::kClose)->trigger();
  Settle();
  EXPECT_TRUE(fs::exists(kept));
}

// A request to end asks nobody: the modified projects are kept as copies
// that head the recent files, the projects' own files stay as last saved.
TEST_F(FileCommands, UnsavedProjectsAreKeptAsCopiesWhenTheProgramMustEnd) {
  ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);  // this process's own
  const fs::path a = MakeProject(dir_ / "a", "a", 0x112233, {"a.wav"});
  const fs::path b = MakeProject(dir_ / "b", "b", 0x445566);
  // Compared at the end: the change to a may go into the copy only, never into the project's own
  // file.
  const std::vector<uint8_t> a_saved = ReadBytes(a);
  frame_->OpenProjectFile(a.string());
  frame_->CurrentMovie()->canvas_color = 0x123456;
  g_active_view->SetModified(1);
  frame_->OpenProjectFile(b.string());  // unmodified: nothing to keep
  // An earlier run's copy of "a" is not written over.
  fs::create_directories(CMainFrame::UnsavedProjectsFolder() / "a");

  // Only the modified project is returned. Its name "a" is taken in the folder for unsaved
  // projects, so the copy becomes a-2, for the folder and for the file in it.
  const std::vector<std::string> kept = frame_->KeepUnsavedProjects();
  const fs::path copy = CMainFrame::UnsavedProjectsFolder() / "a-2" / "a-2.mvq";
  ASSERT_EQ(kept, std::vector<std::string>{copy.string()});
  vistrel again;
  ASSERT_EQ(again.load(copy), 1);
  EXPECT_EQ(again.canvas_color, 0x123456u);
  EXPECT_TRUE(fs::exists(copy.parent_path() / "a.wav"));
  EXPECT_EQ(ReadBytes(a), a_saved);
  // Still empty, so the existing folder was neither filled nor replaced.
  EXPECT_TRUE(fs::is_empty(CMainFrame::UnsavedProjectsFolder() / "a"));
  EXPECT_EQ(frame_->Recent().entries().front(), copy.string());
  EXPECT_TRUE(messages_.boxes().empty()) << "nobody is asked";
}

TEST_F(FileCommands, CancelForOneOfTwoKeepsTheProgramAndBothWindows) {
  frame_->OpenProjectFile(MakeProject(dir_ / "a", "a", 0x112233).string());
  g_active_view->SetModified(1);
  frame_->OpenProjectFile(MakeProject(dir_ / "b", "b", 0x445566).string());
  g_active_view->SetModified(1);
  messages_.answer = platform::IDCANCEL;
  // close() returns false when the close event was refused. The first Cancel ends the round, so b
  // is not asked about and a is not closed either.
  EXPECT_FALSE(frame_->close());
  Settle();
  EXPECT_EQ(Children().size(), 2u);
  EXPECT_EQ(messages_.boxes().size(), 1u);  // asked about the first only
  EXPECT_TRUE(frame_->isVisible());
}

TEST_F(FileCommands, RecentFilesOpenTheirProjects) {
  const fs::path a = MakeProject(dir_ / "a", "a", 0x112233);
  const fs::path b = MakeProject(dir_ / "b", "b", 0x445566);
  frame_->OpenProjectFile(a.string());
  frame_->OpenProjectFile(b.string());
  EXPECT_EQ(frame_->Recent().entries(), (std::vector<std::string>{b.string(), a.string()}));
  messages_.answer = platform::IDNO;
  // Children() hands out a copy of the list, so closing windows does not disturb the loop; the
  // objects themselves go in Settle().
  for (CMDIZorChild* c : Children()) c->close();
  Settle();
  ASSERT_TRUE(Children().empty());
  // The newest entry comes first, so with b at index 0 and a at index 1 this command opens a,
  // which then moves to the front.
  frame_->OnCommand(cmd::kFirstRecent + 1);
  ASSERT_EQ(Children().size(), 1u);
  EXPECT_EQ(Active()->StoredTitle(), QStringLiteral("a"));
  EXPECT_EQ(frame_->Recent().entries().front(), a.string());
}

TEST_F(FileCommands, OpenRemembersTheFolderAboveTheProject) {
  const fs::path demo = MakeProject(dir_ / "work" / "demo", "demo", 0x112233);
  std::string started_in;
  // Replaces the file dialog, so the command runs without one; the lambda records the folder it
  // was told to start in and returns the chosen file.
  frame_->SetOpenFileChooser([&](const std::string& start) {
    started_in = start;
    return demo.string();
  });
  frame_->Commands().Action(cmd::kOpen)->trigger();
  EXPECT_EQ(Children().size(), 1u);
  // The folder kept is two levels above the file: work/demo/demo.mvq gives work/, with the slash
  // at the end, so the next dialog shows the neighbouring projects.
  EXPECT_EQ(profile_->get_string("application", "default_project_dir"), (dir_ / "work").string() + "/");
  frame_->Commands().Action(cmd::kOpen)->trigger();
  EXPECT_EQ(started_in, (dir_ / "work").string() + "/");
  // The same file was chosen again, so its window is activated and no second one is made.
  EXPECT_EQ(Children().size(), 1u);
}

TEST_F(FileCommands, AFileHandedOverOrDroppedIsOpened) {
  const fs::path a = MakeProject(dir_ / "a", "a", 0x112233);
  const fs::path b = MakeProject(dir_ / "b", "b", 0x445566);
  // The message carries no path, its two parameters are 0; the receiver reads the file name from
  // this profile entry, which must be written before the event is handled.
  profile_->write_string("application", "ddefilename", a.string());
  // As the instance channel delivers it.
  QCoreApplication::postEvent(frame_.get(), new platform::PrivateMessageEvent(kMsgOpenFile, 0, 0));
  QCoreApplication::processEvents();
  ASSERT_EQ(Children().size(), 1u);
  EXPECT_EQ(Active()->StoredTitle(), QStringLiteral("a"));
  // Both drag events keep only a pointer to this object, so it must live until the drop has been
  // handled.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(b.string()))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &enter);
  // Qt delivers a drop only to a widget that accepted the drag on entering. Here both events are
  // sent directly, so the acceptance is checked by itself.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &drop);
  EXPECT_EQ(Children().size(), 2u);
  EXPECT_EQ(Active()->StoredTitle(), QStringLiteral("b"));
}

TEST_F(FileCommands, TabsFollowTheWindowsAndActivateThem) {
  const fs::path a = MakeProject(dir_ / "a", "a", 0x112233);
  const fs::path b = MakeProject(dir_ / "b", "b", 0x445566);
  frame_->OpenProjectFile(a.string());
  frame_->OpenProjectFile(b.string());
  ASSERT_EQ(Strip()->TabCount(), 2);
  // The pointer is used after clicks and repaints below, so the strip has to keep the same Tab
  // object for as long as the window is open.
  CMdiTabWnd::Tab* first = Strip()->TabAt(0);
  EXPECT_EQ(Strip()->SelectedTab(), Strip()->TabAt(1));
  // Painted once, a click on the first tab activates its window.
  const QImage strip = Strip()->grab().toImage();
  QTest::mouseClick(Strip(), Qt::LeftButton, Qt::NoModifier, first->drawn.center());
  EXPECT_EQ(Active()->StoredTitle(), QStringLiteral("a"));
  EXPECT_EQ(Strip()->SelectedTab(), first);
  EXPECT_EQ(frame_->CurrentMovie()->name, "a");
  // The selected tab in the button face, the other on the strip's own colour.
  const QImage again = Strip()->grab().toImage();
  // Samples are taken 3 pixels in from a tab's edge, at the height of its middle for the face and
  // in row 0 for the top line. The selected tab has its face colour up to row 0, the other shows
  // the line there.
  EXPECT_EQ(QColor(again.pixel(first->drawn.left() + 3, 10)).rgb(), Strip()->SelectedColour().rgb());
  EXPECT_EQ(QColor(again.pixel(Strip()->TabAt(1)->drawn.right() - 3, 10)).rgb(),
            Strip()->BackgroundColour().rgb());
  EXPECT_EQ(QColor(again.pixel(first->drawn.left() + 3, 0)).rgb(), Strip()->SelectedColour().rgb());
  EXPECT_EQ(QColor(again.pixel(Strip()->TabAt(1)->drawn.left() + 3, 0)).rgb(), Strip()->LineColour().rgb());
  (void)strip;
  // The Window menu lists both; its entries activate them too.
  QList<QAction*> entries;
  // Each menu entry carries its command id as data; the ids from kFirstWindow on are the entries
  // for open windows, in the order the windows were opened.
  for (QAction* act : frame_->WindowMenu()->actions())
    if (act->data().toInt() >= cmd::kFirstWindow) entries.push_back(act);
  ASSERT_EQ(entries.size(), 2);
  EXPECT_EQ(entries[1]->text(), QStringLiteral("b"));
  entries[1]->trigger();
  EXPECT_EQ(Active()->StoredTitle(), QStringLiteral("b"));
  EXPECT_EQ(Strip()->SelectedTab(), Strip()->TabAt(1));
  // A right click on the selected tab: the tab menu (Close, Save, Close all).
  Strip()->grab();
  QTest::mouseClick(Strip(), Qt::RightButton, Qt::NoModifier, Strip()->SelectedTab()->drawn.center());
  // The menu is a child of the strip and is shown without blocking; a menu run with exec() would
  // never let mouseClick return.
  QMenu* menu = Strip()->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  std::vector<int> ids;
  for (QAction* act : menu->actions())
    if (!act->isSeparator()) ids.push_back(act->data().toInt());
  EXPECT_EQ(ids, (std::vector<int>{cmd::kClose, cmd::kSave, cmd::kCloseAll}));
  menu->close();
  Settle();
  // Closing windows removes their tabs; the last leaves an empty strip.
  messages_.answer = platform::IDNO;
  // The selected window b is closed, so window, tab and title must all pass to a.
  Active()->close();
  Settle();
  ASSERT_EQ(Strip()->TabCount(), 1);
  EXPECT_EQ(Strip()->TabAt(0)->label, QStringLiteral("a"));
  EXPECT_EQ(Strip()->SelectedTab(), Strip()->TabAt(0));
  EXPECT_EQ(Active()->StoredTitle(), QStringLiteral("a"));
  Children()[0]->close();
  Settle();
  EXPECT_EQ(Strip()->TabCount(), 0);
}

TEST_F(FileCommands, TheScrollButtonsScrollARowTooLongForTheStrip) {
  // The strip is tested alone, without parent or frame; its tabs need only a label and an action
  // to run.
  CMdiTabWnd strip(nullptr);
  strip.resize(200, 22);
  int activated = -1;
  // `i` is captured by value, so each tab reports its own index; capturing it by reference would
  // leave the actions with a variable that is gone.
  for (int i = 0; i < 6; ++i) strip.AddTab(QStringLiteral("project %1").arg(i), [&activated, i] { activated = i; });
  EXPECT_TRUE(strip.Layout().left_disabled);
  ASSERT_FALSE(strip.Layout().right_disabled);
  strip.grab();
  // ButtonRect(1) is the button that scrolls right. One click moves the row 30 pixels to the left,
  // so the offset goes from 0 to -30 and the left button becomes usable.
  QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier, strip.ButtonRect(1).center());
  EXPECT_EQ(strip.Layout().offset, -30);
  EXPECT_FALSE(strip.Layout().left_disabled);
  // Held down, the button goes on scrolling every 100 ms.
  QTest::mousePress(&strip, Qt::LeftButton, Qt::NoModifier, strip.ButtonRect(1).center());
  // Waits for the offset to pass -90 instead of for a fixed time, at most 500 times 10 ms, so a
  // slow machine passes and a button that does not repeat still ends the loop.
  for (int i = 0; i < 500 && strip.Layout().offset > -90; ++i) QTest::qWait(10);
  EXPECT_LE(strip.Layout().offset, -90);
  QTest::mouseRelease(&strip, Qt::LeftButton, Qt::NoModifier, strip.ButtonRect(1).center());
  while (!strip.Layout().right_disabled) strip.ScrollRight();
  // At the end of the row another scroll must change nothing; otherwise the tabs could be pushed
  // out of sight.
  const int end = strip.Layout().offset;
  strip.ScrollRight();
  EXPECT_EQ(strip.Layout().offset, end);
  // A click on a tab runs its action.
  strip.grab();
  QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier, strip.TabAt(5)->drawn.center());
  EXPECT_EQ(activated, 5);
  testsupport::TempDir pictures;
  strip.grab().save(QString::fromStdString((pictures / "tab-strip-scrolled.png").string()));
  // Handed over while the temporary folder `pictures` still exists.
  testsupport::keep_artefact(pictures / "tab-strip-scrolled.png", "tab-strip-scrolled.png");
}

TEST_F(FileCommands, StatusBarPlacesTheStripAndTranslatesItsTexts) {
  CMyStatusBar* bar = frame_->StatusBar();
  // The strip starts at x 320 and ends 26 pixels before the right edge: 900 - 320 - 26 = 554 and
  // 560 - 320 - 26 = 214.
  const struct {
    int width, strip_x, strip_width;
  } rows[] = {{900, 320, 554}, {560, 320, 214}};
  for (const auto& r : rows) {
    bar->resize(r.width, 24);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->TabStrip()->geometry(), QRect(r.strip_x, 2, r.strip_width, 22)) << r.width;
  }
  // A text with a translation shows translated, one without shows as it is.
  const std::string pairs("Ready\0Bereit\0", 14);
  // The table is source and translation in turn, each ended by a zero byte. The length 14 is 6 for
  // "Ready", 7 for "Bereit" and the literal's own closing zero; without it the string would stop
  // after "Ready".
  projectfix::WriteBytes(dir_ / "test.res", std::vector<uint8_t>(pairs.begin(), pairs.end()));
  ASSERT_TRUE(LoadTranslationTable(dir_ / "test.res"));
  bar->SetPaneText(QStringLiteral("Ready"));
  EXPECT_EQ(bar->currentMessage(), QStringLiteral("Bereit"));
  bar->SetPaneText(QStringLiteral("A status text"));
  EXPECT_EQ(bar->currentMessage(), QStringLiteral("A status text"));
  // A status tip reaches the bar by another way, as an event sent to the frame, and must be
  // translated too.
  QStatusTipEvent tip(QStringLiteral("Ready"));
  QApplication::sendEvent(frame_.get(), &tip);
  EXPECT_EQ(bar->currentMessage(), QStringLiteral("Bereit"));
  // The table is shared by the whole process, so it is closed here to keep later tests on
  // untranslated texts.
  CloseTranslationTable();
}

TEST_F(FileCommands, MessageWindowShowsOneLine) {
  frame_->ShowMessageDlg(QStringLiteral("Compressing..."));
  ASSERT_NE(frame_->MessageDlg(), nullptr);
  // The label is found by its object name, which is a number written as text.
  EXPECT_EQ(frame_->MessageDlg()->findChild<QLabel*>(QStringLiteral("1170"))->text(), QStringLiteral("Compressing..."));
  frame_->CloseMessageDlg();
  EXPECT_EQ(frame_->MessageDlg(), nullptr);
}

}  // namespace

namespace {

// The Window menu's item for `id`, as the user finds it there.
QAction* WindowMenuItem(CMainFrame& frame, int id) {
  // Opening the menu would emit this signal; sending it by hand runs whatever is connected to it
  // before the item is looked up. The result is null when no item has the id.
  emit frame.WindowMenu()->aboutToShow();
  for (QAction* a : frame.WindowMenu()->actions())
    if (a->data().toInt() == id) return a;
  return nullptr;
}

}  // namespace

// Window > Tile puts the project windows one above the other over the
// whole width, Cascade lays them over each other stepping down and right,
// and a window that loses the focus to another stops its preview. Close all
// Windows closes every project window and its tab.
TEST_F(FileCommands, TheWindowMenuTilesCascadesAndClosesAll) {
  std::vector<fs::path> files;
  for (const char* name : {"a", "b", "c"}) {
    files.push_back(MakeProject(dir_ / name, name, 0x334455));
    vistrel movie;
    ASSERT_EQ(movie.load(files.back()), 1);
    // 600000 ms are ten minutes. The length is changed and saved before the frame opens the file,
    // so the open project has it without being modified.
    movie.end_ms = movie.start_ms + 600000;  // a preview that cannot end by itself meanwhile
    ASSERT_EQ(movie.save(), 1);
    frame_->OpenProjectFile(files.back().string());
  }
  ASSERT_EQ(Children().size(), 3u);
  QMdiArea* area = frame_->MdiArea();
  const QSize viewport = area->viewport()->size();

  QAction* tile = WindowMenuItem(*frame_, cmd::kTile);
  ASSERT_NE(tile, nullptr);
  ASSERT_TRUE(tile->isEnabled());
  tile->trigger();
  Settle();
  std::vector<QRect> places;
  for (QMdiSubWindow* w : area->subWindowList()) places.push_back(w->geometry());
  ASSERT_EQ(places.size(), 3u);
  // subWindowList() gives the windows in order of creation, not of position, so they are sorted
  // from top to bottom before neighbours are compared.
  std::sort(places.begin(), places.end(), [](const QRect& x, const QRect& y) { return x.top() < y.top(); });
  for (size_t i = 0; i < places.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(places[i].left(), 0);
    EXPECT_EQ(places[i].width(), viewport.width());
    // Whole-number division: a height of 500 gives three windows of 166 and leaves 2 pixels at the
    // bottom.
    EXPECT_EQ(places[i].height(), viewport.height() / 3);
    // QRect::bottom() is the last row inside the rectangle: top 0 and height 166 give 165, so the
    // next window starts at 166.
    if (i > 0) EXPECT_EQ(places[i].top(), places[i - 1].bottom() + 1) << "one right below the other";
  }
  // Projects open maximized, and Tile has to end that state for its geometry to show.
  for (CMDIZorChild* c : Children()) EXPECT_FALSE(c->isMaximized());

  QAction* cascade = WindowMenuItem(*frame_, cmd::kCascade);
  ASSERT_NE(cascade, nullptr);
  cascade->trigger();
  Settle();
  places.clear();
  for (QMdiSubWindow* w : area->subWindowList()) places.push_back(w->geometry());
  std::sort(places.begin(), places.end(), [](const QRect& x, const QRect& y) { return x.top() < y.top(); });
  for (size_t i = 1; i < places.size(); ++i) {
    SCOPED_TRACE(i);
    // Each window must lie further right and further down than the one before and still overlap
    // it, which tells Cascade from the tiled layout above.
    EXPECT_GT(places[i].left(), places[i - 1].left());
    EXPECT_GT(places[i].top(), places[i - 1].top());
    EXPECT_TRUE(places[i].intersects(places[i - 1])) << "laid over each other";
  }

  // A preview of the active window, then a click on another window's tab.
  CMDIZorChild* playing = Active();
  ASSERT_NE(playing, nullptr);
  frame_->UpdateCommands();
  ASSERT_TRUE(frame_->Commands().Action(cmd::kPlay)->isEnabled());
  frame_->Commands().Action(cmd::kPlay)->trigger();
  ASSERT_TRUE(playing->ZorView()->IsPlaying());
  Strip()->grab();
  // Any tab but that of the playing window will do, since the point is that the playing window
  // loses the focus.
  CMdiTabWnd::Tab* other = Strip()->TabAt(0) == playing->Tab() ? Strip()->TabAt(1) : Strip()->TabAt(0);
  QTest::mouseClick(Strip(), Qt::LeftButton, Qt::NoModifier, other->drawn.center());
  ASSERT_NE(Active(), playing);
  EXPECT_FALSE(playing->ZorView()->IsPlaying()) << "the preview of the window left goes on";

  QAction* close_all = WindowMenuItem(*frame_, cmd::kCloseAll);
  ASSERT_NE(close_all, nullptr);
  ASSERT_TRUE(close_all->isEnabled());
  close_all->trigger();
  Settle();
  EXPECT_TRUE(Children().empty());
  EXPECT_EQ(Strip()->TabCount(), 0);
  EXPECT_EQ(frame_->CurrentMovie(), nullptr);
  // Playing a preview does not count as a change, so closing the three windows raises no question.
  EXPECT_TRUE(messages_.boxes().empty()) << "nothing was changed, nothing asked";
  frame_->UpdateCommands();
  // With no window left the item is still in the menu, only disabled.
  EXPECT_FALSE(WindowMenuItem(*frame_, cmd::kTile)->isEnabled());
}
