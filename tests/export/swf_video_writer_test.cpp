// The SWF export of a project as one Screen Video stream, read back by
// swf-parser and decoded by ffmpeg's flashsv decoder, and compared with the
// project's own picture.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <set>

#include "export/swf_export.h"
#include "export/swf_video_writer.h"
#include "imaging/bitmap.h"
#include "platform/app_folder.h"
#include "swf_test_util.h"
#include "swf_writer_fixture.h"
#include "test_support.h"

using namespace exporttest;

namespace {

// The tags are one frame's list from TagsByFrame; each comparison adds 0 or 1, so an empty list or
// a type that does not occur gives 0.
int CountType(const std::vector<QJsonObject>& tags, const char* type) {
  int n = 0;
  for (const auto& t : tags) n += t["type"] == type;
  return n;
}

// The video frames ffmpeg decodes from the movie, as pictures of w x h.
std::vector<Picture> DecodedVideo(const std::filesystem::path& swf, int w, int h) {
  // The raw picture data goes into the movie's own folder and replaces what an earlier call left
  // there, so a test that counts the files in its folder must not decode first.
  const auto raw = swf.parent_path() / "decoded.raw";
  std::string out;
  // Passthrough keeps ffmpeg from repeating or dropping frames to reach a steady rate. The number
  // of pictures therefore equals the number of video frames in the stream, which the tests rely
  // on.
  EXPECT_EQ(testsupport::run("ffmpeg -v error -y -i '" + swf.string() +
                                 "' -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt bgr24 '" + raw.string() + "'",
                             &out),
            0)
      << out;
  const std::vector<uint8_t> bytes = testsupport::read_file(raw);
  // Raw video carries no sizes or separators, so w and h must be the stream's own size. For 96 x
  // 70 one picture takes 96 * 70 * 3 = 20160 bytes.
  const size_t frame = size_t(w) * h * 3;
  std::vector<Picture> pictures;
  for (size_t at = 0; at + frame <= bytes.size(); at += frame) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* px = &bytes[at + (size_t(y) * w + x) * 3];
        // The bytes come as blue, green, red and are packed into 0xRRGGBB, the form Picture uses
        // on the project's side too.
        p.at(x, y) = (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0];
      }
    pictures.push_back(std::move(p));
  }
  // A remainder means that the output was cut short or that the stream has another size than the
  // caller gave.
  EXPECT_EQ(bytes.size() % frame, 0u);
  return pictures;
}

// 96 x 70: three columns and three rows of 32 x 32 blocks, the top ones
// cut. Records at 0, 40 and 80 ms share SWF frame 0; one before the start
// is left out; a later record only changes one corner.
std::unique_ptr<vistrel> VideoProject(std::mt19937& rng) {
  // The movie starts at 2000 ms, so times in the export count from there: the records at 2350 and
  // 3000 lie 350 and 1000 ms in and fall into SWF frames 3 and 10 at 100 ms a frame. AddFrame
  // moves the end to 3000.
  auto movie = MakeMovie(96, 70, 2000);
  AddFrame(*movie, 2000, {{{0, 0, 96, 70}, Noise(96, 70, rng)}});
  AddFrame(*movie, 2040, {{{10, 10, 50, 40}, Noise(40, 30, rng)}});
  AddFrame(*movie, 2080, {{{30, 20, 96, 60}, Noise(66, 40, rng)}, {{0, 60, 96, 70}, Flat(96, 10, 0x204060)}});
  // Added after later records on purpose: the first record of the list has a special role in
  // record_shown_at, and this one must not take it. Its time is below the end already reached, so
  // the movie's length stays the same.
  AddFrame(*movie, 1500, {{{0, 0, 96, 70}, Noise(96, 70, rng)}});  // before the start
  AddFrame(*movie, 2350, {{{70, 0, 96, 20}, Noise(26, 20, rng)}});
  AddFrame(*movie, 3000, {{{0, 0, 20, 20}, Noise(20, 20, rng)}});
  return movie;
}

}  // namespace

