// The AVI writer and the AVI export: header bytes derived from the AVI and
// OpenDML definitions, and files read back by ffprobe and ffmpeg (streams,
// frame count, rate, decoded pictures and sound), failures and cancels.
#include <gtest/gtest.h>

#include <QImage>

#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <random>

#include "export/avi_export.h"
#include "items/image_cache.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "movie/cursor_image.h"
#include "platform/progress_sink.h"
#include "swf_writer_fixture.h"
#include "test_support.h"

using namespace exporttest;
namespace video = platform::video;

namespace {

// Little-endian bytes for the expected files.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& cc(const char* s) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(s[i]));
    return *this;
  }
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& u16(uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
    return *this;
  }
  Bytes& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
};

std::string Q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

std::string Probe(const std::filesystem::path& file, const std::string& what) {
  std::string out;
  testsupport::run("ffprobe -v error " + what + " -of default=noprint_wrappers=1 " + Q(file), &out);
  return out;
}

// The decoded frames as bgr24, one vector a frame.
std::vector<std::vector<uint8_t>> DecodeFrames(const std::filesystem::path& file, int w, int h,
                                               const testsupport::TempDir& dir) {
  const auto raw = dir / "frames.raw";
  EXPECT_EQ(testsupport::run("ffmpeg -v error -y -i " + Q(file) + " -f rawvideo -pix_fmt bgr24 " + Q(raw)), 0);
  const std::vector<uint8_t> all = testsupport::read_file(raw);
  const size_t size = size_t(w) * h * 3;
  std::vector<std::vector<uint8_t>> frames;
  for (size_t at = 0; at + size <= all.size(); at += size) frames.emplace_back(all.begin() + at, all.begin() + at + size);
  return frames;
}

std::vector<uint8_t> Bgr(const Picture& p) {
  std::vector<uint8_t> out;
  out.reserve(p.pixels.size() * 3);
  for (uint32_t v : p.pixels) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v >> 16));
  }
  return out;
}

// Screen-like pictures that JPEG keeps close: soft gradients and panels.
Picture Screen(int w, int h, int seed) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t r = uint32_t((x * 255 / w + seed * 40) & 0xFF), g = uint32_t(y * 255 / h);
      const uint32_t b = ((x / 16 + y / 16 + seed) & 1) ? 200 : 60;
      p.at(x, y) = r << 16 | g << 8 | b;
    }
  return p;
}

void WriteWav(const std::filesystem::path& path, uint16_t channels, uint32_t rate, uint16_t bits,
              const std::vector<uint8_t>& data, int block_align = -1) {
  Bytes w;
  if (block_align < 0) block_align = channels * bits / 8;
  w.cc("RIFF").u32(uint32_t(36 + data.size())).cc("WAVE").cc("fmt ").u32(16).u16(1).u16(channels).u32(rate);
  w.u32(rate * uint32_t(block_align)).u16(uint16_t(block_align)).u16(bits).cc("data").u32(uint32_t(data.size())).raw(data);
  testsupport::write_file(path, w.b);
}

sound_object* AddSyncSound(vistrel& movie, const std::string& name, uint32_t start) {
  auto sound = std::make_unique<sound_object>(start, start + 1000);
  sound->wav_name = name;
  sound->locked = 1;
  sound_object* raw = sound.get();
  movie.objects.append_object(ObjectPtr(sound.release()));
  return raw;
}

AviExportSettings Uncompressed(const std::filesystem::path& path, const vistrel& movie) {
  AviExportSettings s;
  s.path = path;
  s.project = &movie;
  s.largest_width = 4096;
  s.largest_height = 4096;
  return s;
}

class CancelAt : public NullProgressSink {
 public:
  explicit CancelAt(int pos) : pos_(pos) {}
  void SetPos(int32_t p) override {
    if (p >= pos_) cancelled_ = true;
  }
  bool IsCancelled() const override { return cancelled_; }

 private:
  int pos_;
  bool cancelled_ = false;
};

