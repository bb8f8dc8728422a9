// The whole program under a virtual display, driven by xdotool: the main
// window with its menus, bars and timeline (the splash over it removed by a
// click), Ctrl+F1 for the About box, and a
// bar hidden from the View menu that stays hidden after a restart. The
// screenshots are kept as artefacts and checked at chosen pixels.
#include <gtest/gtest.h>

#include <map>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <QImage>

#include "imaging/bitmap.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/button_object.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "items/text_objects.h"
#include "movie/mouse_track.h"
#include "movie/vistrel.h"
#include "project_fixture.h"
#include "test_support.h"
#include "whole_program_x11.h"

using namespace std::chrono_literals;
using namespace wholeprogram;

namespace {

// Points of the 1000 x 700 window at 0,0 (Fusion style, scale 1): the Open
// button's folder, the Play button (disabled: no project is open), the
// object bar on the right, the project area and the timeline below it.
constexpr int kOpenX = 60, kOpenY = 42, kPlayX = 345, kPlayY = 38, kObjectBarX = 975, kObjectBarY = 450;
constexpr int kAreaX = 400, kAreaY = 300, kTimelineX = 400, kTimelineY = 600;

TEST_F(WholeProgram, MainWindowAboutBoxAndABarHiddenAcrossARestart) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto first = Shot("main-frame.png");
  const Rgb open = Pixel(first, kOpenX, kOpenY), play = Pixel(first, kPlayX, kPlayY);
  EXPECT_TRUE(Near(open, 250, 225, 110)) << Describe(open);
  EXPECT_TRUE(Near(play, 154, 154, 154, 25)) << Describe(play);  // grey, not green
  const Rgb bar = Pixel(first, kObjectBarX, kObjectBarY), area = Pixel(first, kAreaX, kAreaY);
  EXPECT_TRUE(Near(bar, 246, 246, 246, 12)) << Describe(bar);
  EXPECT_TRUE(Near(area, 160, 160, 160, 12)) << Describe(area);
  const Rgb timeline = Pixel(first, kTimelineX, kTimelineY);
  // The timeline's object rows: the window colour, with no project open.
  EXPECT_TRUE(Near(timeline, 255, 255, 255, 4)) << Describe(timeline);

  // Ctrl+F1: the About box.
  X("key ctrl+F1");
  const std::string about = FindWindow("About");
  EXPECT_FALSE(about.empty()) << "no About box";
  Shot("about-box.png");
  X("key Escape");
  Settle();

  // View > Edit Toolbar hides the object bar: the project area reaches the edge.
  X("windowfocus --sync " + window_);
  X("key alt+v");
  Settle();
  Shot("view-menu.png");
  X("key e");
  Rgb gone;
  EXPECT_TRUE(WaitFor([&] {
    gone = Pixel(Shot("object-bar-hidden.png"), kObjectBarX, kObjectBarY);
    return Near(gone, 160, 160, 160, 12);
  })) << Describe(gone);
  ASSERT_NO_FATAL_FAILURE(Quit());

  ASSERT_NO_FATAL_FAILURE(Start());
  const auto again = Shot("main-frame-restarted.png");
  const Rgb still = Pixel(again, kObjectBarX, kObjectBarY);
  EXPECT_TRUE(Near(still, 160, 160, 160, 12)) << Describe(still);
  EXPECT_TRUE(Near(Pixel(again, kOpenX, kOpenY), 250, 225, 110)) << Describe(Pixel(again, kOpenX, kOpenY));
  ASSERT_NO_FATAL_FAILURE(Quit());
}

}  // namespace

namespace {

// With a project open in the 1000 x 700 window: a point on the page and one
// on the workspace beside it; the top line of the tab strip, which an
// unselected tab leaves in the line colour and the selected one covers with
// its face. The first tab ("a") ends before x 360, the second
// ("bbbbbbbbbbbbbbbb") reaches past 420, "copy" ends before 420.
constexpr int kPageX = 300, kPageY = 300, kWorkspaceX = 800, kWorkspaceY = 300;
constexpr int kTabLineY = 678, kFirstTabX = 345, kSecondTabX = 370, kLongTabX = 420;
constexpr int kLine = 118, kFace = 239;

bool SamePicture(const vistrel& a, const vistrel& b) {
  ConstFrameLock la(&a.frame_lists), lb(&b.frame_lists);
  if (la->frames.size() != lb->frames.size()) return false;
  for (auto i = la->frames.begin(), j = lb->frames.begin(); i != la->frames.end(); ++i, ++j) {
    if ((*i)->count != (*j)->count || (*i)->time_ms != (*j)->time_ms) return false;
    for (int k = 0; k < (*i)->count; ++k) {
      Owned<ImageSurface> x(lossless_decode((*i)->images[k], (*i)->sizes[k]));
      Owned<ImageSurface> y(lossless_decode((*j)->images[k], (*j)->sizes[k]));
      if (!x || !y || x->pixel_bytes() != y->pixel_bytes() ||
          std::memcmp(x->pixels(), y->pixels(), x->pixel_bytes()) != 0)
        return false;
    }
  }
  return true;
}

TEST_F(WholeProgram, TwoProjectsInTabsAndOneSavedUnderANewNameOpensAgainEqual) {
  namespace fs = std::filesystem;
  // "Save as..." starts in the documents folder.
  fs::create_directories(dir_ / "home" / "Documents");
  env_ += "HOME='" + (dir_ / "home").string() + "' ";
  const fs::path a = projectfix::MakeProject(dir_ / "projects" / "a", "a", 0xCC3333, {}, 600, 400);
  const std::string long_name = "bbbbbbbbbbbbbbbb";
  const fs::path b = projectfix::MakeProject(dir_ / "projects" / long_name, long_name, 0x33AA33, {"voice.wav"}, 600, 400);

  // One on the command line, one handed over by a second instance, which ends.
  ASSERT_NO_FATAL_FAILURE(Start("'" + a.string() + "'"));
  EXPECT_TRUE(WaitFor([&] { return Near(Pixel(Shot("project-one.png"), kPageX, kPageY), 0xCC, 0x33, 0x33, 4); }));
  EXPECT_EQ(testsupport::run(env_ + "timeout " + std::to_string(testsupport::kHang.count()) + " '" ORV_PROGRAM "' '" +
                             b.string() + "' > '" +
                             (dir_ / "second.txt").string() + "' 2>&1"),
            0);
  fs::path two;
  ASSERT_TRUE(WaitFor([&] {
    two = Shot("project-two-tabs.png");
    return Near(Pixel(two, kPageX, kPageY), 0x33, 0xAA, 0x33, 4);
  })) << Describe(Pixel(two, kPageX, kPageY));
  EXPECT_TRUE(Near(Pixel(two, kWorkspaceX, kWorkspaceY), 160, 160, 160, 12)) << Describe(Pixel(two, kWorkspaceX, kWorkspaceY));
  EXPECT_TRUE(Near(Pixel(two, kFirstTabX, kTabLineY), kLine, kLine, kLine, 4)) << Describe(Pixel(two, kFirstTabX, kTabLineY));
  EXPECT_TRUE(Near(Pixel(two, kSecondTabX, kTabLineY), kFace, kFace, kFace, 4)) << Describe(Pixel(two, kSecondTabX, kTabLineY));
  EXPECT_TRUE(Near(Pixel(two, kLongTabX, kTabLineY), kFace, kFace, kFace, 4)) << Describe(Pixel(two, kLongTabX, kTabLineY));

  // File > Save as... for the active (second) project, named "copy".
  X("windowfocus --sync " + window_);
  X("key alt+f");
  Settle();
  X("key a");
  const std::string dialog = FindWindow("^Save as");
  ASSERT_FALSE(dialog.empty()) << "no Save as";
  Shot("save-as-dialog.png");
  ASSERT_TRUE(EnterFileName(dialog, "copy", window_)) << "the dialog stayed";
  const fs::path copy = dir_ / "home" / "Documents" / "copy" / "copy.mvq";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(copy); }));
  fs::path saved;
  ASSERT_TRUE(WaitFor([&] {
    saved = Shot("project-saved-as.png");
    return Near(Pixel(saved, kLongTabX, kTabLineY), kLine, kLine, kLine, 4);  // the tab is "copy" now
  })) << Describe(Pixel(saved, kLongTabX, kTabLineY));
  EXPECT_TRUE(Near(Pixel(saved, kSecondTabX, kTabLineY), kFace, kFace, kFace, 4));
  EXPECT_EQ(projectfix::ReadBytes(copy.parent_path() / "voice.wav"), projectfix::SoundBytes("voice.wav"));
  EXPECT_EQ(projectfix::ReadBytes(b.parent_path() / "voice.wav"), projectfix::SoundBytes("voice.wav"));
  ASSERT_NO_FATAL_FAILURE(Quit());

  vistrel original, again;
  ASSERT_EQ(original.load(b), 1);
  ASSERT_EQ(again.load(copy), 1);
  EXPECT_EQ(again.name, "copy");
  EXPECT_EQ(again.capture_rect, original.capture_rect);
  EXPECT_EQ(again.canvas_rect, original.canvas_rect);
  EXPECT_EQ(again.canvas_color, original.canvas_color);
  EXPECT_EQ(again.start_ms, original.start_ms);
  EXPECT_EQ(again.end_ms, original.end_ms);
  EXPECT_EQ(again.objects.objects().size(), original.objects.objects().size());
  EXPECT_TRUE(SamePicture(original, again));

  // Opened again, it shows the same page in a tab of its own.
  ASSERT_NO_FATAL_FAILURE(Start("'" + copy.string() + "'"));
  const auto reopened = Shot("project-opened-again.png");
  EXPECT_TRUE(Near(Pixel(reopened, kPageX, kPageY), 0x33, 0xAA, 0x33, 4)) << Describe(Pixel(reopened, kPageX, kPageY));
  EXPECT_TRUE(Near(Pixel(reopened, kFirstTabX, kTabLineY), kFace, kFace, kFace, 4));
  EXPECT_TRUE(Near(Pixel(reopened, kLongTabX, kTabLineY), kLine, kLine, kLine, 4));
  ASSERT_NO_FATAL_FAILURE(Quit());
}

}  // namespace

