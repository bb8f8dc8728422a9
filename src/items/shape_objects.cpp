/*
 * Implements the rectangle, control bar, loading bar, line and ellipse objects: their storage,
 * copies, style dialogs, drawing, hit testing and SWF export. At quality 0 a shape is drawn as an
 * XOR outline on the painter; otherwise its fill and outline paths are built with libart, cached
 * and rendered on the current canvas. The cache stays valid while the shape, zoom, offsets and
 * canvas height match the values recorded after the last build. Hit testing reads those cached
 * paths, so it finds nothing until a canvas draw has built them. Export works from the page
 * coordinates and does not touch the cache.
 */
#include "items/shape_objects.h"

#include <libart_lgpl/art_svp.h>

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "items/object_profile.h"
#include "items/property_dialogs.h"
#include "platform/qrect_convert.h"
#include "swf/swf_shapes.h"

// Lets the smart pointers that hold the cached paths release them through libart, which allocated
// them.
void SvpDeleter::operator()(_ArtSVP* svp) const {
  if (svp) art_svp_free(svp);
}

// Starts with the style last saved under the "rect" prefix. The control bar and loading bar
// constructors run this too, so they begin with the same defaults.
rect_object::rect_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
  read_style_defaults("rect", fill_color, line_color, line_width, &corner_kind);
}

// Missing paths count as a change, so after release(), or when a build gave none, the next draw on
// the canvas builds again.
bool rect_object::is_unchanged() const {
  return base_unchanged() && corner_kind == snap_corner_kind && corner_radius == snap_corner_radius && fill_path &&
         outline_path;
}

// Records the values the current paths were built from. Taken without a build, it would hide a
// change and leave the old shape on screen.
void rect_object::snapshot() {
  base_snapshot();
  snap_corner_kind = corner_kind;
  snap_corner_radius = corner_radius;
}

// Loading must read in exactly the order of storing, with the base fields first, since the values
// carry no names.
void rect_object::serialize(platform::Archive& ar) {
  timeline_object::serialize(ar);
  if (ar.is_storing()) {
    ar.write_u32(static_cast<uint32_t>(corner_kind));
    ar.write_u32(static_cast<uint32_t>(corner_radius));
  } else {
    corner_kind = ar.read_i32();
    corner_radius = ar.read_i32();
  }
}

// Drops only what can be built again; the missing paths make is_unchanged() false.
void rect_object::release() {
  fill_path.reset();
  outline_path.reset();
}

// Shared by the clones of the rectangle, control bar and loading bar. A new rectangle field has to
// be added here, or copies of all three lose it. The cached paths are not copied here.
void rect_object::copy_rect_fields(rect_object& t) const {
  copy_to(t);
  t.corner_kind = corner_kind;
  t.corner_radius = corner_radius;
}

ObjectPtr rect_object::clone() const {
  auto* copy = new rect_object(0, 0);
  copy_rect_fields(*copy);
  return ObjectPtr(copy);
}

control_bar_object::control_bar_object(uint32_t start, uint32_t end) : rect_object(start, end) {}

// Overridden although there are no fields of its own, so that a copy is again a control bar and
// not a plain rectangle.
ObjectPtr control_bar_object::clone() const {
  auto* copy = new control_bar_object(0, 0);
  copy_rect_fields(*copy);
  return ObjectPtr(copy);
}

loading_bar_object::loading_bar_object(uint32_t start, uint32_t end) : rect_object(start, end) {}

// Does not ask for bar_path: a frame too small for a bar has none, and requiring it would rebuild
// the paths on each draw.
bool loading_bar_object::is_unchanged() const {
  return base_unchanged() && corner_kind == snap_corner_kind && corner_radius == snap_corner_radius &&
         bar_border_color == snap_bar_border_color && bar_fill_color == snap_bar_fill_color &&
         bar_border_width == snap_bar_border_width && fill_path && outline_path;
}

// Every field compared in is_unchanged() must be recorded here, or the shape would count as
// changed forever.
void loading_bar_object::snapshot() {
  rect_object::snapshot();
  snap_bar_border_color = bar_border_color;
  snap_bar_fill_color = bar_fill_color;
  snap_bar_border_width = bar_border_width;
}

