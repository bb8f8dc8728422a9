// The timeline's object rows without a window: which rows a movie gets,
// what presses and drags on them change in the movie, and audio layers
// mixed into one file that sox reads back. Sound rows load through the
// real engine on ALSA's null device where it matters.
#include "editor/object_rows.h"

#include <gtest/gtest.h>

#include <fstream>

#include "editor/object_tip_schedule.h"
#include "sound/sound_engine.h"
#include "editor/zor_project.h"
#include "export/avi_export.h"
#include "items/object_factory.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "platform/profile.h"
#include "cancel_after.h"
#include "platform/progress_sink.h"
#include "sound_fixture.h"
#include "sound_test_support.h"

namespace {

using soundtest::EngineSession;
using soundtest::write_wav;

// A private copy as the engine makes one, with the given samples.
sfx_t* FakeCopy(int rate, int channels, std::vector<int16_t> samples) {
  auto* copy = new sfx_t;
  copy->name = "fake";
  copy->samples = std::make_unique<snd_sample_cache_t>();
  auto& c = *copy->samples;
  c.rate = rate;
  c.channels = channels;
  c.width = 2;
  c.length = int(samples.size());
  c.samples16 = std::move(samples);
  c.min_sample = -100;
  c.max_sample = 100;
  return copy;
}

class Host final : public RowsHost {
 public:
  int modified = 0, frames_changed = 0, drag_ended = 0;
  std::vector<std::pair<timeline_object*, bool>> selected;
  void RowsModified() override { ++modified; }
  void RowsFramesChanged() override { ++frames_changed; }
  void RowsSelect(timeline_object* o, bool add) override { selected.emplace_back(o, add); }
  void RowsDragEnded() override { ++drag_ended; }
};

class ObjectRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    movie_ = std::make_unique<vistrel>();
    movie_->init();
    movie_->start_ms = 1000;
    movie_->end_ms = 9000;
    movie_->folder = dir_.path().string();
    rows_.SetHost(&host_);
  }
  timeline_object* Add(unsigned type, uint32_t start, uint32_t end) {
    ObjectPtr o = make_object(type);
    o->start_ms = start;
    o->end_ms = end;
    timeline_object* raw = o.get();
    movie_->objects.append_object(std::move(o));
    return raw;
  }
  sound_object* AddSound(const std::string& file, uint32_t start) {
    auto* s = static_cast<sound_object*>(Add(OBJ_SOUND, start, start + 1000));
    s->wav_name = file;
    return s;
  }
  void AddFrame(uint32_t rel) {
    auto f = std::make_unique<rect_item>();
    f->count = 1;
    f->time_ms = movie_->start_ms + rel;
    FrameLock(&movie_->frame_lists)->frames.push_back(std::move(f));
  }
  void AddPoint(uint32_t rel, uint8_t kind = TRACK_MOVE) {
    track_point p;
    p.kind = kind;
    p.time_ms = movie_->start_ms + rel;
    TrackLock(&movie_->track.record)->points.push_back(p);
  }
  std::vector<uint32_t> FrameTimes() {
    std::vector<uint32_t> t;
    for (auto& f : FrameLock(&movie_->frame_lists)->frames) t.push_back(f->time_ms - movie_->start_ms);
    return t;
  }
  std::vector<uint32_t> PointTimes() {
    std::vector<uint32_t> t;
    for (auto& p : TrackLock(&movie_->track.record)->points) t.push_back(p.time_ms - movie_->start_ms);
    return t;
  }
  void Layout() { rows_.Layout(scale_, 0, 3000); }
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (auto& r : rows_.rows()) labels.push_back(r->label);
    return labels;
  }
  int64_t X(int64_t rel) const { return scale_.XOf(rel); }
  // A press at x on the row, a drag to `to` and the release there.
  void Drag(const ObjectRow& row, int64_t x, int64_t to, bool ctrl = false) {
    const int64_t y = row.rect.top + 11;
    ASSERT_EQ(rows_.ButtonDown(x, y, ctrl), ObjectRows::Press::kDrag);
    rows_.DragTo(to);
    rows_.ButtonUp(to, y, ctrl);
  }

  testsupport::TempDir dir_;
  std::unique_ptr<vistrel> movie_;
  ObjectRows rows_;
  Host host_;
  TimeScale scale_;
};

