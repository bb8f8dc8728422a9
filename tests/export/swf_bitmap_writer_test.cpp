// The SWF export of a project as bitmap blocks, read back by swf-parser and
// ffmpeg, played in the web player, and compared with the project's own
// picture.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "export/swf_bitmap_writer.h"
#include "export/swf_export.h"
#include "export/swf_frame_script.h"
#include "export/swf_image_prep.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "imaging/bitmap.h"
#include "platform/app_folder.h"
#include "swf_player.h"
#include "swf_test_util.h"
#include "swf_writer_fixture.h"
#include "test_support.h"

using namespace exporttest;

namespace {

int CountType(const std::vector<QJsonObject>& tags, const char* type) {
  int n = 0;
  for (const auto& t : tags) n += t["type"] == type;
  return n;
}

double Fixed8(const QJsonValue& v) {
  if (v.isObject()) return v.toObject()["epsilons"].toDouble() / 256.0;
  return v.toDouble();
}

std::string ActionsHex(const QJsonObject& doAction) {
  return doAction["actions"].toObject()["hex"].toString().toUpper().toStdString();
}

// A movie of three recorded frames over a 160 x 120 canvas: a full first
// picture, two blocks that fall into one SWF frame, and a block repeating
// an older rectangle exactly.
std::unique_ptr<vistrel> ThreeStepMovie(std::mt19937& rng) {
  auto movie = MakeMovie(160, 120, 5000);
  AddFrame(*movie, 5000, {{{0, 0, 160, 120}, Noise(160, 120, rng)}});
  AddFrame(*movie, 5300, {{{10, 10, 60, 50}, Noise(50, 40, rng)}});
  AddFrame(*movie, 5350, {{{40, 30, 100, 90}, Noise(60, 60, rng)}, {{0, 100, 160, 120}, Flat(160, 20, 0x102030)}});
  AddFrame(*movie, 5800, {{{40, 30, 100, 90}, Noise(60, 60, rng)}});
  AddFrame(*movie, 4000, {{{0, 0, 160, 120}, Noise(160, 120, rng)}});  // before the start: skipped
  AddFrame(*movie, 6400, {{{100, 0, 160, 60}, Noise(60, 60, rng)}});
  return movie;
}

}  // namespace

TEST(SwfBitmapWriter, ExportedPictureEqualsTheProjectsAtEveryFrame) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  std::mt19937 rng(7);
  auto project = ThreeStepMovie(rng);
  // The preparation must leave the project's own data alone.
  std::vector<std::vector<uint8_t>> before;
  {
    FrameLock lists(&project->frame_lists);
    for (auto& r : lists->frames)
      for (int s = 0; s < r->count; ++s) before.emplace_back(r->images[s], r->images[s] + r->sizes[s]);
  }

  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "m.swf", 1, nullptr), 1);
  const QJsonObject movie = swftest::ParseSwf(dir / "m.swf");
  const QJsonObject header = movie["header"].toObject();
  EXPECT_EQ(header["swfVersion"].toInt(), 7);
  EXPECT_EQ(header["frameSize"].toObject()["xMax"].toInt(), 3200);
  EXPECT_EQ(header["frameSize"].toObject()["yMax"].toInt(), 2400);
  EXPECT_EQ(Fixed8(header["frameRate"]), 10.0);

  const std::vector<Picture> shown = MoviePictures(movie, 160, 120);
  ASSERT_EQ(shown.size(), 15u) << "frames 0 to 14 (6400 ms)";
  for (int f = 0; f < int(shown.size()); ++f) {
    Picture want = ProjectPictureAt(*project, 5000 + f * 100 + 99);
    // The flat strip became a JPEG block, drawn as the marker colour.
    if (f >= 3)
      for (int y = 100; y < 120; ++y)
        for (int x = 0; x < 160; ++x) want.at(x, y) = 0xFF00FF;
    EXPECT_TRUE(shown[f] == want) << "frame " << f;
  }

  const auto frames = TagsByFrame(movie);
  // Frame 0: background, the script, then the first block at depth 0.
  ASSERT_GE(frames[0].size(), 4u);
  EXPECT_EQ(frames[0][0]["type"], "SetBackgroundColor");
  EXPECT_EQ(frames[0][1]["type"], "DoAction");
  const auto places = swftest::TagsOfType(movie, "PlaceObject");
  ASSERT_FALSE(places.empty());
  EXPECT_EQ(places[0]["depth"].toInt(), 0);
  // Every recorded frame repeats the background colour.
  EXPECT_EQ(CountType(frames[3], "SetBackgroundColor"), 2) << "one for each record";
  EXPECT_EQ(CountType(frames[3], "PlaceObject"), 3) << "both records of 5300 and 5350 ms";
  // The repeated rectangle removes the one it hides, in its own frame.
  EXPECT_EQ(CountType(frames[8], "RemoveObject"), 1);
  EXPECT_EQ(CountType(swftest::TagsOfType(movie, "DefineBitmap"), "DefineBitmap"), 6);

  size_t i = 0;
  FrameLock lists(&project->frame_lists);
  for (auto& r : lists->frames)
    for (int s = 0; s < r->count; ++s, ++i) {
      EXPECT_EQ(r->entry_kind[s], ENTRY_ENCODED);
      EXPECT_EQ(std::vector<uint8_t>(r->images[s], r->images[s] + r->sizes[s]), before[i]);
    }
}