void loading_bar_object::serialize(platform::Archive& ar) {
  rect_object::serialize(ar);
  // The record order (fill, border colour, width) differs from the field order.
  if (ar.is_storing()) {
    ar.write_u32(bar_fill_color);
    ar.write_u32(bar_border_color);
    ar.write_u32(static_cast<uint32_t>(bar_border_width));
  } else {
    bar_fill_color = ar.read_u32();
    bar_border_color = ar.read_u32();
    bar_border_width = ar.read_i32();
  }
}

// The bar has a second pair of paths besides the frame's.
void loading_bar_object::release() {
  rect_object::release();
  bar_path.reset();
  bar_outline_path.reset();
}

ObjectPtr loading_bar_object::clone() const {
  auto* copy = new loading_bar_object(0, 0);
  copy_rect_fields(*copy);
  copy->bar_border_color = bar_border_color;
  copy->bar_fill_color = bar_fill_color;
  copy->bar_border_width = bar_border_width;
  return ObjectPtr(copy);
}

// The prefix has to match the one edit_properties() saves under, or the chosen style would not
// reach the next line.
line_object::line_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
  read_style_defaults("line", fill_color, line_color, line_width, &line_type);
}

bool line_object::is_unchanged() const {
  return base_unchanged() && line_type == snap_line_type && fill_path && outline_path;
}

void line_object::snapshot() {
  base_snapshot();
  snap_line_type = line_type;
}

void line_object::serialize(platform::Archive& ar) {
  timeline_object::serialize(ar);
  if (ar.is_storing())
    ar.write_u32(static_cast<uint32_t>(line_type));
  else
    line_type = ar.read_i32();
}

// The next canvas draw rebuilds both paths, as is_unchanged() needs them.
void line_object::release() {
  fill_path.reset();
  outline_path.reset();
}

ObjectPtr line_object::clone() const {
  auto* copy = new line_object(0, 0);
  copy_to(*copy);
  copy->line_type = line_type;
  return ObjectPtr(copy);
}

ellipse_object::ellipse_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
  // The spelling of the prefix is a stored key and is used again when the style is saved. There is
  // no kind to read, hence the null pointer.
  read_style_defaults("ellips", fill_color, line_color, line_width, nullptr);
}

// An ellipse has no fields beyond the common ones, so the base comparison and the presence of the
// paths are enough.
bool ellipse_object::is_unchanged() const { return base_unchanged() && fill_path && outline_path; }

void ellipse_object::serialize(platform::Archive& ar) { timeline_object::serialize(ar); }

void ellipse_object::release() {
  fill_path.reset();
  outline_path.reset();
}

ObjectPtr ellipse_object::clone() const {
  auto* copy = new ellipse_object(0, 0);
  copy_to(*copy);
  return ObjectPtr(copy);
}

namespace {

// The style dialogs of the shapes exchange each colour word as a colour
// value and an alpha, and the line width; `kind` is the class's kind field.
void fill_shape_style(const timeline_object& o, ShapeDlgData& d) {
  d.fill_colour = colour_value(o.fill_color);
  d.fill_alpha = static_cast<uint8_t>(colour_alpha(o.fill_color));
  d.line_colour = colour_value(o.line_color);
  d.line_alpha = static_cast<uint8_t>(colour_alpha(o.line_color));
  d.line_width = o.line_width;
}

// The counterpart of fill_shape_style(), meant for an accepted dialog only, because it also writes
// the saved defaults. A null kind leaves the "_type" entry alone.
void take_shape_style(timeline_object& o, const ShapeDlgData& d, std::string_view prefix, const int32_t* kind) {
  o.fill_color = make_colour_word(d.fill_colour, d.fill_alpha);
  o.line_color = make_colour_word(d.line_colour, d.line_alpha);
  o.line_width = d.line_width;
  // The next new object of the class takes the style just chosen.
  write_profile_word(prefix, "_fcolor", o.fill_color);
  write_profile_word(prefix, "_lcolor", o.line_color);
  write_profile_int(prefix, "_width", o.line_width);
  if (kind) write_profile_int(prefix, "_type", *kind);
}

}  // namespace

