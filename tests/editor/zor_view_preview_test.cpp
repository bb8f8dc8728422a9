// The editing view's preview on the offscreen platform, with a clock the
// test moves and a sound output that records what it is asked: where the
// preview stops, how fast it goes, when each sound starts, that nothing is
// composed again while nothing changes, and that every end is told once.
// Also crop mode's marks over the view.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/preview_playback.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/zor_view.h"
#include "editor/zor_project.h"
#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "stub_frame.h"

namespace {

class FakeClock final : public PreviewClock {
 public:
  uint32_t now = 4294960000u;  // wraps during the tests
  uint32_t TickCount() const override { return now; }
};

// What the preview asked of the sound output, with the clock at the time.
struct SoundCall {
  std::string what, path;
  float offset = 0, delay = 0;
  uint32_t at = 0;
};

class RecordingSound final : public PreviewSound {
 public:
  explicit RecordingSound(const FakeClock& clock) : clock_(clock) {}
  std::vector<SoundCall> calls;
  int updates = 0;
  double lead = 0;  // seconds
  void Restart() override { calls.push_back({"restart", {}, 0, 0, clock_.now}); }
  void Update() override { ++updates; }
  void Play(const std::string& path, float offset, float delay) override {
    calls.push_back({"play", path, offset, delay, clock_.now});
  }
  void StopAll() override { calls.push_back({"stop", {}, 0, 0, clock_.now}); }
  double Lead() override { return lead; }

 private:
  const FakeClock& clock_;
};

// The timeline's strip as the view sees it: a play-head that tells the view,
// and a time selection.
class FakeStrip final : public TimeStripCommands {
 public:
  explicit FakeStrip(CZorView* view) : view_(view) {}
  uint32_t playhead = 0;
  bool has_selection = false;
  uint32_t a = 0, b = 0;
  uint32_t GetPlayheadTime() const override { return playhead; }
  void SetPlayheadTime(uint32_t ms) override {
    playhead = ms;
    view_->SetCurrentTime(ms);
  }
  bool HasTimeRange() const override { return has_selection; }
  bool GetTimeSelection(uint32_t& x, uint32_t& y) const override {
    x = a, y = b;
    return has_selection;
  }
  bool EventAtPlayhead() const override { return false; }
  void InsertStopFlag() override {}
  void InsertAction() override {}
  void ModifyAction() override {}
  void InsertFrameLabel() override {}
  void RenameFrameLabel() override {}
  void DeleteFlag() override {}
  void RemoveAllFlags() override {}
  void ToggleTimelineHeight() override {}

 private:
  CZorView* view_;
};

class PlayStateFrame final : public StubFrame {
 public:
  int posted = 0;
  void PostPlayStateChanged() override { ++posted; }
};

constexpr uint32_t kStart = 50000;  // the movie's start on the recording clock

void AddFrame(vistrel& movie, uint32_t at, uint32_t rgb) {
  Owned<ImageSurface> picture(surface_create(64, 48, 32, 0xFF0000, 0xFF00, 0xFF));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* px = picture->row(y) + x * 4;
      px[0] = uint8_t(rgb), px[1] = uint8_t(rgb >> 8), px[2] = uint8_t(rgb >> 16), px[3] = 0;
    }
  uint32_t length = 0;
  EncodedFrame* encoded = lossless_encode(picture.get(), &length, kMethodLzo);
  auto frame = std::make_unique<rect_item>();
  frame->time_ms = kStart + at;
  frame->rects[0] = {0, 0, 64, 48};
  frame->entry_kind[0] = ENTRY_ENCODED;
  frame->set_image(0, encoded, length);
  frame->count = 1;
  FrameLock(&movie.frame_lists)->frames.push_back(std::move(frame));
}

// Six seconds: a red frame at the start, a green one at 2500 ms, one mouse
// event at the start.
std::unique_ptr<vistrel> Movie() {
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->capture_rect = movie->canvas_rect = {0, 0, 64, 48};
  movie->start_ms = kStart;
  movie->end_ms = kStart + 6000;
  movie->folder = "/projects/demo";
  AddFrame(*movie, 0, 0xFF0000);
  AddFrame(*movie, 2500, 0x00FF00);
  {
    TrackLock track(&movie->track.record);
    track->cursors[0].image = make_bitmap(8, 16, 24);
    track->points.push_back(track_point{10, 10, 0, TRACK_MOVE, kStart});
    track->points.push_back(track_point{40, 30, 0, TRACK_MOVE, kStart + 6000});
  }
  return movie;
}