namespace {

// The project's places (page pixels): a 600 x 400 recording in red, a
// green rectangle, a black 16 x 16 pointer at 150, 100.

TEST_F(WholeProgram, AnOpenedProjectShowsItsPictureObjectsPointerAndRulersAtEachZoom) {
  namespace fs = std::filesystem;
  const fs::path file = projectfix::MakeProject(dir_ / "projects" / "shown", "shown", 0xCC3333, {}, 600, 400);
  {
    vistrel movie;
    ASSERT_EQ(movie.load(file), 1);
    auto box = ObjectPtr(new rect_object(movie.start_ms, movie.end_ms));
    box->x1 = 40, box->y1 = 30, box->x2 = 80, box->y2 = 60;
    box->fill_color = box->line_color = make_colour_word(0x00FF00, 255);  // green
    movie.objects.add_object(std::move(box));
    movie.control_bar_kind = 2;  // below the canvas
    movie.track.show_pointer = 1;
    {
      TrackLock track(&movie.track.record);
      track->cursors[0].image = make_bitmap(16, 32, 24);  // mask and colour all 0: black
      track->cursors[0].hot_x = track->cursors[0].hot_y = 0;
      track->points.push_back(track_point{150, 100, 0, TRACK_MOVE, movie.start_ms});
    }
    ASSERT_EQ(movie.save(), 1);
  }
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  X("windowfocus --sync " + window_);

  // The page's corner: where the recording starts left of and above a
  // point inside it that nothing covers.
  Screen shot;
  ASSERT_TRUE(WaitForProject("editing-view-100.png", &shot)) << Describe(shot.at(500, 300));
  const auto [x0, y0] = PageCorner(shot);
  auto page = [&](const Screen& s, int x, int y) { return s.at(x0 + x, y0 + y); };
  EXPECT_TRUE(Near(page(shot, 60, 45), 0, 255, 0, 4)) << "object " << Describe(page(shot, 60, 45));
  EXPECT_TRUE(Near(page(shot, 155, 105), 0, 0, 0, 4)) << "pointer " << Describe(page(shot, 155, 105));
  EXPECT_TRUE(IsFrame(page(shot, 175, 105))) << Describe(page(shot, 175, 105));
  // The rulers count from the page's corner: the line of 100 on both.
  const int line = 0xF0 * 70 / 100;
  EXPECT_TRUE(Near(page(shot, 100, -16 - 8), line, line, line, 6)) << "top ruler " << Describe(page(shot, 100, -24));
  EXPECT_TRUE(Near(page(shot, -16 - 4, 100), line, line, line, 6)) << "left ruler " << Describe(page(shot, -20, 100));

  // Ctrl+Alt+minus: 50 %. The corner stays, the rest halves; the control
  // bar shows below the canvas.
  X("key ctrl+alt+minus");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("editing-view-50.png"));
    return Near(page(shot, 30, 22), 0, 255, 0, 4);
  })) << Describe(page(shot, 30, 22));
  EXPECT_TRUE(Near(page(shot, 77, 52), 0, 0, 0, 4)) << "pointer " << Describe(page(shot, 77, 52));
  EXPECT_TRUE(IsFrame(page(shot, 250, 150)));
  EXPECT_FALSE(IsFrame(page(shot, 350, 150))) << "the page ends at 300";
  EXPECT_TRUE(Near(page(shot, 150, 201), 48, 84, 150, 8)) << "control bar " << Describe(page(shot, 150, 201));

  // Ctrl+Alt+= twice: 100 % and then 200 %.
  X("key ctrl+alt+equal");
  X("key ctrl+alt+equal");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("editing-view-200.png"));
    return Near(page(shot, 120, 90), 0, 255, 0, 4);
  })) << Describe(page(shot, 120, 90));
  EXPECT_TRUE(Near(page(shot, 310, 210), 0, 0, 0, 4)) << "pointer " << Describe(page(shot, 310, 210));
  EXPECT_TRUE(IsFrame(page(shot, 350, 210)));
  EXPECT_TRUE(IsFrame(page(shot, 170, 90))) << "the object ends at page 80";
  ASSERT_NO_FATAL_FAILURE(Quit());
}

}  // namespace

namespace {

// File > Document Properties: the author and description typed into the
// dialog are the project's, saved with it, and the author is remembered.
TEST_F(WholeProgram, DocumentPropertiesAreSavedWithTheProject) {
  namespace fs = std::filesystem;
  const fs::path a = projectfix::MakeProject(dir_ / "projects" / "a", "a", 0xCC3333, {}, 600, 400);
  ASSERT_NO_FATAL_FAILURE(Start("'" + a.string() + "'"));
  X("windowfocus --sync " + window_);
  X("key alt+f");
  Settle();
  X("key d");
  std::string dialog;
  dialog = FindWindow("^Document properties$");
  ASSERT_FALSE(dialog.empty()) << "no Document properties";
  X("type --delay 40 Ann");
  Settle();
  Shot("document-properties.png");
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 1; })) << "the dialog stayed";
  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  std::string author;
  ASSERT_TRUE(WaitFor([&] {
    vistrel saved;
    if (saved.load(a) == 1) author = saved.author;
    return author == "Ann";
  })) << author;
  ASSERT_NO_FATAL_FAILURE(Quit());
}

}  // namespace

namespace {

// Ctrl+Shift+M: the default click sound chosen by keys is placed at the
// track's clicks and saved with the project.
TEST_F(WholeProgram, MouseSoundDialogPlacesTheDefaultClickSound) {
  namespace fs = std::filesystem;
  const fs::path a = projectfix::MakeProject(dir_ / "projects" / "m", "m", 0x3366CC, {}, 600, 400);
  {
    vistrel movie;
    ASSERT_EQ(movie.load(a), 1);
    TrackLock(&movie.track.record)->points = {{50, 50, 0, TRACK_CLICK, 1500}, {60, 60, 0, TRACK_DOUBLE_CLICK, 2000}};
    ASSERT_EQ(movie.save(), 1);
  }
  ASSERT_NO_FATAL_FAILURE(Start("'" + a.string() + "'"));
  X("windowfocus --sync " + window_);
  X("key ctrl+shift+m");
  std::string dialog;
  dialog = FindWindow("^Mouse sound dialog$");
  ASSERT_FALSE(dialog.empty()) << "no Mouse sound dialog";
  X("windowfocus --sync " + dialog.substr(0, dialog.find('\n')));
  X("key Down");  // "No Sound" to "Default Sound"
  Settle();
  Shot("mouse-sound-dialog.png");
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 1; })) << "the dialog stayed";
  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  std::vector<uint32_t> times;
  ASSERT_TRUE(WaitFor([&] {
    vistrel saved;
    times.clear();
    if (saved.load(a) == 1)
      for (auto& o : saved.objects.objects())
        if (auto* s = dynamic_cast<sound_object*>(o.get()); s && s->sound_kind == SOUND_CLICK && s->wav_name == "defclick.wav")
          times.push_back(s->start_ms);
    return times.size() == 2;
  }));
  EXPECT_EQ(times, (std::vector<uint32_t>{1500, 2000}));
  EXPECT_TRUE(fs::exists(a.parent_path() / "defclick.wav"));

  // Properties with the timeline's Mouse row selected (as it is after
  // opening) is the pointer's sheet, painted over what was there.
  const fs::path before = Shot("mouse-sheet-before.png");
  X("key ctrl+p");
  std::string sheet;
  sheet = FindWindow("^Mouse$");
  ASSERT_FALSE(sheet.empty()) << "no Mouse";
  sheet = sheet.substr(0, sheet.find('\n'));
  Settle();
  std::string geometry;
  testsupport::run("xdotool getwindowgeometry --shell " + sheet, &geometry);
  std::map<std::string, int> g;
  std::istringstream lines(geometry);
  for (std::string line; std::getline(lines, line);)
    if (const auto eq = line.find('='); eq != std::string::npos) g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
  EXPECT_GE(g["WIDTH"], 300);
  EXPECT_GE(g["HEIGHT"], 200);
  const fs::path shown = Shot("mouse-sheet.png");
  const int cx = g["X"] + g["WIDTH"] / 2, cy = g["Y"] + g["HEIGHT"] / 2;
  const Rgb under = Pixel(before, cx, cy), over = Pixel(shown, cx, cy);
  EXPECT_FALSE(under.r == over.r && under.g == over.g && under.b == over.b) << Describe(over);
  X("windowfocus --sync " + sheet);
  X("key Escape");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 1; })) << "the sheet stayed";
  ASSERT_NO_FATAL_FAILURE(Quit());
}

}  // namespace

