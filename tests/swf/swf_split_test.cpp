// Movies of 16000 frames or more are written as sprite clips.
#include <gtest/gtest.h>

#include <map>

#include "swf/swf_actions.h"
#include "swf/swf_shapes.h"
#include "swf/swf_video.h"
#include "swf_test_util.h"
#include "test_support.h"

using swftest::Hex;
using swftest::ToHex;

namespace {

// Checks how a saved movie is laid out once it reaches 16000 frames. A test calls Movie to build
// and save a timeline, parses the file back to JSON and inspects the tags, so the splitting is
// judged by what a reader of the file would see. At 15999 frames the tags stay on the main
// timeline; from 16000 they move into sprite clips of 400 frames, unless the movie is of the video
// kind.
class SwfSplit : public ::testing::Test {
 protected:
  // Character ids come from a counter that outlives a single test, so it is reset on both sides to
  // keep tests independent of their order.
  void SetUp() override { ResetCharacterIds(); }
  void TearDown() override { ResetCharacterIds(); }

  // frames frames; a script and a box in frame 0; a box placed at 1250 and
  // kept; one placed at 1300 and removed at 2500.
  std::filesystem::path Movie(int frames, uint8_t variant = 0) {
    SwfTimeline timeline;
    timeline.frame_rate = 10;
    timeline.version = 7;
    timeline.SetLongMovieFlag(variant);
    SwfPlaySource play;
    SwfRectangle base(0, 0, 100, 100), kept(0, 0, 200, 200), gone(0, 0, 300, 300);
    // Distinct depths let the carry-over test tell the boxes apart by depth alone; the base box
    // keeps its default, which that test reads back as 1.
    kept.SetDepth(7);
    gone.SetDepth(8);
    timeline.GetFrame(0).AddBackgroundColor(0xFFFFFF);
    timeline.GetFrame(0).AddDoAction(play);
    timeline.GetFrame(0).AddObject(base);
    // GetFrame grows the movie to the index asked for, so touching frame 2500 of a shorter movie
    // would change the length the caller wanted.
    if (frames > 2500) {
      timeline.GetFrame(1250).AddObject(kept);
      timeline.GetFrame(1300).AddObject(gone);
      timeline.GetFrame(2500).RemoveObject(gone);
    }
    if (variant == 1) timeline.GetFrame(1).AddTag(std::make_unique<SwfVideoFrame>(999, 0, 32, 32, 64, 64));
    // Asking for the last frame fixes the length without adding a tag: 16000 asks for index 15999.
    timeline.GetFrame(frames - 1);
    const auto path = dir / ("m" + std::to_string(frames) + ".swf");
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this method
    // has to return a path.
    EXPECT_TRUE(timeline.SaveToFile(path)) << timeline.error();
    return path;
  }
  testsupport::TempDir dir;
};

std::string ActionsHex(const QJsonObject& doAction) {
  return doAction["actions"].toObject()["hex"].toString().toUpper().toStdString();
}

// Turns spaced hex into unbroken upper-case digits, the same form ActionsHex gives, so scripts can
// be compared and searched as plain strings.
std::string H(const char* text) {
  std::string s;
  for (uint8_t b : Hex(text)) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", b);
    s += buf;
  }
  return s;
}

// Pins the threshold from below, then shows that length alone does not cause a split: 16000 frames
// with variant 1 still report 16000 in the header.
TEST_F(SwfSplit, ShortMoviesAreNotSplit) {
  ORV_REQUIRE_SWF_PARSER();
  const QJsonObject movie = swftest::ParseSwf(Movie(15999));
  EXPECT_EQ(movie["header"].toObject()["frameCount"].toInt(), 15999);
  EXPECT_TRUE(swftest::TagsOfType(movie, "DefineSprite").empty());
  // A video movie whose frames are never placed stays whole, however long.
  const QJsonObject video = swftest::ParseSwf(Movie(16000, 1));
  EXPECT_EQ(video["header"].toObject()["frameCount"].toInt(), 16000);
}