// Names of the folder's entries.
std::vector<std::string> Entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// A 5 x 2 picture of two frames, uncompressed: every header field as the
// AVI definition places it, rows bottom-up and padded to 4 bytes, "idx1"
// offsets counted from the "movi" mark.
TEST(AviWriter, HeaderBytesOfAPlainFile) {
  testsupport::TempDir dir;
  AviWriter writer;
  ASSERT_TRUE(writer.Open(dir / "a.avi", video::FrameFormat::rgb24(5, 2), video::kNoCompressor,
                          video::kNoCompressor, 10000));
  std::vector<uint8_t> frame0(32), frame1(32);
  for (int i = 0; i < 15; ++i) {
    frame0[i] = uint8_t(i + 1);         // top row
    frame0[16 + i] = uint8_t(100 + i);  // bottom row
    frame1[i] = frame1[16 + i] = uint8_t(200 + i);
  }
  ASSERT_TRUE(writer.WriteFrame({frame0.data(), 16, 5, 2}));
  ASSERT_TRUE(writer.WriteFrame({frame1.data(), 16, 5, 2}));
  ASSERT_TRUE(writer.Close());

  auto dib_rows = [](const std::vector<uint8_t>& top_down) {
    std::vector<uint8_t> out(top_down.begin() + 16, top_down.end());
    out.insert(out.end(), top_down.begin(), top_down.begin() + 16);
    return out;
  };
  Bytes e;
  e.cc("RIFF").u32(4732).cc("AVI ");
  e.cc("LIST").u32(4588).cc("hdrl");
  // MainAVIHeader: 100000 us a frame, 320 bytes a second (32 x 10), no
  // padding, AVIF_HASINDEX, 2 frames, 0 initial, 1 stream, buffer 32, 5 x 2.
  e.cc("avih").u32(56).u32(100000).u32(320).u32(0).u32(0x10).u32(2).u32(0).u32(1).u32(32).u32(5).u32(2).zeros(16);
  e.cc("LIST").u32(4244).cc("strl");
  // AVISTREAMHEADER: vids, no handler, scale 1 rate 10, length 2, buffer 32,
  // quality -1, sample size 0, frame 0,0,5,2.
  e.cc("strh").u32(56).cc("vids").u32(0).u32(0).u16(0).u16(0).u32(0).u32(1).u32(10).u32(0).u32(2).u32(32);
  e.u32(0xFFFFFFFF).u32(0).u16(0).u16(0).u16(5).u16(2);
  // BITMAPINFOHEADER: 24 bits, BI_RGB, 2 rows of 16 bytes.
  e.cc("strf").u32(40).u32(40).u32(5).u32(2).u16(1).u16(24).u32(0).u32(32).zeros(16);
  // Room for an OpenDML super index of 256 entries.
  e.cc("JUNK").u32(24 + 16 * 256).zeros(24 + 16 * 256);
  e.cc("LIST").u32(260).cc("odml").cc("dmlh").u32(248).u32(2).zeros(244);
  e.cc("LIST").u32(84).cc("movi");
  e.cc("00db").u32(32).raw(dib_rows(frame0));
  e.cc("00db").u32(32).raw(dib_rows(frame1));
  e.cc("idx1").u32(32).cc("00db").u32(0x10).u32(4).u32(32).cc("00db").u32(0x10).u32(44).u32(32);
  EXPECT_EQ(testsupport::read_file(dir / "a.avi"), e.b);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"a.avi"});
}

// The sound stream's header: scale = block align, rate = samples a second x
// block align, sample size = block align; a 4000-byte stereo 16-bit sound
// is 1000 samples; the format is the 18-byte WAVEFORMATEX.
TEST(AviWriter, SoundStreamHeader) {
  testsupport::TempDir dir;
  WriteWav(dir / "s.wav", 2, 8000, 16, std::vector<uint8_t>(4000, 7));
  AviWriter writer;
  ASSERT_TRUE(writer.Open(dir / "a.avi", video::FrameFormat::rgb24(4, 2), video::kNoCompressor,
                          video::kNoCompressor, 10000));
  ASSERT_TRUE(writer.AddAudio(dir / "s.wav", 0));
  ASSERT_TRUE(writer.Close());
  const std::vector<uint8_t> file = testsupport::read_file(dir / "a.avi");
  // The second "strl" follows the first (8 + 4 + 64 + 48 + 4128 bytes on).
  const size_t strl = 12 + 8 + 4 + 64 + 4244 + 8;
  Bytes e;
  e.cc("LIST").u32(4 + 64 + 8 + 18 + 8 + 4120).cc("strl");
  e.cc("strh").u32(56).cc("auds").u32(0).u32(0).u16(0).u16(0).u32(0).u32(4).u32(32000).u32(0).u32(1000).u32(4000);
  e.u32(0xFFFFFFFF).u32(4).zeros(8);
  e.cc("strf").u32(18).u16(1).u16(2).u32(8000).u32(32000).u16(4).u16(16).u16(0);
  ASSERT_GE(file.size(), strl + e.b.size());
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + long(strl), file.begin() + long(strl + e.b.size())), e.b);
  EXPECT_NE(Probe(dir / "a.avi", "-show_entries stream=codec_name,channels,sample_rate").find("pcm_s16le"),
            std::string::npos);
}