// Played in the web player the preview uses, each frame shows the
// project's own picture at that time: every pixel of the lossless blocks
// (noise, so a shifted or smoothed block shows), the flat JPEG strip within
// a small tolerance. The block shapes begin 2 twips above and left of their
// pictures, so the player blends a block's first row and column a little
// into the pixels just outside it: there the colour must lie between the
// two.
TEST(SwfBitmapWriter, PlayerShowsTheRecordedPictures) {
  ORV_REQUIRE_SWF_PLAYER();
  testsupport::TempDir dir;
  std::mt19937 rng(7);
  auto project = ThreeStepMovie(rng);
  const auto path = dir / "recorded.swf";
  ASSERT_EQ(ExportProjectAsSwf(*project, path, 1, nullptr), 1);
  testsupport::keep_artefact(path, "recorded.swf");

  auto& player = *testsupport::SwfPlayer::Shared();
  ASSERT_TRUE(player.Load(path)) << player.error();
  ASSERT_EQ(player.movie().width, 160);
  ASSERT_EQ(player.movie().height, 120);
  for (int f : {0, 3, 8, 14}) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const uint32_t time = 5000 + f * 100 + 99;
    ASSERT_TRUE(player.PlayTo(f + 1)) << player.error();
    const QImage shown = player.Picture();
    ASSERT_FALSE(shown.isNull()) << player.error();
    const QImage want = ToImage(ProjectPictureAt(*project, time));
    if (f == 8) {
      KeepPicture(shown, "recorded-player.png");
      KeepPicture(want, "recorded-editor.png");
    }
    // The row above and the column left of every block shown so far.
    QImage seam(160, 120, QImage::Format_Mono);
    seam.fill(0);
    {
      FrameLock lists(&project->frame_lists);
      for (const auto& record : lists->frames) {
        if (record->time_ms < 5000 || record->time_ms > time) continue;
        for (int s = 0; s < record->count; ++s) {
          const platform::Rect& r = record->rects[s];
          for (int x = r.left - 1; x < r.right; ++x)
            if (x >= 0 && r.top >= 1) seam.setPixel(x, r.top - 1, 1);
          for (int y = r.top; y < r.bottom; ++y)
            if (r.left >= 1) seam.setPixel(r.left - 1, y, 1);
        }
      }
    }
    auto channels_apart = [](QRgb a, QRgb b) {
      return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    auto between = [](QRgb v, QRgb a, QRgb b) {
      auto in = [](int c, int x, int y) { return c >= std::min(x, y) - 2 && c <= std::max(x, y) + 2; };
      return in(qRed(v), qRed(a), qRed(b)) && in(qGreen(v), qGreen(a), qGreen(b)) && in(qBlue(v), qBlue(a), qBlue(b));
    };
    int off = 0;
    std::string first;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) {
        const QRgb got = shown.pixel(x, y), expected = want.pixel(x, y);
        const bool jpeg = f >= 3 && y >= 100;  // the flat strip of 5350 ms
        bool ok = channels_apart(got, expected) <= (jpeg ? 6 : 0);
        if (!ok && seam.pixelIndex(x, y))
          for (const QPoint inside : {QPoint(x + 1, y), QPoint(x, y + 1), QPoint(x + 1, y + 1)})
            ok = ok || (want.rect().contains(inside) && between(got, expected, want.pixel(inside)));
        if (!ok && off++ == 0) first = PixelDifferences(shown, want, {QPoint(x, y)}, 0);
      }
    EXPECT_EQ(off, 0) << "pixels unlike the project's; the first: " << first;
  }
}

