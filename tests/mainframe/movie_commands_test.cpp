// The file work and arithmetic of the movie commands and their dialogs:
// the canvas grid and growth, the Movie Size edits, the split path, the
// Moving-to-a-frame choices, the narration's file name, the compress
// message, and which sound files a split moves and a merge copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <tuple>

#include "items/sound_object.h"
#include "mainframe/movie_commands.h"
#include "mainframe/movie_dialog_rules.h"
#include "mainframe/project_files.h"
#include "movie/vistrel.h"
#include "project_fixture.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Adds a sound to the movie with fixed times; the cases here differ just in the name. The raw
// pointer goes straight into an ObjectPtr, so nothing here deletes it. No file is written: a test
// that needs one on disk writes it itself.
void AddSound(vistrel& movie, const std::string& name) {
  auto* sound = new sound_object(1000, 2000);
  sound->wav_name = name;
  movie.objects.add_object(ObjectPtr(sound));
}

// Turns text into the byte vector that read_file gives back, so file contents can be compared with
// ==.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

// Anchor a and cell c both count 0 to 8 row by row through a 3x3 grid, and 9 means no arrow. The
// centre row of the table shows the numbering: 0 to 7 are the eight directions in reading order, 1
// up, 3 left, 4 right, 6 down. Turning an arrow round is therefore 7 minus its number, as 3 (left)
// becomes 4 (right).
TEST(CanvasGrid, ArrowTableAndItsSignRules) {
  // Growth both ways: the table itself.
  const int table[9][9] = {
      {9, 4, 9, 6, 7, 9, 9, 9, 9}, {3, 9, 4, 5, 6, 7, 9, 9, 9}, {9, 3, 9, 9, 5, 6, 9, 9, 9},
      {1, 2, 9, 9, 4, 9, 6, 7, 9}, {0, 1, 2, 3, 9, 4, 5, 6, 7}, {9, 0, 1, 9, 3, 9, 9, 5, 6},
      {9, 9, 9, 1, 2, 9, 9, 4, 9}, {9, 9, 9, 0, 1, 2, 3, 9, 4}, {9, 9, 9, 9, 0, 1, 9, 3, 9},
  };
  for (int a = 0; a < 9; ++a)
    for (int c = 0; c < 9; ++c) {
      // A change of 0 counts as growth, so the table comes back unturned.
      EXPECT_EQ(CanvasArrow(a, c, 0, 0), table[a][c]) << a << " " << c;
      // Both shrinking: every arrow turned round.
      EXPECT_EQ(CanvasArrow(a, c, -5, -5), table[a][c] == 9 ? 9 : 7 - table[a][c]) << a << " " << c;
    }
  // Width -20, height +10 at the centre: no diagonals, left/right reversed,
  // up/down as in the table.
  const int mixed[9] = {9, 1, 9, 4, 9, 3, 9, 6, 9};
  // Cell 3 holds 3 in the table and gives 4 here because the width shrinks, while cell 1 keeps its
  // 1 because the height grows.
  for (int c = 0; c < 9; ++c) EXPECT_EQ(CanvasArrow(4, c, -20, 10), mixed[c]) << c;
  // Width +20, height -10: up/down reversed instead.
  const int mixed2[9] = {9, 6, 9, 3, 9, 4, 9, 1, 9};
  for (int c = 0; c < 9; ++c) EXPECT_EQ(CanvasArrow(4, c, 20, -10), mixed2[c]) << c;
}

