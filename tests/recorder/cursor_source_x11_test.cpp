// The XFixes cursor source against a virtual display: cursors made by test
// clients, the pointer moved by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "hang.h"
#include "hook/cursor_id.h"
#include "movie/mouse_track.h"
#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "platform/clock.h"
#include "recorder/cursor_source.h"
#include "recorder/hook_binding.h"
#include "recorder/hook_input.h"
#include "recorder/hook_receiver.h"
#include "test_support.h"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

namespace {

std::vector<track_point> recorded_points(const mouse_track& track) {
  ConstTrackLock held(&track.record);
  return {held->points.begin(), held->points.end()};
}

class CursorSourceX11 : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    d_ = XOpenDisplay(nullptr);
    ASSERT_NE(d_, nullptr);
  }
  void TearDown() override {
    if (d_) XCloseDisplay(d_);
  }

  Window window(Display* d, int x, int y, Cursor cursor) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, 100, 100, 0, 0, 0);
    XSetWindowAttributes a;
    a.override_redirect = True;
    a.cursor = cursor;
    XChangeWindowAttributes(d, w, CWOverrideRedirect | CWCursor, &a);
    XMapRaised(d, w);
    XSync(d, False);
    return w;
  }

  void point_at(int x, int y) {
    XWarpPointer(d_, None, DefaultRootWindow(d_), 0, 0, 0, 0, x, y);
    XSync(d_, False);
  }

  // The cursor the display shows, as a client of our own reads it.
  struct Seen {
    uint32_t id;
    int w, h, hx, hy;
    std::vector<uint32_t> argb;
  };
  Seen seen() {
    XFixesCursorImage* img = XFixesGetCursorImage(d_);
    Seen s{rn_cursor_content_id(img->width, img->height, img->xhot, img->yhot, img->pixels), img->width,
           img->height, img->xhot, img->yhot, {}};
    for (int i = 0; i < img->width * img->height; ++i) s.argb.push_back(static_cast<uint32_t>(img->pixels[i]));
    XFree(img);
    return s;
  }

  Display* d_ = nullptr;
};

TEST_F(CursorSourceX11, TheShapeShownIsReadRegisteredAndNamedByContent) {
  CursorSource source;
  ASSERT_TRUE(source.available());
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);

  // A named text cursor, an unnamed arrow, and another client's text cursor.
  Cursor text = XCreateFontCursor(d_, XC_xterm);
  XFixesSetCursorName(d_, text, "xterm");
  window(d_, 100, 100, text);
  window(d_, 300, 100, XCreateFontCursor(d_, XC_left_ptr));
  window(other, 500, 100, XCreateFontCursor(other, XC_xterm));

  point_at(150, 130);
  int x = 0, y = 0;
  const CursorHandle a = source.current(&x, &y);
  ASSERT_TRUE(a);
  const Seen s = seen();
  EXPECT_EQ(a->id, s.id);
  EXPECT_EQ(a->width, s.w);
  EXPECT_EQ(a->height, s.h);
  EXPECT_EQ(a->hot_x, s.hx);
  EXPECT_EQ(a->hot_y, s.hy);
  EXPECT_EQ(a->argb, s.argb);
  EXPECT_TRUE(a->ibeam);
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 130);
  EXPECT_EQ(find_cursor(a->id), a);
  ASSERT_TRUE(source.position(&x, &y));
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 130);

  point_at(350, 150);
  const CursorHandle b = source.current();
  ASSERT_TRUE(b);
  EXPECT_NE(b->id, a->id);
  EXPECT_FALSE(b->ibeam);

  // The other client's cursor object is the same shape: the same handle.
  point_at(550, 150);
  EXPECT_EQ(source.current(), a);

  // Reported ids: known shapes from the registry whatever is shown now, an
  // unknown id as the shape shown now, no id as no cursor.
  point_at(350, 150);
  EXPECT_EQ(source.resolve(a->id), a);
  EXPECT_EQ(source.resolve(0x5EED), b);
  EXPECT_EQ(source.resolve(0), nullptr);
  XCloseDisplay(other);
}

TEST_F(CursorSourceX11, ACursorRecreatedOverAndOverIsOneTableEntry) {
  CursorSource source;
  ASSERT_TRUE(source.available());
  Window w = window(d_, 700, 300, None);
  mouse_track track;
  point_at(750, 350);
  for (int i = 0; i < 80; ++i) {
    // A client that makes a fresh cursor object each time it shows it.
    Cursor c = XCreateFontCursor(d_, i % 2 ? XC_hand2 : XC_crosshair);
    XDefineCursor(d_, w, c);
    XSync(d_, False);
    track.add_point(source.current(), 750, 350, 11, 1000 + 100 * i);
    XFreeCursor(d_, c);
  }
  // The arrow of the fresh track, the hand and the cross.
  TrackLock t(&track.record);
  EXPECT_EQ(t->cursor_count, 3);
  EXPECT_EQ(t->points.size(), 80u);
  for (const auto& p : t->points) EXPECT_EQ(p.cursor, 1 + (p.time_ms / 100) % 2);
}