// The dialog works on a copy, so cancelling leaves both the object and the saved defaults as they
// were and returns false.
bool rect_object::edit_properties(platform::WindowHandle parent) {
  RectDlgData d;
  fill_shape_style(*this, d);
  d.corner_kind = corner_kind;
  if (property_dialogs().RunRectDlg(d, parent) != platform::IDOK) return false;
  // Set before take_shape_style(), which saves the new kind as the default through the pointer.
  corner_kind = d.corner_kind;
  take_shape_style(*this, d, "rect", &corner_kind);
  return true;
}

bool line_object::edit_properties(platform::WindowHandle parent) {
  LineDlgData d;
  fill_shape_style(*this, d);
  d.line_type = line_type;
  if (property_dialogs().RunLineDlg(d, parent) != platform::IDOK) return false;
  line_type = d.line_type;
  // The line type is saved along with the style, so the next line gets the same arrow heads.
  take_shape_style(*this, d, "line", &line_type);
  return true;
}

bool ellipse_object::edit_properties(platform::WindowHandle parent) {
  EllipsDlgData d;
  fill_shape_style(*this, d);
  if (property_dialogs().RunEllipsDlg(d, parent) != platform::IDOK) return false;
  // No kind is passed, so only the colours and the width become defaults.
  take_shape_style(*this, d, "ellips", nullptr);
  return true;
}

bool loading_bar_object::edit_properties(platform::WindowHandle parent) {
  // Colours without alpha; every word comes back opaque and no default is kept.
  LoadingBarDlgData d;
  d.line_width = line_width;
  d.fill_colour = colour_value(fill_color);
  d.line_colour = colour_value(line_color);
  d.bar_border_width = bar_border_width;
  d.bar_fill_colour = colour_value(bar_fill_color);
  d.bar_border_colour = colour_value(bar_border_color);
  if (property_dialogs().RunLoadingBarDlg(d, parent) != platform::IDOK) return false;
  line_width = d.line_width;
  // The dialog supplies no alpha, so 255 is put in for each of the four colours.
  fill_color = make_colour_word(d.fill_colour, 255);
  line_color = make_colour_word(d.line_colour, 255);
  bar_border_width = d.bar_border_width;
  bar_fill_color = make_colour_word(d.bar_fill_colour, 255);
  bar_border_color = make_colour_word(d.bar_border_colour, 255);
  return true;
}

// --- geometry ---

std::vector<CanvasPoint> line_outline_polygon(CanvasPoint p, CanvasPoint q, int width, int line_type) {
  // Differences and products in double: page coordinates from a file may be
  // anywhere in the 32-bit range.
  const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  // A line without length has no direction and would divide by zero below. It and an unknown type
  // give an empty polygon, which callers have to check for.
  if (len == 0 || line_type < 0 || line_type > 2) return {};
  const double w = width;
  const double wa = std::max(width, 2);  // arrow heads of thin lines are drawn as for width 2
  struct D {
    double x, y;
  };
  auto pt = [](const D& d) {
    // Limited before the conversion, because turning a double outside the int range into an int is
    // undefined.
    auto to_int = [](double v) { return static_cast<int>(std::trunc(std::clamp(v, -2e9, 2e9))); };
    return CanvasPoint{to_int(d.x), to_int(d.y)};
  };
  // (-dy, dx) / len is the unit normal of the line. The sides lie half a width from the axis, the
  // wings of an arrow head two widths.
  auto side_a = [&](D c) { return D{c.x - w * dy / (2 * len), c.y + w * dx / (2 * len)}; };
  auto side_b = [&](D c) { return D{c.x + w * dy / (2 * len), c.y - w * dx / (2 * len)}; };
  auto wing_a = [&](D c) { return D{c.x - 2 * wa * dy / len, c.y + 2 * wa * dx / len}; };
  auto wing_b = [&](D c) { return D{c.x + 2 * wa * dy / len, c.y - 2 * wa * dx / len}; };
  const D P{double(p.x), double(p.y)}, Q{double(q.x), double(q.y)};
  // The base of a head lies six widths in from its tip. From (0,0) to (100,0) with width 4 and
  // type 1 it is at x = 24, with wings at y = 8 and -8 and the shaft at 2 and -2.
  const D bp{P.x + 6 * wa * dx / len, P.y + 6 * wa * dy / len};
  const D bq{Q.x - 6 * wa * dx / len, Q.y - 6 * wa * dy / len};
  std::vector<D> d;
  // Type 0 is a plain bar, 1 has a head at p, 2 has one at each end. The points run once around
  // the outline without repeating the first; callers that need a closed path add it.
  switch (line_type) {
    case 0: d = {side_a(P), side_b(P), side_b(Q), side_a(Q)}; break;
    case 1: d = {side_a(bp), wing_a(bp), P, wing_b(bp), side_b(bp), side_b(Q), side_a(Q)}; break;
    default:
      d = {side_a(bp), wing_a(bp), P, wing_b(bp), side_b(bp), side_b(bq), wing_b(bq), Q, wing_a(bq), side_a(bq)};
      break;
  }
  std::vector<CanvasPoint> out;
  out.reserve(d.size());
  for (const D& e : d) out.push_back(pt(e));
  return out;
}