TEST(SwfBitmapWriter, FfmpegDecodesTheBitmapBlocks) {
  ORV_REQUIRE_TOOL("ffprobe");
  testsupport::TempDir dir;
  std::mt19937 rng(3);
  auto project = MakeMovie(64, 48, 0);
  for (int i = 0; i < 5; ++i) AddFrame(*project, i * 200, {{{0, 0, 64, 48}, Noise(64, 48, rng)}});
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "f.swf", 1, nullptr), 1);
  std::string out;
  ASSERT_EQ(testsupport::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                             "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
                                 (dir / "f.swf").string() + "'",
                             &out),
            0)
      << out;
  EXPECT_NE(out.find("64,48"), std::string::npos) << out;
  EXPECT_NE(out.find(",5"), std::string::npos) << "five blocks decoded: " << out;
}

TEST(SwfBitmapWriter, ControlBarStopFlagsAndTheFirstFrameScript) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  std::mt19937 rng(5);
  platform::set_app_folder(ORV_PROGRAM_DIR);  // where the bar movies are made
  auto project = MakeMovie(640, 480, 10000);
  project->control_bar_kind = 2;
  AddFrame(*project, 10000, {{{0, 0, 64, 48}, Noise(64, 48, rng)}});
  project->stop_flags = {10000, 12500};
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "b.swf", 1, nullptr), 1);
  const QJsonObject movie = swftest::ParseSwf(dir / "b.swf");
  const QJsonObject size = movie["header"].toObject()["frameSize"].toObject();
  EXPECT_EQ(size["xMax"].toInt(), 12800);
  EXPECT_EQ(size["yMax"].toInt(), 10100);

  // The header counts the ShowFrame tags written: players that trust it
  // judge the movie's length by it.
  int shown = 0;  // in the main timeline: the bar's clip has ShowFrames of its own
  for (const auto& tag : movie["tags"].toArray()) shown += tag.toObject()["type"].toString() == "ShowFrame";
  EXPECT_EQ(movie["header"].toObject()["frameCount"].toInt(), shown);

  // The first frame holds the background, the script and the bar only; the
  // picture comes after.
  const auto places = swftest::TagsOfType(movie, "PlaceObject");
  int first_picture = -1;
  for (const auto& p : places)
    if (p["depth"].toInt() >= 64) {
      first_picture = p["depth"].toInt();
      break;
    }
  EXPECT_EQ(first_picture, 64);
  const auto actions = swftest::TagsOfType(movie, "DoAction");
  ASSERT_GE(actions.size(), 3u);
  // "_stag" = [1, 26]: Push "_stag", 26, 1, 2, "Array"; NewObject; DefineLocal.
  const std::string script = ActionsHex(actions[0]);
  const std::string stag =
      "96" "1D" "00" "005F7374616700" "071A000000" "0701000000" "0702000000" "00417272617900" "40" "3C";
  EXPECT_NE(script.find(stag), std::string::npos) << script;
  EXPECT_NE(script.find("00776964746800" "0780020000"), std::string::npos) << "width 640";
  EXPECT_NE(script.find("006C6F6164656400" "070A000000"), std::string::npos) << "loaded 10";
  // Stop actions in the frames of the flags, shifted by the bar frame.
  const auto frames = TagsByFrame(movie);
  std::vector<int> stops;
  for (size_t f = 0; f < frames.size(); ++f)
    for (const auto& t : frames[f])
      if (t["type"] == "DoAction" && ActionsHex(t) == "0700") stops.push_back(int(f));
  ASSERT_GE(stops.size(), 2u);
  EXPECT_EQ(stops[stops.size() - 1] - stops[stops.size() - 2], 25);
}