TEST(AviExport, OutputSize) {
  struct Case {
    int cap_w, cap_h, largest_w, largest_h;
    uint8_t w4, h4;
    uint32_t handler;
    AviFrameSize want;
  } cases[] = {
      // fitted with the aspect kept: 640 / 1000 x 700 = 448
      {1000, 700, 640, 480, 0, 0, 0, {640, 448, true}},
      {700, 1000, 640, 480, 0, 0, 0, {336, 480, true}},
      // Cinepak rounds both sides down to multiples of 4
      {641, 479, 4096, 4096, 0, 0, 0x64697663, {640, 476, false}},
      {641, 479, 4096, 4096, 1, 0, 0, {640, 479, false}},
      {641, 479, 4096, 4096, 0, 1, 0, {641, 476, false}},
      {3, 3, 4096, 4096, 1, 0, 0, {0, 0, false}},
  };
  for (const Case& c : cases) {
    AviExportSettings s;
    s.largest_width = c.largest_w;
    s.largest_height = c.largest_h;
    s.width_multiple_of_4 = c.w4;
    s.height_multiple_of_4 = c.h4;
    if (c.handler) {
      s.compressor_type = video::kCompressorType;
      s.compressor_handler = c.handler;
    }
    const AviFrameSize got = AviOutputSize(c.cap_w, c.cap_h, s);
    EXPECT_EQ(got.width, c.want.width) << c.cap_w << "x" << c.cap_h;
    EXPECT_EQ(got.height, c.want.height) << c.cap_w << "x" << c.cap_h;
    EXPECT_EQ(got.scaled, c.want.scaled) << c.cap_w << "x" << c.cap_h;
  }
}

// Three recorded frames: ffmpeg reads 10 frames a second of the right size,
// and every decoded frame is the project's picture before its slot's time
// (the first frame from the first slot on), byte for byte.
TEST(AviExport, UncompressedFramesEqualTheProject) {
  ORV_REQUIRE_TOOL("ffprobe");
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  std::mt19937 rng(7);
  const int w = 37, h = 21;  // rows that need padding
  const uint32_t start = 50000;
  auto movie = MakeMovie(w, h, start);
  AddFrame(*movie, start, {{{0, 0, w, h}, Noise(w, h, rng)}});
  AddFrame(*movie, start + 1000, {{{3, 4, 13, 10}, Noise(10, 6, rng)}});
  AddFrame(*movie, start + 1450, {{{20, 2, 37, 21}, Noise(17, 19, rng)}, {{0, 15, 5, 21}, Noise(5, 6, rng)}});
  const auto path = dir / "m.avi";
  testsupport::RecordingMessages messages;
  ASSERT_TRUE(ExportAviFile(Uncompressed(path, *movie)));
  EXPECT_TRUE(messages.boxes().empty());

  const std::string info = Probe(path, "-count_frames -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames");
  EXPECT_NE(info.find("codec_name=rawvideo"), std::string::npos) << info;
  EXPECT_NE(info.find("width=37"), std::string::npos) << info;
  EXPECT_NE(info.find("height=21"), std::string::npos) << info;
  EXPECT_NE(info.find("r_frame_rate=10/1"), std::string::npos) << info;
  // frames 0 to 14: the last recorded frame (+1450) falls into frame 14
  EXPECT_NE(info.find("nb_read_frames=15"), std::string::npos) << info;

  // Each frame shows the project as it stands at the frame's last moment.
  const auto frames = DecodeFrames(path, w, h, dir);
  ASSERT_EQ(frames.size(), 15u);
  for (size_t k = 0; k < frames.size(); ++k)
    EXPECT_EQ(frames[k], Bgr(ProjectPictureAt(*movie, start + uint32_t(k) * 100 + 99))) << "frame " << k;
}

TEST(AviExport, OpeningSlotsAndTheProjectEnd) {
  ORV_REQUIRE_TOOL("ffprobe");
  testsupport::TempDir dir;
  std::mt19937 rng(3);
  auto movie = MakeMovie(8, 8, 1000);
  // a first frame 250 ms in: three opening frames of it
  AddFrame(*movie, 1250, {{{0, 0, 8, 8}, Noise(8, 8, rng)}});
  ASSERT_TRUE(ExportAviFile(Uncompressed(dir / "a.avi", *movie)));
  EXPECT_NE(Probe(dir / "a.avi", "-count_frames -show_entries stream=nb_read_frames").find("nb_read_frames=3"),
            std::string::npos);
  // the pointer, objects and sound go on to the end of the project; past
  // the last thing the project holds the still picture lasts at most a
  // minute, so an end time from a damaged file cannot fill the disk
  auto* note = new rect_object(1000, 2000);
  movie->objects.append_object(ObjectPtr(note));
  struct Case {
    uint32_t object_end, project_end;
    const char* frames;
  } cases[] = {{3000, 3000, "nb_read_frames=21"}, {2000, 3000, "nb_read_frames=21"},
               {3000, 0xFFFFFFFF, "nb_read_frames=621"}, {0xFFFFFFFF, 2500, "nb_read_frames=16"},
               // both damaged: the still end after what the project holds
               {0xFFFFFFFF, 0xFFFFFFFF, "nb_read_frames=603"}};
  for (const Case& c : cases) {
    note->end_ms = c.object_end;
    movie->end_ms = c.project_end;
    AviExportSettings s = Uncompressed(dir / "b.avi", *movie);
    // Stops a runaway export long before it writes much.
    struct Checks final : NullProgressSink {
      mutable int left = 2000;
      bool IsCancelled() const override { return --left < 0; }
    } checks;
    s.sink = &checks;
    ASSERT_TRUE(ExportAviFile(s)) << c.project_end;
    EXPECT_NE(Probe(dir / "b.avi", "-count_frames -show_entries stream=nb_read_frames").find(c.frames),
              std::string::npos)
        << c.object_end << " " << c.project_end;
  }
  movie->objects.delete_all();
  movie->end_ms = 3000;
  ASSERT_TRUE(ExportAviFile(Uncompressed(dir / "b.avi", *movie)));
  EXPECT_NE(Probe(dir / "b.avi", "-count_frames -show_entries stream=nb_read_frames").find("nb_read_frames=21"),
            std::string::npos);
  // The writer stores no frame past its longest movie, whatever the project
  // says (here lowered to 10 frames): a message, and the old file stays.
  {
    testsupport::RecordingMessages messages;
    AviExportSettings s = Uncompressed(dir / "b.avi", *movie);
    s.frame_limit_for_tests = 10;
    const auto before = testsupport::read_file(dir / "b.avi");
    EXPECT_FALSE(ExportAviFile(s));
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_NE(messages.boxes()[0].find("\"" + (dir / "b.avi").string() +
                                       "\" could not be written: The movie would run longer than 24 hours."),
              std::string::npos)
        << messages.boxes()[0];
    EXPECT_EQ(testsupport::read_file(dir / "b.avi"), before);
  }
  // no recorded frame: a valid file with an empty video stream
  auto empty = MakeMovie(8, 8, 1000);
  ASSERT_TRUE(ExportAviFile(Uncompressed(dir / "c.avi", *empty)));
  EXPECT_NE(Probe(dir / "c.avi", "-show_entries stream=codec_name").find("rawvideo"), std::string::npos);
}