namespace {

// A rectangle drawn with the mouse, moved, the move taken back by Ctrl+Z,
// copied and pasted, the project saved and opened again with both.
TEST_F(WholeProgram, ARectangleDrawnMovedUndoneCopiedPastedAndSaved) {
  namespace fs = std::filesystem;
  const fs::path file = projectfix::MakeProject(dir_ / "projects" / "drawn", "drawn", 0xCC3333, {}, 600, 400);
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  X("windowfocus --sync " + window_);
  Screen shot;
  ASSERT_TRUE(WaitForProject("edit-opened.png", &shot)) << Describe(shot.at(500, 300));
  const auto [x0, y0] = PageCorner(shot);
  auto page = [&](const Screen& s, int x, int y) { return s.at(x0 + x, y0 + y); };
  auto at = [&](int x, int y) { return std::to_string(x0 + x) + " " + std::to_string(y0 + y); };
  // A drag in small steps, as a hand makes it.
  auto drag = [&](int x1, int y1, int x2, int y2) {
    X("mousemove --sync " + at(x1, y1) + " mousedown 1");
    for (int i = 1; i <= 10; ++i)
      X("mousemove --sync " + at(x1 + (x2 - x1) * i / 10, y1 + (y2 - y1) * i / 10) + " sleep 0.02");
    X("mouseup 1");
    Settle();
  };
  auto white = [](const Rgb& c) { return Near(c, 255, 255, 255, 4); };

  // Ctrl+4: the rectangle tool; new rectangles are white.
  X("key ctrl+4");
  drag(100, 100, 200, 160);
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("edit-drawn.png"));
    return white(page(shot, 150, 130));
  })) << Describe(page(shot, 150, 130));
  EXPECT_TRUE(IsFrame(page(shot, 250, 190)));

  // Moved 50 right and down.
  drag(150, 130, 200, 180);
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("edit-moved.png"));
    return white(page(shot, 240, 195));
  })) << Describe(page(shot, 240, 195));
  EXPECT_TRUE(IsFrame(page(shot, 120, 120))) << Describe(page(shot, 120, 120));

  // Ctrl+Z: back where it was drawn.
  X("key ctrl+z");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("edit-undone.png"));
    return white(page(shot, 120, 120));
  })) << Describe(page(shot, 120, 120));
  EXPECT_TRUE(IsFrame(page(shot, 240, 195))) << Describe(page(shot, 240, 195));

  // Copied and pasted: the copy lies 10 pixels right of and below it.
  X("key ctrl+c");
  Settle();
  X("key ctrl+v");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("edit-pasted.png"));
    return white(page(shot, 206, 166));
  })) << Describe(page(shot, 206, 166));

  ASSERT_NO_FATAL_FAILURE(SaveAndQuit(file));
  {
    vistrel saved;
    ASSERT_EQ(saved.load(file), 1);
    std::vector<platform::Rect> rects;
    for (auto& o : saved.objects.objects()) rects.push_back({o->x1, o->y1, o->x2, o->y2});
    EXPECT_EQ(rects, (std::vector<platform::Rect>{{110, 110, 210, 170}, {100, 100, 200, 160}}));
  }

  // Opened again: both shown.
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("edit-reopened.png"));
    return white(page(shot, 206, 166));
  })) << Describe(page(shot, 206, 166));
  EXPECT_TRUE(white(page(shot, 105, 105)));
  EXPECT_TRUE(IsFrame(page(shot, 250, 190)));
  ASSERT_NO_FATAL_FAILURE(Quit());
}

}  // namespace

namespace {

// Ctrl+Alt+Shift+F1: the translation editor lists the program's texts in
// their row colours; a translation found with Search and typed there shows
// in the menu bar and reaches the language file.
TEST_F(WholeProgram, TheTranslationEditorStoresATranslationTheMenuBarThenShows) {
  namespace fs = std::filesystem;
  // The program writes its language file back into its own folder when it
  // may: the file is put back as it was, so no other test sees the change.
  const fs::path language = fs::path(ORV_PROGRAM).parent_path() / "language.res";
  const auto original = testsupport::read_file(language);
  struct Restore {
    fs::path path;
    std::vector<uint8_t> bytes;
    ~Restore() { testsupport::write_file(path, bytes); }
  } restore{language, original};
  ASSERT_NO_FATAL_FAILURE(Start());
  X("windowfocus --sync " + window_);
  X("key ctrl+alt+shift+F1");
  std::string editor;
  editor = FindWindow("^Translate$");
  ASSERT_FALSE(editor.empty()) << "no Translate";
  while (!editor.empty() && editor.back() == '\n') editor.pop_back();
  X("windowmove --sync " + editor + " 100 100");
  Settle();
  const auto shot = Shot("translate-editor.png");
  // Every text was just learned: the rows are drawn as used and untranslated
  // (green), the current one brighter.
  int green = 0;
  for (int y = 150; y < 400; y += 6)
    if (Near(Pixel(shot, 100 + 320, y), 64, 128, 64, 20) || Near(Pixel(shot, 100 + 320, y), 0, 255, 0, 20)) ++green;
  EXPECT_GT(green, 5);

  X("windowfocus --sync " + editor);
  X("mousemove --window " + editor + " 265 21 click 1");  // "&Search..."
  std::string find;
  find = FindWindow("^Find$");
  ASSERT_FALSE(find.empty()) << "no Find";
  while (!find.empty() && find.back() == '\n') find.pop_back();
  X("windowfocus --sync " + find);
  X("key ctrl+a");
  X("type --delay 40 '&File'");
  X("key Return");
  Settle();
  X("windowfocus --sync " + find);
  X("key Escape");
  Settle();
  X("windowfocus --sync " + editor);
  X("key ctrl+a");
  X("type --delay 40 '&Fichier'");
  Settle();
  Shot("translate-editor-typed.png");
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 1; })) << "the editor stayed";
  Settle();
  Shot("translated-menu-bar.png");
  ASSERT_NO_FATAL_FAILURE(Quit());  // Alt+F still opens the first menu
  const std::string pair("&File\0&Fichier\0", 15);
  bool written = false;
  std::vector<fs::path> files{language};
  for (const auto& entry : fs::recursive_directory_iterator(dir_.path()))
    if (entry.is_regular_file() && entry.path().extension() == ".res") files.push_back(entry.path());
  for (const fs::path& file : files) {
    const auto bytes = testsupport::read_file(file);
    written = written || std::string(bytes.begin(), bytes.end()).find(pair) != std::string::npos;
  }
  EXPECT_TRUE(written);
}

// The preview pages' background (data/preview_swf.htm, preview_gif.htm);
// the movie's stage starts 12 pixels in from the page's corner.
constexpr int kPageBackground = 0xF4, kPagePadding = 12;

// The top-left corner of the movie's stage on the preview page of a
// screenshot, or (-1, -1): a pixel of the movie's colour with the page's
// background for the whole padding to its left and above it.
std::pair<int, int> PreviewStageCorner(const std::filesystem::path& png, QRgb movie) {
  QImage shot(QString::fromStdString(png.string()));
  const auto near = [&](int x, int y, int r, int g, int b, int tolerance) {
    if (x < 0 || y < 0 || x >= shot.width() || y >= shot.height()) return false;
    const QRgb c = shot.pixel(x, y);
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
  };
  const auto page = [&](int x, int y) { return near(x, y, kPageBackground, kPageBackground, kPageBackground, 1); };
  for (int y = kPagePadding; y < shot.height(); ++y)
    for (int x = kPagePadding; x < shot.width(); ++x) {
      if (!near(x, y, qRed(movie), qGreen(movie), qBlue(movie), 12)) continue;
      bool padded = true;
      for (int i = 1; i <= kPagePadding && padded; ++i) padded = page(x - i, y) && page(x, y - i);
      if (padded) return {x, y};
    }
  return {-1, -1};
}

}  // namespace