TEST(SwfFrameScript, TableOfStopFramesAndEvents) {
  struct Case {
    double speed;
    uint32_t after_ms;
    int32_t frame;
  };
  for (const Case& c : {Case{1.0, 0, 1}, Case{1.0, 2500, 26}, Case{0.5, 2500, 51}, Case{2.0, 1000, 6}}) {
    auto movie = MakeMovie(100, 100, 3000);
    movie->play_speed = c.speed;
    movie->stop_flags = {3000 + c.after_ms};
    SwfStageVarsSource source(movie.get(), 1.0 / c.speed, 0);
    SwfActionList list;
    source.AddToList(list);
    SwfStream stream;
    list.Write(stream);
    std::string hex = swftest::ToHex(swftest::Bytes(stream));
    std::erase(hex, ' ');
    char want[16];
    std::snprintf(want, sizeof want, "07%02X%02X0000", c.frame & 0xFF, (c.frame >> 8) & 0xFF);
    EXPECT_NE(hex.find(std::string("005F7374616700") + want), std::string::npos) << c.speed << " " << hex;
  }
  {
    // A flag before the start has no frame and is left out of the array.
    auto early = MakeMovie(100, 100, 3000);
    early->stop_flags = {2000, 3000};
    SwfStageVarsSource source(early.get(), 1.0, 0);
    SwfActionList list;
    source.AddToList(list);
    SwfStream stream;
    list.Write(stream);
    std::string hex = swftest::ToHex(swftest::Bytes(stream));
    std::erase(hex, ' ');
    EXPECT_NE(hex.find("005F7374616700" "0701000000" "0701000000" "00417272617900"), std::string::npos) << hex;
  }
  // Without stop flags: exactly four Push/SetVariable pairs.
  auto plain = MakeMovie(100, 100, 0);
  SwfStageVarsSource source(plain.get(), 1.0, 0);
  SwfActionList list;
  source.AddToList(list);
  ASSERT_EQ(list.actions().size(), 8u);
  for (size_t i = 0; i < 8; i += 2) {
    EXPECT_EQ(list.actions()[i]->code(), 0x96);
    EXPECT_EQ(list.actions()[i + 1]->code(), 0x1D);
  }

  SwfTimeline timeline;
  SwfFrame& frame = timeline.GetFrame(0);
  event_object only_end;
  only_end.actions.push_back(std::make_unique<event_action>());
  only_end.actions.back()->kind = ACTION_END_IF;
  AddEventActions(only_end, frame, 1.0);
  EXPECT_TRUE(frame.tags().empty()) << "END IF alone adds no DoAction";
  event_object branch;
  for (uint8_t kind : {ACTION_IF, ACTION_STOP, ACTION_ELSE, ACTION_PLAY, ACTION_END_IF}) {
    branch.actions.push_back(std::make_unique<event_action>());
    branch.actions.back()->kind = kind;
  }
  branch.actions.front()->variable = "v";
  branch.actions.front()->value = "1";
  AddEventActions(branch, frame, 1.0);
  ASSERT_EQ(frame.tags().size(), 1u);
  std::string hex = swftest::ToHex(swftest::TagBytes(*frame.tags()[0]));
  std::erase(hex, ' ');
  // If +5 skips the Jump that skips Stop and the ELSE's Jump; that Jump
  // skips Play; then the end of the list.
  EXPECT_NE(hex.find("9D020005009902000600" "07" "9902000100" "06" "00"), std::string::npos) << hex;
}

