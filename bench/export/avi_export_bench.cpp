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
#include "recorded_tutorial.h"

namespace {

using benchexport::kHeight;
using benchexport::kWidth;

// A tutorial without windows opening.
std::unique_ptr<vistrel> RecordedProject(uint32_t seconds) {
  return benchexport::RecordedTutorial({seconds, false, false});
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
