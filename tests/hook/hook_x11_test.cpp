// The hook library against real input: xdotool drives the virtual display's
// test pointer and keyboard, the library reports through the recorder's
// receiver, and the receiver's messages are checked.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hang.h"
#include "hook/cursor_id.h"
#include "hook/tarnhook.h"
#include "platform/app_folder.h"
#include "platform/clock.h"
#include "platform/x11/hot_keys.h"
#include "recorder/hook_binding.h"
#include "recorder/hook_receiver.h"
#include "test_support.h"

// Last: Xlib's macros (None, Bool) clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

using namespace std::chrono_literals;
using Posted = testsupport::RecordingMessages::Posted;

namespace {

constexpr platform::WindowHandle kMainWindow = 0x4D41494E;

bool have_display() { return std::getenv("DISPLAY") != nullptr; }

int count_entries(const char* dir) {
  int n = 0;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// The cursor id of whatever cursor the display shows now, as a client of our
// own sees it.
uint32_t shown_cursor_id(Display* d) {
  XFixesCursorImage* img = XFixesGetCursorImage(d);
  if (!img) return 0;
  const uint32_t id = rn_cursor_content_id(img->width, img->height, img->xhot, img->yhot, img->pixels);
  XFree(img);
  return id;
}

class HookX11 : public testing::Test {
 protected:
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no X display";
    ORV_REQUIRE_TOOL("xdotool");
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    window_ = make_window(100, 100, 200, 200);
    XSelectInput(display_, window_, ButtonPressMask | ButtonReleaseMask);
    XSync(display_, False);
    receiver_ = std::make_unique<HookMessageReceiver>(kMainWindow);
    ASSERT_NE(receiver_->window(), 0ul);
    platform::set_app_folder(TARNHOOK_DIR);
    ASSERT_EQ(LoadHookLibrary(receiver_->window()), 6);
    ASSERT_NE(hook_input_info(), nullptr);
  }

  void TearDown() override {
    UnloadHookLibrary();
    receiver_.reset();
    if (display_) XCloseDisplay(display_);
  }

  Window make_window(int x, int y, unsigned w, unsigned h, Window parent = 0) {
    Window win = XCreateSimpleWindow(display_, parent ? parent : DefaultRootWindow(display_), x, y, w, h, 0, 0,
                                     WhitePixel(display_, DefaultScreen(display_)));
    // Without a window manager nothing moves it; keep it where we put it.
    XSetWindowAttributes a;
    a.override_redirect = True;
    if (!parent) XChangeWindowAttributes(display_, win, CWOverrideRedirect, &a);
    XMapRaised(display_, win);
    XSync(display_, False);
    return win;
  }

  void xdo(const std::string& args) { ASSERT_EQ(testsupport::run("xdotool " + args), 0) << args; }

  // Polls until the condition holds; false once only a hang could still be
  // keeping it (see testsupport::kHang).
  static bool until(const std::function<bool()>& condition) {
    for (auto end = std::chrono::steady_clock::now() + testsupport::kHang; std::chrono::steady_clock::now() < end;) {
      if (condition()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return condition();
  }

  // Waits until `done` holds for the messages since `from`; then a key is
  // pressed, which reports: once its message is in, everything the input
  // before it made has come, so a message that should not exist would be
  // among those returned (the key's own is left out).
  std::vector<Posted> collect(size_t from, const std::function<bool(const std::vector<Posted>&)>& done) {
    EXPECT_TRUE(until([&] { return done(since(from)); })) << "the expected messages never came";
    const size_t mark = messages_.posted().size();
    xdo("key a");
    EXPECT_TRUE(until([&] { return count_of(since(mark), WM_HOOK_KEY_EVENT) >= 1; })) << "the closing key never came";
    std::vector<Posted> got = since(from);
    for (size_t i = mark - std::min(mark, from); i < got.size(); ++i)
      if (got[i].msg == WM_HOOK_KEY_EVENT) {
        got.erase(got.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    return got;
  }

  std::vector<Posted> since(size_t from) {
    auto all = messages_.posted();
    return std::vector<Posted>(all.begin() + std::min(from, all.size()), all.end());
  }

  static size_t count_of(const std::vector<Posted>& v, uint32_t msg) {
    size_t n = 0;
    for (const auto& p : v) n += p.msg == msg;
    return n;
  }

  // Runs the actions followed by a key press that reports, and returns every
  // message up to and including that one. The key press comes last, so its
  // message proves everything before it was seen.
  std::vector<Posted> with_sentinel(const std::string& actions) {
    const size_t from = messages_.posted().size();
    xdo(actions + " key a");
    EXPECT_TRUE(until([&] { return count_of(since(from), WM_HOOK_KEY_EVENT) >= 1; })) << "the closing key never came";
    return since(from);
  }

  HookInputInfo info() {
    HookInputInfo i{};
    EXPECT_TRUE(read_hook_input_info(&i));
    return i;
  }

  // Server times of the releases our window received.
  std::vector<Time> drain_release_times() {
    std::vector<Time> times;
    XSync(display_, False);
    while (XPending(display_)) {
      XEvent ev;
      XNextEvent(display_, &ev);
      if (ev.type == ButtonRelease) times.push_back(ev.xbutton.time);
    }
    return times;
  }

  testsupport::RecordingMessages messages_;
  Display* display_ = nullptr;
  Window window_ = 0;
  std::unique_ptr<HookMessageReceiver> receiver_;
};

TEST_F(HookX11, LeftAndRightReleasesPostMouseEventsWithTickAndPosition) {
  for (int button : {1, 3}) {
    SCOPED_TRACE(button);
    std::this_thread::sleep_for(20ms);  // clear of the throttle
    const HookInputInfo before = info();
    const uint32_t t0 = platform::GetTickCount();
    const size_t from = messages_.posted().size();
    xdo("mousemove 150 170 click " + std::to_string(button));
    auto got = collect(from, [](const std::vector<Posted>& v) { return !v.empty(); });
    const uint32_t t1 = platform::GetTickCount();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].target, kMainWindow);
    EXPECT_EQ(got[0].msg, WM_HOOK_MOUSE_EVENT);
    EXPECT_EQ(got[0].wparam, RN_KIND_CLIENT);
    const HookInputInfo after = info();
    EXPECT_EQ(static_cast<uint32_t>(got[0].lparam), after.event_tick);
    EXPECT_EQ(after.event_count, before.event_count + 1);
    EXPECT_EQ(after.event_kind, RN_KIND_CLIENT);
    EXPECT_EQ(after.event_x, 150);
    EXPECT_EQ(after.event_y, 170);
    EXPECT_EQ(after.event_cursor, shown_cursor_id(display_));
    EXPECT_NE(after.event_cursor, 0u);
    // On the program's clock: not after it arrived, hardly before it was made.
    EXPECT_LE(static_cast<int32_t>(after.event_tick - t1), 0);
    EXPECT_LE(static_cast<int32_t>(t0 - after.event_tick), 20);
  }
}

TEST_F(HookX11, PressesMovesMiddleButtonAndWheelPostNothing) {
  std::this_thread::sleep_for(20ms);
  const HookInputInfo before = info();
  auto got = with_sentinel("mousemove 120 120 click 2 click 4 click 5 click 6 click 7 mousedown 1 mousemove 180 180");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, WM_HOOK_KEY_EVENT);
  EXPECT_EQ(info().event_count, before.event_count);
  xdo("mouseup 1");
}

TEST_F(HookX11, ReleasesLessThanTenMillisecondsApartAreBothCountedAndOnlyTheFirstPosted) {
  xdo("mousemove 150 150");
  drain_release_times();
  // The pairs are sent 8 ms apart; how far apart the server takes them
  // varies, more so on a loaded machine, so pairs are sent until one comes
  // 9 ms apart by the server's clock.
  bool saw_nine = false;
  const auto give_up = std::chrono::steady_clock::now() + testsupport::kHang;
  for (int attempt = 0; !saw_nine && std::chrono::steady_clock::now() < give_up; ++attempt) {
    std::this_thread::sleep_for(40ms);
    const HookInputInfo before = info();
    const size_t from = messages_.posted().size();
    const char* pause = attempt % 2 ? "0.0085" : "0.008";
    xdo(std::string("mousedown 1 mouseup 1 sleep ") + pause + " mousedown 1 mouseup 1");
    auto got = collect(from, [](const std::vector<Posted>& v) { return !v.empty(); });
    const auto times = drain_release_times();
    ASSERT_EQ(times.size(), 2u);
    const Time gap = times[1] - times[0];
    SCOPED_TRACE(testing::Message() << "server gap " << gap << " ms");
    EXPECT_EQ(info().event_count, before.event_count + 2);
    if (gap < 10) {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].msg, WM_HOOK_MOUSE_EVENT);
      EXPECT_EQ(static_cast<uint32_t>(got[0].lparam), info().last_event_tick - static_cast<uint32_t>(gap));
      saw_nine |= gap == 9;
    }
  }
  EXPECT_TRUE(saw_nine) << "no pair of releases came exactly 9 ms apart";

