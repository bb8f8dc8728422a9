#include "recorder/recorder_control.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <utility>

#include "app/crash_handler.h"
#include "movie/mouse_track.h"
#include "platform/clock.h"
#include "platform/message_service.h"
#include "platform/profile.h"
#include "recorder/hotkey_names.h"

namespace {

constexpr int kHotKeyStartStop = 759, kHotKeyPauseResume = 758;
constexpr int kCaptureStarted = 6;

// The effect switches after the cursor shadow and the acceleration, in the
// order they are switched off: slot, profile key, default.
struct EffectSlot {
  int slot;
  const char* key;
  int default_value;
};
constexpr EffectSlot kEffectSlots[] = {
    {2, "menu_fade", 1},   {3, "menu_shadow", 1}, {5, "tooltip_anim", 1}, {6, "menu_anim", 1},
    {7, "listbox_anum", 1}, {8, "gradient_bar", 0}, {9, "combox_anim", 1}, {4, "all_effects", 0},
};

// Puts the value where the (translated) text has its one %s or %d; any
// other % sequence is left as written, so a language file cannot make the
// formatting read what is not there.
std::string FillIn(const std::string& format, const std::string& value) {
  std::string out;
  bool filled = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char next = format[i + 1];
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (!filled && (next == 's' || next == 'd')) {
        out += value;
        filled = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace

RecorderControl::RecorderControl(RecorderFields& fields, RecorderHost& host, RecorderEngine& engine,
                                 DesktopEffects& desktop, platform::Profile& profile, std::function<uint32_t()> clock)
    : f_(fields), host_(host), engine_(engine), desktop_(desktop), profile_(profile), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return platform::GetTickCount(); };
}

RecorderControl::~RecorderControl() {
  if (!capture_exists_) return;
  // The program ends during a recording: the capture ends and saves what
  // it has; nothing is opened.
  if (f_.recorder_state == kRecorderPaused) engine_.Resume(clock_() - pause_start_);
  f_.capture_stopped = true;
  if (wait_thread_.joinable()) wait_thread_.join();
  if (capture_thread_.joinable()) capture_thread_.join();
  RestoreDesktop();
}

int RecorderControl::ClampedRate(int rate) { return std::clamp(rate, 1, 10); }


void RecorderControl::OnHotKey(int id) {
  if (f_.hotkeys_armed != 1) return;
  if (id == kHotKeyStartStop) {
    // A running or paused recording stops, however it was started (the tray
    // menu's Start sets no flag, and a press that only set it would leave
    // the recording running).
    if (f_.recorder_state == kRecorderRecording || f_.recorder_state == kRecorderPaused) {
      StopRecording();
      f_.started_by_hotkey = 0;
    } else {
      StartRecording();
      f_.started_by_hotkey = 1;
    }
  } else if (id == kHotKeyPauseResume) {
    if (f_.recorder_state == kRecorderRecording) PauseRecording();
    else ResumeRecording();
  }
}

// --- desktop settings

void RecorderControl::SwitchOff(int slot) {
  int value = 0;
  if (!desktop_.Read(slot, &value)) {
    saved_desktop_[slot] = 0;
    return;
  }
  saved_desktop_[slot] = value;
  desktop_.Write(slot, 0);
  switched_[slot] = true;
}

void RecorderControl::SwitchDesktopOff() {
  switched_.fill(false);
  SwitchOff(1);  // the cursor shadow, always
  accel_changed_ = 0;
  const int current = host_.GetAccelerationLevel();
  const int wanted = profile_.get_int("config", "acceleration_level", current);
  if (wanted != current) {
    const int previous = host_.SetAccelerationLevel(wanted);
    if (previous != -1) {
      saved_accel_level_ = previous;
      accel_changed_ = 1;
    }
  }
  for (const EffectSlot& e : kEffectSlots)
    if (profile_.get_int("config", e.key, e.default_value) == 1) SwitchOff(e.slot);
}

// Only what this recording switched off is set back, whatever the switches
// say now: a switch changed during the recording neither leaves an effect
// off nor "restores" a value never read.
void RecorderControl::RestoreDesktop() {
  if (accel_changed_ == 1) {
    host_.SetAccelerationLevel(saved_accel_level_);
    accel_changed_ = 0;
  }
  for (int slot : {4, 1, 2, 3, 5, 6, 7, 8, 9}) {
    if (!switched_[slot]) continue;
    desktop_.Write(slot, saved_desktop_[slot]);
    switched_[slot] = false;
  }
}

// --- start, pause, resume, stop

void RecorderControl::StartRecording() {
  if (!f_.capture_stopped) return;  // a capture runs
  // Only an armed recorder starts, and never over a capture that is still
  // being ended.
  if (f_.recorder_state != kRecorderArmed || capture_exists_) return;
  SwitchDesktopOff();
  f_.recorder_state = kRecorderRecording;
  f_.capture_stopped = false;
  start_failed_ = false;
  stopping_ = false;
  key_marked_ = false;
  // An absurd rate from the profile would make the grab interval zero or
  // negative: it stays within what the options page offers.
  f_.capture_rate = ClampedRate(f_.capture_rate);
  engine_.Configure(f_.record_sound_flag, static_cast<uint32_t>(1000 / f_.capture_rate));
  Job job;
  job.mode = f_.capture_mode;
  job.window = f_.capture_window;
  job.rect = f_.capture_rect;
  job.name = f_.project_name;
  job.folder = f_.project_folder;
  job.capture_type = profile_.get_int("config", "capture_type", 0);
  // A New while the capture is being ended must not change what opens.
  recording_path_ = job.folder;
  if (!recording_path_.empty() && recording_path_.back() != '/') recording_path_ += '/';
  recording_path_ += job.name + ".mvq";
  try {
    capture_thread_ = std::thread(&RecorderControl::CaptureThread, this, std::move(job));
  } catch (const std::system_error&) {
    f_.capture_stopped = true;
    RestoreDesktop();
    f_.recorder_state = kRecorderArmed;
    f_.started_by_hotkey = 0;
    host_.ShowBox(kThreadErrorText);
    return;
  }
  capture_exists_ = true;
}

void RecorderControl::PauseRecording() {
  if (!capture_exists_ || stopping_ || f_.recorder_state != kRecorderRecording) return;
  pause_start_ = clock_();
  f_.recorder_state = kRecorderPaused;
  engine_.Pause();
  host_.ShowBalloon(T(kPauseTitle), FillIn(T(kPressText), HotKeyText(f_.pause_modifier, f_.pause_key)), 3000);
  host_.StopAnimation();
}

void RecorderControl::ResumeRecording() {
  if (!capture_exists_ || f_.recorder_state != kRecorderPaused) return;
  engine_.Resume(clock_() - pause_start_);
  f_.recorder_state = kRecorderRecording;
  host_.StartAnimation();
}

void RecorderControl::StopRecording() {
  f_.hotkeys_armed = 0;
  if (f_.capture_stopped) return;
  ResumeRecording();
  f_.capture_stopped = true;
  // The loop ends within one grab step.
  while (loop_running_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  host_.BringBack();
  host_.ShowMessageDlg(T(kCompressingText));
  stopping_ = true;
  wait_thread_ = std::thread([this] {
    InstallThreadCrashHandler();
    capture_thread_.join();
    host_.PostToUi([this] { OnCaptureFinished(); });
  });
}

void RecorderControl::OnInputEvent(const InputEvent& event) {
  // Nothing in a pause, and nothing once the capture is told to end (late
  // reports would reach a track that is being classified and saved).
  if (f_.recorder_state != kRecorderRecording || f_.capture_stopped) return;
  engine_.RecordInput(event);
  // A mark that a look at the log can wait for (like the first frame's).
  if (event.kind == TRACK_KEY && !key_marked_) {
    key_marked_ = true;
    platform::log_line("Recording: first key marked");
  }
}

// --- the capture thread

void RecorderControl::CaptureThread(Job job) {
  InstallThreadCrashHandler();
  platform::Rect area;
  switch (job.mode) {
    case 2:
      if (!host_.CaptureWindowRect(job.window, &area)) return ReportFailure(Failure::kWindowGone, 0);
      break;
    case 3: area = job.rect; break;
    case 4: {
      int w = 0, h = 0;
      host_.ScreenSize(&w, &h);
      area = {0, 0, w, h};
      break;
    }
    default: return ReportFailure(Failure::kNoMode, 0);
  }
  engine_.SetRecordingNames(job.name, job.folder);
  bool gdi = false;
  const int code = engine_.Start(job.capture_type, host_.InputReceiver(), area, &gdi);
  if (code != kCaptureStarted) return ReportFailure(Failure::kEngine, code);
  host_.PostToUi([this] {
    platform::log_line("Capture started");
    if (f_.recorder_state == kRecorderRecording) host_.StartAnimation();
  });
  loop_running_ = true;
  engine_.Run(f_.capture_stopped);
  const bool asked = f_.capture_stopped;
  loop_running_ = false;
  host_.PostToUi([this, asked] {
    host_.StopAnimation();
    // The screen went away under the capture: it ends as if stopped.
    if (!asked && !f_.capture_stopped) StopRecording();
  });
  engine_.Finish(gdi);
}

void RecorderControl::ReportFailure(Failure why, int code) {
  start_failed_ = true;
  host_.PostToUi([this, why, code] { OnCaptureFailed(why, code); });
}

// A capture that did not start gives back what the start changed and the
// recorder is armed again, so the user can retry (or set up anew).
void RecorderControl::OnCaptureFailed(Failure why, int code) {
  if (!stopping_ && capture_exists_) {
    EndCapture();
    f_.recorder_state = kRecorderArmed;
    f_.started_by_hotkey = 0;
    if (why == Failure::kWindowGone) f_.hotkeys_armed = 0;
  }
  // The box comes last: while it shows, the state is already settled.
  switch (why) {
    case Failure::kWindowGone: host_.ShowBox(T(kWindowGoneText)); break;
    case Failure::kEngine: host_.ShowBox(FillIn(T(kEngineErrorText), std::to_string(code))); break;
    default: break;
  }
}

void RecorderControl::EndCapture() {
  if (f_.recorder_state == kRecorderPaused) engine_.Resume(clock_() - pause_start_);
  f_.capture_stopped = true;
  if (wait_thread_.joinable()) wait_thread_.join();
  if (capture_thread_.joinable()) capture_thread_.join();
  capture_exists_ = false;
  stopping_ = false;
  host_.StopAnimation();
  RestoreDesktop();
}

void RecorderControl::OnCaptureFinished() {
  host_.CloseMessageDlg();
  EndCapture();
  if (start_failed_) {
    // Its box said why; nothing was recorded.
    f_.presentation_recording = 0;
    f_.recorder_state = kRecorderArmed;
    f_.started_by_hotkey = 0;
    return;
  }
  // A presentation recording opens with its pointer hidden: the flag is
  // cleared only once the project is open.
  const int opened = host_.OpenRecording(RecordingPath());
  f_.presentation_recording = 0;
  if (opened) {
    f_.recorder_state = kRecorderProjectOpen;
    return;
  }
  f_.recorder_state = kRecorderArmed;
  f_.started_by_hotkey = 0;
  host_.ShowBox(T(kCaptureErrorText));
}
