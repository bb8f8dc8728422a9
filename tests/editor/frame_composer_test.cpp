// The recorded screen at the play-head: whatever the order of seeks, the
// picture equals the frames shown by then painted in order over the canvas
// colour, and the coverage kept grows no faster than the frames.
#include <gtest/gtest.h>

#include <random>

#include "editor/frame_composer.h"
#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/shown_frames.h"
#include "movie/vistrel.h"

namespace {

// A 32-bit picture whose pixels tell their own place (so a shifted copy
// shows), in the colour `seed`.
EncodedFrame* Picture(int w, int h, uint32_t seed, uint32_t* length) {
  Owned<ImageSurface> s(surface_create(w, h, 32, 0xFF0000, 0xFF00, 0xFF));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = s->row(y) + x * 4;
      p[0] = uint8_t(seed + x), p[1] = uint8_t((seed >> 8) + y), p[2] = uint8_t(seed >> 16), p[3] = 0;
    }
  return lossless_encode(s.get(), length, kMethodLzo);
}

// One record with pictures for the rectangles (screen pixels).
void AddRecord(vistrel& movie, uint32_t time, const std::vector<platform::Rect>& rects, uint32_t seed,
               bool off = false) {
  auto r = std::make_unique<rect_item>();
  r->time_ms = time;
  for (size_t i = 0; i < rects.size(); ++i) {
    uint32_t length = 0;
    EncodedFrame* e = Picture(rects[i].right - rects[i].left, rects[i].bottom - rects[i].top,
                              seed + uint32_t(i) * 0x1010, &length);
    r->rects[i] = rects[i];
    r->entry_kind[i] = ENTRY_ENCODED;
    r->set_image(int(i), e, length);
  }
  r->count = uint8_t(rects.size());
  if (off) r->switch_off();
  FrameLock(&movie.frame_lists)->frames.push_back(std::move(r));
}

std::unique_ptr<vistrel> EmptyMovie(platform::Rect capture, uint32_t start) {
  auto m = std::make_unique<vistrel>();
  m->init();
  m->capture_rect = capture;
  m->canvas_rect = capture;
  m->canvas_color = 0x336699;  // COLORREF
  m->start_ms = start;
  return m;
}

// All shown records at the time painted in list order over the canvas
// colour, straight from the decoder.
std::vector<uint32_t> Naive(const vistrel& movie, uint32_t ms) {
  const platform::Rect& c = movie.capture_rect;
  const int w = c.right - c.left, h = c.bottom - c.top;
  std::vector<uint32_t> out(size_t(w) * h, 0xFF996633u);
  ConstFrameLock lists(&movie.frame_lists);
  bool first = true;
  for (const auto& r : lists->frames) {
    const bool shown = record_shown_at(*r, first, movie.start_ms, movie.start_ms + ms);
    first = false;
    if (!shown || r->is_switched_off()) continue;
    for (int i = 0; i < r->count; ++i) {
      Owned<ImageSurface> s(lossless_decode(r->images[i], r->sizes[i]));
      if (!s) break;
      for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
          const int px = r->rects[i].left - c.left + x, py = r->rects[i].top - c.top + y;
          if (px < 0 || py < 0 || px >= w || py >= h) continue;
          const uint8_t* p = s->row(y) + x * 4;
          out[size_t(py) * w + px] = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
        }
    }
  }
  return out;
}

bool SameAsNaive(FrameComposer& composer, const vistrel& movie, uint32_t ms) {
  composer.ComposeAt(ms);
  const std::vector<uint32_t> want = Naive(movie, ms);
  return std::equal(want.begin(), want.end(), composer.pixels());
}