  // Well apart: both posted.
  std::this_thread::sleep_for(40ms);
  const size_t from = messages_.posted().size();
  xdo("click 1 sleep 0.04 click 1");
  auto got = collect(from, [](const std::vector<Posted>& v) { return v.size() >= 2; });
  ASSERT_EQ(got.size(), 2u);
  EXPECT_GE(static_cast<uint32_t>(got[1].lparam - got[0].lparam), 30u);
}

TEST_F(HookX11, ModifierAndFunctionKeysAlonePostNothingOtherKeysPostTheCursor) {
  xdo("mousemove 150 150");
  auto got = with_sentinel(
      "key Shift_L Shift_R Control_L Control_R Alt_L Alt_R F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, WM_HOOK_KEY_EVENT);
  EXPECT_EQ(got[0].wparam, shown_cursor_id(display_));

  // Ctrl+C: one report, for the C. Keys do not touch the mouse record.
  const HookInputInfo before = info();
  const uint32_t t0 = platform::GetTickCount();
  const size_t from = messages_.posted().size();
  xdo("key ctrl+c");
  got = collect(from, [](const std::vector<Posted>& v) { return !v.empty(); });
  const uint32_t t1 = platform::GetTickCount();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, WM_HOOK_KEY_EVENT);
  EXPECT_LE(static_cast<int32_t>(static_cast<uint32_t>(got[0].lparam) - t1), 0);
  EXPECT_LE(static_cast<int32_t>(t0 - static_cast<uint32_t>(got[0].lparam)), 20);
  const HookInputInfo after = info();
  EXPECT_EQ(after.event_count, before.event_count);
  EXPECT_EQ(after.event_tick, before.event_tick);
}

