// Screen Video encoding of 300 frames of 1280 x 720 screen content with
// small changes (typing, a clock, now and then a window repainted): our
// encoder against ffmpeg's flashsv encoder on the same frames. Both report
// CPU seconds (ffmpeg's as the child's user + system time), bytes and key
// frames. Both make a key frame at the same interval (ours, a frame after
// 600 frames without one); ffmpeg's result is refused when its count differs.
//   build/bench/swf/bench_screen_video --benchmark_min_time=0.1
// With ORV_BENCH_QUICK set the movie has 30 frames.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "imaging/image_surface.h"
#include "swf/screen_video_encoder.h"

namespace {

constexpr int kW = 1280, kH = 720;
const int kFrames = std::getenv("ORV_BENCH_QUICK") ? 30 : 300;

// What our encoder does on a movie whose blocks never all change at once.
int our_key_frames(int frames) { return 1 + (frames - 1) / static_cast<int>(ScreenVideoEncoder::kKeyFrameInterval + 1); }

int key_frames_of(SwfTimeline& timeline) {
  int keys = 0;
  for (int i = 0; i < timeline.frame_count(); ++i)
    for (const auto& tag : timeline.GetFrame(i).tags())
      if (auto* video = dynamic_cast<const SwfVideoFrame*>(tag.get()); video && video->key_frame()) ++keys;
  return keys;
}

// Key frames of a video file as ffprobe sees them; -1 when it cannot tell.
int ffprobe_key_frames(const std::filesystem::path& file) {
  const std::string cmd = "ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 '" +
                          file.string() + "'";
  std::FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return -1;
  int keys = 0;
  char line[64];
  while (std::fgets(line, sizeof line, pipe))
    if (line[0] == 'K') ++keys;
  return pclose(pipe) == 0 ? keys : -1;
}

struct Rect {
  int x, y, w, h;
};

// A desktop with windows and text-like rows; each step changes a little.
class ScreenSim {
 public:
  ScreenSim() : rng_(42) {
    using namespace surface_masks;
    screen_.reset(surface_create(kW, kH, 24, kDibRed, kDibGreen, kDibBlue));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) Put(x, y, 40 + y / 8, 90, 140 + x / 16);
    for (int w = 0; w < 4; ++w) Window(60 + w * 280, 50 + w * 120, 560, 380);
  }
  ImageSurface* screen() { return screen_.get(); }

  std::vector<Rect> Step(int i) {
    std::vector<Rect> dirty;
    // typing: one glyph cell a frame
    const int gx = 80 + (i * 8) % 480, gy = 120 + ((i * 8) / 480) * 14;
    Glyph(gx, gy);
    dirty.push_back({gx, gy, 8, 12});
    if (i % 10 == 0) {  // the clock
      for (int y = 700; y < 716; ++y)
        for (int x = 1200; x < 1270; ++x) Put(x, y, (x * i) & 0xFF, 200, 200);
      dirty.push_back({1200, 700, 70, 16});
    }
    if (i % 50 == 25) {  // a window repainted
      Window(300 + i % 200, 200, 300, 200);
      dirty.push_back({300 + i % 200, 200, 300, 200});
    }
    return dirty;
  }

 private:
  void Put(int x, int y, int r, int g, int b) {
    uint8_t* p = screen_->row(y) + x * 3;
    p[0] = static_cast<uint8_t>(b);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(r);
  }
  void Window(int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h && y < kH; ++y)
      for (int x = x0; x < x0 + w && x < kW; ++x) {
        const bool title = y < y0 + 22;
        const bool text = !title && (y - y0) % 14 < 10 && (rng_() % 5 == 0);
        if (title) Put(x, y, 30, 60, 160);
        else if (text) Put(x, y, 20, 20, 20);
        else Put(x, y, 250, 250, 250);
      }
  }
  void Glyph(int x0, int y0) {
    for (int y = y0; y < y0 + 12; ++y)
      for (int x = x0; x < x0 + 8; ++x) {
        const int v = rng_() % 3 == 0 ? 0 : 255;
        Put(x, y, v, v, v);
      }
  }
  Owned<ImageSurface> screen_;
  std::mt19937 rng_;
};

Owned<ImageSurface> Cut(const ImageSurface* s, const Rect& r) {
  using namespace surface_masks;
  Owned<ImageSurface> part(surface_create(r.w, r.h, 24, kDibRed, kDibGreen, kDibBlue));
  for (int y = 0; y < r.h; ++y) std::memcpy(part->row(y), s->row(r.y + y) + r.x * 3, size_t(r.w) * 3);
  return part;
}

void BM_OurScreenVideo(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  double bytes = 0, keys = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ScreenSim sim;
    ResetCharacterIds();
    SwfTimeline timeline;
    timeline.frame_rate = 10;
    ScreenVideoEncoder enc;
    state.ResumeTiming();
    enc.Init(kW, kH, block, block);
    for (int i = 0; i < kFrames; ++i) {
      SwfFrame& frame = timeline.GetFrame(i);
      if (i == 0) {
        enc.AddToFrame(frame, &timeline);
        enc.BlitBlock(frame, sim.screen(), 0, 0);
      } else {
        state.PauseTiming();
        std::vector<Owned<ImageSurface>> parts;
        std::vector<Rect> rects = sim.Step(i);
        for (const Rect& r : rects) parts.push_back(Cut(sim.screen(), r));
        state.ResumeTiming();
        for (size_t k = 0; k < rects.size(); ++k) enc.BlitBlock(frame, parts[k].get(), rects[k].x, rects[k].y);
      }
      enc.EncodeFrame(frame);
    }
    enc.Finish();
    state.PauseTiming();
    keys = key_frames_of(timeline);
    const auto path = std::filesystem::temp_directory_path() / "orv_bench_video.swf";
    timeline.SaveToFile(path);
    bytes = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.counters["bytes"] = bytes;
  state.counters["key_frames"] = keys;
  if (keys != our_key_frames(kFrames)) state.SkipWithError("key frames other than the encoder's interval");
}
BENCHMARK(BM_OurScreenVideo)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_FfmpegFlashsv(benchmark::State& state) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
    state.SkipWithError("ffmpeg not installed");
    return;
  }
  const auto out = std::filesystem::temp_directory_path() / "orv_bench_flashsv.flv";
  double bytes = 0, keys = 0;
  // ffmpeg makes a key frame once gop-size frames passed since the last one
  const std::string gop = std::to_string(ScreenVideoEncoder::kKeyFrameInterval + 1);
  for (auto _ : state) {
    ScreenSim sim;
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    const std::string cmd = "ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s 1280x720 -r 10 -i - -c:v flashsv -g " +
                            gop + " '" + out.string() + "'";
    std::FILE* pipe = popen(cmd.c_str(), "w");
    for (int i = 0; i < kFrames; ++i) {
      if (i > 0) sim.Step(i);
      for (int y = 0; y < kH; ++y) std::fwrite(sim.screen()->row(y), 1, kW * 3, pipe);
    }
    pclose(pipe);
    getrusage(RUSAGE_CHILDREN, &after);
    auto secs = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    const double cpu = secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
    state.SetIterationTime(cpu);
    bytes = static_cast<double>(std::filesystem::file_size(out));
    state.PauseTiming();
    keys = ffprobe_key_frames(out);
    state.ResumeTiming();
  }
  std::filesystem::remove(out);
  state.counters["bytes"] = bytes;
  state.counters["key_frames"] = keys;
  if (keys != our_key_frames(kFrames)) state.SkipWithError("ffmpeg's key frames differ from ours");
}
BENCHMARK(BM_FfmpegFlashsv)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
