// The export commands of the frame on the offscreen platform, with a real
// project and stand-in dialogs: a finished export writes its file and its
// pages and shows the page; a failed or cancelled one leaves no file under
// the target name and no page, and says why; the AVI goes to the desktop's
// player only when it is complete.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QScrollBar>
#include <QDeadlineTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMenu>
#include <QApplication>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>

#include "app/build_info.h"
#include "mainframe/command_table.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/view_commands.h"
#include "export/ui/shockwave_flash.h"
#include "mainframe/main_frame.h"
#include "mainframe/mdi_flash_child.h"
#include "mainframe/my_status_bar.h"
#include "mainframe/project_window.h"
#include "movie/vistrel.h"
#include "platform/profile.h"
#include "project_fixture.h"
#include "res/commands.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class ExportDialogsStandIn : public FrameDialogs {
 public:
  fs::path output;
  int auto_stop = 0;
  int RunExportSwfDlg(ExportSwfDlgData& data, const vistrel*) override {
    default_path = data.path;
    data.path = output.string();
    data.auto_stop = auto_stop;
    return platform::IDOK;
  }
  int RunExportGifDlg(ExportGifDlgData& data) override {
    default_path = data.path;
    data.path = output.string();
    return platform::IDOK;
  }
  int RunExportAviDlg(ExportAviDlgData& data) override {
    default_path = data.path;
    data.path = output.string();
    data.compressor = AviCompressorChoices().front();
    return platform::IDOK;
  }
  // The control-bar dialog: shows `chosen` in the view as a style picked
  // in the list, lets the test look, then answers.
  int play_bar_answer = platform::IDCANCEL;
  int chosen = 2;
  PlayBarData play_bar_opened;
  std::function<void()> while_open;
  int RunPlayBarDlg(PlayBarData& data, void (*preview)(int, bool, void*), void* context) override {
    play_bar_opened = data;
    preview(chosen, true, context);
    if (while_open) while_open();
    if (play_bar_answer != platform::IDOK) return play_bar_answer;
    data.kind = chosen;
    data.on_top = 1;
    data.preload_percent = 35;
    return platform::IDOK;
  }
  std::string default_path;
};

class ExportCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_ = std::make_unique<platform::Profile>(dir_ / "profile.ini");
    frame_ = std::make_unique<CMainFrame>(profile_.get(), &dialogs_);
    frame_->SetPreviewShower([this](const CMainFrame::PreviewShow& show) { shown_.push_back(show); });
    frame_->SetUrlOpener([this](const QUrl& url) {
      opened_.push_back(url);
      return true;
    });
    frame_->resize(900, 600);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    project_ = projectfix::MakeProject(dir_ / "demo", "demo", 0x3366CC, {}, 160, 120);
    frame_->OpenProjectFile(project_.string());
    ASSERT_NE(frame_->CurrentMovie(), nullptr);
  }
  void TearDown() override { frame_.reset(); }
  void Run(int id) {
    frame_->UpdateCommands();
    QAction* action = frame_->Commands().Action(id);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
  }

  testsupport::TempDir dir_;
  std::unique_ptr<platform::Profile> profile_;
  ExportDialogsStandIn dialogs_;
  std::unique_ptr<CMainFrame> frame_;
  fs::path project_;
  std::vector<CMainFrame::PreviewShow> shown_;
  std::vector<QUrl> opened_;
};

}  // namespace

TEST_F(ExportCommands, FinishedSwfAndGifWriteTheirPagesAndShowThem) {
  dialogs_.output = dir_ / "demo" / "demo.swf";
  Run(cmd::kExportSwf);
  EXPECT_EQ(dialogs_.default_path, (dir_ / "demo" / "demo.swf").string());
  EXPECT_EQ(frame_->LastExportResult(), CMainFrame::ExportResult::kDone);
  ASSERT_TRUE(fs::exists(dir_ / "demo" / "demo.swf"));
  EXPECT_EQ(testsupport::read_file(dir_ / "demo" / "demo.swf").at(1), 'W');
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].movie, (dir_ / "demo" / "demo.swf").string());
  EXPECT_NE(shown_[0].html.find("demo.js"), std::string::npos);
  EXPECT_NE(shown_[0].script.find("\"demo.swf\""), std::string::npos);
  const auto page = testsupport::read_file(dir_ / "demo" / "demo.html");
  EXPECT_EQ(std::string(page.begin(), page.end()), shown_[0].html);
  EXPECT_TRUE(fs::exists(dir_ / "demo" / "demo.js"));
  EXPECT_EQ(profile_->get_int("config", "swf_auto", 7), 0);

  // The GIF page of the same project replaces the earlier page of ours.
  dialogs_.output = dir_ / "demo" / "demo.gif";
  Run(cmd::kExportGif);
  EXPECT_EQ(frame_->LastExportResult(), CMainFrame::ExportResult::kDone);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_NE(shown_[1].html.find("src=\"demo.gif\""), std::string::npos) << shown_[1].html;
  EXPECT_TRUE(shown_[1].script.empty());
  EXPECT_TRUE(opened_.empty()) << "pages are shown in the program, not a browser";
}

