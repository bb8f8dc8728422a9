// The capture set-up through the whole program on a virtual display, driven
// by xdotool: New, a project name, the capture kind the profile preselects,
// then the finish page. A test client is picked with the finder, an area is
// dragged on the overlay, the full screen needs nothing; Finish arms the
// recorder, which logs what it holds. Screenshots of the pages and the
// overlay are kept as artefacts and checked at chosen pixels.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <atomic>
#include <cerrno>

#include <QImage>

#include "app/build_info.h"
#include "app/running_instance.h"
#include "app/ui/instance_channel.h"
#include "movie/vistrel.h"
#include "platform/profile.h"
#include "test_support.h"
#include "whole_program_x11.h"

// after gtest, whose names Xlib's macros would spoil
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct Rgb {
  int r = -1, g = -1, b = -1;
};

Rgb Pixel(const fs::path& png, int x, int y) {
  std::string out;
  const std::string p = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  testsupport::run("convert '" + png.string() + "' -format '%[fx:int(255*" + p + ".r)] %[fx:int(255*" + p +
                       ".g)] %[fx:int(255*" + p + ".b)]' info:",
                   &out);
  Rgb c;
  std::istringstream(out) >> c.r >> c.g >> c.b;
  return c;
}

bool Near(const Rgb& c, int r, int g, int b, int tolerance = 12) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

std::string Describe(const Rgb& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The first pixel of exactly this colour ("#0080FF") within a region of a
// screenshot; false when there is none.
bool FindColour(const fs::path& png, const std::string& hex, int w, int h, int* x, int* y) {
  std::string out;
  testsupport::run("convert '" + png.string() + "' -crop " + std::to_string(w) + "x" + std::to_string(h) +
                       "+0+0 +repage txt:- | grep -m1 -i '" + hex + "'",
                   &out);
  return std::sscanf(out.c_str(), "%d,%d:", x, y) == 2;
}

// A plain application window of the test, painted one colour, named.
class TestClient {
 public:
  TestClient(int x, int y, int w, int h, unsigned long rgb, const char* name, long more_events = 0) {
    d_ = XOpenDisplay(nullptr);
    if (!d_) return;
    window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), x, y, static_cast<unsigned>(w),
                                  static_cast<unsigned>(h), 0, 0, rgb);
    XStoreName(d_, window_, name);
    // Where it is put, also under a window manager (which would place it).
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x, hints.y = y, hints.width = w, hints.height = h;
    XSetWMNormalHints(d_, window_, &hints);
    XSelectInput(d_, window_, ExposureMask | more_events);
    XMapRaised(d_, window_);
    XSync(d_, False);
    exposed_ = testsupport::WaitExposed(d_, window_);
  }
  ~TestClient() {
    if (!d_) return;
    XDestroyWindow(d_, window_);
    XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr && exposed_; }
  unsigned long id() const { return window_; }
  // Moves the window by way of the window manager and waits until it has
  // moved: a window manager that did that has handled everything it was
  // sent before.
  void MoveThroughWindowManager(int x, int y) {
    testsupport::run("xdotool windowmove --sync " + std::to_string(window_) + " " + std::to_string(x) + " " +
                     std::to_string(y));
  }

 protected:
  Display* d_ = nullptr;
  Window window_ = 0;
  bool exposed_ = false;
};

// A window that takes the keyboard when focused and says which keys it got.
class KeyClient : public TestClient {
 public:
  KeyClient(int x, int y, const char* name) : TestClient(x, y, 200, 100, 0x808080, name, KeyPressMask) {}
  // The key presses that came so far, as "keysym/state" texts ("s/8" for
  // Alt+S), each once.
  std::string Pressed() {
    while (XPending(d_)) {
      XEvent e;
      XNextEvent(d_, &e);
      if (e.type != KeyPress) continue;
      const KeySym sym = XLookupKeysym(&e.xkey, 0);
      const char* name = XKeysymToString(sym);
      pressed_ += std::string(name ? name : "?") + "/" + std::to_string(e.xkey.state & (ShiftMask | ControlMask | Mod1Mask)) + " ";
    }
    return pressed_;
  }

 private:
  std::string pressed_;
};

// A notification area for the program's tray icon: owns the tray selection
// of screen 0 and takes in every icon that asks to dock, at its own place
// in the lower right corner of the screen.
class TrayHost {
 public:
  static constexpr int kIconX = 1251, kIconY = 1001;  // a point on the docked icon
  TrayHost() {
    d_ = XOpenDisplay(nullptr);
    if (!d_) return;
    window_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 1240, 990, 40, 34, 0, 0, 0x303030);
    XSetWindowAttributes bypass;
    bypass.override_redirect = True;
    XChangeWindowAttributes(d_, window_, CWOverrideRedirect, &bypass);
    XMapRaised(d_, window_);
    opcode_ = XInternAtom(d_, "_NET_SYSTEM_TRAY_OPCODE", False);
    const Atom selection = XInternAtom(d_, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(d_, selection, window_, CurrentTime);
    XClientMessageEvent manager{};
    manager.type = ClientMessage;
    manager.window = DefaultRootWindow(d_);
    manager.message_type = XInternAtom(d_, "MANAGER", False);
    manager.format = 32;
    manager.data.l[0] = CurrentTime;
    manager.data.l[1] = static_cast<long>(selection);
    manager.data.l[2] = static_cast<long>(window_);
    XSendEvent(d_, DefaultRootWindow(d_), False, StructureNotifyMask, reinterpret_cast<XEvent*>(&manager));
    XSync(d_, False);
    wake_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
  }
  ~TrayHost() {
    if (!d_) return;
    const uint64_t one = 1;
    if (write(wake_, &one, sizeof one) < 0) {
    }
    thread_.join();
    close(wake_);
    XDestroyWindow(d_, window_);
    XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr; }
  bool Docked() const { return docked_; }

 private:
  void Run() {
    pollfd fds[2] = {{ConnectionNumber(d_), POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
      while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
        // SYSTEM_TRAY_REQUEST_DOCK: the icon's window is data.l[2]
        if (e.type != ClientMessage || e.xclient.message_type != opcode_ || e.xclient.data.l[1] != 0) continue;
        const Window icon = static_cast<Window>(e.xclient.data.l[2]);
        XReparentWindow(d_, icon, window_, 1, 1);
        XResizeWindow(d_, icon, 32, 32);
        XMapRaised(d_, icon);
        XSync(d_, False);
        docked_ = true;
      }
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents) return;
    }
  }

  Display* d_ = nullptr;
  Window window_ = 0;
  Atom opcode_ = 0;
  int wake_ = -1;
  std::thread thread_;
  std::atomic<bool> docked_{false};
};

