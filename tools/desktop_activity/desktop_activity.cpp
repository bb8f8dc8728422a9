#include "desktop_activity.h"

#include <algorithm>
#include <cstring>

#include <X11/Xlib.h>

namespace activity {

namespace {

// Places (pixels) of the scene on a 1920 x 1080 screen; smaller screens
// scale the places down.
struct Box {
  int x, y, w, h;
};
constexpr Box kEditor{60, 60, 900, 560};
constexpr Box kPane{1020, 80, 820, 620};
constexpr int kTitle = 24;
constexpr int kCellW = 9, kCellH = 18;
constexpr Box kWindow{0, 0, 360, 240};  // the dragged window's size
constexpr int kDragTop = 720;

GC gc_of(void* p) { return static_cast<GC>(p); }

uint32_t hash(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352d;
  v ^= v >> 15;
  v *= 0x846ca68b;
  v ^= v >> 16;
  return v;
}

// The typed text: words of 2 to 9 letters and spaces, the same every run.
char typed_char(uint64_t n) {
  // a word boundary every few characters, decided by the position's hash
  const uint32_t h = hash(static_cast<uint32_t>(n) * 2654435761u);
  if (n % 7 == 6 || h % 11 == 0) return ' ';
  return static_cast<char>('a' + h % 26);
}

// A letter of strokes: a few bars inside its cell, chosen by the letter.
void draw_glyph(Display* d, Drawable to, GC gc, int x, int y, char c) {
  if (c == ' ') return;
  const uint32_t h = hash(static_cast<uint32_t>(c) * 977u + 13u);
  XRectangle bars[5];
  int n = 0;
  bars[n++] = {static_cast<short>(x + 1), static_cast<short>(y + 4), 2, 10};  // stem
  if (h & 1) bars[n++] = {static_cast<short>(x + 1), static_cast<short>(y + 4), 6, 2};
  if (h & 2) bars[n++] = {static_cast<short>(x + 1), static_cast<short>(y + 8), 6, 2};
  if (h & 4) bars[n++] = {static_cast<short>(x + 1), static_cast<short>(y + 12), 6, 2};
  if (h & 8) bars[n++] = {static_cast<short>(x + 5), static_cast<short>(y + 4), 2, 10};
  XFillRectangles(d, to, gc, bars, n);
}

}  // namespace

DesktopActivity::DesktopActivity(Display* display) : d_(display) {
  const int screen = DefaultScreen(d_);
  root_ = RootWindow(d_, screen);
  width_ = DisplayWidth(d_, screen);
  height_ = DisplayHeight(d_, screen);
  const int depth = DefaultDepth(d_, screen);
  GC gc = XCreateGC(d_, root_, 0, nullptr);
  XSetSubwindowMode(d_, gc, IncludeInferiors);
  XSetGraphicsExposures(d_, gc, False);
  gc_ = gc;

  // The desktop: bands of colour with a few icons, kept to repaint what the
  // dragged window uncovers.
  desktop_ = XCreatePixmap(d_, root_, width_, height_, depth);
  for (int y = 0; y < height_; y += 8) {
    XSetForeground(d_, gc, 0x204060 + ((y / 8) % 32) * 0x010203);
    XFillRectangle(d_, desktop_, gc, 0, y, width_, 8);
  }
  for (int i = 0; i < 12; ++i) {
    XSetForeground(d_, gc, 0xE0E0E0);
    XFillRectangle(d_, desktop_, gc, 20 + (i % 2) * 1860, 640 + (i / 2) * 70, 40, 40);
    XSetForeground(d_, gc, 0x3070C0 + i * 0x0A0000);
    XFillRectangle(d_, desktop_, gc, 26 + (i % 2) * 1860, 646 + (i / 2) * 70, 28, 28);
  }
  // the editor and the pane: white with a title bar
  for (const Box& b : {kEditor, kPane}) {
    XSetForeground(d_, gc, 0x2050A0);
    XFillRectangle(d_, desktop_, gc, b.x, b.y, b.w, kTitle);
    XSetForeground(d_, gc, 0xFFFFFF);
    XFillRectangle(d_, desktop_, gc, b.x, b.y + kTitle, b.w, b.h - kTitle);
  }
  // the pane's first page of text
  XSetForeground(d_, gc, 0x202020);
  for (int row = 0; row < (kPane.h - kTitle) / kCellH; ++row, ++pane_line_) {
    for (int col = 0; col < kPane.w / kCellW - 2; ++col)
      draw_glyph(d_, desktop_, gc, kPane.x + 8 + col * kCellW, kPane.y + kTitle + row * kCellH,
                 typed_char(pane_line_ * 131 + col));
  }
  XCopyArea(d_, desktop_, root_, gc, 0, 0, width_, height_, 0, 0);

  // the dragged window's face: a title bar and some text
  window_face_ = XCreatePixmap(d_, root_, kWindow.w, kWindow.h, depth);
  XSetForeground(d_, gc, 0xF4F0E8);
  XFillRectangle(d_, window_face_, gc, 0, 0, kWindow.w, kWindow.h);
  XSetForeground(d_, gc, 0x804020);
  XFillRectangle(d_, window_face_, gc, 0, 0, kWindow.w, kTitle);
  XSetForeground(d_, gc, 0x303030);
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 36; ++col)
      draw_glyph(d_, window_face_, gc, 8 + col * kCellW, kTitle + 6 + row * kCellH, typed_char(row * 97 + col + 5));
  window_x_ = 80;
  window_y_ = kDragTop + 40;
  XCopyArea(d_, window_face_, root_, gc, 0, 0, kWindow.w, kWindow.h, window_x_, window_y_);
  XSync(d_, False);
}

