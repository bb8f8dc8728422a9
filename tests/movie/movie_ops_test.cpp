// The whole-movie operations checked on the picture: the screen a movie
// shows at a time is composed here independently (decode every entry, paint
// it) and compared before and after each operation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "test_support.h"

namespace {

// Pixels 0x00RRGGBB over a rectangle of screen coordinates.
struct Picture {
  platform::Rect area;
  std::vector<uint32_t> px;
  int width() const { return area.right - area.left; }
  int height() const { return area.bottom - area.top; }
  uint32_t at(int x, int y) const { return px[size_t(y - area.top) * width() + (x - area.left)]; }
};

// The screen of the movie at `time` over `area` (default: its capture area).
Picture picture_at(const vistrel& movie, uint32_t time, platform::Rect area = {}) {
  if (area == platform::Rect{}) area = movie.capture_rect;
  Picture p{area, std::vector<uint32_t>(size_t(area.right - area.left) * (area.bottom - area.top), 0)};
  ConstFrameLock lists(&movie.frame_lists);
  for (const auto& f : lists->frames) {
    if (f->time_ms > time) break;
    for (int i = 0; i < f->count; ++i) {
      Owned<ImageSurface> s(lossless_decode(f->images[i], f->sizes[i]));
      EXPECT_TRUE(s);
      if (!s) continue;
      for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
          const int sx = f->rects[i].left + x, sy = f->rects[i].top + y;
          if (sx < area.left || sy < area.top || sx >= area.right || sy >= area.bottom) continue;
          const uint8_t* q = s->row(y) + x * s->bytes_per_pixel();
          p.px[size_t(sy - area.top) * p.width() + (sx - area.left)] = q[0] | (q[1] << 8) | (q[2] << 16);
        }
    }
  }
  return p;
}

// A frame showing blocks of one flat colour each, or of noise (colour 0).
struct Block {
  platform::Rect r;
  uint32_t colour;
};
void add_frame(vistrel& m, uint32_t time, const std::vector<Block>& blocks, std::mt19937& rng, int bits = 32) {
  auto f = std::make_unique<rect_item>();
  f->time_ms = time;
  for (const Block& b : blocks) {
    Owned<ImageSurface> s(surface_create(b.r.right - b.r.left, b.r.bottom - b.r.top, bits, 0xFF0000, 0xFF00, 0xFF));
    for (int y = 0; y < s->height; ++y)
      for (int x = 0; x < s->width; ++x) {
        const uint32_t v = b.colour ? b.colour : (rng() & 0xFFFFFF);
        uint8_t* q = s->row(y) + x * s->bytes_per_pixel();
        q[0] = v & 0xFF, q[1] = (v >> 8) & 0xFF, q[2] = (v >> 16) & 0xFF;
        if (bits == 32) q[3] = 0;
      }
    uint32_t length = 0;
    EncodedFrame* e = lossless_encode(s.get(), &length, kMethodLzo);
    const int slot = f->count++;
    f->rects[slot] = b.r;
    f->set_image(slot, e, length);
  }
  FrameLock(&m.frame_lists)->frames.push_back(std::move(f));
}

// A recording of w x h at (ox, oy) starting at `start`: a noise screen, then
// frames of small changes every 100 ms up to start + 1000.
std::unique_ptr<vistrel> recording(int w, int h, int ox, int oy, uint32_t start, uint32_t seed) {
  std::mt19937 rng(seed);
  auto m = std::make_unique<vistrel>();
  m->capture_rect = m->canvas_rect = m->screen_rect = {ox, oy, ox + w, oy + h};
  m->start_ms = start;
  m->end_ms = start + 1000;
  add_frame(*m, start, {{{ox, oy, ox + w, oy + h}, 0}}, rng);
  for (uint32_t t = start + 100; t < start + 1000; t += 100) {
    const int x = ox + int(rng() % (w - 8)), y = oy + int(rng() % (h - 8));
    std::vector<Block> blocks{{{x, y, x + 4 + int(rng() % 4), y + 3}, uint32_t(rng() | 1) & 0xFFFFFF}};
    if (t % 300 == 0) blocks.push_back({{ox, oy, ox + 6, oy + 5}, 0});
    add_frame(*m, t, blocks, rng);
  }
  return m;
}

