/*
 * Turns a project's rectangles, zoom and scroll position into view rectangles, and points from
 * page to view pixels and back. Drawing and hit tests agree because the scaling steps share one
 * truncation toward zero and the same margin, bar height and canvas offset.
 */
#include "editor/view_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "movie/vistrel.h"

namespace {

// Kept within a quarter of the int range: rectangles come from project
// files, and view pixels are added to these.
int Trunc(double v) {
  // NaN fails to equal itself and becomes 0; the clamp comes before the cast because converting an
  // out-of-range double to int is undefined.
  if (!(v == v)) return 0;
  return static_cast<int>(std::trunc(std::clamp(v, -536870912.0, 536870912.0)));
}

// Subtracts in 64 bits, since two int32 edges can lie further apart than an int holds.
double Span(int32_t from, int32_t to) { return double(int64_t(to) - int64_t(from)); }

}  // namespace

ViewGeometry ViewGeometry::Of(const vistrel& movie, int zoom, int scroll_x, int scroll_y) {
  // A snapshot: later changes to the movie, zoom or scroll need a new one.
  ViewGeometry g;
  g.zoom = zoom;
  g.capture = movie.capture_rect;
  g.canvas = movie.canvas_rect;
  g.scroll_x = scroll_x;
  g.scroll_y = scroll_y;
  g.bar_kind = movie.control_bar_kind;
  g.bar_on_top = movie.control_bar_on_top != 0;
  return g;
}

int ViewGeometry::Scaled(int length) const { return Trunc(double(length) * zoom * 0.01); }

static int ScaledSpan(const ViewGeometry& g, int32_t from, int32_t to) { return Trunc(Span(from, to) * g.zoom * 0.01); }

ViewPoint ViewGeometry::CanvasOffset() const {
  return {Trunc(Span(capture.left, canvas.left) * zoom * 0.01), Trunc(Span(capture.top, canvas.top) * zoom * 0.01)};
}

// The capture terms cancel, so the canvas edge lands on the margin: at 50 %, capture.left 100 and
// canvas.left 140 give sx 20 and origin -54, and page 140 shows at 16.
int ViewGeometry::OriginX() const { return Trunc(kMargin - double(sx()) - double(capture.left) * zoom * 0.01); }

int ViewGeometry::OriginY() const {
  return Trunc(TopBarView() + kMargin - double(sy()) - double(capture.top) * zoom * 0.01);
}

ViewPoint ViewGeometry::PageToView(int x, int y) const {
  return {Trunc(OriginX() + double(x) * zoom * 0.01), Trunc(OriginY() + double(y) * zoom * 0.01)};
}

ViewPoint ViewGeometry::ViewToPage(int vx, int vy) const {
  // Avoids dividing by zero.
  if (zoom <= 0) return {capture.left, capture.top};
  auto plus = [](int a, int32_t b) { return int(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); };
  // Below 100 % the round trip loses pixels: at 50 %, unscrolled with both left edges 0, page 101
  // shows at 66, which maps back to 100.
  return {plus(Trunc((double(vx) + sx() - kMargin) * 100.0 / zoom), capture.left),
          plus(Trunc((double(vy) - TopBarView() + sy() - kMargin) * 100.0 / zoom), capture.top)};
}

// Truncation drops small moves: 3 view pixels at 400 % give 0.
int ViewGeometry::DeltaToPage(int delta) const { return zoom <= 0 ? 0 : Trunc(delta * 100.0 / zoom); }

platform::Rect ViewGeometry::PageRect() const {
  const int left = kMargin - scroll_x, top = kMargin - scroll_y;
  // Bar and canvas are scaled as one sum, so the page can be a pixel taller than its parts: at 50
  // %, 101 + 23 gives 62, but 50 + 11 is 61.
  const int bar = HasBar() ? kBarHeight : 0;
  return {left, top, left + ScaledSpan(*this, canvas.left, canvas.right),
          top + Trunc((Span(canvas.top, canvas.bottom) + bar) * zoom * 0.01)};
}

platform::Rect ViewGeometry::CanvasRect() const {
  const platform::Rect page = PageRect();
  const int top = page.top + TopBarView();
  return {page.left, top, page.right, top + ScaledSpan(*this, canvas.top, canvas.bottom)};
}

platform::Rect ViewGeometry::FrameRect() const {
  const int left = kMargin - sx(), top = TopBarView() + kMargin - sy();
  return {left, top, left + ScaledSpan(*this, capture.left, capture.right),
          top + ScaledSpan(*this, capture.top, capture.bottom)};
}

platform::Rect ViewGeometry::BarRect() const {
  if (!HasBar()) return {};
  const platform::Rect page = PageRect(), c = CanvasRect();
  const int height = Scaled(kBarHeight);
  return bar_on_top ? platform::Rect{page.left, page.top, page.right, page.top + height}
                    : platform::Rect{page.left, c.bottom, page.right, c.bottom + height};
}

ViewPoint ViewGeometry::ScrollSize() const {
  return {ScaledSpan(*this, canvas.left, canvas.right) + 32, ScaledSpan(*this, canvas.top, canvas.bottom) + 72};
}
