/*
 * Gives an inserted object its default life on the page: loading and storing its record, mapping
 * its two corners to the view, selecting, dragging and resizing it, and turning its times into SWF
 * frames. The corners stay as they were dragged, so x1 may exceed x2; painting and hit tests use
 * the ordered view rectangle instead. A resize runs through hit_handle, which picks the handle,
 * then resize_by_handle, which moves the corner or edge it stands for, then end_drag, which
 * forgets the drag outline. The base draw paints nothing; classes with a shape of their own
 * override it.
 */
#include "items/timeline_object.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "platform/qrect_convert.h"
#include "swf/swf_shapes.h"
#include "swf/swf_tags.h"

std::string_view object_profile_prefix(unsigned type) {
  switch (type) {
    case OBJ_RECT: return "rect";
    case OBJ_LINE: return "line";
    case OBJ_ELLIPSE: return "ellips";
    case OBJ_TEXT: return "text";
    case OBJ_NOTE: return "dim";
    case OBJ_BUTTON: return "button";
    case OBJ_LOADING_BAR:
    case OBJ_CONTROL_BAR: return "rect";  // built through the rectangle constructor
    case OBJ_TEXT_FIELD: return "edit";
    default: return {};
  }
}

// The sum is truncated toward zero: off 10, p 15 and zoom 150 give 32.5, so 32. The clamp comes
// before the cast because converting a double outside the range of int is undefined.
int view_coord(int off, int p, double zoom) {
  // Kept within a range where the margins and handle sizes added to view
  // coordinates cannot overflow, whatever a project file put in the corners.
  constexpr double limit = 1 << 29;
  return static_cast<int>(std::trunc(std::clamp(off + p * zoom * 0.01, -limit, limit)));
}

// release() is called while the object is still whole, so a derived override is reached; a virtual
// call made from the base destructor would run only the base version.
void object_deleter::operator()(timeline_object* object) const {
  if (!object) return;
  object->release();
  delete object;
}

timeline_object::timeline_object(uint32_t start, uint32_t end) : start_ms(start), end_ms(end) {}

timeline_object::~timeline_object() = default;

// Compares the line width and the corners only, so a change of colour, times or flags goes
// unnoticed here. Before the first snapshot the saved values are SNAP_NEVER, which makes an
// ordinary object count as changed.
bool timeline_object::base_unchanged() const {
  return snap_width == line_width && snap_rect == platform::Rect{x1, y1, x2, y2};
}

void timeline_object::base_snapshot() {
  snap_width = line_width;
  snap_rect = {x1, y1, x2, y2};
}

bool timeline_object::is_unchanged() const { return base_unchanged(); }

void timeline_object::snapshot() { base_snapshot(); }

// Reads must follow the order of the writes exactly, since the record carries no field names or
// lengths. Times are rounded both ways, so a start of 1234 is stored as 1200.
void timeline_object::serialize(platform::Archive& ar) {
  if (ar.is_storing()) {
    ar.write_u8(type());
    ar.write_u32(round_down_100(start_ms));
    ar.write_u32(round_down_100(end_ms));
    ar.write_u32(fill_color);
    ar.write_u32(line_color);
    ar.write_u32(text_color);
    ar.write_i32(line_width);
    ar.write_i32(x1);
    ar.write_i32(y1);
    ar.write_i32(x2);
    ar.write_i32(y2);
    ar.write_u32(visible);
    ar.write_u32(locked);
    ar.write_u32(scene);
    return;
  }
  ar.read_u8();  // the type code again: the class that reads the record has its own
  start_ms = round_down_100(ar.read_u32());
  end_ms = round_down_100(ar.read_u32());
  // Keeps the span from being empty: 1210 and 1290 both round to 1200, so the end becomes 1300. At
  // the top of the clock a start of 4294967200 gets the end 4294967295, still later than the
  // start.
  if (start_ms >= end_ms) end_ms = later_ms(start_ms, 100);
  fill_color = ar.read_u32();
  line_color = ar.read_u32();
  text_color = ar.read_u32();
  line_width = ar.read_i32();
  x1 = ar.read_i32();
  y1 = ar.read_i32();
  x2 = ar.read_i32();
  y2 = ar.read_i32();
  visible = ar.read_u32();
  locked = ar.read_u32();
  // Older records have no scene word; reading one there would swallow the four bytes that follow
  // the record.
  scene = ar.version() >= 5 ? ar.read_u32() : 0;
  // Version 1 words are converted once, on loading: 0x00FF0000, opaque blue, becomes 0xFF0000FF.
  // Storing writes the new layout.
  if (ar.version() == 1) {
    fill_color = colour_from_version1(fill_color);
    line_color = colour_from_version1(line_color);
    text_color = colour_from_version1(text_color);
  }
}

