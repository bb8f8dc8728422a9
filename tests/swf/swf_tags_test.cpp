// Control tags, frames, the timeline and the movie file.
#include <gtest/gtest.h>

#include "swf/swf_actions.h"
#include "swf/swf_shapes.h"
#include "swf/swf_tags.h"
#include "swf_test_util.h"
#include "test_support.h"

using swftest::Hex;
using swftest::TagBytes;
using swftest::ToHex;

namespace {

// Tests the layers above the byte stream: single control tags, frames that collect tags, and the
// timeline that saves them as a movie. Small results are compared byte by byte, larger ones
// through the parser. Saving is the step that ties things together: it writes the header and
// frames, empties the timeline and starts the character ids again, so a timeline can be filled
// anew afterwards. A failed save must leave the target as it was.
class SwfTags : public ::testing::Test {
 protected:
  void SetUp() override { ResetCharacterIds(); }
  void TearDown() override { ResetCharacterIds(); }
  testsupport::TempDir dir;
};

TEST_F(SwfTags, ControlTagsGiveTheFormatsBytes) {
  SwfShowFrame show;
  // The arguments are character id, then depth, as in the expected bytes 07 00 03 00. Place(3, 7)
  // below takes them the other way round, depth first.
  SwfRemoveObject remove(7, 3);
  SwfRemoveObject2 remove2(65500);
  // The colour is given an alpha of 4 to show that it does not reach the tag, whose length stays
  // 3.
  SwfSetBackgroundColor background(SwfColor(1, 2, 3, 4));
  auto place = SwfPlaceObject2::Place(3, 7);
  // move, depth 1, a ratio and a name: flags 0 0 1 1 0 0 0 1
  SwfPlaceObject2 named(false, true, false, true, 1, 0, nullptr, nullptr, 9, std::string("c0"), 0);
  // has-character, matrix and colour transform: flags 0 0 0 0 1 1 1 0
  SwfPlaceObject2 full(false, false, true, false, 2, 5, std::make_unique<SwfMatrix>(SwfMatrix::Translation(40, 0)),
                       std::make_unique<SwfCxformWithAlpha>(), 0, std::nullopt, 0);
  const struct {
    // Borrowed pointers: the tags are locals of this test and outlive the table.
    SwfTag* tag;
    const char* bytes;
  } cases[] = {
      {&show, "40 00"},
      {&remove, "44 01 07 00 03 00"},               // 5 * 64 + 4
      {&remove2, "02 07 DC FF"},                    // 28 * 64 + 2, depth 65500
      {&background, "43 02 01 02 03"},              // RGB only
      {place.get(), "85 06 02 03 00 07 00"},
      {&named, "88 06 31 01 00 09 00 63 30 00"},
      {&full, "89 06 0E 02 00 05 00 0E A0 00 04"},
  };
  // TagBytes gives the header and body together, so a wrong body length shows as well. For the
  // last case that is 26 * 64 + 9 = 0x689, written 89 06.
  for (const auto& c : cases) EXPECT_EQ(ToHex(TagBytes(*c.tag)), ToHex(Hex(c.bytes))) << c.tag->GetTagCode();
}

TEST_F(SwfTags, EmptyTimelineWritesThe23ByteMovie) {
  SwfTimeline timeline;
  const auto path = dir / "empty.swf";
  ASSERT_TRUE(timeline.SaveToFile(path)) << timeline.error();
  // FWS, version 6, length 23, RECT 0..11000 x 0..8000, rate 12.0, 0 frames, End
  EXPECT_EQ(ToHex(testsupport::read_file(path)),
            ToHex(Hex("46 57 53 06 17 00 00 00 78 00 05 5F 00 00 0F A0 00 00 0C 00 00 00 00")));
}

// Frames are created by asking for them, so index 9 makes ten frames, and going back to index 3
// does not shrink the count.
TEST_F(SwfTags, GetFrameGrowsTheFrameArrayAndCount) {
  SwfTimeline timeline;
  timeline.GetFrame(0);
  EXPECT_EQ(timeline.frame_count(), 1);
  EXPECT_EQ(timeline.frame_array_size(), 8u);
  timeline.GetFrame(9).AddBackgroundColor(0x00332211);
  EXPECT_EQ(timeline.frame_count(), 10);
  // Both sizes checked here are the requested index plus 8: 0 gives 8 and 9 gives 17.
  EXPECT_EQ(timeline.frame_array_size(), 17u);
  timeline.GetFrame(3);
  EXPECT_EQ(timeline.frame_count(), 10);
  EXPECT_THROW(timeline.GetFrame(-1), SwfError);
  EXPECT_THROW(timeline.GetFrame(SwfTimeline::kMaxFrames + 1), SwfError);

  const auto path = dir / "ten.swf";
  ASSERT_TRUE(timeline.SaveToFile(path));
  // A successful save empties the timeline, which is why the frame count is read from the file
  // below.
  EXPECT_EQ(timeline.frame_count(), 0);
  const auto bytes = testsupport::read_file(path);
  // Nine bare ShowFrames, the colour (0x00BBGGRR -> R 11, G 22, B 33), a
  // ShowFrame and the End tag after the 21-byte header.
  std::string tail;
  for (int i = 0; i < 9; ++i) tail += "40 00 ";
  tail += "43 02 11 22 33 40 00 00 00";
  ASSERT_EQ(bytes.size(), 21u + Hex(tail).size());
  EXPECT_EQ(ToHex({bytes.begin() + 21, bytes.end()}), ToHex(Hex(tail)));
  // The count is the last field of the 21-byte header, low byte first. The fixed offset holds
  // because the default stage takes a 9-byte RECT.
  EXPECT_EQ(bytes[19] | bytes[20] << 8, 10) << "frame count";
}

TEST_F(SwfTags, HeaderFollowsTheStageSizeAndSwfParserReadsIt) {
  ORV_REQUIRE_SWF_PARSER();
  const struct {
    int32_t width, height;
    // Bytes before the first tag: 8, then the RECT, then 2 each for rate and frame count. 32760
    // needs 16 bits with its sign, so 5 + 4 * 16 = 69 bits fill 9 bytes and give 21. 32780 needs
    // 17, so 73 bits take 10 bytes and give 22.
    size_t header;
  } cases[] = {{32760, 32760, 21}, {32780, 8000, 22}, {1920 * 20, 1080 * 20, 22}};
  for (const auto& c : cases) {
    SwfTimeline timeline;
    timeline.stage_width = c.width;
    timeline.stage_height = c.height;
    timeline.frame_rate = 10;
    timeline.version = 7;
    timeline.GetFrame(1);
    const auto path = dir / "stage.swf";
    ASSERT_TRUE(timeline.SaveToFile(path));
    const auto bytes = testsupport::read_file(path);
    // Two empty frames are two ShowFrame tags of 2 bytes each, followed by the 2-byte End tag.
    ASSERT_EQ(bytes.size(), c.header + 2 + 2 + 2) << c.width;
    EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24, static_cast<int>(bytes.size()));
    const QJsonObject movie = swftest::ParseSwf(path);
    const QJsonObject header = movie["header"].toObject();
    EXPECT_EQ(header["swfVersion"].toInt(), 7);
    EXPECT_EQ(header["frameCount"].toInt(), 2);
    EXPECT_EQ(header["frameSize"].toObject()["xMax"].toInt(), c.width);
    EXPECT_EQ(header["frameSize"].toObject()["yMax"].toInt(), c.height);
    // The rate is stored in 256ths of a frame per second, so 10 reads back as 2560.
    EXPECT_EQ(header["frameRate"].toObject()["epsilons"].toInt(), 10 * 256);
  }
}