TEST(FrameComposer, SeekingBackAndForthEqualsTheNaiveComposition) {
  // A capture at a negative origin; a partial first frame; frames before
  // the start, switched off, overlapping, reaching outside the capture and
  // with a rectangle larger than its picture.
  const platform::Rect cap{-40, 10, 40, 70};
  std::mt19937 rng(7);
  for (int spacing : {1, 3, FrameComposer::kCheckpointSpacing}) {
    auto movie = EmptyMovie(cap, 1000);
    AddRecord(*movie, 900, {{-40, 10, 0, 40}}, 0x102030);  // partial, before the start: shown from 0
    AddRecord(*movie, 950, {{-40, 10, 40, 70}}, 0x405060);  // before the start: never shown
    uint32_t t = 1000;
    for (int i = 0; i < 150; ++i) {
      t += 100 * (1 + rng() % 3);
      std::vector<platform::Rect> rects;
      for (int k = 0, n = 1 + int(rng() % 3); k < n; ++k) {
        const int x = -50 + int(rng() % 90), y = int(rng() % 70), w = 1 + int(rng() % 30), h = 1 + int(rng() % 30);
        rects.push_back({x, y, x + w, y + h});
      }
      AddRecord(*movie, t, rects, uint32_t(rng()), rng() % 9 == 0);
    }
    {  // a rectangle that claims more than its picture holds, and one at
       // the far end of the coordinates
      FrameLock lists(&movie->frame_lists);
      lists->frames.back()->rects[0].right += 25;
      std::prev(lists->frames.end(), 2)->get()->rects[0] = {INT32_MIN, INT32_MAX - 5, INT32_MIN + 10, INT32_MAX};
    }
    movie->end_ms = t + 500;
    FrameComposer composer;
    ASSERT_TRUE(composer.Build(*movie, spacing));
    for (uint32_t ms : {0u, 99u, 100u, 5000u, 300u, t - 1000, 1u}) EXPECT_TRUE(SameAsNaive(composer, *movie, ms)) << ms;
    for (int k = 0; k < 60; ++k) {
      const uint32_t ms = rng() % (t - 1000 + 600);
      ASSERT_TRUE(SameAsNaive(composer, *movie, ms)) << "spacing " << spacing << " at " << ms;
      // Stepping on from there, as playback does.
      ASSERT_TRUE(SameAsNaive(composer, *movie, ms + 300)) << "spacing " << spacing << " at " << ms + 300;
    }
  }
}

TEST(FrameComposer, TheFrameInForce) {
  auto movie = EmptyMovie({0, 0, 20, 20}, 1000);
  AddRecord(*movie, 1200, {{0, 0, 20, 20}}, 1);  // first: from the start
  AddRecord(*movie, 1500, {{0, 0, 5, 5}}, 2);
  AddRecord(*movie, 1500, {{5, 5, 9, 9}}, 3, /*off=*/true);
  AddRecord(*movie, 1700, {{5, 5, 9, 9}}, 4);
  FrameComposer composer;
  ASSERT_TRUE(composer.Build(*movie));
  EXPECT_EQ(composer.frame_count(), 3);
  const struct {
    uint32_t ms;
    int frame;
  } cases[] = {{0, 0}, {499, 0}, {500, 1}, {699, 1}, {700, 2}, {100000, 2}};
  for (const auto& c : cases) EXPECT_EQ(composer.FrameAt(c.ms), c.frame) << c.ms;
  EXPECT_EQ(composer.record(1)->time_ms, 1500u);

  // Without frames only the canvas colour.
  auto bare = EmptyMovie({0, 0, 4, 4}, 0);
  ASSERT_TRUE(composer.Build(*bare));
  EXPECT_EQ(composer.ComposeAt(500), -1);
  EXPECT_EQ(composer.pixels()[5], 0xFF996633u);
}

TEST(FrameComposer, RefusesCaptureAreasItCannotHold) {
  for (platform::Rect r : {platform::Rect{0, 0, 0, 10}, platform::Rect{0, 0, 10, -5}, platform::Rect{0, 0, 9001, 10}}) {
    auto movie = EmptyMovie(r, 0);
    FrameComposer composer;
    EXPECT_FALSE(composer.Build(*movie));
    EXPECT_FALSE(composer.ready());
    EXPECT_EQ(composer.ComposeAt(0), -1);
  }
}

