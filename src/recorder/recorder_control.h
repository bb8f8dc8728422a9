#pragma once
// The main window's control of a screen recording: the recorder states,
// what the hot keys and the tray menu do, the capture thread and the thread
// that waits for it, and what happens when the capture has ended (the
// recording opens as a project). The capture itself is the engine's; the
// window, its boxes and its tray are the host's. Everything here runs on
// the user-interface thread except the two threads it starts, which reach
// the user-interface thread only through RecorderHost::PostToUi.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/message_service.h"
#include "platform/rect.h"
#include "recorder/hook_input.h"

namespace platform {
class Profile;
}

// The recorder states (`recorder_state`).
enum RecorderState : int {
  kRecorderIdle = 100,       // nothing armed, no project opened yet
  kRecorderArmed = 101,      // a capture is set up, waiting for the start
  kRecorderRecording = 102,
  kRecorderPaused = 103,
  kRecorderProjectOpen = 104,
};

// The main window's recorder fields: New and the presentation road fill in
// what to capture and arm the recorder; the control works on the rest.
struct RecorderFields {
  int recorder_state = kRecorderIdle;
  // Set while no capture loop should run; the capture thread's loop ends
  // when it becomes true.
  std::atomic<bool> capture_stopped{true};
  int hotkeys_armed = 0;      // the hot keys act only while this is 1
  int started_by_hotkey = 0;
  int presentation_recording = 0;
  int start_modifier = 2, start_key = 83, pause_modifier = 2, pause_key = 80;
  int record_sound_flag = 0, capture_rate = 5;
  std::string project_name, project_folder;
  int capture_mode = 0;  // 2 a window, 3 an area, 4 the full screen
  platform::WindowHandle capture_window = 0;
  platform::Rect capture_rect;
};

// The capture engine as the control drives it (the program's is
// CaptureEngineDriver; tests give a stand-in).
class RecorderEngine {
 public:
  virtual ~RecorderEngine() = default;
  // User-interface thread, before the capture thread starts.
  virtual void Configure(int record_sound, uint32_t capture_interval_ms) = 0;
  // Capture thread: names the recording, opens the capture by "capture_type"
  // (6 when it started, with `used_gdi` telling which kind), runs the grab
  // loop until `stop` (or until the screen is lost) and unbinds the input
  // record, then keeps the sound and clicks, saves and empties the movie.
  virtual void SetRecordingNames(const std::string& name, const std::string& folder) = 0;
  virtual int Start(int capture_type, platform::WindowHandle input_receiver, const platform::Rect& area,
                    bool* used_gdi) = 0;
  virtual void Run(const std::atomic<bool>& stop) = 0;
  virtual void Finish(bool used_gdi) = 0;
  // User-interface thread, while the capture thread runs: the grab loop and
  // the sound wait; Resume adds the paused span to the recording's paused
  // total, so later input is stamped as if the pause had not been.
  virtual void Pause() = 0;
  virtual void Resume(uint32_t paused_ms) = 0;
  // One input event of the recording (user-interface thread).
  virtual void RecordInput(const InputEvent& event) = 0;
};

// The desktop settings a recording switches off (slots 1 to 9 of the
// settings table: 1 cursor shadow, 2 menu fade, 3 menu drop shadow, 4 all
// effects, 5 tooltip animation, 6 menu animation, 7 list-box smooth
// scrolling, 8 gradient captions, 9 combo-box animation). Read gives false
// when the setting cannot be read; such a slot is never switched.
class DesktopEffects {
 public:
  virtual ~DesktopEffects() = default;
  virtual bool Read(int slot, int* value) = 0;
  virtual void Write(int slot, int value) = 0;
};

// X11 desktops have none of these settings to switch: nothing is read, so
// nothing is switched or restored.
class NoDesktopEffects final : public DesktopEffects {
 public:
  bool Read(int, int*) override { return false; }
  void Write(int, int) override {}
};

// The window around the recorder.
class RecorderHost {
 public:
  virtual ~RecorderHost() = default;
  // Any thread: runs the task on the user-interface thread, later.
  virtual void PostToUi(std::function<void()> task) = 0;
  // Capture thread: the window's rectangle on the screen (false when it is
  // gone) and the screen's size.
  virtual bool CaptureWindowRect(platform::WindowHandle window, platform::Rect* rect) = 0;
  virtual bool ScreenSize(int* width, int* height) = 0;
  // The window the input hook reports to.
  virtual platform::WindowHandle InputReceiver() = 0;

