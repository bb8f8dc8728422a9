// Whole-movie operations on random recordings: rectangles partly outside the
// capture area, mixed sizes, switched-off frames, random split times, ranges,
// sizes and alignments. Nothing crashes or reads outside a picture, and no
// frame ends with more entries than a project can hold.
#include <gtest/gtest.h>

#include <random>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"
#include "test_support.h"

namespace {

// Builds a movie of zero to seven frames. The first covers the whole capture area; later ones hold
// one or two rectangles that may reach past it or miss it entirely.
std::unique_ptr<vistrel> random_movie(std::mt19937& rng) {
  auto m = std::make_unique<vistrel>();
  const int w = 8 + int(rng() % 90), h = 8 + int(rng() % 70), ox = int(rng() % 20) - 10, oy = int(rng() % 20) - 10;
  m->capture_rect = m->canvas_rect = {ox, oy, ox + w, oy + h};
  m->start_ms = rng() % 5000;
  const int frames = int(rng() % 8);
  uint32_t t = m->start_ms;
  for (int i = 0; i < frames; ++i) {
    auto f = std::make_unique<rect_item>();
    f->time_ms = t;
    t += 100 * (1 + rng() % 3);
    const int n = i == 0 ? 1 : 1 + int(rng() % 2);
    for (int k = 0; k < n; ++k) {
      const int rw = 1 + int(rng() % (w + 10)), rh = 1 + int(rng() % (h + 10));
      // The left edge runs from ox - 5 to ox + w - 1 and the width goes up to w + 10, so a
      // rectangle can stick out on both sides at once.
      const int x = ox - 5 + int(rng() % (w + 5)), y = oy - 5 + int(rng() % (h + 5));
      Owned<ImageSurface> s(surface_create(i == 0 ? w : rw, i == 0 ? h : rh, 32, 0xFF0000, 0xFF00, 0xFF));
      for (size_t b = 0; b < s->pixel_bytes(); ++b) s->pixels()[b] = static_cast<uint8_t>(rng());
      uint32_t length = 0;
      EncodedFrame* e = lossless_encode(s.get(), &length, kMethodLzo);
      f->rects[k] = i == 0 ? platform::Rect{ox, oy, ox + w, oy + h} : platform::Rect{x, y, x + rw, y + rh};
      f->set_image(k, e, length);
      // Raised only after the slot is filled, so count never covers an empty slot.
      f->count = static_cast<uint8_t>(k + 1);
    }
    if (i > 0 && rng() % 5 == 0) f->switch_off();
    FrameLock(&m->frame_lists)->frames.push_back(std::move(f));
  }
  // t already lies 100 to 300 ms past the last frame. Without frames the movie is still 100 ms
  // long, so its length is never zero.
  m->end_ms = t + 100;
  return m;
}

}  // namespace

TEST(MovieOpsFuzz, RandomRecordingsSurviveEveryOperation) {
  std::mt19937 rng(2026);
  const int rounds = testsupport::fuzz_iterations(40);
  for (int i = 0; i < rounds; ++i) {
    auto m = random_movie(rng);
    const uint32_t length = m->end_ms - m->start_ms;
    switch (i % 5) {
      case 0: {
        // The offset runs from 0 to length + 99, so the split can fall on the start or past the
        // end; a null part is a valid answer.
        auto part = m->split(m->start_ms + rng() % (length + 100), rng() % 2 != 0);
        if (part) {
          EXPECT_LE(FrameLock(&part->frame_lists)->frames.size(), 9u);
        }
        break;
      }
      case 1: {
        auto other = random_movie(rng);
        m->merge(*other, int(rng() % 9));
        break;
      }
      case 2:
        vistrel::resize(*m, 1 + int(rng() % 120), 1 + int(rng() % 120), rng() % 2 != 0, nullptr);
        break;
      case 3:
        m->compress(nullptr);
        break;
      default: {
        // Both are offsets from start_ms, not absolute times, and to can pass the end of the
        // movie.
        const uint32_t from = rng() % (length + 1), to = from + rng() % (length + 1);
        const rect_item* any = nullptr;
        {
          // The lock ends with this block, before delete_time_range runs; the pointer stays good
          // because the movie still holds the frame.
          FrameLock lists(&m->frame_lists);
          if (!lists->frames.empty()) any = lists->frames.front().get();
        }
        if (any)
          m->delete_time_range(from, to, {any}, {any});
        else
          m->delete_time_range(from, to, {}, {});
        m->export_ready(nullptr);
      }
    }
    FrameLock lists(&m->frame_lists);
    for (const auto& f : lists->frames) {
      ASSERT_LE(f->entries(), kMaxFrameEntries);
      for (int k = 0; k < f->count; ++k) ASSERT_TRUE(f->images[k]);
    }
  }
}
