// The animated GIF export, read back by gifsicle (structure, delays, loop)
// and ImageMagick (the pictures each image shows once composed), against
// the project's own picture at the same times.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "export/gif_export.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "imaging/palette.h"
#include "imaging/vector_canvas.h"
#include "items/group_object.h"
#include "items/image_cache.h"
#include "items/shape_objects.h"
#include "movie/vistrel.h"
#include "platform/progress_sink.h"
#include "swf_writer_fixture.h"
#include "test_support.h"

namespace {

using exporttest::AddFrame;
using exporttest::Block;
using exporttest::Flat;
using exporttest::MakeMovie;
using exporttest::Picture;
using exporttest::ProjectPictureAt;
namespace fs = std::filesystem;

// Colours the Windows palette holds exactly, so pictures made of them come
// back unchanged.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0x000000,
                   kGrey = 0x808080, kYellow = 0xFFFF00, kSilver = 0xC0C0C0;

class Sink final : public ProgressSink {
 public:
  explicit Sink(int cancel_after = -1) : cancel_after_(cancel_after) {}
  void SetTitle(const std::string&) override {}
  void SetTextFormat(const char*) override {}
  void SetRange(int32_t total) override { calls.push_back("range " + std::to_string(total)); }
  void SetPos(int32_t position) override {
    calls.push_back("pos " + std::to_string(position));
    ++positions_;
  }
  void Complete() override { calls.push_back("complete"); }
  bool IsCancelled() const override { return cancel_after_ >= 0 && positions_ >= cancel_after_; }
  std::vector<std::string> calls;

 private:
  int cancel_after_;
  int positions_ = 0;
};

// What gifsicle says of a file.
struct GifInfo {
  int images = 0;
  int table = 0;
  bool loops = false;
  std::vector<int> delays_cs;
  std::vector<std::string> images_text;  // "WxH at X,Y transparent T"
  std::string text;
};

GifInfo Info(const fs::path& gif) {
  GifInfo info;
  EXPECT_EQ(testsupport::run("gifsicle --info '" + gif.string() + "'", &info.text), 0) << info.text;
  std::smatch m;
  if (std::regex_search(info.text, m, std::regex(R"((\d+) images?)"))) info.images = std::stoi(m[1]);
  if (std::regex_search(info.text, m, std::regex(R"(global color table \[(\d+)\])"))) info.table = std::stoi(m[1]);
  info.loops = info.text.find("loop forever") != std::string::npos;
  std::istringstream lines(info.text);
  std::string line;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, std::regex(R"(\+ image #\d+ (.*))"))) info.images_text.push_back(m[1]);
    if (std::regex_search(line, m, std::regex(R"(delay (\d+)\.(\d\d)s)")))
      info.delays_cs.push_back(std::stoi(m[1]) * 100 + std::stoi(m[2]));
    else if (line.find("+ image #") != std::string::npos)
      info.delays_cs.push_back(-1);  // placeholder until its delay line
  }
  // Each image line pushed -1 and its delay line (if any) the value.
  std::vector<int> delays;
  for (size_t i = 0; i < info.delays_cs.size(); ++i) {
    if (info.delays_cs[i] == -1) {
      const bool has = i + 1 < info.delays_cs.size() && info.delays_cs[i + 1] != -1;
      delays.push_back(has ? info.delays_cs[i + 1] : 0);
      if (has) ++i;
    }
  }
  info.delays_cs = delays;
  return info;
}