  // User-interface thread only.
  virtual std::string Translate(const std::string& text) { return text; }
  virtual void ShowBox(const std::string& text) = 0;
  virtual void ShowBalloon(const std::string& title, const std::string& text, int timeout_ms) = 0;
  virtual void StartAnimation() = 0;
  virtual void StopAnimation() = 0;
  // The main window back in front (as the tray's Popup command).
  virtual void BringBack() = 0;
  virtual void ShowMessageDlg(const std::string& text) = 0;
  virtual void CloseMessageDlg() = 0;
  // Opens the recorded project as a fresh recording, marked modified; the
  // load result (0 when it did not open).
  virtual int OpenRecording(const std::string& path) = 0;
  // The display driver's acceleration level (-1 when unknown), and setting
  // it with the previous level returned (-1 when it cannot be set).
  virtual int GetAccelerationLevel() { return -1; }
  virtual int SetAccelerationLevel(int) { return -1; }
};

class RecorderControl {
 public:
  // Texts the control shows (translated through the host).
  static constexpr const char* kWindowGoneText = "Capture windows is close";
  static constexpr const char* kEngineErrorText = "init_shot_dx %d error";
  static constexpr const char* kThreadErrorText = "CreateThread captureProc error!";
  static constexpr const char* kCompressingText = "Data compressing, please wait...";
  static constexpr const char* kCaptureErrorText = "Capture ERROR!";
  static constexpr const char* kPauseTitle = "Pause/Resume capture";
  static constexpr const char* kPressText = "Press %s";

  RecorderControl(RecorderFields& fields, RecorderHost& host, RecorderEngine& engine, DesktopEffects& desktop,
                  platform::Profile& profile, std::function<uint32_t()> clock = {});
  // Stops a capture that still runs and waits for it (the recording is
  // saved); nothing is opened any more.
  ~RecorderControl();
  RecorderControl(const RecorderControl&) = delete;
  RecorderControl& operator=(const RecorderControl&) = delete;

  // A hot key pressed (759 start/stop, 758 pause/resume).
  void OnHotKey(int id);
  void StartRecording();
  void PauseRecording();
  void ResumeRecording();
  void StopRecording();
  // An input event of the recording, from the hook or the window.
  void OnInputEvent(const InputEvent& event);

  // A capture thread was started and has not been ended yet.
  bool CaptureThreadExists() const { return capture_exists_; }
  // The capture rate a start uses: "capture_rate" kept within 1..10.
  static int ClampedRate(int rate);
  // Where the recording is written: the project folder and name when the
  // capture started.
  std::string RecordingPath() const { return recording_path_; }
  // The slots switched off by the running recording (tests).
  bool SlotSwitched(int slot) const { return slot >= 1 && slot <= 9 && switched_[slot]; }

 private:
  struct Job {
    int mode = 0;
    platform::WindowHandle window = 0;
    platform::Rect rect;
    std::string name, folder;
    int capture_type = 0;
  };
  enum class Failure { kNone, kWindowGone, kEngine, kNoMode };

  void SwitchOff(int slot);
  void SwitchDesktopOff();
  void RestoreDesktop();
  void CaptureThread(Job job);
  void ReportFailure(Failure why, int code);
  void OnCaptureFailed(Failure why, int code);
  void OnCaptureFinished();
  void EndCapture();
  std::string T(const char* text) const { return host_.Translate(text); }

  RecorderFields& f_;
  RecorderHost& host_;
  RecorderEngine& engine_;
  DesktopEffects& desktop_;
  platform::Profile& profile_;
  std::function<uint32_t()> clock_;

  std::thread capture_thread_, wait_thread_;
  std::atomic<bool> loop_running_{false};
  bool capture_exists_ = false;  // capture_thread_ runs or waits to be joined
  bool stopping_ = false;        // StopRecording has started the wait thread
  bool key_marked_ = false;      // the recording's first key mark was logged
  std::atomic<bool> start_failed_{false};  // the running capture never started
  uint32_t pause_start_ = 0;
  std::string recording_path_;
  std::array<int, 10> saved_desktop_{};
  std::array<bool, 10> switched_{};
  int accel_changed_ = 0, saved_accel_level_ = -1;
};