TEST_F(ObjectRowsTest, RowsComeInOrderAndOnlySoundsThatLoadGetOne) {
  Add(OBJ_LINE, 1000, 2000);
  Add(OBJ_RECT, 1000, 2000);
  Add(OBJ_NOTE, 1000, 2000);
  sound_object* stereo = AddSound("stereo.wav", 1500);
  sound_object* broken = AddSound("broken.wav", 1700);
  broken->end_ms = 4321;
  sound_object* no_rate = AddSound("rate0.wav", 1800);
  // A name leading out of the project folder is not read at all.
  sound_object* outside = AddSound("../stereo.wav", 1600);
  AddSound("click.wav", 1900)->sound_kind = SOUND_CLICK;
  Add(OBJ_RECT, 1000, 2000)->scene = 1;
  rows_.SetSoundLoader([](const std::string& path) -> sfx_t* {
    if (path.ends_with("stereo.wav")) return FakeCopy(22050, 2, std::vector<int16_t>(44100, 5));
    if (path.ends_with("rate0.wav")) return FakeCopy(0, 2, std::vector<int16_t>(100, 5));
    return nullptr;
  });
  ASSERT_TRUE(rows_.Attach(movie_.get()));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Mouse", "Note", "Rectangle", "Line", "Graphics", "Sound"}));
  EXPECT_EQ(rows_.rows().back()->object, stereo);
  // 44100 stereo samples at 22050 Hz last a second: the object and its bar.
  EXPECT_EQ(stereo->end_ms, 2500u);
  EXPECT_EQ(stereo->sample_rate, 22050u);
  EXPECT_EQ(stereo->sample_count, 44100u);
  EXPECT_EQ(stereo->sample_count_2, 44100u);
  Layout();
  const ObjectRow& row = *rows_.rows().back();
  EXPECT_EQ(row.sound_right - row.sound_left, 120);
  // A sound that does not load keeps its times; one of rate 0 gets no row.
  EXPECT_EQ(broken->end_ms, 4321u);
  EXPECT_EQ(rows_.FindRowByObject(no_rate), nullptr);
  EXPECT_EQ(rows_.FindRowByObject(outside), nullptr);
  EXPECT_TRUE(rows_.IsMouseRowSelected());
}

TEST_F(ObjectRowsTest, SoundRowsLoadThroughTheEngineOnTheNullDevice) {
  SoundFixture alsa;
  write_wav(dir_ / "half.wav", 1, 16, 22050, std::vector<int>(11025, 1000));
  sound_object* half = AddSound("half.wav", 3000);
  sound_object* missing = AddSound("missing.wav", 3000);
  EngineSession session;
  ASSERT_TRUE(rows_.Attach(movie_.get()));
  ASSERT_NE(rows_.FindRowByObject(half), nullptr);
  EXPECT_EQ(rows_.FindRowByObject(missing), nullptr);
  EXPECT_EQ(half->end_ms, 3500u);
  EXPECT_EQ(half->sample_rate, 22050u);
  // The waveform runs along the bar, flat for a constant sound.
  Layout();
  const auto wave = rows_.Waveform(*rows_.FindRowByObject(half), scale_, 3000);
  ASSERT_GT(wave.size(), 50u);
  EXPECT_EQ(wave.front().first, X(2000));
  rows_.Clear();  // the copies go with the rows, before the engine stops
}

TEST_F(ObjectRowsTest, CollapsingTheObjectsLeavesTheirFirstRow) {
  timeline_object* a = Add(OBJ_RECT, 1000, 2000);
  timeline_object* b = Add(OBJ_RECT, 1000, 2000);
  Add(OBJ_RECT, 1000, 2000);
  rows_.Attach(movie_.get());
  Layout();
  const int shown = rows_.ShownCount();
  const ObjectRow* head = rows_.rows()[1].get();
  const StripRect hidden_box = rows_.FindRowByObject(a)->lock_box;
  EXPECT_EQ(rows_.ButtonDown(8, head->rect.top + 11, false), ObjectRows::Press::kGroup);
  rows_.ButtonUp(8, head->rect.top + 11, false);
  Layout();
  EXPECT_EQ(rows_.ShownCount(), shown - 2);
  std::vector<int> glyphs;
  for (auto& r : rows_.rows())
    if (r->kind == kObjectRow) glyphs.push_back(r->glyph);
  EXPECT_EQ(glyphs, (std::vector<int>{11, 10, 10}));
  // Where a hidden row's lock box was drawn, a click changes nothing.
  rows_.ButtonDown(hidden_box.left + 2, hidden_box.top + 2, false);
  EXPECT_EQ(a->locked + b->locked, 0u);
}