bool same(const Picture& a, const Picture& b) { return a.area == b.area && a.px == b.px; }

}  // namespace

TEST(MovieSplit, BothPartsKeepThePicture) {
  for (bool before : {false, true}) {
    auto m = recording(40, 30, 5, 7, 10000, 1);
    track_point p;
    p.time_ms = 10100;
    TrackLock(&m->track.record)->points.push_back(p);
    p.time_ms = 10700;
    TrackLock(&m->track.record)->points.push_back(p);
    m->stop_flags = {10200, 10600};
    m->objects.add_object(ObjectPtr(new rect_object(10300, 10800)));
    auto original = m->clone();
    EXPECT_EQ(m->split(10000, before), nullptr) << "at the start";
    EXPECT_EQ(m->split(11000, before), nullptr) << "at the end";
    const uint32_t t = 10450;  // between two frames
    auto part = m->split(t, before);
    ASSERT_TRUE(part);
    vistrel& early = before ? *part : *m;
    vistrel& late = before ? *m : *part;
    EXPECT_EQ(early.start_ms, 10000u);
    EXPECT_EQ(early.end_ms, t);
    EXPECT_EQ(late.start_ms, t);
    EXPECT_EQ(late.end_ms, 11000u);
    ASSERT_FALSE(FrameLock(&late.frame_lists)->frames.empty());
    EXPECT_EQ(FrameLock(&late.frame_lists)->frames.front()->time_ms, t);
    EXPECT_EQ(FrameLock(&late.frame_lists)->frames.front()->count, 1);
    EXPECT_EQ(FrameLock(&late.frame_lists)->frames.front()->rects[0], (platform::Rect{5, 7, 45, 37}));
    for (uint32_t at = 10000; at < 11000; at += 50) {
      const vistrel& side = at < t ? early : late;
      EXPECT_TRUE(same(picture_at(side, at), picture_at(*original, at))) << "at " << at << " before " << before;
    }
    EXPECT_EQ(early.stop_flags, (std::list<uint32_t>{10200}));
    EXPECT_EQ(late.stop_flags, (std::list<uint32_t>{10600}));
    ASSERT_EQ(TrackLock(&early.track.record)->points.size(), 1u);
    // The later part's track starts at t with the pointer where it was.
    const std::list<track_point> late_points = TrackLock(&late.track.record)->points;
    ASSERT_EQ(late_points.size(), 2u);
    EXPECT_EQ(late_points.front().time_ms, t);
    EXPECT_EQ(late_points.front().kind, TRACK_MOVE);
    EXPECT_EQ(late_points.back().time_ms, 10700u);
    ASSERT_EQ(early.objects.objects().size(), 1u);
    EXPECT_EQ(early.objects.objects().front()->end_ms, t);
    EXPECT_EQ(late.objects.objects().front()->start_ms, t);
  }
}