// GIF and AVI propose the active project's own file, not the one opened
// last (the frame's project fields), which is another project here.
TEST_F(ExportCommands, GifAndAviProposeTheActiveProjectsFile) {
  const fs::path other = projectfix::MakeProject(dir_ / "other", "other", 0x336633, {}, 160, 120);
  frame_->OpenProjectFile(other.string());
  ASSERT_EQ(frame_->ProjectWindows().size(), 2u);
  frame_->MdiArea()->setActiveSubWindow(frame_->ProjectWindows().front()->SubWindow());
  ASSERT_EQ(frame_->CurrentMovie()->name, "demo");
  EXPECT_EQ(frame_->project_name, "other");
  dialogs_.output = dir_ / "demo" / "demo.gif";
  Run(cmd::kExportGif);
  EXPECT_EQ(dialogs_.default_path, (dir_ / "demo" / "demo.gif").string());
  dialogs_.output = dir_ / "demo" / "demo.avi";
  Run(cmd::kExportAvi);
  EXPECT_EQ(dialogs_.default_path, (dir_ / "demo" / "demo.avi").string());
}

TEST_F(ExportCommands, FailedExportLeavesNoFileNoPageAndSaysWhy) {
  testsupport::RecordingMessages messages;
  dialogs_.output = dir_ / "gone" / "demo.swf";
  Run(cmd::kExportSwf);
  EXPECT_EQ(frame_->LastExportResult(), CMainFrame::ExportResult::kFailed);
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
  EXPECT_FALSE(messages.boxes().empty()) << "the user is told why";
  EXPECT_TRUE(shown_.empty());

  dialogs_.output = dir_ / "gone" / "demo.avi";
  Run(cmd::kExportAvi);
  EXPECT_EQ(frame_->LastExportResult(), CMainFrame::ExportResult::kFailed);
  EXPECT_TRUE(opened_.empty()) << "no player for a movie that is not there";
}

TEST_F(ExportCommands, CancelledExportKeepsTheOldFileAndOpensNothing) {
  testsupport::write_file(dir_ / "demo" / "demo.avi", {1, 2, 3});
  dialogs_.output = dir_ / "demo" / "demo.avi";
  // Ten minutes of movie: the export is still at work when Cancel comes.
  vistrel& movie = *frame_->CurrentMovie();
  const uint32_t end = movie.end_ms;
  movie.end_ms = movie.start_ms + 600000;
  // Cancel as soon as "Building movie" is open.
  // (A timer of 0 ms would wait for an idle moment that a busy export may
  // not leave.)
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      QMetaObject::invokeMethod(dialog, "reject");
    }
  });
  timer->start();
  Run(cmd::kExportAvi);
  EXPECT_EQ(frame_->LastExportResult(), CMainFrame::ExportResult::kCancelled);
  EXPECT_EQ(testsupport::read_file(dir_ / "demo" / "demo.avi"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(opened_.empty());
  EXPECT_FALSE(frame_->statusBar()->currentMessage().isEmpty()) << "says it was cancelled";

  // A finished one goes to the player.
  movie.end_ms = end;
  Run(cmd::kExportAvi);
  EXPECT_EQ(frame_->LastExportResult(), CMainFrame::ExportResult::kDone);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QUrl::fromLocalFile(QString::fromStdString((dir_ / "demo" / "demo.avi").string())));
}

// The preview window for real: the page plays the movie in the web SWF
// player ("is playing" turns true), and leaving the window for the project
// stops it.
TEST_F(ExportCommands, PreviewPlaysAndStopsWhenTheProjectIsActivatedAgain) {
  if (!fs::exists(fs::path(ORV_PROGRAM_DIR) / "player" / "ruffle.js")) GTEST_SKIP() << "no web SWF player";
  // Chromium's sandbox refuses root; the content is our own page.
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  frame_->SetPreviewShower({});
  frame_->CurrentMovie()->end_ms = frame_->CurrentMovie()->start_ms + 5000;
  dialogs_.output = dir_ / "demo" / "demo.swf";
  Run(cmd::kExportSwf);
  auto* preview = dynamic_cast<CMDIFlashChild*>(frame_->PreviewWindow());
  ASSERT_NE(preview, nullptr);
  // Like a project, the preview has a tab and a Window entry.
  CMdiTabWnd* strip = frame_->StatusBar()->TabStrip();
  ASSERT_EQ(strip->TabCount(), 2);
  EXPECT_EQ(strip->SelectedTab()->label, preview->windowTitle());
  const auto last_window_entry = [&] { return frame_->WindowMenu()->actions().last()->text(); };
  EXPECT_TRUE(last_window_entry().contains(preview->windowTitle())) << last_window_entry().toStdString();
  const auto playing = [&] {
    int answer = -1;
    FlashPlayerIsPlaying(preview->Player(), [&](bool p) { answer = p ? 1 : 0; });
    for (QDeadlineTimer limit(10000); answer < 0 && !limit.hasExpired();) QTest::qWait(20);
    return answer == 1;
  };
  bool started = false;
  for (QDeadlineTimer limit(90000); !started && !limit.hasExpired();) started = playing();
  ASSERT_TRUE(started) << "the movie never played";
  frame_->MdiArea()->setActiveSubWindow(frame_->MdiArea()->subWindowList().front());
  bool stopped = false;
  for (QDeadlineTimer limit(20000); !stopped && !limit.hasExpired();) stopped = !playing();
  EXPECT_TRUE(stopped);
  EXPECT_NE(strip->SelectedTab()->label, preview->windowTitle());
  // Its Window entry brings it back; closed, its tab and entry go.
  frame_->WindowMenu()->actions().last()->trigger();
  EXPECT_EQ(frame_->MdiArea()->activeSubWindow(), preview);
  EXPECT_EQ(strip->SelectedTab()->label, preview->windowTitle());
  const QString title = preview->windowTitle();
  preview->close();
  for (QDeadlineTimer limit(10000); (strip->TabCount() != 1 || last_window_entry().contains(title)) && !limit.hasExpired();)
    QTest::qWait(20);
  EXPECT_EQ(strip->TabCount(), 1);
  EXPECT_FALSE(last_window_entry().contains(title));
}

