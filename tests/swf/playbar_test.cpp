#include <gtest/gtest.h>

#include <set>

#include "platform/app_folder.h"
#include "swf/playbar.h"
#include "swf_test_util.h"
#include "test_support.h"

namespace {

std::vector<uint8_t> tag_output(SwfTag& tag) {
  SwfStream s;
  tag.Write(s);
  return s.ToBytes();
}

}  // namespace

TEST(PlayBar, TableOfKinds) {
  EXPECT_EQ(PlayBarKindCount, 3);
  struct Case {
    int kind, height, depth;
    const char* file;
  } cases[] = {{0, 0, 0, ""}, {1, 25, 64, "playbar1.swf"}, {2, 25, 64, "playbar2.swf"},
               {3, 25, 64, "playbar3.swf"}, {4, 0, 0, ""}, {-1, 0, 0, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(PlayBarHeight(c.kind), c.height) << c.kind;
    EXPECT_EQ(PlayBarFirstDepth(c.kind), c.depth) << c.kind;
    EXPECT_EQ(PlayBarFileName(c.kind), c.file) << c.kind;
  }
}

TEST(PlayBar, TagCopiesTheMiddleOfTheFileAndReservesIds) {
  testsupport::TempDir dir;
  platform::set_app_folder(dir.path());
  std::vector<uint8_t> file(1000);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7);
  testsupport::write_file(dir / "playbar2.swf", file);
  testsupport::write_file(dir / "playbar3.swf", std::vector<uint8_t>(30, 1));

  ResetCharacterIds();
  SwfPlayBarTag bar(640, 480, 2);
  EXPECT_EQ(NextCharacterId(), 257);  // ids 1 to 256 are the bar's
  EXPECT_EQ(bar.GetTagCode(), 0xFFFF);
  EXPECT_EQ(tag_output(bar), std::vector<uint8_t>(file.begin() + 26, file.end() - 4));

  SwfPlayBarTag tiny(640, 480, 3);  // 30 bytes: nothing to copy
  EXPECT_TRUE(tag_output(tiny).empty());
  SwfPlayBarTag missing(640, 480, 1);
  EXPECT_TRUE(tag_output(missing).empty());
  SwfPlayBarTag none(640, 480, 0);
  EXPECT_TRUE(tag_output(none).empty());

  SwfRawFrameMarker marker;
  EXPECT_TRUE(marker.IsShowFrame());
  EXPECT_TRUE(tag_output(marker).empty());
  ResetCharacterIds();
}

TEST(PlayBar, ShippedBarsKeepTheLayoutTheExporterCopies) {
  for (int kind = 1; kind <= PlayBarKindCount; ++kind) {
    const auto path = std::filesystem::path(ORV_PROGRAM_DIR) / PlayBarFileName(kind);
    const std::vector<uint8_t> bytes = testsupport::read_file(path);
    ASSERT_GT(bytes.size(), 30u) << path;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "FWS");
    const uint32_t length = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<uint32_t>(bytes[7]) << 24;
    EXPECT_EQ(length, bytes.size());
    // byte 21 starts a 5-byte SetBackgroundColor (code 9, length 3)
    EXPECT_EQ(bytes[21] | bytes[22] << 8, (9 << 6) | 3);
    // the last four bytes are ShowFrame and End
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{0x40, 0x00, 0x00, 0x00}));

    ORV_REQUIRE_SWF_PARSER();
    const QJsonObject movie = swftest::ParseSwf(path);
    // Every id the bar defines lies in 1..256, every depth below 64.
    std::set<int> ids;
    for (const auto& type : {"DefineShape", "DefineButton", "DefineSprite"})
      for (const QJsonObject& tag : swftest::TagsOfType(movie, type)) ids.insert(tag["id"].toInt());
    ASSERT_FALSE(ids.empty());
    EXPECT_GE(*ids.begin(), 1);
    EXPECT_LE(*ids.rbegin(), 256);
    for (const QJsonObject& tag : swftest::TagsOfType(movie, "PlaceObject")) EXPECT_LT(tag["depth"].toInt(), 64);
    EXPECT_FALSE(swftest::TagsOfType(movie, "DoAction").empty());
  }
}