// The composed pictures of every image, decoded by ImageMagick.
std::vector<Picture> Frames(const fs::path& gif, const fs::path& dir) {
  const fs::path pattern = dir / "frame_%04d.ppm";
  std::string out;
  EXPECT_EQ(testsupport::run("convert '" + gif.string() + "' -coalesce '" + pattern.string() + "' 2>&1", &out), 0)
      << out;
  std::vector<Picture> frames;
  for (int i = 0;; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.ppm", i);
    std::ifstream in(dir / name, std::ios::binary);
    if (!in) break;
    std::string magic;
    int w, h, max;
    in >> magic >> w >> h >> max;
    in.get();
    Picture p(w, h);
    for (auto& v : p.pixels) {
      unsigned char rgb[3];
      if (magic == "P6") {
        in.read(reinterpret_cast<char*>(rgb), 3);
      } else {
        in.read(reinterpret_cast<char*>(rgb), 1);
        rgb[1] = rgb[2] = rgb[0];
      }
      v = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    frames.push_back(std::move(p));
    fs::remove(dir / name);
  }
  return frames;
}

int CountDifferences(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An object that paints its rectangle in its fill colour through the
// painter it is given, or through the current vector canvas when asked.
class PaintedBox final : public timeline_object {
 public:
  PaintedBox(uint8_t kind, uint32_t start, uint32_t end, int32_t left, int32_t top, int32_t right, int32_t bottom,
             uint32_t rgb, bool through_canvas = false)
      : timeline_object(start, end), kind_(kind), through_canvas_(through_canvas) {
    x1 = left, y1 = top, x2 = right, y2 = bottom;
    fill_color = make_colour_word((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16), 255);
    rgb_ = rgb;
  }
  uint8_t type() const override { return kind_; }
  void draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t) override {
    ASSERT_EQ(quality, 1);
    const platform::Rect r = view_rect(x_off, y_off, zoom);
    if (!through_canvas_) {
      dc->fillRect(r.left, r.top, r.right - r.left, r.bottom - r.top, QColor::fromRgb(rgb_));
      return;
    }
    VectorCanvas* canvas = current_canvas();
    ASSERT_NE(canvas, nullptr);
    // Canvas rows: the bottom row first, stride towards the row above.
    for (int y = std::max(0, r.top); y < std::min(canvas->height(), r.bottom); ++y)
      for (int x = std::max(0, r.left); x < std::min(canvas->width(), r.right); ++x) {
        uint8_t* px = canvas->pixels() + ptrdiff_t(canvas->height() - 1 - y) * canvas->stride() + 3 * x;
        px[0] = rgb_ & 0xFF, px[1] = (rgb_ >> 8) & 0xFF, px[2] = rgb_ >> 16;
      }
  }

 private:
  uint8_t kind_;
  bool through_canvas_;
  uint32_t rgb_ = 0;
};

ObjectPtr Box(uint8_t kind, uint32_t start, uint32_t end, int32_t l, int32_t t, int32_t r, int32_t b, uint32_t rgb,
              bool through_canvas = false) {
  return ObjectPtr(new PaintedBox(kind, start, end, l, t, r, b, rgb, through_canvas));
}

void Paint(Picture& p, int l, int t, int r, int b, uint32_t rgb) {
  for (int y = std::max(0, t); y < std::min(p.height, b); ++y)
    for (int x = std::max(0, l); x < std::min(p.width, r); ++x) p.at(x, y) = rgb;
}

// A pointer of one colour: a w x h block with the hot spot at (hx, hy).
void SetPointer(vistrel& movie, int slot, int w, int h, int hx, int hy, uint32_t rgb) {
  std::vector<uint32_t> argb(size_t(w) * h, 0xFF000000 | rgb);
  CursorHandle shape = make_cursor(w, h, hx, hy, std::move(argb), false);
  TrackLock track(&movie.track.record);
  cursor_entry& e = track->cursors[slot];
  e.image = cursor_iconinfo_to_bitmap(*shape);
  e.hot_x = int16_t(hx);
  e.hot_y = int16_t(hy);
  track->cursor_count = std::max(track->cursor_count, slot + 1);
}

void AddPoint(vistrel& movie, int x, int y, uint32_t time, uint8_t cursor = 0, uint8_t kind = TRACK_MOVE) {
  track_point p;
  p.x = int16_t(x), p.y = int16_t(y), p.cursor = cursor, p.kind = kind, p.time_ms = time;
  TrackLock(&movie.track.record)->points.push_back(p);
}

// An 8-bit recorded frame whose palette has the given colours.
void AddIndexedFrame(vistrel& movie, uint32_t time, platform::Rect rect, const std::vector<uint32_t>& palette,
                     const std::vector<uint8_t>& indices) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  Owned<ImageSurface> s(surface_alloc(w, h, 8, int(palette.size()), 0, 0, 0));
  for (size_t i = 0; i < palette.size(); ++i) {
    s->palette()[3 * i] = uint8_t(palette[i] >> 16);
    s->palette()[3 * i + 1] = uint8_t(palette[i] >> 8);
    s->palette()[3 * i + 2] = uint8_t(palette[i]);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s->row(y)[x] = indices[size_t(y) * w + x];
  uint32_t length = 0;
  EncodedFrame* encoded = lossless_encode(s.get(), &length, kMethodLzo);
  auto record = std::make_unique<rect_item>();
  record->time_ms = time;
  record->rects[0] = rect;
  record->entry_kind[0] = ENTRY_ENCODED;
  record->set_image(0, encoded, length);
  record->count = 1;
  FrameLock(&movie.frame_lists)->frames.push_back(std::move(record));
  movie.end_ms = std::max(movie.end_ms, time);
}

class GifExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::have_tool("gifsicle") || !testsupport::have_tool("convert"))
      GTEST_SKIP() << "gifsicle and ImageMagick are needed";
    palette_select("windows");
  }
  fs::path Out() const { return dir_ / "out.gif"; }
  testsupport::TempDir dir_;
  testsupport::RecordingMessages messages_;
};

