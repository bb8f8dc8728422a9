#pragma once
// The whole program under the virtual display, for the checks of its
// windows: started with its own settings folders, driven by xdotool,
// screenshots kept as artefacts and read at chosen pixels.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "hang.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"
#include "platform/rect.h"
#include "project_fixture.h"
#include "test_support.h"
#include "x11_sync.h"

namespace wholeprogram {

using namespace std::chrono_literals;

struct Rgb {
  int r = -1, g = -1, b = -1;
};

// The colour of one pixel of a screenshot, read by ImageMagick.
inline Rgb Pixel(const std::filesystem::path& png, int x, int y) {
  std::string out;
  testsupport::run("convert '" + png.string() + "' -format '%[fx:int(255*p{" + std::to_string(x) + "," +
                       std::to_string(y) + "}.r)] %[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
                       "}.g)] %[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.b)]' info:",
                   &out);
  Rgb c;
  std::istringstream(out) >> c.r >> c.g >> c.b;
  return c;
}

// The splash picture's size (tools/make_splash.py).
inline constexpr int kSplashW = 480, kSplashH = 300;

inline bool Near(const Rgb& c, int r, int g, int b, int tolerance = 40) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

inline std::string Describe(const Rgb& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}


// The text on the display's clipboard (UTF-8), asked of its owner; empty
// when there is none or the owner gives none within a few seconds.
std::string ClipboardText();

using testsupport::Handled;
using testsupport::HasFocus;
using testsupport::Shown;

// Types `name` into the file name of the file dialog `dialog` and presses
// Return until the dialog has gone, each step once the program (through its
// window `main`) has handled the one before: the completion list that
// typing a path may open takes the first Return, and a dialog still reading
// its folder may clear what was typed before it was done, so a Return that
// leaves the dialog is followed by another, then by typing anew.
inline bool EnterFileName(const std::string& dialog, const std::string& name, const std::string& main) {
  for (const auto end = std::chrono::steady_clock::now() + testsupport::kHang;
       std::chrono::steady_clock::now() < end;) {
    for (bool type : {true, false}) {
      if (!Shown(dialog)) return true;
      if (type) testsupport::run("xdotool windowfocus --sync " + dialog + " key ctrl+a type --delay 20 '" + name + "'");
      testsupport::run("xdotool key Return");
      if (!Handled(main)) return false;
    }
  }
  return !Shown(dialog);
}

// A whole screenshot read once (ImageMagick writes it as raw bytes).
struct Screen {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
    return {p[0], p[1], p[2]};
  }
};

inline Screen ReadScreen(const std::filesystem::path& png) {
  Screen s;
  std::string size;
  testsupport::run("identify -format '%w %h' '" + png.string() + "'", &size);
  std::istringstream(size) >> s.width >> s.height;
  const auto raw = png.string() + ".rgb";
  testsupport::run("convert '" + png.string() + "' -depth 8 'rgb:" + raw + "'");
  s.rgb = projectfix::ReadBytes(raw);
  if (s.rgb.size() != size_t(s.width) * s.height * 3) s = Screen{};
  return s;
}

// The recorded colour of the checks' projects (0xCC3333).
inline constexpr int kFrameR = 0xCC, kFrameG = 0x33, kFrameB = 0x33;

inline bool IsFrame(const Rgb& c) { return Near(c, kFrameR, kFrameG, kFrameB, 4); }

// The page's corner on the screen: how far the recording's colour goes left
// of and above a point (x, y) inside it that nothing covers.
inline std::pair<int, int> PageCorner(const Screen& shot, int x = 500, int y = 300) {
  int x0 = x, y0 = y;
  while (x0 > 0 && IsFrame(shot.at(x0 - 1, y))) --x0;
  while (y0 > 0 && IsFrame(shot.at(x, y0 - 1))) --y0;
  return {x0, y0};
}