TEST(FrameComposer, CoverageGrowsLinearlyWithTheFrames) {
  // Typing: every frame a small rectangle of its own, none ever covered.
  auto movie = EmptyMovie({0, 0, 400, 300}, 0);
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    const int x = (i % 100) * 4, y = (i / 100) * 4;
    AddRecord(*movie, uint32_t(i) * 10, {{x, y, x + 3, y + 3}}, uint32_t(i));
  }
  FrameComposer composer;
  ASSERT_TRUE(composer.Build(*movie));
  EXPECT_LE(composer.coverage_size(), size_t(2 * n));
  EXPECT_GT(composer.checkpoint_count(), 5u);
  EXPECT_TRUE(SameAsNaive(composer, *movie, 29990));
  EXPECT_TRUE(SameAsNaive(composer, *movie, 12345));
}

TEST(FrameComposer, TrackPointInForce) {
  std::list<track_point> points;
  EXPECT_EQ(track_point_at(points, 5), points.end());
  for (uint32_t t : {100u, 200u, 300u}) points.push_back(track_point{int16_t(t), 0, 0, TRACK_MOVE, t});
  EXPECT_EQ(track_point_at(points, 50)->time_ms, 100u);
  EXPECT_EQ(track_point_at(points, 200)->time_ms, 200u);
  EXPECT_EQ(track_point_at(points, 299)->time_ms, 200u);
  EXPECT_EQ(track_point_at(points, 9999)->time_ms, 300u);
}

// Pictures of 16 and 24 bits (and a rectangle partly outside the capture)
// land as the decoder renders them.
TEST(FrameComposer, PicturesOfOtherDepthsLandAsDecoded) {
  auto movie = EmptyMovie({0, 0, 30, 20}, 0);
  for (int bits : {16, 24}) {
    const uint32_t r = bits == 16 ? 0xF800 : 0xFF0000, g = bits == 16 ? 0x07E0 : 0xFF00, b = bits == 16 ? 0x1F : 0xFF;
    Owned<ImageSurface> s(surface_create(12, 8, bits, r, g, b));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < s->pitch; ++x) s->row(y)[x] = uint8_t(x * 7 + y * 13);
    uint32_t length = 0;
    auto rec = std::make_unique<rect_item>();
    rec->time_ms = bits == 16 ? 0 : 100;
    rec->rects[0] = bits == 16 ? platform::Rect{-4, 2, 8, 10} : platform::Rect{20, 15, 32, 23};
    rec->entry_kind[0] = ENTRY_ENCODED;
    EncodedFrame* encoded = lossless_encode(s.get(), &length, kMethodZlib9);
    rec->set_image(0, encoded, length);
    rec->count = 1;
    FrameLock(&movie->frame_lists)->frames.push_back(std::move(rec));
  }
  FrameComposer composer;
  ASSERT_TRUE(composer.Build(*movie));
  composer.ComposeAt(100);
  ConstFrameLock lists(&movie->frame_lists);
  for (const auto& rec : lists->frames) {
    std::unique_ptr<Bitmap> want = lossless_to_dib(rec->images[0], rec->sizes[0]);
    ASSERT_NE(want, nullptr);
    for (int y = 0; y < want->height; ++y)
      for (int x = 0; x < want->width; ++x) {
        const int px = rec->rects[0].left + x, py = rec->rects[0].top + y;
        if (px < 0 || py < 0 || px >= 30 || py >= 20) continue;
        const uint8_t* p = want->top_row(y) + x * (want->bits / 8);
        ASSERT_EQ(composer.pixels()[py * 30 + px], 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0]) << px << "," << py;
      }
  }
}

}  // namespace