TEST_F(GifExportTest, FramesDelaysAndLoopMatchTheProject) {
  auto movie = MakeMovie(40, 30, 1000);
  Picture first = Flat(40, 30, kWhite);
  Paint(first, 0, 0, 10, 30, kBlack);  // index 0 pixels belong to the first image too
  AddFrame(*movie, 1000, {{{0, 0, 40, 30}, first}});
  AddFrame(*movie, 1500, {{{5, 5, 15, 12}, Flat(10, 7, kRed)}});
  // The same picture again: no image, the one before lasts longer.
  AddFrame(*movie, 1800, {{{5, 5, 15, 12}, Flat(10, 7, kRed)}});
  Picture two = Flat(20, 10, kBlue);
  Paint(two, 0, 0, 20, 1, kGreen);
  AddFrame(*movie, 2200, {{{20, 20, 40, 30}, two}, {{0, 0, 3, 3}, Flat(3, 3, kGrey)}});
  movie->end_ms = 3000;

  Sink sink;
  ASSERT_EQ(ExportGifFile(Out(), movie.get(), &sink, 0), 1);
  EXPECT_TRUE(messages_.boxes().empty());
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"range 4", "pos 1", "pos 2", "pos 3", "pos 4", "complete"}));

  const GifInfo info = Info(Out());
  EXPECT_EQ(info.images, 3) << info.text;
  EXPECT_TRUE(info.loops) << info.text;
  EXPECT_EQ(info.table, 256);
  EXPECT_NE(info.text.find("logical screen 40x30"), std::string::npos) << info.text;
  EXPECT_EQ(info.delays_cs, (std::vector<int>{50, 70, 80})) << info.text;
  ASSERT_EQ(info.images_text.size(), 3u);
  EXPECT_EQ(info.images_text[0].rfind("40x30", 0), 0u) << info.images_text[0];
  EXPECT_NE(info.images_text[1].find("10x7 at 5,5"), std::string::npos) << info.images_text[1];
  EXPECT_NE(info.images_text[2].find("40x30"), std::string::npos) << info.images_text[2];

  const std::vector<Picture> frames = Frames(Out(), dir_.path());
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(CountDifferences(frames[0], ProjectPictureAt(*movie, 1000)), 0);
  EXPECT_EQ(CountDifferences(frames[1], ProjectPictureAt(*movie, 1500)), 0);
  EXPECT_EQ(CountDifferences(frames[2], ProjectPictureAt(*movie, 2200)), 0);
  // Only the export's file is in the folder.
  EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"out.gif"});
}

TEST_F(GifExportTest, ColoursOutsideThePaletteTakeANearColourAndThePaletteStays) {
  std::vector<uint8_t> before(palette_select(nullptr), palette_select(nullptr) + kPaletteBytes);
  VectorCanvas mine;
  CurrentCanvasScope scope(&mine);
  auto movie = MakeMovie(64, 48, 0);
  std::mt19937 rng(7);
  AddFrame(*movie, 0, {{{0, 0, 64, 48}, exporttest::Noise(64, 48, rng)}});
  AddFrame(*movie, 300, {{{10, 10, 30, 40}, exporttest::Noise(20, 30, rng)}});
  movie->end_ms = 600;
  ASSERT_EQ(ExportGifFile(Out(), movie.get(), nullptr, 1), 1);
  const std::vector<Picture> frames = Frames(Out(), dir_.path());
  ASSERT_EQ(frames.size(), 2u);
  // The colour cache answers for a whole cell of 32 levels a channel, so a
  // colour may come out up to a cell plus half a palette step away.
  const uint8_t* pal = palette_select(nullptr);
  int64_t total_error = 0;
  for (int f = 0; f < 2; ++f) {
    const Picture want = ProjectPictureAt(*movie, f ? 300 : 0);
    for (int i = 0; i < 64 * 48; ++i) {
      const uint32_t got = frames[size_t(f)].pixels[size_t(i)], src = want.pixels[size_t(i)];
      bool in_palette = false;
      for (int k = 0; k < 256; ++k)
        in_palette |= got == (uint32_t(pal[3 * k]) << 16 | uint32_t(pal[3 * k + 1]) << 8 | pal[3 * k + 2]);
      ASSERT_TRUE(in_palette) << std::hex << got;
      for (int shift : {16, 8, 0}) {
        const int error = std::abs(int((got >> shift) & 0xFF) - int((src >> shift) & 0xFF));
        ASSERT_LE(error, 80) << std::hex << got << " for " << src;
        total_error += error;
      }
    }
  }
  EXPECT_LT(total_error / (2 * 3 * 64 * 48), 32);
  EXPECT_EQ(std::vector<uint8_t>(palette_select(nullptr), palette_select(nullptr) + kPaletteBytes), before);
  EXPECT_EQ(current_canvas(), &mine);
}