// A window manager (openbox) on the virtual display, for the checks of
// what the program does under one: started into `folder`, ended with this.
class WindowManager {
 public:
  ~WindowManager() { Stop(); }
  // Starts it and waits until it manages the screen; false when it does not.
  bool Start(const std::filesystem::path& folder) {
    std::string out;
    testsupport::run("openbox --sm-disable > '" + (folder / "openbox.txt").string() + "' 2>&1 & echo $!", &out);
    pid_ = std::atoi(out.c_str());
    if (pid_ <= 0) return false;
    for (const auto end = std::chrono::steady_clock::now() + testsupport::kHang;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms)) {
      std::string check;
      testsupport::run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", &check);
      // Named as running, it may still be starting: a window of ours it
      // frames shows it handles map requests.
      if (check.find("window id") != std::string::npos) return testsupport::WindowManagerManages();
    }
    return false;
  }
  void Stop() {
    if (pid_ > 0 && kill(pid_, SIGTERM) == 0)
      for (int i = 0; i < 50 && kill(pid_, 0) == 0; ++i) std::this_thread::sleep_for(100ms);
    pid_ = 0;
  }

 private:
  int pid_ = 0;
};

// An X property of a window as xprop shows it ("WM_STATE", "_NET_WM_STATE").
inline std::string WindowProperty(const std::string& id, const std::string& name) {
  std::string out;
  testsupport::run("xprop -id " + id + " " + name + " 2>/dev/null", &out);
  return out;
}

// Whether the window manager has the window minimised: iconic to the
// older protocol, hidden to the newer one.
inline bool Minimised(const std::string& id) {
  return WindowProperty(id, "WM_STATE").find("Iconic") != std::string::npos &&
         WindowProperty(id, "_NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") != std::string::npos;
}