// Limits a radius to between 0 and half the shorter side: 30 on a 40 by 100 rectangle gives 20, a
// negative one 0. The sides are made absolute in 64 bits, so even the lowest int has a valid
// absolute value.
int rounded_corner_radius(int radius, int width, int height) {
  const int64_t half = std::min(std::llabs(int64_t{width}), std::llabs(int64_t{height})) / 2;
  return static_cast<int>(std::clamp<int64_t>(radius, 0, half));
}

namespace {

// Atomic, so builds on several threads are all counted.
std::atomic<uint64_t> g_path_builds{0};

// A view coordinate, not rounded: off + p * zoom factor.
double view_x(int off, int p, double z) { return off + z * p; }
int trunc_int(double v) {
  // Clamped, so a coordinate far off the page cannot overflow the conversion.
  return static_cast<int>(std::trunc(std::clamp(v, -1e9, 1e9)));
}

// The fill and the stroked outline of a path; the path is freed.
void make_pair(VectorCanvas& c, ArtVpath* path, double stroke_width, SvpPtr& fill, SvpPtr& outline) {
  // No path means no shape: the old pair is dropped so that it cannot be drawn for the new
  // geometry.
  if (!path) {
    fill.reset();
    outline.reset();
    return;
  }
  fill.reset(c.svp_from_vpath(path));
  // A negative width is raised to 0 before it reaches the stroker.
  outline.reset(c.stroke_vpath(path, std::max(0.0, stroke_width)));
  // Freed only after both the fill and the stroke have been made from it; callers must not use the
  // path again.
  c.free(path);
}

ArtVpath* polygon_path(VectorCanvas& c, const std::vector<CanvasPoint>& pts) {
  return c.polyline_vpath(pts.data(), static_cast<int>(pts.size()));
}

// The closed polygon of a view rectangle, corners truncated.
std::vector<CanvasPoint> rect_polygon(double x1, double y1, double x2, double y2) {
  const int a = trunc_int(x1), b = trunc_int(y1), cx = trunc_int(x2), d = trunc_int(y2);
  // The first point is repeated to close the path, which runs down the left side first.
  return {{a, b}, {a, d}, {cx, d}, {cx, b}, {a, b}};
}

// Whether the cached paths must be built again for this place of drawing.
template <class Shape>
bool paths_stale(const Shape& o, int x_off, int y_off, double z, int height) {
  // Offsets and zoom are part of the paths, since they are built in view coordinates. The height
  // counts because hit testing attaches a canvas of the remembered height to read them.
  return !o.is_unchanged() || o.cache_zoom != z || o.cache_x_off != x_off || o.cache_y_off != y_off ||
         o.cache_height != height;
}

// To be called right after a build, never before: from here on the paths count as current for this
// place.
template <class Shape>
void remember_place(Shape& o, int x_off, int y_off, double z, int height) {
  o.snapshot();
  o.cache_zoom = z;
  o.cache_x_off = x_off;
  o.cache_y_off = y_off;
  o.cache_height = height;
  ++g_path_builds;
}

void render_pair(VectorCanvas& c, const SvpPtr& fill, uint32_t fill_color, const SvpPtr& outline,
                 uint32_t line_color) {
  // The fill goes first so that the outline lies on top of it.
  if (fill) c.render_svp(fill.get(), fill_color);
  if (outline) c.render_svp(outline.get(), line_color);
}

// Colours, line width and the frames of the shape conventions; the shape
// is placed and removed, and freed by the caller.
int place_shape(const timeline_object& o, SwfDisplayObject& shape, int32_t line_twips, SwfTimeline& timeline,
                const SwfMovieTimes& movie, int depth, int first_frame) {
  shape.SetFillColor(swf_rgba(o.fill_color));
  shape.SetLineColor(swf_rgba(o.line_color));
  shape.line_width = line_twips;
  // The return value is passed on from the timeline, so the export functions return it unchanged.
  return swf_place_and_remove(timeline, shape, depth, swf_object_frames(o, movie, first_frame, true));
}

}  // namespace

