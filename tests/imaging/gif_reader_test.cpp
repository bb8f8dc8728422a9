// The GIF reader: pictures, maps, transparency, delays and positions as
// giflib's encoder, gifsicle and ImageMagick see them; files it must refuse.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "gif_test_file.h"
#include "imaging/gif_reader.h"
#include "test_support.h"

namespace {

GifStream Read(const std::vector<uint8_t>& bytes) {
  GifStream s;
  EXPECT_TRUE(gif_read_memory(bytes.data(), bytes.size(), &s));
  return s;
}

// The file without its global colour table (giflib's encoder writes no
// picture that has no colours at all, so the table is cut out afterwards).
std::vector<uint8_t> WithoutGlobalMap(std::vector<uint8_t> gif) {
  const uint8_t packed = gif.at(10);
  if (packed & 0x80) {
    const size_t n = size_t(3) << ((packed & 7) + 1);
    gif.erase(gif.begin() + 13, gif.begin() + 13 + std::ptrdiff_t(n));
    gif[10] = uint8_t(packed & 0x78);
  }
  return gif;
}

}  // namespace

TEST(GifReader, ReadsScreenMapsTransparencyDelaysAndInterlacedRows) {
  const giftest::File file = giftest::ThreeFrames(2);
  const GifStream s = Read(giftest::Encode(file));
  EXPECT_EQ(s.width, 6);
  EXPECT_EQ(s.height, 4);
  EXPECT_EQ(s.background_index, 2);
  EXPECT_EQ(s.global_map.rgb, file.global_map);
  ASSERT_EQ(s.images.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    const GifImage& got = s.images[k];
    const giftest::Frame& want = file.frames[k];
    EXPECT_EQ(got.left, want.left) << k;
    EXPECT_EQ(got.top, want.top) << k;
    EXPECT_EQ(got.width, want.width) << k;
    EXPECT_EQ(got.height, want.height) << k;
    EXPECT_EQ(got.delay, want.delay) << k;
    EXPECT_EQ(got.transparent_index, want.transparent) << k;
    EXPECT_EQ(got.pixels, want.pixels) << k << " (frame 2 is interlaced)";
    EXPECT_EQ(got.local_map.rgb, want.local_map) << k;
  }
  EXPECT_EQ(s.color_map(s.images[0]), &s.global_map);
  EXPECT_EQ(s.color_map(s.images[1]), &s.images[1].local_map);
}

TEST(GifReader, AgreesWithGifsicleOnDelaysAndPositions) {
  ORV_REQUIRE_TOOL("gifsicle");
  testsupport::TempDir dir;
  const auto bytes = giftest::Encode(giftest::ThreeFrames(0));
  testsupport::write_file(dir / "a.gif", bytes);
  std::string info;
  ASSERT_EQ(testsupport::run("gifsicle --info '" + (dir / "a.gif").string() + "'", &info), 0);
  const GifStream s = Read(bytes);
  // gifsicle: "+ image #1 2x2 at 3,1 transparent 1" and "delay 0.10s".
  EXPECT_NE(info.find("3 images"), std::string::npos) << info;
  EXPECT_NE(info.find("image #1 2x2 at 3,1"), std::string::npos) << info;
  EXPECT_NE(info.find("transparent 1"), std::string::npos) << info;
  EXPECT_NE(info.find("delay 0.10s"), std::string::npos) << info;
  EXPECT_NE(info.find("delay 0.05s"), std::string::npos) << info;
  EXPECT_EQ(s.images[1].delay, 10);
  EXPECT_EQ(s.images[2].delay, 5);
}

TEST(GifReader, ReadsAnAnimationMadeByImageMagick) {
  ORV_REQUIRE_TOOL("convert");
  testsupport::TempDir dir;
  const std::string path = (dir / "im.gif").string();
  if (testsupport::run("convert -size 5x3 -delay 20 xc:red xc:'#0000ff' '" + path + "' 2>/dev/null") != 0)
    GTEST_SKIP() << "convert cannot write GIF files here";
  const GifStream s = Read(testsupport::read_file(path));
  ASSERT_EQ(s.images.size(), 2u);
  EXPECT_EQ(s.width, 5);
  EXPECT_EQ(s.height, 3);
  const uint32_t want[2] = {0xFF0000, 0x0000FF};
  for (size_t k = 0; k < 2; ++k) {
    const GifImage& image = s.images[k];
    EXPECT_EQ(image.delay, 20);
    const GifColorMap* map = s.color_map(image);
    ASSERT_NE(map, nullptr);
    ASSERT_FALSE(image.pixels.empty());
    // Every pixel of the (possibly cropped) picture shows the frame's colour.
    for (uint8_t index : image.pixels) {
      ASSERT_LT(index, map->count());
      const uint8_t* c = &map->rgb[size_t(index) * 3];
      EXPECT_EQ((uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2], want[k]) << k;
    }
  }
}

TEST(GifReader, LeavesOutPicturesOutsideTheScreenOrWithoutColours) {
  giftest::File file = giftest::ThreeFrames(0);
  file.frames[1].left = 5;  // 2 wide at 5 on a 6-wide screen
  GifStream s = Read(giftest::Encode(file));
  ASSERT_EQ(s.images.size(), 2u);
  EXPECT_EQ(s.images[1].delay, 5) << "the third picture follows the first";

  // Only picture 1 has colours (its own map).
  s = Read(WithoutGlobalMap(giftest::Encode(giftest::ThreeFrames(0))));
  ASSERT_EQ(s.images.size(), 1u);
  EXPECT_EQ(s.images[0].width, 2);
}

TEST(GifReader, RefusesWhatIsNoGifOrAsksTooMuch) {
  const auto good = giftest::Encode(giftest::ThreeFrames(0));
  GifStream s;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"not a GIF", std::vector<uint8_t>(64, 'x')},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 13)},
  };
  giftest::File none = giftest::ThreeFrames(0);
  none.frames.resize(1);  // one picture and, without the global map, no colours at all
  cases.push_back({"no colour map", WithoutGlobalMap(giftest::Encode(none))});
  giftest::File huge = giftest::ThreeFrames(0);
  huge.width = 65535, huge.height = 65535;  // more screen than any picture may take
  cases.push_back({"huge screen", giftest::Encode(huge)});
  for (const Case& c : cases) {
    s.images.resize(1);
    EXPECT_FALSE(gif_read_memory(c.bytes.data(), c.bytes.size(), &s)) << c.what;
    EXPECT_TRUE(s.images.empty()) << c.what;
  }
  // Cut anywhere before its end, the file is refused or shows fewer pictures.
  for (size_t n = 0; n + 1 < good.size(); ++n) {
    if (gif_read_memory(good.data(), n, &s)) {
      EXPECT_LT(s.images.size(), 3u) << n;
    }
  }
}