class WholeProgram : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ORV_REQUIRE_TOOL("xdotool");
    ORV_REQUIRE_TOOL("import");
    env_ = "env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 XDG_CONFIG_HOME='" + (dir_ / "config").string() +
           "' XDG_DATA_HOME='" + (dir_ / "data").string() + "' ";
  }
  void TearDown() override { Stop(); }

  // Starts the program (with `args` after the style, quoted as needed) and
  // waits for its main window, placed at 0,0, with the splash removed by a
  // click in the main window.
  void Start(const std::string& args = {}) {
    ASSERT_NO_FATAL_FAILURE(Launch(args));
    // Once the program has handled a message sent after the main window
    // showed, it has shown the splash too: the click below removes it, or
    // its own time does, however late it showed.
    ASSERT_TRUE(Handled(window_)) << "the program does not answer";
    X("windowmove --sync " + window_ + " 0 0");
    X("windowsize --sync " + window_ + " 1000 700");
    X("windowfocus --sync " + window_);
    X("mousemove --window " + window_ + " 10 300 click 1");
    ASSERT_TRUE(WaitFor([&] { return VisibleWindows().size() == 1; })) << "the splash stayed";
    Settle();
  }
  // Starts the program (its output into `log_name` of the check's folder)
  // and waits for its main window, leaving it where it was put and the
  // splash over it.
  void Launch(const std::string& args = {}, const std::string& log_name = "log.txt") {
    std::string out;
    testsupport::run(env_ + "'" ORV_PROGRAM "' -style Fusion " + args + " > '" + (dir_ / log_name).string() +
                         "' 2>&1 & echo $!",
                     &out);
    pid_ = std::atoi(out.c_str());
    ASSERT_GT(pid_, 0);
    // The splash is the picture's size, the main window much larger.
    window_.clear();
    ASSERT_TRUE(WaitFor([&] {
      for (const std::string& id : VisibleWindows())
        if (WindowSize(id).first >= 600) window_ = id;
      return !window_.empty();
    })) << "no main window";
  }
  // Has the program write its log (which it does as it ends) into this
  // check's data folder, not the build's program folder; returns the file.
  std::filesystem::path KeepLog() {
    const auto log = dir_ / "data" / "Belmaric" / "Orvanto" / "orvanto.log";
    std::filesystem::create_directories(log.parent_path());
    testsupport::write_file(log, {});
    return log;
  }
  std::vector<std::string> VisibleWindows() {
    std::string out;
    testsupport::run("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null", &out);
    std::istringstream in(out);
    std::vector<std::string> ids;
    for (std::string id; in >> id;) ids.push_back(id);
    return ids;
  }
  std::pair<int, int> WindowSize(const std::string& id) {
    std::string out;
    testsupport::run("xdotool getwindowgeometry --shell " + id + " 2>/dev/null", &out);
    int w = 0, h = 0;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("WIDTH=", 0) == 0) w = std::atoi(line.c_str() + 6);
      if (line.rfind("HEIGHT=", 0) == 0) h = std::atoi(line.c_str() + 7);
    }
    return {w, h};
  }
  // Polls until the condition holds; false once only a hang could still be
  // keeping it (see testsupport::kHang).
  bool WaitFor(const std::function<bool()>& condition) { return WaitFor(testsupport::kHang, condition); }
  // The same with a bound of the caller's: only for what may rightly never
  // come (a wait for what must come uses the one above).
  bool WaitFor(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      if (condition()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return condition();
  }
  // Waits for the opened project's frame to show (the grey around the page
  // at 500,300), keeping each screenshot as `shot_name`.
  bool WaitForProject(const std::string& shot_name, Screen* shot) {
    return WaitFor([&] {
      *shot = ReadScreen(Shot(shot_name));
      return IsFrame(shot->at(500, 300));
    });
  }
  // Quits through the File menu and waits for the process to end.
  void Quit() {
    X("windowfocus --sync " + window_);
    X("key alt+f");
    Settle();
    X("key x");
    ASSERT_TRUE(WaitFor([&] { return pid_ <= 0 || kill(pid_, 0) != 0; })) << "the program did not end";
    pid_ = 0;
  }
  // Saves the project of the focused window and quits once `file` has been
  // written again.
  void SaveAndQuit(const std::filesystem::path& file) {
    const auto before = std::filesystem::last_write_time(file);
    X("key ctrl+s");
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::last_write_time(file) != before; })) << "not saved";
    ASSERT_NO_FATAL_FAILURE(Quit());
  }
  void Stop() {
    // A program still asking something after SIGTERM would keep its windows
    // and hot keys on the shared display for the next check: it is killed.
    for (int sig : {SIGTERM, SIGKILL}) {
      if (pid_ <= 0 || kill(pid_, sig) != 0) break;
      for (int i = 0; i < 50 && kill(pid_, 0) == 0; ++i) std::this_thread::sleep_for(100ms);
    }
    pid_ = 0;
  }
  int X(const std::string& args) { return testsupport::run("xdotool " + args); }
  // Waits until the program has handled what was sent to it and painted
  // what that changed.
  void Settle() {
    if (Handled(window_)) return;
    // The preview's web view makes the main window a GL one, which gets a
    // new X window: the old one is gone, not silent.
    if (X("getwindowname " + window_ + " >/dev/null 2>&1") != 0 && FindMainWindow() && Handled(window_)) return;
    ADD_FAILURE() << "the program does not answer";
  }
  // The main window again after it was made anew or shown again.
  bool FindMainWindow() {
    return WaitFor([&] {
      for (const std::string& id : VisibleWindows())
        if (WindowSize(id).first >= 600) window_ = id;
      return X("getwindowname " + window_ + " >/dev/null 2>&1") == 0;
    });
  }
  // Gives `window` the keyboard (no window manager does), so that what is
  // typed next reaches it; false when it does not take it.
  bool Focused(const std::string& id) {
    X("windowfocus --sync " + id);
    return WaitFor([&] { return HasFocus(id); });
  }
  std::filesystem::path Shot(const std::string& name) {
    const auto file = dir_ / name;
    EXPECT_EQ(testsupport::run("import -window root '" + file.string() + "'"), 0);
    testsupport::keep_artefact(file, name);
    return file;
  }

  // A window of the program whose name matches `pattern` (a regular
  // expression), once it is shown, given the keyboard (what is typed next
  // reaches it); empty when none comes within `seconds`.
  std::string FindWindow(const std::string& pattern, int seconds = int(testsupport::kHang.count())) {
    std::string id;
    testsupport::run("timeout " + std::to_string(seconds) + " xdotool search --all --sync --onlyvisible --pid " +
                         std::to_string(pid_) + " --name '" + pattern + "' 2>/dev/null | head -1",
                     &id);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    if (!id.empty()) Focused(id);
    return id;
  }
  std::string WindowName(const std::string& id) {
    std::string name;
    testsupport::run("xdotool getwindowname " + id + " 2>/dev/null", &name);
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }
  // The names of the program's windows on the screen, for messages.
  std::string VisibleNames() {
    std::string names;
    for (const std::string& id : VisibleWindows()) names += "\"" + WindowName(id) + "\" ";
    return names;
  }
  // The first window of the program shown that is not among `before` (a
  // message box, a dialog); empty when none comes within `limit`.
  std::string NewWindow(const std::vector<std::string>& before, std::chrono::milliseconds limit = testsupport::kHang) {
    std::string found;
    WaitFor(limit, [&] {
      for (const std::string& id : VisibleWindows())
        if (std::find(before.begin(), before.end(), id) == before.end()) found = id;
      return !found.empty();
    });
    return found;
  }

  // The program's message box (captioned with its title) shown since
  // `before` was taken, a progress window coming and going meanwhile; empty
  // when none comes before the hang bound.
  std::string NewMessageBox(const std::vector<std::string>& before) {
    std::string box;
    WaitFor([&] {
      box = NewWindow(before, std::chrono::milliseconds(0));
      return !box.empty() && WindowName(box) == "Orvanto2";
    });
    return !box.empty() && WindowName(box) == "Orvanto2" ? box : std::string();
  }

  // Opens the project, waits for its page (each screenshot kept as
  // `shot_name`) and notes where the page's corner is on the screen.
  void OpenAtPage(const std::filesystem::path& project, const std::string& shot_name) {
    ASSERT_NO_FATAL_FAILURE(Start("'" + project.string() + "'"));
    X("windowfocus --sync " + window_);
    Screen shot;
    ASSERT_TRUE(WaitForProject(shot_name, &shot)) << Describe(shot.at(500, 300));
    std::tie(page_x_, page_y_) = PageCorner(shot);
  }
  // A point of the page as xdotool takes it ("x y" on the screen).
  std::string At(int x, int y) const { return std::to_string(page_x_ + x) + " " + std::to_string(page_y_ + y); }
  // What the screenshot shows at a point of the page.
  Rgb Page(const Screen& s, int x, int y) const { return s.at(page_x_ + x, page_y_ + y); }
  // Presses at one page point and moves in steps to another, the button
  // still held.
  void PressAndMove(int x1, int y1, int x2, int y2) {
    X("mousemove --sync " + At(x1, y1) + " mousedown 1");
    for (int i = 1; i <= 10; ++i)
      X("mousemove --sync " + At(x1 + (x2 - x1) * i / 10, y1 + (y2 - y1) * i / 10) + " sleep 0.02");
    Settle();
  }

  testsupport::TempDir dir_;
  std::string env_;
  int pid_ = 0;
  std::string window_;
  int page_x_ = 0, page_y_ = 0;  // the page's corner on the screen, once opened
};

// A recorded frame over the whole 600 x 400 capture, of one colour, with a
// square of another where `patch` is not empty.
inline void AddWholeFrame(vistrel& movie, uint32_t at, uint32_t rgb, platform::Rect patch = {},
                          uint32_t patch_rgb = 0) {
  projectfix::AddPaintedFrame(movie, at, 600, 400, [&](int x, int y) {
    return x >= patch.left && x < patch.right && y >= patch.top && y < patch.bottom ? patch_rgb : rgb;
  });
}

}  // namespace wholeprogram
