// The capture engine end to end under Xvfb: a test client paints known
// content, the engine records it, and the saved project, decoded frame by
// frame, must show what an independent grab of the screen saw.
#include "recorder/capture_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "platform/clock.h"
#include "recorder/encoding_worker.h"
#include "recorder/capture_setup.h"
#include "recorder/hook_binding.h"
#include "test_support.h"
#include "x11_painter.h"

namespace fs = std::filesystem;

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint32_t surface_rgb(const ImageSurface& s, int x, int y) {
  uint32_t v = 0;
  std::memcpy(&v, s.row(y) + x * (s.bits / 8), s.bits / 8);
  auto channel = [&](uint32_t mask) { return ((v & mask) >> mask_shift(mask)) & 0xFF; };
  return (channel(s.red_mask) << 16) | (channel(s.green_mask) << 8) | channel(s.blue_mask);
}

// The picture of the capture area at time t: every frame up to t painted in order.
struct composed {
  platform::Rect area;
  std::vector<uint32_t> rgb;
  int frames_used = 0;
  uint32_t at(int sx, int sy) const {
    return rgb[static_cast<size_t>(sy - area.top) * area.width() + (sx - area.left)];
  }
};

composed compose(const vistrel& m, uint32_t t) {
  composed c;
  c.area = m.capture_rect;
  c.rgb.assign(static_cast<size_t>(c.area.width()) * c.area.height(), 0xFF000000);
  ConstFrameLock lists(&m.frame_lists);
  for (const auto& frame : lists->frames) {
    const rect_item* f = frame.get();
    if (f->time_ms > t) break;
    ++c.frames_used;
    for (int i = 0; i < f->count; ++i) {
      Owned<ImageSurface> s(lossless_decode(f->images[i], f->sizes[i]));
      EXPECT_TRUE(s) << "frame at " << f->time_ms << " entry " << i << " decodes";
      if (!s) continue;
      const auto& r = f->rects[i];
      EXPECT_EQ(s->width, r.right - r.left);
      EXPECT_EQ(s->height, r.bottom - r.top);
      for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x)
          c.rgb[static_cast<size_t>(r.top + y - c.area.top) * c.area.width() + (r.left + x - c.area.left)] =
              surface_rgb(*s, x, y);
    }
  }
  return c;
}

struct CaptureEngine : testing::Test {
  testsupport::TempDir dir;
  testsupport::RecordingMessages messages;
  void SetUp() override {
    capture_tuning.capture_interval_ms = 100;
    capture_tuning.wait_interval = 1;
    capture_state.record_sound = 0;
    capture_state.discard = 0;
    recording_movie().name = "demo";
    recording_movie().folder = dir.path().string();
  }
  // Opens the saved project.
  std::unique_ptr<vistrel> load(const std::string& name = "demo") {
    auto m = std::make_unique<vistrel>();
    EXPECT_EQ(m->load(dir / (name + ".mvq")), 1);
    return m;
  }
};

struct capture_run {
  std::atomic<bool> stop{false};
  std::thread thread;
  explicit capture_run() { thread = std::thread([this] { run_capture_loop(stop); }); }
  void finish() {
    stop = true;
    thread.join();
  }
};

// Paints phases of known content; after each, takes an independent grab and
// notes the recording-clock time at which the screen showed it.
struct phase {
  uint32_t time;
  testsupport::ScreenShot shot;
};

std::vector<phase> paint_phases(testsupport::X11Painter& p, int count) {
  std::vector<phase> phases;
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF};
  for (int i = 0; i < count; ++i) {
    p.fill(0, 0, 400, 300, 0x101010 * (i + 1));
    p.fill(20 + 30 * i, 20, 60, 40, colours[i % 5]);   // a block that moves
    p.fill(350, 250 - 20 * i, 10, 10, 0xFFFFFF);      // a far-away small change
    sleep_ms(450);  // several grabs see it
    phase ph;
    ph.time = platform::GetTickCount() - recording_movie().paused_ms;
    ph.shot = testsupport::independent_screenshot(p.screen_width(), p.screen_height());
    phases.push_back(std::move(ph));
    sleep_ms(300);
  }
  return phases;
}

