// The whole program under a virtual display, driven by xdotool, for the
// windows of the group library and of the whole-movie tools: a group named
// and kept in the library, then listed there and placed again; a movie
// split at a flag with the part cut off saved as a project of its own, and
// that project merged back at the end; a compressed movie and the sizes its
// message gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "items/group_object.h"
#include "items/shape_objects.h"
#include "mainframe/group_library.h"
#include "movie/vistrel.h"
#include "project_fixture.h"
#include "test_support.h"
#include "whole_program_x11.h"

using namespace std::chrono_literals;
using namespace wholeprogram;
namespace fs = std::filesystem;

namespace {

// Points on the page, from its corner: the fixture group's green box (page
// 40, 30 to 80, 60) and where the library's copy is placed.
constexpr int kBoxX = 60, kBoxY = 45, kPlaceX = 300, kPlaceY = 200;

bool IsGreen(const Rgb& c) { return Near(c, 0x33, 0xAA, 0x33, 4); }
bool IsBox(const Rgb& c) { return Near(c, 0, 255, 0, 4); }

// Edit > "Add to group library..." with the group on the page selected:
// the name typed in "Name the Group" is listed in "Group library" when it
// opens, and OK there places a copy where the page is clicked. Saved and
// opened again, the project holds both groups; the user's library file
// holds the named one.
TEST_F(WholeProgram, AGroupKeptInTheLibraryIsListedThereAndPlacedAgain) {
  // The user's library, empty: being the copy that is read, it is the one
  // written, and the program folder's file (if any) is left alone.
  const fs::path library_file = dir_ / "data" / "Belmaric" / "Orvanto" / "group.dat";
  const fs::path program_file = fs::path(ORV_PROGRAM).parent_path() / "group.dat";
  const bool program_had_file = fs::exists(program_file);
  const auto program_bytes = program_had_file ? testsupport::read_file(program_file) : std::vector<uint8_t>{};
  {
    fs::create_directories(library_file.parent_path());
    GroupLibrary empty;
    empty.MarkChanged();
    ASSERT_TRUE(empty.Save(library_file));
  }
  const auto empty_written = fs::last_write_time(library_file);
  const fs::path file = projectfix::MakeProject(dir_ / "projects" / "groups", "groups", 0xCC3333, {}, 600, 400);
  {
    vistrel movie;
    ASSERT_EQ(movie.load(file), 1);
    auto box = ObjectPtr(new rect_object(movie.start_ms, movie.end_ms));
    box->x1 = 40, box->y1 = 30, box->x2 = 80, box->y2 = 60;
    box->fill_color = box->line_color = make_colour_word(0x00FF00, 255);
    auto group = ObjectPtr(new group_object(movie.start_ms, movie.end_ms));
    static_cast<group_object*>(group.get())->add_child(std::move(box));
    movie.objects.add_object(std::move(group));
    ASSERT_EQ(movie.save(), 1);
  }
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  X("windowfocus --sync " + window_);
  Screen shot;
  ASSERT_TRUE(WaitForProject("group-project.png", &shot)) << Describe(shot.at(500, 300));
  const auto [x0, y0] = PageCorner(shot);
  ASSERT_TRUE(IsBox(shot.at(x0 + kBoxX, y0 + kBoxY))) << Describe(shot.at(x0 + kBoxX, y0 + kBoxY));

  X("mousemove --sync " + std::to_string(x0 + kBoxX) + " " + std::to_string(y0 + kBoxY) + " click 1");
  Settle();
  X("key alt+e");
  Settle();
  X("key g");
  const std::string name_dialog = FindWindow("^Name the Group$");
  ASSERT_FALSE(name_dialog.empty()) << "no name dialog";
  X("type --delay 40 'two boxes'");
  Shot("group-name-dialog.png");
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return fs::last_write_time(library_file) != empty_written; }))
      << "the library was not written: " << VisibleNames();

  X("windowfocus --sync " + window_);
  X("key alt+e");
  Settle();
  X("key l");
  const std::string library_dialog = FindWindow("^Group library$");
  ASSERT_FALSE(library_dialog.empty()) << "no library dialog";
  X("windowmove --sync " + library_dialog + " 100 100");
  Settle();
  // The one entry is listed and chosen: its row shows the selection's colour.
  int chosen = 0;
  EXPECT_TRUE(WaitFor([&] {
    const Screen listed = ReadScreen(Shot("group-library-dialog.png"));
    chosen = 0;
    for (int y = 100; y < 260; ++y)
      for (int x = 100; x < 300; ++x) chosen += Near(listed.at(x, y), 48, 140, 198, 30);
    return chosen > 200;
  })) << chosen;
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 1; })) << "the library stayed: " << VisibleNames();
  X("mousemove --sync " + std::to_string(x0 + kPlaceX) + " " + std::to_string(y0 + kPlaceY) + " click 1");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("group-placed.png"));
    return IsBox(shot.at(x0 + kPlaceX + 20, y0 + kPlaceY + 15));
  })) << Describe(shot.at(x0 + kPlaceX + 20, y0 + kPlaceY + 15));
  EXPECT_TRUE(IsBox(shot.at(x0 + kBoxX, y0 + kBoxY)));

  ASSERT_NO_FATAL_FAILURE(SaveAndQuit(file));

  vistrel saved;
  ASSERT_EQ(saved.load(file), 1);
  std::vector<platform::Rect> boxes;
  for (auto& o : saved.objects.objects()) {
    ASSERT_EQ(o->type(), OBJ_GROUP);
    for (auto& child : static_cast<group_object*>(o.get())->children)
      boxes.push_back({child->x1, child->y1, child->x2, child->y2});
  }
  std::sort(boxes.begin(), boxes.end(), [](auto& a, auto& b) { return a.left < b.left; });
  EXPECT_EQ(boxes, (std::vector<platform::Rect>{{40, 30, 80, 60}, {kPlaceX, kPlaceY, kPlaceX + 40, kPlaceY + 30}}));
  GroupLibrary library;
  library.Load(library_file);
  ASSERT_EQ(library.entries().size(), 1u);
  EXPECT_EQ(library.entries()[0].name, "two boxes");
  EXPECT_EQ(library.entries()[0].group->children.size(), 1u);
  EXPECT_EQ(fs::exists(program_file), program_had_file);
  if (program_had_file) {
    EXPECT_EQ(testsupport::read_file(program_file), program_bytes);
  }
}