// The recording road in small: the hook reports through the receiver, the
// "main window" turns each report into an input event for the track, and a
// "capture thread" adds the pointer at every grab, every 20 ms.
class Recording final : public platform::MessageService {
 public:
  explicit Recording(CursorSource& cursors) : cursors_(cursors) {
    previous_ = platform::set_message_service(this);
    grabber_ = std::thread([this] {
      while (!stop_) {
        int x = 0, y = 0;
        if (cursors_.position(&x, &y)) {
          CursorHandle current;
          {
            std::lock_guard g(lock_);
            current = movie.track.current();
          }
          movie.track.add_point(current, x, y, TRACK_MOVE, platform::GetTickCount());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  ~Recording() override {
    stop();
    platform::set_message_service(previous_);
  }
  void stop() {
    stop_ = true;
    if (grabber_.joinable()) grabber_.join();
  }

  int message_box(const std::string&, unsigned) override { return platform::IDOK; }
  void log_line(const std::string&) override {}
  bool post_message(platform::WindowHandle, uint32_t msg, uintptr_t wparam, intptr_t lparam) override {
    InputEvent ev;
    if (!input_event_from_message(msg, wparam, lparam, cursors_, &ev)) return true;
    {
      // The movie's current cursor is also read by the grabs.
      std::lock_guard g(lock_);
      movie.record_input_event(ev.cursor, ev.x, ev.y, ev.kind, ev.tick);
    }
    ++reports;
    return true;
  }

  vistrel movie;
  std::atomic<int> reports{0};

 private:
  CursorSource& cursors_;
  std::mutex lock_;
  std::atomic<bool> stop_{false};
  std::thread grabber_;
  platform::MessageService* previous_;
};

TEST_F(CursorSourceX11, PointerPositionsCursorImagesAndClicksLandInTheMouseTrack) {
  ORV_REQUIRE_TOOL("xdotool");
  Cursor text = XCreateFontCursor(d_, XC_xterm);
  XFixesSetCursorName(d_, text, "xterm");
  window(d_, 100, 600, text);
  window(d_, 300, 600, XCreateFontCursor(d_, XC_left_ptr));
  point_at(150, 650);
  const Seen ibeam = seen();
  point_at(350, 650);
  const Seen arrow = seen();
  point_at(20, 20);

  CursorSource cursors;
  ASSERT_TRUE(cursors.available());
  const uint32_t start = platform::GetTickCount();
  Recording rec(cursors);
  HookMessageReceiver receiver(1);
  platform::set_app_folder(TARNHOOK_DIR);
  ASSERT_EQ(LoadHookLibrary(receiver.window()), 6);
  ASSERT_EQ(testsupport::run("xdotool sleep 0.1 mousemove 150 650 sleep 0.1 click 1 sleep 0.1 mousemove 350 650 "
                             "sleep 0.1 key x sleep 0.6 click 1 sleep 0.15 click 1 sleep 0.1 mousemove 360 660"),
            0);
  // Every report in, and a grab has found the pointer at its last place.
  auto at_last_place = [&] {
    for (const track_point& p : recorded_points(rec.movie.track))
      if (p.kind == TRACK_MOVE && p.x == 360 && p.y == 660) return true;
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + testsupport::kHang;
  while ((rec.reports < 4 || !at_last_place()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  rec.stop();
  const uint32_t end = platform::GetTickCount();
  UnloadHookLibrary();
  ASSERT_EQ(rec.reports, 4);

  mouse_track& t = rec.movie.track;
  {
    TrackLock r(&t.record);
    // The standard arrow, the text cursor met at the click, the arrow met at
    // the key press, each with the picture the display showed.
    ASSERT_EQ(r->cursor_count, 3);
    EXPECT_EQ(r->cursors[1].ibeam, 1u);
    EXPECT_EQ(r->cursors[1].cursor_copy->argb, ibeam.argb);
    EXPECT_EQ(r->cursors[1].hot_x, ibeam.hx);
    EXPECT_EQ(r->cursors[1].hot_y, ibeam.hy);
    EXPECT_EQ(r->cursors[2].ibeam, 0u);
    EXPECT_EQ(r->cursors[2].cursor_copy->argb, arrow.argb);
  }

  // A pointer at rest is recorded at most every 50 ms.
  const track_point* prev = nullptr;
  for (const track_point& p : recorded_points(t)) {
    EXPECT_LE(static_cast<int32_t>(start - p.time_ms), 20);
    EXPECT_LE(static_cast<int32_t>(p.time_ms - end), 0);
    if (prev && p.kind == TRACK_MOVE && prev->kind == TRACK_MOVE && p.x == prev->x && p.y == prev->y &&
        p.cursor == prev->cursor) {
      EXPECT_GE(p.time_ms - prev->time_ms, 50u);
    }
    prev = &p;
  }

  t.classify_clicks(500);
  std::vector<track_point> events;
  bool moved_to_last = false;
  for (const track_point& p : recorded_points(t)) {
    if (p.kind != TRACK_MOVE)
      events.push_back(p);
    else
      moved_to_last |= p.x == 360 && p.y == 660;
  }
  EXPECT_TRUE(moved_to_last);
  ASSERT_EQ(events.size(), 3u);
  // The click in the text window, the key press and the double click in the
  // other window (its first release more than the double-click time after
  // the single click), each with the cursor shown there.
  EXPECT_EQ(events[0].kind, TRACK_CLICK);
  EXPECT_EQ(events[0].x, 150);
  EXPECT_EQ(events[0].y, 650);
  EXPECT_EQ(events[0].cursor, 1);
  EXPECT_EQ(events[1].kind, TRACK_KEY);
  EXPECT_EQ(events[1].x, 350);
  EXPECT_EQ(events[1].cursor, 2);
  EXPECT_EQ(events[2].kind, TRACK_DOUBLE_CLICK);
  EXPECT_EQ(events[2].x, 350);
  EXPECT_EQ(events[2].y, 650);
  EXPECT_EQ(events[2].cursor, 2);
  EXPECT_LT(events[0].time_ms, events[1].time_ms);
  EXPECT_LT(events[1].time_ms, events[2].time_ms);
}

}  // namespace