// Grows by one per rebuild, so a redraw served from the cache leaves it as it was.
uint64_t shape_path_builds() { return g_path_builds; }

bool hit_paths(const ArtSVP* fill, const ArtSVP* outline, int height, int x, int y) {
  // A shape that has not been built yet cannot be hit.
  if (!fill || !outline) return false;
  VectorCanvas c;
  // Attached without pixels, as only the height is needed to test a point. A hit on either the
  // inside or the stroke counts.
  c.Attach(nullptr, 0, height, 0);
  return c.hit_test(fill, x, y) == 1 || c.hit_test(outline, x, y) == 1;
}

ArtVpath* rounded_rect_vpath(VectorCanvas& c, double l, double t, double r, double b, double k) {
  // The control points lie half a corner in from the ends of each curve. The path starts right of
  // the top left corner and runs down the left side, like rect_polygon().
  const double h = k / 2;
  // A side as long as its two corners leaves no straight piece: a
  // zero-length line makes libart's uncrossing leak the fill sideways.
  std::vector<ArtBpath> bp;
  auto move = [&](double x, double y) { bp.push_back({ART_MOVETO, 0, 0, 0, 0, x, y}); };
  auto line = [&](double x, double y) {
    // back() is valid because a move comes first. With l = 0, r = 20 and k = 10 the bottom line
    // would go from 10 to 10 and is left out.
    if (x != bp.back().x3 || y != bp.back().y3) bp.push_back({ART_LINETO, 0, 0, 0, 0, x, y});
  };
  auto curve = [&](double ax, double ay, double bx, double by, double x, double y) {
    bp.push_back({ART_CURVETO, ax, ay, bx, by, x, y});
  };
  move(l + k, t);
  curve(l + h, t, l, t + h, l, t + k);
  line(l, b - k);
  curve(l, b - h, l + h, b, l + k, b);
  line(r - k, b);
  curve(r - h, b, r, b - h, r, b - k);
  line(r, t + k);
  curve(r, t + h, r - h, t, r - k, t);
  line(l + k, t);
  bp.push_back({ART_END, 0, 0, 0, 0, 0, 0});
  return c.bpath_to_vpath(bp.data(), 0.6);
}

std::unique_ptr<SwfPath> swf_rounded_rect_path(int32_t l, int32_t t, int32_t w, int32_t h, int32_t corner) {
  // Never more than half the shorter side, so the path cannot cross itself.
  const int32_t k = rounded_corner_radius(corner, w, h);
  // All further steps are relative to this point, just right of the top left corner, and add up to
  // zero, so the path ends where it began.
  auto shape = std::make_unique<SwfPath>(l + k, t);
  auto line = [&](int32_t dx, int32_t dy) {
    // With w = h = 300 and k = 150 the straight parts are all zero, and only the four curves
    // remain.
    if (dx != 0 || dy != 0) shape->LineTo(dx, dy);
  };
  auto curve = [&](int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
    // With a corner of 0 the curves vanish and the four lines make a plain rectangle.
    if (k > 0) shape->CurveTo(cx, cy, ax, ay);
  };
  line(w - 2 * k, 0);
  curve(k, 0, 0, k);
  line(0, h - 2 * k);
  curve(0, k, -k, 0);
  line(-(w - 2 * k), 0);
  curve(-k, 0, 0, -k);
  line(0, -(h - 2 * k));
  curve(0, -k, k, 0);
  return shape;
}