// Split off the later part, keep it as a project of its own, open it and
// append it again: every time after the split point comes back where it
// was, 200 ms later (the gap a merge leaves), whatever the pointer did.
TEST(MovieSplit, TheLaterPartSavedAndMergedBackKeepsItsTimes) {
  for (uint8_t last_kind : {uint8_t(TRACK_CLICK), uint8_t(TRACK_HIDDEN)}) {
    testsupport::TempDir dir;
    auto m = recording(40, 30, 0, 0, 0, 7);
    m->end_ms = 1000;
    {
      TrackLock track(&m->track.record);
      track->points.push_back({10, 12, 0, TRACK_MOVE, 100});
      track->points.push_back({11, 13, 0, last_kind, 400});
      track->points.push_back({20, 22, 0, TRACK_MOVE, 900});  // the later part's first own point
    }
    m->objects.add_object(ObjectPtr(new rect_object(700, 800)));
    std::vector<uint32_t> original;
    for (const auto& f : FrameLock(&m->frame_lists)->frames) original.push_back(f->time_ms);
    const uint32_t t = 500;
    auto late = m->split(t, false);
    ASSERT_TRUE(late);
    late->folder = dir.path().string();
    late->name = "late";
    ASSERT_EQ(late->save(), 1);
    vistrel opened;
    ASSERT_EQ(opened.load(late->project_path()), 1);
    opened.wait_frames_checked();
    EXPECT_EQ(opened.start_ms, t);
    {
      const auto& first = TrackLock(&opened.track.record)->points.front();
      EXPECT_EQ(first.kind, last_kind == TRACK_HIDDEN ? TRACK_HIDDEN : TRACK_MOVE);
      EXPECT_EQ(std::pair(int(first.x), int(first.y)), std::pair(11, 13));
    }
    m->merge(opened, 0);
    // The end takes the 200 ms gap too, so the last frame stays inside.
    EXPECT_EQ(m->end_ms, 1200u);
    std::vector<uint32_t> merged;
    for (const auto& f : FrameLock(&m->frame_lists)->frames) merged.push_back(f->time_ms);
    std::vector<uint32_t> expected;
    // The frame at t is the later part's key picture.
    for (uint32_t time : original) expected.push_back(time < t ? time : time + 200);
    EXPECT_EQ(merged, expected);
    EXPECT_EQ(TrackLock(&m->track.record)->points.back().time_ms, 900u + 200);
    bool found = false;
    for (const auto& o : m->objects.objects()) found |= o->start_ms == 700 + 200 && o->end_ms == 800 + 200;
    EXPECT_TRUE(found);
  }
}

TEST(MovieSplit, AFrameAtTheSplitTimeIsNotDoubledAndOddMoviesAreSafe) {
  auto m = recording(20, 20, 0, 0, 0, 2);
  auto original = m->clone();
  auto part = m->split(300, false);
  ASSERT_TRUE(part);
  {
    uint32_t last = 0;
    bool first = true;
    FrameLock lists(&part->frame_lists);
    for (const auto& f : lists->frames) {
      if (!first) {
        EXPECT_GT(f->time_ms, last);
      }
      first = false;
      last = f->time_ms;
    }
  }
  EXPECT_TRUE(same(picture_at(*part, 300), picture_at(*original, 300)));

  // Without any picture (no frames, or the first frame switched off and
  // empty) there is no key frame to put in, and nothing breaks.
  vistrel empty;
  empty.capture_rect = {0, 0, 10, 10};
  empty.end_ms = 1000;
  auto p2 = empty.split(500, false);
  ASSERT_TRUE(p2);
  EXPECT_TRUE(FrameLock(&p2->frame_lists)->frames.empty());
  EXPECT_EQ(keyframe_at(empty, 500), nullptr);
}

TEST(MovieMerge, AlignmentTable) {
  // This canvas 64 x 48, the other 80 x 60 (canvas origin (3, 2)); the
  // other's content is placed by the other's offset.
  struct Case {
    int alignment;
    int this_dx, this_dy, other_dx, other_dy;
  } cases[] = {
      {0, 0, 0, -3, -2}, {1, 8, 0, -3, -2}, {2, 16, 0, -3, -2}, {4, 8, 6, -3, -2}, {8, 16, 12, -3, -2},
  };
  for (const auto& c : cases) {
    auto a = recording(64, 48, 0, 0, 1000, 3);
    auto b = recording(80, 60, 3, 2, 50000, 4);
    auto a0 = a->clone();
    EXPECT_EQ(a->merge(*b, c.alignment), 0);
    EXPECT_EQ(a->canvas_rect, (platform::Rect{0, 0, 80, 60})) << c.alignment;
    EXPECT_EQ(a->capture_rect, (platform::Rect{std::min(c.this_dx, 0), std::min(c.this_dy, 0), 80, 60})) << c.alignment;
    // The first appended frame lies 200 ms after the old end, and the end
    // covers everything appended.
    {
      FrameLock lists(&a->frame_lists);
      auto it = lists->frames.begin();
      std::advance(it, FrameLock(&a0->frame_lists)->frames.size());
      EXPECT_EQ((*it)->time_ms, 2200u);
    }
    EXPECT_EQ(a->end_ms, 2000u + 200 + 1000);
    // Pictures: the first part moved by this offset, the second by the other's.
    for (uint32_t at : {1000u, 1500u, 1950u}) {
      const Picture want = picture_at(*a0, at);
      const Picture got = picture_at(*a, at, {c.this_dx, c.this_dy, c.this_dx + 64, c.this_dy + 48});
      EXPECT_EQ(want.px, got.px) << c.alignment << " at " << at;
    }
    for (uint32_t at : {50000u, 50500u, 50900u}) {
      const Picture want = picture_at(*b, at);
      const Picture got = picture_at(*a, at - 50000 + 2200, {3 + c.other_dx, 2 + c.other_dy, 83 + c.other_dx, 62 + c.other_dy});
      EXPECT_EQ(want.px, got.px) << c.alignment << " at " << at;
    }
  }
}