TEST_F(GifExportTest, IndexedRecordingsKeepEveryColourVisible) {
  // A 16-colour recording: the table holds the 16 colours, padded, and the
  // transparent index is a slot of its own, so the last colour (white)
  // still shows and changes.
  const std::vector<uint32_t> pal16 = {kBlack, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, kSilver,
                                       kGrey,  kRed,     kGreen,   kYellow,  kBlue,    0xFF00FF, 0x00FFFF, kWhite};
  auto movie = MakeMovie(16, 8, 0);
  std::vector<uint8_t> all(16 * 8);
  for (size_t i = 0; i < all.size(); ++i) all[i] = uint8_t(i % 16);
  AddIndexedFrame(*movie, 0, {0, 0, 16, 8}, pal16, all);
  AddIndexedFrame(*movie, 200, {0, 0, 16, 8}, pal16, std::vector<uint8_t>(16 * 8, 15));
  AddIndexedFrame(*movie, 400, {0, 0, 16, 8}, pal16, std::vector<uint8_t>(16 * 8, 0));
  movie->end_ms = 500;
  ASSERT_EQ(ExportGifFile(Out(), movie.get(), nullptr, 0), 1);
  const GifInfo info = Info(Out());
  EXPECT_EQ(info.table, 32) << info.text;
  EXPECT_NE(info.text.find("transparent 16"), std::string::npos) << info.text;
  const std::vector<Picture> frames = Frames(Out(), dir_.path());
  ASSERT_EQ(frames.size(), 3u);
  for (int i = 0; i < 16 * 8; ++i) {
    EXPECT_EQ(frames[0].pixels[size_t(i)], pal16[size_t(i % 16)]) << i;
    EXPECT_EQ(frames[1].pixels[size_t(i)], kWhite) << i;
    EXPECT_EQ(frames[2].pixels[size_t(i)], kBlack) << i;
  }

  // A 256-colour recording whose last entry is white: the slot freed for
  // transparency is the later of two equal colours, and white still shows.
  std::vector<uint32_t> pal256(256);
  for (int i = 0; i < 256; ++i) pal256[size_t(i)] = uint32_t(i) * 0x010101;
  pal256[200] = pal256[100];  // the one duplicate
  auto full = MakeMovie(16, 16, 0);
  std::vector<uint8_t> every(256);
  for (int i = 0; i < 256; ++i) every[size_t(i)] = uint8_t(i);
  AddIndexedFrame(*full, 0, {0, 0, 16, 16}, pal256, every);
  AddIndexedFrame(*full, 100, {0, 0, 16, 16}, pal256, std::vector<uint8_t>(256, 255));
  full->end_ms = 200;
  ASSERT_EQ(ExportGifFile(Out(), full.get(), nullptr, 0), 1);
  const GifInfo info256 = Info(Out());
  EXPECT_EQ(info256.table, 256);
  EXPECT_NE(info256.text.find("transparent 200"), std::string::npos) << info256.text;
  const std::vector<Picture> frames256 = Frames(Out(), dir_.path());
  ASSERT_EQ(frames256.size(), 2u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(frames256[0].pixels[size_t(i)], pal256[size_t(i)]) << i;
    EXPECT_EQ(frames256[1].pixels[size_t(i)], kWhite) << i;
  }
}

