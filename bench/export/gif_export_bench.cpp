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
#include "recorded_tutorial.h"

namespace {

constexpr uint32_t kSeconds = 300;
constexpr uint32_t kPointerMs = 50;  // the hook's pointer positions

// The tutorial, with a title bar on its pictures and the pointer gliding
// over the screen all the time.
std::unique_ptr<vistrel> RecordedProject() {
  auto movie = benchexport::RecordedTutorial({kSeconds, true, true});
  movie->track.reset();  // entry 0: the standard arrow
  TrackLock(&movie->track.record)->cursors[0].image = cursor_iconinfo_to_bitmap(*standard_arrow_cursor());
  for (uint32_t t = 0; t < kSeconds * 1000; t += kPointerMs) {
    track_point p;
    p.x = int16_t(640 + 500 * std::sin(t / 3000.0));
    p.y = int16_t(360 + 300 * std::cos(t / 4100.0));
    p.time_ms = movie->start_ms + t;
    TrackLock(&movie->track.record)->points.push_back(p);
  }
  movie->track.show_pointer = 1;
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