TEST_F(SwfTags, FrameObjectsAndScriptsReachTheFileInOrder) {
  ORV_REQUIRE_SWF_PARSER();
  SwfTimeline timeline;
  SwfRectangle box(0, 0, 400, 200);
  box.SetDepth(2);
  SwfStopSource stop;
  timeline.GetFrame(0).AddBackgroundColor(0x00FFFFFF);
  timeline.GetFrame(0).AddDoAction(stop);
  timeline.GetFrame(0).AddObject(box);
  timeline.GetFrame(1).AddObject(box);  // defined once, placed again
  timeline.GetFrame(2).RemoveObject(box);
  const auto path = dir / "frames.swf";
  ASSERT_TRUE(timeline.SaveToFile(path));
  const QJsonObject movie = swftest::ParseSwf(path);
  std::vector<std::string> types;
  for (const auto& t : movie["tags"].toArray()) types.push_back(t.toObject()["type"].toString().toStdString());
  // The shape is defined directly before its first placement. Frame 1 has a PlaceObject without a
  // second DefineShape, so the timeline must remember that the box is already defined.
  const std::vector<std::string> want = {"SetBackgroundColor", "DoAction", "DefineShape", "PlaceObject", "ShowFrame",
                                         "PlaceObject", "ShowFrame", "RemoveObject", "ShowFrame"};
  EXPECT_EQ(types, want);
  EXPECT_EQ(movie["header"].toObject()["frameCount"].toInt(), 3);
  const auto removes = swftest::TagsOfType(movie, "RemoveObject");
  ASSERT_EQ(removes.size(), 1u);
  EXPECT_EQ(removes[0]["depth"].toInt(), 2);
  EXPECT_EQ(removes[0]["characterId"].toInt(), 1);
}

// An existing file survives a save that fails, and nothing else stays behind in its folder.
TEST_F(SwfTags, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  const auto path = dir / "keep.swf";
  testsupport::write_file(path, {1, 2, 3});
  {
    SwfTimeline timeline;
    // A bound of 2^30 twips cannot be written: the save must fail whole.
    SwfRectangle huge(0, 0, 1 << 30, 10);
    timeline.GetFrame(0).AddObject(huge);
    // The oversized bound is reported here, as false with a text in error(), and not as an
    // exception from AddObject or SaveToFile.
    EXPECT_FALSE(timeline.SaveToFile(path));
    EXPECT_FALSE(timeline.error().empty());
  }
  EXPECT_EQ(testsupport::read_file(path), (std::vector<uint8_t>{1, 2, 3}));
  size_t files = 0;
  // Adds 1 for a regular file, so a leftover temporary file beside keep.swf would make the total
  // 2.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(NextCharacterId(), 1) << "the ids start again after a failed file too";

  SwfTimeline other;
  // A missing folder is not created; the save just returns false.
  EXPECT_FALSE(other.SaveToFile(dir / "no-such-folder" / "x.swf"));
}

TEST_F(SwfTags, CharacterIdsStartAgainAfterEachFile) {
  SwfTimeline timeline;
  SwfRectangle a(0, 0, 20, 20);
  timeline.GetFrame(0).AddObject(a);
  EXPECT_EQ(a.character_id(), 1);
  ASSERT_TRUE(timeline.SaveToFile(dir / "a.swf"));
  SwfRectangle b(0, 0, 20, 20);
  timeline.GetFrame(0).AddObject(b);
  // The same timeline is used again without a manual reset, so the 1 can only come from the save
  // in between. Without that restart the second box would get 2.
  EXPECT_EQ(b.character_id(), 1);
}

}  // namespace
