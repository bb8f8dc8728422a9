// Exporting a recorded project as an SWF movie, from the recorded frames to
// the written file (clone, image preparation, writer): as bitmap blocks and
// as one Screen Video stream.
// Goal: 5 minutes of 1280 x 720 screen recording at 20 times real time or
// faster on one core for the bitmap blocks, 5 times for the video (which
// decodes every block and compresses every changed 32 x 32 block at zlib
// level 9); the "x_real_time" counter is that factor.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <unistd.h>

#include "export/swf_export.h"
#include "export/swf_image_prep.h"
#include "export/swf_video_writer.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"
#include "recorded_tutorial.h"

namespace {

constexpr uint32_t kSeconds = 300;

std::unique_ptr<vistrel> RecordedProject() { return benchexport::RecordedTutorial({kSeconds, true, false}); }

void BM_ExportFiveMinutesOf720p(benchmark::State& state) {
  static std::unique_ptr<vistrel> project = RecordedProject();
  const auto out = std::filesystem::temp_directory_path() / ("orv_bench_export_" + std::to_string(getpid()) + ".swf");
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!ExportProjectAsSwf(*project, out, 1, nullptr)) state.SkipWithError("export failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["x_real_time"] = kSeconds / (seconds / state.iterations());
  std::error_code ec;
  state.counters["file_MB"] = std::filesystem::file_size(out, ec) / 1e6;
  std::filesystem::remove(out, ec);
}
BENCHMARK(BM_ExportFiveMinutesOf720p)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The export worker's steps for the video, called directly: a movie this
// long would otherwise be written as bitmap blocks.
void BM_VideoExportFiveMinutesOf720p(benchmark::State& state) {
  static std::unique_ptr<vistrel> project = RecordedProject();
  const auto out =
      std::filesystem::temp_directory_path() / ("orv_bench_video_" + std::to_string(getpid()) + ".swf");
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<vistrel> clone = project->clone();
    EncodeImagesForSwf(clone.get(), 1, nullptr, true);
    if (!SwfVideoWriter(out, clone.get(), nullptr)) state.SkipWithError("export failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["x_real_time"] = kSeconds / (seconds / state.iterations());
  std::error_code ec;
  state.counters["file_MB"] = std::filesystem::file_size(out, ec) / 1e6;
  std::filesystem::remove(out, ec);
}
BENCHMARK(BM_VideoExportFiveMinutesOf720p)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
