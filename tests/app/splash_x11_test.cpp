// The program on a virtual X display, driven by xdotool: the splash shows
// over the main window at start-up and a click in the main window removes
// it. Screenshots are kept as artefacts and checked at chosen pixels.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <sstream>

#include "program_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using programtest::Process;
using programtest::ProgramFolder;
using programtest::wait_until;

struct Rgb {
  int r = -1, g = -1, b = -1;
};

bool near(const Rgb& a, const Rgb& b, int tolerance = 16) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string shell(const std::string& command) {
  std::string out;
  testsupport::run(command + " 2>/dev/null", &out);
  return out;
}

struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
};

std::optional<Geometry> window_geometry(const std::string& id) {
  std::istringstream in(shell("xdotool getwindowgeometry --shell " + id));
  Geometry g;
  int found = 0;
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value, ++found;
    if (key == "Y") g.y = value, ++found;
    if (key == "WIDTH") g.w = value, ++found;
    if (key == "HEIGHT") g.h = value, ++found;
  }
  if (found != 4) return std::nullopt;
  return g;
}

// The visible windows of the process.
std::vector<std::string> visible_windows(pid_t pid) {
  std::istringstream in(shell("xdotool search --onlyvisible --pid " + std::to_string(pid)));
  std::vector<std::string> ids;
  for (std::string id; in >> id;) ids.push_back(id);
  return ids;
}

class Screen {
 public:
  explicit Screen(const fs::path& file) : file_(file) {}
  bool take() { return testsupport::run("import -window root '" + file_.string() + "' 2>/dev/null") == 0; }
  Rgb at(int x, int y) const {
    const std::string out = shell("convert '" + file_.string() + "' -format '%[fx:int(255*p{" + std::to_string(x) +
                                  "," + std::to_string(y) + "}.r)] %[fx:int(255*p{" + std::to_string(x) + "," +
                                  std::to_string(y) + "}.g)] %[fx:int(255*p{" + std::to_string(x) + "," +
                                  std::to_string(y) + "}.b)]' info:");
    Rgb c;
    std::istringstream(out) >> c.r >> c.g >> c.b;
    return c;
  }
  const fs::path& file() const { return file_; }

 private:
  fs::path file_;
};

// Chosen points of the splash picture (tools/make_splash.py): the record
// button's middle, the blue field, the amber band, the dark border.
const struct {
  int x, y;
  Rgb colour;
} kSplashSpots[] = {{95, 115, {0xE6, 0x39, 0x46}}, {300, 180, {0x1C, 0x2E, 0x5A}}, {240, 280, {0xF4, 0xA2, 0x61}},
                    {2, 150, {0x0B, 0x13, 0x2B}}};
constexpr int kSplashW = 480, kSplashH = 300;

TEST(SplashOnScreen, ShowsOverTheMainWindowAndAClickRemovesIt) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  ORV_REQUIRE_TOOL("xdotool");
  ORV_REQUIRE_TOOL("import");
  ORV_REQUIRE_TOOL("convert");
  // The splash ends by itself after five seconds; a run on a machine too
  // busy to look at it in time is repeated.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ProgramFolder folder;
    const auto start = std::chrono::steady_clock::now();
    Process program(folder.exe(), {"-style", "Fusion"},
                    folder.environment({"QT_QPA_PLATFORM=xcb", "QT_SCALE_FACTOR=1"}));
    std::string main_id;
    std::string splash_id;
    std::optional<Geometry> main, splash;
    ASSERT_TRUE(wait_until([&] {
      for (const std::string& id : visible_windows(program.pid())) {
        const auto g = window_geometry(id);
        if (!g) continue;
        if (g->w == kSplashW && g->h == kSplashH) splash_id = id, splash = g;
        else if (g->w >= 800) main_id = id, main = g;
      }
      return main && splash;
    }));
    // Where the picture must be: centred over the main window.
    const int left = main->x + (main->w - kSplashW) / 2;
    const int top = main->y + (main->h - kSplashH) / 2;
    EXPECT_EQ(splash->x, left);
    EXPECT_EQ(splash->y, top);

    Screen shot(folder.bin() / "splash.png");
    // Drawn once the first screenshot shows the picture at every spot.
    bool drawn = wait_until(
        [&] {
          if (!shot.take()) return false;
          for (const auto& spot : kSplashSpots)
            if (!near(shot.at(left + spot.x, top + spot.y), spot.colour)) return false;
          return true;
        },
        10s);
    if (!drawn && visible_windows(program.pid()).size() < 2) continue;  // gone by its timer already
    ASSERT_TRUE(drawn);
    testsupport::keep_artefact(shot.file(), "splash-over-main-window.png");

    // A click in the main window, away from the picture, removes it.
    testsupport::run("xdotool mousemove --window " + main_id + " 10 " + std::to_string(main->h - 10) + " click 1");
    ASSERT_TRUE(wait_until([&] { return visible_windows(program.pid()).size() == 1; }, 10s));
    const auto gone = std::chrono::steady_clock::now();
    // Later than the five seconds, the timer may have done it: try again.
    if (gone - start >= 4500ms) continue;
    Screen after(folder.bin() / "after.png");
    ASSERT_TRUE(after.take());
    testsupport::keep_artefact(after.file(), "main-window-after-splash.png");
    // Where the picture was, the main window's project area shows, all of
    // one colour.
    const Rgb area = after.at(left + kSplashW / 2, top + kSplashH / 2);
    EXPECT_FALSE(near(area, kSplashSpots[1].colour));
    for (const auto& spot : kSplashSpots)
      EXPECT_TRUE(near(after.at(left + spot.x, top + spot.y), area)) << spot.x << "," << spot.y;
    // Just outside the picture the splash drew nothing: the main window as
    // it shows afterwards.
    for (const auto& [x, y] : {std::pair{left - 4, top + 150}, {left + kSplashW + 3, top + 150}, {left + 240, top - 4}})
      EXPECT_TRUE(near(shot.at(x, y), after.at(x, y))) << x << "," << y;

    program.signal(SIGTERM);
    program.wait(30s);
    return;
  }
  FAIL() << "the splash was never seen in time";
}

}  // namespace
