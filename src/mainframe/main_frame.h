#pragma once
// The one main window: the menu bar, seven tool bars, the status bar, the
// docked timeline, the tray icon and the project area; it routes every
// command (the active project window first, then its own handlers) and
// receives the program's private messages. One file per topic:
// main_frame.cpp (construction, bars, settings), main_frame_menus.cpp
// (Window, Language and recent-file menus), main_frame_routing.cpp
// (routing, messages, message box, help), main_frame_commands.cpp and
// main_frame_view_commands.cpp (the command table's handlers and rules),
// main_frame_files.cpp (project windows and the file commands),
// main_frame_export.cpp (the export commands and their preview).
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/language_list.h"
#include "items/text_objects.h"
#include "editor/ui/frame_services.h"
#include "mainframe/command_rules.h"
#include "mainframe/frame_dialogs.h"
#include "mainframe/group_library.h"
#include "mainframe/mdi_tab_wnd.h"
#include "mainframe/recent_files.h"
#include "platform/message_service.h"
#include "platform/rect.h"
#include "recorder/recorder_control.h"
#include "recorder/ui/capture_host.h"

class CommandTable;
class CMDIZorChild;
class CMyStatusBar;
class ObjectDialogs;
class PropertyDialogs;
class CTrayNotifyIcon;
class CBCGColorMenuButton;
class CBCGLineTypeMenuButton;
class CSwitchButton;
class CursorSource;
class ProjectWindow;
class ViewCommands;
class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class QSocketNotifier;
class QUrl;
class ProgressSink;
class vistrel;
struct Bitmap;
class CMSGDlg;
class HookMessageReceiver;
class movie_audio_capture;

namespace platform {
class Profile;
class X11HotKeys;
}  // namespace platform

class CMainFrame : public QMainWindow, public FrameServices, public CaptureHost, public RecorderFields {
 public:
  using Handler = void (CMainFrame::*)();
  using IdHandler = void (CMainFrame::*)(int id);
  using RangeHandler = std::function<void(int id)>;
  using MessageHandler = std::function<void(uintptr_t wparam, intptr_t lparam)>;

  // Builds the window (OnCreate). `profile` holds the settings (the
  // program's own when null); `dialogs` opens the other parts' dialogs (the
  // program's own when null); `languages` are the entries of lang.txt the
  // application read, which the Language menu lists after "English".
  explicit CMainFrame(platform::Profile* profile = nullptr, FrameDialogs* dialogs = nullptr,
                      const LanguageList* languages = nullptr);
  ~CMainFrame() override;

  // --- construction, bars and settings (main_frame.cpp)
  static std::unique_ptr<Bitmap> LoadImageByExtension(const std::string& path);
  // Loads "ui/<file>" of the program folder as the tool bar's pictures.
  void RegisterToolbarImage(int resource, const std::string& file);
  QToolBar* Toolbar(int resource) const;
  QDockWidget* TimelineBar() const { return timeline_; }
  QMdiArea* MdiArea() const { return mdi_; }
  CTrayNotifyIcon* TrayIcon() const { return tray_.get(); }
  bool HasTray() const;
  CommandTable& Commands() { return *commands_; }
  QMenu* TopMenu(int index) const;  // 0 File ... 8 Help
  QMenu* WindowMenu() const { return window_menu_; }
  QMenu* LanguageMenu() const { return language_menu_; }
  void LoadHotKeySettings();
  void SaveHotKeySettings();
  GroupLibrary& Groups() { return groups_; }

  // --- menus (main_frame_menus.cpp)
  void RebuildWindowMenu();
  void BuildLanguageMenu();
  void AddRecentFile(const std::string& path);
  void RebuildRecentMenu();
  void LoadRecentFiles();
  void SaveRecentFiles();
  const RecentFiles& Recent() const { return recent_; }
  // A context menu (191, 239, 295, 445, 143) routed like the menu bar; its
  // rules are applied when it opens.
  QMenu* BuildPopupMenu(int resource, QWidget* parent);

