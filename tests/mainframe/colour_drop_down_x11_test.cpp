// The fill-colour drop-down of the main tool bar under a virtual display,
// driven by xdotool: a click on the button's arrow opens the panel, a click
// on a colour picks it, the view gets the colour word and the button's strip
// shows the colour; the "Custom " cell opens the program's "Colors" dialog. The frame runs in its own process with a project whose
// view has an object selected, as the buttons are enabled only then. The
// screenshots are kept as artefacts and checked at chosen pixels.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "test_support.h"
#include "whole_program_x11.h"

using namespace std::chrono_literals;

namespace {

struct Rgb {
  int r = -1, g = -1, b = -1;
};

Rgb PixelOf(const std::filesystem::path& png, int x, int y) {
  std::string out;
  const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  testsupport::run("convert '" + png.string() + "' -format '%[fx:int(255*" + at + ".r)] %[fx:int(255*" + at +
                       ".g)] %[fx:int(255*" + at + ".b)]' info:",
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

class ColourDropDown : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ORV_REQUIRE_TOOL("xdotool");
    ORV_REQUIRE_TOOL("import");
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      for (int i = 0; i < 50 && kill(pid_, 0) == 0; ++i) std::this_thread::sleep_for(100ms);
    }
  }
  // Polls until the condition holds; false once only a hang could still be
  // keeping it (see testsupport::kHang).
  bool Until(const std::function<bool()>& condition) {
    for (auto end = std::chrono::steady_clock::now() + testsupport::kHang; std::chrono::steady_clock::now() < end;) {
      if (condition()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return condition();
  }
  // The words of a file the host writes (empty while there is none).
  std::vector<int> Words(const std::string& name, bool hex) {
    std::ifstream in(dir_ / name);
    std::vector<int> words;
    for (std::string word; in >> word;) words.push_back(static_cast<int>(std::stoul(word, nullptr, hex ? 16 : 10)));
    return words;
  }
  // Waits for a file the host writes; its words, or empty.
  std::vector<int> WaitFor(const std::string& name, bool hex = false) {
    std::vector<int> words;
    Until([&] { return !(words = Words(name, hex)).empty(); });
    return words;
  }
  // Waits for the file's last word to be `value`.
  bool WaitForLast(const std::string& name, unsigned value, bool hex = false) {
    return Until([&] {
      const std::vector<int> words = Words(name, hex);
      return !words.empty() && static_cast<unsigned>(words.back()) == value;
    });
  }
  int X(const std::string& args) { return testsupport::run("xdotool " + args); }
  std::filesystem::path Shot(const std::string& name) {
    const auto file = dir_ / name;
    EXPECT_EQ(testsupport::run("import -window root '" + file.string() + "'"), 0);
    testsupport::keep_artefact(file, name);
    return file;
  }

  testsupport::TempDir dir_;
  int pid_ = 0;
};

TEST_F(ColourDropDown, OpensFromTheToolBarAndAPickChangesTheButton) {
  std::string out;
  testsupport::run("env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=1 XDG_CONFIG_HOME='" + (dir_ / "config").string() +
                       "' XDG_DATA_HOME='" + (dir_ / "data").string() + "' '" ORV_FRAME_HOST "' '" +
                       dir_.path().string() + "' -style Fusion > '" + (dir_ / "log.txt").string() +
                       "' 2>&1 & echo $!",
                   &out);
  pid_ = std::atoi(out.c_str());
  ASSERT_GT(pid_, 0);
  // Button and strip rectangles on the screen.
  const std::vector<int> b = WaitFor("buttons.txt");
  ASSERT_EQ(b.size(), 8u) << "the frame did not come up";
  const int bx = b[0], by = b[1], bw = b[2], bh = b[3];
  const int strip_x = b[4] + b[6] / 2, strip_y = b[5] + b[7] / 2;

  // The arrow is the right end of the button.
  X("mousemove " + std::to_string(bx + bw - 4) + " " + std::to_string(by + bh / 2) + " click 1");
  const std::vector<int> panel = WaitFor("panel.txt");
  ASSERT_EQ(panel.size(), 2u) << "the panel did not open";
  // Red is the 14th colour of the default palette: the cell (55, 63) -
  // (72, 80) of the panel; nothing is chosen yet, so the slider shows white.
  const int red_x = panel[0] + 63, red_y = panel[1] + 71;
  std::filesystem::path open;
  EXPECT_TRUE(Until([&] { return Near(PixelOf(open = Shot("colour-drop-down.png"), red_x, red_y), 255, 0, 0); }))
      << "the panel was not drawn";
  EXPECT_TRUE(Near(PixelOf(open, red_x, red_y), 255, 0, 0)) << Describe(PixelOf(open, red_x, red_y));
  EXPECT_TRUE(Near(PixelOf(open, panel[0] + 20, panel[1] + 15), 255, 255, 255))
      << Describe(PixelOf(open, panel[0] + 20, panel[1] + 15));
  // Blue, the 17th: (21, 80) - (38, 97).
  EXPECT_TRUE(Near(PixelOf(open, panel[0] + 29, panel[1] + 88), 0, 0, 255))
      << Describe(PixelOf(open, panel[0] + 29, panel[1] + 88));

  X("mousemove " + std::to_string(red_x) + " " + std::to_string(red_y) + " click 1");
  const std::vector<int> picked = WaitFor("picked.txt", true);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(static_cast<unsigned>(picked[0]), 0x0000FFFFu);  // red, shifted up, opaque
  X("mousemove 500 400");
  // The strip shows red; the panel is gone: where red was, the project area
  // shows again.
  std::filesystem::path after;
  EXPECT_TRUE(Until([&] {
    after = Shot("colour-picked.png");
    return Near(PixelOf(after, strip_x, strip_y), 255, 0, 0) && !Near(PixelOf(after, red_x, red_y), 255, 0, 0);
  })) << Describe(PixelOf(after, strip_x, strip_y)) << " " << Describe(PixelOf(after, red_x, red_y));

  // Dragging the slider (a press alone is no step): the view gets the steps
  // while the button is still down (1 - 26/85 gives 177, 1 - 16/85 207,
  // 1 - 42/85 129); the release over the slider keeps red and sends the
  // command with the last transparency.
  std::filesystem::remove(dir_ / "panel.txt");
  X("mousemove " + std::to_string(bx + bw - 4) + " " + std::to_string(by + bh / 2) + " click 1");
  const std::vector<int> again = WaitFor("panel.txt");
  ASSERT_EQ(again.size(), 2u);
  const int slider_y = again[1] + 15;
  X("mousemove " + std::to_string(again[0] + 20) + " " + std::to_string(slider_y) + " mousedown 1");
  X("mousemove " + std::to_string(again[0] + 30) + " " + std::to_string(slider_y));
  X("mousemove " + std::to_string(again[0] + 20) + " " + std::to_string(slider_y));
  X("mousemove " + std::to_string(again[0] + 46) + " " + std::to_string(slider_y));
  ASSERT_TRUE(WaitForLast("alphas.txt", 129));
  const std::vector<int> alphas = WaitFor("alphas.txt");
  EXPECT_TRUE(alphas.front() == 177 || alphas.front() == 207) << alphas.front();
  EXPECT_TRUE(WaitForLast("picked.txt", 0x0000FFFFu, true));  // no command yet
  EXPECT_EQ(PixelOf(Shot("colour-drag.png"), again[0] + 63, again[1] + 71).r, 255);  // the panel stays open
  X("mouseup 1");
  EXPECT_TRUE(WaitForLast("picked.txt", 0x0000FF81u, true));

  // The "Custom " cell opens the program's own "Colors" dialog with the
  // colour; OK sends the command again with the colour and the transparency.
  std::filesystem::remove(dir_ / "panel.txt");
  std::filesystem::remove(dir_ / "picked.txt");
  X("mousemove " + std::to_string(bx + bw - 4) + " " + std::to_string(by + bh / 2) + " click 1");
  const std::vector<int> third = WaitFor("panel.txt");
  ASSERT_EQ(third.size(), 2u);
  X("mousemove " + std::to_string(third[0] + 46) + " " + std::to_string(third[1] + 106) + " click 1");
  std::string dialog;
  ASSERT_TRUE(Until([&] {
    dialog.clear();
    testsupport::run("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " --name '^Colors$' | head -1",
                     &dialog);
    return !dialog.empty();
  })) << "no Colors dialog";
  dialog = dialog.substr(0, dialog.find('\n'));
  EXPECT_TRUE(wholeprogram::Handled(dialog));
  Shot("more-colours-from-tool-bar.png");
  X("key --window " + dialog + " Return");
  EXPECT_TRUE(WaitForLast("picked.txt", 0x0000FF81u, true));
}

}  // namespace
