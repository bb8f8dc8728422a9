/*
 * Checks the play bar tag from two sides: small made-up files show which bytes it copies, how many
 * frames it counts and which ids it reserves, and the shipped files are held to the layout that
 * this copying relies on. The tag leaves out the first 26 bytes and the last 4 of a bar file and
 * passes on what lies between. The app folder and the character id counter are shared by the whole
 * process, so the tests that build tags set the folder and write their files first, then reset the
 * counter where ids matter.
 */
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
  // A kind outside 1 to 3 is no error: 0, 4 and -1 alike give height 0, depth 0 and an empty name.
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
  // Multiplying by 7 modulo 256 repeats a value only after 256 bytes, so a copy that starts or
  // ends one byte off would not match. The first byte expected is file[26], which is 182.
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7);
  testsupport::write_file(dir / "playbar2.swf", file);
  testsupport::write_file(dir / "playbar3.swf", std::vector<uint8_t>(30, 1));

  ResetCharacterIds();
  SwfPlayBarTag bar(640, 480, 2);
  EXPECT_EQ(NextCharacterId(), 257);  // ids 1 to 256 are the bar's
  // A SWF record header has ten bits for the tag code, so 0xFFFF cannot clash with a real tag.
  EXPECT_EQ(bar.GetTagCode(), 0xFFFF);
  EXPECT_EQ(tag_output(bar), std::vector<uint8_t>(file.begin() + 26, file.end() - 4));

  SwfPlayBarTag tiny(640, 480, 3);  // 30 bytes: nothing to copy
  EXPECT_TRUE(tag_output(tiny).empty());
  // playbar1.swf was not written to this folder, and kind 0 has no file name; both must give an
  // empty tag rather than an error.
  SwfPlayBarTag missing(640, 480, 1);
  EXPECT_TRUE(tag_output(missing).empty());
  SwfPlayBarTag none(640, 480, 0);
  EXPECT_TRUE(tag_output(none).empty());

  // The marker counts as a frame but writes no bytes, since the ShowFrame it stands for is already
  // among the copied ones.
  SwfRawFrameMarker marker;
  EXPECT_TRUE(marker.IsShowFrame());
  EXPECT_TRUE(tag_output(marker).empty());
  ResetCharacterIds();
}

// The markers the exporter adds stand for the ShowFrame tags among the
// copied ones, so that the movie's header counts the frames it shows.
TEST(PlayBar, TheTagCountsTheFramesItsCopiedTagsShow) {
  testsupport::TempDir dir;
  platform::set_app_folder(dir.path());
  // Wraps the tags in 26 leading bytes and the 4 closing ones, so that exactly `tags` should be
  // copied. The closing ShowFrame is cut off and must not be counted, which is why the first case
  // expects 0.
  auto bar_file = [](const std::vector<uint8_t>& tags) {
    std::vector<uint8_t> file(26, 0);
    file.insert(file.end(), tags.begin(), tags.end());
    for (uint8_t b : {0x40, 0x00, 0x00, 0x00}) file.push_back(b);  // ShowFrame, End
    return file;
  };
  // Read as a little-endian word this is 0x0040: code 1 in the upper ten bits, length 0 in the
  // lower six.
  const std::vector<uint8_t> show = {0x40, 0x00};
  const std::vector<uint8_t> action = {0x02, 0x03, 0x07, 0x00};  // DoAction, 2 bytes: Stop, End
  const std::vector<uint8_t> long_show = {0x7F, 0x00, 0x00, 0x00, 0x00, 0x00};  // ShowFrame in the long form
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // In the last case 0x033F is code 12 with a long length of 255 and no bytes behind it. Counting
  // ends there with the one ShowFrame before it, yet the bytes are still copied unchanged.
  struct Case {
    const char* what;
    std::vector<uint8_t> tags;
    int frames;
  } cases[] = {
      {"no ShowFrame", join({action, action}), 0},
      {"three", join({show, action, show, long_show}), 3},
      // A DoAction whose body holds the bytes of a ShowFrame header is one tag.
      {"inside another tag", join({{0x04, 0x03, 0x40, 0x00, 0x00, 0x00}, show}), 1},
      {"a record running past the end", join({show, {0x3F, 0x03, 0xFF, 0x00, 0x00, 0x00}}), 1},
  };
  for (const Case& c : cases) {
    testsupport::write_file(dir / "playbar1.swf", bar_file(c.tags));
    ResetCharacterIds();
    SwfPlayBarTag bar(640, 480, 1);
    EXPECT_EQ(bar.shown_frames(), c.frames) << c.what;
    EXPECT_EQ(tag_output(bar), c.tags) << c.what;
  }
  std::filesystem::remove(dir / "playbar1.swf");
  EXPECT_EQ(SwfPlayBarTag(640, 480, 1).shown_frames(), 0);
  platform::set_app_folder(ORV_PROGRAM_DIR);
  for (int kind = 1; kind <= PlayBarKindCount; ++kind)
    EXPECT_EQ(SwfPlayBarTag(640, 480, kind).shown_frames(), 0) << "the shipped bars play in their own clip";
  ResetCharacterIds();
}

TEST(PlayBar, ShippedBarsKeepTheLayoutTheExporterCopies) {
  for (int kind = 1; kind <= PlayBarKindCount; ++kind) {
    const auto path = std::filesystem::path(ORV_PROGRAM_DIR) / PlayBarFileName(kind);
    const std::vector<uint8_t> bytes = testsupport::read_file(path);
    ASSERT_GT(bytes.size(), 30u) << path;
    // "FWS" marks an uncompressed movie. In a compressed one the tags could not be copied straight
    // out of the file.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "FWS");
    // The top byte is cast first because it would otherwise be shifted as a signed int, which a
    // value of 128 or more overflows.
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
    // Stops here if nothing was found, as reading the first element of an empty set is undefined.
    // The set is sorted, so its ends are the lowest and highest id.
    ASSERT_FALSE(ids.empty());
    EXPECT_GE(*ids.begin(), 1);
    EXPECT_LE(*ids.rbegin(), 256);
    for (const QJsonObject& tag : swftest::TagsOfType(movie, "PlaceObject")) EXPECT_LT(tag["depth"].toInt(), 64);
    EXPECT_FALSE(swftest::TagsOfType(movie, "DoAction").empty());
  }
}
