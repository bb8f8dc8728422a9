// The recorder control with a stand-in engine, window and clock: the hot-key
// script (start, pause with its balloon, resume, stop), input dropped while
// paused and shifted after it, stopping while paused, every failure back in
// the armed state with the desktop given back, and which desktop settings a
// recording switches and restores. The stand-in window checks that it is
// only ever used from the thread that plays the user-interface thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "recorder/capture_engine_driver.h"
#include "recorder/encoding_worker.h"
#include "recorder/recorder_control.h"
#include "test_support.h"

using namespace std::chrono_literals;

namespace {

class Calls {
 public:
  void add(const std::string& call) {
    std::lock_guard lock(m_);
    calls_.push_back(call);
  }
  std::vector<std::string> all() const {
    std::lock_guard lock(m_);
    return calls_;
  }
  bool has(const std::string& call) const {
    std::lock_guard lock(m_);
    return std::find(calls_.begin(), calls_.end(), call) != calls_.end();
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> calls_;
};

class FakeEngine : public RecorderEngine {
 public:
  void Configure(int record_sound, uint32_t interval) override {
    calls.add("configure " + std::to_string(record_sound) + " " + std::to_string(interval));
  }
  void SetRecordingNames(const std::string& name, const std::string& folder) override {
    calls.add("names " + name + " " + folder);
  }
  int Start(int type, platform::WindowHandle receiver, const platform::Rect& a, bool* used_gdi) override {
    calls.add("start " + std::to_string(type) + " " + std::to_string(receiver) + " " + std::to_string(a.left) + "," +
              std::to_string(a.top) + "," + std::to_string(a.right) + "," + std::to_string(a.bottom));
    *used_gdi = type == 1;
    return start_code;
  }
  void Run(const std::atomic<bool>& stop) override {
    calls.add("run");
    while (!stop) std::this_thread::sleep_for(1ms);
    calls.add("loop ended");
  }
  void Finish(bool used_gdi) override { calls.add(used_gdi ? "finish gdi" : "finish dx"); }
  void Pause() override { calls.add("pause"); }
  void Resume(uint32_t paused_ms) override {
    movie.paused_ms += paused_ms;
    calls.add("resume " + std::to_string(paused_ms));
  }
  void RecordInput(const InputEvent& e) override { movie.record_input_event(e.cursor, e.x, e.y, e.kind, e.tick); }

  int start_code = 6;
  Calls calls;
  vistrel movie;
};

class FakeHost : public RecorderHost {
 public:
  FakeHost() : ui_(std::this_thread::get_id()) {}

  void PostToUi(std::function<void()> task) override {
    std::lock_guard lock(m_);
    tasks_.push_back(std::move(task));
    wake_.notify_all();
  }
  bool CaptureWindowRect(platform::WindowHandle window, platform::Rect* rect) override {
    if (!window_exists || window != 77) return false;
    *rect = {10, 20, 110, 220};
    return true;
  }
  bool ScreenSize(int* w, int* h) override {
    *w = 1280;
    *h = 1024;
    return true;
  }
  platform::WindowHandle InputReceiver() override { return 42; }
  void ShowBox(const std::string& text) override { Ui("box " + text); }
  void ShowBalloon(const std::string& title, const std::string& text, int ms) override {
    Ui("balloon " + title + " / " + text + " " + std::to_string(ms));
  }
  void StartAnimation() override {
    Ui("animate");
    animating = true;
  }
  void StopAnimation() override {
    Ui("still");
    animating = false;
  }
  void BringBack() override { Ui("bring back"); }
  void ShowMessageDlg(const std::string& text) override {
    Ui("message " + text);
    message_shown = true;
  }
  void CloseMessageDlg() override {
    Ui("message closed");
    message_shown = false;
  }
  int OpenRecording(const std::string& path) override {
    Ui("open " + path);
    return open_result;
  }
  int GetAccelerationLevel() override { return accel_level; }
  int SetAccelerationLevel(int level) override {
    Ui("accel " + std::to_string(level));
    const int previous = accel_level;
    accel_level = level;
    return previous;
  }

  // Plays the user-interface thread: runs posted tasks until `done`.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(m_);
        // Other threads change what `done` looks at without posting: look again often.
        if (!wake_.wait_for(lock, 5ms, [&] { return !tasks_.empty(); })) {
          if (std::chrono::steady_clock::now() > end) return done();
          continue;
        }
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
    return true;
  }
  // Runs what is queued now and what arrives within a moment.
  void Drain() { RunUntil([] { return false; }, 100ms); }