// A project exported through its commands: Ctrl+E and OK write an SWF
// whose first frame ffmpeg decodes to the project's picture, and the
// preview window plays it in the web SWF player; GIF and AVI through the
// File menu, read back by gifsicle and ffprobe, the AVI handed to the
// desktop's player (a stand-in here that notes what it was given).
TEST_F(WholeProgram, ProjectExportedAsSwfGifAndAviAndTheSwfPlaysInThePreview) {
  namespace fs = std::filesystem;
  ORV_REQUIRE_TOOL("ffmpeg");
  ORV_REQUIRE_TOOL("gifsicle");
  ORV_REQUIRE_TOOL("ffprobe");
  if (!fs::exists(fs::path(ORV_PROGRAM).parent_path() / "player" / "ruffle.js"))
    GTEST_SKIP() << "no web SWF player in the program folder";
  const fs::path project = projectfix::MakeProject(dir_ / "projects" / "demo", "demo", 0xCC3333, {}, 320, 240);
  const fs::path bin = dir_ / "bin";
  fs::create_directories(bin);
  const fs::path opened = dir_ / "opened.txt";
  {
    std::ofstream fake(bin / "xdg-open");
    fake << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // The tests' user is root in containers: the program itself runs the web
  // view as its engine allows for root, and must not end at the preview.
  env_ += "PATH='" + bin.string() + ":" + std::getenv("PATH") + "' ";
  ASSERT_NO_FATAL_FAILURE(Start("'" + project.string() + "'"));
  // The program's icon, which the window keeps when the preview comes.
  auto icon_of = [&](const std::string& id) {
    std::string out;
    testsupport::run("xprop -id " + id + " _NET_WM_ICON 2>/dev/null | head -c 4000", &out);
    return out;
  };
  const std::string icon = icon_of(window_);
  EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << icon.substr(0, 200);

  X("key ctrl+e");
  std::string dialog;
  dialog = FindWindow("^Export SWF");
  ASSERT_FALSE(dialog.empty()) << "no Export SWF";
  Shot("export-swf-dialog.png");
  X("key Return");
  const fs::path swf = project.parent_path() / "demo.swf";
  // The page, its script and the web player are written one after another.
  ASSERT_TRUE(WaitFor([&] {
    return fs::exists(project.parent_path() / "demo.html") && fs::exists(project.parent_path() / "demo.js") &&
           fs::exists(project.parent_path() / "ruffle" / "ruffle.js");
  }));
  ASSERT_TRUE(fs::exists(swf));
  EXPECT_TRUE(fs::exists(project.parent_path() / "demo.js"));
  EXPECT_TRUE(fs::exists(project.parent_path() / "ruffle" / "ruffle.js"));
  const fs::path first = dir_ / "first-frame.png";
  ASSERT_EQ(testsupport::run("ffmpeg -v error -y -i '" + swf.string() + "' -frames:v 1 '" + first.string() + "'"), 0);
  EXPECT_TRUE(Near(Pixel(first, 160, 120), 0xCC, 0x33, 0x33, 6)) << Describe(Pixel(first, 160, 120));

  // The preview page with the movie playing on its stage.
  fs::path shown;
  std::pair<int, int> corner;
  const bool playing = WaitFor([&] {
    shown = Shot("export-preview.png");
    corner = PreviewStageCorner(shown, qRgb(0xCC, 0x33, 0x33));
    return corner.first >= 0 && Near(Pixel(shown, corner.first + 160, corner.second + 120), 0xCC, 0x33, 0x33, 12);
  });
  EXPECT_TRUE(playing) << "stage corner " << corner.first << "," << corner.second;

  // The web view makes the main window a GL one, which gets a new X window.
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& id : VisibleWindows())
      if (WindowSize(id).first >= 600) window_ = id;
    return X("getwindowname " + window_ + " >/dev/null 2>&1") == 0;
  }));
  EXPECT_EQ(icon_of(window_), icon) << "the window's icon changed with the preview";

  // Back to the project (its entry is the Window menu's last but one, the
  // preview's the last), then GIF through the File menu.
  X("windowfocus --sync " + window_);
  X("key alt+w");
  Settle();
  X("key Up Up Return");
  Settle();
  X("key alt+f");
  Settle();
  X("key i");
  dialog = FindWindow("^Export GIF");
  ASSERT_FALSE(dialog.empty()) << "no Export GIF";
  Shot("export-gif-dialog.png");
  X("key Return");
  const fs::path gif = project.parent_path() / "demo.gif";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(gif) && fs::exists(project.parent_path() / "demo.html"); }))
      << Shot("export-gif-failed.png");
  std::string info;
  EXPECT_EQ(testsupport::run("gifsicle --info '" + gif.string() + "'", &info), 0) << info;
  EXPECT_NE(info.find("logical screen 320x240"), std::string::npos) << info;
  // Its page replaces the SWF's in the preview window, the picture in the
  // colour the GIF's palette gave it.
  const Rgb in_gif = Pixel(gif.string() + "[0]", 160, 120);
  EXPECT_TRUE(Near(in_gif, 0xCC, 0x33, 0x33, 48)) << Describe(in_gif);
  const bool gif_shown = WaitFor([&] {
    shown = Shot("export-gif-preview.png");
    corner = PreviewStageCorner(shown, qRgb(in_gif.r, in_gif.g, in_gif.b));
    return corner.first >= 0 && Near(Pixel(shown, corner.first + 160, corner.second + 120), in_gif.r, in_gif.g, in_gif.b, 6);
  });
  EXPECT_TRUE(gif_shown) << "stage corner " << corner.first << "," << corner.second;
  ASSERT_TRUE(WaitFor([&] {
    for (const std::string& id : VisibleWindows())
      if (WindowSize(id).first >= 600) window_ = id;
    return X("getwindowname " + window_ + " >/dev/null 2>&1") == 0;
  }));

  // AVI through the File menu, handed to the player when it is complete.
  // The export is disabled while the preview is active: the project's
  // window is made active first.
  X("windowfocus --sync " + window_);
  X("key alt+w");
  Settle();
  X("key Up Up Return");
  Settle();
  X("key alt+f");
  Settle();
  X("key v");
  const bool avi_dialog = !FindWindow("^Export AVI").empty();
  ASSERT_TRUE(avi_dialog) << Shot("export-avi-missing.png");
  X("key Return");
  const fs::path avi = project.parent_path() / "demo.avi";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(opened); }));
  EXPECT_TRUE(fs::exists(avi));
  std::string probe;
  EXPECT_EQ(testsupport::run("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
                                 avi.string() + "'",
                             &probe),
            0);
  EXPECT_NE(probe.find("320,240"), std::string::npos) << probe;
  std::ifstream in(opened);
  std::string url;
  std::getline(in, url);
  EXPECT_EQ(url, "file://" + avi.string());
  ASSERT_NO_FATAL_FAILURE(Quit());
}

namespace {

// The timeline under the project: an object's bar and its frame marker
// shown in the rows, the bar dragged 60 pixels (500 ms) later with the
// mouse, a stop flag added by Ctrl+I and both saved with Ctrl+S. The sound,
// made by sox, gets its row: its length is the file's once the rows are
// built.
TEST_F(WholeProgram, TheTimelineShowsRowsAndABarDraggedAndAStopFlagAreSaved) {
  namespace fs = std::filesystem;
  ORV_REQUIRE_TOOL("sox");
  const fs::path file = projectfix::MakeProject(dir_ / "projects" / "rows", "rows", 0xCC3333, {}, 600, 400);
  ASSERT_EQ(testsupport::run("sox -n -r 22050 -c 1 -b 16 '" + (file.parent_path() / "tone.wav").string() +
                             "' synth 1 sine 440"),
            0);
  {
    vistrel movie;
    ASSERT_EQ(movie.load(file), 1);
    auto box = ObjectPtr(new rect_object(movie.start_ms + 500, movie.start_ms + 1500));
    box->x1 = 40, box->y1 = 30, box->x2 = 80, box->y2 = 60;
    movie.objects.add_object(std::move(box));
    auto tone = ObjectPtr(new sound_object(movie.start_ms, movie.start_ms + 5000));
    static_cast<sound_object*>(tone.get())->wav_name = "tone.wav";
    movie.objects.add_object(std::move(tone));
    ASSERT_EQ(movie.save(), 1);
  }
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  X("windowfocus --sync " + window_);

  // The bar's yellow, found on the screen.
  auto is_bar = [](const Rgb& c) { return Near(c, 255, 255, 64, 4); };
  Screen shot;
  int left = -1, right = -1, top = -1, bottom = -1;
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("timeline-rows.png"));
    left = right = top = bottom = -1;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x)
        if (is_bar(shot.at(x, y))) {
          if (left < 0 || x < left) left = x;
          right = std::max(right, x);
          if (top < 0) top = y;
          bottom = y;
        }
    return left >= 0;
  })) << "no object bar";
  // 1000 ms is 120 pixels; the fill ends 4 pixels out from either end.
  EXPECT_NEAR(right - left, 127, 2);
  const int y = (top + bottom) / 2;
  const Rgb outline = shot.at(left - 1, y);
  EXPECT_TRUE(Near(outline, 127, 127, 0, 4)) << Describe(outline);

  X("mousemove --sync " + std::to_string(left + 30) + " " + std::to_string(y));
  X("mousedown 1");
  for (int dx = 10; dx <= 60; dx += 10) X("mousemove --sync " + std::to_string(left + 30 + dx) + " " + std::to_string(y));
  X("mouseup 1");
  Settle();
  fs::path moved_shot = Shot("timeline-bar-dragged.png");
  const Screen moved = ReadScreen(moved_shot);
  EXPECT_TRUE(is_bar(moved.at(right + 50, y))) << Describe(moved.at(right + 50, y));
  EXPECT_FALSE(is_bar(moved.at(left + 10, y))) << Describe(moved.at(left + 10, y));

  X("windowfocus --sync " + window_);
  X("key ctrl+i");
  Settle();
  ASSERT_NO_FATAL_FAILURE(SaveAndQuit(file));

  vistrel saved;
  ASSERT_EQ(saved.load(file), 1);
  const timeline_object* bar = nullptr;
  const sound_object* sound = nullptr;
  for (auto& o : saved.objects.objects()) {
    if (o->type() == OBJ_RECT) bar = o.get();
    if (o->type() == OBJ_SOUND) sound = static_cast<const sound_object*>(o.get());
  }
  ASSERT_TRUE(bar && sound);
  EXPECT_EQ(bar->start_ms, saved.start_ms + 1000);
  EXPECT_EQ(bar->end_ms, saved.start_ms + 2000);
  EXPECT_EQ(saved.stop_flags, (std::list<uint32_t>{saved.start_ms}));
  EXPECT_EQ(sound->end_ms, saved.start_ms + 1000);
}

}  // namespace