// --- rectangles, control bars and loading bars ---

void rect_object::build_paths(VectorCanvas& c, int x_off, int y_off, double zoom) {
  // Zoom is a percentage; 150 gives a factor of 1.5.
  const double z = zoom * 0.01;
  const double X1 = view_x(x_off, x1, z), Y1 = view_x(y_off, y1, z);
  const double X2 = view_x(x_off, x2, z), Y2 = view_x(y_off, y2, z);
  // Stays null for a corner kind other than 0 and 1, and make_pair() then clears both paths, so
  // nothing is drawn.
  ArtVpath* path = nullptr;
  if (corner_kind == 0) {
    path = polygon_path(c, rect_polygon(X1, Y1, X2, Y2));
  } else if (corner_kind == 1) {
    // From the ordered corners: an inside-out rectangle keeps its corners
    // rounded inwards.
    const double l = std::min(X1, X2), r = std::max(X1, X2), t = std::min(Y1, Y2), b = std::max(Y1, Y2);
    // The radius is not scaled by the zoom but limited by the size in view coordinates: at a
    // height of 40 a radius of 30 becomes 20.
    path = rounded_rect_vpath(c, l, t, r, b, rounded_corner_radius(corner_radius, trunc_int(r - l), trunc_int(b - t)));
  }
  make_pair(c, path, line_width, fill_path, outline_path);
}

void rect_object::update_paths(VectorCanvas& c, int x_off, int y_off, double zoom) {
  const double z = zoom * 0.01;
  // cache_zoom holds the factor, not the percentage, so the same conversion is made before
  // comparing.
  if (!paths_stale(*this, x_off, y_off, z, c.height())) return;
  build_paths(c, x_off, y_off, zoom);
  // Only after the build, so that the recorded values describe the paths now held.
  remember_place(*this, x_off, y_off, z, c.height());
}

void rect_object::draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t) {
  // The quick outline needs just the painter and leaves the cached paths alone.
  if (quality == 0) {
    if (!dc) return;
    const platform::Rect view{view_coord(x_off, x1, zoom), view_coord(y_off, y1, zoom), view_coord(x_off, x2, zoom),
                              view_coord(y_off, y2, zoom)};
    const bool rounded = corner_kind != 0;
    const double radius = corner_radius / 2.0;  // the corner ellipse is radius x radius
    draw_xor_outline(*dc, view, [rounded, radius](QPainter& p, const platform::Rect& r) {
      if (rounded)
        p.drawRoundedRect(platform::to_outline_qrect(r), radius, radius);
      else
        p.drawRect(platform::to_outline_qrect(r));
    });
    return;
  }
  VectorCanvas* c = current_canvas();
  // Without a canvas nothing is drawn and the cache stays as it is.
  if (!c) return;
  update_paths(*c, x_off, y_off, zoom);
  render_pair(*c, fill_path, fill_color, outline_path, line_color);
}

// The offsets and the zoom are ignored, because the paths already contain those of the last build.
// The point must therefore be in the view coordinates of that draw.
bool rect_object::hit_test(int x, int y, int, int, double) const {
  return hit_paths(fill_path.get(), outline_path.get(), cache_height, x, y);
}

int rect_object::export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                            int first_frame) {
  // Ordered first, so the width and height handed to the rounded path are not negative for a
  // rectangle dragged backwards.
  const platform::Rect r = platform::Rect{x1, y1, x2, y2}.normalized();
  const int32_t l = swf_twips(r.left, x_origin), t = swf_twips(r.top, y_origin);
  const int32_t rt = swf_twips(r.right, x_origin), b = swf_twips(r.bottom, y_origin);
  // Converted separately from the coordinates, as the movie measures both in twips, 20 to a pixel.
  const int32_t lw = swf_line_width(line_width);
  if (corner_kind == 0) {
    SwfRectangle shape(l, t, rt, b);
    return place_shape(*this, shape, lw, timeline, movie, depth, first_frame);
  }
  // The movie's corners are 10 pixels whatever the radius says.
  const std::unique_ptr<SwfPath> shape = swf_rounded_rect_path(l, t, rt - l, b - t, 200);
  return place_shape(*this, *shape, lw, timeline, movie, depth, first_frame);
}