// A recorded frame whose time a damaged file put far after the project's
// end is not walked up to: a small project read from its file writes a
// small file, up to the project's end as an undamaged one does.
TEST(AviExport, AFrameTimeFromADamagedFileIsNotWalkedTo) {
  ORV_REQUIRE_TOOL("ffprobe");
  testsupport::TempDir dir;
  testsupport::RecordingMessages quiet;
  std::mt19937 rng(5);
  struct Case {
    uint32_t damaged_time;
    const char* frames;
  } cases[] = {{0xFFFFFFFF, "nb_read_frames=21"}, {0x80000000, "nb_read_frames=21"}, {1800, "nb_read_frames=21"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damaged_time);
    auto written = MakeMovie(8, 8, 1000);
    written->folder = dir.path().string();
    written->name = "damaged";
    AddFrame(*written, 1000, {{{0, 0, 8, 8}, Noise(8, 8, rng)}});
    AddFrame(*written, 1500, {{{0, 0, 8, 8}, Noise(8, 8, rng)}});
    AddFrame(*written, c.damaged_time, {{{0, 4, 8, 8}, Noise(8, 4, rng)}});
    written->end_ms = 3000;
    ASSERT_EQ(written->save(), 1);
    vistrel movie;
    ASSERT_EQ(movie.load(dir / "damaged.mvq"), 1);
    AviExportSettings s = Uncompressed(dir / "d.avi", movie);
    // Stops a runaway export long before it writes much.
    struct Checks final : NullProgressSink {
      mutable int left = 2000;
      bool IsCancelled() const override { return --left < 0; }
    } checks;
    s.sink = &checks;
    ASSERT_TRUE(ExportAviFile(s));
    EXPECT_LT(std::filesystem::file_size(dir / "d.avi"), 64u << 10);
    EXPECT_NE(Probe(dir / "d.avi", "-count_frames -show_entries stream=nb_read_frames").find(c.frames),
              std::string::npos);
  }
}

TEST(AviExport, MotionJpegIsCloseToTheProject) {
  ORV_REQUIRE_TOOL("ffprobe");
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  const int w = 64, h = 48;
  auto movie = MakeMovie(w, h, 0);
  AddFrame(*movie, 0, {{{0, 0, w, h}, Screen(w, h, 0)}});
  AddFrame(*movie, 300, {{{0, 0, w, h}, Screen(w, h, 1)}});
  AviExportSettings s = Uncompressed(dir / "j.avi", *movie);
  s.compressor_type = video::kCompressorType;
  s.compressor_handler = video::kMotionJpeg;
  s.quality = 95;
  ASSERT_TRUE(ExportAviFile(s));
  const std::string info = Probe(dir / "j.avi", "-count_frames -show_entries stream=codec_name,r_frame_rate,nb_read_frames");
  EXPECT_NE(info.find("codec_name=mjpeg"), std::string::npos) << info;
  EXPECT_NE(info.find("r_frame_rate=10/1"), std::string::npos) << info;
  EXPECT_NE(info.find("nb_read_frames=4"), std::string::npos) << info;
  const auto frames = DecodeFrames(dir / "j.avi", w, h, dir);
  ASSERT_EQ(frames.size(), 4u);
  for (size_t k = 0; k < frames.size(); ++k) {
    const auto want = Bgr(ProjectPictureAt(*movie, uint32_t(k) * 100 + 99));
    double diff = 0;
    for (size_t i = 0; i < want.size(); ++i) diff += std::abs(int(frames[k][i]) - int(want[i]));
    EXPECT_LT(diff / want.size(), 4.0) << "frame " << k;
  }
}