// "Convert swf to exe..." from the File menu (second from the bottom) with
// no project open: a typed movie, a caption and a program path, OK, and
// "No" to running it; the program file holds the movie.
TEST_F(WholeProgram, AMovieConvertedToAProgramFromTheFileMenu) {
  namespace fs = std::filesystem;
  const fs::path player = fs::path(ORV_PROGRAM).parent_path() / "swf_player.exe";
  if (!fs::exists(player)) GTEST_SKIP() << "no movie player built (MinGW-w64 not installed)";
  const fs::path swf = dir_ / "movie.swf";
  testsupport::write_file(swf, {'F', 'W', 'S', 6, 21, 0, 0, 0, 0x28, 0, 0, 0, 0, 0x0C, 0, 1, 0, 0, 0, 0, 0});
  const fs::path exe = dir_ / "movie.exe";
  ASSERT_NO_FATAL_FAILURE(Start());
  X("windowfocus --sync " + window_);
  X("key alt+f");
  Settle();
  X("key Up Up Return");
  std::string dialog;
  dialog = FindWindow("^Convert SWF to EXE$");
  ASSERT_FALSE(dialog.empty()) << "no Convert SWF to EXE";
  dialog.erase(dialog.find_last_not_of("\n") + 1);
  const auto [w, h] = WindowSize(dialog);
  EXPECT_GT(w, 300);
  EXPECT_GT(h, 200);
  // The movie's field has the focus; the caption is two tabs on (past
  // Browse), the program's path six more (past the five options).
  X("type --delay 20 '" + swf.string() + "'");
  X("key Tab Tab");
  X("type --delay 20 Demo");
  X("key Tab Tab Tab Tab Tab Tab");
  X("type --delay 20 '" + exe.string() + "'");
  Settle();
  Shot("swf-to-exe-dialog.png");
  X("key Return");
  // "Run this executable file?": No.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(exe); })) << Shot("swf-to-exe-failed.png").string();
  // The main window, the dialog and the question over it.
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 3; }));
  Shot("swf-to-exe-run-question.png");
  X("key Escape");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 1; })) << "a box or the dialog stayed";
  const auto made = testsupport::read_file(exe);
  const std::vector<uint8_t> record_start = {0x1E, 0, 0, 0, 6, 'D', 'e', 'm', 'o', 0, 0, 'F', 'W', 'S'};
  EXPECT_NE(std::search(made.begin(), made.end(), record_start.begin(), record_start.end()), made.end());
  ASSERT_NO_FATAL_FAILURE(Quit());
}

namespace {

// The crop bar's Crop button in the 1000 x 700 window.
constexpr int kCropButtonX = 28, kCropButtonY = 655;

// Tools > Crop Movie: the view shows what the crop cuts away tinted red and
// the recorded frame's size in navy; the right edge dragged 200 pixels in
// and the crop applied from the crop bar, the project saved and opened
// again is 400 pixels wide.
TEST_F(WholeProgram, AMovieCroppedFromTheToolsMenuIsSavedAtItsNewSize) {
  namespace fs = std::filesystem;
  const fs::path file = projectfix::MakeProject(dir_ / "projects" / "crop", "crop", 0xCC3333, {}, 600, 400);
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  X("windowfocus --sync " + window_);
  Screen shot;
  ASSERT_TRUE(WaitForProject("crop-opened.png", &shot)) << Describe(shot.at(500, 300));
  const auto [x0, y0] = PageCorner(shot);
  auto page = [&](const Screen& s, int x, int y) { return s.at(x0 + x, y0 + y); };
  auto at = [&](int x, int y) { return std::to_string(x0 + x) + " " + std::to_string(y0 + y); };
  // Red at alpha 80 over the recorded red.
  auto tinted = [](const Rgb& c) {
    return Near(c, 80 + kFrameR * 175 / 255, kFrameG * 175 / 255, kFrameB * 175 / 255, 3);
  };

  X("key alt+t");
  Settle();
  X("key c");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("crop-mode.png"));
    return Near(page(shot, 3, -10), 0, 0, 128, 4);  // the width mark above the frame
  })) << Describe(page(shot, 3, -10));
  EXPECT_TRUE(IsFrame(page(shot, 500, 200))) << "nothing is cut away yet";
  // The right edge from 600 to 400, in small steps as a hand drags it.
  X("mousemove --sync " + at(600, 200) + " mousedown 1");
  for (int i = 1; i <= 10; ++i) X("mousemove --sync " + at(600 - 20 * i, 200) + " sleep 0.02");
  X("mouseup 1");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("crop-overlay.png"));
    return tinted(page(shot, 500, 200));
  })) << Describe(page(shot, 500, 200));
  EXPECT_TRUE(IsFrame(page(shot, 300, 200))) << Describe(page(shot, 300, 200));
  EXPECT_TRUE(Near(page(shot, 400, 100), 0, 0, 0, 4)) << "the new edge " << Describe(page(shot, 400, 100));
  EXPECT_TRUE(Near(page(shot, 3, -10), 0, 0, 128, 4)) << Describe(page(shot, 3, -10));

  // The crop bar's Crop button (its green tick) at the window's bottom left.
  bool tick = false;
  for (int y = kCropButtonY - 12; y <= kCropButtonY + 12; ++y)
    for (int x = kCropButtonX - 12; x <= kCropButtonX + 12; ++x) tick = tick || Near(shot.at(x, y), 40, 150, 60, 8);
  ASSERT_TRUE(tick) << "no crop bar";
  X("mousemove --sync " + std::to_string(kCropButtonX) + " " + std::to_string(kCropButtonY) + " click 1");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("cropped.png"));
    return !IsFrame(page(shot, 500, 200)) && !tinted(page(shot, 500, 200));
  })) << Describe(page(shot, 500, 200));
  EXPECT_TRUE(IsFrame(page(shot, 300, 200)));
  ASSERT_NO_FATAL_FAILURE(SaveAndQuit(file));
  {
    vistrel saved;
    ASSERT_EQ(saved.load(file), 1);
    EXPECT_EQ(saved.capture_rect.right - saved.capture_rect.left, 400);
    EXPECT_EQ(saved.capture_rect.bottom - saved.capture_rect.top, 400);
    EXPECT_EQ(saved.canvas_rect.right - saved.canvas_rect.left, 400);
  }
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("crop-reopened.png"));
    return IsFrame(page(shot, 300, 200));
  })) << Describe(page(shot, 300, 200));
  EXPECT_FALSE(IsFrame(page(shot, 450, 200))) << "the page ends at 400";
  ASSERT_NO_FATAL_FAILURE(Quit());
}

}  // namespace

