// The presentation recording road of the main window: the add-in's begin
// (1960) arms a recording of the slide-show area into a fresh "PPT<n>"
// folder, hides the window and, after the handshake with the add-in,
// starts it or leaves the start to the hot key; its end (1959) stops it.
// Also the Options command and 1825, which brings the options sheet up.
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

#include "app/build_info.h"
#include "app/special_folder.h"
#include "app/translation.h"
#include "mainframe/main_frame.h"
#include "mainframe/shell_dialogs.h"
#include "mainframe/tray_notify_icon.h"
#include "platform/profile.h"
#include "recorder/capture_state.h"
#include "recorder/presentation_road.h"
#include "recorder/ui/addin_sheet.h"
#include "res/commands.h"
#include "res/private_messages.h"

namespace fs = std::filesystem;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void CMainFrame::RegisterPresentationHandlers() {
  RegisterHandler(cmd::kOptions, &CMainFrame::OnOptions);
  // The add-in's options sheet when one is open; otherwise a second start
  // without a file asks for this window.
  RegisterMessageHandler(kMsgAddinFront, [this](uintptr_t, intptr_t) {
    if (!BringAddinSheetToFront()) OnPopup();
  });
}

void CMainFrame::OnOptions() {
  // The caption is translated whole, as the language file has it.
  const std::string caption = AppTitle() + " Options";
  CAddinSheet sheet(Q(TranslateText(caption)), false, profile_, this,
                    GetSpecialFolder(kCsidlPersonal, false).string(), this);
  sheet.PresentationPage()->SetFolderChooser([&sheet](const std::string& title, const std::string& start) {
    std::string chosen;
    BrowseForFolder(chosen, title, &sheet, std::string(), start);
    return chosen;
  });
  sheet.DoModal();
}

void CMainFrame::ReadPresentationRect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect all = screen ? screen->geometry() : QRect();
  capture_rect = ::ReadPresentationRect(profile_, all.width(), all.height());
}

void CMainFrame::WaitForSlideShow(std::function<void()> ready) {
  auto* wait = new SlideShowWait(
      profile_,
      [this, ready](SlideShowHandshake::Result result) {
        platform::log_line(result == SlideShowHandshake::kShowRunning ? "Slide show reported running"
                                                                      : "No slide show reported; recording goes on");
        if (presentation_wait_) presentation_wait_->deleteLater();
        ready();
      },
      this);
  presentation_wait_ = wait;
  wait->Start();
}

// The handshake has ended (or the wait gave up): the area as the add-in
// left it, then the start when the recording begins with the show. An end
// that came during the wait is handled now, after the start.
void CMainFrame::OnSlideShowReady(bool start_recording) {
  ReadPresentationRect();
  if (start_recording)
    QMetaObject::invokeMethod(this, [this] { OnHotKey(kHotKeyStartStop); }, Qt::QueuedConnection);
  if (presentation_end_pending_) {
    presentation_end_pending_ = false;
    QMetaObject::invokeMethod(this, [this] { OnEndPresentation(); }, Qt::QueuedConnection);
  }
}

void CMainFrame::OnBeginPresentation() {
  if (recorder_state == kRecorderRecording || recorder_state == kRecorderPaused || presentation_tip_ ||
      presentation_wait_) {
    platform::log_line("Presentation recording requested while one is prepared or running: ignored");
    return;
  }
  // A fresh numbered folder, kept as the claim.
  const fs::path root = PresentationRoot(profile_, GetSpecialFolder(kCsidlPersonal, false));
  PresentationFolder claimed;
  std::string error;
  if (!ClaimPresentationFolder(root, &claimed, &error)) {
    platform::log_line("Presentation recording not prepared: " + error);
    OnPopup();
    ShowMessage(error, platform::MB_OK);
    return;
  }
  project_name = claimed.name;
  project_folder = claimed.folder.string();
  hotkeys_armed = 1;
  started_by_hotkey = 0;
  capture_window = 0;
  capture_mode = 3;
  LoadHotKeySettings();
  record_sound_flag = profile_.get_int("config", "record_sound", 0);
  LoadRecordingFormat(profile_);
  RegisterRecordHotKeys(true);
  SetFrameTitle(project_name);
  recorder_state = kRecorderArmed;
  // The area as it stands, should the hot key start before the handshake.
  ReadPresentationRect();
  char armed[200];
  std::snprintf(armed, sizeof armed, "Recorder armed: mode %d, window 0, rectangle [%d,%d] - [%d,%d], folder %s",
                capture_mode, capture_rect.left, capture_rect.top, capture_rect.right, capture_rect.bottom,
                project_folder.c_str());
  platform::log_line(armed);

  const bool show_note = profile_.get_int("config", "ppt_show_note", 1) == 1;
  if (profile_.get_int("config", "ppt_showmode", 0) == 0) {
    // Recording starts with the show.
    if (show_note) {
      auto* tip = new CAddinMsgDlg2(profile_, [this] { OnSlideShowReady(true); }, this);
      presentation_tip_ = tip;
      tip->Present();
      hide();
    } else {
      hide();
      WaitForSlideShow([this] { OnSlideShowReady(true); });
    }
  } else {
    // The user starts it with the hot key.
    if (show_note) {
      auto* tip = new CAddinMsgDlg(profile_, HotKeyText(false), HotKeyText(true), [this] { OnSlideShowReady(false); },
                                   this);
      presentation_tip_ = tip;
      tip->Present();
    } else {
      WaitForSlideShow([this] { OnSlideShowReady(false); });
    }
    // The note names the keys itself, and the add-in's end brings the window
    // back; minimised, the note would go with its window.
    if (show_note && !HasTray()) hide();
    else HideForRecording();
  }
  presentation_recording = 1;
}

void CMainFrame::OnEndPresentation() {
  const bool waiting = presentation_wait_ || (presentation_tip_ && static_cast<AddinTipDlg*>(presentation_tip_.data())->waiting());
  if (waiting) {
    // Handled once the handshake is over, after the start it leads to.
    presentation_end_pending_ = true;
    return;
  }
  // The tip was never answered: the recording is called off with it.
  if (presentation_tip_) presentation_tip_->deleteLater();
  if (started_by_hotkey == 1) {
    OnHotKey(kHotKeyStartStop);
    return;
  }
  // Whoever started it, a running recording ends here.
  if (recorder_state == kRecorderRecording || recorder_state == kRecorderPaused) {
    recorder_->StopRecording();
    return;
  }
  hotkeys_armed = 0;
  if (recorder_state == kRecorderArmed) presentation_recording = 0;
  OnPopup();
}