  // --- project windows
  void AddProjectWindow(ProjectWindow* window);
  void RemoveProjectWindow(ProjectWindow* window);
  const std::vector<ProjectWindow*>& ProjectWindows() const { return project_windows_; }
  ProjectWindow* ActiveProjectWindow() const;
  vistrel* CurrentMovie() const { return current_movie_; }
  void SetCurrentMovie(vistrel* movie) { current_movie_ = movie; }
  CMyStatusBar* StatusBar() const { return status_bar_; }

  // --- project windows and the file commands (main_frame_files.cpp)
  // The program is asked to end and nobody is asked any more: each modified
  // project is saved as a copy in the user's "unsaved" data folder, which
  // heads the recent files from then on. The copies' project files.
  std::vector<std::string> KeepUnsavedProjects();
  // Where those copies go.
  static std::filesystem::path UnsavedProjectsFolder();
  // The main window's own title: the program's title string (string 128,
  // as every caption of the program names it), through the language file;
  // with `part`, "[part] - " before it (a project armed for recording, the
  // loading screen).
  QString FrameTitle(const std::string& part = {}) const;
  // Gives the main window that title; the project area's window, shown
  // maximised, adds " - [its title]" after it.
  void SetFrameTitle(const std::string& part);
  // Sets the profile's window size and place again; false when none is kept.
  bool RestoreWindowPlacement();
  // New and the presentation hide the window while the recording is armed;
  // where no notification area exists it is minimised instead, so the
  // window manager keeps it reachable, and the hint shows in a window of
  // its own.
  void HideForRecording();
  // The hint window shown instead of the balloon, while it shows.
  QWidget* RecordHint() const { return record_hint_.data(); }
  // Opens a project in a new window, or activates the window that shows it
  // already ("Open file error!" when it does not load): the road of the Open
  // command, the recent files, a dropped file, the file a second instance
  // hands over and the one on the command line.
  void OpenProjectFile(const std::string& path);
  // Loads the project into a new project window; the load result (0 when
  // it did not load). `fresh_recording` marks a recording never saved.
  int OpenProjectWindow(const std::string& path, bool fresh_recording);
  // Save (57603): the active view's project, when it is modified.
  bool SaveActiveProject();
  // Saves the window's project where it is; false when it was not saved.
  bool SaveProjectOf(CMDIZorChild* window);
  // Saves the window's project into the folder `folder_text` (root/name)
  // under that name, with copies of its sound files; the project keeps its
  // old place when the save fails.
  bool SaveProjectAs(CMDIZorChild* window, const std::string& folder_text);
  // The project window showing the view, or null.
  CMDIZorChild* ChildOfView(const ViewCommands* view) const;
  // A project window's close request: asks about unsaved changes; false
  // keeps the window.
  bool QueryCloseProjectWindow(CMDIZorChild* window);
  // The window closes: its tab, its entry, the active pointers go.
  void ProjectWindowClosing(CMDIZorChild* window);
  void ProjectWindowDestroyed(CMDIZorChild* window);
  // Tests choose the file the Open dialog would give (empty: Cancel).
  void SetOpenFileChooser(std::function<std::string(const std::string& start_folder)> chooser) {
    open_file_chooser_ = std::move(chooser);
  }

  // --- the export commands (main_frame_export.cpp)
  // How an export ended: kDone wrote the file, kFailed said why in a
  // message, kCancelled was stopped by the user; kNone started nothing.
  enum class ExportResult { kNone, kDone, kFailed, kCancelled };
  ExportResult LastExportResult() const { return last_export_; }
  // The page a finished SWF or GIF export shows, served to its preview
  // window. Tests see it here instead of a web view.
  struct PreviewShow {
    std::string movie;           // the exported file
    std::string html, script;    // the page and (SWF) its script
  };
  void SetPreviewShower(std::function<void(const PreviewShow&)> shower) { preview_shower_ = std::move(shower); }
  // The preview window opened last, or null.
  QMdiSubWindow* PreviewWindow() const;