TEST(MovieMerge, CursorsAreSharedAndClickSoundsMadeOnce) {
  auto a = recording(20, 20, 0, 0, 0, 5);
  auto b = recording(20, 20, 0, 0, 0, 6);
  // Both have the same first cursor; the other's second is new here.
  {
    TrackLock at(&a->track.record), bt(&b->track.record);
    at->cursors[0].cursor_copy.reset();
    at->cursors[0].image = make_bitmap(4, 8, 32);
    bt->cursors[0] = at->cursors[0];
    bt->cursor_count = 2;
    bt->cursors[1] = bt->cursors[0];
    bt->cursors[1].hot_x = 7;  // a cursor this movie does not have
    track_point p;
    p.cursor = 1;
    p.kind = TRACK_CLICK;
    p.time_ms = 500;
    bt->points.push_back(p);
  }
  b->track.click_sound = a->track.click_sound = "click.wav";
  b->make_mouse_sounds();
  ASSERT_EQ(b->objects.objects().size(), 1u);
  const int before = TrackLock(&a->track.record)->cursor_count;
  a->merge(*b, 0);
  {
    TrackLock at(&a->track.record);
    EXPECT_EQ(at->cursor_count, before + 1);
    ASSERT_EQ(at->points.size(), 1u);
    EXPECT_EQ(at->points.front().cursor, before);
    EXPECT_EQ(at->points.front().time_ms, 1000u + 200 + 500);
  }
  ASSERT_EQ(a->objects.objects().size(), 1u);
  EXPECT_TRUE(static_cast<sound_object*>(a->objects.objects().front().get())->generated);
}

TEST(MovieResize, MatchesAScaledPictureOfEachFrame) {
  for (bool smooth : {false, true}) {
    auto m = recording(32, 24, 0, 0, 0, 7);
    auto original = m->clone();
    EXPECT_EQ(vistrel::resize(*m, 64, 48, smooth, nullptr), 1);
    EXPECT_EQ(m->capture_rect, (platform::Rect{0, 0, 64, 48}));
    EXPECT_EQ(m->canvas_rect, (platform::Rect{0, 0, 64, 48}));
    for (uint32_t at = 0; at < 1000; at += 100) {
      const Picture small = picture_at(*original, at);
      const Picture big = picture_at(*m, at);
      double worst = 0;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
          const uint32_t a = big.at(x, y), b = small.at(x / 2, y / 2);
          if (!smooth) {
            ASSERT_EQ(a, b) << x << "," << y << " at " << at;
            continue;
          }
          // Smooth scaling blends neighbours: each channel lies within the
          // range of the 3 x 3 source pixels around it.
          for (int sh = 0; sh < 24; sh += 8) {
            int lo = 255, hi = 0;
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) {
                const int sx = std::clamp(x / 2 + dx, 0, 31), sy = std::clamp(y / 2 + dy, 0, 23);
                const int v = (small.at(sx, sy) >> sh) & 0xFF;
                lo = std::min(lo, v), hi = std::max(hi, v);
              }
            const int v = (a >> sh) & 0xFF;
            worst = std::max(worst, double(std::max(lo - v, v - hi)));
          }
        }
      EXPECT_LE(worst, 2) << "at " << at;
    }
  }
}

