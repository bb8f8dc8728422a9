#include "program/editor_app.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLockFile>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/command_line.h"
#include "app/crash_handler.h"
#include "app/lang_id.h"
#include "app/message_log.h"
#include "app/running_instance.h"
#include "app/special_folder.h"
#include "app/translation.h"
#include "app/ui/instance_channel.h"
#include "app/ui/report_error_dlg.h"
#include "app/ui/splash_wnd.h"
#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/palette.h"
#include "mainframe/main_frame.h"
#include "platform/app_folder.h"
#include "platform/audio/wave_in.h"
#include "platform/profile.h"
#include "platform/ui/qt_message_service.h"
#include "recorder/ui/addin_sheet.h"
#include "res/private_messages.h"

namespace fs = std::filesystem;

namespace {

EditorApp* g_app = nullptr;
int g_termination_pipe[2] = {-1, -1};

// Only for the tests of the fault handler: a write to address 0.
[[gnu::noinline]] void ForcedCrashForTest() {
  volatile uintptr_t address = 0;
  *reinterpret_cast<volatile int*>(address) = 1;
}

void on_termination_signal(int) {
  const char byte = 1;
  if (g_termination_pipe[1] >= 0) (void)!::write(g_termination_pipe[1], &byte, 1);
}

}  // namespace

// The splash's entry in the main frame's pop-up list: any mouse button
// pressed in the program removes the splash, and the entry with it.
class SplashDismiss final : public PopupDismissEntry {
 public:
  SplashDismiss(CSplashWnd& splash, CMainFrame& frame) : splash_(splash), frame_(frame) {
    flags = kOnButton;
    frame_.AddPopupDismiss(this);
  }
  ~SplashDismiss() override { frame_.RemovePopupDismiss(this); }
  void Dismiss() override {
    splash_.DestroyWindow();
    frame_.RemovePopupDismiss(this);
  }

 private:
  CSplashWnd& splash_;
  CMainFrame& frame_;
};

std::unique_ptr<CMainFrame> EditorApp::CreateMainWindow() {
  auto frame = std::make_unique<CMainFrame>(nullptr, nullptr, &languages_);
  frame->SetChosenLanguage(chosen_language_);
  // Where the last run left it; else a first size that fits the screen,
  // placed by the window manager.
  if (frame->RestoreWindowPlacement()) return frame;
  QSize size(1024, 700);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  frame->resize(size);
  return frame;
}

