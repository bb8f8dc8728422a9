/*
 * Generates a repeatable screen recording in memory. RecordedTutorial steps through time and makes
 * one record per step; for each changed area AddBlock has ScreenPicture paint the pixels,
 * compresses them and stores the result in the record. The seed goes up by one with every block,
 * so pictures differ within a movie but are the same in every run.
 */
#include "recorded_tutorial.h"

#include <random>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"

namespace benchexport {
namespace {

// Screen-like content: flat panels with lines of "text" (short runs of dark
// pixels) that change with the seed.
Owned<ImageSurface> ScreenPicture(int w, int h, uint32_t seed, bool title_bar) {
  Owned<ImageSurface> s(surface_create(w, h, 32, 0xFF0000, 0x00FF00, 0x0000FF));
  std::mt19937 rng(seed);
  const uint32_t panel = 0xF0F0F0 - (seed % 7) * 0x101010;
  const int title = title_bar ? 24 : 0;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(s->row(y));
    const bool text_row = (y % 18) >= 4 && (y % 18) < 14;
    // The gradient factor stays at or below 126, so green ends at 0xBE and blue at 0xFE and
    // neither carries into the next channel.
    for (int x = 0; x < w; ++x) row[x] = y < title ? 0x204080 + (x * 127 / w) * 0x000101 : (x < 200 ? 0xD8DCE4 : panel);
    if (!text_row || y < title) continue;
    for (int x = 210; x < w - 10;) {
      const int word = 8 + rng() % 40;
      for (int i = 0; i < word && x + i < w; ++i)
        if (rng() % 3) row[x + i] = 0x202020 + (rng() % 64) * 0x010101;
      x += word + 6;
    }
  }
  return s;
}

void AddBlock(rect_item& record, int left, int top, int w, int h, uint32_t seed, bool title_bar) {
  Owned<ImageSurface> picture = ScreenPicture(w, h, seed, title_bar);
  uint32_t length = 0;
  EncodedFrame* encoded = lossless_encode(picture.get(), &length, kMethodLzo);
  // One slot index ties rectangle, kind and image together. The encoded frame is handed to the
  // record and not freed here.
  const int slot = record.count++;
  record.rects[slot] = {left, top, left + w, top + h};
  record.entry_kind[slot] = ENTRY_ENCODED;
  record.set_image(slot, encoded, length);
}

}  // namespace

std::unique_ptr<vistrel> RecordedTutorial(const Tutorial& options) {
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->canvas_rect = movie->screen_rect = movie->capture_rect = {0, 0, kWidth, kHeight};
  movie->start_ms = 100000;
  movie->control_bar_kind = 0;
  movie->track.show_pointer = 0;
  const bool bar = options.title_bar;
  uint32_t seed = 1;
  for (uint32_t t = 0; t < options.seconds * 1000; t += kFrameMs) {
    auto record = std::make_unique<rect_item>();
    record->time_ms = movie->start_ms + t;
    if (t == 0) {
      AddBlock(*record, 0, 0, kWidth, kHeight, seed++, bar);
    } else {
      // The line moves down 18 pixels every 6 seconds and returns to the top after five: 618 at t
      // = 6000, 600 again at t = 30000.
      AddBlock(*record, 220, 600 + (t / 6000 % 5) * 18, 480, 18, seed++, bar);
      if (t % 2000 == 0) AddBlock(*record, 220, 100, 900, 400, seed++, bar);
      if (options.windows && t % 30000 == 0) AddBlock(*record, 300, 150, 700, 450, seed++, bar);
    }
    FrameLock(&movie->frame_lists)->frames.push_back(std::move(record));
  }
  movie->end_ms = movie->start_ms + options.seconds * 1000;
  return movie;
}

}  // namespace benchexport
