// Seeking in the editing view: the recorded screen at a random time of a
// 30-minute 1280 x 720 recording (5 frames a second, typing, a panel and
// windows; generated here). Goal: under 50 ms a seek on one core. Also the
// time to build the coverage when a project is opened, and a step of
// 100 ms forward as playback makes. Run by hand:
//   build/bench/editor/bench_editor --benchmark_min_time=0.5
// With ORV_BENCH_QUICK set the recording lasts 20 seconds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "editor/frame_composer.h"
#include "recorded_tutorial.h"

namespace {

const uint32_t kSeconds = std::getenv("ORV_BENCH_QUICK") ? 20 : 30 * 60;

const vistrel& Recording() {
  static const std::unique_ptr<vistrel> movie = [] {
    benchexport::Tutorial t;
    t.seconds = kSeconds;
    return benchexport::RecordedTutorial(t);
  }();
  return *movie;
}

FrameComposer& Composer() {
  static FrameComposer composer = [] {
    FrameComposer c;
    c.Build(Recording());
    return c;
  }();
  return composer;
}

void BM_SeekToRandomTime(benchmark::State& state) {
  FrameComposer& composer = Composer();
  std::mt19937 rng(42);
  for (auto _ : state) {
    const uint32_t ms = rng() % (kSeconds * 1000);
    benchmark::DoNotOptimize(composer.ComposeAt(ms));
  }
  state.counters["checkpoints"] = double(composer.checkpoint_count());
  state.counters["coverage"] = double(composer.coverage_size());
}
BENCHMARK(BM_SeekToRandomTime)->Unit(benchmark::kMillisecond);

void BM_StepForward(benchmark::State& state) {
  FrameComposer& composer = Composer();
  uint32_t ms = 0;
  for (auto _ : state) {
    ms = (ms + 100) % (kSeconds * 1000);
    benchmark::DoNotOptimize(composer.ComposeAt(ms));
  }
}
BENCHMARK(BM_StepForward)->Unit(benchmark::kMillisecond);

void BM_BuildCoverage(benchmark::State& state) {
  const vistrel& movie = Recording();
  for (auto _ : state) {
    FrameComposer c;
    benchmark::DoNotOptimize(c.Build(movie));
  }
}
BENCHMARK(BM_BuildCoverage)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
