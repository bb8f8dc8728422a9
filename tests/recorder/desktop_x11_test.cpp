// The desktop as the capture set-up sees it, on a virtual display: the
// application window under a point (through a manager's frame, looking
// through override-redirect windows), its caption and frame rectangle, and
// global hot keys that fire on their own combination only, whatever lock
// key is on. Keys are typed by xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "hang.h"
#include "platform/x11/hot_keys.h"
#include "platform/x11/window_tree.h"
#include "test_support.h"
#include "x11_painter.h"

// after gtest, whose names Xlib's macros would spoil
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// A window as a window manager leaves it: a frame with a title band and the
// client inside, marked with WM_STATE and named.
class ManagedWindow {
 public:
  ManagedWindow(int x, int y, int w, int h, const char* utf8_name) {
    d_ = XOpenDisplay(nullptr);
    if (!d_) return;
    const Window root = DefaultRootWindow(d_);
    frame_ = XCreateSimpleWindow(d_, root, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0, 0x808080);
    client_ = XCreateSimpleWindow(d_, frame_, 0, 20, static_cast<unsigned>(w), static_cast<unsigned>(h - 20), 0, 0,
                                  0xffffff);
    const Atom wm_state = XInternAtom(d_, "WM_STATE", False);
    long state[2] = {1, 0};
    XChangeProperty(d_, client_, wm_state, wm_state, 32, PropModeReplace, reinterpret_cast<unsigned char*>(state), 2);
    XChangeProperty(d_, client_, XInternAtom(d_, "_NET_WM_NAME", False), XInternAtom(d_, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8_name),
                    static_cast<int>(std::strlen(utf8_name)));
    XMapWindow(d_, client_);
    XMapRaised(d_, frame_);
    XSync(d_, False);
  }
  ~ManagedWindow() {
    if (!d_) return;
    if (frame_) XDestroyWindow(d_, frame_);
    XCloseDisplay(d_);
  }
  void Destroy() {
    XDestroyWindow(d_, frame_);
    XSync(d_, False);
    frame_ = 0;
  }
  bool ok() const { return d_ != nullptr; }
  unsigned long client() const { return client_; }

 private:
  Display* d_ = nullptr;
  Window frame_ = 0, client_ = 0;
};

class Desktop : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  }
};

TEST_F(Desktop, TheClientUnderAPointWithItsFrameAndCaption) {
  platform::X11WindowTree tree;
  ASSERT_TRUE(tree.ok());
  ManagedWindow lower(100, 100, 300, 200, "lower");
  ManagedWindow upper(250, 150, 300, 200, "Pick me \xE2\x9C\x93");
  ASSERT_TRUE(lower.ok() && upper.ok());
  // Where the two overlap the upper one is found, its client, not its frame.
  EXPECT_EQ(tree.WindowAt(300, 200), upper.client());
  EXPECT_EQ(tree.WindowAt(120, 120), lower.client());
  EXPECT_EQ(tree.Caption(upper.client()), "Pick me \xE2\x9C\x93");
  platform::Rect r;
  ASSERT_TRUE(tree.FrameRect(upper.client(), &r));
  EXPECT_EQ(r, (platform::Rect{250, 150, 550, 350}));  // with the title band
  // An override-redirect window (a menu, the picker's frame) is looked through.
  testsupport::X11Painter popup(280, 180, 40, 40);
  ASSERT_TRUE(popup.ok());
  EXPECT_EQ(tree.WindowAt(290, 190), upper.client());
  // A window that went away: no answer, no error.
  const unsigned long gone = upper.client();
  upper.Destroy();
  EXPECT_FALSE(tree.Exists(gone));
  EXPECT_FALSE(tree.FrameRect(gone, &r));
  EXPECT_EQ(tree.Caption(gone), "");
  EXPECT_EQ(tree.WindowAt(300, 200), lower.client());
  EXPECT_TRUE(tree.Exists(lower.client()));
}

TEST_F(Desktop, AHotKeyFiresOnItsCombinationOnly) {
  ORV_REQUIRE_TOOL("xdotool");
  platform::X11HotKeys keys;
  ASSERT_TRUE(keys.ok());
  // Uncommon combinations, so another client of the display holds none.
  ASSERT_EQ(keys.Register(759, 7, 120), 0);  // Ctrl+Shift+Alt+F9
  ASSERT_EQ(keys.Register(758, 3, 'K'), 0);  // Ctrl+Alt+K
  auto pressed = [&](const std::string& combo) {
    testsupport::run("xdotool key --clearmodifiers " + combo);
    std::vector<int> ids;
    // Wait for the event of the key itself; a key that fires nothing is
    // checked after a round trip with a marker key that does fire.
    testsupport::run("xdotool key ctrl+alt+k");
    for (auto end = std::chrono::steady_clock::now() + testsupport::kHang; std::chrono::steady_clock::now() < end;) {
      for (int id : keys.ReadPressed()) ids.push_back(id);
      if (!ids.empty() && ids.back() == 758) break;
      std::this_thread::sleep_for(20ms);
    }
    if (!ids.empty() && ids.back() == 758) ids.pop_back();
    return ids;
  };
  EXPECT_EQ(pressed("ctrl+shift+alt+F9"), std::vector<int>{759});
  EXPECT_TRUE(pressed("F9").empty());
  EXPECT_TRUE(pressed("ctrl+alt+F9").empty());
  EXPECT_TRUE(pressed("ctrl+shift+alt+F10").empty());
  // With Caps Lock on the key still fires.
  testsupport::run("xdotool key Caps_Lock");
  EXPECT_EQ(pressed("ctrl+shift+alt+F9"), std::vector<int>{759});
  testsupport::run("xdotool key Caps_Lock");

  // A second client cannot take it: BadAccess.
  platform::X11HotKeys other;
  EXPECT_EQ(other.Register(1, 7, 120), platform::X11HotKeys::kBadAccess);
  // Released, it is free again.
  keys.Unregister(759);
  EXPECT_EQ(other.Register(1, 7, 120), 0);
  EXPECT_EQ(keys.Register(2, 7, 37), -1);  // no such key in the table
}

}  // namespace
