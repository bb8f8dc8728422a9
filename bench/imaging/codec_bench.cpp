// The frame codec against calling LZO1X-1 directly on the same bytes: the
// codec adds a header, never a copy. Goal: encode + decode of a 1920 x 1080
// 32-bit screen frame with method 10 at >= 90% of the direct calls.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"

namespace {

// By default glibc hands 8 MB blocks back to the kernel at every free, and
// the page faults of the next allocation then cost twice the compression
// itself, for the codec and the direct calls alike. ORV_BENCH_MALLOC=default
// measures that; otherwise freed blocks stay in the heap, as in a recorder
// that tunes its allocator, and the figures compare the compression alone.
const bool kTuned = [] {
  const char* e = std::getenv("ORV_BENCH_MALLOC");
  if (e && std::strcmp(e, "default") == 0) return false;
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  return true;
}();

// Something like a desktop: a gradient, flat windows with title bars, lines
// of "text", and a photo-like noisy block.
Owned<ImageSurface> screen_frame() {
  Owned<ImageSurface> s(surface_create(1920, 1080, 32, 0xFF0000, 0xFF00, 0xFF));
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      const uint32_t v = uint32_t(40 + y / 9) << 16 | uint32_t(60 + x / 16) << 8 | 120;
      std::memcpy(s->row(y) + 4 * x, &v, 4);
    }
  std::mt19937 rng(1);
  for (int w = 0; w < 6; ++w) {
    const int x0 = 80 + w * 250, y0 = 60 + w * 120, ww = 700, hh = 500;
    surface_fill_rect(s.get(), x0, y0, ww, hh, 0xF0F0F0);
    surface_fill_rect(s.get(), x0, y0, ww, 24, 0x3050A0);
    for (int line = 0; line < 25; ++line)
      for (int x = x0 + 10; x < x0 + ww - 20; x += 2)
        if (rng() % 3 == 0) surface_fill_rect(s.get(), x, y0 + 40 + line * 18, 1 + int(rng() % 2), 9, 0x202020);
  }
  for (int y = 700; y < 1000; ++y)
    for (int x = 1400; x < 1850; ++x) {
      const uint32_t v = rng() & 0x00FFFFFF;
      std::memcpy(s->row(y) + 4 * x, &v, 4);
    }
  return s;
}

const ImageSurface* frame() {
  static Owned<ImageSurface> f = screen_frame();
  return f.get();
}

void BM_CodecMethod10(benchmark::State& state) {
  const ImageSurface* s = frame();
  uint32_t length = 0;
  for (auto _ : state) {
    Owned<EncodedFrame> rec(lossless_encode(s, &length, kMethodLzo));
    Owned<ImageSurface> back(lossless_decode(rec.get(), length));
    benchmark::DoNotOptimize(back.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s->raw_size()));
  state.counters["ratio"] = double(s->raw_size()) / double(length);
}

// What a caller of the library does for the same job: allocate the output,
// compress, allocate room for the pixels, expand.
void BM_DirectLzo(benchmark::State& state) {
  const ImageSurface* s = frame();
  const size_t raw = s->raw_size();
  lzo_init();
  std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
  for (auto _ : state) {
    auto* out = static_cast<unsigned char*>(std::malloc(raw + raw / 16 + 64 + 3));
    lzo_uint n = 0;
    lzo1x_1_compress(s->data(), raw, out, &n, work.data());
    out = static_cast<unsigned char*>(std::realloc(out, n));
    auto* back = static_cast<unsigned char*>(std::malloc(raw));
    lzo_uint m = raw;
    lzo1x_decompress_safe(out, n, back, &m, nullptr);
    benchmark::DoNotOptimize(back);
    std::free(back);
    std::free(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw));
}

// The library alone with buffers reused (no allocation at all).
void BM_DirectLzoReusedBuffers(benchmark::State& state) {
  const ImageSurface* s = frame();
  const size_t raw = s->raw_size();
  lzo_init();
  std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS), out(raw + raw / 16 + 64 + 3), back(raw);
  for (auto _ : state) {
    lzo_uint n = 0;
    lzo1x_1_compress(s->data(), raw, out.data(), &n, work.data());
    lzo_uint m = raw;
    lzo1x_decompress_safe(out.data(), n, back.data(), &m, nullptr);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw));
}

void BM_CodecZlib9(benchmark::State& state) {
  const ImageSurface* s = frame();
  uint32_t length = 0;
  for (auto _ : state) {
    Owned<EncodedFrame> rec(lossless_encode(s, &length, kMethodZlib9));
    Owned<ImageSurface> back(lossless_decode(rec.get(), length));
    benchmark::DoNotOptimize(back.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s->raw_size()));
}

}  // namespace

BENCHMARK(BM_CodecMethod10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectLzo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectLzoReusedBuffers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecZlib9)->Unit(benchmark::kMillisecond)->Iterations(3);
