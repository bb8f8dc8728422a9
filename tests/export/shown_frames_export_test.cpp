// Every export shows a recorded change at the same moment: at the end of
// each 100 ms frame the SWF movie (read by swf-parser), the AVI file
// (decoded by ffmpeg) and the GIF file (timed by gifsicle, composed by
// ImageMagick) show the project's picture at that moment, as the view shows
// it (one rule, movie/shown_frames.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "export/avi_export.h"
#include "export/gif_export.h"
#include "export/swf_export.h"
#include "swf_test_util.h"
#include "swf_writer_fixture.h"
#include "test_support.h"

using namespace exporttest;
namespace fs = std::filesystem;

namespace {

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// Pictures of colours that the 256-colour palette holds exactly (so the
// GIF keeps them) in a pattern that does not compress (so the SWF keeps
// them lossless).
Picture Pattern(int w, int h, std::mt19937& rng) {
  static constexpr uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                                          0x000000, 0x808080, 0xFFFF00, 0xC0C0C0};
  Picture p(w, h);
  for (auto& v : p.pixels) v = kColours[rng() % 8];
  return p;
}

std::vector<Picture> ReadPpms(const fs::path& dir, const std::string& prefix) {
  std::vector<Picture> out;
  for (int i = 0;; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%04d.ppm", prefix.c_str(), i);
    std::ifstream in(dir / name, std::ios::binary);
    if (!in) break;
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    Picture p(w, h);
    for (auto& v : p.pixels) {
      unsigned char rgb[3] = {};
      in.read(reinterpret_cast<char*>(rgb), 3);
      v = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    out.push_back(std::move(p));
  }
  return out;
}

// The pictures an AVI file shows, one a frame.
std::vector<Picture> AviPictures(const fs::path& avi, const fs::path& dir) {
  EXPECT_EQ(testsupport::run("ffmpeg -v error -y -i " + Q(avi) + " -f image2 -c:v ppm " + Q(dir / "avi%04d.ppm")), 0);
  // image2 numbers from 1; renumbered from 0
  std::vector<Picture> frames;
  for (int i = 1;; ++i) {
    char from[32], to[32];
    std::snprintf(from, sizeof from, "avi%04d.ppm", i);
    std::snprintf(to, sizeof to, "avj%04d.ppm", i - 1);
    std::error_code ec;
    fs::rename(dir / from, dir / to, ec);
    if (ec) break;
  }
  return ReadPpms(dir, "avj");
}

// The pictures a GIF file shows, each with the moment (ms from the start of
// playing) it appears.
struct ShownGifImage {
  uint32_t shown_from;
  Picture picture;
};
std::vector<ShownGifImage> GifPictures(const fs::path& gif, const fs::path& dir) {
  std::string info;
  EXPECT_EQ(testsupport::run("gifsicle --info " + Q(gif), &info), 0);
  std::vector<uint32_t> delays;  // hundredths; an image without a delay line has none
  std::istringstream lines(info);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (line.find("+ image #") != std::string::npos) delays.push_back(0);
    if (std::regex_search(line, m, std::regex(R"(delay (\d+)\.(\d\d)s)")) && !delays.empty())
      delays.back() = uint32_t(std::stoi(m[1]) * 100 + std::stoi(m[2]));
  }
  EXPECT_EQ(testsupport::run("convert " + Q(gif) + " -coalesce " + Q(dir / "gif%04d.ppm")), 0);
  const std::vector<Picture> pictures = ReadPpms(dir, "gif");
  EXPECT_EQ(pictures.size(), delays.size());
  std::vector<ShownGifImage> images;
  uint32_t at = 0;
  for (size_t i = 0; i < pictures.size() && i < delays.size(); ++i) {
    images.push_back({at, pictures[i]});
    at += delays[i] * 10;
  }
  return images;
}

}  // namespace