TEST(SwfVideoWriter, OneVideoFramePerSwfFrameShowingTheProjectsPicture) {
  ORV_REQUIRE_SWF_PARSER();
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  std::mt19937 rng(21);
  auto project = VideoProject(rng);
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "v.swf", 1, nullptr, kSwfCompressorScreenVideo), 1);
  const QJsonObject movie = swftest::ParseSwf(dir / "v.swf");
  // 1000 ms at 100 ms a frame gives frames 0 to 10, the last one for the record that lies exactly
  // on the movie's end.
  EXPECT_EQ(movie["header"].toObject()["frameCount"].toInt(), 11);
  EXPECT_TRUE(swftest::TagsOfType(movie, "DefineBitmap").empty()) << "no bitmap blocks";
  const auto streams = swftest::TagsOfType(movie, "DefineVideoStream");
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0]["frameCount"].toInt(), 3) << "SWF frames 0, 3 and 10";
  EXPECT_EQ(streams[0]["width"].toInt(), 96);
  EXPECT_EQ(streams[0]["height"].toInt(), 70);
  EXPECT_EQ(streams[0]["codec"].toInt(), 3) << "Screen Video";

  // The lists are indexed by SWF frame number, counted from 0. The size check below has to stop
  // the test before the six entries are read.
  const auto frames = TagsByFrame(movie);
  // Frame 0: background and script, the stream placed at depth 1 without a
  // matrix, the first video frame and the move that shows it.
  ASSERT_GE(frames[0].size(), 6u);
  EXPECT_EQ(frames[0][0]["type"], "SetBackgroundColor");
  EXPECT_EQ(frames[0][1]["type"], "DoAction");
  EXPECT_EQ(frames[0][2]["type"], "DefineVideoStream");
  EXPECT_EQ(frames[0][3]["type"], "PlaceObject");
  EXPECT_EQ(frames[0][3]["depth"].toInt(), 1);
  EXPECT_EQ(frames[0][3]["characterId"].toInt(), streams[0]["id"].toInt());
  EXPECT_FALSE(frames[0][3].contains("matrix"));
  EXPECT_EQ(frames[0][4]["type"], "VideoFrame");
  EXPECT_EQ(frames[0][5]["type"], "PlaceObject");
  EXPECT_EQ(frames[0][5]["ratio"].toInt(), 0) << "shows the video frame just written";
  EXPECT_TRUE(frames[0][5]["isUpdate"].toBool());
  const auto all = swftest::TagsOfType(movie, "SetBackgroundColor");
  EXPECT_EQ(all.size(), 1u) << "only frame 0 sets the background";
  // The single PlaceObject in these frames is the move to the new video frame; a second one would
  // mean that the stream was placed again.
  for (int f : {3, 10}) {
    EXPECT_EQ(CountType(frames[f], "VideoFrame"), 1) << f;
    EXPECT_EQ(CountType(frames[f], "PlaceObject"), 1) << f;
  }

  // ffmpeg decodes exactly the project's picture of each of those frames.
  const std::vector<Picture> decoded = DecodedVideo(dir / "v.swf", 96, 70);
  ASSERT_EQ(decoded.size(), 3u);
  const int swf_frames[] = {0, 3, 10};
  // Each picture is compared with the project at the last millisecond of its SWF frame. For frame
  // 0 that is 2099, which takes in the records at 2040 and 2080; for frame 3 it is 2399, which
  // takes in the one at 2350.
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(decoded[i] == ProjectPictureAt(*project, 2000 + swf_frames[i] * 100 + 99)) << "video frame " << i;
}