sound_object* AddSound(vistrel& movie, uint32_t from, uint32_t to, const std::string& name) {
  auto* s = new sound_object(kStart + from, kStart + to);
  s->wav_name = name;
  movie.objects.add_object(ObjectPtr(s));
  return s;
}

struct PreviewFixture {
  ZorProject project;
  CZorView view{&project};
  FakeClock clock;
  RecordingSound sound{clock};
  FakeStrip strip{&view};
  PlayStateFrame frame;
  explicit PreviewFixture(std::unique_ptr<vistrel> movie = Movie()) {
    view.resize(200, 160);
    view.AttachProject(std::move(movie));
    view.SetActive(true);
    view.SetPreviewClock(&clock);
    view.SetPreviewSound(&sound);
    g_active_view = &view;
    g_time_strip = &strip;
    g_main_frame = &frame;
    view.viewport()->grab();
  }
  ~PreviewFixture() {
    view.StopPlayback();
    g_active_view = nullptr;
    g_time_strip = nullptr;
    g_main_frame = nullptr;
  }
  vistrel& movie() { return *project.movie(); }
  void Seek(uint32_t ms) { strip.SetPlayheadTime(ms); }
  // Moves the clock in 10 ms steps, ticking the preview, for `ms` or until
  // it stops; the times the view showed, one per step.
  std::vector<uint32_t> Run(uint32_t ms) {
    std::vector<uint32_t> shown;
    for (uint32_t i = 0; i < ms / 10 && view.IsPlaying(); ++i) {
      clock.now += 10;
      view.PreviewTick();
      shown.push_back(view.GetCurrentTime());
    }
    return shown;
  }
};

TEST(ZorViewPreview, StopsAtTheFlagTheSelectionsEndOrTheMoviesEndAtItsSpeed) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    uint32_t from;
    std::vector<uint32_t> flags;  // ms from the movie start
    bool selection;
    uint32_t a, b;
    double speed;
    uint32_t after_300ms;  // the time shown 300 ms of clock after Play
    uint32_t ends_at;      // the play-head afterwards
  } cases[] = {
      {"the next stop flag, exactly", 1000, {3000, 5000}, false, 0, 0, 1.0, 1300, 3000},
      {"a flag at the play-head is passed", 3000, {3000, 4500}, false, 0, 0, 1.0, 3300, 4500},
      {"a flag between 100 ms steps", 0, {1250}, false, 0, 0, 1.0, 300, 1250},
      {"the later end of the selection", 1000, {}, true, 2500, 1500, 1.0, 1300, 2500},
      {"the selection before the flag", 1000, {4000}, true, 1200, 1800, 1.0, 1300, 1800},
      {"the movie's end", 4000, {}, false, 0, 0, 1.0, 4300, 6000},
      {"twice as fast", 1000, {5000}, false, 0, 0, 2.0, 1600, 5000},
      {"half as fast", 1000, {1400}, false, 0, 0, 0.5, 1100, 1400},
      {"speed not a number", 1000, {2000}, false, 0, 0, nan, 1300, 2000},
      {"speed 0", 1000, {2000}, false, 0, 0, 0.0, 1300, 2000},
      {"speed below 0", 1000, {2000}, false, 0, 0, -1.0, 1300, 2000},
      {"speed infinite", 1000, {2000}, false, 0, 0, std::numeric_limits<double>::infinity(), 1300, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewFixture f;
    for (uint32_t flag : c.flags) f.movie().stop_flags.push_back(kStart + flag);
    f.movie().play_speed = c.speed;
    f.strip.has_selection = c.selection;
    f.strip.a = c.a, f.strip.b = c.b;
    f.Seek(c.from);
    f.view.TogglePlayback();
    ASSERT_TRUE(f.view.IsPlaying());
    const std::vector<uint32_t> first = f.Run(300);
    ASSERT_EQ(first.size(), 30u);
    EXPECT_EQ(first.back(), c.after_300ms);
    const std::vector<uint32_t> rest = f.Run(60000);
    EXPECT_FALSE(f.view.IsPlaying());
    for (uint32_t t : first) EXPECT_EQ(t % 100, 0u) << t;
    EXPECT_EQ(f.strip.playhead, c.ends_at);
    EXPECT_EQ(f.view.GetCurrentTime(), c.ends_at);
    EXPECT_EQ(f.frame.posted, 1);
    ASSERT_FALSE(f.sound.calls.empty());
    EXPECT_EQ(f.sound.calls.back().what, "stop");
    EXPECT_GT(f.sound.updates, 0);
  }
}