// The synchronised sound starts where its object starts: silence first,
// then the file's samples; ffmpeg reads the format and every byte back.
TEST(AviExport, SoundTrackInStep) {
  ORV_REQUIRE_TOOL("ffprobe");
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  std::mt19937 rng(5);
  auto movie = MakeMovie(16, 16, 10000);
  movie->folder = dir.path().string();
  AddFrame(*movie, 10000, {{{0, 0, 16, 16}, Noise(16, 16, rng)}});
  AddFrame(*movie, 12000, {{{0, 0, 16, 16}, Noise(16, 16, rng)}});
  std::vector<uint8_t> samples(8000 * 4);  // one second, stereo 16-bit
  for (auto& b : samples) b = uint8_t(rng() | 1);
  WriteWav(dir / "voice.wav", 2, 8000, 16, samples);
  AddSyncSound(*movie, "voice.wav", 10500);
  AviExportSettings s = Uncompressed(dir / "s.avi", *movie);
  s.sound = 1;
  ASSERT_TRUE(ExportAviFile(s));
  const std::string info = Probe(dir / "s.avi", "-select_streams a -show_entries stream=codec_name,channels,sample_rate");
  EXPECT_NE(info.find("codec_name=pcm_s16le"), std::string::npos) << info;
  EXPECT_NE(info.find("channels=2"), std::string::npos) << info;
  EXPECT_NE(info.find("sample_rate=8000"), std::string::npos) << info;
  ASSERT_EQ(testsupport::run("ffmpeg -v error -y -i " + Q(dir / "s.avi") + " -map 0:a -c:a pcm_s16le -f wav " +
                             Q(dir / "out.wav")),
            0);
  if (testsupport::have_tool("sox")) {
    std::string rate, channels, samples_count;
    testsupport::run("sox --i -r " + Q(dir / "out.wav"), &rate);
    testsupport::run("sox --i -c " + Q(dir / "out.wav"), &channels);
    testsupport::run("sox --i -s " + Q(dir / "out.wav"), &samples_count);
    EXPECT_EQ(std::stoi(rate), 8000);
    EXPECT_EQ(std::stoi(channels), 2);
    EXPECT_EQ(std::stoi(samples_count), 12000);  // half a second of silence and the second
  }
  ASSERT_EQ(testsupport::run("ffmpeg -v error -y -i " + Q(dir / "s.avi") + " -map 0:a -f s16le " + Q(dir / "out.raw")), 0);
  const auto pcm = testsupport::read_file(dir / "out.raw");
  ASSERT_EQ(pcm.size(), 4000u * 4 + samples.size());
  EXPECT_EQ(std::vector<uint8_t>(pcm.begin(), pcm.begin() + 16000), std::vector<uint8_t>(16000, 0));
  EXPECT_EQ(std::vector<uint8_t>(pcm.begin() + 16000, pcm.end()), samples);
}

// A sound file the writer cannot use leaves the sound out, not the video.
TEST(AviExport, UnusableSoundFiles) {
  testsupport::TempDir dir;
  std::mt19937 rng(9);
  auto movie = MakeMovie(8, 8, 0);
  movie->folder = dir.path().string();
  AddFrame(*movie, 0, {{{0, 0, 8, 8}, Noise(8, 8, rng)}});
  AddSyncSound(*movie, "bad.wav", 0);
  AviExportSettings s = Uncompressed(dir / "a.avi", *movie);
  s.sound = 1;
  for (int kind = 0; kind < 3; ++kind) {
    if (kind == 0) WriteWav(dir / "bad.wav", 2, 8000, 16, std::vector<uint8_t>(400), 0);  // block align 0
    if (kind == 1) {
      Bytes b;  // a data chunk that claims 1 GB
      b.cc("RIFF").u32(100).cc("WAVE").cc("fmt ").u32(16).u16(1).u16(1).u32(8000).u32(16000).u16(2).u16(16);
      b.cc("data").u32(1u << 30).zeros(10);
      testsupport::write_file(dir / "bad.wav", b.b);
    }
    if (kind == 2) std::filesystem::remove(dir / "bad.wav");
    testsupport::RecordingMessages messages;
    ASSERT_TRUE(ExportAviFile(s)) << kind;
    const std::string streams = Probe(dir / "a.avi", "-show_entries stream=codec_type");
    EXPECT_NE(streams.find("video"), std::string::npos) << kind;
    if (kind == 1) {
      EXPECT_NE(streams.find("audio"), std::string::npos) << "the samples that are there";
    } else {
      EXPECT_EQ(streams.find("audio"), std::string::npos) << kind;
      EXPECT_FALSE(messages.logs().empty()) << kind;
    }
  }
}