class CaptureSetup : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ORV_REQUIRE_TOOL("xdotool");
    ORV_REQUIRE_TOOL("import");
    // The project goes into the documents folder of a home of its own.
    fs::create_directories(dir_ / "home" / "Documents");
    env_ = "env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 HOME='" + (dir_ / "home").string() + "' XDG_CONFIG_HOME='" +
           (dir_ / "config").string() +
           "' XDG_DATA_HOME='" + (dir_ / "data").string() + "' ";
  }
  void TearDown() override { End(pid_); }
  // A program still asking something after SIGTERM would keep its hot keys
  // grabbed on the shared display and spoil the next check: it is killed.
  static void End(int pid) {
    if (pid <= 0) return;
    for (int sig : {SIGTERM, SIGKILL}) {
      if (kill(pid, sig) != 0) return;
      for (int i = 0; i < 50 && kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(100ms);
    }
  }

  // The profile the program finds: this build's, so it is not wiped, with
  // the capture kind preselected and hot keys no other client holds.
  void WriteProfile(int capture_mode, int record_sound = 0) {
    platform::Profile p(dir_ / "config" / "Belmaric" / "Orvanto.ini");
    p.write_string("config", "vertion", BuildStringFromFile(fs::path(ORV_PROGRAM).parent_path() / kBuildFileName));
    p.write_int("config", "capture_mode", capture_mode);
    p.write_int("config", "record_tips", 0);
    p.write_int("config", "record_sound", record_sound);
    p.write_int("application", "begin_ac", 7);
    p.write_int("application", "begin_key", 118);  // Ctrl+Shift+Alt+F7
    p.write_int("application", "end_ac", 7);
    p.write_int("application", "end_key", 119);
    p.sync();
  }

  // Starts the program, opens New, names the project and goes on to the
  // finish page, whose window title is `title`; returns the wizard's id.
  std::string OpenFinishPage(const std::string& title) {
    const std::string main = StartProgram();
    // A click removes the splash; then Ctrl+N.
    RemoveSplash();
    return NewToFinishPage(main, title);
  }
  // From the running program's main window `main`: New, the name, the kind,
  // up to the finish page titled `title`; returns the wizard's id.
  std::string NewToFinishPage(const std::string& main, const std::string& title) {
    // A tray icon docking meanwhile can take the keyboard from the main
    // window for a moment; once the program has handled the key, the
    // wizard exists or the key went elsewhere and is pressed again.
    for (int attempt = 0; attempt < 5; ++attempt) {
      X("windowfocus --sync " + main);
      Settle();
      X("key ctrl+n");
      Settle();
      if (!Search("--name 'Create new project'").empty()) break;
    }
    std::string wizard;
    EXPECT_TRUE(WaitFor([&] {
      wizard = Search("--onlyvisible --name 'Create new project'");
      return !wizard.empty();
    }));
    X("windowmove --sync " + wizard + " 0 0");
    X("windowfocus --sync " + wizard);
    Settle();
    X("type demo");
    X("key alt+n");
    EXPECT_TRUE(WaitFor([&] { return !Search("--onlyvisible --name 'Choose capture mode'").empty(); }));
    X("key alt+n");
    EXPECT_TRUE(WaitFor([&] { return !Search("--onlyvisible --name '" + title + "'").empty(); }));
    X("windowmove --sync " + wizard + " 0 0");
    Settle();
    return wizard;
  }
  // A click in the main window removes the splash over it.
  void RemoveSplash() {
    X("mousemove --window " + main_ + " 10 300 click 1");
    // Gone when no window of the program's on the screen has the picture's
    // size (a docked tray icon is a window of the program too).
    EXPECT_TRUE(WaitFor([&] {
      for (const auto& [id, size] : ShownWindows())
        if (size == std::pair{wholeprogram::kSplashW, wholeprogram::kSplashH}) return false;
      return true;
    })) << "the splash stayed";
  }
  // The program's windows on the screen, each with its width and height.
  std::vector<std::pair<std::string, std::pair<int, int>>> ShownWindows() {
    std::string ids;
    testsupport::run("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null", &ids);
    std::vector<std::pair<std::string, std::pair<int, int>>> shown;
    std::istringstream in(ids);
    for (std::string id; in >> id;) {
      std::string geometry;
      testsupport::run("xdotool getwindowgeometry --shell " + id + " 2>/dev/null", &geometry);
      int w = 0, h = 0;
      std::istringstream lines(geometry);
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind("WIDTH=", 0) == 0) w = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0) h = std::atoi(line.c_str() + 7);
      }
      shown.push_back({id, {w, h}});
    }
    return shown;
  }
  // Starts the program and waits for its main window (moved to 0,0 and
  // sized 1000 x 700); returns its id.
  std::string StartProgram() {
    std::string out;
    testsupport::run(env_ + "'" ORV_PROGRAM "' -style Fusion > '" + (dir_ / "log.txt").string() + "' 2>&1 & echo $!",
                     &out);
    pid_ = std::atoi(out.c_str());
    EXPECT_GT(pid_, 0);
    // The main window, not the splash (480 x 300) over it.
    std::string main;
    EXPECT_TRUE(WaitFor([&] {
      for (const auto& [id, size] : ShownWindows())
        if (size.first >= 600) main = id;
      return !main.empty();
    }));
    // Once the program has handled a message sent after the main window
    // showed, it has shown the splash too, which a click then removes.
    EXPECT_TRUE(wholeprogram::Handled(main)) << "the program does not answer";
    X("windowmove --sync " + main + " 0 0");
    X("windowsize --sync " + main + " 1000 700");
    main_ = main;
    return main;
  }
  // Finish, then the line the armed recorder logs.
  std::string FinishAndReadArmed() {
    X("key alt+f");
    std::string line;
    EXPECT_TRUE(WaitFor([&] {
      std::ifstream in(dir_ / "log.txt");
      for (std::string l; std::getline(in, l);)
        if (l.find("Recorder armed:") != std::string::npos) line = l;
      return !line.empty();
    })) << testsupport::read_file(dir_ / "log.txt").size();
    return line;
  }
  // True once the program's log holds `text` (within `limit`).
  bool WaitForLog(const std::string& text, std::chrono::milliseconds limit = testsupport::kHang) {
    return WaitFor(limit, [&] { return Log().find(text) != std::string::npos; });
  }
  std::string Log() {
    const auto bytes = testsupport::read_file(dir_ / "log.txt");
    return std::string(bytes.begin(), bytes.end());
  }
  // The recording's project once the capture has written it (empty when
  // none comes within `limit`).
  fs::path WaitForRecording(std::chrono::milliseconds limit = testsupport::kHang) {
    fs::path project;
    WaitFor(limit, [&] {
      std::error_code ec;
      for (auto it = fs::recursive_directory_iterator(dir_ / "home", ec); it != fs::recursive_directory_iterator();
           it.increment(ec))
        if (it->path().extension() == ".mvq") project = it->path();
      return !project.empty();
    });
    return project;
  }
  // The tray icon's menu, opened with the right button, and one of its
  // items chosen by its letter.
  void TrayCommand(const std::string& letter) {
    const size_t before = VisibleWindowCount();
    X("mousemove " + std::to_string(TrayHost::kIconX) + " " + std::to_string(TrayHost::kIconY) + " click 3");
    EXPECT_TRUE(WaitFor([&] { return VisibleWindowCount() > before; })) << "no tray menu";
    Settle();
    X("key " + letter);
  }
  size_t VisibleWindowCount() {
    std::string out;
    testsupport::run("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null", &out);
    std::istringstream in(out);
    size_t n = 0;
    for (std::string id; in >> id;) ++n;
    return n;
  }
  std::string Search(const std::string& args) {
    std::string out;
    testsupport::run("xdotool search " + args + " 2>/dev/null | tail -1", &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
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
  int X(const std::string& args) { return testsupport::run("xdotool " + args); }
  // A dialog of the program whose name matches `pattern`, once it is shown,
  // given the keyboard (no window manager does); empty when none comes
  // before the hang bound.
  std::string Dialog(const std::string& pattern) {
    std::string id;
    EXPECT_TRUE(WaitFor([&] {
      id = Search("--onlyvisible --pid " + std::to_string(pid_) + " --name '" + pattern + "'");
      return !id.empty();
    })) << pattern << " not shown";
    if (id.empty()) return id;
    X("windowfocus --sync " + id);
    EXPECT_TRUE(WaitFor([&] { return wholeprogram::HasFocus(id); })) << pattern << " does not take the keyboard";
    return id;
  }
  // Waits until the program has handled what was sent to it and painted
  // what that changed (through `window`, by default the main window or,
  // without one, any window of the program's).
  void Settle(std::string window = {}) {
    if (window.empty()) window = main_;
    if (window.empty()) window = Search("--onlyvisible --pid " + std::to_string(pid_));
    EXPECT_TRUE(wholeprogram::Handled(window)) << "the program does not answer";
  }
  fs::path Shot(const std::string& name) {
    const auto file = dir_ / name;
    EXPECT_EQ(testsupport::run("import -window root '" + file.string() + "'"), 0);
    testsupport::keep_artefact(file, name);
    return file;
  }

  testsupport::TempDir dir_;
  std::string env_;
  int pid_ = 0;
  std::string main_;  // the main window
};

// The finder's sight is the only (0,128,255) of the page.
constexpr char kFinderColour[] = "#0080FF";

TEST_F(CaptureSetup, AWindowPickedWithTheFinder) {
  TestClient client(760, 560, 300, 200, 0x20c040, "Capture target");
  ASSERT_TRUE(client.ok());
  WriteProfile(0);
  OpenFinishPage("Capture from window");
  const auto page = Shot("capture-finish-window.png");
  int fx = 0, fy = 0;
  ASSERT_TRUE(FindColour(page, kFinderColour, 740, 740, &fx, &fy)) << "no finder on the page";

  // Press the finder, drag it over the client and hold it there.
  X("mousemove " + std::to_string(fx) + " " + std::to_string(fy));
  X("mousedown 1");
  X("mousemove 400 400");
  X("mousemove 850 640");
  X("mousemove 860 650");
  // The frame runs along the client's edge; its middle shows the client.
  Rgb edge, inside;
  EXPECT_TRUE(WaitFor([&] {
    const auto framed = Shot("window-picker.png");
    edge = Pixel(framed, 762, 650), inside = Pixel(framed, 860, 600);
    return Near(edge, 0, 128, 255) && Near(inside, 0x20, 0xc0, 0x40);
  })) << Describe(edge) << " " << Describe(inside);
  X("mouseup 1");
  Settle();
  char expected[64];
  std::snprintf(expected, sizeof expected, "mode 2, window %lX,", client.id());
  EXPECT_NE(FinishAndReadArmed().find(expected), std::string::npos) << expected;
}

// The finder's window mode: a press and release without moving picks
// nothing (Finish asks for a window), and a drag that ends over the wizard
// keeps the last window framed outside it.
TEST_F(CaptureSetup, TheFinderKeepsTheLastWindowFramedOutsideTheWizard) {
  TestClient client(760, 560, 300, 200, 0x20c040, "Capture target");
  ASSERT_TRUE(client.ok());
  WriteProfile(0);
  const std::string wizard = OpenFinishPage("Capture from window");
  int fx = 0, fy = 0;
  ASSERT_TRUE(FindColour(Shot("capture-finish-window-again.png"), kFinderColour, 740, 740, &fx, &fy));
  X("mousemove " + std::to_string(fx) + " " + std::to_string(fy));
  X("mousedown 1");
  X("mouseup 1");
  Settle();
  X("key alt+f");
  std::string box;
  ASSERT_TRUE(WaitFor([&] {
    box = Search("--onlyvisible --name '^Orvanto2$'");
    return !box.empty();
  })) << "Finish took no window";
  X("windowfocus --sync " + box);
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return Search("--onlyvisible --name '^Orvanto2$'").empty(); }));
  EXPECT_EQ(Log().find("Recorder armed:"), std::string::npos);

  X("windowfocus --sync " + wizard);
  X("mousemove " + std::to_string(fx) + " " + std::to_string(fy));
  X("mousedown 1");
  X("mousemove 850 640");
  X("mousemove 860 650");
  X("mousemove 300 300");  // back over the wizard
  X("mouseup 1");
  Settle();
  char expected[64];
  std::snprintf(expected, sizeof expected, "mode 2, window %lX,", client.id());
  EXPECT_NE(FinishAndReadArmed().find(expected), std::string::npos) << expected;
}

