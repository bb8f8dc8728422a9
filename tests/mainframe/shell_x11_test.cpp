// The shell under a window manager (openbox on the virtual display), doing
// what a user does: the loading screen reached from the Tools menu, edited
// and exported; a request to end with unsaved changes; a second start; the
// Control menu after a preview; the window's place across a restart; the
// Language menu; the title and timeline when the last project closes.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/build_info.h"
#include "movie/vistrel.h"
#include "platform/profile.h"
#include "project_fixture.h"
#include "test_support.h"
#include "whole_program_x11.h"

using namespace std::chrono_literals;
using namespace wholeprogram;
namespace fs = std::filesystem;

namespace {

struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
};

class ShellX11 : public WholeProgram {
 protected:
  void SetUp() override {
    WholeProgram::SetUp();
    if (IsSkipped()) return;
    ORV_REQUIRE_TOOL("openbox");
    ORV_REQUIRE_TOOL("xprop");
    ORV_REQUIRE_TOOL("xwininfo");
    ASSERT_TRUE(wm_.Start(dir_.path())) << "no window manager";
  }
  void TearDown() override {
    WholeProgram::TearDown();
    wm_.Stop();
  }

  // The window's client area on the screen, as the X server has it
  // (xdotool's position of a reparented window can be off by the frame).
  Geometry WindowGeometry(const std::string& id) {
    std::string out;
    testsupport::run("xwininfo -id " + id + " 2>/dev/null", &out);
    Geometry g;
    std::istringstream in(out);
    auto value = [](const std::string& line) { return std::atoi(line.c_str() + line.find(':') + 1); };
    for (std::string line; std::getline(in, line);) {
      if (line.find("Absolute upper-left X:") != std::string::npos) g.x = value(line);
      if (line.find("Absolute upper-left Y:") != std::string::npos) g.y = value(line);
      if (line.find("  Width:") != std::string::npos) g.w = value(line);
      if (line.find("  Height:") != std::string::npos) g.h = value(line);
    }
    return g;
  }
  std::string Property(const std::string& id, const std::string& name) { return WindowProperty(id, name); }
  bool Running() { return pid_ > 0 && kill(pid_, 0) == 0; }
  std::string ProgramOutput() {
    std::ifstream in(dir_ / "log.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A recorded 600 x 400 project of the checks' colour, opened at start.
  fs::path StartWithProject(const std::string& name = "demo") {
    const fs::path project = projectfix::MakeProject(dir_ / "projects" / name, name, 0xCC3333, {}, 600, 400);
    Start("'" + project.string() + "'");
    return project;
  }
  std::string ConfigText() {
    std::ifstream in(dir_ / "config" / "Belmaric" / "Orvanto.ini");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  WindowManager wm_;
};

// Tools > Loading screen enters the loading screen (its bar shows), the
// bar's settings widen its border, and the project is saved and exported.
TEST_F(ShellX11, TheLoadingScreenIsEditedFromTheToolsMenuAndExported) {
  ORV_REQUIRE_TOOL("ffmpeg");
  const fs::path project = StartWithProject();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  Screen before;
  ASSERT_TRUE(WaitForProject("loading-before.png", &before)) << VisibleNames();
  const auto [left, top] = PageCorner(before);

  X("key alt+t");
  Settle();
  Shot("tools-menu.png");
  X("key l");
  // The page is the loading screen: white, with a one-pixel black border.
  Screen loading;
  ASSERT_TRUE(WaitFor([&] {
    loading = ReadScreen(Shot("loading-screen.png"));
    return Near(loading.at(left + 20, top + 20), 255, 255, 255, 4);
  })) << Describe(loading.at(left + 20, top + 20));
  EXPECT_TRUE(Near(loading.at(left, top + 30), 0, 0, 0, 40)) << Describe(loading.at(left, top + 30));
  EXPECT_TRUE(Near(loading.at(left + 3, top + 30), 255, 255, 255, 4)) << Describe(loading.at(left + 3, top + 30));
  // The title names the program by its title, the loading screen before it
  // and the changed project after it.
  EXPECT_TRUE(WaitFor([&] { return WindowName(window_) == "[Loading screen] - " + AppTitle() + " - [demo*]"; }))
      << WindowName(window_);

  // The loading screen's bar came at the bottom, above the status bar: the
  // lowest row of the window's left end that it changed is its buttons'.
  const Geometry g = WindowGeometry(window_);
  int bar_bottom = -1;
  for (int y = g.y + g.h - 1; y > g.y + g.h - 200 && bar_bottom < 0; --y)
    for (int x = g.x + 12; x < g.x + 40; ++x) {
      const Rgb a = before.at(x, y), b = loading.at(x, y);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60) {
        bar_bottom = y;
        break;
      }
    }
  ASSERT_GT(bar_bottom, 0) << "no loading-screen bar";
  std::string dialog;
  int bar_y = 0;
  for (int dy : {10, 6, 14, 18}) {
    bar_y = bar_bottom - dy;
    X("mousemove " + std::to_string(g.x + 26) + " " + std::to_string(bar_y) + " click 1");
    // Once the click is handled, a dialog it opened is on its way to the screen.
    Settle();
    dialog = FindWindow("^Loading screen$", 10);
    if (!dialog.empty()) break;
  }
  ASSERT_FALSE(dialog.empty()) << "the bar's settings did not open";
  Shot("loading-screen-settings.png");
  // The border width is the first field: two steps wider.
  X("key Down Down");
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return X("getwindowname " + dialog + " >/dev/null 2>&1") != 0 ||
                                        VisibleWindows().size() == 1; }));
  Screen wider;
  ASSERT_TRUE(WaitFor([&] {
    wider = ReadScreen(Shot("loading-screen-edited.png"));
    return Near(wider.at(left + 2, top + 30), 0, 0, 0, 40);
  })) << Describe(wider.at(left + 2, top + 30));

  // The bar's second button leaves the loading screen; saved, then exported
  // as SWF from the File menu's key.
  X("mousemove " + std::to_string(g.x + 26 + 30) + " " + std::to_string(bar_y) + " click 1");
  ASSERT_TRUE(WaitFor([&] { return WindowName(window_).find("Loading screen") == std::string::npos; }))
      << WindowName(window_);
  X("windowfocus --sync " + window_);
  const auto saved_at = fs::last_write_time(project);
  X("key ctrl+s");
  ASSERT_TRUE(WaitFor([&] { return fs::last_write_time(project) != saved_at; })) << "not saved";
  EXPECT_TRUE(WaitFor([&] { return WindowName(window_) == AppTitle() + " - [demo]"; })) << WindowName(window_);
  X("key ctrl+e");
  ASSERT_FALSE(FindWindow("^Export SWF").empty());
  X("key Return");
  const fs::path swf = project.parent_path() / "demo.swf";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(swf) && fs::file_size(swf) > 0; }));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(project.parent_path() / "demo.html"); }));
  // The preview shows in the project area: the title names the program,
  // then the movie.
  // (The preview's web view makes the main window anew.)
  EXPECT_TRUE(WaitFor([&] {
    if (X("getwindowname " + window_ + " >/dev/null 2>&1") != 0) FindMainWindow();
    return WindowName(window_) == AppTitle() + " - [demo.swf]";
  })) << VisibleNames() << Shot("loading-screen-preview-title.png");
  testsupport::keep_artefact(swf, "loading-screen-movie.swf");
  const fs::path first = dir_ / "swf-first-frame.png";
  EXPECT_EQ(testsupport::run("ffmpeg -v error -y -i '" + swf.string() + "' -frames:v 1 '" + first.string() + "'"), 0);
  EXPECT_TRUE(Near(Pixel(first, 300, 200), 0xCC, 0x33, 0x33, 6)) << Describe(Pixel(first, 300, 200));

  vistrel again;
  ASSERT_EQ(again.load(project), 1);
  again.wait_frames_checked();
  EXPECT_EQ(again.has_loading_screen, 1);
  EXPECT_GE(again.loading.border_width, 3u);
  bool loading_objects = false;
  for (const auto& o : again.objects.objects()) loading_objects |= o->scene == 1;
  EXPECT_TRUE(loading_objects) << "the loading screen's objects";
}