TEST_F(ObjectRowsTest, BarsMoveAndStretchWithinTheirLimits) {
  struct Case {
    const char* what;
    bool handle;
    int64_t to_rel;  // where the mouse goes, from the movie start
    uint32_t start, end;
  } cases[] = {
      {"end before start", true, 500, 2000, 2050},
      {"end later", true, 3000, 2000, 4000},
      {"moved a second later", false, 2000, 3000, 4000},
      {"moved past the movie start", false, -3000, 1000, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    movie_->objects.delete_all();
    timeline_object* o = Add(OBJ_RECT, 2000, 3000);
    rows_.Attach(movie_.get());
    Layout();
    const ObjectRow& row = *rows_.FindRowByObject(o);
    const int64_t x = c.handle ? X(2000) : X(1000);
    Drag(row, x, c.handle ? X(c.to_rel) : X(c.to_rel), false);
    EXPECT_EQ(o->start_ms, c.start);
    EXPECT_EQ(o->end_ms, c.end);
  }
  EXPECT_GT(host_.modified, 0);
  EXPECT_EQ(host_.drag_ended, 4);
}

TEST_F(ObjectRowsTest, ASoundBarMovesWithItsDurationAndShowsWhiteMeanwhile) {
  rows_.SetSoundLoader([](const std::string&) { return FakeCopy(22050, 1, std::vector<int16_t>(22050, 5)); });
  sound_object* s = AddSound("s.wav", 2000);
  rows_.Attach(movie_.get());
  Layout();
  ObjectRow& row = *rows_.FindRowByObject(s);
  ASSERT_EQ(rows_.ButtonDown(X(1200), row.rect.top + 11, false), ObjectRows::Press::kDrag);
  rows_.DragTo(X(1700));
  EXPECT_TRUE(row.drag_look);
  rows_.DragTo(X(-500));  // not before the movie start
  EXPECT_EQ(s->start_ms, 1000u);
  rows_.DragTo(X(2200));
  rows_.ButtonUp(X(2200), row.rect.top + 11, false);
  EXPECT_FALSE(row.drag_look);
  EXPECT_EQ(s->start_ms, 3000u);
  EXPECT_EQ(s->end_ms, 4000u);
  EXPECT_EQ(row.sound->start_ms, 3000u);
}

TEST_F(ObjectRowsTest, ALateRecordingClockDoesNotWrap) {
  movie_->start_ms = 3'000'000'000u;
  movie_->end_ms = movie_->start_ms + 9000;
  timeline_object* o = Add(OBJ_RECT, movie_->start_ms + 1000, movie_->start_ms + 2000);
  rows_.Attach(movie_.get());
  Layout();
  EXPECT_EQ(rows_.TimeFromX(X(500)), 3'000'000'500);
  Drag(*rows_.FindRowByObject(o), X(1000), X(2000));
  EXPECT_EQ(o->start_ms, movie_->start_ms + 2000);
}

TEST_F(ObjectRowsTest, AFrameMarkerDragsLaterFramesLinkedPointsAndFollowers) {
  struct Case {
    const char* what;
    bool ctrl;
    bool drag_point;  // the pointer marker instead of the frame
    int64_t to_rel;
    std::vector<uint32_t> frames, points;
    uint32_t follower_start;
  } cases[] = {
      {"a frame a second later", false, false, 2000, {0, 500, 2000, 3000}, {600, 2200, 3500}, 3000},
      // (Ctrl on a frame switches it off instead, see below.)
      {"a pointer marker with Ctrl alone", true, true, 2200, {0, 500, 1000, 2000}, {600, 2200, 3500}, 2000},
      {"stopped 50 ms after the frame before", false, false, 0, {0, 500, 550, 1550}, {600, 1200, 2500}, 2000},
      {"a pointer marker, the frames follow", false, true, 2200, {0, 500, 1000, 3000}, {600, 2200, 3500}, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    movie_ = std::make_unique<vistrel>();
    movie_->init();
    movie_->start_ms = 1000;
    movie_->end_ms = 9000;
    for (uint32_t t : {0, 500, 1000, 2000}) AddFrame(t);
    for (uint32_t t : {600, 1200, 2500}) AddPoint(t);
    timeline_object* before = Add(OBJ_RECT, 1500, 2500);
    timeline_object* follower = Add(OBJ_RECT, 2000, 2500);
    rows_.Attach(movie_.get());
    Layout();
    const ObjectRow& row = *rows_.FindRowOfKind(c.drag_point ? kMouseRow : kGraphicsRow);
    Drag(row, X(c.drag_point ? 1200 : 1000), X(c.to_rel), c.ctrl);
    EXPECT_EQ(FrameTimes(), c.frames);
    EXPECT_EQ(PointTimes(), c.points);
    EXPECT_EQ(follower->start_ms, c.follower_start);
    EXPECT_EQ(follower->end_ms, c.follower_start + 500);
    EXPECT_EQ(before->start_ms, 1500u);
  }
}

// Dragging a pointer or frame marker moves later frames, points and the
// objects after them, and so the movie's end: that is one step for Edit >
// Undo, which puts every time and the end back exactly, click sounds made
// from the track included. A press that moves nothing leaves nothing to undo.
TEST_F(ObjectRowsTest, AMarkerDragIsOneStepToUndo) {
  class UndoHost final : public RowsHost {
   public:
    explicit UndoHost(ZorProject& p) : project(p) {}
    void RowsTimesChanged(MovieTimes before) override { project.edit().RecordTimes(std::move(before)); }
    ZorProject& project;
  };
  struct Case {
    const char* what;
    bool drag_point;
    bool ctrl;
    int64_t to_rel;  // where the marker is dropped, from the movie start
    bool changed;
  } cases[] = {
      {"a click marker a second later", true, false, 3200, true},
      {"a click marker with Ctrl, the frames stay", true, true, 3200, true},
      {"a frame marker earlier, stopped 50 ms after the one before", false, false, 0, true},
      {"a click marker pressed and let go where it is", true, false, 2200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto movie = std::make_unique<vistrel>();
    movie->init();
    movie->capture_rect = movie->canvas_rect = {0, 0, 64, 48};
    movie->start_ms = 1000;
    movie->track.click_sound = "click.wav";
    movie_ = std::move(movie);
    for (uint32_t t : {0, 500, 2000, 2500, 4000}) AddFrame(t);
    for (auto [t, kind] : {std::pair{600, TRACK_MOVE}, {2200, TRACK_CLICK}, {2600, TRACK_MOVE}, {5000, TRACK_CLICK}})
      AddPoint(t, kind);
    timeline_object* before = Add(OBJ_RECT, 1500, 2500);
    timeline_object* follower = Add(OBJ_RECT, 3000, 3500);
    movie_->make_mouse_sounds();
    movie_->update_end_time();
    vistrel* m = movie_.get();
    const uint32_t end = m->end_ms;
    auto sounds = [&] {
      std::vector<uint32_t> at;
      for (auto& o : m->objects.objects())
        if (auto* s = dynamic_cast<sound_object*>(o.get()); s && s->generated) at.push_back(s->start_ms);
      return at;
    };
    const auto frames = FrameTimes(), points = PointTimes();
    const auto click_sounds = sounds();
    ASSERT_EQ(click_sounds.size(), 2u);
    ZorProject project;
    ASSERT_EQ(project.AttachProject(std::move(movie_)), 1);
    // The times as the fixture reads them, from the movie the project holds.
    auto frame_times = [&] {
      std::vector<uint32_t> t;
      for (auto& f : FrameLock(&m->frame_lists)->frames) t.push_back(f->time_ms - m->start_ms);
      return t;
    };
    auto point_times = [&] {
      std::vector<uint32_t> t;
      for (auto& p : TrackLock(&m->track.record)->points) t.push_back(p.time_ms - m->start_ms);
      return t;
    };
    UndoHost host(project);
    rows_.SetHost(&host);
    rows_.SetSoundLoader([](const std::string&) -> sfx_t* { return nullptr; });
    rows_.Attach(m);
    Layout();
    const ObjectRow& row = *rows_.FindRowOfKind(c.drag_point ? kMouseRow : kGraphicsRow);
    Drag(row, X(c.drag_point ? 2200 : 2000), X(c.to_rel), c.ctrl);
    EXPECT_EQ(frame_times() != frames || point_times() != points || m->end_ms != end, c.changed);
    ASSERT_EQ(project.edit().CanUndo(), c.changed);
    if (c.changed) {
      project.edit().Undo();
      EXPECT_FALSE(project.edit().CanUndo());
      EXPECT_EQ(frame_times(), frames);
      EXPECT_EQ(point_times(), points);
      EXPECT_EQ(m->end_ms, end);
      EXPECT_EQ(sounds(), click_sounds);
      EXPECT_TRUE(project.IsModified());
    }
    EXPECT_EQ(follower->start_ms, 3000u);
    EXPECT_EQ(follower->end_ms, 3500u);
    EXPECT_EQ(before->start_ms, 1500u);
    rows_.Clear();
    rows_.SetHost(&host_);
  }
}

TEST_F(ObjectRowsTest, CtrlClickSwitchesAFrameOffAndOnAgain) {
  AddFrame(1000);
  rows_.Attach(movie_.get());
  Layout();
  const ObjectRow& row = *rows_.FindRowOfKind(kGraphicsRow);
  rect_item* frame = FrameLock(&movie_->frame_lists)->frames.front().get();
  EXPECT_EQ(rows_.ButtonDown(X(1000), row.rect.top + 11, true), ObjectRows::Press::kFrameSwitched);
  EXPECT_EQ(frame->count, 0);
  EXPECT_EQ(frame->disabled_count, 1);
  // The project is marked changed and the view rebuilds its screen.
  EXPECT_EQ(host_.frames_changed, 1);
  EXPECT_GT(host_.modified, 0);
  rows_.ButtonDown(X(1000), row.rect.top + 11, true);
  EXPECT_EQ(frame->count, 1);
  EXPECT_EQ(frame->disabled_count, kFrameActive);
}

// Which boxes a row has, and which track points the Mouse row lets drag:
// the Graphics row shows frames only (no box to switch anything), and the
// Tessik build drags move points only.
TEST_F(ObjectRowsTest, BoxesByRowAndMouseMarkersByProduct) {
  Add(OBJ_RECT, 2000, 3000);
  AddFrame(500);
  uint32_t at = 500;
  for (uint8_t kind : {TRACK_MOVE, TRACK_CLICK, TRACK_KEY, TRACK_HIDDEN, TRACK_DOUBLE_CLICK}) AddPoint(at += 200, kind);
  const std::string product = platform::product_name();
  struct Case {
    const char* product;
    size_t mouse_hits;
  } cases[] = {{"Orvanto", 5}, {"Tessik", 1}};
  for (const Case& c : cases) {
    platform::set_product_name(c.product);
    rows_.Attach(movie_.get());
    Layout();
    const ObjectRow& mouse = *rows_.FindRowOfKind(kMouseRow);
    EXPECT_EQ(mouse.hits.size(), c.mouse_hits) << c.product;
    EXPECT_TRUE(mouse.visible_box.right > mouse.visible_box.left);
    const ObjectRow& graphics = *rows_.FindRowOfKind(kGraphicsRow);
    EXPECT_FALSE(graphics.visible_box.right > graphics.visible_box.left);
    EXPECT_FALSE(graphics.lock_box.right > graphics.lock_box.left);
    // Where the other rows have their visible box, the Graphics row takes
    // a press as a press on its frames' lane, switching nothing.
    const int64_t x = mouse.visible_box.left + 3, y = graphics.rect.top + 7;
    EXPECT_NE(rows_.ButtonDown(x, y, false), ObjectRows::Press::kBox) << c.product;
    rows_.ButtonUp(x, y, false);
  }
  platform::set_product_name(product);
  EXPECT_EQ(host_.modified, 0);
}

TEST_F(ObjectRowsTest, ARightClickPicksWithoutToggling) {
  timeline_object* o = Add(OBJ_RECT, 2000, 3000);
  rows_.SetSoundLoader([](const std::string&) { return FakeCopy(22050, 1, std::vector<int16_t>(22050, 5)); });
  AddSound("s.wav", 2000);
  rows_.Attach(movie_.get());
  Layout();
  const ObjectRow& row = *rows_.FindRowByObject(o);
  // On the lock and visible boxes: nothing picked, nothing switched.
  EXPECT_EQ(rows_.PickForMenu(row.lock_box.left + 3, row.lock_box.top + 3).hit, nullptr);
  EXPECT_EQ(rows_.PickForMenu(row.visible_box.left + 3, row.visible_box.top + 3).hit, nullptr);
  EXPECT_EQ(o->locked, 0u);
  EXPECT_EQ(o->visible, 1u);
  // On a sound's bar: nothing selected.
  const ObjectRow& sound = *rows_.rows().back();
  EXPECT_EQ(rows_.PickForMenu(sound.sound_left + 5, sound.rect.top + 11).hit, nullptr);
  EXPECT_TRUE(host_.selected.empty());
  // On the bar: the row and its object are selected.
  const ObjectRows::ContextPick pick = rows_.PickForMenu(X(1500), row.rect.top + 11);
  ASSERT_NE(pick.hit, nullptr);
  EXPECT_EQ(pick.hit->object, o);
  EXPECT_TRUE(rows_.FindRowByObject(o)->selected);
  ASSERT_EQ(host_.selected.size(), 1u);
  EXPECT_EQ(host_.selected[0].first, o);
}

TEST_F(ObjectRowsTest, RowsOfObjectsRemovedBehindTheirBackGoAtTheNextSync) {
  timeline_object* a = Add(OBJ_RECT, 2000, 3000);
  rows_.Attach(movie_.get());
  Add(OBJ_LINE, 2000, 3000);
  ObjectPtr gone = movie_->objects.remove_object(a);
  gone.reset();
  EXPECT_TRUE(rows_.Sync());
  EXPECT_EQ(Labels(), (std::vector<std::string>{"Mouse", "Line", "Graphics"}));
}

// Projects whose file holds a damaged time: a recorded frame at 0xFFFFFFFF
// saved after a rectangle was drawn (its end was taken from that time), and
// an object whose end is 0xFFFFFFFF like the project's. Adding an object and
// ending a drag recompute the end from what the project really holds, and
// the AVI export afterwards writes that much, not gigabytes of one picture.
TEST_F(ObjectRowsTest, AnEditOfADamagedProjectEndsItWhereItsContentEnds) {
  struct Case {
    const char* file;
    uint32_t held;  // ms from the start to the last undamaged time of the file
  } cases[] = {{"avi-frame-time-ffffffff-after-gui-rectangle.mvq", 1000},
               {"avi-object-end-ffffffff-and-end-fills-disk.mvq", 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testsupport::RecordingMessages messages;
    rows_.Attach(nullptr);
    movie_ = std::make_unique<vistrel>();
    ASSERT_EQ(movie_->load(testsupport::source_dir() / "tests/support/projects" / c.file), 1);
    movie_->wait_frames_checked();
    rows_.Attach(movie_.get());
    const uint32_t start = movie_->start_ms;
    // A rectangle drawn at a second.
    timeline_object* added = Add(OBJ_RECT, start + 1000, start + 2000);
    ASSERT_NE(rows_.AddObjectRow(added), nullptr);
    EXPECT_EQ(movie_->end_ms - start, std::max(c.held, 2000u)) << "after adding an object";
    // Its bar dragged a second later.
    Layout();
    Drag(*rows_.FindRowByObject(added), X(1000), X(2000));
    ASSERT_EQ(added->start_ms, start + 2000);
    const uint32_t length = std::max(c.held, 3000u);
    EXPECT_EQ(movie_->end_ms - start, length) << "after a drag";

    AviExportSettings s;
    s.path = dir_ / "o.avi";
    s.project = movie_.get();
    s.largest_width = 64;
    s.largest_height = 48;
    s.pointer = 1;
    const uint64_t slots = length / 100 + 1;
    testsupport::CancelAfter limit(slots + ConstFrameLock(&movie_->frame_lists)->frames.size() + 8);
    s.sink = &limit;
    EXPECT_TRUE(ExportAviFile(s));
    EXPECT_FALSE(limit.IsCancelled()) << "the export ran past the project's end";
    std::error_code ec;
    EXPECT_LE(std::filesystem::file_size(s.path, ec), slots * (64 * 48 * 3 + 64) + (64 << 10));
    std::filesystem::remove(s.path, ec);
  }
}

// --- mixing

TEST(AudioMix, SumsSourcesAtTheirOffsets) {
  auto cache = [](int rate, int channels, int width, std::vector<int> values) {
    auto c = std::make_unique<snd_sample_cache_t>();
    c->rate = rate;
    c->channels = channels;
    c->width = width;
    c->length = int(values.size());
    for (int v : values) {
      if (width == 1) c->samples8.push_back(int8_t(v));
      else c->samples16.push_back(int16_t(v));
    }
    return c;
  };
  // Two mono sounds: 2 s from 1000 ms and 1 s from 2500 ms.
  auto a = cache(22050, 1, 2, std::vector<int>(44100, 10));
  auto b = cache(22050, 1, 2, std::vector<int>(22050, 20));
  MixBuffer mix = SumSources({{1000, a.get()}, {2500, b.get()}});
  EXPECT_EQ(mix.start_ms, 1000u);
  ASSERT_EQ(mix.samples.size(), 55125u);
  EXPECT_EQ(mix.samples[33074], 10);
  EXPECT_EQ(mix.samples[33075], 30);
  EXPECT_EQ(mix.samples[55124], 20);
  // Stereo counts as the mean of its channels; 8-bit samples times 256.
  auto stereo = cache(22050, 2, 2, {1000, -1000, 1001, 0});
  auto bytes = cache(22050, 1, 1, {-3});
  mix = SumSources({{0, stereo.get()}, {0, bytes.get()}});
  EXPECT_EQ(mix.samples, (std::vector<int32_t>{-768, 500}));
  // 200 seconds and more later: the right offset, no 32-bit overflow.
  auto late = cache(22050, 1, 2, {7});
  mix = SumSources({{0, late.get()}, {210'000, late.get()}});
  ASSERT_EQ(mix.samples.size(), 4'630'501u);
  EXPECT_EQ(mix.samples[4'630'500], 7);
}

class MixTest : public ObjectRowsTest {
 protected:
  void SetUp() override {
    ObjectRowsTest::SetUp();
    movie_->capture_rect = movie_->canvas_rect = {0, 0, 64, 48};
    write_wav(dir_ / "a.wav", 1, 16, 22050, std::vector<int>(22050, 1000));
    write_wav(dir_ / "b.wav", 2, 16, 22050, std::vector<int>(2 * 11025, -500));
    a_ = AddSound("a.wav", 2000);
    b_ = AddSound("b.wav", 2500);
    b_->locked = 1;
    text_ = Add(OBJ_RECT, 1000, 2000);
    movie_raw_ = movie_.get();
    ASSERT_EQ(project_.AttachProject(std::move(movie_)), 1);
    ASSERT_TRUE(rows_.Attach(movie_raw_));
  }
  void TearDown() override { rows_.Clear(); }
  void SelectAll() {
    for (timeline_object* o : std::initializer_list<timeline_object*>{a_, b_, text_})
      project_.edit().AddToMultiSelection(o);
  }
  size_t ObjectCount() const { return movie_raw_->objects.objects().size(); }

  SoundFixture alsa_;
  EngineSession session_;
  ZorProject project_;
  vistrel* movie_raw_ = nullptr;
  sound_object *a_ = nullptr, *b_ = nullptr;
  timeline_object* text_ = nullptr;
};

TEST_F(MixTest, SelectedSoundsBecomeOneNormalisedFileUnderTheFirstFreeName) {
  for (const char* taken : {"mix0.wav", "mix1.wav"}) std::ofstream(dir_ / taken) << "x";
  SelectAll();
  timeline_object* mixed = nullptr;
  ASSERT_EQ(rows_.MixAudioLayers(project_.edit(), 0, &mixed), ObjectRows::MixResult::kMixed);
  const auto file = dir_ / "mix2.wav";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(sox_info("-r", file), "22050");
  EXPECT_EQ(sox_info("-c", file), "1");
  EXPECT_EQ(sox_info("-b", file), "16");
  EXPECT_EQ(sox_info("-s", file), "22050");  // 1 s from 2000 ms; b ends at 3000 ms too
  // Peak 1000 (a alone) becomes 32700; where both play 500.
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 44u + 2 * 22050);
  auto at = [&](size_t i) { return int16_t(uint8_t(bytes[44 + 2 * i]) | uint8_t(bytes[45 + 2 * i]) << 8); };
  EXPECT_EQ(at(0), 32700);
  EXPECT_EQ(at(11025), 16350);
  // The sources are gone and the mix replaces them, synchronised as b was.
  ASSERT_NE(mixed, nullptr);
  auto* sound = static_cast<sound_object*>(mixed);
  EXPECT_EQ(sound->wav_name, "mix2.wav");
  EXPECT_EQ(sound->start_ms, 2000u);
  EXPECT_EQ(sound->end_ms, 3000u);
  EXPECT_EQ(sound->locked, 1u);
  EXPECT_EQ(ObjectCount(), 2u);
  EXPECT_EQ(project_.edit().GetSelectedObject(), mixed);
  EXPECT_FALSE(project_.edit().HasMultiSelection());
  EXPECT_EQ(rows_.FindRowByObject(a_), nullptr);
  ASSERT_NE(rows_.FindRowByObject(mixed), nullptr);
}

TEST_F(MixTest, WithoutANameOrAWritableFolderNothingChanges) {
  struct Case {
    const char* what;
    bool fill_names;
    bool unwritable;
    ObjectRows::MixResult result;
  } cases[] = {
      {"all 999 names taken", true, false, ObjectRows::MixResult::kNoFreeName},
      {"the folder cannot be written", false, true, ObjectRows::MixResult::kNotWritten},
      {"no sound selected", false, false, ObjectRows::MixResult::kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fill_names)
      for (int i = 0; i < 999; ++i) std::ofstream(dir_ / ("mix" + std::to_string(i) + ".wav")) << "x";
    const std::string folder = movie_raw_->folder;
    if (c.unwritable) movie_raw_->folder = (dir_ / "gone").string();
    if (c.result == ObjectRows::MixResult::kNothing) project_.edit().AddToMultiSelection(text_);
    else SelectAll();
    EXPECT_EQ(rows_.MixAudioLayers(project_.edit(), 0), c.result);
    EXPECT_EQ(ObjectCount(), 3u);
    EXPECT_NE(rows_.FindRowByObject(a_), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "gone"));
    movie_raw_->folder = folder;
    for (int i = 0; i < 999; ++i) std::filesystem::remove(dir_ / ("mix" + std::to_string(i) + ".wav"));
    project_.edit().ClearMultiSelection();
  }
}

// --- object tips

TEST(ObjectTipSchedule, ShowsAfter800msOfRestOnANewObject) {
  ObjectTipSchedule s;
  int a = 0, b = 0;
  EXPECT_TRUE(s.Request(&a, 1000));
  EXPECT_FALSE(s.Due(1799));
  // The same object does not restart the wait.
  EXPECT_FALSE(s.Request(&a, 1500));
  EXPECT_TRUE(s.Due(1800));
  EXPECT_FALSE(s.Due(1900));  // once
  // Another object restarts it.
  EXPECT_TRUE(s.Request(&b, 2000));
  EXPECT_FALSE(s.shown());
  EXPECT_FALSE(s.Due(2700));
  EXPECT_TRUE(s.Due(2800));
  s.Hide();
  EXPECT_FALSE(s.Due(5000));
  EXPECT_FALSE(s.Request(nullptr, 5000));
}

TEST(ObjectTipSchedule, IsPlacedToEndAtTheScreensEdgesAtMost) {
  struct Case {
    int x, y, w, h;
    TipPlace at;
  } cases[] = {
      {100, 100, 50, 40, {100, 100}},
      {1250, 1000, 50, 40, {1230, 984}},  // flush with the corner
      {1230, 984, 50, 40, {1230, 984}},
  };
  for (const Case& c : cases) {
    const TipPlace p = PlaceObjectTip(c.x, c.y, c.w, c.h, 1280, 1024);
    EXPECT_EQ(p.x, c.at.x);
    EXPECT_EQ(p.y, c.at.y);
  }
}

}  // namespace
