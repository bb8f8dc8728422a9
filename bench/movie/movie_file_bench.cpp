// Project file speed: a 10-minute 1280 x 720 recording (generated here) is
// loaded and saved, next to reading and writing the same bytes plainly.
// Goals: load within twice the plain read, save within twice the plain
// write (with the same flush to disk), peak memory while loading within 1.5
// times the file size. The files live in a temporary folder of this run,
// removed at exit (and by the next run when a run was killed). Run by hand:
//   build/bench/movie/bench_movie_file --benchmark_min_time=0.1
// With ORV_BENCH_QUICK set the recording lasts 10 seconds. ORV_BENCH_PROJECT
// names a project to use instead (a real recording, such as the one
// bench/recorder/capture_cpu keeps of ten minutes of the benchmark desktop).
// Opening is timed to the return of load; the check of the pictures that
// goes on after it is timed apart (BM_LoadProjectChecked). BM_OpenOverRead
// times a plain read and an open turn about and reports their ratio
// (over_read); on one core: taskset -c 0 build/bench/movie/bench_movie_file
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 720;
constexpr uint32_t kFramesPerSecond = 5;
const uint32_t kSeconds = std::getenv("ORV_BENCH_QUICK") ? 10 : 10 * 60;

constexpr std::string_view kFolderPrefix = "orv_movie_bench_";

// The folder of this run, which holds hundreds of megabytes: made on first
// use, removed with everything in it when the program ends. Folders of runs
// that were killed (their process is gone) are removed first.
class BenchFolder {
 public:
  BenchFolder() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(kFolderPrefix, 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + kFolderPrefix.size(), nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
    path_ = fs::temp_directory_path() / (std::string(kFolderPrefix) + std::to_string(::getpid()));
    fs::create_directories(path_);
  }
  ~BenchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& bench_folder() {
  static const BenchFolder folder;
  return folder.path();
}

// A recording: a whole first screen, then changed rectangles of various
// sizes (text-like noise over flat areas, as screens are) every 200 ms.
const std::filesystem::path& project_file() {
  static const std::filesystem::path path = []() -> std::filesystem::path {
    if (const char* given = std::getenv("ORV_BENCH_PROJECT")) return given;
    vistrel m;
    m.name = "bench";
    m.folder = bench_folder().string();
    m.capture_rect = m.canvas_rect = m.screen_rect = {0, 0, kWidth, kHeight};
    m.start_ms = 100000;
    std::mt19937 rng(1);
    auto picture = [&](int w, int h) {
      ImageSurface* s = surface_create(w, h, 32, 0xFF0000, 0xFF00, 0xFF);
      for (int y = 0; y < h; ++y) {
        uint8_t* row = s->row(y);
        const bool text = (y / 8) % 3 != 0;
        for (int x = 0; x < w * 4; ++x) row[x] = text && (x / 4) % 7 < 5 ? static_cast<uint8_t>(rng()) : 0xF0;
      }
      uint32_t length = 0;
      EncodedFrame* e = lossless_encode(s, &length, kMethodLzo);
      surface_free(s);
      return std::make_pair(e, length);
    };
    const uint32_t frames = kSeconds * kFramesPerSecond;
    for (uint32_t i = 0; i < frames; ++i) {
      auto f = std::make_unique<rect_item>();
      f->time_ms = m.start_ms + i * (1000 / kFramesPerSecond);
      const int w = i == 0 ? kWidth : 64 + static_cast<int>(rng() % 400);
      const int h = i == 0 ? kHeight : 32 + static_cast<int>(rng() % 200);
      auto [record, length] = picture(w, h);
      f->count = 1;
      f->rects[0] = {0, 0, w, h};
      f->set_image(0, record, length);
      TrackLock(&m.track.record)->points.push_back({static_cast<int16_t>(i % kWidth), static_cast<int16_t>(i % kHeight), 0, 0, f->time_ms});
      FrameLock(&m.frame_lists)->frames.push_back(std::move(f));
    }
    m.end_ms = m.start_ms + frames * (1000 / kFramesPerSecond);
    m.save();
    return m.project_path();
  }();
  return path;
}

uint64_t peak_rss_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
  return 0;
}
uint64_t current_rss_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6));
  return 0;
}
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::vector<uint8_t> read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  in.seekg(0, std::ios::end);
  std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void BM_ReadFileBytes(benchmark::State& state) {
  const auto& path = project_file();
  read_all(path);  // generated and in the page cache before timing
  for (auto _ : state) benchmark::DoNotOptimize(read_all(path).size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

void BM_LoadProject(benchmark::State& state) {
  const auto& path = project_file();
  const double file_kb = static_cast<double>(std::filesystem::file_size(path)) / 1024;
  double peak_over_file = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ::malloc_trim(0);  // freed memory would hide what the load takes
    const uint64_t before = current_rss_kb();
    reset_peak_rss();
    state.ResumeTiming();
    auto m = std::make_unique<vistrel>();
    if (m->load(path) != 1) state.SkipWithError("load failed");
    state.PauseTiming();
    m->wait_frames_checked();
    peak_over_file = static_cast<double>(peak_rss_kb() - before) / file_kb;
    m.reset();
    state.ResumeTiming();
  }
  state.counters["peak_over_file"] = peak_over_file;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

// The open and the check of every picture after it, until the frames can be
// used.
void BM_LoadProjectChecked(benchmark::State& state) {
  const auto& path = project_file();
  for (auto _ : state) {
    auto m = std::make_unique<vistrel>();
    if (m->load(path) != 1) state.SkipWithError("load failed");
    m->wait_frames_checked();
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(path)));
}

// A plain read of the file and an open of it, turn about in each iteration;
// over_read is the open's time over the read's (goal: at most 2). The read
// goes into a buffer this process has used before, as a warm process's
// memory is: the bare cost of bringing the bytes in.
void BM_OpenOverRead(benchmark::State& state) {
  const auto& path = project_file();
  std::vector<uint8_t> buffer = read_all(path);
  auto read_into = [&] {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return size_t{0};
    std::setvbuf(f, nullptr, _IONBF, 0);
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
    return n;
  };
  std::chrono::duration<double> read_time{0}, open_time{0};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(read_into());
    const auto t1 = std::chrono::steady_clock::now();
    auto m = std::make_unique<vistrel>();
    if (m->load(path) != 1) state.SkipWithError("load failed");
    const auto t2 = std::chrono::steady_clock::now();
    m->wait_frames_checked();
    m.reset();
    read_time += t1 - t0;
    open_time += t2 - t1;
  }
  state.counters["over_read"] = open_time / read_time;
  state.counters["read_ms"] = read_time.count() * 1000 / static_cast<double>(state.iterations());
  state.counters["open_ms"] = open_time.count() * 1000 / static_cast<double>(state.iterations());
}

void BM_WriteFileBytes(benchmark::State& state) {
  const auto bytes = read_all(project_file());
  const auto out = bench_folder() / "plain.bin";
  for (auto _ : state) {
    std::FILE* f = std::fopen(out.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fflush(f);
    ::fsync(::fileno(f));  // the save syncs as well
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_SaveProject(benchmark::State& state) {
  vistrel m;
  m.load(project_file());
  m.name = "saved";
  m.folder = bench_folder().string();  // never beside a project given from outside
  for (auto _ : state)
    if (m.save() != 1) state.SkipWithError("save failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(project_file())));
}

BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProjectChecked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOverRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

}  // namespace
