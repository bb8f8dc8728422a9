#include <benchmark/benchmark.h>

#include "platform/archive.h"

// Record readers copy frame blocks through the archive; this keeps that path
// at memcpy speed.
static void BM_ArchiveReadBlocks(benchmark::State& state) {
  platform::Archive w = platform::Archive::writer();
  for (int i = 0; i < 256; ++i) {
    w.write_u32(64 * 1024);
    std::vector<uint8_t> block(64 * 1024, static_cast<uint8_t>(i));
    w.write_bytes(block);
  }
  const std::vector<uint8_t> bytes = w.take_written();
  for (auto _ : state) {
    platform::Archive r = platform::Archive::reader(bytes);
    while (r.remaining()) benchmark::DoNotOptimize(r.read_block(r.read_u32()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ArchiveReadBlocks);