// The preview is a window of the project area like a project's: while it
// is the window shown, the main window's title names the program by its
// title and then the movie; back on the project, or once the preview is
// closed, the program and the project.
TEST_F(ExportCommands, WhileThePreviewIsShownTheTitleNamesTheProgramAndTheMovie) {
  if (!fs::exists(fs::path(ORV_PROGRAM_DIR) / "player" / "ruffle.js")) GTEST_SKIP() << "no web SWF player";
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  frame_->SetPreviewShower({});
  const std::string program = AppTitle();
  const auto title = [&] { return frame_->windowTitle().toStdString(); };
  ASSERT_EQ(title(), program + " - [demo]");
  dialogs_.output = dir_ / "demo" / "demo.swf";
  Run(cmd::kExportSwf);
  QPointer<QWidget> preview = frame_->PreviewWindow();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(title(), program + " - [demo.swf]");
  frame_->MdiArea()->setActiveSubWindow(frame_->MdiArea()->subWindowList().front());
  EXPECT_EQ(title(), program + " - [demo]");
  frame_->MdiArea()->setActiveSubWindow(static_cast<QMdiSubWindow*>(preview.data()));
  EXPECT_EQ(title(), program + " - [demo.swf]");
  preview->close();
  for (QDeadlineTimer limit(10000); preview && !limit.hasExpired();) QTest::qWait(20);
  EXPECT_EQ(title(), program + " - [demo]");
}

// Tools > Play Control Bar on a canvas taller than the view: a style picked
// in the list shows in the view at once, scrolled to the bottom where the
// bar is drawn; Cancel puts the old style back and leaves the project
// unmodified, OK keeps the style, the loading screen's percentage and the
// option and marks the project modified.
TEST_F(ExportCommands, ControlBarStyleIsShownScrolledIntoViewAndKeptOnlyOnOk) {
  const fs::path tall = projectfix::MakeProject(dir_ / "tall", "tall", 0x3366CC, {}, 160, 1600);
  frame_->OpenProjectFile(tall.string());
  vistrel* movie = frame_->CurrentMovie();
  ASSERT_NE(movie, nullptr);
  ASSERT_EQ(movie->folder, (dir_ / "tall").string());
  ASSERT_NE(g_active_view, nullptr);
  auto* view = dynamic_cast<QAbstractScrollArea*>(g_active_view);
  ASSERT_NE(view, nullptr);
  QApplication::processEvents();
  ASSERT_GT(view->verticalScrollBar()->maximum(), 0) << "the canvas fits the view";
  view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
  view->verticalScrollBar()->setValue(0);
  g_active_view->SetModified(0);
  movie->preload_percent = 0;

  int kind_while_open = -1, scrolled_to = -1, bottom = -1, left_at = -1;
  dialogs_.while_open = [&] {
    kind_while_open = movie->control_bar_kind;
    scrolled_to = view->verticalScrollBar()->value();
    bottom = view->verticalScrollBar()->maximum();
    left_at = view->horizontalScrollBar()->value();
  };
  dialogs_.play_bar_answer = platform::IDCANCEL;
  Run(cmd::kPlayControlBar);
  EXPECT_EQ(dialogs_.play_bar_opened.kind, 0);
  EXPECT_EQ(kind_while_open, 2);
  EXPECT_EQ(scrolled_to, bottom);
  EXPECT_EQ(left_at, 0);
  EXPECT_EQ(movie->control_bar_kind, 0) << "Cancel puts the old style back";
  EXPECT_FALSE(g_active_view->IsModified());

  dialogs_.play_bar_answer = platform::IDOK;
  Run(cmd::kPlayControlBar);
  EXPECT_EQ(movie->control_bar_kind, 2);
  EXPECT_EQ(movie->control_bar_on_top, 1u);
  EXPECT_EQ(movie->preload_percent, 35u);
  EXPECT_TRUE(g_active_view->IsModified());
}