  // --- routing, messages, message box (main_frame_routing.cpp)
  void OnCommand(int id);
  // Topic files register their handlers; a later row for an id replaces it.
  void RegisterHandler(int id, Handler handler) { handlers_[id] = handler; }
  void RegisterHandler(int id, IdHandler handler) { id_handlers_[id] = handler; }
  bool HasHandler(int id) const { return handlers_.count(id) != 0 || id_handlers_.count(id) != 0; }
  // Numbered commands (recent files 104-109, languages 4900-4932) and
  // private messages whose work belongs to other topics.
  void RegisterRangeHandler(int first, int last, RangeHandler handler);
  void RegisterMessageHandler(uint32_t msg, MessageHandler handler) { message_handlers_[msg] = std::move(handler); }
  // The Language item that shows the tick (its position in lang.txt, 0 for
  // the built-in English).
  void SetChosenLanguage(int position) { chosen_language_ = position; }
  platform::WindowHandle handle() const { return handle_; }
  static int ShowMessage(const std::string& text, unsigned flags = platform::MB_OK);
  CMSGDlg* MessageDlg() const { return message_dlg_; }
  // Opens an address or file in the browser; only http, https and mailto
  // addresses and local files are opened.
  bool OpenInBrowser(const std::string& path_or_address);
  // Tests see what would be opened instead.
  void SetUrlOpener(std::function<bool(const QUrl&)> opener);
  void SetCursorSource(CursorSource* cursors) { cursor_source_ = cursors; }
  // Tests give the narration a capture of their own (null: the sound card).
  void SetNarrationCapture(std::function<std::unique_ptr<movie_audio_capture>()> factory) {
    narration_factory_ = std::move(factory);
  }

  // --- the command table's handlers and rules (main_frame_commands.cpp)
  CommandConditions GatherConditions() const;
  void UpdateCommands() override;
  void QueueInsert(int mode, int command);
  bool InsertPending() const { return insert_pending_; }
  void SetNoteButton(int command);
  int NoteButtonCommand() const { return note_command_; }
  static int GetDisplayAccelerationLevel();
  static int SetDisplayAccelerationLevel(int level);
  static bool SetDlgItemBold(QWidget* dialog, QWidget* item);
  CBCGColorMenuButton* ColourButton(int id) const;
  CBCGLineTypeMenuButton* LineWidthButton() const { return width_button_; }
  CSwitchButton* NoteButton() const { return note_button_; }
  // The property dialogs the frame installed for the inserted objects.
  ObjectDialogs& ObjectDialogService() { return *object_dialogs_; }

  // --- FrameServices
  void SetModifiedMark(bool modified) override;
  void OpenProperties() override { OnEditProperties(); }
  void OpenMouseSheet() override;
  void ShowPopupMenu(int resource, int screen_x, int screen_y) override;
  void ShowMessageWindow(const std::string& text) override { ShowMessageDlg(QString::fromStdString(text)); }
  void CloseMessageWindow() override { CloseMessageDlg(); }
  void PostPlayStateChanged() override;
  void SyncColorButtons(const timeline_object* object) override;
  void ShowAlignToolbar(bool show) override;
  void UpdatePlayButton() override;
  void SyncModeBars() override;
  void AddPopupDismiss(PopupDismissEntry* entry) override;
  void RemovePopupDismiss(PopupDismissEntry* entry) override;
  void SetActiveViewModified(int flag) override;
  int IsActiveViewModified() const override;
  int GetRecorderState() const override { return recorder_state; }

  // --- recording hot keys (main_frame_hotkeys.cpp)
  // Hot-key ids as the recorder knows them.
  static constexpr int kHotKeyStartStop = 759, kHotKeyPauseResume = 758;
  // Grabs the start/stop and pause/resume keys for the whole desktop; a key
  // another program holds is named in a message (only logged when
  // `tell_user` is false). True when both are held.
  bool RegisterRecordHotKeys(bool tell_user);
  bool RegisterRecordHotKeys() override { return RegisterRecordHotKeys(true); }
  // The keys are held only while a recording is armed, runs or is paused,
  // so other programs get them the rest of the time: grabs them quietly
  // when they are wanted and not held, lets them go when held and not
  // wanted. Runs after every change of the recorder and on the frame's
  // update timer.
  void SyncRecordHotKeys();
  bool RecordHotKeysHeld() const { return hot_keys_held_; }
  // The text of the start/stop (false) or pause/resume (true) key, "Alt+S".
  std::string HotKeyText(bool pause_key) const;
  // The capture rectangle from the presentation settings (the slide-show
  // area, or the whole screen).
  void ReadPresentationRect();
  // A hot key was pressed (759 start/stop, 758 pause/resume): the armed
  // recorder starts, pauses, resumes or stops.
  void OnHotKey(int id);
  // Tests take the hot keys instead of the recorder.
  void SetHotKeyHandler(std::function<void(int id)> handler) { hot_key_handler_ = std::move(handler); }