// The pointer moves from its point towards the next one and is drawn at
// the slot's interpolated position.
TEST(AviExport, PointerIsInterpolated) {
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  const int w = 200, h = 40;
  auto movie = MakeMovie(w, h, 0);
  AddFrame(*movie, 0, {{{0, 0, w, h}, Flat(w, h, 0xFFFFFF)}});
  AddFrame(*movie, 1000, {{{0, 0, 1, 1}, Flat(1, 1, 0xFFFFFF)}});
  // a 4 x 4 red pointer with its hot spot at the top left
  std::vector<uint32_t> red(16, 0xFFFF0000);
  CursorHandle shape = make_cursor(4, 4, 0, 0, red, false);
  {
    TrackLock track(&movie->track.record);
    cursor_entry& entry = track->cursors[0];
    entry.image = cursor_iconinfo_to_bitmap(*shape);
    entry.hot_x = entry.hot_y = 0;
    track->cursor_count = 1;
    track->points = {track_point{10, 20, 0, TRACK_MOVE, 0}, track_point{110, 20, 0, TRACK_MOVE, 1000}};
  }
  // The editor hides the pointer; the export's own box alone decides.
  movie->track.show_pointer = 0;
  AviExportSettings s = Uncompressed(dir / "p.avi", *movie);
  s.pointer = 1;
  ASSERT_TRUE(ExportAviFile(s));
  const auto frames = DecodeFrames(dir / "p.avi", w, h, dir);
  ASSERT_EQ(frames.size(), 11u);
  for (int k : {0, 5, 10}) {
    const int x = 10 + 10 * k;
    const uint8_t* at = &frames[size_t(k)][(size_t(21) * w + x + 1) * 3];
    EXPECT_EQ(at[2], 255) << k;  // red
    EXPECT_EQ(at[1], 0) << k;
    const uint8_t* before = &frames[size_t(k)][(size_t(21) * w + x - 1) * 3];
    EXPECT_EQ(before[1], 255) << "white left of the pointer, frame " << k;
  }
  // without the flag, no pointer
  s.pointer = 0;
  ASSERT_TRUE(ExportAviFile(s));
  const auto plain = DecodeFrames(dir / "p.avi", w, h, dir);
  EXPECT_EQ(plain[5][(size_t(21) * w + 61) * 3 + 1], 255);
}

// Past the size of one RIFF the file goes on in AVIX RIFFs with OpenDML
// indexes; ffprobe counts every frame and the last picture is intact.
TEST(AviExport, OpenDmlAcrossRiffs) {
  ORV_REQUIRE_TOOL("ffprobe");
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  std::mt19937 rng(11);
  const int w = 160, h = 120;  // 57600 bytes a frame
  auto movie = MakeMovie(w, h, 0);
  movie->folder = dir.path().string();
  for (int f = 0; f < 8; ++f) AddFrame(*movie, uint32_t(f) * 1000, {{{0, 0, w, h}, Noise(w, h, rng)}});
  std::vector<uint8_t> samples(8000 * 2 * 8);
  for (auto& b : samples) b = uint8_t(rng());
  WriteWav(dir / "s.wav", 1, 8000, 16, samples);
  AddSyncSound(*movie, "s.wav", 0);
  AviExportSettings s = Uncompressed(dir / "big.avi", *movie);
  s.sound = 1;
  s.riff_limit_for_tests = 1 << 20;
  ASSERT_TRUE(ExportAviFile(s));
  const std::vector<uint8_t> file = testsupport::read_file(dir / "big.avi");
  int avix = 0;
  for (size_t i = 0; i + 4 <= file.size(); ++i) avix += std::memcmp(&file[i], "AVIX", 4) == 0;
  EXPECT_GE(avix, 3);
  EXPECT_NE(std::search(file.begin(), file.end(), "indx", "indx" + 4), file.end());
  std::string warnings;
  testsupport::run("ffmpeg -v warning -i " + Q(dir / "big.avi") + " -f null - 2>&1 | grep -v 'Guessed Channel Layout'",
                   &warnings);
  EXPECT_EQ(warnings, "");
  const std::string info = Probe(dir / "big.avi", "-select_streams v -count_frames -show_entries stream=nb_read_frames");
  EXPECT_NE(info.find("nb_read_frames=71"), std::string::npos) << info;
  const auto frames = DecodeFrames(dir / "big.avi", w, h, dir);
  ASSERT_EQ(frames.size(), 71u);
  EXPECT_EQ(frames.back(), Bgr(ProjectPictureAt(*movie, 7000)));
  ASSERT_EQ(testsupport::run("ffmpeg -v error -y -i " + Q(dir / "big.avi") + " -map 0:a -f s16le " + Q(dir / "a.raw")), 0);
  EXPECT_EQ(testsupport::read_file(dir / "a.raw"), samples);
}