namespace {

// View > Mouse track switches the recorded pointer off; saved, the project
// keeps it off when it is opened again.
TEST_F(WholeProgram, TheMouseTrackSwitchedOffStaysOffAfterSaving) {
  namespace fs = std::filesystem;
  const fs::path file = projectfix::MakeProject(dir_ / "projects" / "track", "track", 0xCC3333, {}, 600, 400);
  {
    vistrel movie;
    ASSERT_EQ(movie.load(file), 1);
    movie.track.show_pointer = 1;
    {
      TrackLock track(&movie.track.record);
      track->cursors[0].image = make_bitmap(16, 32, 24);  // black
      track->cursors[0].hot_x = track->cursors[0].hot_y = 0;
      track->points.push_back(track_point{150, 100, 0, TRACK_MOVE, movie.start_ms});
    }
    ASSERT_EQ(movie.save(), 1);
  }
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  X("windowfocus --sync " + window_);
  Screen shot;
  ASSERT_TRUE(WaitForProject("track-shown.png", &shot)) << Describe(shot.at(500, 300));
  const auto [x0, y0] = PageCorner(shot);
  auto page = [&](const Screen& s, int x, int y) { return s.at(x0 + x, y0 + y); };
  EXPECT_TRUE(Near(page(shot, 155, 105), 0, 0, 0, 4)) << "pointer " << Describe(page(shot, 155, 105));

  X("key alt+v");
  Settle();
  X("key m");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("track-off.png"));
    return IsFrame(page(shot, 155, 105));
  })) << Describe(page(shot, 155, 105));
  ASSERT_NO_FATAL_FAILURE(SaveAndQuit(file));
  {
    vistrel saved;
    ASSERT_EQ(saved.load(file), 1);
    EXPECT_EQ(saved.track.show_pointer, 0);
  }
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("track-reopened.png"));
    return IsFrame(page(shot, 300, 200));
  }));
  EXPECT_TRUE(IsFrame(page(shot, 155, 105))) << Describe(page(shot, 155, 105));
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// Where sound begins in a WAV file, in seconds after `from`, as sox's
// silence effect finds it; -1 when sox fails.
double SoundOnset(const std::filesystem::path& wav, const std::filesystem::path& work, double from) {
  const auto part = work.string() + ".part.wav", rest = work.string() + ".rest.wav";
  if (testsupport::run("sox '" + wav.string() + "' '" + part + "' trim " + std::to_string(from)) != 0) return -1;
  if (testsupport::run("sox '" + part + "' '" + rest + "' silence 1 0.002 2%") != 0) return -1;
  std::string a, b;
  testsupport::run("soxi -D '" + part + "'", &a);
  testsupport::run("soxi -D '" + rest + "'", &b);
  return std::atof(a.c_str()) - std::atof(b.c_str());
}

// Enter plays the project from its start up to its stop flag at 2 s: the
// view then shows the frame of that time (green, not the blue one of 3 s),
// and the two sounds of 0.3 s and 1.3 s come out through ALSA (its file
// plugin here, read by sox) a second apart.
TEST_F(WholeProgram, EnterPlaysUpToTheStopFlagWithTheMoviesSounds) {
  namespace fs = std::filesystem;
  ORV_REQUIRE_TOOL("sox");
  ORV_REQUIRE_TOOL("soxi");
  const fs::path file = projectfix::MakeProject(dir_ / "projects" / "play", "play", 0xCC3333, {}, 600, 400);
  for (const char* tone : {"first.wav", "second.wav"})
    ASSERT_EQ(testsupport::run("sox -n -r 22050 -b 16 -c 1 '" + (file.parent_path() / tone).string() +
                               "' synth 0.1 sine 440 vol 0.5"),
              0);
  {
    vistrel movie;
    ASSERT_EQ(movie.load(file), 1);
    movie.end_ms = movie.start_ms + 4000;
    AddWholeFrame(movie, 1500, 0x33AA33);
    AddWholeFrame(movie, 3000, 0x3333CC);
    movie.stop_flags.push_back(movie.start_ms + 2000);
    for (auto [name, at] : {std::pair{"first.wav", 300u}, std::pair{"second.wav", 1300u}}) {
      auto* sound = new sound_object(movie.start_ms + at, movie.start_ms + at + 100);
      sound->wav_name = name;
      movie.objects.add_object(ObjectPtr(sound));
    }
    ASSERT_EQ(movie.save(), 1);
  }
  // ALSA's "default" writes what is played to a file.
  const fs::path played = dir_ / "played.raw";
  fs::create_directories(dir_ / "config" / "alsa");
  {
    std::ofstream rc(dir_ / "config" / "alsa" / "asoundrc");
    rc << "pcm.!default { type file slave.pcm null file \"" << played.string() << "\" format raw }\n"
       << "ctl.!default { type hw card 99 }\n";
  }
  env_ += "PULSE_SERVER='unix:" + (dir_ / "no-server").string() + "' ";
  const fs::path program_log = KeepLog();
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  X("windowfocus --sync " + window_);
  Screen shot;
  ASSERT_TRUE(WaitForProject("play-opened.png", &shot)) << Describe(shot.at(500, 300));
  const auto [x0, y0] = PageCorner(shot);
  auto page = [&](const Screen& s, int x, int y) { return s.at(x0 + x, y0 + y); };
  auto green = [](const Rgb& c) { return Near(c, 0x33, 0xAA, 0x33, 4); };

  X("key Return");
  Settle();
  Shot("play-started.png");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("play-reached-green.png"));
    return green(page(shot, 300, 200));
  })) << Describe(page(shot, 300, 200));
  // It stops at the flag (the Play button shows Play again), and a while
  // later, past the blue frame's time had it gone on, the picture is still
  // the flag's.
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("play-stopped-at-flag.png"));
    return Near(shot.at(kPlayX, kPlayY), 40, 150, 60, 12);
  })) << "Play, not Pause " << Describe(shot.at(kPlayX, kPlayY));
  // (Time passing is what is checked here: the preview's clock is the
  // machine's, and the program is then made to catch up with it.)
  std::this_thread::sleep_for(1500ms);
  Settle();
  shot = ReadScreen(Shot("play-stopped-at-flag.png"));
  EXPECT_TRUE(green(page(shot, 300, 200))) << Describe(page(shot, 300, 200));
  EXPECT_TRUE(green(page(shot, 10, 10))) << Describe(page(shot, 10, 10));
  ASSERT_NO_FATAL_FAILURE(Quit());

  // What was played, as sox reads it.
  ASSERT_TRUE(fs::exists(played));
  const fs::path wav = dir_ / "played.wav";
  ASSERT_EQ(testsupport::run("sox -t raw -r 22050 -e signed-integer -b 16 -c 2 -L '" + played.string() + "' '" +
                             wav.string() + "'"),
            0);
  testsupport::keep_artefact(wav, "preview-played.wav");
  const double first = SoundOnset(wav, dir_ / "first", 0);
  const double second = first + 0.2 + SoundOnset(wav, dir_ / "second", first + 0.2);
  // What was played lacks the time the output had nothing to play: the
  // program logs each such spell. A quiet machine has none; a loaded one
  // can starve the mixing, and the sounds after a spell come that much
  // early in the played stream, however right they were on the clock.
  double dry = 0;
  {
    const auto bytes = testsupport::read_file(program_log);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(lines, line);)
      if (int ms = 0; std::sscanf(line.c_str(), "Sound output ran dry for %d ms", &ms) == 1) dry += ms / 1000.0;
  }
  // A second apart, as on the timeline; the first at its object's time
  // after the output's lead, which the picture waited for (under 0.45 s).
  EXPECT_LE(second - first, 1.0 + 0.05) << first << " " << second;
  EXPECT_GE(second - first, 1.0 - 0.05 - dry) << first << " " << second << ", dry for " << dry << " s";
  EXPECT_GE(first, 0.29 - dry) << "dry for " << dry << " s";
  EXPECT_LE(first, 0.75);
}

}  // namespace

namespace {

// A 600 x 400 recording of four coloured quadrants, one whole frame.
constexpr uint32_t kQuadrants[4] = {0xE02020, 0x20C020, 0x2040E0, 0xF0F020};

std::filesystem::path MakeQuadrantProject(const std::filesystem::path& folder, const std::string& name) {
  std::filesystem::create_directories(folder);
  vistrel movie;
  movie.init();
  movie.canvas_rect = movie.screen_rect = movie.capture_rect = {0, 0, 600, 400};
  movie.start_ms = 1000;
  movie.end_ms = 3000;
  movie.control_bar_kind = 0;
  movie.track.show_pointer = 0;
  Owned<ImageSurface> s(surface_create(600, 400, 32, 0xFF0000, 0x00FF00, 0x0000FF));
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x) {
      const uint32_t c = kQuadrants[(y >= 200) * 2 + (x >= 300)];
      uint8_t* px = s->row(y) + x * 4;
      px[0] = c & 0xFF, px[1] = (c >> 8) & 0xFF, px[2] = (c >> 16) & 0xFF, px[3] = 0;
    }
  uint32_t length = 0;
  EncodedFrame* e = lossless_encode(s.get(), &length, kMethodLzo);
  auto f = std::make_unique<rect_item>();
  f->time_ms = movie.start_ms;
  f->rects[0] = {0, 0, 600, 400};
  f->entry_kind[0] = ENTRY_ENCODED;
  f->set_image(0, e, length);
  f->count = 1;
  FrameLock(&movie.frame_lists)->frames.push_back(std::move(f));
  movie.folder = folder.string();
  movie.name = name;
  EXPECT_EQ(movie.save(), 1);
  return folder / (name + ".mvq");
}

bool Is(const Rgb& c, uint32_t rgb) { return Near(c, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 4); }