// The recorder's own hot key (held by a grab, as the main window holds it)
// never reaches the recording; the same key alone or with other modifiers does.
TEST_F(HookX11, TheRecordingHotKeyIsLeftOut) {
  platform::X11HotKeys hot_keys;
  ASSERT_TRUE(hot_keys.ok());
  ASSERT_EQ(hot_keys.Register(759, 2, 'S'), 0);  // Alt+S
  SetHookSkippedKeys(hot_keys.GrabbedKeys());
  ASSERT_EQ(LoadHookLibrary(receiver_->window()), 6);
  xdo("mousemove 150 150");
  auto got = with_sentinel("key alt+s alt+s");
  EXPECT_EQ(count_of(got, WM_HOOK_KEY_EVENT), 1u);  // the sentinel's
  got = with_sentinel("key s ctrl+s");
  EXPECT_EQ(count_of(got, WM_HOOK_KEY_EVENT), 3u);
  SetHookSkippedKeys({});
}

TEST_F(HookX11, AHeldKeyPostsOncePerRepeatAndItsReleaseNothing) {
  const size_t from = messages_.posted().size();
  xdo("keydown b sleep 1.2 keyup b");
  auto got = collect(from, [](const std::vector<Posted>& v) { return !v.empty(); });
  // The server repeats after its delay (660 ms by default) at its rate.
  EXPECT_GE(got.size(), 3u);
  for (const auto& p : got) EXPECT_EQ(p.msg, WM_HOOK_KEY_EVENT);
  for (size_t i = 1; i < got.size(); ++i) EXPECT_GT(static_cast<uint32_t>(got[i].lparam - got[i - 1].lparam), 0u);
}