TEST_F(GifExportTest, ObjectsAreDrawnInLayerOrderWhileTheirTimeRuns) {
  auto movie = MakeMovie(40, 40, 0);
  AddFrame(*movie, 0, {{{0, 0, 40, 40}, Flat(40, 40, kWhite)}});
  AddFrame(*movie, 1000, {{{0, 0, 1, 1}, Flat(1, 1, kBlack)}});
  AddFrame(*movie, 2000, {{{0, 0, 1, 1}, Flat(1, 1, kWhite)}});
  AddFrame(*movie, 2100, {{{0, 0, 1, 1}, Flat(1, 1, kBlack)}});
  movie->end_ms = 2500;
  // The first object of the list is on top.
  movie->objects.append_object(Box(OBJ_RECT, 1000, 2000, 5, 5, 20, 20, kRed));
  movie->objects.append_object(Box(OBJ_ELLIPSE, 0, 5000, 10, 10, 30, 30, kBlue, true));
  // Hidden objects and kinds that are not drawn stay out.
  ObjectPtr hidden = Box(OBJ_RECT, 0, 5000, 0, 30, 10, 40, kYellow);
  hidden->visible = 0;
  movie->objects.append_object(std::move(hidden));
  movie->objects.append_object(Box(OBJ_BUTTON, 0, 5000, 30, 0, 40, 10, kYellow));
  // A group shows its members with its own time span; the member's own
  // times and visibility are the group's business.
  auto group = std::make_unique<group_object>(2000, 2500);
  ObjectPtr member = Box(OBJ_TEXT, 0, 100, 32, 32, 38, 38, kGreen);
  member->visible = 0;
  group->add_child(std::move(member));
  movie->objects.append_object(ObjectPtr(group.release()));

  ASSERT_EQ(ExportGifFile(Out(), movie.get(), nullptr, 0), 1);
  const std::vector<Picture> frames = Frames(Out(), dir_.path());
  ASSERT_EQ(frames.size(), 4u);
  Picture want = ProjectPictureAt(*movie, 0);
  Paint(want, 10, 10, 30, 30, kBlue);
  EXPECT_EQ(CountDifferences(frames[0], want), 0);
  want = ProjectPictureAt(*movie, 1000);
  Paint(want, 10, 10, 30, 30, kBlue);
  Paint(want, 5, 5, 20, 20, kRed);
  EXPECT_EQ(CountDifferences(frames[1], want), 0);
  want = ProjectPictureAt(*movie, 2000);  // both ends of a time span count
  Paint(want, 10, 10, 30, 30, kBlue);
  Paint(want, 5, 5, 20, 20, kRed);
  Paint(want, 32, 32, 38, 38, kGreen);
  EXPECT_EQ(CountDifferences(frames[2], want), 0);
  want = ProjectPictureAt(*movie, 2100);
  Paint(want, 10, 10, 30, 30, kBlue);
  Paint(want, 32, 32, 38, 38, kGreen);
  EXPECT_EQ(CountDifferences(frames[3], want), 0);
}