TEST_F(CaptureSetup, AnAreaDraggedOnTheOverlay) {
  // Something known under the area: white.
  TestClient backdrop(150, 100, 400, 300, 0xffffff, "Backdrop");
  ASSERT_TRUE(backdrop.ok());
  WriteProfile(1);
  const std::string wizard = OpenFinishPage("Capture from rectangle");
  // Out of the area's way.
  X("windowmove --sync " + wizard + " 640 0");
  Settle();
  const auto page = Shot("capture-finish-area.png");
  int fx = 0, fy = 0;
  ASSERT_TRUE(FindColour(page, kFinderColour, 1280, 740, &fx, &fy)) << "no finder on the page";
  X("mousemove " + std::to_string(fx) + " " + std::to_string(fy) + " click 1");
  ASSERT_TRUE(WaitFor([&] { return !Search("--onlyvisible --name 'Select area'").empty(); }));
  Settle();
  // A click alone selects nothing; then the drag, from the bottom right.
  X("mousemove 700 800 click 1");
  X("mousemove 400 300 mousedown 1");
  X("mousemove 300 220");
  X("mousemove 200 150");
  X("mouseup 1");
  // The area is tinted red over the still picture; outside it the picture
  // shows as it was.
  Rgb tinted, outside;
  EXPECT_TRUE(WaitFor([&] {
    const auto overlay = Shot("capture-overlay.png");
    tinted = Pixel(overlay, 220, 170), outside = Pixel(overlay, 170, 120);
    return Near(tinted, 255, 175, 175, 20) && Near(outside, 255, 255, 255);
  })) << Describe(tinted) << " " << Describe(outside);
  // Esc takes the rectangle.
  X("key Escape");
  ASSERT_TRUE(WaitFor([&] { return Search("--onlyvisible --name 'Select area'").empty(); }));
  X("windowfocus --sync " + wizard);
  const std::string armed = FinishAndReadArmed();
  EXPECT_NE(armed.find("mode 3, window 0, rectangle [200,150] - [400,300]"), std::string::npos) << armed;
  platform::Profile p(dir_ / "config" / "Belmaric" / "Orvanto.ini");
  EXPECT_EQ(p.get_int("config", "capture_rect_left", -1), 200);
  EXPECT_EQ(p.get_int("config", "capture_rect_bottom", -1), 300);
}