TEST(SwfVideoWriter, ControlBarDepthsAndAVideoPlacedWhereTheCaptureLiesOnTheCanvas) {
  ORV_REQUIRE_SWF_PARSER();
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  std::mt19937 rng(4);
  platform::set_app_folder(ORV_PROGRAM_DIR);  // where the bar movies are made
  // A canvas larger than the recorded area.
  auto project = MakeMovie(128, 96, 0);
  // The rectangle holds edges, not a size: 112 - 16 = 96 wide and 72 - 8 = 64 high. MakeMovie had
  // set it to the whole canvas, and the canvas stays at 128 x 96.
  project->capture_rect = {16, 8, 112, 72};
  project->control_bar_kind = 2;
  AddFrame(*project, 0, {{{16, 8, 112, 72}, Noise(96, 64, rng)}});
  AddFrame(*project, 500, {{{40, 40, 80, 60}, Noise(40, 20, rng)}});
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "c.swf", 1, nullptr, kSwfCompressorScreenVideo), 1);
  const QJsonObject movie = swftest::ParseSwf(dir / "c.swf");
  const auto streams = swftest::TagsOfType(movie, "DefineVideoStream");
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0]["width"].toInt(), 96) << "the capture's size, not the canvas'";
  EXPECT_EQ(streams[0]["height"].toInt(), 64);
  const int id = streams[0]["id"].toInt();
  QJsonObject placement;
  // Moves of the stream are passed over, because only the first placing carries the depth and the
  // matrix checked below.
  for (const auto& p : swftest::TagsOfType(movie, "PlaceObject"))
    if (p["characterId"].toInt() == id && !p["isUpdate"].toBool()) placement = p;
  ASSERT_FALSE(placement.isEmpty());
  EXPECT_EQ(placement["depth"].toInt(), 64) << "the bar's first free depth";
  const QJsonObject m = placement["matrix"].toObject();
  // Matrix offsets are in twips, 20 to a pixel, so the capture's corner at (16, 8) becomes (320,
  // 160).
  EXPECT_EQ(m["translateX"].toInt(), 16 * 20);
  EXPECT_EQ(m["translateY"].toInt(), 8 * 20);
  // With the bar in frame 0 the video starts after the bar's frames; the
  // first video frame shares the frame of the first recorded picture.
  const auto frames = TagsByFrame(movie);
  // Both start at -1, so a movie without a video frame fails the check for a frame above 0 instead
  // of passing as frame 0.
  int video_frame = -1, place_frame = -1;
  for (int f = 0; f < int(frames.size()); ++f)
    for (const auto& t : frames[f]) {
      if (t["type"] == "VideoFrame" && video_frame < 0) video_frame = f;
      if (t["type"] == "DefineVideoStream") place_frame = f;
    }
  EXPECT_GT(video_frame, 0);
  EXPECT_EQ(video_frame, place_frame);

  const std::vector<Picture> decoded = DecodedVideo(dir / "c.swf", 96, 64);
  ASSERT_EQ(decoded.size(), 2u);
  // The decoded picture covers just the capture, while ProjectPictureAt gives the whole canvas.
  // The canvas begins at (0, 0), so the capture's edges serve directly as crop offsets.
  EXPECT_TRUE(decoded[0] == Crop(ProjectPictureAt(*project, 99), 16, 8, 96, 64));
  EXPECT_TRUE(decoded[1] == Crop(ProjectPictureAt(*project, 599), 16, 8, 96, 64));
}

TEST(SwfVideoWriter, ThePointerAndTheObjectsComeAboveTheVideo) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  std::mt19937 rng(2);
  auto project = MakeMovie(64, 48, 0);
  AddFrame(*project, 0, {{{0, 0, 64, 48}, Noise(64, 48, rng)}});
  project->track.show_pointer = 1;
  {
    // The inner block ends the lock on the track before the export starts.
    TrackLock track(&project->track.record);
    track->cursor_count = 1;
    track->cursors[0].image = std::shared_ptr<Bitmap>(make_bitmap(8, 16, 32).release());
    // Two positions at 0 and 500 ms make the pointer move during the movie, so its depth is
    // checked over several SWF frames and not just where it first appears.
    track->points = {{10, 10, 0, TRACK_MOVE, 0}, {40, 30, 0, TRACK_MOVE, 500}};
  }
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "p.swf", 1, nullptr, kSwfCompressorScreenVideo), 1);
  const QJsonObject movie = swftest::ParseSwf(dir / "p.swf");
  const auto streams = swftest::TagsOfType(movie, "DefineVideoStream");
  ASSERT_EQ(streams.size(), 1u);
  // Sets drop repeats, so a character placed many times at one depth counts once, and any use of a
  // second depth makes the comparison fail.
  std::set<int> video_depths, other_depths;
  for (const auto& p : swftest::TagsOfType(movie, "PlaceObject")) {
    // A PlaceObject without a character only moves what already lies at its depth, so it says
    // nothing about which character owns that depth.
    if (!p.contains("characterId")) continue;
    (p["characterId"].toInt() == streams[0]["id"].toInt() ? video_depths : other_depths).insert(p["depth"].toInt());
  }
  EXPECT_EQ(video_depths, (std::set<int>{1}));
  EXPECT_EQ(other_depths, (std::set<int>{2})) << "the pointer takes the next depth";
}