TEST(ZorViewPreview, PlayAtTheEndDoesNothingAndPlayAgainWorksAtOnce) {
  PreviewFixture f;
  f.Seek(6000);
  f.view.TogglePlayback();
  EXPECT_FALSE(f.view.IsPlaying());
  EXPECT_TRUE(f.sound.calls.empty());
  EXPECT_EQ(f.frame.posted, 0);

  // Stopped by hand: told once, silent, and Play starts again from there.
  f.Seek(1000);
  f.view.TogglePlayback();
  f.Run(500);
  f.view.TogglePlayback();
  EXPECT_FALSE(f.view.IsPlaying());
  EXPECT_EQ(f.frame.posted, 1);
  EXPECT_EQ(f.sound.calls.back().what, "stop");
  EXPECT_EQ(f.strip.playhead, 1500u);
  f.view.StopPlayback();
  EXPECT_EQ(f.frame.posted, 1) << "a stopped preview is not stopped twice";
  f.view.TogglePlayback();
  EXPECT_TRUE(f.view.IsPlaying());
  EXPECT_EQ(f.Run(200).back(), 1700u);
}

// A movie of one frame and no pointer events stands at its last frame and
// event from the start; it still plays up to its end.
TEST(ZorViewPreview, PlayRunsFromTheLastFrameToTheEnd) {
  auto movie = Movie();
  FrameLock(&movie->frame_lists)->frames.pop_back();
  TrackLock(&movie->track.record)->points.clear();
  PreviewFixture f(std::move(movie));
  EXPECT_TRUE(f.view.IsAtBeginning());
  EXPECT_FALSE(f.view.IsAtEnd());
  f.view.TogglePlayback();
  EXPECT_TRUE(f.view.IsPlaying());
  EXPECT_EQ(f.Run(7000).back(), 6000u);
  EXPECT_TRUE(f.view.IsAtEnd());
}

TEST(ZorViewPreview, EachSoundStartsAtItsTimeWithItsOffsetAndAllAreSilencedAtTheEnd) {
  PreviewFixture f;
  AddSound(f.movie(), 1000, 5000, "before.wav");  // began 2 s before the play-head
  AddSound(f.movie(), 4000, 4800, "after.wav");   // begins 1 s after it
  AddSound(f.movie(), 3000, 3500, "same.wav");    // begins with it
  AddSound(f.movie(), 500, 2900, "ended.wav");    // over before it
  AddSound(f.movie(), 3500, 4000, "hidden.wav")->visible = 0;
  AddSound(f.movie(), 3200, 4000, "../outside.wav");
  f.movie().play_speed = 2.0;
  f.Seek(3000);
  const uint32_t t0 = f.clock.now;
  f.view.TogglePlayback();
  f.Run(60000);
  ASSERT_EQ(f.sound.calls.size(), 5u);
  EXPECT_EQ(f.sound.calls[0].what, "restart");
  EXPECT_EQ(f.sound.calls[4].what, "stop");
  // Heard (handed out, plus its delay, plus the output's lead, none here)
  // at twice the speed the later one after half a second, those running at
  // the start at once (two that start together may come in either order).
  struct Want {
    const char* file;
    float offset;
    uint32_t heard;  // ms of clock after Play
  } want[] = {{"before.wav", 2.0f, 0}, {"same.wav", 0.0f, 0}, {"after.wav", 0.0f, 500}};
  EXPECT_EQ(f.sound.calls[3].path, "/projects/demo/after.wav");
  for (const Want& w : want) {
    SCOPED_TRACE(w.file);
    const auto c = std::find_if(f.sound.calls.begin(), f.sound.calls.end(), [&](const SoundCall& c) {
      return c.what == "play" && c.path == std::string("/projects/demo/") + w.file;
    });
    ASSERT_NE(c, f.sound.calls.end());
    EXPECT_NEAR(c->offset, w.offset, 1e-4);
    EXPECT_NEAR(double(uint32_t(c->at - t0)) + c->delay * 1000.0, w.heard, 0.01);
  }
  EXPECT_EQ(f.strip.playhead, 6000u);

  // An output that is heard 300 ms late: the picture waits for it, and the
  // sound that runs at the start is handed out at once, from its offset.
  PreviewFixture late;
  AddSound(late.movie(), 1000, 5000, "before.wav");
  late.sound.lead = 0.3;
  late.Seek(3000);
  const uint32_t play = late.clock.now;
  late.view.TogglePlayback();
  EXPECT_EQ(late.Run(290).back(), 3000u) << "the picture has not moved yet";
  EXPECT_EQ(late.Run(110).back(), 3100u);
  ASSERT_GE(late.sound.calls.size(), 2u);
  EXPECT_EQ(late.sound.calls[1].what, "play");
  EXPECT_EQ(late.sound.calls[1].at, play);
  EXPECT_NEAR(late.sound.calls[1].offset, 2.0f, 1e-4);
  EXPECT_NEAR(late.sound.calls[1].delay, 0.0f, 1e-4);

  // Without the sound preview (a narration plays over the movie) none starts.
  PreviewFixture quiet;
  AddSound(quiet.movie(), 1000, 5000, "before.wav");
  quiet.view.SetSoundPreview(false);
  quiet.view.TogglePlayback();
  quiet.Run(60000);
  for (const SoundCall& c : quiet.sound.calls) EXPECT_NE(c.what, "play");
}