TEST_F(CaptureSetup, TheFullScreenNeedsNoPick) {
  WriteProfile(2);
  OpenFinishPage("Capture full screen");
  const auto page = Shot("capture-finish-full.png");
  int fx = 0, fy = 0;
  EXPECT_FALSE(FindColour(page, kFinderColour, 740, 740, &fx, &fy)) << "the finder shows at " << fx << "," << fy;
  const std::string armed = FinishAndReadArmed();
  EXPECT_NE(armed.find("mode 4,"), std::string::npos) << armed;
  // The start/stop key reaches the armed recorder on its combination only.
  X("key F7 ctrl+alt+F7 ctrl+shift+alt+F8 ctrl+shift+alt+F7");
  std::string log;
  EXPECT_TRUE(WaitFor([&] {
    const auto bytes = testsupport::read_file(dir_ / "log.txt");
    log.assign(bytes.begin(), bytes.end());
    return log.find("Hot key 759 (armed)") != std::string::npos;
  })) << log;
  EXPECT_EQ(log.find("Hot key 759"), log.rfind("Hot key 759"));  // once
  EXPECT_NE(log.find("Hot key 758 (armed)"), std::string::npos);  // pause/resume, F8
}

// Under a window manager, without a notification area: after a window or
// an area was picked (the wizard hides the main window meanwhile), Finish
// leaves the main window minimised, as the window manager has it, and off
// what is to be recorded; it never comes back over it.
TEST_F(CaptureSetup, AfterAPickFinishLeavesTheWindowMinimisedUnderAWindowManager) {
  ORV_REQUIRE_TOOL("openbox");
  ORV_REQUIRE_TOOL("xprop");
  wholeprogram::WindowManager wm;
  ASSERT_TRUE(wm.Start(dir_.path())) << "no window manager";
  // A far corner's window, moved to learn when the window manager has
  // handled what came before.
  TestClient barrier(1240, 980, 20, 20, 0x404040, "Barrier");
  ASSERT_TRUE(barrier.ok());
  struct Case {
    int profile_mode;
    const char* page;
    unsigned long colour;  // of the window under what is recorded
    int x, y;              // a point of the recorded window or area
  };
  for (const Case& c : {Case{0, "Capture from window", 0x20c040, 900, 680},
                        Case{1, "Capture from rectangle", 0xffffff, 300, 220}}) {
    SCOPED_TRACE(c.page);
    // The window: 300 x 200 at 760,560; the area's backdrop: 400 x 300 at 150,100.
    TestClient target(c.profile_mode == 0 ? 760 : 150, c.profile_mode == 0 ? 560 : 100, c.profile_mode == 0 ? 300 : 400,
                      c.profile_mode == 0 ? 200 : 300, c.colour, "Capture target");
    ASSERT_TRUE(target.ok());
    WriteProfile(c.profile_mode);
    {
      // As a fresh profile has it: the hint naming the start key shows too.
      platform::Profile p(dir_ / "config" / "Belmaric" / "Orvanto.ini");
      p.write_int("config", "record_tips", 1);
      p.sync();
    }
    const std::string wizard = OpenFinishPage(c.page);
    if (c.profile_mode == 1) {
      X("windowmove --sync " + wizard + " 640 0");  // out of the area's way
      Settle(wizard);
    }
    int fx = 0, fy = 0;
    ASSERT_TRUE(FindColour(Shot("handover-finish-page.png"), kFinderColour, 1280, 740, &fx, &fy)) << "no finder";
    if (c.profile_mode == 0) {
      X("mousemove " + std::to_string(fx) + " " + std::to_string(fy) + " mousedown 1");
      X("mousemove 400 400");
      X("mousemove 850 640");
      X("mousemove 860 650");
      Settle(wizard);
      X("mouseup 1");
    } else {
      X("mousemove " + std::to_string(fx) + " " + std::to_string(fy) + " click 1");
      ASSERT_TRUE(WaitFor([&] { return !Search("--onlyvisible --name 'Select area'").empty(); }));
      Settle(wizard);
      X("mousemove 400 300 mousedown 1");
      X("mousemove 300 220");
      X("mousemove 200 150");
      X("mouseup 1");
      Settle(wizard);
      X("key Escape");
      ASSERT_TRUE(WaitFor([&] { return Search("--onlyvisible --name 'Select area'").empty(); }));
    }
    Settle(wizard);
    X("windowfocus --sync " + wizard);
    const std::string armed = FinishAndReadArmed();
    EXPECT_NE(armed.find(c.profile_mode == 0 ? "mode 2, window " : "mode 3, window 0, rectangle [200,150]"),
              std::string::npos)
        << armed;

    EXPECT_TRUE(WaitFor([&] { return wholeprogram::Minimised(main_); }))
        << wholeprogram::WindowProperty(main_, "WM_STATE") << wholeprogram::WindowProperty(main_, "_NET_WM_STATE");
    // Everything the program asked for since has reached the window
    // manager and been done: the window stays minimised.
    Settle();
    barrier.MoveThroughWindowManager(1230, 980);
    barrier.MoveThroughWindowManager(1240, 980);
    EXPECT_TRUE(wholeprogram::Minimised(main_))
        << wholeprogram::WindowProperty(main_, "WM_STATE") << wholeprogram::WindowProperty(main_, "_NET_WM_STATE");
    const fs::path shot = Shot(c.profile_mode == 0 ? "handover-window-armed.png" : "handover-area-armed.png");
    const Rgb seen = Pixel(shot, c.x, c.y);
    EXPECT_TRUE(Near(seen, int(c.colour >> 16), int(c.colour >> 8 & 0xFF), int(c.colour & 0xFF)))
        << "the recorded place shows " << Describe(seen);
    End(pid_);
    pid_ = 0;
    fs::remove_all(dir_ / "home" / "Documents" / "demo");  // the next case makes it anew
  }
}

// Four windows side by side, 200 x 150 each: red, green / blue, yellow.
constexpr int kQuadW = 200, kQuadH = 150;
constexpr unsigned long kQuadColours[4] = {0xE02020, 0x20C040, 0x2040E0, 0xE0E020};

bool NearRgb(QRgb p, unsigned long rgb, int tolerance = 30) {
  return std::abs(qRed(p) - int(rgb >> 16 & 0xFF)) <= tolerance &&
         std::abs(qGreen(p) - int(rgb >> 8 & 0xFF)) <= tolerance && std::abs(qBlue(p) - int(rgb & 0xFF)) <= tolerance;
}

// A point of the screenshot (within x < w, y < h) inside the red window's
// picture, with the three others at their places beside and below it.
bool FindQuadrants(const fs::path& png, int w, int h, int* at_x, int* at_y) {
  const QImage shot(QString::fromStdString(png.string()));
  if (shot.isNull()) return false;
  for (int y = 0; y + kQuadH < std::min(h, shot.height()); y += 3)
    for (int x = 0; x + kQuadW < std::min(w, shot.width()); x += 3) {
      if (!NearRgb(shot.pixel(x, y), kQuadColours[0])) continue;
      if (NearRgb(shot.pixel(x + kQuadW, y), kQuadColours[1]) && NearRgb(shot.pixel(x, y + kQuadH), kQuadColours[2]) &&
          NearRgb(shot.pixel(x + kQuadW, y + kQuadH), kQuadColours[3])) {
        *at_x = x;
        *at_y = y;
        return true;
      }
    }
  return false;
}