// The anchor's column decides how much of the width change goes to the left edge: none in the left
// column, half in the middle, all in the right. Its row does the same for the top. With 60 by 20,
// anchor 4 gives left -30 and right 670, anchor 8 gives left -60 and right 640.
TEST(CanvasGrid, GrowthByAnchor) {
  const platform::Rect c{0, 0, 640, 480};
  struct Case {
    int anchor, dw, dh;
    platform::Rect want;
  } cases[] = {
      {0, 60, 20, {0, 0, 700, 500}},     {1, 60, 20, {-30, 0, 670, 500}},   {2, 60, 20, {-60, 0, 640, 500}},
      {3, 60, 20, {0, -10, 700, 490}},   {4, 60, 20, {-30, -10, 670, 490}}, {5, 40, 20, {-40, -10, 640, 490}},
      {6, 60, 20, {0, -20, 700, 480}},   {7, 60, 20, {-30, -20, 670, 480}}, {8, 60, 20, {-60, -20, 640, 480}},
      // Odd changes: the extra pixel goes right or down; the size is the one typed.
      {4, 61, -21, {-30, 10, 671, 469}}, {4, -20, 10, {10, -5, 630, 485}},
  };
  for (const Case& k : cases) {
    const platform::Rect r = GrowCanvas(c, k.anchor, k.dw, k.dh);
    EXPECT_EQ(r, k.want) << "anchor " << k.anchor << " " << k.dw << "," << k.dh;
    // Checked apart from the expected rectangle: whatever the anchor, the new size must be the old
    // one plus the change.
    EXPECT_EQ(r.right - r.left, 640 + k.dw);
    EXPECT_EQ(r.bottom - r.top, 480 + k.dh);
  }
}

TEST(CanvasGrid, ChangeKeepsTheCaptureAreaInside) {
  vistrel m;
  m.capture_rect = {0, 0, 640, 480};
  m.canvas_rect = {10, 10, 600, 400};  // made to contain the capture area first
  ContainCaptureArea(m);
  EXPECT_EQ(m.canvas_rect, (platform::Rect{0, 0, 640, 480}));
  // Anchor 0 holds the left edge, so -20 would put the right edge at 620, short of the capture
  // area's 640. The change is refused whole and the canvas stays as it was.
  EXPECT_FALSE(ApplyCanvasChange(m, 0, -20, 0)) << "would cut into the capture area";
  EXPECT_EQ(m.canvas_rect, (platform::Rect{0, 0, 640, 480}));
  // No change at all also returns false, so a caller can tell that there is nothing to redo.
  EXPECT_FALSE(ApplyCanvasChange(m, 4, 0, 0));
  EXPECT_TRUE(ApplyCanvasChange(m, 4, 60, 20));
  EXPECT_EQ(m.canvas_rect, (platform::Rect{-30, -10, 670, 490}));
  // Zero carries a plus sign too.
  EXPECT_EQ(ChangeText(0), "+0");
  EXPECT_EQ(ChangeText(12), "+12");
  EXPECT_EQ(ChangeText(-3), "-3");
}

// Reset gives the size that stands for 100 percent, and later edits are worked out from it. Typing
// width 400 of 800 gives 50 percent, and with constrain on the height follows to 300.
TEST(MovieSizeEdits, EachEditUpdatesTheOthers) {
  ScaleEdits e;
  e.Reset(800, 600);
  e.WidthTyped(400);
  EXPECT_EQ((std::array{e.width, e.width_percent, e.height, e.height_percent}), (std::array{400, 50, 300, 50}));
  e.HeightPercentTyped(25);
  EXPECT_EQ((std::array{e.width, e.width_percent, e.height, e.height_percent}), (std::array{200, 25, 150, 25}));
  // With constrain off an edit changes just its own side: height 60 of 600 becomes 10 percent and
  // the width stays at 200.
  e.constrain = false;
  e.HeightTyped(60);
  EXPECT_EQ((std::array{e.width, e.width_percent, e.height, e.height_percent}), (std::array{200, 25, 60, 10}));
  e.WidthPercentTyped(150);
  EXPECT_EQ((std::array{e.width, e.width_percent, e.height, e.height_percent}), (std::array{1200, 150, 60, 10}));
  // A capture area of no size divides by nothing; huge numbers stay in range.
  ScaleEdits zero;
  zero.Reset(0, 0);
  // With a base of 0 there is no percentage to work out, so it keeps the 100 it had.
  zero.WidthTyped(100);
  zero.HeightTyped(100);
  EXPECT_EQ(zero.width_percent, 100);
  e.Reset(3, 3);
  e.constrain = true;
  e.WidthTyped(2147483647);
  EXPECT_GT(e.height, 0);
  e.Reset(1000, 1000);
  e.WidthPercentTyped(2147483647);
  // 1000 times this percent divided by 100 is over 21 thousand million, more than an int holds, so
  // the other side stops at 999999.
  EXPECT_EQ(e.height, 999999) << "a huge percent must not wrap the other side";
  e.HeightPercentTyped(2147483647);
  EXPECT_EQ(e.width, 999999);
  // Both sides must lie from 2 to 4096, the limits included; one side out of range is enough to
  // refuse.
  for (auto [w, h, ok] : {std::tuple{2, 2, true}, {4096, 4096, true}, {1, 100, false}, {100, 5000, false},
                          {4097, 2, false}})
    EXPECT_EQ(MovieSizeAccepted(w, h), ok) << w << "x" << h;
  // Leading blanks and a sign are read, reading stops at the first character that is no digit,
  // text without a leading number gives 0, and a number too large stops at the int maximum.
  for (auto [text, v] : {std::pair{"12ab", 12}, {"", 0}, {"  -7", -7}, {"x9", 0}, {"99999999999", 2147483647}})
    EXPECT_EQ(AtoiLike(text), v) << text;
}

