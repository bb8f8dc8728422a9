// The program on a virtual X display, driven by xdotool: the splash shows
// over the main window at start-up and a click in the main window removes
// it. Screenshots are kept as artefacts and checked at chosen pixels.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <sstream>

#include "program_support.h"
#include "x11_sync.h"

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
  // The splash ends by itself five seconds after it is drawn, however slow
  // the start-up. A machine so loaded that this check cannot look at it
  // within those five seconds (it finds the splash gone before its click)
  // starts the program again; nothing here reads the runner's clock.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ProgramFolder folder;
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
    })) << "the splash was never seen over the main window";
    // Where the picture must be: centred over the main window.
    const int left = main->x + (main->w - kSplashW) / 2;
    const int top = main->y + (main->h - kSplashH) / 2;
    EXPECT_EQ(splash->x, left);
    EXPECT_EQ(splash->y, top);

    auto splash_shown = [&] { return testsupport::Shown(splash_id); };
    // Drawn once the display shows the picture at every spot.
    auto on_display = [](int x, int y) {
      const long c = testsupport::ScreenPixel(x, y);
      return Rgb{int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
    };
    bool gone = false;
    ASSERT_TRUE(wait_until([&] {
      gone = !splash_shown();
      if (gone) return true;
      for (const auto& spot : kSplashSpots)
        if (!near(on_display(left + spot.x, top + spot.y), spot.colour)) return false;
      return true;
    })) << "the splash was never drawn";
    if (gone) continue;  // its five seconds passed before this check looked
    Screen shot(folder.bin() / "splash.png");
    ASSERT_TRUE(shot.take());
    if (!near(shot.at(left + kSplashSpots[1].x, top + kSplashSpots[1].y), kSplashSpots[1].colour)) continue;
    testsupport::keep_artefact(shot.file(), "splash-over-main-window.png");

    // A click in the main window, away from the picture, removes it: gone
    // once the program has handled the click (its timer, which could have
    // done the same, has seconds to go).
    if (!splash_shown()) continue;
    testsupport::run("xdotool mousemove --window " + main_id + " 10 " + std::to_string(main->h - 10) + " click 1");
    ASSERT_TRUE(testsupport::Handled(main_id)) << "the program does not answer";
    ASSERT_FALSE(splash_shown()) << "the click left the splash";
    // Where the picture was, the main window's project area shows (once it
    // has repainted there), all of one colour.
    Screen after(folder.bin() / "after.png");
    Rgb area;
    EXPECT_TRUE(wait_until([&] {
      if (!after.take()) return false;
      area = after.at(left + kSplashW / 2, top + kSplashH / 2);
      if (near(area, kSplashSpots[1].colour)) return false;
      for (const auto& spot : kSplashSpots)
        if (!near(after.at(left + spot.x, top + spot.y), area)) return false;
      return true;
    })) << "the picture's place is not the project area's: " << area.r << "," << area.g << "," << area.b;
    testsupport::keep_artefact(after.file(), "main-window-after-splash.png");
    // Just outside the picture the splash drew nothing: the main window as
    // it shows afterwards.
    for (const auto& [x, y] : {std::pair{left - 4, top + 150}, {left + kSplashW + 3, top + 150}, {left + 240, top - 4}})
      EXPECT_TRUE(near(shot.at(x, y), after.at(x, y))) << x << "," << y;

    program.signal(SIGTERM);
    program.wait(testsupport::kHang);
    return;
  }
  FAIL() << "the splash was gone by its own time before every click";
}

}  // namespace
