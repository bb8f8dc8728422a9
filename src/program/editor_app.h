#pragma once
// The application object: the whole start-up (profile, version check,
// language, palette, command line, single instance, main window, splash)
// and the whole shut-down of the program. Built into the executables, since
// it makes the main window, which sits above every library.
#include <QObject>

#include <memory>
#include <string>

#include "app/build_info.h"
#include "app/language_list.h"

class CMainFrame;
class CSplashWnd;
class InstanceServer;
class QApplication;
class QLockFile;
class QSocketNotifier;
class SplashDismiss;

namespace platform {
class QtMessageService;
}

class EditorApp : public QObject {
  Q_OBJECT

 public:
  // Installs the fault handler first, so faults during start-up are
  // reported too.
  EditorApp(int& argc, char** argv);
  ~EditorApp() override;
  static EditorApp* instance();

  // InitInstance, the message loop when it asks for one, ExitInstance.
  int Run();
  // False when start-up ended without a window to run (a hand-over to the
  // running instance, or a switch that shows nothing).
  bool InitInstance();
  int ExitInstance();

  CMainFrame* main_frame() const { return main_frame_.get(); }
  const LanguageList& language_list() const { return languages_; }
  // 1-based position in the language list of the loaded file's entry; 0
  // for the default file.
  int chosen_language() const { return chosen_language_; }
  const SystemVersion& system_version() const { return version_; }

 private:
  void LoadLanguage();
  bool StartFromCommandLine();
  // The one place the main window is made.
  std::unique_ptr<CMainFrame> CreateMainWindow();
  void ShowSplash();
  void TakeOverRecord();
  void ReleaseStartLock();
  void RunAddinOptions(bool other_instance);
  int RunCrashReporter(bool dialog, const std::string& report);
  void OnTerminationRequest();

  int& argc_;
  char** argv_;
  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<platform::QtMessageService> messages_;
  std::unique_ptr<QSocketNotifier> termination_;
  bool termination_requested_ = false;
  LanguageList languages_;
  int chosen_language_ = 0;
  SystemVersion version_;
  std::unique_ptr<CMainFrame> main_frame_;
  std::unique_ptr<CSplashWnd> splash_;
  std::unique_ptr<SplashDismiss> splash_dismiss_;
  std::unique_ptr<InstanceServer> server_;
  std::unique_ptr<QLockFile> start_lock_;
  std::string socket_path_;
};