TEST(MoveToTimeChoices, EndAndWholeMovie) {
  EXPECT_EQ(StartAtEnd(10000, 3000), 7000u);
  // A piece longer than the movie starts at 0; the unsigned subtraction must not wrap.
  EXPECT_EQ(StartAtEnd(10000, 12000), 0u);
  // Only 50 ms are left, so the least duration of 100 applies. It also applies to a start past the
  // end.
  EXPECT_EQ(DurationToEnd(10000, 9950), 100u);
  EXPECT_EQ(DurationToEnd(10000, 2000), 8000u);
  EXPECT_EQ(DurationToEnd(10000, 12000), 100u);
  EXPECT_EQ(DurationToLabel(3000, 5000), 2000u);
  // The label may lie before the start: the distance counts, 8000 - 5000 = 3000.
  EXPECT_EQ(DurationToLabel(8000, 5000), 3000u);
}

TEST(SplitPath, FolderAndName) {
  EXPECT_EQ(SplitPathText("", "cut"), "cut");
  EXPECT_EQ(SplitPathText("/home/ann/", "cut"), "/home/ann/cut");
  EXPECT_EQ(SplitPathText("/home/ann", "cut"), "/home/ann/cut");
  // The trailing slash is dropped first; otherwise the last part of the path, which becomes the
  // name, would be empty.
  const SplitTarget t = SplitSaveTarget("/home/ann/cut/");
  EXPECT_EQ(t.folder, "/home/ann/cut");
  EXPECT_EQ(t.name, "cut");
}

TEST(MovieCommandFiles, NarrationTakesTheFirstFreeName) {
  testsupport::TempDir dir;
  EXPECT_EQ(NarrationFileName(dir.path(), "demo"), "demo.wav");
  testsupport::write_file(dir / "demo.wav", {1});
  // The plain name is tried first, then numbers from 1 upwards until no file has the name.
  EXPECT_EQ(NarrationFileName(dir.path(), "demo"), "demo1.wav");
  testsupport::write_file(dir / "demo1.wav", {1});
  EXPECT_EQ(NarrationFileName(dir.path(), "demo"), "demo2.wav");
}

TEST(MovieCommandFiles, CompressMessage) {
  const std::string done = "Movie size before compress: %.2fKB\nCurrent movie size: %.2fKB";
  const std::string not_done = "Movie cannot be further compressed.\nCurrent movie size: %.2fKB";
  EXPECT_EQ(CompressDoneText(true, 2048, 1536, done, not_done),
            "Movie size before compress: 2.00KB\nCurrent movie size: 1.50KB");
  // Sizes are divided by 1024: 1000 bytes are 0.9766, shown as 0.98.
  EXPECT_EQ(CompressDoneText(false, 1000, 1000, done, not_done),
            "Movie cannot be further compressed.\nCurrent movie size: 0.98KB");
  // A translation that would read other arguments is not used.
  EXPECT_EQ(CompressDoneText(true, 2048, 1024, "%s %n", not_done),
            "Movie size before compress: 2.00KB\nCurrent movie size: 1.00KB");
  // The extra %d has no argument, so the built-in text is used. Without a gain the size before is
  // shown, 2048, and the 0 passed as the size after plays no part.
  EXPECT_EQ(CompressDoneText(false, 2048, 0, done, "%.1f%% %d"),
            "Movie cannot be further compressed.\nCurrent movie size: 2.00KB");
  EXPECT_EQ(CompressDoneText(false, 2048, 0, done, "Rest: %.1f KB (100%%)"), "Rest: 2.0 KB (100%)");
}