TEST_F(SwfSplit, LongMoviesBecomeClipsThatPlayOneAfterAnother) {
  ORV_REQUIRE_SWF_PARSER();
  const struct {
    int frames;
    int clips;
    const char* clipnum;
    const char* total;
  } cases[] = {
      // Push "clipnum" 40 / "total" 16000, each followed by SetVariable
      {16000, 40, "96 0E 00 00 63 6C 69 70 6E 75 6D 00 07 28 00 00 00 1D",
       "96 0C 00 00 74 6F 74 61 6C 00 07 80 3E 00 00 1D"},
      {16039, 41, "96 0E 00 00 63 6C 69 70 6E 75 6D 00 07 29 00 00 00 1D",
       "96 0C 00 00 74 6F 74 61 6C 00 07 A7 3E 00 00 1D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    const QJsonObject movie = swftest::ParseSwf(Movie(c.frames));
    // The main timeline has one frame more than there are clips: 16000 / 400 gives 40 clips and 41
    // frames, while 16039 leaves 39 frames over and gives 41 clips and 42 frames.
    EXPECT_EQ(movie["header"].toObject()["frameCount"].toInt(), 1 + c.clips);
    const auto sprites = swftest::TagsOfType(movie, "DefineSprite");
    ASSERT_EQ(sprites.size(), size_t(c.clips + 1)) << "the clips and the empty one that \"cc\" names";

    // Main timeline placements at depth 65500, named cc, c0, c1, ...
    std::vector<std::string> names;
    std::map<int, int> spriteFrames;
    for (const auto& s : sprites) spriteFrames[s["id"].toInt()] = s["frameCount"].toInt();
    int clipIndex = 0;
    for (const auto& t : movie["tags"].toArray()) {
      const QJsonObject o = t.toObject();
      if (o["type"] != "PlaceObject" || !o.contains("name")) continue;
      EXPECT_EQ(o["depth"].toInt(), 65500);
      names.push_back(o["name"].toString().toStdString());
      // The first named placement is the empty sprite, so clip lengths are checked from the second
      // name on.
      if (names.size() > 1) {
        const int frames = spriteFrames[o["characterId"].toInt()];
        const bool lastClip = clipIndex == c.clips - 1;
        // The last clip holds the remainder, 39 frames for 16039. A remainder of 0, as with 16000,
        // means a full clip of 400.
        EXPECT_EQ(frames, lastClip && c.frames % 400 ? c.frames % 400 : 400) << names.back();
        ++clipIndex;
      } else {
        EXPECT_EQ(spriteFrames[o["characterId"].toInt()], 0);
      }
    }
    ASSERT_EQ(names.size(), size_t(c.clips + 1));
    EXPECT_EQ(names[0], "cc");
    for (int k = 0; k < c.clips; ++k) EXPECT_EQ(names[k + 1], "c" + std::to_string(k));

    // The first frame script tells the movie how it was split.
    const auto scripts = swftest::TagsOfType(movie, "DoAction");
    const std::string first = ActionsHex(scripts[0]);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(first.rfind(H("06"), 0), 0u) << "the movie's own action first";
    EXPECT_NE(first.find(H("96 0D 00 00 69 73 6C 61 72 67 00 07 01 00 00 00 1D")), std::string::npos) << "islarg 1";
    EXPECT_NE(first.find(H("96 0F 00 00 66 72 61 6D 65 6E 75 6D 00 07 90 01 00 00 1D")), std::string::npos)
        << "framenum 400";
    EXPECT_NE(first.find(H(c.clipnum)), std::string::npos);
    EXPECT_NE(first.find(H(c.total)), std::string::npos);

    // Clips end by playing their parent; the last one stops.
    int plays = 0, stops = 0;
    for (const auto& s : sprites) {
      for (const auto& t : s["tags"].toArray()) {
        const QJsonObject o = t.toObject();
        if (o["type"] != "DoAction") continue;
        const std::string a = ActionsHex(o);
        // The whole script must match, so a clip script with anything extra is counted in neither
        // total.
        plays += a == H("8B 04 00 2E 2E 2F 00 06 00");
        stops += a == H("07 00");
      }
    }
    EXPECT_EQ(plays, c.clips - 1);
    EXPECT_EQ(stops, 1);
  }
}

TEST_F(SwfSplit, PlacementsStillOnStageAreCarriedIntoLaterClips) {
  ORV_REQUIRE_SWF_PARSER();
  const QJsonObject movie = swftest::ParseSwf(Movie(16000));
  std::vector<QJsonObject> clips;
  // Dropping the sprite without frames makes index k the clip number, given that clips are defined
  // in playing order.
  for (const auto& s : swftest::TagsOfType(movie, "DefineSprite"))
    if (s["frameCount"].toInt() > 0) clips.push_back(s);
  ASSERT_EQ(clips.size(), 40u);
  for (int k = 0; k < 40; ++k) {
    std::map<int, int> carried;  // depth -> placements before the first ShowFrame
    for (const auto& t : clips[k]["tags"].toArray()) {
      const QJsonObject o = t.toObject();
      if (o["type"] == "ShowFrame") break;
      if (o["type"] == "PlaceObject") ++carried[o["depth"].toInt()];
    }
    EXPECT_EQ(carried[1], 1) << "clip " << k << ": the first frame's box";
    // Frame 1250 falls in clip 3 (1200 to 1599), at its frame 50. The placement therefore comes
    // after that clip's first ShowFrame, and clip 4 is the first that has to repeat it.
    EXPECT_EQ(carried[7], k >= 4 ? 1 : 0) << "clip " << k;
    // Frame 2500 falls in clip 6 (2400 to 2799). The box is still on stage when that clip starts,
    // so it is carried there too, and is absent from clip 7.
    EXPECT_EQ(carried[8], k >= 4 && k <= 6 ? 1 : 0) << "clip " << k;
  }
}

}  // namespace