// A request to end (log-out, kill) with unsaved changes ends the program;
// the changes are kept where the recent files list them at the next start.
TEST_F(ShellX11, ARequestToEndKeepsTheUnsavedChangesAndEnds) {
  const fs::path project = StartWithProject();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  Screen shown;
  ASSERT_TRUE(WaitForProject("before-end.png", &shown));
  const std::vector<uint8_t> saved = projectfix::ReadBytes(project);
  // Entering the loading screen changes the project.
  X("key alt+t");
  Settle();
  X("key l");
  ASSERT_TRUE(WaitFor([&] { return WindowName(window_).find("Loading screen") != std::string::npos; }));
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  ASSERT_TRUE(WaitFor([&] { return !Running(); })) << "the program kept running: " << VisibleNames();
  pid_ = 0;

  const fs::path kept = dir_ / "data" / "Belmaric" / "Orvanto" / "unsaved" / "demo" / "demo.mvq";
  ASSERT_TRUE(fs::exists(kept)) << ProgramOutput();
  EXPECT_NE(ProgramOutput().find(kept.string()), std::string::npos) << "the output names where";
  vistrel copy;
  ASSERT_EQ(copy.load(kept), 1);
  copy.wait_frames_checked();
  EXPECT_EQ(copy.has_loading_screen, 1);
  EXPECT_EQ(projectfix::ReadBytes(project), saved) << "the project's own file stays as saved";
  EXPECT_NE(ConfigText().find(kept.string()), std::string::npos) << "listed with the recent files";

  // The next start lists it first under File; Exit ends it at once.
  ASSERT_NO_FATAL_FAILURE(Start());
  X("key alt+f");
  Settle();
  Shot("recent-after-end.png");
  X("key Escape");
  Settle();
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// Started again without a file, the program brings the running one to the
// front instead of opening a second.
TEST_F(ShellX11, ASecondStartBringsTheRunningProgramToTheFront) {
  ASSERT_NO_FATAL_FAILURE(Start());
  X("windowminimize --sync " + window_);
  ASSERT_TRUE(WaitFor([&] { return Property(window_, "WM_STATE").find("Iconic") != std::string::npos; }));
  std::string out;
  testsupport::run(env_ + "'" ORV_PROGRAM "' -style Fusion > '" + (dir_ / "second.txt").string() +
                       "' 2>&1 & echo $!",
                   &out);
  const int second = std::atoi(out.c_str());
  ASSERT_GT(second, 0);
  const bool ended = WaitFor([&] { return kill(second, 0) != 0; });
  if (!ended) kill(second, SIGKILL);
  EXPECT_TRUE(ended) << "a second program runs";
  EXPECT_TRUE(WaitFor([&] { return Property(window_, "WM_STATE").find("Normal") != std::string::npos; }))
      << Property(window_, "WM_STATE");
  std::string active;
  EXPECT_TRUE(WaitFor([&] {
    testsupport::run("xdotool getactivewindow 2>/dev/null", &active);
    return std::atol(active.c_str()) == std::atol(window_.c_str());
  })) << active << " " << window_;
  Shot("second-start.png");
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// After a preview that played to its end the Control menu offers Play
// (its key P plays again), not Pause.
TEST_F(ShellX11, TheControlMenuOffersPlayAfterAPreviewEnded) {
  // Eight seconds long, so a screenshot sees it playing on a busy machine.
  const fs::path project = projectfix::MakeProject(dir_ / "projects" / "demo", "demo", 0xCC3333, {}, 600, 400);
  {
    vistrel movie;
    ASSERT_EQ(movie.load(project), 1);
    movie.wait_frames_checked();
    movie.end_ms = movie.start_ms + 8000;
    ASSERT_EQ(movie.save(), 1);
  }
  ASSERT_NO_FATAL_FAILURE(Start("'" + project.string() + "'"));
  Screen shown;
  ASSERT_TRUE(WaitForProject("control-before.png", &shown));
  const Geometry g = WindowGeometry(window_);
  // The Play button: green while it offers Play.
  const int play_x = g.x + 345, play_y = g.y + 38;
  auto offers_play = [&] {
    const Rgb c = ReadScreen(Shot("control-play-button.png")).at(play_x, play_y);
    return c.g > c.r + 40 && c.g > c.b + 40;
  };
  ASSERT_TRUE(WaitFor(offers_play)) << "no green Play button";
  X("windowfocus --sync " + window_);
  X("key alt+c");
  Settle();
  X("key p");
  ASSERT_TRUE(WaitFor([&] { return !offers_play(); })) << "it did not play";
  // Played to the end: the button offers Play again.
  ASSERT_TRUE(WaitFor(offers_play));
  // Back to the beginning, then Control > Play (its key is that of Play).
  X("key alt+c");
  Settle();
  Shot("control-menu-after-play.png");
  X("key b");
  Settle();
  X("key alt+c");
  Settle();
  X("key p");
  EXPECT_TRUE(WaitFor([&] { return !offers_play(); })) << "Control > Play did not play again";
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// The window opens where it was left, at its size.
TEST_F(ShellX11, TheWindowKeepsItsSizeAndPlace) {
  ASSERT_NO_FATAL_FAILURE(Start());
  X("windowsize --sync " + window_ + " 880 620");
  X("windowmove --sync " + window_ + " 130 90");
  Geometry left;
  ASSERT_TRUE(WaitFor([&] {
    left = WindowGeometry(window_);
    return left.w == 880 && left.h == 620;
  }));
  ASSERT_NO_FATAL_FAILURE(Quit());

  // Started again without moving it.
  ASSERT_NO_FATAL_FAILURE(Launch({}, "log2.txt"));
  Geometry again;
  const bool same = WaitFor([&] {
    again = WindowGeometry(window_);
    return again.w == left.w && again.h == left.h && std::abs(again.x - left.x) <= 2 && std::abs(again.y - left.y) <= 2;
  });
  Shot("window-place-restored.png");
  EXPECT_TRUE(same) << again.x << "," << again.y << " " << again.w << "x" << again.h << " against " << left.x << ","
                    << left.y << " " << left.w << "x" << left.h;
  X("mousemove --window " + window_ + " 10 300 click 1");
  ASSERT_NO_FATAL_FAILURE(Quit());
}

// The window manager places the main window after the program asked to
// show it; the splash ends up centred over the window where it was placed.
TEST_F(ShellX11, TheSplashIsCentredOverTheMainWindowWhereItWasPlaced) {
  // The splash leaves by itself five seconds after it is drawn; a machine
  // too busy to look within them starts the program again.
  std::string last;  // where the splash was when last looked at
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_NO_FATAL_FAILURE(Launch());
    std::string splash;
    ASSERT_TRUE(WaitFor([&] {
      for (const std::string& id : VisibleWindows())
        if (WindowSize(id) == std::pair{kSplashW, kSplashH}) splash = id;
      return !splash.empty();
    })) << "no splash";
    Geometry main, shown, expected;
    bool gone = false;
    const bool centred = WaitFor([&] {
      if (!testsupport::Shown(splash)) return gone = true;
      main = WindowGeometry(window_);
      shown = WindowGeometry(splash);
      // The frame the window manager put round the main window.
      int left = 0, right = 0, top = 0, bottom = 0;
      const std::string extents = Property(window_, "_NET_FRAME_EXTENTS");
      if (const size_t eq = extents.find('='); eq != std::string::npos)
        std::sscanf(extents.c_str() + eq + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
      expected.x = main.x - left + (main.w + left + right - kSplashW) / 2;
      expected.y = main.y - top + (main.h + top + bottom - kSplashH) / 2;
      // The program may learn the frame's size only after it placed the
      // splash: centred over the window without its frame counts too.
      const int client_x = main.x + (main.w - kSplashW) / 2, client_y = main.y + (main.h - kSplashH) / 2;
      auto between = [](int v, int a, int b) { return v >= std::min(a, b) - 1 && v <= std::max(a, b) + 1; };
      return between(shown.x, expected.x, client_x) && between(shown.y, expected.y, client_y);
    });
    Shot("splash-under-window-manager.png");
    last = std::to_string(shown.x) + "," + std::to_string(shown.y) + " against " + std::to_string(expected.x) + "," +
           std::to_string(expected.y) + " over the window at " + std::to_string(main.x) + "," +
           std::to_string(main.y) + " " + std::to_string(main.w) + "x" + std::to_string(main.h);
    if (gone) {
      Quit();
      continue;
    }
    EXPECT_TRUE(centred) << last;
    X("mousemove --window " + window_ + " 10 300 click 1");
    ASSERT_NO_FATAL_FAILURE(Quit());
    return;
  }
  FAIL() << "the splash was gone by its own time every time before it was looked at; last at " << last;
}

// In German the Language menu holds English once: its second item is
// Deutsch.
TEST_F(ShellX11, TheLanguageMenuListsEachLanguageOnce) {
  // A first run writes the build into the settings; German is chosen there.
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Quit());
  std::string config = ConfigText();
  const size_t section = config.find("[config]\n");
  ASSERT_NE(section, std::string::npos) << config;
  config.insert(section + 9, "lang=7\nsub_lang=1\n");
  {
    std::ofstream ini(dir_ / "config" / "Belmaric" / "Orvanto.ini");
    ini << config;
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  // "&Steuerung" and "&Sprache" share Alt+S: from "&Datei" six menus on,
  // its first item "&Englisch" marked.
  X("key alt+d");
  Settle();
  X("key Right Right Right Right Right Right");
  Settle();
  Shot("language-menu-german.png");
  const std::vector<std::string> before = VisibleWindows();
  X("key Down Return");
  // The choice is written at once, and a box says it applies at the next start.
  const std::string box = NewWindow(before);
  ASSERT_FALSE(box.empty());
  X("key Return");
  // The entry after "Englisch" is German itself.
  config = ConfigText();
  EXPECT_NE(config.find("lang=7"), std::string::npos) << config;
  EXPECT_EQ(config.find("lang=9"), std::string::npos) << config;
}

// With the last project closed, the title and the timeline no longer show it.
TEST_F(ShellX11, ClosingTheLastProjectClearsTitleAndTimeline) {
  StartWithProject();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  Screen shown;
  ASSERT_TRUE(WaitForProject("title-open.png", &shown));
  const std::string open_title = WindowName(window_);
  EXPECT_EQ(open_title.find("demo"), open_title.rfind("demo")) << "the project named twice: " << open_title;
  X("key alt+f");
  Settle();
  X("key c");
  EXPECT_TRUE(WaitFor([&] { return WindowName(window_) == "Orvanto2"; })) << WindowName(window_);
  // The timeline as at start: the window colour where the rows were.
  const Geometry g = WindowGeometry(window_);
  Screen closed;
  EXPECT_TRUE(WaitFor([&] {
    closed = ReadScreen(Shot("timeline-after-close.png"));
    for (int x = 150; x < 600; x += 50)
      if (!Near(closed.at(g.x + x, g.y + 600), 255, 255, 255, 4)) return false;
    return true;
  }));
  ASSERT_NO_FATAL_FAILURE(Quit());
}

}  // namespace

namespace {

// Without a notification area, Finish in New minimises the window (the
// window manager keeps it reachable) and a hint names the start key; the
// recording then opens with its name once in the title, and closing it
// asks in words that say No deletes it.
TEST_F(ShellX11, WithoutATrayNewKeepsTheWindowReachableAndNamesTheKey) {
  fs::create_directories(dir_ / "home" / "Documents");
  env_ += "HOME='" + (dir_ / "home").string() + "' ";
  {
    platform::Profile p(dir_ / "config" / "Belmaric" / "Orvanto.ini");
    p.write_string("config", "vertion", BuildStringFromFile(fs::path(ORV_PROGRAM).parent_path() / kBuildFileName));
    p.write_int("config", "capture_mode", 2);  // the full screen
    p.write_int("config", "record_tips", 1);
    p.write_int("application", "begin_ac", 7);
    p.write_int("application", "begin_key", 118);  // Ctrl+Shift+Alt+F7
    p.write_int("application", "end_ac", 7);
    p.write_int("application", "end_key", 119);
    p.sync();
  }
  ASSERT_NO_FATAL_FAILURE(Start());
  X("key ctrl+n");
  const std::string wizard = FindWindow("Create new project");
  ASSERT_FALSE(wizard.empty());
  X("windowfocus --sync " + wizard);
  Settle();
  X("type demo");
  X("key alt+n");
  ASSERT_FALSE(FindWindow("Choose capture mode").empty());
  X("key alt+n");
  ASSERT_FALSE(FindWindow("Capture full screen").empty());
  X("key alt+f");

  EXPECT_TRUE(WaitFor([&] { return Property(window_, "WM_STATE").find("Iconic") != std::string::npos; }))
      << Property(window_, "WM_STATE");
  const std::string hint = FindWindow("^Start/Stop capture$");
  EXPECT_FALSE(hint.empty()) << "no hint: " << VisibleNames();
  Shot("new-without-tray.png");

  // The key records; the recording opens in the window, shown again.
  X("key ctrl+shift+alt+F7");
  ASSERT_TRUE(WaitFor([&] { return ProgramOutput().find("Hot key 759 (armed)") != std::string::npos; }))
      << ProgramOutput();
  X("key ctrl+shift+alt+F7");
  ASSERT_TRUE(WaitFor([&] {
    return Property(window_, "WM_STATE").find("Normal") != std::string::npos &&
           WindowName(window_).find("demo") != std::string::npos;
  })) << WindowName(window_);
  const std::string title = WindowName(window_);
  EXPECT_EQ(title.find("demo"), title.rfind("demo")) << "the project named twice: " << title;
  Shot("recording-opened-title.png");

  // Close: the question says what No does (the log names each box; it is
  // complete once the program ended, which keeps the recording).
  X("windowfocus --sync " + window_);
  const std::vector<std::string> before = VisibleWindows();
  X("key alt+f");
  Settle();
  Shot("file-menu-on-recording.png");
  X("key c");
  const std::string box = NewWindow(before);
  ASSERT_FALSE(box.empty()) << "no question";
  Shot("close-fresh-recording.png");
  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  ASSERT_TRUE(WaitFor([&] { return !Running(); }));
  pid_ = 0;
  const std::string output = ProgramOutput();
  EXPECT_NE(output.find("Message box: Save the new recording \"demo\" before closing?\nNo deletes the recording and "
                        "its folder "),
            std::string::npos)
      << output;
}

}  // namespace