void loading_bar_object::build_paths(VectorCanvas& c, int x_off, int y_off, double zoom) {
  const double z = zoom * 0.01;
  const double X1 = view_x(x_off, x1, z), Y1 = view_x(y_off, y1, z);
  const double X2 = view_x(x_off, x2, z), Y2 = view_x(y_off, y2, z);
  // The frame is square whatever the corner kind says.
  make_pair(c, polygon_path(c, rect_polygon(X1, Y1, X2, Y2)), line_width, fill_path, outline_path);
  // The bar fills the left two fifths of the inside as a preview of the
  // progress; from the ordered frame, so an inside-out frame keeps it inside.
  const double l = std::min(X1, X2), r = std::max(X1, X2), t = std::min(Y1, Y2), bt = std::max(Y1, Y2);
  // The width is taken in double, since the difference of two int coordinates may not fit an int.
  const int64_t W = trunc_int(std::fabs(double(x2) - x1) * z);
  // The bar keeps clear of the frame by its own border plus the frame's line width.
  const double inset = double(bar_border_width) + line_width;
  const int left = trunc_int(l + inset), top = trunc_int(t + inset);
  // Takes three fifths of the width off the right side. A frame from 0 to 200 with both widths at
  // 1 has an inset of 2, so the bar runs from 2 to 200 - 2 - 120 = 78.
  const int right = trunc_int(r - inset - double(W * 3 / 5)), bottom = trunc_int(bt - inset);
  if (right <= left || bottom <= top) {  // too small for a bar: none rather than one outside the frame
    // Reset explicitly, or the bar of an earlier, larger frame would still be drawn.
    bar_path.reset();
    bar_outline_path.reset();
    return;
  }
  make_pair(c, polygon_path(c, {{left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}}),
            bar_border_width, bar_path, bar_outline_path);
}

void loading_bar_object::draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms) {
  // The frame is drawn first because this call also brings the bar's paths up to date; the bar
  // then goes on top.
  rect_object::draw(dc, x_off, y_off, zoom, quality, time_ms);
  // At quality 0 the frame's outline is all that is shown.
  VectorCanvas* c = quality != 0 ? current_canvas() : nullptr;
  if (!c) return;
  if (bar_path) c->render_svp(bar_path.get(), bar_fill_color);
  // The border path exists even for a width of 0, so the width decides whether it is drawn.
  if (bar_border_width >= 1 && bar_outline_path) c->render_svp(bar_outline_path.get(), bar_border_color);
}

// --- lines ---

void line_object::draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t) {
  const CanvasPoint p{view_coord(x_off, x1, zoom), view_coord(y_off, y1, zoom)};
  const CanvasPoint q{view_coord(x_off, x2, zoom), view_coord(y_off, y2, zoom)};
  if (quality == 0) {
    if (!dc) return;
    const int w = line_width, kind = line_type;
    // The rectangle here carries the two end points, not ordered corners, so the direction of the
    // line and the place of its arrow head are kept.
    draw_xor_outline(*dc, platform::Rect{p.x, p.y, q.x, q.y}, [w, kind](QPainter& painter, const platform::Rect& r) {
      const auto pts = line_outline_polygon({r.left, r.top}, {r.right, r.bottom}, w, kind);
      if (pts.empty()) return;
      QPolygon poly;
      for (const CanvasPoint& e : pts) poly << QPoint(e.x, e.y);
      painter.drawPolygon(poly);
    });
    return;
  }
  VectorCanvas* c = current_canvas();
  if (!c) return;
  const double z = zoom * 0.01;
  // The polygon is computed from rounded view points, with the line width used as stored, not
  // scaled by the zoom.
  if (paths_stale(*this, x_off, y_off, z, c->height())) {
    auto pts = line_outline_polygon(p, q, line_width, line_type);
    ArtVpath* path = nullptr;
    if (!pts.empty()) {
      // Closed and then turned round, so the path runs in the same sense as rect_polygon().
      pts.push_back(pts.front());
      std::reverse(pts.begin(), pts.end());
      path = polygon_path(*c, pts);
    }
    // The line's thickness is already in the polygon, so its outline is a stroke of width 1 and
    // not line_width.
    make_pair(*c, path, 1, fill_path, outline_path);
    remember_place(*this, x_off, y_off, z, c->height());
  }
  render_pair(*c, fill_path, fill_color, outline_path, line_color);
}

