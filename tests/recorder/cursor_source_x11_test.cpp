// The XFixes cursor source against a virtual display: cursors made by test
// clients, the pointer moved by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "hook/cursor_id.h"
#include "movie/mouse_track.h"
#include "recorder/cursor_source.h"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>

namespace {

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
  EXPECT_EQ(track.cursor_count, 3);
  EXPECT_EQ(track.points.size(), 80u);
  for (const auto& p : track.points) EXPECT_EQ(p.cursor, 1 + (p.time_ms / 100) % 2);
}

}  // namespace