// The recording road: armed for the full screen through the wizard, the
// start key records what a test client shows, the stop key ends it, and
// the recording opens as a project whose view shows that picture. It is
// saved, closed, opened again and exported as SWF by its commands, and
// ffmpeg finds the painted windows in the movie's first frame.
TEST_F(CaptureSetup, TheHotKeysRecordAndTheRecordingOpens) {
  ORV_REQUIRE_TOOL("ffmpeg");
  WriteProfile(2);
  {
    platform::Profile p(dir_ / "config" / "Belmaric" / "Orvanto.ini");
    p.write_int("application", "capture_rate", 10);
    p.write_int("application", "begin_key", 83);  // Ctrl+Shift+Alt+S: a key the hook would report
    p.sync();
  }
  OpenFinishPage("Capture full screen");
  FinishAndReadArmed();
  auto client = std::make_unique<std::vector<std::unique_ptr<TestClient>>>();
  for (int i = 0; i < 4; ++i) {
    client->push_back(std::make_unique<TestClient>(60 + (i % 2) * kQuadW, 60 + (i / 2) * kQuadH, kQuadW, kQuadH,
                                                   kQuadColours[i], "Painted"));
    ASSERT_TRUE(client->back()->ok());
  }
  X("key ctrl+shift+alt+s");
  std::string log;
  // Recording once the first frame is taken; then a click on the red window
  // and a key.
  ASSERT_TRUE(WaitFor([&] {
    const auto bytes = testsupport::read_file(dir_ / "log.txt");
    log.assign(bytes.begin(), bytes.end());
    return log.find("Recording: first frame taken") != std::string::npos;
  })) << log;
  EXPECT_NE(log.find("Hot key 759 (armed)"), std::string::npos) << log;
  X("mousemove 160 135 click 1");
  X("key a");
  // The click reaches the track before the key (one queue carries both);
  // the stop key comes by another road, so it waits for the key's mark.
  ASSERT_TRUE(WaitForLog("Recording: first key marked")) << Log();
  Shot("recording-screen.png");
  X("key ctrl+shift+alt+s");
  fs::path project;
  ASSERT_TRUE(WaitFor([&] {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir_ / "home", ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->path().extension() == ".mvq") project = it->path();
    return !project.empty();
  })) << testsupport::read_file(dir_ / "log.txt").size();
  // The painting client goes: what shows now is the project's view.
  client.reset();
  int x = 0, y = 0;
  fs::path shown;
  const bool found = WaitFor([&] {
    shown = Shot("recording-opened.png");
    return FindQuadrants(shown, 1000, 700, &x, &y);
  });
  EXPECT_TRUE(found) << "the recorded picture does not show in the main window";
  if (found) {
    // Inside the project area, not where the client was on the screen.
    EXPECT_TRUE(x != 60 || y != 60);
  }
  {
    vistrel movie;
    ASSERT_NE(movie.load(project), 0);
    movie.wait_frames_checked();
    EXPECT_GE(movie.frame_count, 1);
    EXPECT_EQ(movie.capture_rect.right, 1280);
    EXPECT_EQ(movie.capture_rect.bottom, 1024);
    // The click and the key are in the track; the stop key's press is not.
    int keys = 0, clicks = 0;
    for (const auto& point : ConstTrackLock(&movie.track.record)->points) {
      keys += point.kind == TRACK_KEY;
      clicks += point.kind == TRACK_CLICK && point.x == 160 && point.y == 135;
    }
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(clicks, 1);
  }

  // Saved (it is a fresh recording, so modified), closed, opened again.
  const auto recorded_at = fs::last_write_time(project);
  X("windowfocus --sync " + main_);
  X("key ctrl+s");
  ASSERT_TRUE(WaitFor([&] { return fs::last_write_time(project) != recorded_at; }));
  X("key alt+f");
  Settle();
  X("key c");
  ASSERT_TRUE(WaitFor([&] { return !FindQuadrants(Shot("recording-closed.png"), 1000, 700, &x, &y); }));
  X("key ctrl+o");
  std::string dialog = Dialog("^Open");
  ASSERT_FALSE(dialog.empty()) << "no Open dialog";
  ASSERT_TRUE(wholeprogram::EnterFileName(dialog, project.string(), main_)) << "the Open dialog stayed";
  EXPECT_TRUE(WaitFor([&] { return FindQuadrants(Shot("recording-reopened.png"), 1000, 700, &x, &y); }));

  // Ctrl+E and OK: the SWF beside the project.
  X("windowfocus --sync " + main_);
  X("key ctrl+e");
  dialog = Dialog("^Export SWF");
  ASSERT_FALSE(dialog.empty()) << "no Export SWF dialog";
  X("key Return");
  const fs::path swf = project.parent_path() / (project.stem().string() + ".swf");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(project.parent_path() / (project.stem().string() + ".html")); }));
  ASSERT_TRUE(fs::exists(swf));
  const fs::path first = dir_ / "swf-first-frame.png";
  ASSERT_EQ(testsupport::run("ffmpeg -v error -y -i '" + swf.string() + "' -frames:v 1 '" + first.string() + "'"), 0);
  testsupport::keep_artefact(first, "recording-swf-first-frame.png");
  for (int i = 0; i < 4; ++i) {
    const int px = 60 + (i % 2) * kQuadW + kQuadW / 2, py = 60 + (i / 2) * kQuadH + kQuadH / 2;
    const Rgb c = Pixel(first, px, py);
    EXPECT_TRUE(Near(c, int(kQuadColours[i] >> 16), int(kQuadColours[i] >> 8 & 0xFF), int(kQuadColours[i] & 0xFF)))
        << "window " << i << ": " << Describe(c);
  }
  EXPECT_TRUE(Near(Pixel(first, 30, 30), 0, 0, 0)) << Describe(Pixel(first, 30, 30));
}

// Sound asked for, with ALSA's null device: "&Setup..." opens the
// recording-format dialog over the finish page.
TEST_F(CaptureSetup, SetupOpensTheRecordingFormat) {
  fs::create_directories(dir_ / "config" / "alsa");
  std::ofstream(dir_ / "config" / "alsa" / "asoundrc") << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
  WriteProfile(2, 1);
  const std::string wizard = OpenFinishPage("Capture full screen");
  // Alt+S is also the mnemonic of "Select a mode automatically...": click.
  X("mousemove --window " + wizard + " 198 286 click 1");
  const std::string format = Dialog("^Sound$");
  X("windowmove --sync " + format + " 100 100");
  Settle();
  Shot("sound-format-dlg.png");
  X("key Escape");
  EXPECT_TRUE(WaitFor([&] { return Search("--onlyvisible --name '^Sound$'").empty(); }));
  X("windowfocus --sync " + wizard);
  Settle();
  const std::string armed = FinishAndReadArmed();
  EXPECT_NE(armed.find("mode 4,"), std::string::npos) << armed;
}