TEST(ShownFramesAcrossExports, EachFrameShowsTheProjectAtItsLastMoment) {
  ORV_REQUIRE_SWF_PARSER();
  ORV_REQUIRE_TOOL("ffmpeg");
  ORV_REQUIRE_TOOL("gifsicle");
  ORV_REQUIRE_TOOL("convert");
  testsupport::TempDir dir;
  std::mt19937 rng(31);
  const int w = 90, h = 60;
  const uint32_t start = 1000;
  auto movie = MakeMovie(w, h, start);
  // The first picture 250 ms in (shown from the start), changes on a frame
  // boundary, in the middle of a frame, in its last moment, a record from
  // before the start (never shown), and the end of the movie later.
  AddFrame(*movie, start + 250, {{{0, 0, w, h}, Pattern(w, h, rng)}});
  AddFrame(*movie, start + 300, {{{0, 0, 30, 30}, Pattern(30, 30, rng)}});
  AddFrame(*movie, start + 350, {{{30, 0, 60, 30}, Pattern(30, 30, rng)}});
  AddFrame(*movie, start - 100, {{{60, 30, 90, 60}, Pattern(30, 30, rng)}});
  AddFrame(*movie, start + 590, {{{60, 0, 90, 30}, Pattern(30, 30, rng)}});
  AddFrame(*movie, start + 600, {{{0, 30, 30, 60}, Pattern(30, 30, rng)}});
  AddFrame(*movie, start + 1050, {{{30, 30, 60, 60}, Pattern(30, 30, rng)}, {{0, 0, 90, 10}, Pattern(90, 10, rng)}});
  movie->end_ms = start + 1400;
  const int frames = 15;  // 0 to 14: the last one starts at the movie's end
  std::vector<Picture> want;
  for (int k = 0; k < frames; ++k) want.push_back(ProjectPictureAt(*movie, start + uint32_t(k) * 100 + 99));
  // The rule itself, by hand: what frames 2, 3 and 5 show.
  EXPECT_TRUE(want[2] == ProjectPictureAt(*movie, start)) << "only the first picture";
  EXPECT_FALSE(want[3] == want[2]) << "both changes of frame 3";
  EXPECT_TRUE(want[3] == ProjectPictureAt(*movie, start + 350));
  EXPECT_FALSE(want[5] == want[4]) << "the change of its last moment";
  EXPECT_TRUE(want[5] == ProjectPictureAt(*movie, start + 590));

  ASSERT_EQ(ExportProjectAsSwf(*movie, dir / "m.swf", 1, nullptr), 1);
  const std::vector<Picture> swf = MoviePictures(swftest::ParseSwf(dir / "m.swf"), w, h);
  ASSERT_GE(swf.size(), 11u);
  for (size_t k = 0; k < swf.size(); ++k) EXPECT_TRUE(swf[k] == want[k]) << "SWF frame " << k;

  AviExportSettings avi;
  avi.path = dir / "m.avi";
  avi.project = movie.get();
  avi.largest_width = avi.largest_height = 4096;
  ASSERT_TRUE(ExportAviFile(avi));
  const std::vector<Picture> avi_frames = AviPictures(dir / "m.avi", dir.path());
  ASSERT_EQ(avi_frames.size(), size_t(frames));
  for (int k = 0; k < frames; ++k) EXPECT_TRUE(avi_frames[k] == want[k]) << "AVI frame " << k;

  ASSERT_EQ(ExportGifFile(dir / "m.gif", movie.get(), nullptr, 0), 1);
  const std::vector<ShownGifImage> gif = GifPictures(dir / "m.gif", dir.path());
  ASSERT_FALSE(gif.empty());
  for (int k = 0; k < frames; ++k) {
    const uint32_t moment = uint32_t(k) * 100 + 99;
    size_t shown = 0;
    while (shown + 1 < gif.size() && gif[shown + 1].shown_from <= moment) ++shown;
    EXPECT_TRUE(gif[shown].picture == want[k]) << "GIF at the end of frame " << k << " (image " << shown << ")";
  }
  testsupport::keep_artefact(dir / "m.avi", "shown_frames.avi");
  testsupport::keep_artefact(dir / "m.gif", "shown_frames.gif");
  testsupport::keep_artefact(dir / "m.swf", "shown_frames.swf");
}
