// Exporting a recorded project as an animated GIF, from the recorded frames
// to the written file (clone, colour mapping, pointer steps, LZW coding).
// Goal: 5 minutes of 1280 x 720 screen recording with the pointer moving
// at 20 times real time or faster on one core; "x_real_time" is that factor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <unistd.h>

#include "export/gif_export.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "imaging/palette.h"
#include "movie/vistrel.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr uint32_t kSeconds = 300;
constexpr uint32_t kFrameMs = 200;  // a recording at 5 frames a second
constexpr uint32_t kPointerMs = 50;  // the hook's pointer positions

// Screen-like content in true colour: panels, a gradient title bar and
// lines of "text" of dark pixels that change with the seed.
Owned<ImageSurface> ScreenPicture(int w, int h, uint32_t seed) {
  Owned<ImageSurface> s(surface_create(w, h, 32, 0xFF0000, 0x00FF00, 0x0000FF));
  std::mt19937 rng(seed);
  const uint32_t panel = 0xF0F0F0 - (seed % 7) * 0x101010;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(s->row(y));
    const bool text_row = (y % 18) >= 4 && (y % 18) < 14;
    for (int x = 0; x < w; ++x) row[x] = y < 24 ? 0x204080 + (x * 127 / w) * 0x000101 : (x < 200 ? 0xD8DCE4 : panel);
    if (!text_row || y < 24) continue;
    for (int x = 210; x < w - 10;) {
      const int word = 8 + rng() % 40;
      for (int i = 0; i < word && x + i < w; ++i)
        if (rng() % 3) row[x + i] = 0x202020 + (rng() % 64) * 0x010101;
      x += word + 6;
    }
  }
  return s;
}

void AddBlock(rect_item& record, int left, int top, int w, int h, uint32_t seed) {
  Owned<ImageSurface> picture = ScreenPicture(w, h, seed);
  uint32_t length = 0;
  EncodedFrame* encoded = lossless_encode(picture.get(), &length, kMethodLzo);
  const int slot = record.count++;
  record.rects[slot] = {left, top, left + w, top + h};
  record.entry_kind[slot] = ENTRY_ENCODED;
  record.set_image(slot, encoded, length);
}

// Five minutes of a tutorial: a full first screen, a line of typing every
// frame, a panel that changes every two seconds, a window that opens every
// half minute, and the pointer gliding over the screen all the time.
std::unique_ptr<vistrel> RecordedProject() {
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->canvas_rect = movie->screen_rect = movie->capture_rect = {0, 0, kWidth, kHeight};
  movie->start_ms = 100000;
  uint32_t seed = 1;
  for (uint32_t t = 0; t < kSeconds * 1000; t += kFrameMs) {
    auto record = std::make_unique<rect_item>();
    record->time_ms = movie->start_ms + t;
    if (t == 0) {
      AddBlock(*record, 0, 0, kWidth, kHeight, seed++);
    } else {
      AddBlock(*record, 220, 600 + (t / 6000 % 5) * 18, 480, 18, seed++);
      if (t % 2000 == 0) AddBlock(*record, 220, 100, 900, 400, seed++);
      if (t % 30000 == 0) AddBlock(*record, 300, 150, 700, 450, seed++);
    }
    movie->frames.push_back(std::move(record));
  }
  movie->track.reset();  // entry 0: the standard arrow
  movie->track.cursors[0].image = cursor_iconinfo_to_bitmap(*standard_arrow_cursor());
  for (uint32_t t = 0; t < kSeconds * 1000; t += kPointerMs) {
    track_point p;
    p.x = int16_t(640 + 500 * std::sin(t / 3000.0));
    p.y = int16_t(360 + 300 * std::cos(t / 4100.0));
    p.time_ms = movie->start_ms + t;
    movie->track.points.push_back(p);
  }
  movie->end_ms = movie->start_ms + kSeconds * 1000;
  return movie;
}

void BM_GifExportFiveMinutesOf720p(benchmark::State& state) {
  palette_select("windows");
  static std::unique_ptr<vistrel> project = RecordedProject();
  const auto out = std::filesystem::temp_directory_path() / ("orv_bench_export_" + std::to_string(getpid()) + ".gif");
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!ExportProjectAsGif(*project, out, nullptr, 1)) state.SkipWithError("export failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["x_real_time"] = kSeconds / (seconds / state.iterations());
  std::error_code ec;
  state.counters["file_MB"] = std::filesystem::file_size(out, ec) / 1e6;
  std::filesystem::remove(out, ec);
}
BENCHMARK(BM_GifExportFiveMinutesOf720p)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