TEST_F(WholeProgram, CanvasSizeThenMovieSizeAtHalfSavedReopensAtHalfSize) {
  namespace fs = std::filesystem;
  const fs::path file = MakeQuadrantProject(dir_ / "projects" / "half", "half");
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  X("windowfocus --sync " + window_);
  Screen shot;
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("movie-size-before.png"));
    return Is(shot.at(100, 150), kQuadrants[0]);
  })) << Describe(shot.at(100, 150));
  int x0 = 100, y0 = 150;
  std::string dialog;
  while (x0 > 0 && Is(shot.at(x0 - 1, 150), kQuadrants[0])) --x0;
  while (y0 > 0 && Is(shot.at(100, y0 - 1), kQuadrants[0])) --y0;

  // Tools > Canvas Size: 700 x 500 from the top-left anchor; the white
  // canvas now reaches 100 pixels right of and below the recording.
  EXPECT_FALSE(Is(shot.at(x0 + 650, y0 + 50), 0xFFFFFF)) << Describe(shot.at(x0 + 650, y0 + 50));
  X("key alt+t");
  Settle();
  X("key v");
  dialog = FindWindow("^Canvas Size");
  ASSERT_FALSE(dialog.empty()) << "no Canvas Size";
  X("key ctrl+a");
  X("type --delay 60 700");
  X("key Tab ctrl+a");
  X("type --delay 60 500");
  Settle();
  Shot("canvas-size-dialog.png");
  X("key Return");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("canvas-size-after.png"));
    return Is(shot.at(x0 + 650, y0 + 50), 0xFFFFFF) && Is(shot.at(x0 + 50, y0 + 420), 0xFFFFFF);
  })) << Describe(shot.at(x0 + 650, y0 + 50));
  EXPECT_TRUE(Is(shot.at(x0 + 100, y0 + 100), kQuadrants[0]));
  // The new canvas is a change to save: the title marks the project.
  std::string title;
  EXPECT_TRUE(WaitFor([&] {
    title = WindowName(window_);
    return title.find("half*") != std::string::npos;
  })) << title;
  X("windowfocus --sync " + window_);

  // Ctrl+Alt+Shift+U: "Movie Size" with the width in focus; 300 of 600
  // pixels, the height follows; Enter scales.
  X("key ctrl+alt+shift+u");
  dialog = FindWindow("^Movie Size");
  ASSERT_FALSE(dialog.empty()) << "no Movie Size";
  X("key ctrl+a");
  X("type --delay 60 300");
  Settle();
  Shot("movie-size-dialog.png");
  X("key Return");
  // The page is half as large: the bottom-right quadrant now ends at 300, 200.
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("movie-size-after.png"));
    return Is(shot.at(x0 + 225, y0 + 150), kQuadrants[3]) && !Is(shot.at(x0 + 450, y0 + 300), kQuadrants[3]);
  })) << Describe(shot.at(x0 + 225, y0 + 150));
  EXPECT_TRUE(Is(shot.at(x0 + 75, y0 + 50), kQuadrants[0])) << Describe(shot.at(x0 + 75, y0 + 50));
  EXPECT_TRUE(Is(shot.at(x0 + 225, y0 + 50), kQuadrants[1])) << Describe(shot.at(x0 + 225, y0 + 50));
  EXPECT_TRUE(Is(shot.at(x0 + 75, y0 + 150), kQuadrants[2])) << Describe(shot.at(x0 + 75, y0 + 150));

  // (No window manager gives the focus back after the dialogs.)
  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  ASSERT_TRUE(WaitFor([&] {
    vistrel saved;
    return saved.load(file) == 1 && saved.capture_rect == platform::Rect{0, 0, 300, 200};
  })) << "not saved at half size";

  // With the play-head at the start, Split says where the play-head must be
  // instead of opening its dialog; the merge dialog opens from the Tools menu
  // and goes with Esc (nothing changes); Compress says the one-frame movie
  // cannot be made smaller.
  const auto saved_bytes = projectfix::ReadBytes(file);
  X("windowfocus --sync " + window_);
  X("key alt+t");
  Settle();
  const std::vector<std::string> before_split = VisibleWindows();
  X("key s");
  ASSERT_FALSE(NewMessageBox(before_split).empty()) << "no message for a split at the start";
  Shot("split-at-start-message.png");
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 1; }));
  X("windowfocus --sync " + window_);
  X("key alt+t");
  Settle();
  X("key m");
  ASSERT_FALSE(FindWindow("^Merge movie").empty()) << "no Merge movie";
  Shot("merge-dialog.png");
  X("key Escape");
  Settle();
  X("windowfocus --sync " + window_);
  X("key alt+t");
  Settle();
  const std::vector<std::string> before_compress = VisibleWindows();
  X("key o");
  // A progress window may come and go before the message.
  const std::string message = NewMessageBox(before_compress);
  ASSERT_FALSE(message.empty()) << "no message";
  ASSERT_TRUE(Focused(message));
  Shot("compress-message.png");
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 1; }));
  EXPECT_EQ(projectfix::ReadBytes(file), saved_bytes);
  ASSERT_NO_FATAL_FAILURE(Quit());

  vistrel again;
  ASSERT_EQ(again.load(file), 1);
  again.wait_frames_checked();
  EXPECT_EQ(again.canvas_rect, (platform::Rect{0, 0, 350, 250})) << "the canvas scaled with the movie";
  Owned<ImageSurface> screen(movie_compose_surface(again));
  ASSERT_NE(screen, nullptr);
  for (const auto& f : ConstFrameLock(&again.frame_lists)->frames) movie_compose_frame(screen.get(), *f, again.capture_rect);
  const std::pair<int, int> points[4] = {{75, 50}, {225, 50}, {75, 150}, {225, 150}};
  for (int q = 0; q < 4; ++q) {
    const uint8_t* px = screen->row(points[q].second) + points[q].first * 4;
    EXPECT_TRUE(Is(Rgb{px[2], px[1], px[0]}, kQuadrants[q])) << "quadrant " << q;
  }

  // Opened again it shows the half-size page.
  ASSERT_NO_FATAL_FAILURE(Start("'" + file.string() + "'"));
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("movie-size-reopened.png"));
    return Is(shot.at(x0 + 225, y0 + 150), kQuadrants[3]);
  })) << Describe(shot.at(x0 + 225, y0 + 150));
  EXPECT_FALSE(Is(shot.at(x0 + 450, y0 + 300), kQuadrants[3]));
  ASSERT_NO_FATAL_FAILURE(Quit());
}

}  // namespace