TEST_F(HookX11, ReleaseOverAWindowFrameIsKindTenAndOverItsClientKindEleven) {
  // A window manager's frame: a top-level window holding the client window,
  // which carries WM_STATE.
  Window frame = make_window(400, 100, 300, 300);
  Window client = make_window(10, 30, 280, 260, frame);
  const Atom wm_state = XInternAtom(display_, "WM_STATE", False);
  const long state[2] = {1, 0};
  XChangeProperty(display_, client, wm_state, wm_state, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(state), 2);
  XSync(display_, False);

  const struct {
    int x, y;
    uintptr_t kind;
  } cases[] = {{405, 110, RN_KIND_NONCLIENT}, {550, 115, RN_KIND_NONCLIENT}, {550, 250, RN_KIND_CLIENT},
               {150, 150, RN_KIND_CLIENT} /* a window without a frame */, {900, 900, RN_KIND_CLIENT} /* desktop */};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    std::this_thread::sleep_for(20ms);
    const size_t from = messages_.posted().size();
    xdo("mousemove " + std::to_string(c.x) + " " + std::to_string(c.y) + " click 1");
    auto got = collect(from, [](const std::vector<Posted>& v) { return !v.empty(); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wparam, c.kind);
    EXPECT_EQ(info().event_kind, c.kind);
  }
  XDestroyWindow(display_, frame);
}

TEST_F(HookX11, ReleaseWithTheCursorHiddenStoresKindFourButPostsTheRelease) {
  Pixmap empty = XCreatePixmap(display_, window_, 8, 8, 1);
  GC gc = XCreateGC(display_, empty, 0, nullptr);
  XFillRectangle(display_, empty, gc, 0, 0, 8, 8);
  XColor black{};
  Cursor invisible = XCreatePixmapCursor(display_, empty, empty, &black, &black, 0, 0);
  XDefineCursor(display_, window_, invisible);
  XSync(display_, False);

  std::this_thread::sleep_for(20ms);
  const size_t from = messages_.posted().size();
  xdo("mousemove 140 140 click 1");
  auto got = collect(from, [](const std::vector<Posted>& v) { return !v.empty(); });
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wparam, RN_KIND_CLIENT);
  EXPECT_EQ(info().event_kind, RN_KIND_HIDDEN);

  XUndefineCursor(display_, window_);
  XFreeCursor(display_, invisible);
  XFreeGC(display_, gc);
  XFreePixmap(display_, empty);
  XSync(display_, False);
}

TEST_F(HookX11, OneCursorShapeIsOneIdWhicheverClientMadeIt) {
  // Two clients, each with its own I-beam cursor object, and an arrow.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  Window a = make_window(400, 500, 100, 100);
  Window b = XCreateSimpleWindow(other, DefaultRootWindow(other), 600, 500, 100, 100, 0, 0, 0);
  XSetWindowAttributes attrs;
  attrs.override_redirect = True;
  XChangeWindowAttributes(other, b, CWOverrideRedirect, &attrs);
  XMapRaised(other, b);
  Window c = make_window(800, 500, 100, 100);
  XDefineCursor(display_, a, XCreateFontCursor(display_, XC_xterm));
  XDefineCursor(other, b, XCreateFontCursor(other, XC_xterm));
  XDefineCursor(display_, c, XCreateFontCursor(display_, XC_left_ptr));
  XSync(other, False);
  XSync(display_, False);

  std::vector<uintptr_t> ids;
  for (int x : {450, 650, 850}) {
    const size_t from = messages_.posted().size();
    xdo("mousemove " + std::to_string(x) + " 550 key a");
    auto got = collect(from, [](const std::vector<Posted>& v) { return !v.empty(); });
    ASSERT_EQ(got.size(), 1u);
    ids.push_back(got[0].wparam);
  }
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_NE(ids[0], ids[2]);
  EXPECT_NE(ids[0], 0u);
  XCloseDisplay(other);
  XDestroyWindow(display_, a);
  XDestroyWindow(display_, c);
}

