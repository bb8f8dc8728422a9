// Whole-movie operations on a 640 x 480 recording of 30 frames: a full first
// screen, then two small changes a frame drawn as one large rectangle (what
// shrinking frames is for).
#include <benchmark/benchmark.h>

#include <random>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"

namespace {

// Times compressing, resizing and key frame building on one generated movie. The first two work on
// a fresh clone each iteration, copied while the clock is stopped; the key frame is taken from the
// shared source itself.
std::unique_ptr<vistrel> recording() {
  std::mt19937 rng(5);
  auto m = std::make_unique<vistrel>();
  m->capture_rect = m->canvas_rect = {0, 0, 640, 480};
  m->end_ms = 3000;
  Owned<ImageSurface> screen(surface_create(640, 480, 32, 0xFF0000, 0xFF00, 0xFF));
  // Flat 8 x 8 cells; the unsigned product wraps, so pixel (17, 9) gets 1013904226 ^ 1 =
  // 1013904227.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) reinterpret_cast<uint32_t*>(screen->row(y))[x] = (x / 8 * 2654435761u) ^ (y / 8);
  for (int i = 0; i < 30; ++i) {
    for (int k = 0; k < 2; ++k) {
      // The largest x is 599 and y 439, so a 30 x 20 box ends by 629 and 459, inside the screen.
      const int x = int(rng() % 600), y = int(rng() % 440);
      surface_fill_rect(screen.get(), x, y, 30, 20, rng());
    }
    auto f = std::make_unique<rect_item>();
    // Times run from 0 to 2900, the last frame lasting until end_ms.
    f->time_ms = uint32_t(i) * 100;
    uint32_t length = 0;
    EncodedFrame* e = lossless_encode(screen.get(), &length, kMethodLzo);
    f->rects[0] = {0, 0, 640, 480};
    f->set_image(0, e, length);
    f->count = 1;
    FrameLock(&m->frame_lists)->frames.push_back(std::move(f));
  }
  return m;
}

void BM_Compress(benchmark::State& state) {
  const auto source = recording();
  for (auto _ : state) {
    state.PauseTiming();
    auto m = source->clone();
    state.ResumeTiming();
    benchmark::DoNotOptimize(m->compress(nullptr));
  }
}
BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond);

void BM_Resize(benchmark::State& state) {
  const auto source = recording();
  for (auto _ : state) {
    state.PauseTiming();
    auto m = source->clone();
    state.ResumeTiming();
    // Both sides grow by 1.25.
    benchmark::DoNotOptimize(vistrel::resize(*m, 800, 600, state.range(0) != 0, nullptr));
  }
}
BENCHMARK(BM_Resize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SplitKeyFrame(benchmark::State& state) {
  const auto source = recording();
  // 2950 falls after the last frame, at 2900, so all 30 come before it.
  for (auto _ : state) benchmark::DoNotOptimize(keyframe_at(*source, 2950));
}
BENCHMARK(BM_SplitKeyFrame)->Unit(benchmark::kMillisecond);

}  // namespace
