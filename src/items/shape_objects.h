#pragma once
// The plain geometric objects: rectangles (square or rounded corners), the
// control-bar placeholder and the loading-screen bar built on them, lines
// with optional arrow heads, and ellipses.
#include <cstdint>
#include <vector>

#include "imaging/vector_canvas.h"
#include "items/timeline_object.h"

struct _ArtSVP;

// A cached sorted vector path of the vector canvas; owned.
struct SvpDeleter {
  void operator()(_ArtSVP* svp) const;
};
using SvpPtr = std::unique_ptr<_ArtSVP, SvpDeleter>;

// The polygon a line is drawn and exported as, from P to Q with the line
// width and line type (0 plain, 1 arrow head at P, 2 heads at both ends):
// 4, 7 or 10 points, none for a zero-length line or an unknown type.
std::vector<CanvasPoint> line_outline_polygon(CanvasPoint p, CanvasPoint q, int width, int line_type);

// The corner radius a rounded rectangle is drawn with: the radius, but at
// most half the shorter side, so a small rectangle keeps a path that does
// not cross itself.
int rounded_corner_radius(int radius, int width, int height);

// The flattened path of the rectangle (l, t)-(r, b), ordered, whose corners
// are rounded by k: each corner a Bezier quarter from k along one side to k
// along the other, as rounded rectangles and buttons are drawn.
ArtVpath* rounded_rect_vpath(VectorCanvas& canvas, double l, double t, double r, double b, double k);
// The rounded rectangle of the movie (twips): starts at (l + k, t), edges
// clockwise, corners of k but at most half the shorter side; closes exactly.
std::unique_ptr<SwfPath> swf_rounded_rect_path(int32_t l, int32_t t, int32_t w, int32_t h, int32_t corner);

// Counts path rebuilds of the shape objects (all threads), so tests can see
// that redrawing at the same place reuses the cached paths.
uint64_t shape_path_builds();

// The canvas's point test of a view point against cached paths as they were
// built (they carry the geometry of the last rendering, in the mirrored
// coordinates of a canvas of that height): inside the fill or, failing
// that, the outline. False without both paths.
bool hit_paths(const _ArtSVP* fill, const _ArtSVP* outline, int height, int x, int y);

class rect_object : public timeline_object {
 public:
  rect_object(uint32_t start_ms, uint32_t end_ms);
  bool is_unchanged() const override;
  void snapshot() override;
  void serialize(platform::Archive& ar) override;
  void release() override;
  void draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms) override;
  bool hit_test(int x, int y, int x_off, int y_off, double zoom) const override;
  bool edit_properties(platform::WindowHandle parent) override;
  uint8_t type() const override { return OBJ_RECT; }
  ObjectPtr clone() const override;
  int export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                 int first_frame) override;

  int32_t corner_kind = 0;  // 0 square, 1 rounded
  int32_t corner_radius = 20;
  int32_t snap_corner_kind = SNAP_NEVER, snap_corner_radius = SNAP_NEVER;
  int32_t cache_x_off = 0, cache_y_off = 0;
  double cache_zoom = 0;
  // The height of the canvas the paths were built on: they live in its
  // mirrored coordinates, so a canvas of another height needs new ones.
  int32_t cache_height = -1;
  SvpPtr fill_path, outline_path;

 protected:
  void copy_rect_fields(rect_object& target) const;
  // Rebuilds the paths when the object or the place it is drawn at changed.
  void update_paths(VectorCanvas& canvas, int x_off, int y_off, double zoom);
  virtual void build_paths(VectorCanvas& canvas, int x_off, int y_off, double zoom);
};

class control_bar_object : public rect_object {
 public:
  control_bar_object(uint32_t start_ms, uint32_t end_ms);
  uint8_t type() const override { return OBJ_CONTROL_BAR; }
  ObjectPtr clone() const override;
};

class loading_bar_object : public rect_object {
 public:
  loading_bar_object(uint32_t start_ms, uint32_t end_ms);
  bool is_unchanged() const override;
  void snapshot() override;
  void serialize(platform::Archive& ar) override;
  void release() override;
  void draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms) override;
  bool edit_properties(platform::WindowHandle parent) override;
  uint8_t type() const override { return OBJ_LOADING_BAR; }
  ObjectPtr clone() const override;

  SvpPtr bar_path, bar_outline_path;
  uint32_t bar_border_color = 0x000000FF;
  uint32_t bar_fill_color = 0xFF0000FF;
  int32_t bar_border_width = 0;
  uint32_t snap_bar_border_color = 0x020100FF, snap_bar_fill_color = 0x020100FF;
  int32_t snap_bar_border_width = SNAP_NEVER;

 protected:
  void build_paths(VectorCanvas& canvas, int x_off, int y_off, double zoom) override;
};

class line_object : public timeline_object {
 public:
  line_object(uint32_t start_ms, uint32_t end_ms);
  bool is_unchanged() const override;
  void snapshot() override;
  void serialize(platform::Archive& ar) override;
  void release() override;
  void draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms) override;
  bool hit_test(int x, int y, int x_off, int y_off, double zoom) const override;
  bool edit_properties(platform::WindowHandle parent) override;
  uint8_t type() const override { return OBJ_LINE; }
  ObjectPtr clone() const override;
  int export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                 int first_frame) override;

  int32_t line_type = 0;  // 0 plain, 1 arrow at (x1, y1), 2 arrows at both ends
  int32_t snap_line_type = SNAP_NEVER;
  int32_t cache_x_off = 0, cache_y_off = 0;
  double cache_zoom = 0;
  // The height of the canvas the paths were built on: they live in its
  // mirrored coordinates, so a canvas of another height needs new ones.
  int32_t cache_height = -1;
  SvpPtr fill_path, outline_path;
};

class ellipse_object : public timeline_object {
 public:
  ellipse_object(uint32_t start_ms, uint32_t end_ms);
  bool is_unchanged() const override;
  void serialize(platform::Archive& ar) override;
  void release() override;
  void draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms) override;
  bool hit_test(int x, int y, int x_off, int y_off, double zoom) const override;
  bool edit_properties(platform::WindowHandle parent) override;
  uint8_t type() const override { return OBJ_ELLIPSE; }
  ObjectPtr clone() const override;
  int export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                 int first_frame) override;

  int32_t cache_x_off = 0, cache_y_off = 0;
  double cache_zoom = 0;
  // The height of the canvas the paths were built on: they live in its
  // mirrored coordinates, so a canvas of another height needs new ones.
  int32_t cache_height = -1;
  SvpPtr fill_path, outline_path;
};
