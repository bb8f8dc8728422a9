// Differencing two full-HD grabs must stay close to the cost of reading them:
// goal, a small change costs no more than 2x a plain memcmp of the buffers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "imaging/frame_diff.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kPitch = kWidth * 4;

struct pair_of_grabs {
  std::vector<uint8_t> before, now;
  pair_of_grabs(int changed_rows, int changed_columns) {
    std::mt19937 rng(1);
    before.resize(static_cast<size_t>(kPitch) * kHeight);
    for (auto& b : before) b = static_cast<uint8_t>(rng());
    now = before;
    // a caret-sized or text-line-sized change in the middle of the screen
    for (int y = 500; y < 500 + changed_rows; ++y)
      for (int x = 900; x < 900 + changed_columns; ++x) now[static_cast<size_t>(y) * kPitch + x * 4] ^= 0xFF;
  }
};

void BM_Memcmp(benchmark::State& state) {
  pair_of_grabs g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // memcmp stops at the first difference, so the baseline compares the old
  // grab with an equal copy: one full read of two buffers of the same size
  const std::vector<uint8_t> copy = g.before;
  for (auto _ : state) {
    int r = std::memcmp(copy.data(), g.before.data(), g.before.size());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(g.now.size()));
}

void BM_CompareFrameBuffers(benchmark::State& state) {
  pair_of_grabs g(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  frame_diff_state st;
  prepare_frame_compare(st, {0, 0, kWidth, kHeight});
  for (auto _ : state) {
    compare_frame_buffers(st, g.now.data(), g.before.data(), 32, kWidth, kHeight, kPitch);
    benchmark::DoNotOptimize(st.changed_count);
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<int64_t>(g.now.size()));
}

}  // namespace

// small changes: a 2x16 caret, a 20x300 line of text
BENCHMARK(BM_Memcmp)->Args({16, 2})->Args({20, 300})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareFrameBuffers)->Args({16, 2})->Args({20, 300})->Unit(benchmark::kMicrosecond);
// the whole screen changed, for reference
BENCHMARK(BM_CompareFrameBuffers)->Args({1080, 1920})->Unit(benchmark::kMicrosecond);