TEST(SwfBitmapWriter, PointerMovesSmoothlyAndLeavesAfterTheLastPoint) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  std::mt19937 rng(9);
  auto project = MakeMovie(200, 200, 1000);
  AddFrame(*project, 1000, {{{0, 0, 40, 40}, Noise(40, 40, rng)}});
  project->track.show_pointer = 1;
  {
    TrackLock track(&project->track.record);
    track->cursor_count = 1;
    cursor_entry& c = track->cursors[0];
    c.hot_x = 0;
    c.hot_y = 0;
    c.image = std::shared_ptr<Bitmap>(make_bitmap(8, 16, 32).release());
    for (int y = 0; y < 8; ++y)  // mask black: the pointer covers all of it
      for (int x = 0; x < 8; ++x) c.image->top_row(8 + y)[x * 4 + 2] = 200;
    track->points = {{10, 10, 0, TRACK_MOVE, 1000},  {40, 70, 0, TRACK_MOVE, 1300},
                     {40, 70, 0, TRACK_HIDDEN, 1600}, {50, 50, 0, TRACK_MOVE, 1800},
                     {60, 60, 0, TRACK_MOVE, 1700},   {80, 80, 0, TRACK_MOVE, 2000}};
  }
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "p.swf", 1, nullptr), 1);
  const QJsonObject movie = swftest::ParseSwf(dir / "p.swf");
  const auto frames = TagsByFrame(movie);
  const int depth = 1;  // after the one recorded block
  std::map<int, std::pair<int, int>> moves;  // frame -> translation
  std::set<int> removed;
  for (size_t f = 0; f < frames.size(); ++f)
    for (const auto& t : frames[f]) {
      if (t["depth"].toInt() != depth) continue;
      if (t["type"] == "RemoveObject") removed.insert(int(f));
      if (t["type"] == "PlaceObject") {
        const QJsonObject m = t["matrix"].toObject();
        moves[int(f)] = {m["translateX"].toInt(), m["translateY"].toInt()};
      }
    }
  // 1000 -> 1300 ms: frames 0, 1, 2 at the start, a third and two thirds.
  ASSERT_TRUE(moves.count(0) && moves.count(1) && moves.count(2) && moves.count(3));
  EXPECT_EQ(moves[1], std::make_pair(10 * 20 - 2, 20 * 20 - 2));
  EXPECT_EQ(moves[2], std::make_pair(20 * 20 - 2, 40 * 20 - 2));
  EXPECT_EQ(moves[3], std::make_pair(30 * 20 - 2, 60 * 20 - 2));
  EXPECT_TRUE(removed.count(6)) << "hidden at 1600 ms";
  // 1800 ms is followed by an earlier point: no span, nothing placed; the
  // earlier point itself is ignored.
  EXPECT_FALSE(moves.count(7) || moves.count(8));
  EXPECT_TRUE(moves.count(10));
  EXPECT_TRUE(removed.count(10)) << "the last frame shows no pointer";

  // A point followed by a pause of more than 9999 frames places nothing;
  // the point after the pause is placed in its own frame.
  TrackLock(&project->track.record)->points = {{10, 10, 0, TRACK_MOVE, 1000}, {20, 20, 0, TRACK_MOVE, 1001000}};
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "r.swf", 1, nullptr), 1);
  const auto paused = TagsByFrame(swftest::ParseSwf(dir / "r.swf"));
  EXPECT_EQ(CountType(paused[0], "PlaceObject"), 1) << "the block alone";
  ASSERT_GT(paused.size(), 10000u);
  EXPECT_EQ(CountType(paused[10000], "PlaceObject"), 1) << "the pointer after the pause";

  // Without the show-pointer flag there is no pointer at all.
  project->track.show_pointer = 0;
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "q.swf", 1, nullptr), 1);
  EXPECT_EQ(swftest::TagsOfType(swftest::ParseSwf(dir / "q.swf"), "PlaceObject").size(), 1u);
}