DesktopActivity::~DesktopActivity() {
  XFreePixmap(d_, desktop_);
  XFreePixmap(d_, window_face_);
  XFreeGC(d_, gc_of(gc_));
  XSync(d_, False);
}

void DesktopActivity::draw_caret(bool on) {
  const int x = kEditor.x + 8 + column_ * kCellW, y = kEditor.y + kTitle + 4 + line_ * kCellH;
  XSetForeground(d_, gc_of(gc_), on ? 0x000000 : 0xFFFFFF);
  XFillRectangle(d_, root_, gc_of(gc_), x, y + 1, 2, 16);
  caret_on_ = on;
}

void DesktopActivity::type_next() {
  const int columns = kEditor.w / kCellW - 2, lines = (kEditor.h - kTitle - 8) / kCellH;
  draw_caret(false);
  const char c = typed_char(step_ / 2);
  XSetForeground(d_, gc_of(gc_), 0x101010);
  draw_glyph(d_, root_, gc_of(gc_), kEditor.x + 8 + column_ * kCellW, kEditor.y + kTitle + 4 + line_ * kCellH, c);
  if (++column_ >= columns) {
    column_ = 0;
    if (++line_ >= lines) {  // a new page
      line_ = 0;
      XSetForeground(d_, gc_of(gc_), 0xFFFFFF);
      XFillRectangle(d_, root_, gc_of(gc_), kEditor.x, kEditor.y + kTitle, kEditor.w, kEditor.h - kTitle);
    }
  }
  draw_caret(true);
}

void DesktopActivity::scroll_pane() {
  constexpr int kBy = 6;  // a line every three steps
  const int top = kPane.y + kTitle, h = kPane.h - kTitle;
  XCopyArea(d_, root_, root_, gc_of(gc_), kPane.x, top + kBy, kPane.w, h - kBy, kPane.x, top);
  XSetForeground(d_, gc_of(gc_), 0xFFFFFF);
  XFillRectangle(d_, root_, gc_of(gc_), kPane.x, top + h - kBy, kPane.w, kBy);
  if ((step_ % 3) == 0) {
    // the new line's glyphs, drawn in full where the pane's last line starts
    const int y = top + h - kCellH;
    XFillRectangle(d_, root_, gc_of(gc_), kPane.x, y, kPane.w, kCellH);
    XSetForeground(d_, gc_of(gc_), 0x202020);
    for (int col = 0; col < kPane.w / kCellW - 2; ++col)
      draw_glyph(d_, root_, gc_of(gc_), kPane.x + 8 + col * kCellW, y, typed_char(pane_line_ * 131 + col));
    ++pane_line_;
  }
}

void DesktopActivity::move_window() {
  // across the lower desktop and back, gently up and down
  const uint64_t t = step_ % 400;
  const int span = std::max(1, width_ - kWindow.w - 160);
  const int along = static_cast<int>(t < 200 ? t * span / 200 : (400 - t) * span / 200);
  const int x = 80 + along;
  const int y = kDragTop + 40 + static_cast<int>((t / 4) % 20) * 3;
  if (x == window_x_ && y == window_y_) return;
  XCopyArea(d_, desktop_, root_, gc_of(gc_), window_x_, window_y_, kWindow.w, kWindow.h, window_x_, window_y_);
  XCopyArea(d_, window_face_, root_, gc_of(gc_), 0, 0, kWindow.w, kWindow.h, x, y);
  window_x_ = x;
  window_y_ = y;
}

void DesktopActivity::move_pointer() {
  const double t = static_cast<double>(step_);
  const int x = static_cast<int>(width_ / 2 + (width_ / 3) * __builtin_sin(t / 37.0));
  const int y = static_cast<int>(height_ / 2 + (height_ / 3) * __builtin_sin(t / 23.0));
  XWarpPointer(d_, None, root_, 0, 0, 0, 0, x, y);
}

void DesktopActivity::step() {
  // a 30-second cycle: typing all along (a character every other step,
  // resting now and then), the pane scrolling for 6 s from the start, the
  // window dragged for 6 s from the middle; the pointer always moves
  const uint64_t in_cycle = step_ % 600;
  const bool resting = (step_ / 40) % 5 == 4;
  if (!resting && step_ % 2 == 0) {
    type_next();
  } else if (step_ % 10 == 0) {
    draw_caret(!caret_on_);
  }
  if (in_cycle < 120) scroll_pane();
  if (in_cycle >= 300 && in_cycle < 420) move_window();
  move_pointer();
  XSync(d_, False);
  ++step_;
}

}  // namespace activity
