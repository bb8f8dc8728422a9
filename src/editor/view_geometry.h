#pragma once
// Where the editing view shows a project: the page (the canvas, with the
// control-bar preview above or below it) drawn at a zoom 16 pixels right of
// and below the scrolled origin, and the mapping between page pixels (the
// recorded screen's coordinates, in which frames, objects and the mouse
// track are kept) and view pixels. Every drawing path and every hit test
// of the view uses this one mapping. No Qt.
#include "platform/rect.h"

class vistrel;

struct ViewPoint {
  int x = 0, y = 0;
  bool operator==(const ViewPoint&) const = default;
};

struct ViewGeometry {
  static constexpr int kMargin = 16;     // page corner from the scrolled origin
  static constexpr int kBarHeight = 23;  // the control-bar preview, page pixels

  int zoom = 100;  // percent
  platform::Rect capture, canvas;
  int scroll_x = 0, scroll_y = 0;
  int bar_kind = 0;  // 1-3 show a bar; anything else none
  bool bar_on_top = false;

  static ViewGeometry Of(const vistrel& movie, int zoom, int scroll_x = 0, int scroll_y = 0);

  // A length in page pixels at the zoom: trunc(length * zoom * 0.01).
  int Scaled(int length) const;
  bool HasBar() const { return bar_kind >= 1 && bar_kind <= 3; }
  // The bar above the picture (T), in page and in view pixels (Tv).
  int TopBar() const { return HasBar() && bar_on_top ? kBarHeight : 0; }
  int TopBarView() const { return Scaled(TopBar()); }
  // The canvas's offset from the capture area at the zoom, and the scroll
  // position plus that offset (sx, sy).
  ViewPoint CanvasOffset() const;
  int sx() const { return scroll_x + CanvasOffset().x; }
  int sy() const { return scroll_y + CanvasOffset().y; }
  // Page (x, y) shows at origin + p * zoom / 100.
  int OriginX() const;
  int OriginY() const;
  ViewPoint PageToView(int x, int y) const;
  // The inverse, for mouse input.
  ViewPoint ViewToPage(int vx, int vy) const;
  // A mouse movement in view pixels as page pixels.
  int DeltaToPage(int delta) const;

  // View rectangles: the page (canvas and bar), the canvas within it, the
  // recorded frame, and the bar (empty without one).
  platform::Rect PageRect() const;
  platform::Rect CanvasRect() const;
  platform::Rect FrameRect() const;
  platform::Rect BarRect() const;
  // The scroll range the page needs: page + 32 wide, + 72 high.
  ViewPoint ScrollSize() const;
};