TEST(MovieResize, EdgeCases) {
  auto m = recording(32, 24, 0, 0, 0, 8);
  track_point p;
  p.x = -10;
  p.y = 30;
  TrackLock(&m->track.record)->points.push_back(p);
  auto* r = new rect_object(0, 100);
  r->x1 = 4, r->y1 = 6, r->x2 = 10, r->y2 = 12;
  m->objects.add_object(ObjectPtr(r));
  auto original = m->clone();
  struct Sink : NullProgressSink {
    int range = -1, completes = 0;
    void SetRange(int32_t n) override { range = n; }
    void Complete() override { ++completes; }
  } sink;
  // Its own size changes nothing but the progress.
  EXPECT_EQ(vistrel::resize(*m, 32, 24, false, &sink), 1);
  EXPECT_EQ(sink.range, 10);
  {
    FrameLock resized(&m->frame_lists), kept(&original->frame_lists);
    auto f0 = resized->frames.begin(), g0 = kept->frames.begin();
    for (; f0 != resized->frames.end(); ++f0, ++g0) EXPECT_EQ((*f0)->sizes[0], (*g0)->sizes[0]);
  }
  // Half size: a pointer left of the origin stays left of it.
  EXPECT_EQ(vistrel::resize(*m, 16, 12, false, nullptr), 1);
  EXPECT_EQ(TrackLock(&m->track.record)->points.front().x, -5);
  EXPECT_EQ(TrackLock(&m->track.record)->points.front().y, 15);
  EXPECT_EQ(r->x1, 2);
  EXPECT_EQ(r->y2, 6);
  // Refused without an area or with no size.
  vistrel flat;
  EXPECT_EQ(vistrel::resize(flat, 10, 10, false, nullptr), 0);
  EXPECT_EQ(vistrel::resize(*m, 0, 10, false, nullptr), 0);
  EXPECT_EQ(m->capture_rect, (platform::Rect{0, 0, 16, 12}));
}

TEST(MovieCompress, KeepsThePictureWithFewerPixels) {
  std::mt19937 rng(9);
  auto m = std::make_unique<vistrel>();
  m->capture_rect = {0, 0, 160, 120};
  m->end_ms = 2000;
  add_frame(*m, 0, {{{0, 0, 160, 120}, 0}}, rng);
  // Frames whose big rectangles repeat the screen except in two small spots.
  for (uint32_t t = 100; t < 1000; t += 100) {
    auto screen = picture_at(*m, t);
    auto f = std::make_unique<rect_item>();
    f->time_ms = t;
    Owned<ImageSurface> s(surface_create(160, 120, 32, 0xFF0000, 0xFF00, 0xFF));
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) {
        uint32_t v = screen.at(x, y);
        if ((x < 10 && y < 10) || (x >= 140 && y >= 100)) v = rng() & 0xFFFFFF;
        uint8_t* q = s->row(y) + x * 4;
        q[0] = v & 0xFF, q[1] = (v >> 8) & 0xFF, q[2] = (v >> 16) & 0xFF, q[3] = 0;
      }
    uint32_t length = 0;
    EncodedFrame* e = lossless_encode(s.get(), &length, kMethodLzo);
    f->rects[0] = {0, 0, 160, 120};
    f->set_image(0, e, length);
    f->count = 1;
    FrameLock(&m->frame_lists)->frames.push_back(std::move(f));
  }
  auto original = m->clone();
  EXPECT_EQ(m->compress(nullptr), 1);
  int64_t area = 0;
  {
    FrameLock lists(&m->frame_lists);
    for (const auto& f : lists->frames) {
      EXPECT_LE(f->count, kMaxFrameEntries);
      if (f->time_ms == 0) continue;
      for (int i = 0; i < f->count; ++i)
        area += int64_t(f->rects[i].right - f->rects[i].left) * (f->rects[i].bottom - f->rects[i].top);
    }
  }
  EXPECT_LT(area, 9 * 160 * 120 / 4) << "the frames shrank";
  for (uint32_t at = 0; at < 1000; at += 100)
    EXPECT_TRUE(same(picture_at(*m, at), picture_at(*original, at))) << "at " << at;

  // A frame whose picture cannot be read stays as it was; the others
  // still shrink and the compressed movie is kept.
  {
    auto broken = original->clone();
    std::vector<uint32_t> sizes;
    {
      FrameLock lists(&broken->frame_lists);
      auto& bad = *std::next(lists->frames.begin(), 5);
      const std::vector<uint8_t> junk(64, 0xA5);
      bad->release_images();
      bad->count = 1;
      void* block = std::malloc(junk.size());
      std::memcpy(block, junk.data(), junk.size());
      bad->set_image(0, block, uint32_t(junk.size()));
      for (const auto& f : lists->frames) sizes.push_back(f->sizes[0]);
    }
    EXPECT_EQ(broken->compress(nullptr), 1);
    FrameLock lists(&broken->frame_lists);
    auto it = lists->frames.begin();
    for (size_t i = 0; i < sizes.size(); ++i, ++it) {
      if (i == 5) {
        EXPECT_EQ((*it)->sizes[0], sizes[i]) << "the unreadable frame is kept";
      } else if (i > 0) {
        EXPECT_LT((*it)->sizes[0], sizes[i]) << i;
      }
    }
  }

  // A frame of three entries refuses the whole movie.
  auto three = recording(40, 30, 0, 0, 0, 10);
  add_frame(*three, 2000, {{{0, 0, 2, 2}, 1}, {{5, 5, 7, 7}, 2}, {{9, 9, 11, 11}, 3}}, rng);
  const uint32_t size_before = FrameLock(&three->frame_lists)->frames.front()->sizes[0];
  EXPECT_EQ(three->compress(nullptr), 0);
  EXPECT_EQ(FrameLock(&three->frame_lists)->frames.front()->sizes[0], size_before);
}