// Where a project's recorded frames begin, from its start.
std::vector<uint32_t> FrameTimes(const vistrel& movie) {
  std::vector<uint32_t> times;
  ConstFrameLock lists(&movie.frame_lists);
  for (const auto& f : lists->frames) times.push_back(f->time_ms - movie.start_ms);
  return times;
}

// A 4 s recording, red and green from 2 s on, with a stop flag there.
// Ctrl+L takes the play-head to the flag; Tools > Split Movie cuts the latter
// part off into a project of its own, named in the dialog. Both halves are
// 2 s long when read again, and the cut part opens in the program in green.
// Tools > Merge Movie then joins that project at the end of the first half:
// saved and read again it is 4.2 s long, red, then green from 2.2 s on.
TEST_F(WholeProgram, AMovieSplitAtAFlagAndTheCutPartMergedBackAtItsEnd) {
  fs::create_directories(dir_ / "home" / "Documents");
  env_ += "HOME='" + (dir_ / "home").string() + "' ";
  const fs::path file = projectfix::MakeProject(dir_ / "projects" / "whole", "whole", 0xCC3333, {}, 600, 400);
  {
    vistrel movie;
    ASSERT_EQ(movie.load(file), 1);
    movie.end_ms = movie.start_ms + 4000;
    AddWholeFrame(movie, 2000, 0x33AA33);
    movie.stop_flags.push_back(movie.start_ms + 2000);
    ASSERT_EQ(movie.save(), 1);
  }
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  X("windowfocus --sync " + window_);
  Screen shot;
  ASSERT_TRUE(WaitForProject("split-opened.png", &shot)) << Describe(shot.at(500, 300));
  const auto [x0, y0] = PageCorner(shot);
  X("key ctrl+l");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("split-at-flag.png"));
    return IsGreen(shot.at(x0 + 300, y0 + 200));
  })) << Describe(shot.at(x0 + 300, y0 + 200));

  X("key alt+t");
  Settle();
  X("key s");
  const std::string split = FindWindow("^Split movie from current position$");
  ASSERT_FALSE(split.empty()) << "no split dialog";
  // From the read-only path back to "Save as...": chosen, it gives the name
  // its focus.
  X("key shift+Tab space");
  X("type --delay 40 latter");
  Shot("split-dialog.png");
  X("key Return");
  const fs::path cut = dir_ / "home" / "Documents" / "latter" / "latter.mvq";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(cut) && VisibleWindows().size() == 1; })) << "no cut part: " << VisibleNames();
  Settle();
  const auto written = fs::last_write_time(file);
  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  ASSERT_TRUE(WaitFor([&] { return fs::last_write_time(file) != written; }));
  {
    vistrel first, second;
    ASSERT_EQ(first.load(file), 1);
    ASSERT_EQ(second.load(cut), 1);
    EXPECT_EQ(first.end_ms - first.start_ms, 2000u);
    EXPECT_EQ(second.end_ms - second.start_ms, 2000u);
    EXPECT_EQ(FrameTimes(first), (std::vector<uint32_t>{0}));
    EXPECT_EQ(FrameTimes(second), (std::vector<uint32_t>{0}));
  }

  // Tools > Merge Movie: the cut part chosen with Browse, joined at the end.
  X("key alt+t");
  Settle();
  X("key m");
  const std::string merge = FindWindow("^Merge movie$");
  ASSERT_FALSE(merge.empty()) << "no merge dialog";
  const std::vector<std::string> before_browse = VisibleWindows();
  X("key alt+b");
  const std::string chooser = NewWindow(before_browse);
  ASSERT_FALSE(chooser.empty()) << "no file chooser";
  ASSERT_TRUE(EnterFileName(chooser, cut.string(), window_)) << "the chooser stayed: " << VisibleNames();
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 2; })) << "the chooser stayed: " << VisibleNames();
  Settle();
  Shot("merge-dialog.png");
  // Once a file is chosen the keyboard is on OK: Return merges.
  X("windowfocus --sync " + merge);
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 1; }))
      << "the merge dialog stayed: " << VisibleNames();
  Settle();
  Shot("merged.png");
  X("windowfocus --sync " + window_);
  ASSERT_NO_FATAL_FAILURE(SaveAndQuit(file));
  {
    vistrel merged;
    ASSERT_EQ(merged.load(file), 1);
    // The joined movie starts 200 ms after the first one's end.
    EXPECT_EQ(merged.end_ms - merged.start_ms, 4200u);
    EXPECT_EQ(FrameTimes(merged), (std::vector<uint32_t>{0, 2200}));
  }

  // The cut part opens in the program: its page is the green of 2 s.
  ASSERT_NO_FATAL_FAILURE(Start("'" + cut.string() + "'"));
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("split-part-opened.png"));
    return IsGreen(shot.at(500, 300));
  })) << Describe(shot.at(500, 300));
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// The sizes in "Movie size before compress: %.2fKB\nCurrent movie size:
// %.2fKB", or {-1, -1} when the text is not that message.
std::pair<double, double> CompressSizes(const std::string& text) {
  const size_t at = text.find("Movie size before compress:");
  double before = -1, after = -1;
  if (at == std::string::npos ||
      std::sscanf(text.c_str() + at, "Movie size before compress: %lfKB\nCurrent movie size: %lfKB", &before,
                  &after) != 2)
    return {-1, -1};
  return {before, after};
}