EditorApp::EditorApp(int& argc, char** argv) : argc_(argc), argv_(argv) {
  g_app = this;
  const bool reporter = argc == 3 && (std::strcmp(argv[1], kCrashReportSwitch) == 0 ||
                                      std::strcmp(argv[1], kCrashReportBoxSwitch) == 0);
  // A fault of the reporter itself starts no further reporter.
  InstallCrashHandler(!reporter);
  // The sound input's threads are started below the program's own code.
  platform::audio::wave_in_set_thread_start(&InstallThreadCrashHandler);
  InstallMessageLogSink();
  // A request to end (log-out, kill) ends the program through its exit
  // sequence, so the log and learned texts are written. The reporter has
  // nothing to keep and simply ends.
  if (!reporter && ::pipe2(g_termination_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
  }
  // The export preview's web view shares the program's GL contexts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The web view's engine ends the whole process when it is started by root
  // with its sandbox on; it runs for root only without it, as it requires.
  if (::geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  qt_ = std::make_unique<QApplication>(argc_, argv_);
  QApplication::setApplicationName(QString::fromStdString(platform::product_name()));
  QApplication::setOrganizationName("Belmaric");
  // Every window of the program carries the icon, also a window made anew
  // (the main window becomes a GL window when the preview's web view comes).
  QApplication::setWindowIcon(
      QIcon(QString::fromStdString((platform::GetAppFolder() / "ui" / "icon128.png").string())));
  messages_ = std::make_unique<platform::QtMessageService>();
  messages_->set_caption([] { return TranslateText(AppTitle()); });
  if (g_termination_pipe[0] >= 0) {
    termination_ = std::make_unique<QSocketNotifier>(g_termination_pipe[0], QSocketNotifier::Read);
    connect(termination_.get(), &QSocketNotifier::activated, this, &EditorApp::OnTerminationRequest);
  }
}

EditorApp::~EditorApp() {
  splash_dismiss_.reset();
  splash_.reset();
  server_.reset();
  main_frame_.reset();
  termination_.reset();
  messages_.reset();
  qt_.reset();
  g_app = nullptr;
}

EditorApp* EditorApp::instance() { return g_app; }

void EditorApp::OnTerminationRequest() {
  char bytes[16];
  while (::read(g_termination_pipe[0], bytes, sizeof bytes) > 0) {
  }
  if (termination_requested_) return;
  termination_requested_ = true;
  if (messages_) messages_->answer_quietly();
  // Nobody is asked any more: what was not saved is kept as a copy that the
  // recent files list, and the program ends whatever any window would say.
  if (main_frame_) main_frame_->KeepUnsavedProjects();
  QCoreApplication::exit(0);
}

int EditorApp::Run() {
  if (argc_ == 3 && std::strcmp(argv_[1], kCrashReportSwitch) == 0) return RunCrashReporter(true, argv_[2]);
  if (argc_ == 3 && std::strcmp(argv_[1], kCrashReportBoxSwitch) == 0) return RunCrashReporter(false, argv_[2]);
  const bool run = InitInstance();
  if (run && !termination_requested_) {
    if (const char* crash = std::getenv("ORVANTO_TEST_CRASH"); crash && std::strcmp(crash, "worker") == 0)
      QTimer::singleShot(0, [] { std::thread(ForcedCrashForTest).detach(); });
    qt_->exec();
  }
  return ExitInstance();
}

int EditorApp::RunCrashReporter(bool dialog, const std::string& report) {
  LoadLanguage();
  if (dialog) ShowCrashReport(report);
  else ShowCrashReportBox(report);
  CloseTranslationTable();
  return 0;
}

bool EditorApp::InitInstance() {
  platform::Profile& profile = platform::app_profile();
  // A new build starts with default settings, toolbar layout and recent list.
  if (CheckProfileVersion(profile, GetBuildString())) LogMessage("New build %s: settings reset\n", GetBuildString().c_str());
  LoadLanguage();
  version_ = ReadSystemVersion();
  palette_init_current();
  if (const char* crash = std::getenv("ORVANTO_TEST_CRASH"); crash && std::strcmp(crash, "startup") == 0)
    ForcedCrashForTest();
  if (!StartFromCommandLine()) return false;
  palette_select((platform::GetAppFolder() / "images" / "windows_standard.act").c_str());
  return true;
}

void EditorApp::LoadLanguage() {
  platform::Profile& profile = platform::app_profile();
  std::string file = kDefaultLanguageFile;
  chosen_language_ = 0;
  languages_.clear();
  if (ReadLanguageList(platform::GetAppFolder() / "lang.txt", languages_)) {
    const uint16_t id = UserDefaultLangId();
    const int sub = profile.get_int("config", "sub_lang", SubLangId(id));
    const int primary = profile.get_int("config", "lang", PrimaryLangId(id));
    file = ChooseLanguageFile(languages_, primary, sub, chosen_language_);
  }
  LoadLanguageFile(file);
}

bool EditorApp::StartFromCommandLine() {
  platform::Profile& profile = platform::app_profile();
  const std::string file = FileArgumentFromCommandLine(JoinCommandLine(argc_, argv_));
  const StartSwitch start = ClassifyFileArgument(file);

  // From the look at the record to taking it over, one start at a time: two
  // files opened at once end up in one instance.
  std::string error;
  const fs::path socket = InstanceSocketPath(profile.file(), &error);
  if (socket.empty()) LogMessage("No single-instance socket: %s\n", error.c_str());
  socket_path_ = socket.string();
  if (!socket.empty()) {
    start_lock_ = std::make_unique<QLockFile>(QString::fromStdString(socket.string() + ".lock"));
    if (!start_lock_->tryLock(15000)) start_lock_.reset();
  }
  std::unique_ptr<RunningInstanceLink> running;
  // A record without a main window is an add-in options sheet: it takes no
  // hand-over, so this start becomes the running instance.
  if (const auto record = ReadRunningInstanceRecord(profile); record && record->window_id != 0)
    running = RunningInstanceLink::Find(*record, socket);

  bool hand_over_failed = false;
  switch (start) {
    case StartSwitch::kAddinConfig:
      profile.write_int("config", "ppt_mode", 1);
      RunAddinOptions(running != nullptr);
      return false;
    case StartSwitch::kEndRecord:
      profile.write_int("config", "ppt_mode", 1);
      if (running) running->Send({kMsgEndPresentation, {}});
      ReleaseStartLock();
      return false;
    case StartSwitch::kBeginRecord:
      profile.write_int("config", "ppt_mode", 1);
      if (running) {
        if (running->Send({kMsgBeginPresentation, {}})) {
          ReleaseStartLock();
          return false;
        }
        hand_over_failed = true;
      }
      main_frame_ = CreateMainWindow();
      SetCrashReportMainWindow(true);
      platform::post_message(main_frame_->handle(), kMsgBeginPresentation);
      if (!running || hand_over_failed) TakeOverRecord();
      ReleaseStartLock();
      return true;
    case StartSwitch::kNone: break;
  }

  profile.write_int("config", "ppt_mode", 0);
  // A relative path means the folder this instance was started in, which
  // the running instance does not know.
  const std::string path =
      file.empty() ? std::string() : QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString();
  if (running && !path.empty()) {
    profile.write_string("application", "ddefilename", path);
    profile.sync();
    if (running->Send({kMsgOpenFile, path})) {
      ReleaseStartLock();
      return false;
    }
    hand_over_failed = true;
  }
  // Started again without a file: the running instance comes to the front
  // instead of a second one that would share its settings, group library
  // and hot keys.
  if (running && path.empty()) {
    if (running->Send({kMsgAddinFront, {}})) {
      ReleaseStartLock();
      return false;
    }
    hand_over_failed = true;
  }
  main_frame_ = CreateMainWindow();
  SetCrashReportMainWindow(true);
  if (!running || hand_over_failed) TakeOverRecord();
  ReleaseStartLock();
  running.reset();
  main_frame_->show();
  ShowSplash();
  if (!path.empty()) {
    try {
      main_frame_->OpenProjectFile(path);
    } catch (const std::exception& e) {
      LogMessage("Opening %s failed: %s\n", path.c_str(), e.what());
    }
  }
  return true;
}

void EditorApp::TakeOverRecord() {
  platform::Profile& profile = platform::app_profile();
  if (!socket_path_.empty()) {
    const platform::WindowHandle window = main_frame_->handle();
    server_ = std::make_unique<InstanceServer>(
        profile, [window](uint32_t message) { return platform::post_message(window, message); });
    std::string error;
    if (!server_->Listen(socket_path_, &error)) {
      LogMessage("The single-instance socket does not listen: %s\n", error.c_str());
      server_.reset();
    }
  }
  RegisterRunningInstance(profile, {static_cast<uint32_t>(::getpid()), static_cast<uint32_t>(main_frame_->winId())});
}

// The add-in's options, with no main window. While no other instance runs
// this one listens on the socket, so the add-in's 1825 brings the sheet up.
void EditorApp::RunAddinOptions(bool other_instance) {
  platform::Profile& profile = platform::app_profile();
  // The caption is translated whole, as the language file has it.
  const std::string caption = AppTitle() + " Add-On Options";
  CAddinSheet sheet(QString::fromStdString(TranslateText(caption)), true,
                    profile, nullptr, GetSpecialFolder(kCsidlPersonal, false).string());
  if (!other_instance && !socket_path_.empty()) {
    server_ = std::make_unique<InstanceServer>(profile, [&sheet](uint32_t message) {
      if (message != kMsgAddinFront) return false;
      QMetaObject::invokeMethod(&sheet, [&sheet] { sheet.BringToFront(); }, Qt::QueuedConnection);
      return true;
    });
    std::string error;
    if (server_->Listen(socket_path_, &error))
      RegisterRunningInstance(profile, {static_cast<uint32_t>(::getpid()), 0});
    else server_.reset();
  }
  ReleaseStartLock();
  sheet.DoModal();
  server_.reset();
}

void EditorApp::ReleaseStartLock() {
  if (start_lock_) start_lock_->unlock();
  start_lock_.reset();
}

void EditorApp::ShowSplash() {
  const fs::path file = platform::GetAppFolder() / "splash.jpg";
  uint32_t length = 0;
  Owned<EncodedFrame> frame(lossless_from_jpeg_file(file, &length));
  if (!frame) return;
  std::unique_ptr<Bitmap> picture = lossless_to_dib(frame.get(), length);
  if (!picture) return;
  splash_ = std::make_unique<CSplashWnd>(main_frame_.get(), std::move(picture));
  splash_->Create();
  splash_dismiss_ = std::make_unique<SplashDismiss>(*splash_, *main_frame_);
}

int EditorApp::ExitInstance() {
  // The main window goes first, as its window would before the message loop
  // ends: what it saves and logs on its way out reaches the log. The splash
  // is its child.
  splash_dismiss_.reset();
  splash_.reset();
  server_.reset();
  SetCrashReportMainWindow(false);
  main_frame_.reset();
  // What the threads the window waited for still had to say.
  if (messages_) messages_->show_waiting_notices();
  palette_free_current();
  SaveMessageLog(MessageLogPath());
  FreeMessageLog();
  CloseTranslationTable();
  languages_.clear();
  return 0;
}