// An inserted picture draws itself through the image cache, as in the
// editing view, stretched to its object's rectangle.
TEST_F(GifExportTest, InsertedPicturesAreShown) {
  auto movie = MakeMovie(40, 40, 0);
  AddFrame(*movie, 0, {{{0, 0, 40, 40}, Flat(40, 40, kWhite)}});
  movie->end_ms = 500;
  QImage red(5, 5, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  const fs::path png = dir_ / "red.png";
  ASSERT_TRUE(red.save(QString::fromStdString(png.string()), "PNG"));
  auto picture = std::make_unique<image_object>(0, 5000);
  picture->path = png.string();
  picture->entry = movie->objects.find_image(picture->path, true);
  ASSERT_NE(picture->entry, nullptr);
  picture->x1 = 10, picture->y1 = 10, picture->x2 = 30, picture->y2 = 20;
  movie->objects.append_object(ObjectPtr(picture.release()));
  ASSERT_EQ(ExportGifFile(Out(), movie.get(), nullptr, 0), 1);
  const std::vector<Picture> frames = Frames(Out(), dir_.path());
  ASSERT_FALSE(frames.empty());
  Picture want = ProjectPictureAt(*movie, 0);
  Paint(want, 10, 10, 30, 20, kRed);
  EXPECT_EQ(CountDifferences(frames[0], want), 0);
}

TEST_F(GifExportTest, ShapeObjectsDrawThroughTheVectorCanvasOutlinesIncluded) {
  auto movie = MakeMovie(40, 30, 0);
  AddFrame(*movie, 0, {{{0, 0, 40, 30}, Flat(40, 30, kWhite)}});
  movie->end_ms = 500;
  auto rect = std::make_unique<rect_object>(0, 1000);
  rect->x1 = 30, rect->y1 = 20, rect->x2 = 10, rect->y2 = 10;  // corners given the other way round
  rect->fill_color = make_colour_word(0x0000FF, 255);  // red
  rect->line_color = make_colour_word(0xFF0000, 255);  // blue
  rect->line_width = 2;
  // Square corners: a new rectangle takes the last one's corners from the
  // settings, which other checks of the run may have made round.
  rect->corner_kind = 0;
  movie->objects.append_object(ObjectPtr(rect.release()));
  ASSERT_EQ(ExportGifFile(Out(), movie.get(), nullptr, 0), 1);
  const std::vector<Picture> frames = Frames(Out(), dir_.path());
  ASSERT_EQ(frames.size(), 1u);
  const Picture& f = frames[0];
  for (int y = 12; y < 18; ++y)
    for (int x = 12; x < 28; ++x) EXPECT_EQ(f.at(x, y), kRed) << x << "," << y;
  EXPECT_EQ(f.at(5, 5), kWhite);
  EXPECT_EQ(f.at(35, 25), kWhite);
  // The outline straddles the rectangle's edges, also left of and above
  // its corner.
  for (auto [x, y] : {std::pair{9, 15}, std::pair{20, 9}, std::pair{30, 15}, std::pair{20, 20}}) {
    EXPECT_NE(f.at(x, y), kWhite) << x << "," << y;
    EXPECT_NE(f.at(x, y), kRed) << x << "," << y;
  }
}

// A fill that lets half of the recording through shows it in the GIF, mixed
// anew at each step with whatever lies under it, as the editor shows it;
// drawn once over a single marker colour it came out as a dark box.
TEST_F(GifExportTest, SeeThroughObjectsAreMixedWithTheRecording) {
  auto movie = MakeMovie(40, 30, 0);
  Picture halves(40, 30, kBlue);
  for (int y = 0; y < 30; ++y)
    for (int x = 20; x < 40; ++x) halves.at(x, y) = kRed;
  AddFrame(*movie, 0, {{{0, 0, 40, 30}, halves}});
  AddFrame(*movie, 1000, {{{0, 0, 20, 30}, Flat(20, 30, kGreen)}});
  movie->end_ms = 1500;
  auto rect = std::make_unique<rect_object>(0, 5000);
  rect->x1 = 5, rect->y1 = 5, rect->x2 = 35, rect->y2 = 25;
  rect->fill_color = make_colour_word(0xFFFFFF, 128);  // white, half see-through
  rect->line_color = make_colour_word(0x000000, 255);
  rect->line_width = 1;
  movie->objects.append_object(ObjectPtr(rect.release()));
  ASSERT_EQ(ExportGifFile(Out(), movie.get(), nullptr, 0), 1);
  const std::vector<Picture> frames = Frames(Out(), dir_.path());
  ASSERT_EQ(frames.size(), 2u);
  auto near = [](uint32_t c, int r, int g, int b) {
    // The nearest of the palette's 256 colours may lie a step away.
    return std::abs(int(c >> 16 & 0xFF) - r) <= 48 && std::abs(int(c >> 8 & 0xFF) - g) <= 48 &&
           std::abs(int(c & 0xFF) - b) <= 48;
  };
  const struct {
    size_t frame;
    int x, y;
    int r, g, b;
  } cases[] = {
      {0, 12, 15, 128, 128, 255},  // over blue
      {0, 28, 15, 255, 128, 128},  // over red
      {1, 12, 15, 128, 255, 128},  // over the green that came later
      {1, 28, 15, 255, 128, 128},
  };
  for (const auto& c : cases) {
    const uint32_t got = frames[c.frame].at(c.x, c.y);
    EXPECT_TRUE(near(got, c.r, c.g, c.b)) << "frame " << c.frame << " at " << c.x << "," << c.y << ": " << std::hex
                                          << got;
  }
  // Outside the object the recording is as it was.
  EXPECT_EQ(frames[0].at(2, 2), kBlue);
  EXPECT_EQ(frames[1].at(38, 28), kRed);
}

TEST_F(GifExportTest, PointerFollowsTheTrackWithStepsOfItsOwn) {
  auto movie = MakeMovie(60, 40, 0);
  AddFrame(*movie, 0, {{{0, 0, 60, 40}, Flat(60, 40, kWhite)}});
  AddFrame(*movie, 1000, {{{50, 30, 60, 40}, Flat(10, 10, kBlue)}});
  movie->end_ms = 1500;
  SetPointer(*movie, 0, 4, 3, 1, 1, kRed);
  SetPointer(*movie, 1, 2, 2, 0, 0, kGreen);
  AddPoint(*movie, 10, 10, 0);
  AddPoint(*movie, 30, 20, 400);            // a step of its own
  AddPoint(*movie, 30, 20, 600, 0, TRACK_HIDDEN);
  AddPoint(*movie, 40, 5, 800, 1);
  AddPoint(*movie, 0, 0, 1200, 1);          // after the last frame, before the end
  AddPoint(*movie, 20, 20, 2000, 1);        // past the end: only interpolated towards

  ASSERT_EQ(ExportGifFile(Out(), movie.get(), nullptr, 1), 1);
  const GifInfo info = Info(Out());
  // Images at 0, 400, 600 (hidden), 800, 1000, 1200.
  EXPECT_EQ(info.delays_cs, (std::vector<int>{40, 20, 20, 20, 20, 30})) << info.text;
  const std::vector<Picture> frames = Frames(Out(), dir_.path());
  ASSERT_EQ(frames.size(), 6u);
  auto with_pointer = [&](uint32_t t, int x, int y, int w, int h, uint32_t rgb) {
    Picture p = ProjectPictureAt(*movie, t);
    if (w) Paint(p, x, y, x + w, y + h, rgb);
    return p;
  };
  EXPECT_EQ(CountDifferences(frames[0], with_pointer(0, 9, 9, 4, 3, kRed)), 0);
  EXPECT_EQ(CountDifferences(frames[1], with_pointer(400, 29, 19, 4, 3, kRed)), 0);
  EXPECT_EQ(CountDifferences(frames[2], with_pointer(600, 0, 0, 0, 0, 0)), 0);
  EXPECT_EQ(CountDifferences(frames[3], with_pointer(800, 40, 5, 2, 2, kGreen)), 0);
  // At 1000 ms the pointer is half way from (40, 5) to (0, 0): (20, 2.5).
  EXPECT_EQ(CountDifferences(frames[4], with_pointer(1000, 20, 2, 2, 2, kGreen)), 0);
  EXPECT_EQ(CountDifferences(frames[5], with_pointer(1200, 0, 0, 2, 2, kGreen)), 0);

  // Without the pointer: one image per changed frame, timed by the frames.
  ASSERT_EQ(ExportGifFile(Out(), movie.get(), nullptr, 0), 1);
  const GifInfo plain = Info(Out());
  EXPECT_EQ(plain.delays_cs, (std::vector<int>{100, 50})) << plain.text;
}

TEST_F(GifExportTest, PointerOverTheEdgesIsCutAndNegativePositionsInterpolate) {
  // A capture left of and above the screen origin (a second monitor).
  auto movie = MakeMovie(30, 20, 0);
  movie->capture_rect = movie->canvas_rect = movie->screen_rect = {-100, -50, -70, -30};
  AddFrame(*movie, 0, {{{-100, -50, -70, -30}, Flat(30, 20, kWhite)}});
  AddFrame(*movie, 1000, {{{-100, -50, -99, -49}, Flat(1, 1, kBlack)}});
  movie->end_ms = 1000;
  SetPointer(*movie, 0, 6, 6, 0, 0, kRed);
  AddPoint(*movie, -103, -52, 0);  // 3 columns and 2 rows outside
  AddPoint(*movie, -83, -42, 2000);
  ASSERT_EQ(ExportGifFile(Out(), movie.get(), nullptr, 1), 1);
  const std::vector<Picture> frames = Frames(Out(), dir_.path());
  ASSERT_EQ(frames.size(), 2u);
  Picture want = ProjectPictureAt(*movie, 0);
  Paint(want, 0, 0, 3, 4, kRed);
  EXPECT_EQ(CountDifferences(frames[0], want), 0);
  // Half way at 1000 ms: (-93, -47), 7 columns and 3 rows into the capture.
  want = ProjectPictureAt(*movie, 1000);
  Paint(want, 7, 3, 13, 9, kRed);
  EXPECT_EQ(CountDifferences(frames[1], want), 0);
}

TEST_F(GifExportTest, ProjectWithoutFramesGivesOneFullImage) {
  auto movie = MakeMovie(20, 10, 500);
  movie->end_ms = 1500;
  movie->objects.append_object(Box(OBJ_RECT, 0, 5000, 2, 2, 6, 6, kRed));
  Sink sink;
  ASSERT_EQ(ExportGifFile(Out(), movie.get(), &sink, 1), 1);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"range 0", "complete"}));
  const GifInfo info = Info(Out());
  EXPECT_EQ(info.images, 1) << info.text;
  EXPECT_TRUE(info.loops);
  EXPECT_EQ(info.table, 256);
  EXPECT_EQ(info.delays_cs, std::vector<int>{100});
  std::string identify;
  EXPECT_EQ(testsupport::run("identify '" + Out().string() + "' 2>&1", &identify), 0) << identify;
  const std::vector<Picture> frames = Frames(Out(), dir_.path());
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].at(3, 3), kRed);
  EXPECT_EQ(frames[0].at(10, 5), kBlack);  // index 0 of the Windows palette
}