// The presentation road with a stand-in add-in: a script in another process
// starts the program's second instance with "-ppbeginrecord", answers the
// handshake once OK of the tip has started it, and ends the show with
// "-ppendrecord". The slide-show area is recorded into PPT0 under the
// documents folder, and the recording opens showing what the test client
// painted there, without the pointer.
TEST_F(CaptureSetup, ThePresentationAddinRecordsTheSlideShow) {
  ORV_REQUIRE_TOOL("python3");
  WriteProfile(2);
  const fs::path ini = dir_ / "config" / "Belmaric" / "Orvanto.ini";
  {
    platform::Profile p(ini);
    p.write_int("application", "capture_rate", 10);
    p.write_int("config", "ppt_showmode", 0);
    p.write_int("config", "ppt_show_note", 1);
    p.write_int("config", "ppt_left", 60);
    p.write_int("config", "ppt_top", 60);
    p.write_int("config", "ppt_width", 2 * kQuadW);
    p.write_int("config", "ppt_height", 2 * kQuadH);
    p.sync();
  }
  StartProgram();
  RemoveSplash();
  std::vector<std::unique_ptr<TestClient>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<TestClient>(60 + (i % 2) * kQuadW, 60 + (i / 2) * kQuadH, kQuadW, kQuadH,
                                                   kQuadColours[i], "Slide"));
    ASSERT_TRUE(clients.back()->ok());
  }
  // The pointer rests on the red quarter of the slide while it records.
  X("mousemove 160 135");
  const std::string peer = std::string(ORV_SOURCE_DIR) + "/tests/support/presentation_peer.py";
  // The show ends once the recording holds a picture.
  const fs::path end_show = dir_ / "end-show";
  testsupport::run(env_ + "python3 '" + peer + "' '" + ini.string() + "' --program '" ORV_PROGRAM
                   "' --delay 0.5 --end-when '" + end_show.string() + "' --timeout " +
                   std::to_string(testsupport::kHang.count()) + " > '" + (dir_ / "peer.log").string() + "' 2>&1 &");
  std::string tip;
  ASSERT_TRUE(WaitFor([&] {
    tip = Search("--onlyvisible --name '^Orvanto Add-on$'");
    return !tip.empty();
  })) << testsupport::read_file(dir_ / "peer.log").size();
  Settle();
  Shot("presentation-tip.png");
  // The main window hid for the recording; the tip waits for OK.
  EXPECT_TRUE(Search("--onlyvisible --name '^\\[PPT0\\] - Orvanto2$'").empty());
  X("windowfocus --sync " + tip);
  X("key --window " + tip + " Return");
  std::string log;
  ASSERT_TRUE(WaitFor([&] {
    const auto bytes = testsupport::read_file(dir_ / "log.txt");
    log.assign(bytes.begin(), bytes.end());
    return log.find("Hot key 759 (armed)") != std::string::npos &&
           log.find("Recording: first frame taken") != std::string::npos;
  })) << log;
  EXPECT_NE(log.find("Slide show reported running"), std::string::npos) << log;
  EXPECT_NE(log.find("rectangle [60,60] - [460,360]"), std::string::npos) << log;
  std::ofstream(end_show).put('\n');
  const fs::path project = dir_ / "home" / "Documents" / "PowerPoint" / "PPT0" / "PPT0.mvq";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(project); })) << testsupport::read_file(dir_ / "log.txt").size();
  EXPECT_TRUE(WaitFor([&] {
    const auto bytes = testsupport::read_file(dir_ / "peer.log");
    return std::string(bytes.begin(), bytes.end()).find("the show ended") != std::string::npos;
  }));
  clients.clear();
  X("mousemove 1270 1010");
  int x = 0, y = 0;
  fs::path shown;
  ASSERT_TRUE(WaitFor([&] {
    shown = Shot("presentation-opened.png");
    return FindQuadrants(shown, 1000, 700, &x, &y);
  })) << "the recorded slide does not show in the main window";
  // The pointer was at (100, 75) of the slide: hidden, the red shows there.
  const QImage opened(QString::fromStdString(shown.string()));
  for (int dy = 0; dy < 12; dy += 3)
    for (int dx = 0; dx < 12; dx += 3)
      EXPECT_TRUE(NearRgb(opened.pixel(x + 100 + dx, y + 75 + dy), kQuadColours[0]))
          << "at " << (x + 100 + dx) << "," << (y + 75 + dy);
  vistrel movie;
  ASSERT_NE(movie.load(project), 0);
  EXPECT_EQ(movie.capture_rect.left, 60);
  EXPECT_EQ(movie.capture_rect.right, 460);
  EXPECT_EQ(movie.capture_rect.bottom, 360);
}

// "-ppaddinconfig" shows the options sheet without a main window; the
// add-in's message 1825, sent through the single-instance socket, brings
// it up over a window that covers it.
TEST_F(CaptureSetup, TheAddinOptionsComeToTheFrontOnItsMessage) {
  WriteProfile(2);
  std::string out;
  testsupport::run(env_ + "'" ORV_PROGRAM "' -ppaddinconfig > '" + (dir_ / "log.txt").string() + "' 2>&1 & echo $!",
                   &out);
  pid_ = std::atoi(out.c_str());
  std::string sheet;
  ASSERT_TRUE(WaitFor([&] {
    sheet = Search("--onlyvisible --name '^Orvanto2 Add-On Options$'");
    return !sheet.empty();
  }));
  X("windowmove --sync " + sheet + " 100 100");
  Settle(sheet);
  Shot("addin-options.png");
  TestClient cover(0, 0, 1280, 1024, 0x8040C0, "Cover");
  ASSERT_TRUE(cover.ok());
  EXPECT_TRUE(WaitFor([&] { return Near(Pixel(Shot("addin-options-covered.png"), 140, 140), 0x80, 0x40, 0xC0); }));

  platform::Profile p(dir_ / "config" / "Belmaric" / "Orvanto.ini");
  EXPECT_EQ(p.get_int("config", "ppt_mode", 0), 1);
  const auto record = ReadRunningInstanceRecord(p);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->process_id, static_cast<uint32_t>(pid_));
  std::string error;
  const fs::path socket = InstanceSocketPath(p.file(), &error);
  ASSERT_FALSE(socket.empty()) << error;
  auto link = RunningInstanceLink::Find(*record, socket);
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->Send({1825, ""}));
  Rgb c;
  EXPECT_TRUE(WaitFor([&] {
    c = Pixel(Shot("addin-options-front.png"), 140, 140);
    return !Near(c, 0x80, 0x40, 0xC0);
  })) << Describe(c);
  // A presentation begun meanwhile starts a program of its own: the sheet
  // takes no hand-over.
  {
    platform::Profile q(dir_ / "config" / "Belmaric" / "Orvanto.ini");
    q.write_int("config", "ppt_show_note", 0);
    q.write_int("config", "ppt_showmode", 1);
    q.sync();
  }
  std::string second;
  testsupport::run(env_ + "'" ORV_PROGRAM "' -ppbeginrecord > '" + (dir_ / "log2.txt").string() + "' 2>&1 & echo $!",
                   &second);
  const int second_pid = std::atoi(second.c_str());
  ASSERT_GT(second_pid, 0);
  EXPECT_TRUE(WaitFor([&] {
    const auto bytes = testsupport::read_file(dir_ / "log2.txt");
    return std::string(bytes.begin(), bytes.end()).find("Recorder armed:") != std::string::npos;
  })) << [&] {
    const auto bytes = testsupport::read_file(dir_ / "log2.txt");
    return std::string(bytes.begin(), bytes.end());
  }();
  EXPECT_TRUE(WaitFor([&] {
    p.sync();
    const auto now = ReadRunningInstanceRecord(p);
    return now && now->process_id == static_cast<uint32_t>(second_pid) && now->window_id != 0;
  }));
  End(second_pid);
  // Cancel ends the process.
  X("windowfocus --sync " + sheet);
  X("key Escape");
  EXPECT_TRUE(WaitFor([&] { return Search("--onlyvisible --name '^Orvanto2 Add-On Options$'").empty(); }));
}