  // --- recorder control (main_frame_recorder.cpp)
  RecorderControl& Recorder() { return *recorder_; }
  // Tests drive the recorder with an engine of their own (before a capture).
  void SetRecorderEngine(std::unique_ptr<RecorderEngine> engine);

  // --- CaptureHost
  void GetRecordHotKey(bool pause, int* modifier, int* key) const override;
  void SetRecordHotKey(bool pause, int modifier, int key) override;
  void SetRecordSound(int record_sound) override { record_sound_flag = record_sound; }
  int GetCaptureRate() const override { return capture_rate; }
  void SetCaptureRate(int rate) override { capture_rate = rate; }
  QWidget* MainWindow() override { return this; }
  platform::WindowHandle InputWindow() const override { return handle_; }
  void ShowMessageDlg(const QString& text) override;
  void CloseMessageDlg() override;
  void RunCaptureOptions(QWidget* parent) override;
  bool RecordingInProgress() const override;

  // Recorder fields besides RecorderFields.
  int narration_running = 0;
  int close_answer = 0;
  // The title's part kept while the loading screen is edited.
  std::string saved_title;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void SaveBarState();
  bool eventFilter(QObject* watched, QEvent* e) override;
  void changeEvent(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // main_frame.cpp
  // Shows FrameTitle(title_part_) and the maximised window's title, also
  // after the project area has set a title of its own.
  void ShowFrameTitle();
  std::string title_part_;
  bool showing_title_ = false;
  void OnCreate();
  void OnDestroy();
  void CreateMenuBar();
  void CreateToolbars();
  void CreateTrayIcon();
  QToolBar* MakeToolbar(int resource, const QString& title);
  void ReplaceColourButtons(QToolBar* bar);
  void ReplaceNoteButton(QToolBar* bar);
  void RemoveButton(QToolBar* bar, int id);
  QMenu* BuildMenu(const struct MenuNode& node, QWidget* parent);
  void ToggleBar(QWidget* bar);
  // main_frame_routing.cpp
  void RegisterRoutingHandlers();
  void StopPreviewUnlessExempt(int id);
  bool OnPrivateMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam);
  void OnInputMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam);
  void OnColourAlpha(uintptr_t wparam, intptr_t lparam);
  void OnOpenHandedOverFile();
  // main_frame_presentation.cpp
  void RegisterPresentationHandlers();
  void OnEndPresentation();
  void OnBeginPresentation();
  // The handshake with the add-in, then `ready` (the tip dialogs run it
  // themselves).
  void WaitForSlideShow(std::function<void()> ready);
  void OnSlideShowReady(bool start_recording);
  void OnOptions();
  void OnHelp();
  void OnTraining();
  void OnServices();
  void OnTranslate();
  void OnAbout();
  void OnExit();
  void OnNoEffect() {}
  void OnRangeCommand(int id);
  // main_frame_commands.cpp
  void RegisterCommandHandlers();
  void RunPendingInsert();
  void OnViewStandardBar();
  void OnViewEditBar();
  void OnViewTimeline();
  void OnViewStatusBar();
  void OnViewMouseTrack();
  void OnViewObjectTips();
  void OnViewRectangle();
  void OnCloseAll();
  void OnCascade();
  void OnTile();
  void OnArrangeIcons();
  void OnPopup();
  void OnConsole();
  void OnModifDim();
  void OnCanvasDlg();
  void OnMouseSound();
  void OnDocProperties();
  void OnPlayControlBar();
  void OnLoadingScreenDlg();
  void OnRemoveLoadingScreen();
  void OnRemoveControlBar();
  void OnCanvasSize();
  void OnCropMovie();
  void OnCropApply();
  void OnCropCancel();
  void OnMixAudio();
  // main_frame_files.cpp
  void RegisterFileHandlers();
  void OnFileNew();
  void OnFileOpen();
  void OnFileSave();
  void OnFileSaveAs();
  void OnFileClose();
  void OnEditProperties();
  void OnSubWindowActivated(QMdiSubWindow* window);
  void DestroyProjectWindows();
  void ForgetLastProject();
  // main_frame_recorder.cpp
  void CreateRecorder();
  void RegisterRecorderHandlers();
  void OnStartRecord();
  void OnPauseRecord();
  void OnResumeRecord();
  void OnStopRecord();
  // The hook's message window and the pointer reader, made when the first
  // recording starts.
  void PrepareRecordingInput();
  // main_frame_export.cpp
  void RegisterExportHandlers();
  void OnExportSwf();
  void OnExportGif();
  void OnExportAvi();
  void OnSwfToExe();
  // Runs the job behind "Building movie": true when it finished and said
  // it wrote the file.
  bool RunExportWorker(const std::function<int(ProgressSink&)>& job);
  // After a finished export: the pages beside the movie, then the preview.
  void ShowExportPreview(const std::string& output, int quality, bool swf);
  // The page made from the program folder's template for the exported file
  // (quality 1 high, kGifPageQuality the GIF page), written to page_path
  // unless a file of the author's own is there; the page's bytes, or empty
  // when the template gave none.
  std::string WritePreviewPage(const std::string& output_file, const std::string& page_path,
                               const std::string& template_name, int quality);
  std::string WriteGifPreviewPage(const std::string& gif_path, const std::string& page_path);
  // Shows the page in the preview window of the project area.
  void OpenPreviewPage(const PreviewShow& show);
  // main_frame_movie.cpp
  void RegisterMovieHandlers();
  CMDIZorChild* ActiveZorChild() const;
  uint32_t PlayheadTime() const;
  // Gives the view the movie again (rows, play-head and view time back to
  // the start); `modified` marks the project changed, else unchanged.
  void ReattachMovie(CMDIZorChild* child, std::unique_ptr<vistrel> movie, bool modified);
  // Runs a movie worker behind the progress dialog; IDOK when it finished.
  int RunMovieWorker(const std::string& caption, const std::string& format,
                     const std::function<void(ProgressSink&)>& job);
  void OnCompressMovie();
  // The compress worker's end (message 1955): its sizes are those the last
  // compress measured.
  void OnCompressDone(bool done, uint64_t size_before, uint64_t size_after);
  void OnMovieSize();
  void OnSplitMovie();
  void OnMergeMovie();
  void OnDub();
  // Ends the narration: stops the preview of `child`, saves the recording
  // and, when it was made for `child`'s project, adds it there as a sound.
  void EndNarration(CMDIZorChild* child);
  void OnSample(int id);
  void OnLanguage(int id);
  // Delete with a time range chosen on the timeline: asks, then cuts the
  // range out of the movie.
  void DeleteSelectedTimeRange();
  // main_frame_lessons.cpp
  void RegisterLessonHandlers();
  void OnLessons();
  void OnPortfolio();
  void OnSaveGroup();
  void OnGroupLibrary();
  // main_frame_view_commands.cpp
  void RegisterViewHandlers();
  void OnViewForward(int id);
  // Delete and the arrow-key nudges of the selected objects.
  void OnEditObjects(int id);
  void OnInsertCommand(int id);
  void OnZoom(int id);
  void OnColourButton(int id);
  void OnAlign(int id);
  void OnMarker(int id);
  void OnNextFlag();
  void OnPrevFlag();
  void OnMoveToFrame();
  void OnShowAllFrames();
  void OnHideFrame();
  void OnShowFrame();
  void OnCopyFrame();
  void OnPlay();
  void OnScreenShot();
  void OnLoadingScreen();
  void OnLeaveLoadingScreen();

  platform::Profile& profile_;
  std::unique_ptr<FrameDialogs> own_dialogs_;
  FrameDialogs* dialogs_;
  std::unique_ptr<ObjectDialogs> object_dialogs_;
  // The sound engine, started by this frame (the timeline's sound rows and
  // the preview play through it) and stopped with it.
  bool sound_engine_started_ = false;
  PropertyDialogs* previous_object_dialogs_ = nullptr;
  FieldRenameSource previous_rename_source_;
  LanguageList languages_;
  platform::WindowHandle handle_ = 0;
  QMdiArea* mdi_ = nullptr;
  QDockWidget* timeline_ = nullptr;
  std::map<int, QToolBar*> toolbars_;
  std::unique_ptr<CommandTable> commands_;
  std::unique_ptr<CTrayNotifyIcon> tray_;
  std::vector<QMenu*> top_menus_;
  QMenu* window_menu_ = nullptr;
  QMenu* language_menu_ = nullptr;
  QMenu* file_menu_ = nullptr;
  QMenu* tray_menu_ = nullptr;
  std::vector<QAction*> window_actions_, language_actions_, recent_actions_;
  QAction* recent_separator_ = nullptr;
  std::map<int, Handler> handlers_;
  std::map<int, IdHandler> id_handlers_;
  struct Range {
    int first, last;
    RangeHandler handler;
  };
  std::vector<Range> range_handlers_;
  std::map<uint32_t, MessageHandler> message_handlers_;
  int chosen_language_ = 0;
  std::map<int, CBCGColorMenuButton*> colour_buttons_;
  CBCGLineTypeMenuButton* width_button_ = nullptr;
  CSwitchButton* note_button_ = nullptr;
  int note_command_ = 0;
  QIcon play_icon_, pause_icon_;
  QString play_caption_, pause_caption_;
  QTimer* update_timer_ = nullptr;
  std::vector<ProjectWindow*> project_windows_;
  CMyStatusBar* status_bar_ = nullptr;
  CMDIZorChild* activated_child_ = nullptr;
  std::function<std::string(const std::string&)> open_file_chooser_;
  vistrel* current_movie_ = nullptr;
  RecentFiles recent_;
  GroupLibrary groups_;
  std::vector<PopupDismissEntry*> popup_dismiss_;
  int insert_command_ = 0;
  bool insert_pending_ = false;
  CMSGDlg* message_dlg_ = nullptr;
  std::function<bool(const QUrl&)> url_opener_;
  std::function<void(const PreviewShow&)> preview_shower_;
  QPointer<QMdiSubWindow> preview_window_;
  CMdiTabWnd::Tab* preview_tab_ = nullptr;
  ExportResult last_export_ = ExportResult::kNone;
  CursorSource* cursor_source_ = nullptr;
  std::map<int, std::vector<QImage>> toolbar_images_;
  bool destroyed_ = false;
  // The narration being recorded (Dub): its capture, file and start time.
  std::unique_ptr<movie_audio_capture> narration_;
  std::function<std::unique_ptr<movie_audio_capture>()> narration_factory_;
  std::filesystem::path narration_path_;
  uint32_t narration_start_ = 0;
  // The project window whose movie plays under the narration.
  QPointer<CMDIZorChild> narration_child_;
  // What the last compress measured, for its message.
  uint64_t compress_size_before_ = 0, compress_size_after_ = 0;
  std::unique_ptr<platform::X11HotKeys> hot_keys_;
  QSocketNotifier* hot_key_notifier_ = nullptr;
  bool hot_keys_held_ = false;  // the keys were grabbed and not let go since
  std::function<void(int id)> hot_key_handler_;
  std::unique_ptr<HookMessageReceiver> hook_receiver_;
  std::unique_ptr<CursorSource> own_cursors_;
  std::atomic<unsigned long> hook_window_{0};
  std::unique_ptr<RecorderHost> recorder_host_;
  std::unique_ptr<RecorderEngine> recorder_engine_;
  std::unique_ptr<DesktopEffects> desktop_effects_;
  std::unique_ptr<RecorderControl> recorder_;
  // The presentation road: the tip dialog or the wait of the handshake
  // while it runs, and an end request that came in meanwhile.
  QPointer<QDialog> presentation_tip_;
  QPointer<QWidget> record_hint_;
  QPointer<QObject> presentation_wait_;
  bool presentation_end_pending_ = false;
  friend class FrameRecorderHost;
};

// The frame's message window: one line of text while a long operation runs.
#include <QDialog>
class QLabel;
class CMSGDlg : public QDialog {
 public:
  explicit CMSGDlg(QWidget* owner);
  QLabel* message = nullptr;  // 1170
  QLabel* note = nullptr;     // 1171
};