// Delays follow the movie's clock: each image appears at its recorded time
// to the hundredth, however many come before it, and the first one opens
// the movie at its start, as in the other exports.
TEST_F(GifExportTest, ImagesAppearAtTheirRecordedTimes) {
  const uint32_t start = 1000;
  auto movie = MakeMovie(8, 8, start);
  const uint32_t colours[] = {kWhite, kRed, kGreen, kBlue};
  for (uint32_t i = 0; i < 20; ++i) AddFrame(*movie, start + 40 + i * 105, {{{0, 0, 8, 8}, Flat(8, 8, colours[i % 4])}});
  movie->end_ms = start + 40 + 20 * 105;
  ASSERT_EQ(ExportGifFile(Out(), movie.get(), nullptr, 0), 1);
  const std::vector<int> delays = Info(Out()).delays_cs;
  ASSERT_EQ(delays.size(), 20u);
  int at = 0;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(at, i == 0 ? 0 : (40 + i * 105) / 10) << "image " << i;
    at += delays[size_t(i)];
  }
  EXPECT_EQ(at, int(movie->end_ms - start) / 10);
}

TEST_F(GifExportTest, LongPausesAreClampedToTheLongestDelay) {
  auto movie = MakeMovie(8, 8, 0);
  AddFrame(*movie, 0, {{{0, 0, 8, 8}, Flat(8, 8, kWhite)}});
  AddFrame(*movie, 700000, {{{0, 0, 8, 8}, Flat(8, 8, kRed)}});
  movie->end_ms = 700100;
  ASSERT_EQ(ExportGifFile(Out(), movie.get(), nullptr, 0), 1);
  EXPECT_EQ(Info(Out()).delays_cs, (std::vector<int>{65535, 10}));
}