// The sizes of a project's encoded frames, in KB as the message gives them.
double EncodedKb(const vistrel& movie) {
  uint64_t total = 0;
  ConstFrameLock lists(&movie.frame_lists);
  for (const auto& f : lists->frames)
    for (int i = 0; i < f->count; ++i) total += f->sizes[i];
  return total / 1024.0;
}

// Tools > Compress Movie on a recording whose second frame holds the whole
// screen though only a square of it changed: the progress runs, and the
// message (its text copied with Ctrl+C) gives the sizes before and after,
// the second the one the saved project then has.
TEST_F(WholeProgram, CompressTellsTheSizesBeforeAndAfterAndTheSavedProjectHasTheSecond) {
  const fs::path file = projectfix::MakeProject(dir_ / "projects" / "squeeze", "squeeze", 0xCC3333, {}, 600, 400);
  double before_kb = 0;
  {
    vistrel movie;
    ASSERT_EQ(movie.load(file), 1);
    movie.end_ms = movie.start_ms + 3000;
    AddWholeFrame(movie, 1000, 0xCC3333, {100, 100, 140, 140}, 0x33AA33);
    AddWholeFrame(movie, 2000, 0xCC3333, {300, 100, 340, 140}, 0x33AA33);
    ASSERT_EQ(movie.save(), 1);
    before_kb = EncodedKb(movie);
  }
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  X("windowfocus --sync " + window_);
  Screen shot;
  ASSERT_TRUE(WaitForProject("compress-opened.png", &shot)) << Describe(shot.at(500, 300));

  const std::vector<std::string> before = VisibleWindows();
  X("key alt+t");
  Settle();
  X("key o");
  // The progress window comes and goes; the message stays until answered.
  const std::string message = NewMessageBox(before);
  ASSERT_FALSE(message.empty()) << "no message";
  Settle();
  Shot("compress-message.png");
  // The message's text, selectable with the mouse: a click in it, then all
  // of it selected and copied.
  X("windowfocus --sync " + message);
  X("mousemove --window " + message + " " + std::to_string(WindowSize(message).first / 2) + " 18 click 1");
  X("key ctrl+a ctrl+c");
  std::string text;
  ASSERT_TRUE(WaitFor([&] {
    text = ClipboardText();
    return !text.empty();
  })) << "nothing copied from the message";
  const auto [said_before, said_after] = CompressSizes(text);
  EXPECT_NEAR(said_before, before_kb, 0.006) << text;
  EXPECT_GT(said_after, 0) << text;
  EXPECT_LT(said_after, said_before) << text;
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 1; })) << "the message stayed: " << VisibleNames();

  X("windowfocus --sync " + window_);
  ASSERT_NO_FATAL_FAILURE(SaveAndQuit(file));
  vistrel saved;
  ASSERT_EQ(saved.load(file), 1);
  EXPECT_NEAR(EncodedKb(saved), said_after, 0.006);
  EXPECT_EQ(FrameTimes(saved), (std::vector<uint32_t>{0, 1000, 2000}));
}

}  // namespace