void expect_same_picture(const composed& c, const testsupport::ScreenShot& shot, const char* what) {
  ASSERT_FALSE(shot.rgb.empty());
  ASSERT_GT(c.frames_used, 0) << what;
  int mismatches = 0;
  for (int y = c.area.top; y < c.area.bottom; ++y)
    for (int x = c.area.left; x < c.area.right; ++x)
      if (c.at(x, y) != shot.at(x, y)) ++mismatches;
  EXPECT_EQ(mismatches, 0) << what << ": " << c.frames_used << " frames composed";
}

struct recording_case {
  const char* name;
  int capture_type;        // 0 shared memory, 1 plain, 2 and 3 shared memory compared at a quarter and a half
  bool whole_screen;
  platform::Rect area;     // screen pixels (when not the whole screen)
  int compared_scale = 0;  // the scale the grabs are compared at
};

TEST_F(CaptureEngine, RecordedPicturesEqualAnIndependentGrab) {
  ORV_REQUIRE_TOOL("import");
  testsupport::X11Painter painter(100, 80, 400, 300);
  ASSERT_TRUE(painter.ok());
  const recording_case cases[] = {
      {"full screen, shared memory", 0, true, {}},
      {"an area, plain images", 1, false, {150, 90, 470, 330}},
      {"one window, shared memory", 0, false, {100, 80, 500, 380}},
      {"an area half off the screen, plain images", 1, false, {painter.screen_width() - 300, 200, painter.screen_width() + 300, 500}},
      // The reduced copies only find what changed; what is kept is cut from
      // the full grab.
      {"full screen compared at a quarter", 2, true, {}, 4},
      {"full screen compared at a half", 3, true, {}, 2},
      // An area of less than an eighth of the screen is compared whole.
      {"a small area asked at a half", 3, false, {150, 90, 470, 330}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool gdi = false;
    ASSERT_EQ(start_capture_by_type(c.capture_type, 0, c.whole_screen ? nullptr : &c.area, &gdi), kCaptureStarted);
    EXPECT_EQ(gdi, c.capture_type == 1);
    EXPECT_EQ(capture_state.scale, c.compared_scale);
    capture_run run;
    const auto phases = paint_phases(painter, 3);
    run.finish();
    EXPECT_EQ(gdi ? close_shot_gdi() : close_shot_dx(), 1);
    EXPECT_TRUE(FrameLock(&recording_movie().frame_lists)->frames.empty()) << "the recording movie is emptied after saving";
    auto m = load();
    const platform::Rect expected_area =
        c.whole_screen ? platform::Rect{0, 0, painter.screen_width(), painter.screen_height()}
                       : platform::Rect{std::max(0, c.area.left), c.area.top,
                                        std::min(painter.screen_width(), c.area.right), c.area.bottom};
    EXPECT_EQ(m->capture_rect, expected_area);
    {
      FrameLock lists(&m->frame_lists);
      ASSERT_FALSE(lists->frames.empty());
      uint32_t previous = 0;
      for (const auto& f : lists->frames) {
        EXPECT_GT(f->time_ms, previous);
        previous = f->time_ms;
      }
    }
    for (size_t i = 0; i < phases.size(); ++i) {
      // stored times are rounded down to 100 ms, so look 100 ms later
      expect_same_picture(compose(*m, phases[i].time + 100), phases[i].shot, c.name);
    }
  }
}

TEST_F(CaptureEngine, PauseLeavesNoFramesInThePausedSpanAndShiftsLaterTimes) {
  testsupport::X11Painter painter(0, 0, 200, 200);
  ASSERT_TRUE(painter.ok());
  const platform::Rect area{0, 0, 200, 200};
  ASSERT_EQ(init_shot_dx(0, &area, 0), kCaptureStarted);
  capture_run run;
  std::atomic<bool> painting{true};
  std::thread animator([&] {
    for (uint32_t i = 1; painting; ++i) {
      painter.fill(0, 0, 200, 200, (i * 0x0F0E0D) & 0xFFFFFF);
      sleep_ms(30);
    }
  });
  sleep_ms(800);
  pause_capture();
  const uint32_t paused_at = platform::GetTickCount();
  sleep_ms(1500);
  resume_capture();
  const uint32_t paused_for = platform::GetTickCount() - paused_at;
  sleep_ms(800);
  painting = false;
  animator.join();
  run.finish();
  const uint32_t paused_total = recording_movie().paused_ms;
  EXPECT_GE(paused_total, 1500u);
  EXPECT_LE(paused_total, paused_for + 5);
  ASSERT_EQ(close_shot_dx(), 1);
  auto m = load();
  FrameLock lists(&m->frame_lists);
  ASSERT_GT(lists->frames.size(), 8u);
  // content changed all the time: with the paused span taken out of the
  // clock no two frames lie much further apart than the capture interval
  uint32_t previous = lists->frames.front()->time_ms, widest = 0;
  for (const auto& f : lists->frames) {
    widest = std::max(widest, f->time_ms - previous);
    previous = f->time_ms;
  }
  EXPECT_LT(widest, 600u);
  // the movie lasts the time that was recorded, not the time that passed
  EXPECT_LT(m->end_ms - m->start_ms, 1600u + 800u + 700u);
}

TEST_F(CaptureEngine, FailedStartsReleaseEverything) {
  const platform::Rect empty{100, 100, 100, 400};
  EXPECT_EQ(init_shot_gdi(0, &empty), kGdiNoBuffer);
  EXPECT_FALSE(capture_state.worker_thread.joinable());
  EXPECT_EQ(init_shot_dx(0, &empty, 0), kDxNoBuffer);
  EXPECT_FALSE(capture_state.worker_thread.joinable());
  EXPECT_EQ(hook_input_info(), nullptr);
  EXPECT_EQ(recording_movie().recording, 0);
  bool gdi = true;
  EXPECT_EQ(start_capture_by_type(7, 0, nullptr, &gdi), 0);
}

// One capture at a time: while a recording runs, a second start and the
// automatic mode test are refused without touching it, and the recording
// is saved whole.
TEST_F(CaptureEngine, AnOpenCaptureRefusesASecondStartAndTheModeTest) {
  testsupport::X11Painter painter(0, 0, 120, 80);
  ASSERT_TRUE(painter.ok());
  const platform::Rect area{0, 0, 120, 80};
  ASSERT_EQ(init_shot_dx(0, &area, 0), kCaptureStarted);
  EXPECT_TRUE(capture_open());
  capture_run run;
  painter.fill(0, 0, 120, 80, 0x336699);
  EXPECT_EQ(init_shot_gdi(0, nullptr), kCaptureBusy);
  EXPECT_EQ(init_shot_dx(0, nullptr, 0), kCaptureBusy);
  const CaptureSpeedTest test = RunCaptureSpeedTest(0);
  EXPECT_TRUE(test.busy);
  EXPECT_FALSE(test.dx_started);
  EXPECT_TRUE(capture_state.worker_thread.joinable());
  EXPECT_EQ(recording_movie().recording, 1);
  sleep_ms(400);
  run.finish();
  ASSERT_EQ(close_shot_dx(), 1);
  EXPECT_FALSE(capture_open());
  auto m = load();
  EXPECT_GE(FrameLock(&m->frame_lists)->frames.size(), 1u);
  EXPECT_EQ(m->capture_rect.right, 120);
  // closed: the next start is free again
  ASSERT_EQ(init_shot_gdi(0, &area), kCaptureStarted);
  EXPECT_EQ(close_shot_gdi(), 1);
}

// A close whose first step fails still stops the worker, unbinds the hooks
// and writes the project, for both kinds of capture.
TEST_F(CaptureEngine, ACloseThatFailsPartWayStillSavesTheRecording) {
  testsupport::X11Painter painter(0, 0, 64, 64);
  ASSERT_TRUE(painter.ok());
  const platform::Rect area{0, 0, 64, 64};
  for (const bool gdi : {true, false}) {
    SCOPED_TRACE(gdi ? "plain" : "shared memory");
    fs::remove(dir / "demo.mvq");
    ASSERT_EQ(gdi ? init_shot_gdi(0, &area) : init_shot_dx(0, &area, 0), kCaptureStarted);
    painter.fill(0, 0, 64, 64, gdi ? 0x204080 : 0x804020);
    screen_shot_dx_step_one();
    screen_shot_dx_step_two();
    screen_shot_dx_step_three();
    setenv("ORVANTO_TEST_FAULT", "capture-close", 1);
    const int closed = gdi ? close_shot_gdi() : close_shot_dx();
    unsetenv("ORVANTO_TEST_FAULT");
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(capture_state.worker_thread.joinable());
    EXPECT_EQ(hook_input_info(), nullptr);
    EXPECT_FALSE(capture_open());
    auto m = load();
    EXPECT_EQ(FrameLock(&m->frame_lists)->frames.size(), 1u);
  }
}

TEST_F(CaptureEngine, StoppingWithQueuedFramesWritesEveryOne) {
  testsupport::X11Painter painter(0, 0, 300, 200);
  ASSERT_TRUE(painter.ok());
  const platform::Rect area{0, 0, 300, 200};
  static std::atomic<int> encoded{0};
  encoded = 0;
  set_encode_hook([](rect_item*) {
    ++encoded;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // a slow encoder
  });
  capture_tuning.wait_interval = 0;  // grab as fast as possible
  ASSERT_EQ(init_shot_dx(0, &area, 0), kCaptureStarted);
  int grabbed = 0;
  for (int i = 0; i < 30; ++i) {
    painter.fill(0, 0, 300, 200, 0x010203 * (i + 1));
    screen_shot_dx_step_one();
    screen_shot_dx_step_two();
    screen_shot_dx_step_three();
    if (capture_state.diff.changed_count) ++grabbed;
  }
  EXPECT_GT(has_pending_frames(), 0) << "the encoder is behind when the capture stops";
  ASSERT_EQ(close_shot_dx(), 1);
  set_encode_hook(nullptr);
  EXPECT_EQ(encoded, grabbed);
  auto m = load();
  EXPECT_EQ(static_cast<int>(FrameLock(&m->frame_lists)->frames.size()), grabbed);
}

TEST_F(CaptureEngine, UnwritableFolderSavesARecoveryCopyAndTellsTheUser) {
  testsupport::X11Painter painter(0, 0, 64, 64);
  ASSERT_TRUE(painter.ok());
  // the recovery folder lies in the user's data folder: keep it in the test's
  const char* old_data = std::getenv("XDG_DATA_HOME");
  const std::string saved_data = old_data ? old_data : "";
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  recording_movie().folder = (dir / "no" / "such" / "folder").string();
  const platform::Rect area{0, 0, 64, 64};
  ASSERT_EQ(init_shot_gdi(0, &area), kCaptureStarted);
  screen_shot_dx_step_one();
  screen_shot_dx_step_two();
  screen_shot_dx_step_three();
  EXPECT_EQ(close_shot_gdi(), 1);
  const auto boxes = messages.boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find("recovered"), std::string::npos) << boxes.back();
  bool found = false;
  for (const auto& e : fs::directory_iterator(platform::user_data_folder() / "recovered"))
    if (e.path().filename().string().rfind("demo-", 0) == 0 && e.path().extension() == ".mvq") found = true;
  EXPECT_TRUE(found);
  EXPECT_TRUE(FrameLock(&recording_movie().frame_lists)->frames.empty());
  if (old_data) setenv("XDG_DATA_HOME", saved_data.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

TEST(SoundFileName, FirstFreeNameOfAtMost63Bytes) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "demo.wav", {1});
  testsupport::write_file(dir / "demo1.wav", {1});
  EXPECT_EQ(recording_sound_file_name("demo", dir.path().string()), "demo2.wav");
  EXPECT_EQ(recording_sound_file_name("other", dir.path().string()), "other.wav");
  const std::string long_name(70, 'x');
  const std::string file = recording_sound_file_name(long_name, dir.path().string());
  EXPECT_LE(file.size(), 63u);
  EXPECT_EQ(file, std::string(59, 'x') + ".wav");
  testsupport::write_file(dir / file, {1});
  const std::string next = recording_sound_file_name(long_name, dir.path().string());
  EXPECT_LE(next.size(), 63u);
  EXPECT_EQ(next, std::string(58, 'x') + "1.wav");
  // a name cut inside a two-byte character loses the whole character
  const std::string accented = std::string(58, 'a') + "\xC3\xA9" + "bbb";
  EXPECT_EQ(recording_sound_file_name(accented, dir.path().string()), std::string(58, 'a') + ".wav");
}

}  // namespace