TEST_F(GifExportTest, FailureAndCancelLeaveTheTargetAsItWas) {
  auto movie = MakeMovie(32, 32, 0);
  std::mt19937 rng(3);
  for (uint32_t t = 0; t < 2000; t += 100) AddFrame(*movie, t, {{{0, 0, 32, 32}, exporttest::Noise(32, 32, rng)}});
  const std::vector<uint8_t> old_bytes = {'o', 'l', 'd'};
  testsupport::write_file(Out(), old_bytes);

  // Cancelled part way: the old file stays, no stray file, no box, no
  // completion.
  for (int steps : {0, 1, 10, 19}) {
    Sink sink(steps);
    EXPECT_EQ(ExportGifFile(Out(), movie.get(), &sink, 1), 0) << steps;
    EXPECT_EQ(testsupport::read_file(Out()), old_bytes);
    EXPECT_EQ(FilesIn(dir_.path()), std::vector<std::string>{"out.gif"});
    EXPECT_TRUE(std::find(sink.calls.begin(), sink.calls.end(), "complete") == sink.calls.end());
  }
  EXPECT_TRUE(messages_.boxes().empty());

  // A folder that does not exist: reported, nothing made, no completion.
  Sink sink;
  EXPECT_EQ(ExportGifFile(dir_ / "missing" / "out.gif", movie.get(), &sink, 1), 0);
  ASSERT_EQ(messages_.boxes().size(), 1u);
  EXPECT_NE(messages_.boxes()[0].find("could not be created"), std::string::npos) << messages_.boxes()[0];
  EXPECT_TRUE(sink.calls.empty());
  EXPECT_FALSE(fs::exists(dir_ / "missing"));

  // A project without a recorded area: reported, the old file kept.
  movie->capture_rect = {10, 10, 10, 40};
  EXPECT_EQ(ExportGifFile(Out(), movie.get(), nullptr, 1), 0);
  EXPECT_EQ(messages_.boxes().size(), 2u);
  EXPECT_EQ(testsupport::read_file(Out()), old_bytes);
  EXPECT_EQ(ExportGifFile(Out(), nullptr, nullptr, 1), 0);

  // The worker's clone gives the same file as the project itself.
  movie->capture_rect = {0, 0, 32, 32};
  ASSERT_EQ(ExportGifFile(Out(), movie.get(), nullptr, 1), 1);
  const std::vector<uint8_t> direct = testsupport::read_file(Out());
  ASSERT_EQ(ExportProjectAsGif(*movie, dir_ / "clone.gif", nullptr, 1), 1);
  EXPECT_EQ(testsupport::read_file(dir_ / "clone.gif"), direct);
}

TEST(GifBlitKeyed, CutsOnEverySide) {
  // A 3 x 2 source with one keyed pixel, pasted into a 4 x 3 buffer.
  const uint8_t source[6] = {1, 2, 3, 4, 9, 6};
  struct Case {
    int x, y;
    std::vector<uint8_t> want;
  };
  const std::vector<Case> cases = {
      {0, 0, {1, 2, 3, 0, 4, 0, 6, 0, 0, 0, 0, 0}},
      {2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
      {-1, -1, {0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {-2, 0, {3, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}},
      {4, 0, std::vector<uint8_t>(12, 0)},
      {0, 3, std::vector<uint8_t>(12, 0)},
      {-3, 0, std::vector<uint8_t>(12, 0)},
      {0, -2, std::vector<uint8_t>(12, 0)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buffer(12, 0);
    blit_keyed(buffer.data(), 4, 3, source, 3, 2, c.x, c.y, 9);
    EXPECT_EQ(buffer, c.want) << c.x << "," << c.y;
  }
}

}  // namespace
