// Exporting a recorded project as an AVI file, from the recorded frames to
// the written file: ten frames a second rebuilt from the recorded screen,
// stored as Motion JPEG or as uncompressed DIB rows.
// Goal: 1280 x 720 at 4 times real time or faster on one core in Motion
// JPEG; the "x_real_time" counter is that factor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <unistd.h>

#include "export/avi_export.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr uint32_t kFrameMs = 200;  // a recording at 5 frames a second

// Screen-like content: flat panels with lines of "text".
Owned<ImageSurface> ScreenPicture(int w, int h, uint32_t seed) {
  Owned<ImageSurface> s(surface_create(w, h, 32, 0xFF0000, 0x00FF00, 0x0000FF));
  std::mt19937 rng(seed);
  const uint32_t panel = 0xF0F0F0 - (seed % 7) * 0x101010;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(s->row(y));
    const bool text_row = (y % 18) >= 4 && (y % 18) < 14;
    for (int x = 0; x < w; ++x) row[x] = (x < 200) ? 0xD8DCE4 : panel;
    if (!text_row) continue;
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

// A tutorial: a full first screen, a line of typing every frame, a text
// panel that scrolls every two seconds.
std::unique_ptr<vistrel> RecordedProject(uint32_t seconds) {
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->canvas_rect = movie->screen_rect = movie->capture_rect = {0, 0, kWidth, kHeight};
  movie->start_ms = 100000;
  movie->track.show_pointer = 0;
  uint32_t seed = 1;
  for (uint32_t t = 0; t < seconds * 1000; t += kFrameMs) {
    auto record = std::make_unique<rect_item>();
    record->time_ms = movie->start_ms + t;
    if (t == 0) {
      AddBlock(*record, 0, 0, kWidth, kHeight, seed++);
    } else {
      AddBlock(*record, 220, 600 + (t / 6000 % 5) * 18, 480, 18, seed++);
      if (t % 2000 == 0) AddBlock(*record, 220, 100, 900, 400, seed++);
    }
    movie->frames.push_back(std::move(record));
  }
  movie->end_ms = movie->start_ms + seconds * 1000;
  return movie;
}

void Export(benchmark::State& state, const vistrel& project, uint32_t seconds, bool mjpeg) {
  const auto out = std::filesystem::temp_directory_path() / ("orv_bench_export_" + std::to_string(getpid()) + ".avi");
  AviExportSettings settings;
  settings.path = out;
  settings.project = &project;
  settings.largest_width = kWidth;
  settings.largest_height = kHeight;
  settings.quality = 90;
  if (mjpeg) {
    settings.compressor_type = platform::video::kCompressorType;
    settings.compressor_handler = platform::video::kMotionJpeg;
  }
  double elapsed = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!ExportAviFile(settings)) state.SkipWithError("export failed");
    elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["x_real_time"] = seconds / (elapsed / state.iterations());
  std::error_code ec;
  state.counters["file_MB"] = double(std::filesystem::file_size(out, ec)) / 1e6;
  std::filesystem::remove(out, ec);
}

void BM_AviMotionJpegMinuteOf720p(benchmark::State& state) {
  static std::unique_ptr<vistrel> project = RecordedProject(60);
  Export(state, *project, 60, true);
}
BENCHMARK(BM_AviMotionJpegMinuteOf720p)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_AviUncompressedTenSecondsOf720p(benchmark::State& state) {
  static std::unique_ptr<vistrel> project = RecordedProject(10);
  Export(state, *project, 10, false);
}
BENCHMARK(BM_AviUncompressedTenSecondsOf720p)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
