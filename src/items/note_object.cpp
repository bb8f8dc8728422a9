// The callout note on screen (body with its tail, text, drag outline,
// selection frame and tip handle) and in the SWF movie.
#include <libart_lgpl/art_misc.h>

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <vector>

#include "imaging/vector_canvas.h"
#include "items/note_geometry.h"
#include "items/object_profile.h"
#include "items/property_dialogs.h"
#include "items/text_objects.h"
#include "swf/swf_text.h"

namespace {

// View coordinates stay within 2^29 (view_coord), so the callout's points,
// which lie between the box edges and the tip, fit an int.
int as_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

QPolygon to_qpolygon(const std::vector<CalloutPoint>& points) {
  QPolygon poly;
  for (const CalloutPoint& p : points) poly << QPoint(as_int(p.x), as_int(p.y));
  return poly;
}

// Which body a shape draws on screen: 0 the straight callout, 1 the
// rounded one; 2 and 3 none (only the text).
enum class Body { kStraight, kRounded, kNone };
Body screen_body(int32_t shape) {
  if (shape == 0) return Body::kStraight;
  if (shape == 2 || shape == 3) return Body::kNone;
  return Body::kRounded;
}

// The closed path (one subpath) in reverse order, clipped to a rectangle:
// libart's sorting of a path can run forever when its points lie millions of
// pixels away, and nothing that far beyond the canvas is seen anyway. Null
// when nothing of it is left.
ArtVpath* reversed_and_clipped(VectorCanvas& c, ArtVpath* path, double left, double top, double right,
                               double bottom) {
  struct P {
    double x, y;
  };
  std::vector<P> poly;
  for (size_t i = 0; path && path[i].code != ART_END; ++i) poly.push_back({path[i].x, path[i].y});
  c.free(path);
  if (poly.size() > 1 && poly.front().x == poly.back().x && poly.front().y == poly.back().y) poly.pop_back();
  std::reverse(poly.begin() + (poly.empty() ? 0 : 1), poly.end());
  // Against each edge in turn: keep what lies inside, add the crossings.
  auto clip = [&poly](auto inside, auto cross) {
    std::vector<P> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const P& a = poly[i];
      const P& b = poly[(i + 1) % poly.size()];
      if (inside(a)) out.push_back(a);
      if (inside(a) != inside(b)) out.push_back(cross(a, b));
    }
    poly.swap(out);
  };
  auto at_x = [](double x) {
    return [x](const P& a, const P& b) { return P{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
  };
  auto at_y = [](double y) {
    return [y](const P& a, const P& b) { return P{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
  };
  clip([left](const P& p) { return p.x >= left; }, at_x(left));
  clip([right](const P& p) { return p.x <= right; }, at_x(right));
  clip([top](const P& p) { return p.y >= top; }, at_y(top));
  clip([bottom](const P& p) { return p.y <= bottom; }, at_y(bottom));
  if (poly.size() < 3) return nullptr;
  ArtVpath* out = art_new(ArtVpath, poly.size() + 2);
  for (size_t i = 0; i < poly.size(); ++i) out[i] = {i == 0 ? ART_MOVETO : ART_LINETO, poly[i].x, poly[i].y};
  out[poly.size()] = {ART_LINETO, poly[0].x, poly[0].y};
  out[poly.size() + 1] = {ART_END, 0, 0};
  return out;
}

}  // namespace

void note_object::build_paths(VectorCanvas& c, int x_off, int y_off, double zoom) {
  fill_path.reset();
  outline_path.reset();
  const Body body = screen_body(shape);
  if (body == Body::kNone) return;
  const CalloutBox box{view_coord(x_off, x1, zoom), view_coord(y_off, y1, zoom), view_coord(x_off, x2, zoom),
                       view_coord(y_off, y2, zoom)};
  const CalloutPoint tip{view_coord(x_off, tip_x, zoom), view_coord(y_off, tip_y, zoom)};
  const int zone = note_tip_zone(box, tip);
  ArtVpath* path = nullptr;
  if (body == Body::kStraight) {
    std::vector<CanvasPoint> ring;
    for (const CalloutPoint& p : note_callout_polygon(box, tip, zone)) ring.push_back({as_int(p.x), as_int(p.y)});
    path = c.polyline_vpath(ring.data(), static_cast<int>(ring.size()));
  } else {
    // Each quadratic corner drawn as the cubic whose controls are the
    // midpoints towards its control point, flattened.
    const OutlinePath outline = note_rounded_callout_path(box, tip, zone);
    std::vector<ArtBpath> bp;
    double px = 0, py = 0;
    for (const OutlineElement& e : outline) {
      const double x = e.p[2][0], y = e.p[2][1];
      switch (e.kind) {
        case OutlineElement::kMove: bp.push_back({ART_MOVETO, 0, 0, 0, 0, x, y}); break;
        case OutlineElement::kLine: bp.push_back({ART_LINETO, 0, 0, 0, 0, x, y}); break;
        case OutlineElement::kCurve: {
          const double cx = e.p[1][0], cy = e.p[1][1];
          bp.push_back({ART_CURVETO, (px + cx) / 2, (py + cy) / 2, (cx + x) / 2, (cy + y) / 2, x, y});
          break;
        }
        default: break;
      }
      px = x;
      py = y;
    }
    bp.push_back({ART_END, 0, 0, 0, 0, 0, 0});
    path = c.bpath_to_vpath(bp.data(), 0.6);
  }
  // Drawn backwards from the first point. The margin keeps the stroke along
  // the clip edges out of sight.
  const double margin = 32.0 + std::abs(double(line_width));
  path = reversed_and_clipped(c, path, -margin, -margin, c.width() + margin, c.height() + margin);
  if (!path) return;
  fill_path.reset(c.svp_from_vpath(path));
  outline_path.reset(c.stroke_vpath(path, std::max(0, line_width)));
  c.free(path);
}

void note_object::draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t) {
  if (quality == 0) {
    if (!dc) return;
    // The drag outline is the straight callout whatever the shape.
    const platform::Rect box{view_coord(x_off, x1, zoom), view_coord(y_off, y1, zoom), view_coord(x_off, x2, zoom),
                      view_coord(y_off, y2, zoom)};
    const CalloutPoint tip{view_coord(x_off, tip_x, zoom), view_coord(y_off, tip_y, zoom)};
    auto outline_of = [](const platform::Rect& r, CalloutPoint t) {
      const CalloutBox b{r.left, r.top, r.right, r.bottom};
      return to_qpolygon(note_callout_polygon(b, t, note_tip_zone(b, t)));
    };
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setCompositionMode(QPainter::RasterOp_NotDestination);
    dc->setBrush(Qt::NoBrush);
    QPen pen(Qt::black, 0);
    pen.setCosmetic(true);
    dc->setPen(pen);
    if (outline_on_screen()) dc->drawPolygon(outline_of(outline, {last_tip_x, last_tip_y}));  // erases it
    outline = box;
    last_tip_x = as_int(tip.x);
    last_tip_y = as_int(tip.y);
    dc->drawPolygon(outline_of(outline, tip));
    dc->restore();
    return;
  }
  const double f = zoom * 0.01;
  if (VectorCanvas* c = current_canvas()) {
    if (!is_unchanged() || f != cache_zoom || x_off != cache_x_off || y_off != cache_y_off ||
        c->height() != cache_height_ || c->width() != cache_width_) {
      build_paths(*c, x_off, y_off, zoom);
      snapshot();
      cache_zoom = f;
      cache_x_off = x_off;
      cache_y_off = y_off;
      cache_height_ = c->height();
      cache_width_ = c->width();
    }
    if (fill_path) c->render_svp(fill_path.get(), fill_color);
    if (outline_path) c->render_svp(outline_path.get(), line_color);
  }
  if (!dc) return;
  // The text keeps its margins at every zoom, scaled with it.
  const platform::Rect r = view_rect(x_off, y_off, zoom);
  auto inset = [f](float margin) { return static_cast<int>(std::clamp(std::trunc(margin * f), -1e8, 1e8)); };
  const int mx = inset(margin_x), my = inset(margin_y);
  const FontFace* face = face_.get(font, zoom);
  if (!face) return;
  draw_text_block(*dc, *face, colour_value(text_color), r.left + mx, r.top + my, r.right - mx, r.bottom - my, text,
                  alignment);
}

platform::Rect note_object::get_bound_rect(int x_off, int y_off, double zoom) const {
  const platform::Rect r = view_rect(x_off, y_off, zoom);
  platform::Rect b{r.left - 10, r.top - 10, r.right + 10, r.bottom + 10};
  const int tx = view_coord(x_off, tip_x, zoom), ty = view_coord(y_off, tip_y, zoom);
  if (tx < r.left) b.left = tx - 20;
  if (tx > r.right) b.right = tx + 20;
  if (ty < r.top) b.top = ty - 20;
  if (ty > r.bottom) b.bottom = ty + 20;
  return b;
}

void note_object::draw_handles(QPainter* dc, int x_off, int y_off, double zoom) {
  if (!dc) return;
  const platform::Rect r = view_rect(x_off, y_off, zoom);
  const CalloutPoint tip{view_coord(x_off, tip_x, zoom), view_coord(y_off, tip_y, zoom)};
  std::vector<std::pair<int, int>> frame;
  for (const CalloutPoint& p : note_frame_polygon({r.left, r.top, r.right, r.bottom}, tip))
    frame.emplace_back(as_int(p.x), as_int(p.y));
  draw_dotted_polygon(*dc, frame);
  const uint32_t rgb = handle_color();
  const QColor c((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  for (const platform::Rect& s : handle_squares(r)) dc->fillRect(s.left, s.top, 6, 6, c);
  dc->fillRect(as_int(tip.x) - 3, as_int(tip.y) - 3, 6, 6, c);
}

bool note_object::hit_test(int x, int y, int, int, double) const {
  return hit_paths(fill_path.get(), outline_path.get(), cache_height_, x, y);
}

bool note_object::hit_handle(int reserved, int x, int y, int x_off, int y_off, double zoom) {
  if (timeline_object::hit_handle(reserved, x, y, x_off, y_off, zoom)) return true;
  const int tx = view_coord(x_off, tip_x, zoom), ty = view_coord(y_off, tip_y, zoom);
  if (!platform::Rect{tx - 3, ty - 3, tx + 3, ty + 3}.contains(x, y)) return false;
  active_handle = HANDLE_TIP;
  screen_handle = HANDLE_TIP;
  return true;
}

bool note_object::resize_by_handle(int reserved, int x, int y, int a, int b, int c) {
  if (active_handle != HANDLE_TIP) return timeline_object::resize_by_handle(reserved, x, y, a, b, c);
  tip_x = x;
  tip_y = y;
  return true;
}

int note_object::export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                            int first_frame) {
  const CalloutBox box = CalloutBox{x1, y1, x2, y2}.normalized();
  const CalloutPoint tip{tip_x, tip_y};
  const int zone = note_tip_zone(box, tip);
  std::unique_ptr<SwfPath> body;
  if (shape == 0) {
    std::vector<SwfPath::Point> points;
    for (const CalloutPoint& p : note_callout_polygon(box, tip, zone))
      points.push_back({swf_twips(p.x, x_origin), swf_twips(p.y, y_origin)});
    body = std::make_unique<SwfPath>(points.data(), static_cast<int>(points.size()));
  } else {
    // The movie shows every other shape as the rounded callout, with its
    // quadratic corners as they are.
    OutlinePath path = note_rounded_callout_path(box, tip, zone);
    for (OutlineElement& e : path)
      for (int i = 1; i <= 2; ++i) {
        e.p[i][0] = swf_twips(static_cast<int64_t>(e.p[i][0]), x_origin);
        e.p[i][1] = swf_twips(static_cast<int64_t>(e.p[i][1]), y_origin);
      }
    body = outline_to_swf_path(path);
  }
  if (!body) return 1;
  body->SetFillColor(swf_rgba(fill_color));
  body->SetLineColor(swf_rgba(line_color));
  body->line_width = swf_line_width(line_width);
  // Only the loading screen's notes use the loading scene's frames; a
  // group's member shows for the span the group gives it.
  const SwfObjectFrames frames = swf_object_frames(*this, movie, first_frame, true);
  swf_place_and_remove(timeline, *body, depth, frames);
  const std::unique_ptr<SwfFont> swf_font = build_swf_font("qorm");
  if (!swf_font) return 1;
  const std::unique_ptr<FontFace> face = FontFace::open(font);
  if (!face) return 1;
  // The text area keeps its margins unscaled and sits 4 pixels lower, as
  // the text box's does.
  const int mx = static_cast<int>(margin_x), my = static_cast<int>(margin_y);
  std::vector<std::unique_ptr<SwfStaticText>> list;
  swf_text_block(*face, list, swf_pixels(box.left + mx, x_origin), swf_pixels(box.top + my, y_origin, 4),
                 swf_pixels(box.right - mx, x_origin), swf_pixels(box.bottom - my, y_origin, 4), text, text_color,
                 swf_font.get(), swf_text_scale, alignment);
  int used = 1;
  for (auto& item : list) used += swf_place_and_remove(timeline, *item, depth + used, frames);
  return used;
}

bool note_object::edit_properties(platform::WindowHandle parent) {
  NoteDlgData d;
  d.text_colour = colour_value(text_color);
  d.text = text;
  d.shape = shape;
  d.font = font;
  d.alignment = alignment;
  if (property_dialogs().RunNoteDlg(d, parent) != platform::IDOK) return false;
  text = d.text;
  // The dialog has no transparency for the text: it is stored opaque.
  text_color = make_colour_word(d.text_colour & 0xFFFFFF, 255);
  alignment = d.alignment;
  shape = d.shape;
  font = d.font;
  // The next new note takes the style just chosen.
  write_profile_int("dim", "", alignment);
  write_profile_int("dim", "_type", shape);
  save_font_defaults(font, "dim");
  write_profile_word("dim", "_color", text_color);
  write_profile_word("dim", "_fcolor", fill_color);
  write_profile_word("dim", "_lcolor", line_color);
  write_profile_int("dim", "_width", line_width);
  return true;
}