namespace {

// Help > Lessons... lists the lessons of the documents folder with the first
// frame's preview, and OK opens the chosen one. A note and a colourful note
// typed in their dialogs and a button made in the wizard (a Stop added in
// its action list editor) are placed with the mouse, the lesson saved, and
// all are shown when it is opened again.
TEST_F(WholeProgram, ALessonFromTheListGetsANoteAndAButtonThatAreSavedAndShownAgain) {
  namespace fs = std::filesystem;
  // The documents folder through the desktop's user folders, so HOME (and
  // with it the font cache) stays the tests' own.
  const fs::path documents = dir_ / "documents";
  fs::create_directories(dir_ / "config");
  std::ofstream(dir_ / "config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
  const fs::path made = projectfix::MakeProject(documents / "Vistrel" / "demo", "demo", 0xCC3333, {}, 600, 400);
  const fs::path lesson = made.parent_path() / "demo.zqe";
  fs::rename(made, lesson);
  ASSERT_NO_FATAL_FAILURE(Start());

  // The Help menu's third item, after Help and Samples (keyboard-opened
  // menus start on the first).
  X("windowfocus --sync " + window_);
  X("key alt+h");
  Settle();
  X("key Down Down Return");
  std::string dialog;
  dialog = FindWindow("^Open for pupils$");
  ASSERT_FALSE(dialog.empty()) << "no Open for pupils";
  Settle();
  // The 600 x 400 frame fitted into the 240 x 180 preview: 240 x 160.
  Screen list = ReadScreen(Shot("lessons-dialog.png"));
  int red = 0;
  for (int y = 0; y < list.height; ++y)
    for (int x = 0; x < list.width; ++x) red += IsFrame(list.at(x, y));
  EXPECT_NEAR(red, 240 * 160, 240 * 4) << "preview pixels";
  // A dialog is gone when no visible window has its title.
  auto gone = [&](const std::string& title) {
    return WaitFor([&] {
      std::string out;
      testsupport::run("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null", &out);
      return out.empty();
    });
  };
  X("key Return");
  // The dialog's own preview is of the lesson's colour too: it must be gone.
  ASSERT_TRUE(gone("Open for pupils")) << "the lessons dialog stayed";
  // Looked for left of where the dialog was, whose picture stays on the
  // screen until the window under it has painted.
  Screen shot;
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("lesson-opened.png"));
    return IsFrame(shot.at(100, 400));
  })) << Describe(shot.at(100, 400));
  const auto [x0, y0] = PageCorner(shot, 100, 400);
  auto at = [&](int x, int y) { return std::to_string(x0 + x) + " " + std::to_string(y0 + y); };
  auto drag = [&](int x1, int y1, int x2, int y2) {
    X("mousemove --sync " + at(x1, y1) + " mousedown 1");
    for (int i = 1; i <= 10; ++i)
      X("mousemove --sync " + at(x1 + (x2 - x1) * i / 10, y1 + (y2 - y1) * i / 10) + " sleep 0.02");
    X("mouseup 1");
    Settle();
  };
  auto closed = [&](const std::string& title, const char* what) { return gone(title) || (Shot(what), false); };

  // Ctrl+1: the note dialog; the text typed, OK (two steps back from the
  // text, which keeps its tabs), then the note drawn on the page.
  X("windowfocus --sync " + window_);
  X("key ctrl+1");
  dialog = FindWindow("^Note Properties$");
  ASSERT_FALSE(dialog.empty()) << "no Note Properties";
  Settle();
  X("type --delay 40 'Hello note'");
  Settle();
  Shot("note-dialog.png");
  X("key shift+Tab shift+Tab space");
  ASSERT_TRUE(closed("Note Properties", "note-dialog-stayed.png")) << "the note dialog stayed";
  drag(100, 100, 260, 170);

  // Ctrl+2: the button wizard, finished with its defaults, then drawn.
  X("windowfocus --sync " + window_);
  X("key ctrl+2");
  dialog = FindWindow("^Button$");
  ASSERT_FALSE(dialog.empty()) << "no Button";
  Settle();
  Shot("button-wizard.png");
  // Next twice (a simple button) to the action list editor, where Add
  // Event's menu gives a Stop, then Finish.
  for (int i = 0; i < 2; ++i) {
    X("key Return");
    Settle();
    Shot("button-wizard-" + std::to_string(i + 2) + ".png");
  }
  X("key alt+a");
  Settle();
  X("key s");
  Settle();
  Shot("button-wizard-action.png");
  X("key Return");
  ASSERT_TRUE(closed("Button", "button-wizard-stayed.png")) << "the wizard stayed";
  drag(320, 220, 420, 260);

  // Ctrl+0: the colourful note; its text field lies 200, 150 into the
  // dialog and OK 138, 23 in from its lower right corner (Fusion style).
  X("windowfocus --sync " + window_);
  X("key ctrl+0");
  dialog.clear();
  dialog = FindWindow("^Colorful Note Properties$");
  ASSERT_FALSE(dialog.empty()) << "no Colorful Note Properties";
  while (!dialog.empty() && dialog.back() == '\n') dialog.pop_back();
  // A dialog is centred over its owner after it is shown: wait until it
  // stays where it is.
  auto place = [&](const std::string& id) {
    std::string out;
    testsupport::run("xdotool getwindowgeometry --shell " + id + " 2>/dev/null | grep -E '^(X|Y)='", &out);
    return out;
  };
  std::string where = place(dialog), before;
  ASSERT_TRUE(WaitFor([&] {
    Settle();
    before = where;
    where = place(dialog);
    return !where.empty() && where == before;
  })) << where;
  X("mousemove --window " + dialog + " 200 150 click 1");
  X("type --delay 40 'Colour note'");
  Settle();
  Shot("colourful-note-dialog.png");
  const auto [dialog_w, dialog_h] = WindowSize(dialog);
  X("mousemove --window " + dialog + " " + std::to_string(dialog_w - 138) + " " + std::to_string(dialog_h - 23) +
    " click 1");
  ASSERT_TRUE(closed("Colorful Note Properties", "colourful-note-dialog-stayed.png"))
      << "the colourful note dialog stayed";
  drag(60, 280, 240, 360);
  Shot("notes-and-button-placed.png");

  X("windowfocus --sync " + window_);
  X("key ctrl+s");
  std::vector<int> types;
  std::string note_text;
  std::vector<int> button_actions;
  std::string rich_text;
  ASSERT_TRUE(WaitFor([&] {
    vistrel saved;
    types.clear();
    if (saved.load(lesson) != 1) return false;
    for (auto& o : saved.objects.objects()) {
      types.push_back(o->type());
      if (auto* n = dynamic_cast<note_object*>(o.get())) note_text = n->text;
      if (auto* c = dynamic_cast<colorful_note_object*>(o.get()))
        rich_text.assign(c->rich_text.begin(), c->rich_text.end());
      if (auto* b = dynamic_cast<button_object*>(o.get())) {
        button_actions.clear();
        for (const auto& a : b->click.actions) button_actions.push_back(a->kind);
      }
    }
    return types.size() == 3;
  })) << types.size();
  EXPECT_NE(std::find(types.begin(), types.end(), int(OBJ_NOTE)), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), int(OBJ_BUTTON)), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), int(OBJ_COLORFUL_NOTE)), types.end());
  EXPECT_NE(rich_text.find("Colour note"), std::string::npos) << rich_text;
  EXPECT_EQ(note_text, "Hello note");
  EXPECT_EQ(button_actions, std::vector<int>{ACTION_STOP});
  ASSERT_NO_FATAL_FAILURE(Quit());

  // Opened again: the note and the button cover the recording where they were put.
  ASSERT_NO_FATAL_FAILURE(Start("'" + lesson.string() + "'"));
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("lesson-reopened.png"));
    return IsFrame(shot.at(x0 + 500, y0 + 350));
  })) << Describe(shot.at(x0 + 500, y0 + 350));
  EXPECT_FALSE(IsFrame(shot.at(x0 + 180, y0 + 150))) << "note " << Describe(shot.at(x0 + 180, y0 + 150));
  EXPECT_FALSE(IsFrame(shot.at(x0 + 370, y0 + 240))) << "button " << Describe(shot.at(x0 + 370, y0 + 240));
  EXPECT_FALSE(IsFrame(shot.at(x0 + 150, y0 + 310))) << "colourful note " << Describe(shot.at(x0 + 150, y0 + 310));
  ASSERT_NO_FATAL_FAILURE(Quit());
}

}  // namespace

namespace {

// The first point (scanning rows, then columns, in steps of 4) of the main
// window's area that shows the colour; {-1, -1} when none does.
std::pair<int, int> FirstOf(const Screen& s, int r, int g, int b) {
  for (int y = 0; y < 700; y += 4)
    for (int x = 0; x < 1000; x += 4)
      if (Near(s.at(x, y), r, g, b, 4)) return {x, y};
  return {-1, -1};
}

// Two projects, red and green. Window > Tile shows both, one above the
// other; Window > Cascade lays the green one over the red one, a step
// right; Window > Close all Windows closes both, asking nothing.
TEST_F(WholeProgram, TheWindowMenuTilesCascadesAndClosesAll) {
  namespace fs = std::filesystem;
  const fs::path a = projectfix::MakeProject(dir_ / "projects" / "a", "a", 0xCC3333, {}, 600, 400);
  const fs::path b = projectfix::MakeProject(dir_ / "projects" / "b", "b", 0x33AA33, {}, 600, 400);
  ASSERT_NO_FATAL_FAILURE(Start("'" + a.string() + "'"));
  EXPECT_EQ(testsupport::run(env_ + "timeout " + std::to_string(testsupport::kHang.count()) + " '" ORV_PROGRAM "' '" +
                             b.string() + "' > '" + (dir_ / "second.txt").string() + "' 2>&1"),
            0);
  Screen shot;
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("window-menu-two.png"));
    return Near(shot.at(300, 300), 0x33, 0xAA, 0x33, 4);
  })) << Describe(shot.at(300, 300));
  const std::vector<std::string> windows = VisibleWindows();
  auto menu = [&](const char* letter) {
    X("windowfocus --sync " + window_);
    X("key alt+w");
    Settle();
    X(std::string("key ") + letter);
    Settle();
  };

  menu("t");
  std::pair<int, int> red, green;
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("window-menu-tiled.png"));
    red = FirstOf(shot, 0xCC, 0x33, 0x33), green = FirstOf(shot, 0x33, 0xAA, 0x33);
    return red.second >= 0 && green.second >= 0 && red.first == green.first && green.second > red.second + 150;
  })) << red.first << "," << red.second << " " << green.first << "," << green.second;

  // Cascaded, the green window lies over the red one, a step right of
  // where the tiled windows began.
  const std::pair<int, int> tiled = green;
  menu("c");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("window-menu-cascaded.png"));
    green = FirstOf(shot, 0x33, 0xAA, 0x33);
    return green.second >= 0 && green.first > tiled.first && green.second < tiled.second;
  })) << tiled.first << "," << tiled.second << " " << green.first << "," << green.second;

  // Its first item ("a" is also Arrange Icons' letter, which only moves
  // between the two).
  menu("Return");
  ASSERT_TRUE(WaitFor([&] {
    shot = ReadScreen(Shot("window-menu-closed-all.png"));
    return FirstOf(shot, 0xCC, 0x33, 0x33).first < 0 && FirstOf(shot, 0x33, 0xAA, 0x33).first < 0;
  })) << "a project stayed";
  EXPECT_TRUE(Near(shot.at(kAreaX, kAreaY), 160, 160, 160, 12)) << Describe(shot.at(kAreaX, kAreaY));
  EXPECT_EQ(VisibleWindows(), windows) << "something was asked: " << VisibleNames();
  ASSERT_NO_FATAL_FAILURE(Quit());
}

}  // namespace