void timeline_object::draw(QPainter*, int, int, double, int, uint32_t) {}

void timeline_object::release() {}

platform::Rect timeline_object::view_rect(int x_off, int y_off, double zoom) const {
  return platform::Rect{view_coord(x_off, x1, zoom), view_coord(y_off, y1, zoom), view_coord(x_off, x2, zoom),
                        view_coord(y_off, y2, zoom)}
      .normalized();
}

// The margin of 10 leaves room for the handle squares, which reach 6 pixels outside the rectangle,
// and for the dotted frame at 3.
platform::Rect timeline_object::get_bound_rect(int x_off, int y_off, double zoom) const {
  const platform::Rect r = view_rect(x_off, y_off, zoom);
  return {r.left - 10, r.top - 10, r.right + 10, r.bottom + 10};
}

// Squares are 6 pixels wide and lie outside the rectangle, touching it. The middle ones are
// centred on their edge: left 100 and right 200 give m = 147, a square from 147 to 153.
std::vector<platform::Rect> timeline_object::handle_squares(const platform::Rect& r) {
  const int m = r.left + (r.right - r.left - 6) / 2;
  const int n = r.top + (r.bottom - r.top - 6) / 2;
  auto sq = [](int x, int y) { return platform::Rect{x, y, x + 6, y + 6}; };
  return {sq(r.left - 6, r.top - 6), sq(r.right, r.top - 6), sq(r.left - 6, r.bottom), sq(r.right, r.bottom),
          sq(m, r.top - 6),          sq(m, r.bottom),        sq(r.left - 6, n),        sq(r.right, n)};
}