namespace {

// A sound capture that records nothing and says so, or pretends to.
struct fake_sound final : movie_audio_capture {
  bool starts = true, saves = true;
  std::vector<std::string>* log;
  explicit fake_sound(std::vector<std::string>* l) : log(l) {}
  int start(int, uint16_t, uint32_t, uint16_t) override {
    log->push_back("start");
    return starts ? 1 : 0;
  }
  void stop() override { log->push_back("stop"); }
  int save(const std::filesystem::path& p) override {
    log->push_back("save " + p.filename().string());
    if (saves) testsupport::write_file(p, {'R', 'I', 'F', 'F'});
    return saves ? 1 : 0;
  }
  bool pause() override { return true; }
  bool resume() override { return true; }
};

TEST_F(CaptureEngine, SoundIsNamedStartedStoppedAndSavedNextToTheProject) {
  testsupport::write_file(dir / "demo.wav", {1});
  testsupport::write_file(dir / "demo1.wav", {1});
  std::vector<std::string> calls;
  recording_movie().audio = std::make_unique<fake_sound>(&calls);
  capture_state.record_sound = 1;
  const platform::Rect area{0, 0, 32, 32};
  ASSERT_EQ(init_shot_dx(0, &area, 0), kCaptureStarted);
  EXPECT_EQ(recording_movie().sound_file_name(), "demo2.wav");
  EXPECT_EQ(close_shot_dx(), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "stop", "save demo2.wav"}));
  EXPECT_TRUE(fs::exists(dir / "demo2.wav"));
  auto m = load();
  EXPECT_EQ(m->sound_file_name(), "demo2.wav");
  capture_state.record_sound = 0;
  recording_movie().audio.reset();
}

