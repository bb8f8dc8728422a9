// Differencing two full-HD grabs must stay close to the cost of reading them:
// goal, a small change, a dragged window and a scrolled pane cost no more
// than 2x a plain memcmp of the buffers. The whole screen changed shows what
// the splitting of the changed area costs when nothing is equal.
// BM_DiffOverMemcmp times the differencing and the memcmp turn about in the
// same run and reports their ratio (over_memcmp), so a loaded machine moves
// both alike:
//   build/bench/imaging/bench_imaging --benchmark_filter=DiffOverMemcmp
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <random>
#include <vector>

#include "imaging/frame_diff.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kPitch = kWidth * 4;

enum class change { caret, text_line, whole_screen, dragged_window, scrolled_pane };

struct area {
  int left, top, width, height;
};

// Two grabs of a screen of noise; `now` differs from `before` as the change
// says. Every write goes through pixel(), which refuses a point off the
// screen instead of writing past the buffer.
struct pair_of_grabs {
  std::vector<uint8_t> before, now;
  std::mt19937 rng{1};

  explicit pair_of_grabs(change what) {
    before.resize(static_cast<size_t>(kPitch) * kHeight);
    for (auto& b : before) b = static_cast<uint8_t>(rng());
    now = before;
    switch (what) {
      case change::caret: invert(now, {900, 500, 2, 16}); break;
      case change::text_line: invert(now, {900, 500, 300, 20}); break;
      case change::whole_screen: invert(now, {0, 0, kWidth, kHeight}); break;
      case change::dragged_window: drag_window({400, 200, 800, 600}, 12, 8); break;
      case change::scrolled_pane: scroll_pane({360, 120, 1200, 900}, 40); break;
    }
  }

  static uint32_t& pixel(std::vector<uint8_t>& grab, int x, int y) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) throw std::out_of_range("point off the screen");
    return *reinterpret_cast<uint32_t*>(grab.data() + static_cast<size_t>(y) * kPitch + static_cast<size_t>(x) * 4);
  }
  static void invert(std::vector<uint8_t>& grab, const area& a) {
    for (int y = a.top; y < a.top + a.height; ++y)
      for (int x = a.left; x < a.left + a.width; ++x) pixel(grab, x, y) ^= 0xFF;
  }
  // A window of its own content drawn over both grabs, `dx`, `dy` further
  // in the newer one; what it uncovers shows the desktop of the older grab.
  void drag_window(const area& w, int dx, int dy) {
    std::vector<uint32_t> face(static_cast<size_t>(w.width) * w.height);
    for (auto& p : face) p = rng();
    auto draw = [&](std::vector<uint8_t>& grab, int left, int top) {
      for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x) pixel(grab, left + x, top + y) = face[static_cast<size_t>(y) * w.width + x];
    };
    draw(before, w.left, w.top);
    now = before;
    for (int y = w.top; y < w.top + w.height; ++y)  // the desktop under it
      for (int x = w.left; x < w.left + w.width; ++x) pixel(now, x, y) = static_cast<uint32_t>(rng());
    draw(now, w.left + dx, w.top + dy);
  }
  // The pane's content moves up by `rows`; new rows come in at its bottom.
  void scroll_pane(const area& p, int rows) {
    for (int y = p.top; y < p.top + p.height; ++y)
      for (int x = p.left; x < p.left + p.width; ++x)
        pixel(now, x, y) = y + rows < p.top + p.height ? pixel(before, x, y + rows) : static_cast<uint32_t>(rng());
  }
};

void BM_Memcmp(benchmark::State& state) {
  pair_of_grabs g(change::caret);
  // memcmp stops at the first difference, so the baseline compares the old
  // grab with an equal copy: one full read of two buffers of the same size
  const std::vector<uint8_t> copy = g.before;
  for (auto _ : state) {
    int r = std::memcmp(copy.data(), g.before.data(), g.before.size());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(g.now.size()));
}

void BM_CompareFrameBuffers(benchmark::State& state, change what) {
  pair_of_grabs g(what);
  frame_diff_state st;
  prepare_frame_compare(st, {0, 0, kWidth, kHeight});
  compare_frame_buffers(st, g.now.data(), g.before.data(), 32, kWidth, kHeight, kPitch);
  if (st.changed_count == 0) {
    state.SkipWithError("the change was not found");
    return;
  }
  for (auto _ : state) {
    compare_frame_buffers(st, g.now.data(), g.before.data(), 32, kWidth, kHeight, kPitch);
    benchmark::DoNotOptimize(st.changed_count);
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(g.now.size()));
}

// The differencing and the memcmp baseline, one after the other in every
// iteration; the counter is the differencing's time over memcmp's.
void BM_DiffOverMemcmp(benchmark::State& state, change what) {
  pair_of_grabs g(what);
  const std::vector<uint8_t> copy = g.before;
  frame_diff_state st;
  prepare_frame_compare(st, {0, 0, kWidth, kHeight});
  std::chrono::duration<double> diff_time{0}, memcmp_time{0};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    compare_frame_buffers(st, g.now.data(), g.before.data(), 32, kWidth, kHeight, kPitch);
    benchmark::DoNotOptimize(st.changed_count);
    const auto t1 = std::chrono::steady_clock::now();
    int r = std::memcmp(copy.data(), g.before.data(), g.before.size());
    benchmark::DoNotOptimize(r);
    const auto t2 = std::chrono::steady_clock::now();
    diff_time += t1 - t0;
    memcmp_time += t2 - t1;
  }
  if (st.changed_count == 0) state.SkipWithError("the change was not found");
  state.counters["over_memcmp"] = diff_time / memcmp_time;
}

}  // namespace

BENCHMARK(BM_Memcmp)->Unit(benchmark::kMicrosecond);
// small changes: a 2x16 caret, a 300x20 line of text
BENCHMARK_CAPTURE(BM_CompareFrameBuffers, caret, change::caret)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompareFrameBuffers, text_line, change::text_line)->Unit(benchmark::kMicrosecond);
// large changes, for reference
BENCHMARK_CAPTURE(BM_CompareFrameBuffers, whole_screen, change::whole_screen)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompareFrameBuffers, dragged_window, change::dragged_window)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CompareFrameBuffers, scrolled_pane, change::scrolled_pane)->Unit(benchmark::kMicrosecond);
// the goals' ratios, measured turn about
BENCHMARK_CAPTURE(BM_DiffOverMemcmp, caret, change::caret)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DiffOverMemcmp, text_line, change::text_line)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DiffOverMemcmp, dragged_window, change::dragged_window)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DiffOverMemcmp, scrolled_pane, change::scrolled_pane)->Unit(benchmark::kMicrosecond);