TEST(SwfVideoWriter, ChosenForTheVideoCompressorWhenTheMovieAndTheAreaFit) {
  // The start is not 0, so the cases show that the length counts and not the end time: with 159999
  // ms the end is 160999, beyond the limit, and the video is still chosen.
  auto movie = MakeMovie(640, 480, 1000);
  struct Case {
    uint32_t length_ms;
    platform::Rect capture;
    int compressor;
    bool video;
  } cases[] = {
      {120000, {0, 0, 640, 480}, kSwfCompressorScreenVideo, true},
      {159999, {0, 0, 640, 480}, kSwfCompressorScreenVideo, true},  // 15999
      {160000, {0, 0, 640, 480}, kSwfCompressorScreenVideo, false},
      {180000, {0, 0, 640, 480}, kSwfCompressorScreenVideo, false},
      {120000, {0, 0, 640, 480}, kSwfCompressorStandard, false},
      {1000, {100, 0, 4195, 20}, kSwfCompressorScreenVideo, true},  // 4095 wide
      {1000, {0, 0, 4096, 20}, kSwfCompressorScreenVideo, false},
      {1000, {0, 0, 20, 4096}, kSwfCompressorScreenVideo, false},
      {1000, {0, 0, 0, 0}, kSwfCompressorScreenVideo, false},
  };
  for (const Case& c : cases) {
    movie->end_ms = movie->start_ms + c.length_ms;
    movie->capture_rect = c.capture;
    EXPECT_EQ(UseSwfVideoWriter(*movie, c.compressor), c.video) << c.length_ms << " " << c.capture.right;
  }
  movie->end_ms = 0;  // an end before the start counts as endless
  movie->capture_rect = {0, 0, 640, 480};
  EXPECT_FALSE(UseSwfVideoWriter(*movie, kSwfCompressorScreenVideo));
}

TEST(SwfVideoWriter, ThreeMinutesAreWrittenAsBitmapBlocks) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  std::mt19937 rng(9);
  // Both lengths get the same two records and the same compressor, so the length alone decides
  // between video frames and bitmaps.
  for (uint32_t length : {120000u, 180000u}) {
    auto project = MakeMovie(64, 48, 0);
    AddFrame(*project, 0, {{{0, 0, 64, 48}, Noise(64, 48, rng)}});
    // This record sets the movie's length, since AddFrame moves the end to the latest time it is
    // given.
    AddFrame(*project, length, {{{0, 0, 32, 32}, Noise(32, 32, rng)}});
    ASSERT_EQ(ExportProjectAsSwf(*project, dir / "l.swf", 1, nullptr, kSwfCompressorScreenVideo), 1);
    const QJsonObject movie = swftest::ParseSwf(dir / "l.swf");
    const bool video = length == 120000u;
    EXPECT_EQ(swftest::TagsOfType(movie, "VideoFrame").size(), video ? 2u : 0u) << length;
    EXPECT_EQ(swftest::TagsOfType(movie, "DefineBitmap").size(), video ? 0u : 2u) << length;
  }
}