TEST(HookLifecycle, RemoveBeforeInstallIsHarmlessAndRemoveStopsEverything) {
  if (!have_display()) GTEST_SKIP() << "no X display";
  ORV_REQUIRE_TOOL("xdotool");
  testsupport::RecordingMessages messages;
  HookMessageReceiver receiver(kMainWindow);
  ASSERT_NE(receiver.window(), 0ul);
  const std::string path = std::string(TARNHOOK_DIR) + "/libtarnhook.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto install = reinterpret_cast<RnInstallHookFn>(dlsym(lib, "RnInstallHook"));
  auto remove = reinterpret_cast<RnRemoveHookFn>(dlsym(lib, "RnRemoveHook"));
  auto get_info = reinterpret_cast<RnGetInputInfoFn>(dlsym(lib, "RnGetInputInfo"));
  ASSERT_TRUE(install && remove && get_info);
  for (const char* name : {"RnGetWnd", "RnGetCursor", "RnGetCriticalSection"}) {
    auto fn = reinterpret_cast<int (*)()>(dlsym(lib, name));
    ASSERT_NE(fn, nullptr) << name;
    EXPECT_EQ(fn(), 0) << name;
  }

  EXPECT_EQ(remove(), 0);
  EXPECT_EQ(remove(), 0);
  const int threads = count_entries("/proc/self/task");
  const int fds = count_entries("/proc/self/fd");

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(install(receiver.window()), 1);
    // A second install while hooked only moves the target: no second report.
    ASSERT_EQ(install(receiver.window()), 1);
    std::this_thread::sleep_for(20ms);
    const size_t from = messages.posted().size();
    // The key's report comes after the click's: then both have come, and
    // nothing else.
    ASSERT_EQ(testsupport::run("xdotool mousemove 300 300 click 1 key a"), 0);
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kHang;
    auto key_seen = [&] {
      const auto all = messages.posted();
      for (size_t i = from; i < all.size(); ++i)
        if (all[i].msg == WM_HOOK_KEY_EVENT) return true;
      return false;
    };
    while (!key_seen() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(messages.posted().size(), from + 2);
    EXPECT_EQ(remove(), 0);
    EXPECT_EQ(count_entries("/proc/self/task"), threads);
    EXPECT_EQ(count_entries("/proc/self/fd"), fds);
  }
  // Unhooked: input reaches nobody.
  const size_t from = messages.posted().size();
  ASSERT_EQ(testsupport::run("xdotool click 1 key a"), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(messages.posted().size(), from);
  dlclose(lib);
}

TEST(HookLifecycle, InstallWithoutADisplayFails) {
  const char* saved = std::getenv("DISPLAY");
  const std::string keep = saved ? saved : "";
  setenv("DISPLAY", ":12345", 1);
  const std::string path = std::string(TARNHOOK_DIR) + "/libtarnhook.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr);
  auto install = reinterpret_cast<RnInstallHookFn>(dlsym(lib, "RnInstallHook"));
  auto remove = reinterpret_cast<RnRemoveHookFn>(dlsym(lib, "RnRemoveHook"));
  EXPECT_EQ(install(42), 0);
  EXPECT_EQ(remove(), 0);
  dlclose(lib);
  if (saved) setenv("DISPLAY", keep.c_str(), 1);
}

}  // namespace
