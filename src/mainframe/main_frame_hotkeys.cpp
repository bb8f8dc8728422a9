// The recording hot keys: grabbed for the whole desktop (X11 key grabs on
// the root window, with every lock-key variant) while a recording is set up
// or runs, read from the grab's own connection, and handed to the recorder
// as ids 759 (start/stop) and 758 (pause/resume).
#include <QSocketNotifier>

#include "app/translation.h"
#include "mainframe/main_frame.h"
#include "platform/message_service.h"
#include "platform/profile.h"
#include "platform/x11/hot_keys.h"
#include "recorder/hook_binding.h"
#include "recorder/hotkey_names.h"
#include "recorder/ui/capture_set_dlg.h"

std::string CMainFrame::HotKeyText(bool pause_key) const {
  return pause_key ? ::HotKeyText(pause_modifier, this->pause_key) : ::HotKeyText(start_modifier, start_key);
}

void CMainFrame::GetRecordHotKey(bool pause, int* modifier, int* key) const {
  *modifier = pause ? pause_modifier : start_modifier;
  *key = pause ? pause_key : start_key;
}

void CMainFrame::SetRecordHotKey(bool pause, int modifier, int key) {
  (pause ? pause_modifier : start_modifier) = modifier;
  (pause ? pause_key : start_key) = key;
}

bool CMainFrame::RegisterRecordHotKeys(bool tell_user) {
  if (!hot_keys_) {
    hot_keys_ = std::make_unique<platform::X11HotKeys>();
    if (hot_keys_->ok()) {
      hot_key_notifier_ = new QSocketNotifier(hot_keys_->fd(), QSocketNotifier::Read, this);
      connect(hot_key_notifier_, &QSocketNotifier::activated, this, [this] {
        for (int id : hot_keys_->ReadPressed()) OnHotKey(id);
      });
    }
  }
  if (!hot_keys_->ok()) {
    // Without an X display there is nothing to grab; the tray menu still
    // starts and stops a recording.
    if (!hot_keys_held_) platform::log_line("The recording hot keys need an X11 display; they are not available");
    hot_keys_held_ = true;
    return true;
  }
  bool ok = true;
  const struct {
    int id, modifier, key;
    bool pause;
  } keys[2] = {{kHotKeyStartStop, start_modifier, start_key, false},
               {kHotKeyPauseResume, pause_modifier, pause_key, true}};
  for (const auto& k : keys) {
    hot_keys_->Unregister(k.id);
    const int error = hot_keys_->Register(k.id, k.modifier, k.key);
    if (error == 0) continue;
    ok = false;
    if (tell_user && HotKeyKeyName(k.key))
      ShowMessage(FormatTranslated("%s\nIt may be already reserved by another application.",
                                   HotKeyText(k.pause).c_str()),
                  platform::MB_OK);
    platform::log_line("Hot key " + HotKeyText(k.pause) + " not grabbed (X error " + std::to_string(error) + ")");
  }
  hot_keys_held_ = true;
  // The presses of these keys stay out of the recordings.
  SetHookSkippedKeys(hot_keys_->GrabbedKeys());
  // Events that came in before the notifier was watching.
  if (hot_key_notifier_)
    QMetaObject::invokeMethod(this, [this] {
      if (hot_keys_)
        for (int id : hot_keys_->ReadPressed()) OnHotKey(id);
    }, Qt::QueuedConnection);
  return ok;
}

void CMainFrame::SyncRecordHotKeys() {
  const bool wanted = hotkeys_armed == 1 && (recorder_state == kRecorderArmed ||
                                             recorder_state == kRecorderRecording || recorder_state == kRecorderPaused);
  if (wanted == hot_keys_held_) return;
  if (wanted) {
    RegisterRecordHotKeys(false);
    return;
  }
  hot_keys_held_ = false;
  if (!hot_keys_ || !hot_keys_->ok()) return;
  hot_keys_->Unregister(kHotKeyStartStop);
  hot_keys_->Unregister(kHotKeyPauseResume);
  SetHookSkippedKeys({});
  platform::log_line("Hot keys released");
}

void CMainFrame::OnHotKey(int id) {
  if (hot_key_handler_) {
    hot_key_handler_(id);
    return;
  }
  platform::log_line("Hot key " + std::to_string(id) + (hotkeys_armed ? " (armed)" : " (not armed)"));
  if (id == kHotKeyStartStop && hotkeys_armed == 1) PrepareRecordingInput();
  recorder_->OnHotKey(id);
  SyncRecordHotKeys();
}

void CMainFrame::RunCaptureOptions(QWidget* parent) {
  RunCaptureOptionsSheet(parent, profile_, GetDisplayAccelerationLevel());
}