TEST(MovieDeleteTimeRange, PictureActionsAndTimes) {
  auto m = recording(40, 30, 0, 0, 10000, 11);
  auto original = m->clone();
  auto event = std::make_unique<event_object>();
  event->kind = EVENT_ACTIONS;
  event->time_ms = 10800;
  for (int n : {25, 12, 5}) {
    auto a = std::make_unique<event_action>();
    a->kind = ACTION_GOTO_FRAME;
    a->number = n;
    event->actions.push_back(std::move(a));
  }
  m->events.push_back(std::move(event));
  auto inside = std::make_unique<event_object>();
  inside->time_ms = 10350;
  m->events.push_back(std::move(inside));
  m->stop_flags = {10100, 10300, 10900};
  for (uint32_t t : {10100u, 10400u, 10700u}) {
    track_point p;
    p.time_ms = t;
    TrackLock(&m->track.record)->points.push_back(p);
  }
  // Delete 200-500 ms after the start: frames at 10200..10500 go. The
  // coverage lists only need to be there.
  const rect_item* any = FrameLock(&m->frame_lists)->frames.front().get();
  const Picture screen_after = picture_at(*original, 10600);
  m->delete_time_range(200, 500, {any}, {any});
  EXPECT_EQ(m->end_ms, 10700u);
  // The first frame after the cut now shows everything that differs from
  // the screen before it: the picture there is that of the original.
  EXPECT_TRUE(same(picture_at(*m, 10300), screen_after));
  EXPECT_TRUE(same(picture_at(*m, 10100), picture_at(*original, 10100)));
  EXPECT_TRUE(same(picture_at(*m, 10500), picture_at(*original, 10800)));
  std::vector<int> targets;
  for (const auto& a : m->events.front()->actions) targets.push_back(a->number);
  EXPECT_EQ(targets, (std::vector<int>{22, 9, 2}));
  ASSERT_EQ(m->events.size(), 1u);
  EXPECT_EQ(m->events.front()->time_ms, 10500u);
  EXPECT_EQ(m->stop_flags, (std::list<uint32_t>{10100, 10600}));
  std::vector<uint32_t> times;
  {
    TrackLock track(&m->track.record);
    for (const auto& p : track->points) times.push_back(p.time_ms);
  }
  EXPECT_EQ(times, (std::vector<uint32_t>{10100, 10400}));
}