bool line_object::hit_test(int x, int y, int, int, double) const {
  return hit_paths(fill_path.get(), outline_path.get(), cache_height, x, y);
}

int line_object::export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                            int first_frame) {
  // Built from page coordinates and only then converted to twips, so the arrow heads have the same
  // proportions as on the page at full size.
  const auto pts = line_outline_polygon({x1, y1}, {x2, y2}, line_width, line_type);
  // A line without length or of unknown type places nothing on the timeline and reports 1.
  if (pts.empty()) return 1;
  std::vector<SwfPath::Point> tw;
  tw.reserve(pts.size());
  for (const CanvasPoint& p : pts) tw.push_back({swf_twips(p.x, x_origin), swf_twips(p.y, y_origin)});
  SwfPath shape(tw.data(), static_cast<int>(tw.size()));
  return place_shape(*this, shape, 20, timeline, movie, depth, first_frame);  // always one pixel wide
}

// --- ellipses ---

void ellipse_object::draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t) {
  if (quality == 0) {
    if (!dc) return;
    const platform::Rect view{view_coord(x_off, x1, zoom), view_coord(y_off, y1, zoom), view_coord(x_off, x2, zoom),
                              view_coord(y_off, y2, zoom)};
    draw_xor_outline(*dc, view,
                     [](QPainter& p, const platform::Rect& r) { p.drawEllipse(platform::to_outline_qrect(r)); });
    return;
  }
  VectorCanvas* c = current_canvas();
  if (!c) return;
  const double z = zoom * 0.01;
  if (paths_stale(*this, x_off, y_off, z, c->height())) {
    // Twice the centre is summed in double before halving, so large coordinates cannot overflow an
    // int. With x1 = 10, x2 = 50, a factor of 2 and an offset of 5 it is (120 + 10) / 2 = 65.
    const int cx = trunc_int(((double(x1) + x2) * z + 2.0 * x_off) / 2);
    const int cy = trunc_int(((double(y1) + y2) * z + 2.0 * y_off) / 2);
    // Absolute radii: an ellipse dragged right to left is the same ellipse.
    const int rx = std::abs(trunc_int((z * x2 - z * x1) / 2)), ry = std::abs(trunc_int((z * y2 - z * y1) / 2));
    make_pair(*c, c->ellipse_vpath(cx, cy, rx, ry, 0.6), line_width, fill_path, outline_path);
    // Without this each draw would compute the ellipse again.
    remember_place(*this, x_off, y_off, z, c->height());
  }
  render_pair(*c, fill_path, fill_color, outline_path, line_color);
}

// Tests the flattened curves of the last draw, not the ellipse equation, so a hit agrees with what
// is on screen.
bool ellipse_object::hit_test(int x, int y, int, int, double) const {
  return hit_paths(fill_path.get(), outline_path.get(), cache_height, x, y);
}

int ellipse_object::export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie,
                               int depth, int first_frame) {
  // Ordered, so the bounds of an ellipse dragged right to left stay valid.
  const platform::Rect r = platform::Rect{x1, y1, x2, y2}.normalized();
  SwfEllipse shape(swf_twips(r.left, x_origin), swf_twips(r.top, y_origin), swf_twips(r.right, x_origin),
                   swf_twips(r.bottom, y_origin));
  // Unlike a line, the ellipse hands its own line width to the movie.
  return place_shape(*this, shape, swf_line_width(line_width), timeline, movie, depth, first_frame);
}
