#include "editor/view_geometry.h"

#include <cmath>

#include "movie/vistrel.h"

namespace {

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

ViewGeometry ViewGeometry::Of(const vistrel& movie, int zoom, int scroll_x, int scroll_y) {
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

ViewPoint ViewGeometry::CanvasOffset() const {
  return {Trunc(double(canvas.left - capture.left) * zoom * 0.01),
          Trunc(double(canvas.top - capture.top) * zoom * 0.01)};
}

int ViewGeometry::OriginX() const { return Trunc(kMargin - sx() - double(capture.left) * zoom * 0.01); }

int ViewGeometry::OriginY() const {
  return Trunc(TopBarView() + kMargin - sy() - double(capture.top) * zoom * 0.01);
}

ViewPoint ViewGeometry::PageToView(int x, int y) const {
  return {Trunc(OriginX() + double(x) * zoom * 0.01), Trunc(OriginY() + double(y) * zoom * 0.01)};
}

ViewPoint ViewGeometry::ViewToPage(int vx, int vy) const {
  if (zoom <= 0) return {capture.left, capture.top};
  return {Trunc((vx + sx() - kMargin) * 100.0 / zoom) + capture.left,
          Trunc((vy - TopBarView() + sy() - kMargin) * 100.0 / zoom) + capture.top};
}

int ViewGeometry::DeltaToPage(int delta) const { return zoom <= 0 ? 0 : Trunc(delta * 100.0 / zoom); }

platform::Rect ViewGeometry::PageRect() const {
  const int left = kMargin - scroll_x, top = kMargin - scroll_y;
  const int bar = HasBar() ? kBarHeight : 0;
  return {left, top, left + Scaled(canvas.right - canvas.left), top + Scaled(canvas.bottom - canvas.top + bar)};
}

platform::Rect ViewGeometry::CanvasRect() const {
  const platform::Rect page = PageRect();
  const int top = page.top + TopBarView();
  return {page.left, top, page.right, top + Scaled(canvas.bottom - canvas.top)};
}

platform::Rect ViewGeometry::FrameRect() const {
  const int left = kMargin - sx(), top = TopBarView() + kMargin - sy();
  return {left, top, left + Scaled(capture.right - capture.left), top + Scaled(capture.bottom - capture.top)};
}

platform::Rect ViewGeometry::BarRect() const {
  if (!HasBar()) return {};
  const platform::Rect page = PageRect(), c = CanvasRect();
  const int height = Scaled(kBarHeight);
  return bar_on_top ? platform::Rect{page.left, page.top, page.right, page.top + height}
                    : platform::Rect{page.left, c.bottom, page.right, c.bottom + height};
}

ViewPoint ViewGeometry::ScrollSize() const {
  return {Scaled(canvas.right - canvas.left) + 32, Scaled(canvas.bottom - canvas.top) + 72};
}