TEST_F(CaptureEngine, ASoundDeviceThatDoesNotStartLeavesNoSoundFile) {
  std::vector<std::string> calls;
  auto sound = std::make_unique<fake_sound>(&calls);
  sound->starts = false;
  recording_movie().audio = std::move(sound);
  capture_state.record_sound = 1;
  const platform::Rect area{0, 0, 32, 32};
  ASSERT_EQ(init_shot_gdi(0, &area), kCaptureStarted);
  EXPECT_EQ(recording_movie().sound_file_name(), "");
  EXPECT_EQ(close_shot_gdi(), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"start"})) << "nothing is stopped or saved that never recorded";
  EXPECT_EQ(load()->sound_file_name(), "");
  capture_state.record_sound = 0;
  recording_movie().audio.reset();
}

}  // namespace

namespace {

// The automatic engine choice's test captures: both kinds run, nothing is
// kept, and the sound flag of the last recording is neither used nor lost.
TEST_F(CaptureEngine, SpeedTestKeepsNothingAndRecordsNoSound) {
  capture_state.record_sound = 1;
  const CaptureSpeedTest test = RunCaptureSpeedTest(0);
  EXPECT_TRUE(test.dx_started);
  EXPECT_TRUE(test.gdi_started);
  EXPECT_GE(test.dx_total, test.dx_longest);
  EXPECT_EQ(capture_state.record_sound, 1);
  EXPECT_EQ(capture_state.discard, 0);
  EXPECT_EQ(capture_tuning.wait_interval, 1);
  // Neither a project nor a sound file was written.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_TRUE(recording_movie().sound_file_name().empty());
  capture_state.record_sound = 0;
}

}  // namespace