TEST(MovieDeleteTimeRange, GotoTargetsOfTheSpecExample) {
  vistrel m;
  m.end_ms = 5000;
  auto e = std::make_unique<event_object>();
  for (int n : {25, 12}) {
    auto a = std::make_unique<event_action>();
    a->kind = ACTION_GOTO_FRAME;
    a->number = n;
    e->actions.push_back(std::move(a));
  }
  e->time_ms = 0;
  m.events.push_back(std::move(e));
  m.delete_time_range(1000, 2000, {}, {});
  EXPECT_EQ(m.events.front()->actions.front()->number, 15);
  EXPECT_EQ(m.events.front()->actions.back()->number, 10);
}

TEST(MovieExportReady, ConvertsEntriesToTheSwfForm) {
  std::mt19937 rng(12);
  vistrel m;
  m.capture_rect = {0, 0, 16, 16};
  add_frame(m, 0, {{{0, 0, 16, 16}, 0}}, rng, 24);
  add_frame(m, 100, {{{2, 2, 12, 12}, 0}}, rng, 24);
  EXPECT_EQ(m.export_ready(nullptr), 1);
  {
    FrameLock lists(&m.frame_lists);
    for (const auto& f : lists->frames) EXPECT_TRUE(lossless_is_swf_ready(f->images[0], f->sizes[0], 1));
  }
  EXPECT_EQ(m.export_ready(nullptr), 0) << "nothing left to convert";
}

TEST(JoinMergedSoundTracks, JoinsStreamSoundsAtTheLaterOnesStart) {
  ORV_REQUIRE_TOOL("sox");
  testsupport::TempDir dir;
  auto sox = [&](const char* name, const char* format, const char* seconds) {
    ASSERT_EQ(testsupport::run(std::string("sox -n ") + format + " '" + (dir / name).string() + "' synth " +
                               seconds + " sine 440 2>/dev/null"),
              0);
  };
  sox("a.wav", "-r 8000 -c 1 -b 8", "0.5");
  sox("b.wav", "-r 8000 -c 1 -b 8", "0.5");
  sox("c.wav", "-r 11025 -c 1 -b 8", "0.5");
  auto stream = [](vistrel& m, const char* name, uint32_t start) {
    auto* s = new sound_object(start, start + 500);
    s->wav_name = name;
    s->locked = 1;
    m.objects.append_object(ObjectPtr(s));
    return s;
  };
  vistrel m;
  m.folder = dir.path().string();
  auto* later = stream(m, "b.wav", 2700);
  auto* kept = stream(m, "a.wav", 1000);
  (void)later;
  join_merged_sound_tracks(m, 1500);
  ASSERT_EQ(m.objects.objects().size(), 1u);
  EXPECT_EQ(kept->wav_name, "am.wav");
  // 1700 ms from the kept sound's start to the later one's, then its 0.5 s;
  // the gap after the kept sound's own 0.5 s is 8-bit silence (0x80).
  std::string samples;
  testsupport::run("sox --i -s '" + (dir / "am.wav").string() + "'", &samples);
  EXPECT_EQ(std::stol(samples), 8000 * 17 / 10 + 4000);
  const auto bytes = testsupport::read_file(dir / "am.wav");
  ASSERT_GE(bytes.size(), 44u + 13600);
  for (size_t i = 44 + 4000; i < 44 + 13600; ++i) ASSERT_EQ(bytes[i], 0x80) << i;

  // Different formats join nothing; the later sound is no longer a stream.
  vistrel other;
  other.folder = dir.path().string();
  auto* first = stream(other, "a.wav", 0);
  auto* second = stream(other, "c.wav", 1000);
  join_merged_sound_tracks(other, 500);
  EXPECT_EQ(other.objects.objects().size(), 2u);
  EXPECT_EQ(first->wav_name, "a.wav");
  EXPECT_EQ(first->locked, 1);
  EXPECT_EQ(second->locked, 0);
}