// The hot keys belong to the other programs until a recording is set up:
// Alt+S, the start/stop key, reaches the focused window while nothing is
// armed, and the recorder once Finish has armed it.
TEST_F(CaptureSetup, TheHotKeysAreLeftToOtherProgramsUntilARecordingIsArmed) {
  WriteProfile(2);
  {
    platform::Profile p(dir_ / "config" / "Belmaric" / "Orvanto.ini");
    p.write_int("application", "begin_ac", 2);
    p.write_int("application", "begin_key", 83);  // Alt+S
    p.sync();
  }
  const std::string main = StartProgram();
  X("mousemove --window " + main + " 10 300 click 1");  // the splash goes
  KeyClient editor(300, 300, "Editor");
  ASSERT_TRUE(editor.ok());
  X("windowfocus --sync " + std::to_string(editor.id()));
  X("key alt+s");
  EXPECT_TRUE(WaitFor([&] { return editor.Pressed().find("s/8") != std::string::npos; }))
      << "Alt+S never reached the focused window: " << editor.Pressed();
  EXPECT_EQ(Log().find("Hot key 759"), std::string::npos);

  // Set up: from now on the key starts the recording.
  ASSERT_FALSE(NewToFinishPage(main, "Capture full screen").empty());
  FinishAndReadArmed();
  X("windowfocus --sync " + std::to_string(editor.id()));
  X("key alt+s");
  EXPECT_TRUE(WaitForLog("Hot key 759 (armed)")) << Log();
  // Alt itself still reaches the window, the S no more.
  const std::string pressed = editor.Pressed();
  EXPECT_EQ(pressed.find("s/8"), pressed.rfind("s/8")) << pressed;
}

// Another client holding a key combination on the whole desktop, as a
// program that took it first does, until it goes.
class KeyHolder {
 public:
  KeyHolder(KeySym key, unsigned modifiers) : d_(XOpenDisplay(nullptr)) {
    if (!d_) return;
    code_ = XKeysymToKeycode(d_, key);
    modifiers_ = modifiers;
    XGrabKey(d_, code_, modifiers_, DefaultRootWindow(d_), False, GrabModeAsync, GrabModeAsync);
    XSync(d_, False);
  }
  ~KeyHolder() {
    if (!d_) return;
    XUngrabKey(d_, code_, modifiers_, DefaultRootWindow(d_));
    XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr && code_ != 0; }

 private:
  Display* d_ = nullptr;
  KeyCode code_ = 0;
  unsigned modifiers_ = 0;
};

// A start/stop key another program holds: Finish says so, naming the key,
// and the wizard stays without arming anything. Cancelled then, the wizard
// leaves the pause key (which it could take) to the other programs. Once
// the start key is free, Finish arms the recorder and the key reaches it.
TEST_F(CaptureSetup, AStartKeyHeldElsewhereIsReportedAndFinishWaits) {
  WriteProfile(2);
  auto holder = std::make_unique<KeyHolder>(XK_F7, ControlMask | ShiftMask | Mod1Mask);
  ASSERT_TRUE(holder->ok());
  OpenFinishPage("Capture full screen");
  std::vector<std::string> before;
  for (const auto& [id, size] : ShownWindows()) before.push_back(id);
  X("key alt+f");
  ASSERT_TRUE(WaitForLog("Message box: Ctrl+Shift+Alt+F7\nIt may be already reserved by another application."))
      << Log();
  // The message: the window that came (the main window has the same title).
  std::string box;
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& [id, size] : ShownWindows())
      if (std::find(before.begin(), before.end(), id) == before.end()) box = id;
    return !box.empty();
  })) << "no message on the screen";
  Shot("hot-key-reserved.png");
  X("windowfocus --sync " + box);
  X("key Return");
  ASSERT_TRUE(WaitFor([&] { return !wholeprogram::Shown(box); })) << "the message stayed";
  Settle();
  const std::string wizard = Search("--onlyvisible --name '^Capture full screen$'");
  ASSERT_FALSE(wizard.empty()) << "the wizard went";
  EXPECT_EQ(Log().find("Recorder armed:"), std::string::npos);
  // One message: the pause key was free.
  std::string log = Log();
  EXPECT_EQ(log.find("It may be already reserved"), log.rfind("It may be already reserved"));

  X("windowfocus --sync " + wizard);
  X("key Escape");
  ASSERT_TRUE(WaitFor([&] { return Search("--onlyvisible --name '^Capture full screen$'").empty(); }));
  Settle();
  KeyClient editor(300, 300, "Editor");
  ASSERT_TRUE(editor.ok());
  X("windowfocus --sync " + std::to_string(editor.id()));
  X("key ctrl+shift+alt+F8");
  EXPECT_TRUE(WaitFor([&] { return editor.Pressed().find("F8/13") != std::string::npos; }))
      << "the pause key stayed taken after Cancel: " << editor.Pressed();
  EXPECT_EQ(Log().find("Hot key 758"), std::string::npos);

  // The start key free again: New, the name, the kind, Finish.
  holder.reset();
  ASSERT_FALSE(NewToFinishPage(main_, "Capture full screen").empty());
  EXPECT_NE(FinishAndReadArmed().find("mode 4,"), std::string::npos);
  X("key ctrl+shift+alt+F7");
  EXPECT_TRUE(WaitForLog("Hot key 759 (armed)")) << Log();
}

// A recording started from the tray menu stops at the first press of the
// start/stop key, and opens.
TEST_F(CaptureSetup, TheStopKeyEndsARecordingStartedFromTheTray) {
  TrayHost tray;
  ASSERT_TRUE(tray.ok());
  WriteProfile(2);
  OpenFinishPage("Capture full screen");
  ASSERT_TRUE(tray.Docked()) << "the program put no icon into the notification area";
  FinishAndReadArmed();
  TrayCommand("s");  // "&Start record"
  ASSERT_TRUE(WaitForLog("Capture started")) << Log();
  Shot("tray-started-recording.png");
  X("key ctrl+shift+alt+F7");
  ASSERT_TRUE(WaitForLog("Hot key 759 (armed)")) << Log();
  const fs::path project = WaitForRecording();
  ASSERT_FALSE(project.empty()) << "the first press of the stop key left the recording running";
  vistrel movie;
  ASSERT_NE(movie.load(project), 0);
  EXPECT_GE(movie.frame_count, 1);
}

