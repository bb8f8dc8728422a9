// The recorder control of the main window: the tray menu's recording
// commands and the window, tray, boxes and project windows the recorder
// works with.
#include <QPointer>

#include "app/translation.h"
#include "mainframe/main_frame.h"
#include "mainframe/tray_notify_icon.h"
#include "platform/profile.h"
#include "platform/x11/window_tree.h"
#include "recorder/capture_engine_driver.h"
#include "recorder/cursor_source.h"
#include "recorder/hook_receiver.h"
#include "res/commands.h"

// Links the recorder and the main window in both directions. Calls from the recorder arrive
// through FrameRecorderHost, which reaches the tray icon, boxes, project windows and UI queue by
// way of its frame pointer. The menu commands go the other way, from the frame to the recorder
// control. CreateRecorder builds that control on references to the host, engine and effects the
// frame owns, so these must outlive it. A start first runs PrepareRecordingInput, so that the hook
// window and cursor source exist.
class FrameRecorderHost final : public RecorderHost {
 public:
  explicit FrameRecorderHost(CMainFrame* frame) : frame_(frame) {}

  // Being queued, the task runs later from the event loop of the frame's thread, even when the
  // caller is on that thread already, so a caller can't count on its effects on return.
  void PostToUi(std::function<void()> task) override {
    // A task posted while the window is being destroyed is dropped with it.
    QMetaObject::invokeMethod(frame_, std::move(task), Qt::QueuedConnection);
  }
  bool CaptureWindowRect(platform::WindowHandle window, platform::Rect* rect) override {
    platform::X11WindowTree tree;
    const auto id = static_cast<uint32_t>(window);
    // The checks stop at the first failure, so handle 0 or a window that has gone gives false
    // before its frame is measured.
    return tree.ok() && id != 0 && tree.Exists(id) && tree.FrameRect(id, rect);
  }
  bool ScreenSize(int* width, int* height) override {
    platform::X11WindowTree tree;
    return tree.ok() && tree.ScreenSize(width, height);
  }
  // PrepareRecordingInput stores this handle when it creates the hook receiver.
  platform::WindowHandle InputReceiver() override { return frame_->hook_window_.load(); }
  std::string Translate(const std::string& text) override { return TranslateText(text); }
  void ShowBox(const std::string& text) override { CMainFrame::ShowMessage(text, platform::MB_OK); }
  void ShowBalloon(const std::string& title, const std::string& text, int timeout_ms) override {
    if (frame_->TrayIcon())
      frame_->TrayIcon()->ShowBalloon(QString::fromStdString(title), QString::fromStdString(text), timeout_ms);
  }
  void StartAnimation() override {
    if (frame_->TrayIcon()) frame_->TrayIcon()->StartAnimation();
  }
  void StopAnimation() override {
    if (frame_->TrayIcon()) frame_->TrayIcon()->StopAnimation();
  }
  void BringBack() override { frame_->OnPopup(); }
  void ShowMessageDlg(const std::string& text) override { frame_->ShowMessageDlg(QString::fromStdString(text)); }
  void CloseMessageDlg() override { frame_->CloseMessageDlg(); }
  int OpenRecording(const std::string& path) override {
    const int result = frame_->OpenProjectWindow(path, true);
    // Only after a successful opening: otherwise the mark would fall on whichever view was active
    // before.
    if (result) frame_->SetActiveViewModified(1);
    frame_->UpdateCommands();
    return result;
  }
  int GetAccelerationLevel() override { return CMainFrame::GetDisplayAccelerationLevel(); }
  int SetAccelerationLevel(int level) override { return CMainFrame::SetDisplayAccelerationLevel(level); }

 private:
  CMainFrame* frame_;
};

void CMainFrame::CreateRecorder() {
  recorder_host_ = std::make_unique<FrameRecorderHost>(this);
  // An engine handed over by SetRecorderEngine is kept; the default driver is made only when there
  // is none.
  if (!recorder_engine_) recorder_engine_ = std::make_unique<CaptureEngineDriver>();
  desktop_effects_ = std::make_unique<NoDesktopEffects>();
  recorder_ = std::make_unique<RecorderControl>(*this, *recorder_host_, *recorder_engine_, *desktop_effects_, profile_);
}

void CMainFrame::SetRecorderEngine(std::unique_ptr<RecorderEngine> engine) {
  // The control holds a reference to the old engine, so it goes before the engine is replaced. A
  // null engine makes CreateRecorder fall back to the default driver.
  recorder_.reset();
  recorder_engine_ = std::move(engine);
  CreateRecorder();
}

void CMainFrame::RegisterRecorderHandlers() {
  RegisterHandler(cmd::kStartRecord, &CMainFrame::OnStartRecord);
  RegisterHandler(cmd::kPauseRecord, &CMainFrame::OnPauseRecord);
  RegisterHandler(cmd::kResumeRecord, &CMainFrame::OnResumeRecord);
  RegisterHandler(cmd::kStopRecord, &CMainFrame::OnStopRecord);
}

// Both parts are made at the first start and kept for later recordings.
void CMainFrame::PrepareRecordingInput() {
  if (!hook_receiver_) {
    hook_receiver_ = std::make_unique<HookMessageReceiver>(handle_);
    hook_window_ = hook_receiver_->window();
  }
  // A source already set is used as it is. Without one, OnInputMessage drops all mouse and key
  // input.
  if (!cursor_source_) {
    own_cursors_ = std::make_unique<CursorSource>();
    cursor_source_ = own_cursors_.get();
  }
}

void CMainFrame::OnStartRecord() {
  PrepareRecordingInput();
  recorder_->StartRecording();
  SyncRecordHotKeys();
}

void CMainFrame::OnPauseRecord() { recorder_->PauseRecording(); }
void CMainFrame::OnResumeRecord() { recorder_->ResumeRecording(); }
void CMainFrame::OnStopRecord() {
  recorder_->StopRecording();
  SyncRecordHotKeys();
}

bool CMainFrame::RecordingInProgress() const {
  // The thread counts as well as the state, since it can still exist when the state is neither
  // recording nor paused. The null test covers the time before CreateRecorder.
  return recorder_state == kRecorderRecording || recorder_state == kRecorderPaused ||
         (recorder_ && recorder_->CaptureThreadExists());
}