TEST(SwfVideoWriter, ABlockThatCannotBeDecodedLeavesThePictureAsItWas) {
  ORV_REQUIRE_TOOL("ffmpeg");
  testsupport::TempDir dir;
  testsupport::RecordingMessages messages;
  std::mt19937 rng(17);
  auto project = MakeMovie(64, 48, 0);
  AddFrame(*project, 0, {{{0, 0, 64, 48}, Noise(64, 48, rng)}});
  // The two blocks do not overlap, so damage to the second cannot reach the pixels of the first.
  AddFrame(*project, 200, {{{0, 0, 32, 32}, Noise(32, 32, rng)}, {{32, 16, 64, 48}, Noise(32, 32, rng)}});
  // The second block's data is damaged past its header.
  rect_item& damaged = *FrameLock(&project->frame_lists)->frames.back();
  // The header stays whole, so the block still looks like a valid one and the failure comes from
  // its packed data.
  for (uint32_t i = kEncodedFrameOverhead; i < damaged.sizes[1]; ++i) damaged.images[1][i] ^= 0x5A;
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "d.swf", 1, nullptr, kSwfCompressorScreenVideo), 1);
  const std::vector<Picture> decoded = DecodedVideo(dir / "d.swf", 64, 48);
  ASSERT_EQ(decoded.size(), 2u);
  // Expected is the first record's picture with only the intact 32 x 32 block of the second laid
  // over it. Whatever decoding the damaged block yields lies outside the area copied from the
  // later picture.
  Picture want = ProjectPictureAt(*project, 0);
  const Picture later = ProjectPictureAt(*project, 200);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) want.at(x, y) = later.at(x, y);
  EXPECT_TRUE(decoded[1] == want);
}

TEST(SwfVideoWriter, FailuresLeaveNothingUnderTheTargetName) {
  testsupport::TempDir dir;
  testsupport::RecordingMessages messages;
  std::mt19937 rng(11);
  auto project = MakeMovie(64, 64, 0);
  for (int i = 0; i < 20; ++i) AddFrame(*project, i * 100, {{{0, 0, 64, 64}, Noise(64, 64, rng)}});
  const int video = kSwfCompressorScreenVideo;

  EXPECT_EQ(ExportProjectAsSwf(*project, dir / "missing" / "m.swf", 1, nullptr, video), 0);
  ASSERT_EQ(messages.boxes().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  // Without a project the writer returns 0 and shows no box; the count of two boxes further down
  // depends on that.
  EXPECT_EQ(SwfVideoWriter(dir / "n.swf", nullptr, nullptr), 0);

  // Cancelled before, during and after the recorded frames: the old file
  // stays as it was, nothing beside it, no box.
  testsupport::write_file(dir / "old.swf", {'o', 'l', 'd'});
  for (int steps : {0, 3, 20}) {
    CancelAfter sink(steps);
    EXPECT_EQ(ExportProjectAsSwf(*project, dir / "old.swf", 1, &sink, video), 0) << steps;
    EXPECT_EQ(testsupport::read_file(dir / "old.swf"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
  // A capture area no video can show fails with a message, the old file kept.
  project->capture_rect = {0, 0, 5000, 64};
  // The clone is made while the area is still 5000 wide. The writer is called directly because
  // UseSwfVideoWriter already turns down a width of 4096, so the usual choice would not lead here.
  auto clone = project->clone();
  EXPECT_EQ(SwfVideoWriter(dir / "old.swf", clone.get(), nullptr), 0);
  // One box comes from the missing folder and one from the area that is too wide. The call without
  // a project and the three cancelled exports add none.
  EXPECT_EQ(messages.boxes().size(), 2u);
  EXPECT_EQ(testsupport::read_file(dir / "old.swf"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  project->capture_rect = {0, 0, 64, 64};
  size_t files = 0;
  // Only regular files count, and the one left is the old file. A leftover n.swf or a temporary
  // file beside the target would raise the number.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);

  // Written compressed: a CWS file and nothing beside it.
  project->swf_compress = 1;
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "old.swf", 1, nullptr, video), 1);
  const auto bytes = testsupport::read_file(dir / "old.swf");
  // An SWF file begins with 8 uncompressed bytes: the signature, the version and the length. The
  // check also keeps the read of the three signature bytes inside the data.
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "CWS");
  files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}