// While a recording runs, the automatic choice of the options sheet (the
// window brought back with the tray's Popup) says it has to wait, and the
// recording goes on and opens whole.
TEST_F(CaptureSetup, TheEngineTestWaitsForTheEndOfARecording) {
  TrayHost tray;
  ASSERT_TRUE(tray.ok());
  WriteProfile(2);
  OpenFinishPage("Capture full screen");
  FinishAndReadArmed();
  X("key ctrl+shift+alt+F7");
  ASSERT_TRUE(WaitForLog("Capture started")) << Log();
  TrayCommand("p");  // "&Popup Orvanto"
  ASSERT_TRUE(WaitFor([&] { return !Search("--onlyvisible --name '\\[demo\\] - Orvanto2'").empty(); }));
  X("windowfocus --sync " + main_);
  Settle();
  X("key alt+t Up Return");  // Tools > Options..., its last item
  std::string sheet;
  ASSERT_TRUE(WaitFor([&] {
    sheet = Search("--onlyvisible --name '^Orvanto2 Options$'");
    return !sheet.empty();
  })) << VisibleWindowCount();
  X("windowmove --sync " + sheet + " 100 100");
  X("windowfocus --sync " + sheet);
  Settle();
  X("key alt+s");  // "&Select a mode automatically..."
  EXPECT_TRUE(WaitForLog("The capture mode test waits for the end of the recording")) << Log();
  // The message shows over the sheet: the box under the program's name, the sheet under it and " Options".
  std::string named;
  EXPECT_TRUE(WaitFor([&] {
    testsupport::run("xdotool search --onlyvisible --name '^Orvanto2( Options)?$' 2>/dev/null | wc -l", &named);
    return std::atoi(named.c_str()) == 2;
  })) << named;
  Settle();
  Shot("engine-test-refused.png");
  X("key Return");  // the message
  Settle();
  X("key Escape");  // the sheet
  X("key ctrl+shift+alt+F7");
  const fs::path project = WaitForRecording();
  ASSERT_FALSE(project.empty()) << Log();
  vistrel movie;
  ASSERT_NE(movie.load(project), 0);
  EXPECT_GE(movie.frame_count, 1);
  EXPECT_EQ(movie.capture_rect.right, 1280);
  EXPECT_EQ(Log().find("init_shot"), std::string::npos);
}

// A capture whose close fails part way (a fault asked for through the
// environment) still writes the project, which opens showing what was
// recorded.
TEST_F(CaptureSetup, ARecordingWhoseCloseFailsStillOpens) {
  env_ += "ORVANTO_TEST_FAULT=capture-close ";
  WriteProfile(2);
  OpenFinishPage("Capture full screen");
  FinishAndReadArmed();
  std::vector<std::unique_ptr<TestClient>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<TestClient>(60 + (i % 2) * kQuadW, 60 + (i / 2) * kQuadH, kQuadW, kQuadH,
                                                   kQuadColours[i], "Painted"));
    ASSERT_TRUE(clients.back()->ok());
  }
  X("key ctrl+shift+alt+F7");
  ASSERT_TRUE(WaitForLog("Capture started")) << Log();
  X("key ctrl+shift+alt+F7");
  const fs::path project = WaitForRecording();
  ASSERT_FALSE(project.empty()) << Log();
  EXPECT_NE(Log().find("did not close cleanly"), std::string::npos) << Log();
  clients.clear();
  int x = 0, y = 0;
  EXPECT_TRUE(WaitFor([&] { return FindQuadrants(Shot("close-failed-opened.png"), 1000, 700, &x, &y); }))
      << "the recording does not show";
}

// Keys typed while recording each leave a key mark in the track, a whole
// command typed in one go included.
TEST_F(CaptureSetup, EveryTypedKeyIsMarked) {
  WriteProfile(2);
  OpenFinishPage("Capture full screen");
  FinishAndReadArmed();
  KeyClient terminal(300, 300, "Terminal");
  ASSERT_TRUE(terminal.ok());
  X("key ctrl+shift+alt+F7");
  ASSERT_TRUE(WaitForLog("Capture started")) << Log();
  X("mousemove 400 350");
  X("windowfocus --sync " + std::to_string(terminal.id()));
  X("type 'ls -l /'");
  X("key Return");
  // The terminal has them all before the stop key is pressed.
  ASSERT_TRUE(WaitFor([&] { return terminal.Pressed().find("Return") != std::string::npos; }))
      << terminal.Pressed();
  X("key ctrl+shift+alt+F7");
  const fs::path project = WaitForRecording();
  ASSERT_FALSE(project.empty()) << Log();
  vistrel movie;
  ASSERT_NE(movie.load(project), 0);
  int keys = 0;
  for (const auto& point : ConstTrackLock(&movie.track.record)->points) keys += point.kind == TRACK_KEY;
  EXPECT_EQ(keys, 8) << "typed: " << terminal.Pressed();
}

// A recording format chosen with the finish page's "&Setup..." outlives the
// program: after a restart the same dialog shows it (its radios read at
// their centres), and the profile holds it.
TEST_F(CaptureSetup, ARecordingFormatChosenIsKeptAfterARestart) {
  fs::create_directories(dir_ / "config" / "alsa");
  std::ofstream(dir_ / "config" / "alsa" / "asoundrc") << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
  WriteProfile(2, 1);
  // The dialog at 100,100: the radios' centres, the checked one dark.
  const struct {
    int x, y;
  } eight_bit{130, 167}, sixteen_bit{130, 210}, rate_11025{237, 175}, rate_22050{237, 201}, ok{282, 334};
  auto open_format = [&](const std::string& wizard) {
    X("mousemove --window " + wizard + " 198 286 click 1");  // "&Setup..."
    std::string format;
    EXPECT_TRUE(WaitFor([&] {
      format = Search("--onlyvisible --name '^Sound$'");
      return !format.empty();
    }));
    X("windowmove --sync " + format + " 100 100");
    Settle();
  };
  auto checked = [](const fs::path& shot, int x, int y) { return Near(Pixel(shot, x, y), 75, 75, 75, 40); };

  std::string wizard = OpenFinishPage("Capture full screen");
  open_format(wizard);
  for (const auto& at : {eight_bit, rate_11025, ok}) X("mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
  ASSERT_TRUE(WaitFor([&] { return Search("--onlyvisible --name '^Sound$'").empty(); }));
  // No recording is set up: Cancel, then File > Exit.
  X("windowfocus --sync " + wizard);
  X("key Escape");
  ASSERT_TRUE(WaitFor([&] { return Search("--onlyvisible --name 'Create new project'").empty(); }));
  X("windowfocus --sync " + main_);
  Settle();
  X("key alt+f");
  Settle();
  X("key x");
  ASSERT_TRUE(WaitFor([&] { return kill(pid_, 0) != 0; })) << "the program did not end";
  pid_ = 0;
  {
    platform::Profile p(dir_ / "config" / "Belmaric" / "Orvanto.ini");
    EXPECT_EQ(p.get_int("config", "ex_nbits", 0), 8);
    EXPECT_EQ(p.get_int("config", "ex_nfrequency", 0), 11025);
  }

  wizard = OpenFinishPage("Capture full screen");
  open_format(wizard);
  const fs::path shot = Shot("sound-format-after-restart.png");
  EXPECT_TRUE(checked(shot, eight_bit.x, eight_bit.y)) << Describe(Pixel(shot, eight_bit.x, eight_bit.y));
  EXPECT_FALSE(checked(shot, sixteen_bit.x, sixteen_bit.y));
  EXPECT_TRUE(checked(shot, rate_11025.x, rate_11025.y)) << Describe(Pixel(shot, rate_11025.x, rate_11025.y));
  EXPECT_FALSE(checked(shot, rate_22050.x, rate_22050.y));
}

}  // namespace