  Calls ui;
  bool off_thread = false;  // a user-interface call came from another thread
  bool window_exists = true, animating = false, message_shown = false;
  int open_result = 1, accel_level = -1;

 private:
  void Ui(const std::string& call) {
    if (std::this_thread::get_id() != ui_) off_thread = true;
    ui.add(call);
  }
  std::thread::id ui_;
  std::mutex m_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

// Settings that read 1 in every slot, with what was written.
class FakeDesktop : public DesktopEffects {
 public:
  bool Read(int slot, int* value) override {
    *value = values[slot];
    return readable;
  }
  void Write(int slot, int value) override {
    writes.push_back(slot * 10 + value);
    values[slot] = value;
  }
  bool readable = true;
  std::map<int, int> values{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}};
  std::vector<int> writes;
};

class Recorder : public testing::Test {
 protected:
  Recorder() : profile_(dir_.path() / "profile.ini") {
    fields_.project_name = "demo";
    fields_.project_folder = "/projects/demo";
    fields_.capture_mode = 3;
    fields_.capture_rect = {100, 50, 400, 300};
  }
  void Arm() {
    fields_.recorder_state = kRecorderArmed;
    fields_.hotkeys_armed = 1;
    fields_.started_by_hotkey = 0;
  }
  void Make() {
    control_ = std::make_unique<RecorderControl>(fields_, host_, engine_, desktop_, profile_, [this] { return now_; });
  }
  bool Running() {
    return host_.RunUntil([&] { return engine_.calls.has("run") && host_.animating; });
  }
  bool Settled() {
    return host_.RunUntil([&] { return fields_.capture_stopped && !control_->CaptureThreadExists(); });
  }
  void Input(uint32_t tick) {
    InputEvent e;
    e.x = 5;
    e.y = 6;
    e.kind = 11;
    e.cursor = standard_arrow_cursor();
    e.tick = tick;
    control_->OnInputEvent(e);
  }
  std::vector<uint32_t> Times() {
    std::vector<uint32_t> t;
    for (const auto& p : ConstTrackLock(&engine_.movie.track.record)->points) t.push_back(p.time_ms);
    return t;
  }