TEST(ZorViewPreview, ComposesAgainOnlyWhenAFrameAnEventOrTheShownObjectsChange) {
  auto movie = Movie();
  auto* box = new rect_object(kStart + 0, kStart + 6000);
  box->x1 = 2, box->y1 = 2, box->x2 = 12, box->y2 = 12;
  box->fill_color = box->line_color = make_colour_word(0x0000FF, 255);
  movie->objects.add_object(ObjectPtr(box));
  auto* late = new rect_object(kStart + 1500, kStart + 6000);
  late->x1 = 30, late->y1 = 30, late->x2 = 40, late->y2 = 40;
  late->fill_color = late->line_color = make_colour_word(0xFFFFFF, 255);
  movie->objects.add_object(ObjectPtr(late));
  PreviewFixture f(std::move(movie));
  f.view.TogglePlayback();
  const int at_start = f.view.Compositions();
  const ViewPoint p = f.view.PageToView(50, 5);
  f.Run(1400);  // the same objects, no frame, no event: the pointer alone moves
  EXPECT_EQ(f.view.Compositions(), at_start);
  EXPECT_EQ(QColor(f.view.ViewBuffer().pixel(p.x, p.y)), QColor(255, 0, 0));
  f.Run(200);  // the second rectangle shows from 1500
  EXPECT_EQ(f.view.Compositions(), at_start + 1);
  f.Run(1000);  // the green frame at 2500
  EXPECT_EQ(f.view.Compositions(), at_start + 2);
  EXPECT_EQ(QColor(f.view.ViewBuffer().pixel(p.x, p.y)), QColor(0, 255, 0));
  f.Run(1000);
  EXPECT_EQ(f.view.Compositions(), at_start + 2);
}

// Crop mode: what the crop cuts away is tinted red, its edges run across
// the view, and the recorded frame's size is marked above it in navy.
TEST(ZorViewCrop, TheOverlayTintsWhatIsCutAwayAndMarksTheSizes) {
  PreviewFixture f;
  f.view.resize(300, 240);
  f.view.SetViewMode(2);
  f.view.BeginCrop();
  f.project.edit().SetCropRect({10, 8, 50, 40});
  const QImage shot = f.view.viewport()->grab().toImage();
  auto at = [&](int x, int y) {
    const ViewPoint p = f.view.PageToView(x, y);
    return QColor(shot.pixel(p.x, p.y));
  };
  EXPECT_EQ(at(30, 20), QColor(255, 0, 0)) << "kept";
  // Red at alpha 80 over the red frame stays red; over the workspace it tints.
  EXPECT_EQ(at(5, 20), QColor(255, 0, 0));
  const QColor beside = at(100, 20);
  EXPECT_NEAR(beside.red(), 80 + 0xAB * 175 / 255, 2);
  EXPECT_NEAR(beside.green(), 0xAB * 175 / 255, 2);
  // The edges: black across the view, also beyond the page.
  EXPECT_EQ(at(100, 8), QColor(0, 0, 0));
  EXPECT_EQ(at(10, 45), QColor(0, 0, 0));
  // The frame's width, 10 pixels above it, navy at its left end's tick.
  const ViewPoint tick = f.view.PageToView(0, -5);
  EXPECT_EQ(QColor(shot.pixel(tick.x, tick.y)), QColor(0, 0, 128));
  const ViewPoint line = f.view.PageToView(3, -10);
  EXPECT_EQ(QColor(shot.pixel(line.x, line.y)), QColor(0, 0, 128));
  f.view.CancelCrop();
  f.view.SetViewMode(0);
  const QImage after = f.view.viewport()->grab().toImage();
  const ViewPoint p = f.view.PageToView(100, 20);
  EXPECT_EQ(QColor(after.pixel(p.x, p.y)), QColor(0xAB, 0xAB, 0xAB));
}

}  // namespace