TEST(MovieCommandFiles, SplitMovesOnlyWhatTheRestNoLongerPlays) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "old");
  fs::create_directories(dir / "cut");
  // Each file holds its own name as content, so a copy can be recognised by its bytes.
  for (const char* n : {"own.wav", "shared.wav", "stays.wav"}) testsupport::write_file(dir / "old" / n, Bytes(n));
  vistrel cut, rest;
  cut.folder = (dir / "cut").string();
  rest.folder = (dir / "old").string();
  AddSound(cut, "own.wav");
  AddSound(cut, "shared.wav");
  // From either folder this name leads to a path outside it. The call still returns 0 and no file
  // appears there.
  AddSound(cut, "../escape.wav");
  AddSound(rest, "shared.wav");
  AddSound(rest, "stays.wav");
  EXPECT_EQ(MoveSplitSounds(cut, rest, rest.folder), 0);
  EXPECT_TRUE(fs::exists(dir / "cut" / "own.wav"));
  EXPECT_FALSE(fs::exists(dir / "old" / "own.wav")) << "moved";
  EXPECT_EQ(testsupport::read_file(dir / "cut" / "shared.wav"), Bytes("shared.wav"));
  EXPECT_TRUE(fs::exists(dir / "old" / "shared.wav")) << "the rest still plays it";
  EXPECT_TRUE(fs::exists(dir / "old" / "stays.wav"));
  EXPECT_FALSE(fs::exists(dir / "escape.wav"));
}

TEST(MovieCommandFiles, MergeNeverOverwritesASoundOfTheSameName) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "here");
  fs::create_directories(dir / "there");
  testsupport::write_file(dir / "here" / "demo.wav", Bytes("ours"));
  testsupport::write_file(dir / "here" / "demo1.wav", Bytes("ours too"));
  testsupport::write_file(dir / "there" / "demo.wav", Bytes("theirs"));
  testsupport::write_file(dir / "there" / "same.wav", Bytes("same"));
  testsupport::write_file(dir / "here" / "same.wav", Bytes("same"));
  testsupport::write_file(dir / "there" / "new.wav", Bytes("new"));
  vistrel other;
  other.folder = (dir / "there").string();
  AddSound(other, "demo.wav");
  AddSound(other, "same.wav");
  AddSound(other, "new.wav");
  // The movie's own sound file shares its name with an object's sound, so a rename has to reach
  // both.
  other.set_sound_file("demo.wav");
  // demo.wav and demo1.wav are taken by other contents, so theirs becomes demo2.wav. same.wav
  // holds equal bytes and keeps its name. The new names are written into the movie passed in.
  EXPECT_EQ(CopyMergedSounds(other, (dir / "here").string()), 0);
  EXPECT_EQ(testsupport::read_file(dir / "here" / "demo.wav"), Bytes("ours"));
  EXPECT_EQ(testsupport::read_file(dir / "here" / "demo1.wav"), Bytes("ours too"));
  EXPECT_EQ(testsupport::read_file(dir / "here" / "demo2.wav"), Bytes("theirs"));
  EXPECT_EQ(testsupport::read_file(dir / "here" / "new.wav"), Bytes("new"));
  std::vector<std::string> names = MovieSoundFiles(other);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"demo2.wav", "new.wav", "same.wav"}));
  EXPECT_EQ(other.sound_file_name(), "demo2.wav");
  EXPECT_EQ(testsupport::read_file(dir / "there" / "demo.wav"), Bytes("theirs")) << "the source stays";
}

TEST(MovieCommandFiles, Mp3CopiesOfTheSoundsGo) {
  testsupport::TempDir dir;
  vistrel m;
  m.folder = dir.path().string();
  AddSound(m, "voice.wav");
  testsupport::write_file(dir / "voice.mp3", {1});
  testsupport::write_file(dir / "other.mp3", {1});
  // The mp3 name comes from the sound's name with the ending changed; voice.wav itself need not
  // exist.
  DeleteMp3Companions(m);
  EXPECT_FALSE(fs::exists(dir / "voice.mp3"));
  EXPECT_TRUE(fs::exists(dir / "other.mp3"));
}