  testsupport::TempDir dir_;
  platform::Profile profile_;
  RecorderFields fields_;
  FakeHost host_;
  FakeEngine engine_;
  FakeDesktop desktop_;
  uint32_t now_ = 1000;
  std::unique_ptr<RecorderControl> control_;
};

TEST_F(Recorder, HotKeyScriptStartPauseResumeStop) {
  Make();
  // Registered, but nothing armed yet: the keys do nothing.
  control_->OnHotKey(759);
  control_->OnHotKey(758);
  EXPECT_EQ(fields_.recorder_state, kRecorderIdle);
  EXPECT_FALSE(control_->CaptureThreadExists());

  Arm();
  control_->OnHotKey(759);
  EXPECT_EQ(fields_.recorder_state, kRecorderRecording);
  EXPECT_EQ(fields_.started_by_hotkey, 1);
  ASSERT_TRUE(Running());
  Input(1500);

  now_ = 2000;
  control_->OnHotKey(758);
  EXPECT_EQ(fields_.recorder_state, kRecorderPaused);
  EXPECT_TRUE(host_.ui.has("balloon Pause/Resume capture / Press Alt+P 3000"));
  EXPECT_FALSE(host_.animating);
  Input(2500);  // in the pause: not recorded

  now_ = 5000;
  control_->OnHotKey(758);
  EXPECT_EQ(fields_.recorder_state, kRecorderRecording);
  EXPECT_TRUE(host_.animating);
  Input(6000);  // three seconds of pause later: recorded at 3000

  control_->OnHotKey(759);
  EXPECT_EQ(fields_.started_by_hotkey, 0);
  EXPECT_EQ(fields_.hotkeys_armed, 0);
  EXPECT_TRUE(host_.ui.has("message Data compressing, please wait..."));
  ASSERT_TRUE(host_.RunUntil([&] { return fields_.recorder_state == kRecorderProjectOpen; }));
  EXPECT_FALSE(host_.message_shown);
  EXPECT_TRUE(host_.ui.has("open /projects/demo/demo.mvq"));
  EXPECT_FALSE(control_->CaptureThreadExists());
  // More presses after the end do nothing.
  control_->OnHotKey(759);
  EXPECT_EQ(fields_.recorder_state, kRecorderProjectOpen);

  EXPECT_EQ(Times(), (std::vector<uint32_t>{1500, 3000}));
  EXPECT_EQ(engine_.calls.all(),
            (std::vector<std::string>{"configure 0 200", "names demo /projects/demo", "start 0 42 100,50,400,300",
                                      "run", "pause", "resume 3000", "loop ended", "finish dx"}));
  host_.Drain();
  EXPECT_FALSE(host_.off_thread);
}

// Started from the tray and paused: the start/stop key's first press
// resumes and stops.
TEST_F(Recorder, StoppingWhilePausedResumesFirst) {
  profile_.write_int("config", "capture_type", 1);
  fields_.capture_mode = 4;
  Arm();
  Make();
  // From the tray: the start does not count as the hot key's.
  control_->StartRecording();
  EXPECT_EQ(fields_.started_by_hotkey, 0);
  ASSERT_TRUE(Running());
  now_ = 3000;
  control_->PauseRecording();
  now_ = 3400;
  // The start/stop key's first press stops it all the same.
  control_->OnHotKey(759);
  ASSERT_TRUE(host_.RunUntil([&] { return fields_.recorder_state == kRecorderProjectOpen; }));
  EXPECT_EQ(engine_.calls.all(),
            (std::vector<std::string>{"configure 0 200", "names demo /projects/demo", "start 1 42 0,0,1280,1024", "run",
                                      "pause", "resume 400", "loop ended", "finish gdi"}));
  host_.Drain();
  EXPECT_FALSE(host_.off_thread);
}

// Each failure: its box (from the user-interface thread), the desktop and
// the acceleration given back, and the recorder armed again; a start after
// it works.
TEST_F(Recorder, EveryFailureIsBackInTheArmedState) {
  struct Case {
    const char* name;
    int mode;
    bool window_exists;
    int start_code;
    int open_result;
    const char* box;
    int hotkeys_after;
  } cases[] = {
      {"window gone", 2, false, 6, 1, "box Capture windows is close", 0},
      {"engine error", 2, true, 5, 1, "box init_shot_dx 5 error", 1},
      {"no project written", 3, true, 6, 0, "box Capture ERROR!", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    FakeEngine engine;
    FakeDesktop desktop;
    host.window_exists = c.window_exists;
    host.open_result = c.open_result;
    host.accel_level = 2;
    engine.start_code = c.start_code;
    profile_.write_int("config", "acceleration_level", 5);
    RecorderFields f;
    f.project_name = "demo";
    f.project_folder = "/p";
    f.capture_mode = c.mode;
    f.capture_window = 77;
    f.capture_rect = {0, 0, 10, 10};
    f.recorder_state = kRecorderArmed;
    f.hotkeys_armed = 1;
    RecorderControl control(f, host, engine, desktop, profile_, [] { return 0u; });
    control.OnHotKey(759);
    EXPECT_EQ(host.accel_level, 5);
    EXPECT_EQ(desktop.values[1], 0);
    if (c.open_result == 0) {
      ASSERT_TRUE(host.RunUntil([&] { return engine.calls.has("run"); }));
      control.OnHotKey(759);
    }
    ASSERT_TRUE(host.RunUntil([&] { return host.ui.has(c.box); }));
    EXPECT_EQ(f.recorder_state, kRecorderArmed);
    EXPECT_TRUE(f.capture_stopped);
    EXPECT_FALSE(control.CaptureThreadExists());
    EXPECT_EQ(f.started_by_hotkey, 0);
    EXPECT_EQ(f.hotkeys_armed, c.hotkeys_after);
    EXPECT_EQ(host.accel_level, 2);
    for (int slot = 1; slot <= 9; ++slot) EXPECT_EQ(desktop.values[slot], 1) << "slot " << slot;
    EXPECT_FALSE(host.animating);
    EXPECT_FALSE(host.message_shown);
    host.Drain();
    EXPECT_FALSE(host.off_thread);
    const auto shown = host.ui.all();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), c.box), 1);

    // Armed again: the tray's start works (the window is back for the
    // first case).
    host.window_exists = true;
    engine.start_code = 6;
    control.StartRecording();
    EXPECT_EQ(f.recorder_state, kRecorderRecording);
    control.StopRecording();
    ASSERT_TRUE(host.RunUntil([&] { return !control.CaptureThreadExists(); }));
  }
}