namespace {
// Holds 0xRRGGBB as to_qcolor splits it, the reverse of the byte order in the colour words'
// COLORREF part.
std::atomic<uint32_t> g_handle_rgb{0x3399FF};

QColor to_qcolor(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
}  // namespace

void set_handle_color(uint32_t rgb) { g_handle_rgb = rgb; }
uint32_t handle_color() { return g_handle_rgb; }

void draw_dotted_polygon(QPainter& dc, const std::vector<std::pair<int, int>>& points) {
  if (points.empty()) return;
  dc.save();
  // Blended edge pixels would not invert back to their old values, so smoothing is off here. The
  // pen's black has no effect in this mode; the pen only selects which pixels are inverted.
  dc.setRenderHint(QPainter::Antialiasing, false);
  dc.setCompositionMode(QPainter::RasterOp_NotDestination);
  dc.setBrush(Qt::NoBrush);
  // One pixel on, one off; inverting makes a second draw restore the picture.
  QPen pen(Qt::black, 0);
  pen.setCosmetic(true);
  pen.setDashPattern({1.0, 1.0});
  dc.setPen(pen);
  QPolygon poly;
  for (auto [x, y] : points) poly << QPoint(x, y);
  dc.drawPolygon(poly);
  dc.restore();
}

void timeline_object::draw_handles(QPainter* dc, int x_off, int y_off, double zoom) {
  const platform::Rect r = view_rect(x_off, y_off, zoom);
  if (dc) {
    draw_dotted_polygon(*dc, {{r.left - 3, r.top - 3},
                              {r.right + 3, r.top - 3},
                              {r.right + 3, r.bottom + 3},
                              {r.left - 3, r.bottom + 3},
                              {r.left - 3, r.top - 3}});
    const QColor c = to_qcolor(handle_color());
    for (const platform::Rect& s : handle_squares(r)) dc->fillRect(platform::to_qrect(s), c);
  }
  outline.right = x2;
  outline.bottom = y2;
}

// Takes off the margin that get_bound_rect added. The call is virtual, so an override with another
// margin needs its own hit_test, or the clickable area grows or shrinks.
bool timeline_object::hit_test(int x, int y, int x_off, int y_off, double zoom) const {
  platform::Rect b = get_bound_rect(x_off, y_off, zoom);
  b = {b.left + 10, b.top + 10, b.right - 10, b.bottom - 10};
  return b.contains(x, y);
}

void timeline_object::offset(int dx, int dy) {
  x1 += dx;
  x2 += dx;
  y1 += dy;
  y2 += dy;
}

// Turns the square seen on screen into the corner it stands for. With x1 right of x2, fx is 1 and
// the top-left square yields code 1, HANDLE_X2Y1, because x2 is then the left edge. A miss resets
// both handles, so a following resize_by_handle changes nothing.
bool timeline_object::hit_handle(int, int x, int y, int x_off, int y_off, double zoom) {
  const int vx1 = view_coord(x_off, x1, zoom), vx2 = view_coord(x_off, x2, zoom);
  const int vy1 = view_coord(y_off, y1, zoom), vy2 = view_coord(y_off, y2, zoom);
  const int fx = vx2 < vx1 ? 1 : 0;
  const int fy = vy2 < vy1 ? 1 : 0;
  const int codes[8] = {2 * fy + fx,       2 * fy + (1 - fx), 2 * (1 - fy) + fx, 2 * (1 - fy) + (1 - fx),
                        fy ? 5 : 4,        fy ? 4 : 5,        fx ? 7 : 6,        fx ? 6 : 7};
  const auto squares = handle_squares(view_rect(x_off, y_off, zoom));
  // The first match wins. On an object a few pixels wide the middle squares overlap the corner
  // ones, and the corners come first in the list.
  for (int i = 0; i < 8; ++i) {
    if (squares[i].contains(x, y)) {
      screen_handle = i;
      active_handle = codes[i];
      return true;
    }
  }
  screen_handle = HANDLE_NONE;
  active_handle = HANDLE_NONE;
  return false;
}

// x and y go straight into the corners, so they must be page coordinates, unlike the view pixels
// hit_handle takes. Corners are not reordered here: active_handle names a fixed corner, and
// swapping during a drag would make it move the wrong one.
bool timeline_object::resize_by_handle(int, int x, int y, int, int, int) {
  switch (active_handle) {
    case HANDLE_X1Y1: x1 = x; y1 = y; return true;
    case HANDLE_X2Y1: x2 = x; y1 = y; return true;
    case HANDLE_X1Y2: x1 = x; y2 = y; return true;
    case HANDLE_X2Y2: x2 = x; y2 = y; return true;
    case HANDLE_Y1: y1 = y; return true;
    case HANDLE_Y2: y2 = y; return true;
    case HANDLE_X1: x1 = x; return true;
    case HANDLE_X2: x2 = x; return true;
    default: return false;
  }
}

// Erases nothing on screen; it only makes the next draw_xor_outline skip its erase step.
int timeline_object::end_drag(int, int, int, int, int, int) {
  outline.right = OUTLINE_NONE;
  outline.bottom = OUTLINE_NONE;
  return 0;
}

bool timeline_object::edit_properties(platform::WindowHandle) { return false; }

void timeline_object::copy_to(timeline_object& t) const {
  t.start_ms = start_ms;
  t.end_ms = end_ms;
  t.fill_color = fill_color;
  t.line_color = line_color;
  t.text_color = text_color;
  t.line_width = line_width;
  t.x1 = x1;
  t.y1 = y1;
  t.x2 = x2;
  t.y2 = y2;
  t.outline = outline;
  t.visible = visible;
  t.locked = locked;
  t.scene = scene;
  t.active_handle = active_handle;
  t.screen_handle = screen_handle;
  t.view_state = view_state;
}

// Builds a plain base object whatever the class, so a derived class must override this to keep its
// type and its own fields. The copy has no snapshot and thus counts as changed.
ObjectPtr timeline_object::clone() const {
  ObjectPtr copy(new timeline_object(0, 0));
  copy_to(*copy);
  return copy;
}

int timeline_object::export_swf(int, int, SwfTimeline&, const SwfMovieTimes&, int, int) { return 1; }

void timeline_object::draw_xor_outline(QPainter& dc, const platform::Rect& current, const OutlineShape& shape) {
  dc.save();
  dc.setRenderHint(QPainter::Antialiasing, false);
  dc.setCompositionMode(QPainter::RasterOp_NotDestination);
  dc.setBrush(Qt::NoBrush);
  QPen pen(Qt::black, 0);
  pen.setCosmetic(true);
  dc.setPen(pen);
  // The old outline must be inverted back before it is overwritten. This works only if shape
  // covers the same pixels each time it gets the same rectangle.
  if (outline_on_screen()) shape(dc, outline);  // erase the old one
  outline = current;
  shape(dc, outline);
  dc.restore();
}

// The 64-bit parameters keep the difference and the product from overflowing before the clamp.
// Page 110 with origin 10 gives 2000 twips.
int32_t swf_twips(int64_t page, int64_t origin) {
  const int64_t limit = int64_t{1} << 29;
  return static_cast<int32_t>(std::clamp<int64_t>((page - origin) * 20, -limit, limit));
}

int swf_pixels(int64_t page, int64_t origin, int extra) {
  const int64_t limit = int64_t{1} << 24;
  return static_cast<int>(std::clamp<int64_t>(page - origin + extra, -limit, limit));
}

// At speed 1 a frame covers 100 ms: a start 1250 ms after the movie start lands 12 frames after
// first_frame, at speed 2 only 6. The extra 1 on the remove frame keeps an object visible through
// its end frame, even when start and end share a frame.
SwfObjectFrames swf_object_frames(uint32_t start, uint32_t end, uint32_t movie_start, double speed, int first_frame,
                                  int frame_limit) {
  if (!std::isfinite(speed) || speed <= 0) speed = 1.0;
  auto frame_of = [&](uint32_t t) {
    const uint32_t delta = t - movie_start;  // unsigned, as the exporter clamps starts first
    const double f = std::trunc(delta * 0.01 / speed);
    // Capping the offset at half the int range leaves room to add first_frame before the cast.
    const double v = first_frame + std::min(f, static_cast<double>(std::numeric_limits<int>::max() / 2));
    return static_cast<int>(v);
  };
  SwfObjectFrames r{frame_of(start), frame_of(end) + 1};
  if (frame_limit >= 0) {
    // An object that starts past the limit gets the limit for both frames.
    r.place = std::min(r.place, frame_limit);
    r.remove = std::min(r.remove, frame_limit);
  }
  return r;
}

SwfObjectFrames swf_object_frames(const timeline_object& o, const SwfMovieTimes& movie, int first_frame,
                                  bool loading_scene_rule) {
  if (loading_scene_rule && o.scene != 0) {
    SwfObjectFrames f{0, first_frame + 3};
    if (movie.frame_limit >= 0) f.remove = std::min(f.remove, movie.frame_limit);
    return f;
  }
  return swf_object_frames(o.start_ms, o.end_ms, movie.start_ms, movie.play_speed, first_frame, movie.frame_limit);
}

int swf_place_and_remove(SwfTimeline& timeline, SwfPlaceable& item, int depth, const SwfObjectFrames& frames) {
  item.SetDepth(depth);
  timeline.GetFrame(frames.place).AddObject(item);
  timeline.GetFrame(frames.remove).RemoveObject(item);
  return 1;
}