// A failed write (the file size limit) and a cancel leave the target as it
// was and no temporary file; only the failure is reported.
TEST(AviExport, FailureAndCancelLeaveNothing) {
  testsupport::TempDir dir;
  std::mt19937 rng(13);
  auto movie = MakeMovie(100, 100, 0);
  for (int f = 0; f < 5; ++f) AddFrame(*movie, uint32_t(f) * 500, {{{0, 0, 100, 100}, Noise(100, 100, rng)}});
  const auto target = dir / "out.avi";
  testsupport::write_file(target, {1, 2, 3});

  {
    testsupport::RecordingMessages messages;
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 200000;  // a few frames of the 30000-byte ones
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = ExportAviFile(Uncompressed(target, *movie));
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    ASSERT_EQ(messages.boxes().size(), 1u);
    // The message names the file and the system's reason.
    EXPECT_NE(messages.boxes()[0].find("\"" + target.string() + "\" could not be written: File too large"),
              std::string::npos)
        << messages.boxes()[0];
  }
  EXPECT_EQ(testsupport::read_file(target), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.avi"});

  {
    testsupport::RecordingMessages messages;
    CancelAt sink(1);
    AviExportSettings s = Uncompressed(target, *movie);
    s.sink = &sink;
    EXPECT_FALSE(ExportAviFile(s));
    EXPECT_TRUE(messages.boxes().empty());
  }
  EXPECT_EQ(testsupport::read_file(target), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.avi"});

  {
    testsupport::RecordingMessages messages;
    EXPECT_FALSE(ExportAviFile(Uncompressed(dir / "no such folder" / "x.avi", *movie)));
    EXPECT_EQ(messages.boxes().size(), 1u);
  }
  // nothing is done without a project or a largest size
  AviExportSettings none = Uncompressed(dir / "y.avi", *movie);
  none.largest_width = 0;
  EXPECT_FALSE(ExportAviFile(none));
  EXPECT_FALSE(std::filesystem::exists(dir / "y.avi"));
}

// An encoder limit below the capture scales the whole picture down rather
// than cutting off its right and bottom.
TEST(AviExport, LargestSizeScalesThePicture) {
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  const int w = 80, h = 40;
  Picture halves(w, h, 0x0000FF);
  for (int y = 0; y < h; ++y)
    for (int x = w / 2; x < w; ++x) halves.at(x, y) = 0xFF0000;
  auto movie = MakeMovie(w, h, 0);
  AddFrame(*movie, 0, {{{0, 0, w, h}, halves}});
  AviExportSettings s = Uncompressed(dir / "s.avi", *movie);
  s.largest_width = 40;
  s.largest_height = 40;
  ASSERT_TRUE(ExportAviFile(s));
  const auto frames = DecodeFrames(dir / "s.avi", 40, 20, dir);
  ASSERT_EQ(frames.size(), 1u);
  const uint8_t* left = &frames[0][(10 * 40 + 5) * 3];
  const uint8_t* right = &frames[0][(10 * 40 + 35) * 3];
  EXPECT_GE(left[0], 250);  // blue half still on the left
  EXPECT_LE(left[2], 5);
  EXPECT_GE(right[2], 250);  // and the red half on the right
  EXPECT_LE(right[0], 5);
}

// Objects are drawn as the editor shows them: at their time, the first of
// the list on top, hidden ones left out, placed relative to the capture.
TEST(AviExport, ObjectsStackAsInTheEditor) {
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  const int w = 60, h = 40;
  auto movie = MakeMovie(w, h, 0);
  movie->capture_rect = movie->canvas_rect = {100, 50, 100 + w, 50 + h};
  AddFrame(*movie, 0, {{{100, 50, 100 + w, 50 + h}, Flat(w, h, 0xFFFFFF)}});
  AddFrame(*movie, 900, {{{100, 50, 101, 51}, Flat(1, 1, 0xFFFFFF)}});
  auto add_rect = [&](int l, int t, int r, int b, uint32_t colour, uint32_t end, bool visible) {
    auto o = std::make_unique<rect_object>(0, end);
    o->x1 = l;
    o->y1 = t;
    o->x2 = r;
    o->y2 = b;
    o->fill_color = colour;
    o->line_color = NO_COLOR;
    o->line_width = 0;
    o->visible = visible ? 1 : 0;
    movie->objects.append_object(ObjectPtr(o.release()));
  };
  add_rect(110, 60, 130, 80, make_colour_word(0x0000FF, 255), 500, true);   // red, on top, until 0.5 s
  add_rect(120, 60, 150, 80, make_colour_word(0xFF0000, 255), 2000, true);  // blue below it
  add_rect(100, 82, 160, 90, make_colour_word(0x00FF00, 255), 2000, false); // hidden green
  ASSERT_TRUE(ExportAviFile(Uncompressed(dir / "o.avi", *movie)));
  const auto frames = DecodeFrames(dir / "o.avi", w, h, dir);
  ASSERT_EQ(frames.size(), 10u);
  auto pixel = [&](size_t k, int x, int y) {
    const uint8_t* p = &frames[k][(size_t(y) * w + x) * 3];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  EXPECT_EQ(pixel(2, 25, 20), 0xFF0000u);  // the overlap shows the first object
  EXPECT_EQ(pixel(2, 40, 20), 0x0000FFu);
  EXPECT_EQ(pixel(2, 15, 20), 0xFF0000u);
  EXPECT_EQ(pixel(2, 30, 36), 0xFFFFFFu);  // the hidden one is not drawn
  EXPECT_EQ(pixel(8, 25, 20), 0x0000FFu);  // after its end only the lower one
  EXPECT_EQ(pixel(8, 15, 20), 0xFFFFFFu);
}
// Shapes a damaged file made huge, with lines as wide as a stored width
// goes, draw as the picture can show them: the line covers the picture, or,
// where its inside is wider than the picture, the fill shows.
TEST(AviExport, ShapesFromADamagedFileDrawAsThePictureShowsThem) {
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  testsupport::RecordingMessages quiet;
  const int w = 24, h = 16;
  struct Case {
    int32_t half_size, line_width;
    uint32_t shown;
  } cases[] = {{100000000, 0x7FFFFFF0, 0xFF0000}, {1000000, 0x7FFFFFFF, 0xFF0000}, {1000000, 1000000, 0x00FF00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line_width);
    auto written = MakeMovie(w, h, 0);
    written->folder = dir.path().string();
    written->name = "huge";
    AddFrame(*written, 0, {{{0, 0, w, h}, Flat(w, h, 0xFFFFFF)}});
    auto ellipse = std::make_unique<ellipse_object>(0, 300);
    ellipse->x1 = w / 2 - c.half_size;
    ellipse->y1 = h / 2 - c.half_size;
    ellipse->x2 = w / 2 + c.half_size;
    ellipse->y2 = h / 2 + c.half_size;
    ellipse->line_width = c.line_width;
    ellipse->line_color = make_colour_word(0x0000FF, 255);
    ellipse->fill_color = make_colour_word(0x00FF00, 255);
    written->objects.append_object(ObjectPtr(ellipse.release()));
    written->end_ms = 200;
    ASSERT_EQ(written->save(), 1);
    vistrel movie;
    ASSERT_EQ(movie.load(dir / "huge.mvq"), 1);
    ASSERT_TRUE(ExportAviFile(Uncompressed(dir / "huge.avi", movie)));
    const auto frames = DecodeFrames(dir / "huge.avi", w, h, dir);
    ASSERT_EQ(frames.size(), 3u);
    for (int y : {0, h / 2, h - 1})
      for (int x : {0, w / 2, w - 1}) {
        const uint8_t* p = &frames[1][(size_t(y) * w + x) * 3];
        EXPECT_EQ(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0], c.shown) << x << "," << y;
      }
  }
}

// An inserted picture draws itself through the image cache, as in the
// editing view: it shows in the AVI stretched to its rectangle.
TEST(AviExport, InsertedPicturesAreShown) {
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  const int w = 40, h = 40;
  auto movie = MakeMovie(w, h, 0);
  AddFrame(*movie, 0, {{{0, 0, w, h}, Flat(w, h, 0xFFFFFF)}});
  QImage flat(4, 4, QImage::Format_RGB32);
  flat.fill(QColor(255, 0, 0));
  const auto png = dir / "red.png";
  ASSERT_TRUE(flat.save(QString::fromStdString(png.string()), "PNG"));
  auto picture = std::make_unique<image_object>(0, 5000);
  picture->path = png.string();
  picture->entry = movie->objects.find_image(picture->path, true);
  ASSERT_NE(picture->entry, nullptr);
  picture->x1 = 10, picture->y1 = 10, picture->x2 = 30, picture->y2 = 20;
  movie->objects.append_object(ObjectPtr(picture.release()));
  ASSERT_TRUE(ExportAviFile(Uncompressed(dir / "i.avi", *movie)));
  const auto frames = DecodeFrames(dir / "i.avi", w, h, dir);
  ASSERT_FALSE(frames.empty());
  // Red within the resampler's rounding, white around it.
  auto red = [&](int x, int y) {
    const uint8_t* p = &frames[0][(size_t(y) * w + x) * 3];
    return p[2] >= 250 && p[1] <= 4 && p[0] <= 4;
  };
  auto white = [&](int x, int y) {
    const uint8_t* p = &frames[0][(size_t(y) * w + x) * 3];
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
  };
  EXPECT_TRUE(red(20, 15));
  EXPECT_TRUE(red(29, 19));
  EXPECT_TRUE(red(10, 10));
  EXPECT_TRUE(white(30, 15));
  EXPECT_TRUE(white(20, 21));
  EXPECT_TRUE(white(9, 10));
}