// Switched while recording: the cursor shadow always, the effects whose
// switch reads 1; restored are exactly the slots switched, whatever the
// switches say by then. An acceleration level equal to the driver's never
// touches the driver.
TEST_F(Recorder, DesktopSettingsSwitchedAndRestored) {
  profile_.write_int("config", "menu_fade", 0);
  profile_.write_int("config", "gradient_bar", 1);
  host_.accel_level = 3;
  profile_.write_int("config", "acceleration_level", 3);
  Arm();
  Make();
  control_->StartRecording();
  ASSERT_TRUE(Running());
  for (int slot = 1; slot <= 9; ++slot)
    EXPECT_EQ(control_->SlotSwitched(slot), slot != 2 && slot != 4) << "slot " << slot;
  EXPECT_EQ(desktop_.writes, (std::vector<int>{10, 30, 50, 60, 70, 80, 90}));
  // Changed during the recording: no effect on what is given back.
  profile_.write_int("config", "menu_shadow", 0);
  profile_.write_int("config", "all_effects", 1);
  desktop_.writes.clear();
  control_->StopRecording();
  ASSERT_TRUE(host_.RunUntil([&] { return fields_.recorder_state == kRecorderProjectOpen; }));
  EXPECT_EQ(desktop_.writes, (std::vector<int>{11, 31, 51, 61, 71, 81, 91}));
  EXPECT_FALSE(host_.ui.has("accel 3"));
  EXPECT_EQ(host_.accel_level, 3);

  // Settings that cannot be read (X11) are never written.
  desktop_.readable = false;
  desktop_.writes.clear();
  Arm();
  control_->StartRecording();
  ASSERT_TRUE(Running());
  control_->StopRecording();
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(desktop_.writes.empty());
}

TEST_F(Recorder, CaptureRateKeptWithinOneToTen) {
  const struct {
    int rate, interval;
  } cases[] = {{0, 1000}, {-7, 1000}, {1, 1000}, {3, 333}, {5, 200}, {10, 100}, {11, 100}, {1 << 30, 100}};
  for (const auto& c : cases) {
    FakeEngine engine;
    RecorderFields f;
    f.capture_mode = 4;
    f.recorder_state = kRecorderArmed;
    f.capture_rate = c.rate;
    RecorderControl control(f, host_, engine, desktop_, profile_);
    control.StartRecording();
    control.StopRecording();
    ASSERT_TRUE(host_.RunUntil([&] { return !control.CaptureThreadExists(); }));
    EXPECT_EQ(engine.calls.all().front(), "configure 0 " + std::to_string(c.interval)) << c.rate;
  }
}

// A second start while the first capture is still being ended is refused,
// and the recording that opens is the one that was made; closing the
// control during a capture ends it (and the recording is kept).
TEST_F(Recorder, NoStartOverACaptureBeingEnded) {
  Arm();
  Make();
  control_->StartRecording();
  ASSERT_TRUE(Running());
  control_->StopRecording();
  // As a New during the wait would: armed for another project.
  fields_.recorder_state = kRecorderArmed;
  fields_.project_name = "other";
  control_->StartRecording();
  const auto calls = engine_.calls.all();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "run"), 1);
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(host_.ui.has("open /projects/demo/demo.mvq"));
  EXPECT_FALSE(host_.ui.has("open /projects/demo/other.mvq"));

  Arm();
  control_->StartRecording();
  ASSERT_TRUE(Running());
  control_.reset();
  EXPECT_EQ(engine_.calls.all().back(), "finish dx");
}

// The end of a capture with sound: the recorded file becomes a sound
// object synchronised with the frames, from the recording's start to its
// end (paused time left out), written with the project; the movie is
// emptied after.
TEST(CaptureEngineDriver, TheRecordedSoundIsWrittenAsASynchronisedObject) {
  testsupport::TempDir dir;
  vistrel& m = capture_movie();
  m.set_recording_names("take", dir.path().string());
  m.start_ms = platform::GetTickCount() - 3000;
  m.paused_ms = 1000;
  m.set_sound_file("take.wav");
  CaptureEngineDriver().Finish(false);
  EXPECT_TRUE(m.objects.objects().empty());

  vistrel loaded;
  ASSERT_NE(loaded.load(dir / "take.mvq"), 0);
  loaded.wait_frames_checked();
  ASSERT_EQ(loaded.objects.objects().size(), 1u);
  const auto* sound = dynamic_cast<const sound_object*>(loaded.objects.objects().front().get());
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->wav_name, "take.wav");
  EXPECT_EQ(sound->locked, 1u);
  EXPECT_EQ(sound->start_ms, loaded.start_ms);
  const uint32_t length = sound->end_ms - sound->start_ms;
  EXPECT_GE(length, 2000u);
  EXPECT_LT(length, 2900u);
  m.set_sound_file("");
}

}  // namespace