// Pointer pictures other than the recorded cursor. A slot with the pointer
// set's 32-bit replacement gets a picture of its own, placed by the
// replacement's hot spot. A pointer theme gives one picture for every slot,
// made at the first point with the theme's hot spot (17, 6), and every later
// point moves it by that hot spot too, whatever cursor was recorded there,
// so the picture never jumps off the pointer's place.
TEST(SwfBitmapWriter, ThemePointerAndReplacementPictures) {
  ORV_REQUIRE_SWF_PARSER();
  testsupport::TempDir dir;
  std::mt19937 rng(12);
  auto project = MakeMovie(200, 200, 1000);
  AddFrame(*project, 1000, {{{0, 0, 40, 40}, Noise(40, 40, rng)}});
  project->track.show_pointer = 1;
  project->swf_smooth_track = 0;
  {
    TrackLock track(&project->track.record);
    track->cursor_count = 2;
    for (int i = 0; i < 2; ++i) {
      cursor_entry& c = track->cursors[i];
      c.hot_x = c.hot_y = i * 5;
      c.image = std::shared_ptr<Bitmap>(make_bitmap(8, 16, 32).release());
    }
    track->cursors[1].theme_image = std::shared_ptr<Bitmap>(make_bitmap(6, 6, 32).release());
    track->cursors[1].theme_hot_x = 2;
    track->cursors[1].theme_hot_y = 3;
    track->points = {{100, 100, 0, TRACK_MOVE, 1000}, {120, 100, 1, TRACK_MOVE, 1100}};
  }
  auto shapes_at = [](const QJsonObject& movie) {
    std::set<std::pair<int, int>> corners;
    for (const QJsonObject& t : swftest::TagsOfType(movie, "DefineShape")) {
      const QJsonObject b = t["bounds"].toObject();
      corners.insert({b["xMin"].toInt(), b["yMin"].toInt()});
    }
    return corners;
  };
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "replacement.swf", 1, nullptr), 1);
  const auto replaced = shapes_at(swftest::ParseSwf(dir / "replacement.swf"));
  EXPECT_TRUE(replaced.count({100 * 20 - 2, 100 * 20 - 2})) << "the recorded cursor of slot 0";
  EXPECT_TRUE(replaced.count({(120 - 2) * 20 - 2, (100 - 3) * 20 - 2})) << "the replacement by its own hot spot";

  // Theme 1: a 4 x 4 picture in the user's data folder.
  const char* old_data = std::getenv("XDG_DATA_HOME");
  const std::string kept = old_data ? old_data : "";
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 0x28};
  for (int i = 0; i < 16; ++i) tga.insert(tga.end(), {0, 0, 255, 255});
  std::filesystem::create_directories(platform::user_data_folder() / "images");
  testsupport::write_file(platform::user_data_folder() / "images" / "cur1_0.tga", tga);
  project->pointer_theme = 1;
  const bool exported = ExportProjectAsSwf(*project, dir / "theme.swf", 1, nullptr) == 1;
  if (old_data)
    setenv("XDG_DATA_HOME", kept.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  ASSERT_TRUE(exported);
  const QJsonObject themed = swftest::ParseSwf(dir / "theme.swf");
  const auto corners = shapes_at(themed);
  const std::pair<int, int> base{(100 - 17) * 20 - 2, (100 - 6) * 20 - 2};
  EXPECT_TRUE(corners.count(base));
  EXPECT_FALSE(corners.count({(120 - 2) * 20 - 2, (100 - 3) * 20 - 2})) << "one picture for every slot";
  // The second point, of slot 1 (hot spot 5, 5), moves it 20 pixels right.
  const auto frames = TagsByFrame(themed);
  ASSERT_GT(frames.size(), 1u);
  bool moved = false;
  for (const QJsonObject& t : frames[1])
    if (t["type"] == "PlaceObject" && t["depth"].toInt() == 1) {
      const QJsonObject m = t["matrix"].toObject();
      EXPECT_EQ(m["translateX"].toInt(), 20 * 20 - 2);
      EXPECT_EQ(m["translateY"].toInt(), -2);
      moved = true;
    }
  EXPECT_TRUE(moved);
}

TEST(SwfBitmapWriter, FailuresLeaveNothingUnderTheTargetName) {
  testsupport::TempDir dir;
  testsupport::RecordingMessages messages;
  std::mt19937 rng(11);
  auto project = MakeMovie(64, 64, 0);
  for (int i = 0; i < 20; ++i) AddFrame(*project, i * 100, {{{0, 0, 64, 64}, Noise(64, 64, rng)}});

  // An output that cannot be created: a message naming the file and the
  // reason, no file.
  EXPECT_EQ(ExportProjectAsSwf(*project, dir / "missing" / "m.swf", 1, nullptr), 0);
  ASSERT_EQ(messages.boxes().size(), 1u);
  EXPECT_EQ(messages.boxes()[0], "The movie could not be written to \"" + (dir / "missing" / "m.swf").string() +
                                      "\": " + std::strerror(ENOENT));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

  // Cancelled part way: the old file stays as it was, no stray file, no box.
  testsupport::write_file(dir / "old.swf", {'o', 'l', 'd'});
  for (int steps : {0, 5, 25}) {
    CancelAfter sink(steps);
    EXPECT_EQ(ExportProjectAsSwf(*project, dir / "old.swf", 1, &sink), 0) << steps;
    EXPECT_EQ(testsupport::read_file(dir / "old.swf"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
  EXPECT_EQ(messages.boxes().size(), 1u);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(FrameLock(&project->frame_lists)->frames.front()->entry_kind[0], ENTRY_ENCODED) << "the project is never changed";

  // Written compressed: a CWS file and nothing beside it.
  project->swf_compress = 1;
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "old.swf", 1, nullptr), 1);
  const auto bytes = testsupport::read_file(dir / "old.swf");
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "CWS");
  files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(EncodeImagesForSwf, FlatBlocksBecomeJpegAndLowQualityUsesThePalette) {
  std::mt19937 rng(13);
  auto movie = MakeMovie(64, 64, 0);
  AddFrame(*movie, 0, {{{0, 0, 64, 64}, Flat(64, 64, 0x336699)}, {{0, 0, 32, 32}, Noise(32, 32, rng)}});
  auto high = movie->clone();
  EXPECT_EQ(EncodeImagesForSwf(high.get(), 1, nullptr, false), 1);
  const rect_item& h = *FrameLock(&high->frame_lists)->frames.front();
  EXPECT_EQ(h.entry_kind[0], ENTRY_JPEG);
  EXPECT_EQ(h.images[0][0], 0xFF);
  EXPECT_EQ(h.images[0][1], 0xD8);
  EXPECT_EQ(h.entry_kind[1], ENTRY_ENCODED);
  EXPECT_GT(h.sizes[1] - kEncodedFrameOverhead, kSwfJpegBlockLimit);

  auto low = movie->clone();
  EncodeImagesForSwf(low.get(), 3, nullptr, false);
  const rect_item& l = *FrameLock(&low->frame_lists)->frames.front();
  ASSERT_EQ(l.entry_kind[1], ENTRY_ENCODED);
  EncodedFrame header;
  std::memcpy(&header, l.images[1], sizeof header);
  EXPECT_EQ(header.bits, 8);

  // The middle quality takes the true-colour form (only its JPEG differs).
  auto middle = movie->clone();
  EncodeImagesForSwf(middle.get(), 2, nullptr, false);
  const rect_item& m = *FrameLock(&middle->frame_lists)->frames.front();
  ASSERT_EQ(m.entry_kind[1], ENTRY_ENCODED);
  std::memcpy(&header, m.images[1], sizeof header);
  EXPECT_EQ(header.bits, 32);
  EXPECT_EQ(header.red_mask, 0xFF00u);

  // Skipping frames leaves them as recorded.
  auto skipped = movie->clone();
  EncodeImagesForSwf(skipped.get(), 1, nullptr, true);
  EXPECT_EQ(FrameLock(&skipped->frame_lists)->frames.front()->entry_kind[0], ENTRY_ENCODED);
}

// A folder that cannot be written (read-only even for root): the message
// names the file, new or already there, with the system's reason, and the
// file there stays as it was.
TEST(SwfBitmapWriter, AnOutputThatCannotBeWrittenIsNamed) {
  testsupport::TempDir dir;
  auto project = MakeMovie(16, 16, 0);
  AddFrame(*project, 0, {{{0, 0, 16, 16}, Flat(16, 16, 0x336699)}});
  const auto folder = dir / "locked";
  std::filesystem::create_directories(folder);
  testsupport::write_file(folder / "old.swf", {'o', 'l', 'd'});
  const int verdict = testsupport::in_read_only_folder(folder, [&] {
    bool ok = true;
    for (const char* name : {"new.swf", "old.swf"}) {
      testsupport::RecordingMessages messages;
      const auto output = folder / name;
      const int result = ExportProjectAsSwf(*project, output, 1, nullptr);
      const auto boxes = messages.boxes();
      const std::string expected =
          "The movie could not be written to \"" + output.string() + "\": " + std::strerror(EROFS);
      if (result != 0 || boxes.size() != 1 || boxes[0] != expected) {
        std::fprintf(stderr, "%s: result %d, %zu boxes, first \"%s\"\n", name, result, boxes.size(),
                     boxes.empty() ? "" : boxes[0].c_str());
        ok = false;
      }
    }
    return ok && !std::filesystem::exists(folder / "new.swf") &&
           testsupport::read_file(folder / "old.swf") == std::vector<uint8_t>{'o', 'l', 'd'};
  });
  if (verdict < 0) GTEST_SKIP() << "no private read-only mount can be made here";
  EXPECT_EQ(verdict, 1);
}

// A disk that fills: the message names the user's file and the system's
// reason, nothing is left beside it; a compressed movie is either written
// compressed or the user is told it was left uncompressed. Checked on a
// small file system of its own, so it runs wherever a private mount can be
// made (as root too).
TEST(SwfBitmapWriter, AFullDiskIsReportedWithTheReasonAndTheUsersFile) {
  testsupport::TempDir dir;
  std::mt19937 rng(12);
  auto project = MakeMovie(64, 64, 0);
  for (int i = 0; i < 30; ++i) AddFrame(*project, i * 100, {{{0, 0, 64, 64}, Noise(64, 64, rng)}});
  ASSERT_EQ(ExportProjectAsSwf(*project, dir / "plain.swf", 1, nullptr), 1);
  const size_t plain_size = std::filesystem::file_size(dir / "plain.swf");
  ASSERT_GT(plain_size, 200000u);

  const auto folder = dir / "disk";
  std::filesystem::create_directories(folder);
  const auto output = folder / "m.swf";
  auto listing = [&] {
    std::string names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names += e.path().filename().string() + " ";
    return names;
  };
  // An export onto a disk too small for it, over an older file.
  auto full_disk = [&](int compress) {
    testsupport::write_file(output, {'o', 'l', 'd'});
    testsupport::RecordingMessages messages;
    project->swf_compress = compress;
    const int result = ExportProjectAsSwf(*project, output, 1, nullptr);
    const auto boxes = messages.boxes();
    const std::string box = boxes.empty() ? "" : boxes[0];
    const bool ok = result == 0 && boxes.size() == 1 && box.find("\"" + output.string() + "\"") != std::string::npos &&
                    box.find(std::strerror(ENOSPC)) != std::string::npos && box.find("part") == std::string::npos &&
                    testsupport::read_file(output) == std::vector<uint8_t>{'o', 'l', 'd'} && listing() == "m.swf ";
    if (!ok)
      std::fprintf(stderr, "compress %d: result %d, %zu boxes, first \"%s\", folder: %s\n", compress, result,
                   boxes.size(), box.c_str(), listing().c_str());
    return ok;
  };
  int verdict = testsupport::in_small_folder(folder, 64 * 1024, [&] { return full_disk(0) && full_disk(1); });
  if (verdict < 0) GTEST_SKIP() << "no private small file system can be made here";
  EXPECT_EQ(verdict, 1);

  // Room for the plain movie but not for it and its compressed copy.
  verdict = testsupport::in_small_folder(folder, (plain_size / 4096 + 3) * 4096, [&] {
    testsupport::RecordingMessages messages;
    project->swf_compress = 1;
    if (ExportProjectAsSwf(*project, output, 1, nullptr) != 1) return false;
    const auto bytes = testsupport::read_file(output);
    const auto boxes = messages.boxes();
    const bool compressed = bytes.size() > 3 && bytes[0] == 'C' && boxes.empty();
    const bool told = bytes.size() > 3 && bytes[0] == 'F' && boxes.size() == 1 &&
                      boxes[0].find("uncompressed") != std::string::npos;
    if (!compressed && !told)
      std::fprintf(stderr, "a movie starting with %c, %zu boxes\n", bytes.empty() ? '?' : bytes[0], boxes.size());
    return (compressed || told) && listing() == "m.swf ";
  });
  EXPECT_EQ(verdict, 1);
}
