#include "imaging/vector_canvas.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <libart_lgpl/art_affine.h>
#include <libart_lgpl/art_misc.h>
#include <libart_lgpl/art_rect.h>
#include <libart_lgpl/art_rect_svp.h>
#include <libart_lgpl/art_rgb_svp.h>
#include <libart_lgpl/art_svp_intersect.h>
#include <libart_lgpl/art_svp_point.h>
#include <libart_lgpl/art_svp_vpath.h>
#include <libart_lgpl/art_svp_vpath_stroke.h>
#include <libart_lgpl/art_svp_wind.h>
#include <libart_lgpl/art_vpath_bpath.h>
#include <libart_lgpl/art_vpath_dash.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

thread_local VectorCanvas* t_current = nullptr;

// libart recurses until a curve is flat within the flatness; zero would not end.
double usable_flatness(double flatness) { return flatness > 0.01 ? flatness : 0.01; }

// libart's sweeps compare coordinates; a NaN or an infinity would keep
// them from ever ordering the segments.
bool finite_path(const ArtVpath* vpath) {
  for (const ArtVpath* p = vpath; p->code != ART_END; ++p)
    if (!std::isfinite(p->x) || !std::isfinite(p->y)) return false;
  return true;
}

template <class T>
T* copy_to_art(const std::vector<T>& v) {
  T* out = art_new(T, v.size());
  std::copy(v.begin(), v.end(), out);
  return out;
}

}  // namespace

VectorCanvas* current_canvas() { return t_current; }

VectorCanvas* set_current_canvas(VectorCanvas* canvas) {
  VectorCanvas* previous = t_current;
  t_current = canvas;
  return previous;
}

void VectorCanvas::Attach(uint8_t* pixels, int width, int height, int stride) {
  pixels_ = pixels;
  width_ = width;
  height_ = height;
  stride_ = stride;
  clip_ = nullptr;
}

void VectorCanvas::Detach() {
  pixels_ = nullptr;
  width_ = height_ = stride_ = 0;
}

void* VectorCanvas::alloc(size_t size) { return art_alloc(size); }

void VectorCanvas::free_svp(ArtSVP* svp) {
  if (svp) art_svp_free(svp);
}

void VectorCanvas::free(void* block) {
  if (block) art_free(block);
}

ArtVpath* VectorCanvas::FlipVpath(const ArtVpath* vpath, int height) {
  std::vector<ArtVpath> out;
  size_t i = 0;
  while (vpath[i].code != ART_END) {
    // One subpath: a move and the points up to the next move.
    size_t j = i + 1;
    while (vpath[j].code != ART_END && vpath[j].code != ART_MOVETO && vpath[j].code != ART_MOVETO_OPEN) ++j;
    const ArtPathcode move = vpath[i].code == ART_MOVETO_OPEN ? ART_MOVETO_OPEN : ART_MOVETO;
    for (size_t k = j; k-- > i;) {
      ArtVpath p{k + 1 == j ? move : ART_LINETO, vpath[k].x, height - vpath[k].y};
      out.push_back(p);
    }
    i = j;
  }
  out.push_back(ArtVpath{ART_END, 0, 0});
  return copy_to_art(out);
}

ArtSVP* VectorCanvas::svp_from_vpath(const ArtVpath* vpath) {
  if (!vpath || !finite_path(vpath)) return nullptr;
  ArtVpath* flipped = FlipVpath(vpath, height_);
  ArtSVP* raw = art_svp_from_vpath(flipped);
  art_free(flipped);
  // Paths of unknown orientation (a rectangle dragged right to left, CFF
  // glyphs) would otherwise render translucent colours nearly invisible, so
  // crossings are resolved and the path rewound by the non-zero rule.
  // libart's intersector does that in one pass, as its own stroker does;
  // its older art_svp_uncross and art_svp_rewind_uncrossed never finish on
  // some self-crossing outlines (a short line with two arrow heads) and
  // read past their segment arrays on others (a long flat ellipse).
  ArtSvpWriter* writer = art_svp_writer_rewind_new(ART_WIND_RULE_NONZERO);
  art_svp_intersector(raw, writer);
  art_svp_free(raw);
  return art_svp_writer_rewind_reap(writer);
}

ArtVpath* VectorCanvas::bpath_to_vpath(const ArtBpath* bpath, double flatness) {
  if (!bpath) return nullptr;
  return art_bez_path_to_vec(bpath, usable_flatness(flatness));
}

ArtVpath* VectorCanvas::dash_vpath(const ArtVpath* vpath, double w, int line_type) {
  if (!vpath) return nullptr;
  std::vector<double> pattern;
  switch (line_type) {
    case 1: pattern = {10 * w, 2 * w, 2 * w, 2 * w}; break;
    case 2: pattern = {5 * w, 5 * w}; break;
    case 3: pattern = {10 * w, 2 * w, 10 * w}; break;
    default: break;
  }
  // Solid lines, and patterns that would not advance, come back as a copy.
  if (pattern.empty() || pattern[0] <= 0) {
    size_t n = 0;
    while (vpath[n].code != ART_END) ++n;
    ArtVpath* copy = art_new(ArtVpath, n + 1);
    std::copy(vpath, vpath + n + 1, copy);
    return copy;
  }
  ArtVpathDash dash{0.0, static_cast<int>(pattern.size()), pattern.data()};
  return art_vpath_dash(vpath, &dash);
}

namespace {

struct Point2 {
  double x, y;
};

double distance_to_segment(Point2 p, Point2 a, Point2 b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// The part of the segment a-b inside the box, as the range of t in
// a + t (b - a); false when none of it is.
bool clip_segment(Point2 a, Point2 b, const ArtDRect& box, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double d[2] = {b.x - a.x, b.y - a.y}, p[2] = {a.x, a.y}, lo[2] = {box.x0, box.y0}, hi[2] = {box.x1, box.y1};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0) {
      if (p[k] < lo[k] || p[k] > hi[k]) return false;
      continue;
    }
    double enter = (lo[k] - p[k]) / d[k], leave = (hi[k] - p[k]) / d[k];
    if (enter > leave) std::swap(enter, leave);
    t0 = std::max(t0, enter);
    t1 = std::min(t1, leave);
    if (t0 > t1) return false;
  }
  return true;
}

// The path cut to the box: subpaths wholly inside stay as they are, the
// parts of others inside the box become open subpaths, and a closed
// subpath cut elsewhere than at its start keeps the join there. Closed is
// what the stroker takes for closed: a move-to (not an open one) whose
// subpath ends where it began. Any other subpath (a polyline begins with a
// plain move-to too) is open: its ends get caps and nothing joins them.
std::vector<ArtVpath> cut_to_box(const ArtVpath* vpath, const ArtDRect& box) {
  std::vector<ArtVpath> out;
  size_t i = 0;
  while (vpath[i].code != ART_END) {
    size_t j = i + 1;
    while (vpath[j].code != ART_END && vpath[j].code != ART_MOVETO && vpath[j].code != ART_MOVETO_OPEN) ++j;
    std::vector<std::vector<Point2>> pieces;
    bool open = false, cut = false;
    for (size_t k = i; k + 1 < j; ++k) {
      const Point2 a{vpath[k].x, vpath[k].y}, b{vpath[k + 1].x, vpath[k + 1].y};
      double t0, t1;
      if (!clip_segment(a, b, box, t0, t1)) {
        open = false;
        cut = true;
        continue;
      }
      if (t0 > 0 || !open) {
        cut |= t0 > 0;
        pieces.push_back({{a.x + t0 * (b.x - a.x), a.y + t0 * (b.y - a.y)}});
      }
      pieces.back().push_back(t1 < 1 ? Point2{a.x + t1 * (b.x - a.x), a.y + t1 * (b.y - a.y)} : b);
      open = t1 >= 1;
      cut |= t1 < 1;
    }
    const bool closed = vpath[i].code == ART_MOVETO && j > i + 1 && vpath[j - 1].x == vpath[i].x &&
                        vpath[j - 1].y == vpath[i].y;
    if (!cut && j == i + 1) {
      // A lone point, inside or out: what the stroker makes of it is small.
      out.push_back(vpath[i]);
    } else if (!cut) {
      out.insert(out.end(), vpath + i, vpath + j);
    } else {
      // The last piece runs on into the first over the closed subpath's start.
      if (closed && pieces.size() >= 2 && open && pieces.front().front().x == vpath[i].x &&
          pieces.front().front().y == vpath[i].y) {
        pieces.back().insert(pieces.back().end(), pieces.front().begin() + 1, pieces.front().end());
        pieces.front() = std::move(pieces.back());
        pieces.pop_back();
      }
      for (const auto& piece : pieces) {
        out.push_back(ArtVpath{ART_MOVETO_OPEN, piece.front().x, piece.front().y});
        for (size_t k = 1; k < piece.size(); ++k) out.push_back(ArtVpath{ART_LINETO, piece[k].x, piece[k].y});
      }
    }
    i = j;
  }
  out.push_back(ArtVpath{ART_END, 0, 0});
  return out;
}

}  // namespace

ArtSVP* VectorCanvas::stroke_vpath(const ArtVpath* vpath, double width) {
  if (!vpath || !finite_path(vpath) || !std::isfinite(width)) return nullptr;
  std::vector<ArtVpath> bounded;
  if (width_ > 0 && height_ > 0 && vpath[0].code != ART_END) {
    // The stroker's work grows with the width and the length of the path
    // while what it can show is the picture: a line far wider than the
    // picture, or a path far outside it (a damaged file, a huge zoom), would
    // keep it busy for minutes. The line is handed over only as wide and as
    // long as the picture can show.
    const double diagonal = std::hypot(double(width_), double(height_));
    const Point2 centre{width_ / 2.0, height_ / 2.0};
    double nearest = std::hypot(vpath[0].x - centre.x, vpath[0].y - centre.y);
    for (size_t k = 0; vpath[k].code != ART_END; ++k)
      if (vpath[k + 1].code == ART_LINETO)
        nearest = std::min(nearest, distance_to_segment(centre, {vpath[k].x, vpath[k].y}, {vpath[k + 1].x, vpath[k + 1].y}));
    if (width / 2 >= nearest + diagonal) {
      // Every point of the picture lies within the half width of the path.
      const ArtVpath all[] = {{ART_MOVETO, -1, -1},
                              {ART_LINETO, -1, height_ + 1.0},
                              {ART_LINETO, width_ + 1.0, height_ + 1.0},
                              {ART_LINETO, width_ + 1.0, -1},
                              {ART_LINETO, -1, -1},
                              {ART_END, 0, 0}};
      return svp_from_vpath(all);
    }
    // Drawn on the picture, a line wider than this looks the same unless its
    // path is far off the picture.
    width = std::min(width, 2 * (diagonal + std::min(nearest, diagonal)));
    // Joins and caps reach at most one and a half half widths from the
    // path (sharper joins are bevelled); twice the width leaves room.
    const double reach = 2 * std::max(width, 0.0) + 2;
    const ArtDRect box{-reach, -reach, width_ + reach, height_ + reach};
    bounded = cut_to_box(vpath, box);
    vpath = bounded.data();
  }
  ArtVpath* flipped = FlipVpath(vpath, height_);
  ArtSVP* svp = art_svp_vpath_stroke(flipped, ART_PATH_STROKE_JOIN_MITER, ART_PATH_STROKE_CAP_SQUARE, width, 0, 0);
  art_free(flipped);
  return svp;
}

ArtVpath* VectorCanvas::ellipse_vpath(int cx, int cy, int rx, int ry, double flatness) {
  constexpr double k = 0.5566502463054187;
  const int ex = static_cast<int>(std::trunc(rx * k)), ey = static_cast<int>(std::trunc(ry * k));
  const int nex = static_cast<int>(std::trunc(-rx * k)), ney = static_cast<int>(std::trunc(-ry * k));
  const CanvasPoint rel[13] = {{-rx, 0}, {-rx, ey}, {nex, ry}, {0, ry},  {ex, ry},   {rx, ey},  {rx, 0},
                               {rx, ney}, {ex, -ry}, {0, -ry}, {nex, -ry}, {-rx, ney}, {-rx, 0}};
  CanvasPoint pts[13];
  for (int i = 0; i < 13; ++i) pts[i] = {cx + rel[i].x, cy + rel[i].y};
  return polybezier_vpath(pts, 13, flatness);
}

ArtVpath* VectorCanvas::polyline_vpath(const CanvasPoint* points, int n) {
  std::vector<ArtVpath> out;
  for (int i = 0; i < n; ++i)
    out.push_back(ArtVpath{i == 0 ? ART_MOVETO : ART_LINETO, double(points[i].x), double(points[i].y)});
  out.push_back(ArtVpath{ART_END, 0, 0});
  return copy_to_art(out);
}

ArtVpath* VectorCanvas::polybezier_vpath(const CanvasPoint* points, int n, double flatness) {
  if (n < 1) return polyline_vpath(points, 0);
  std::vector<ArtBpath> b;
  b.push_back(ArtBpath{ART_MOVETO, 0, 0, 0, 0, double(points[0].x), double(points[0].y)});
  for (int s = 0; s < (n - 1) / 3; ++s) {
    const CanvasPoint* p = points + 1 + 3 * s;
    b.push_back(ArtBpath{ART_CURVETO, double(p[0].x), double(p[0].y), double(p[1].x), double(p[1].y),
                         double(p[2].x), double(p[2].y)});
  }
  b.push_back(ArtBpath{ART_END, 0, 0, 0, 0, 0, 0});
  ArtBpath* bpath = copy_to_art(b);
  ArtVpath* v = bpath_to_vpath(bpath, flatness);
  art_free(bpath);
  return v;
}

void VectorCanvas::render_svp_in_rect(const ArtSVP* svp, uint32_t rgba, platform::Rect r) {
  if (!svp || !pixels_) return;
  r = r.intersected({0, 0, width_, height_});
  if (clip_) r = r.intersected(*clip_);
  if (r.empty()) return;
  // Rows counted from the bottom of the picture.
  const int y0 = height_ - r.bottom, y1 = height_ - r.top;
  uint8_t* start = pixels_ + static_cast<ptrdiff_t>(y0) * stride_ + static_cast<ptrdiff_t>(r.left) * 3;
  art_rgb_svp_alpha(svp, r.left, y0, r.right, y1, rgba, start, stride_, nullptr);
}

void VectorCanvas::render_svp(const ArtSVP* svp, uint32_t rgba) {
  render_svp_in_rect(svp, rgba, clip_ ? *clip_ : platform::Rect{0, 0, width_, height_});
}

platform::Rect VectorCanvas::svp_bounds(const ArtSVP* svp) const {
  ArtDRect d{0, 0, 0, 0};
  if (svp) art_drect_svp(&d, svp);
  if (d.x1 <= d.x0 || d.y1 <= d.y0) return {};
  return {static_cast<int>(std::floor(d.x0)), height_ - static_cast<int>(std::ceil(d.y1)),
          static_cast<int>(std::ceil(d.x1)), height_ - static_cast<int>(std::floor(d.y0))};
}

void VectorCanvas::affine_identity(double a[6]) { art_affine_identity(a); }
void VectorCanvas::affine_scale(double a[6], double sx, double sy) { art_affine_scale(a, sx, sy); }
void VectorCanvas::affine_rotate(double a[6], double degrees) { art_affine_rotate(a, degrees); }
void VectorCanvas::affine_multiply(double dst[6], const double a[6], const double b[6]) {
  art_affine_multiply(dst, a, b);
}

ArtVpath* VectorCanvas::transform_vpath(const ArtVpath* vpath, const double affine[6]) {
  if (!vpath) return nullptr;
  return art_vpath_affine_transform(vpath, affine);
}

int VectorCanvas::hit_test(const ArtSVP* svp, double x, double y) const {
  if (!svp) return 0;
  return art_svp_point_wind(const_cast<ArtSVP*>(svp), x, height_ - y) != 0 ? 1 : 0;
}

ArtSVP* VectorCanvas::uncross_svp(const ArtSVP* svp) {
  if (!svp) return nullptr;
  // Through the intersector, as for fills: art_svp_uncross reads past its
  // segment arrays on some paths (a long flat ellipse), even on ones the
  // intersector has already resolved. The inside kept is the non-zero one.
  ArtSvpWriter* writer = art_svp_writer_rewind_new(ART_WIND_RULE_NONZERO);
  art_svp_intersector(svp, writer);
  return art_svp_writer_rewind_reap(writer);
}

// --- text to Bezier path ---

namespace {

std::mutex g_fc_lock;  // fontconfig's configuration is shared

// The font file fontconfig chooses for a face, weight and slant.
bool find_font_file(const CanvasFont& font, std::string& file, int& index) {
  std::lock_guard g(g_fc_lock);
  if (!FcInit()) return false;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.face.c_str()));
  const int weight = font.weight <= 0 ? 400 : std::clamp(font.weight, 1, 1000);
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pat, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return false;
  FcChar8* path = nullptr;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (ok) file = reinterpret_cast<const char*>(path);
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  FcPatternDestroy(match);
  return ok;
}

// Code points of UTF-8 text; a byte that starts no valid sequence is taken
// as a Windows-1252 character of the same value.
std::vector<uint32_t> code_points(std::string_view s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const uint8_t d = static_cast<uint8_t>(s[i + k]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) {
      out.push_back(c);
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

struct OutlineSink {
  std::vector<ArtBpath>* path;
  double pen, y, ascent;
  bool straight;
  double cur_x = 0, cur_y = 0, start_x = 0, start_y = 0;
  bool open = false;

  double px(const FT_Vector* v) const { return pen + v->x / 64.0; }
  double py(const FT_Vector* v) const {
    const double fy = v->y / 64.0;
    return straight ? fy - y : y - fy + ascent;
  }
  void line(double x, double yy) {
    path->push_back(ArtBpath{ART_LINETO, 0, 0, 0, 0, x, yy});
    cur_x = x;
    cur_y = yy;
  }
  void close() {
    if (open && (cur_x != start_x || cur_y != start_y)) line(start_x, start_y);
    open = false;
  }
};

int sink_move(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->close();
  s->start_x = s->cur_x = s->px(to);
  s->start_y = s->cur_y = s->py(to);
  s->path->push_back(ArtBpath{ART_MOVETO, 0, 0, 0, 0, s->start_x, s->start_y});
  s->open = true;
  return 0;
}

int sink_line(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->line(s->px(to), s->py(to));
  return 0;
}

int sink_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  const double cx = s->px(control), cy = s->py(control), bx = s->px(to), by = s->py(to);
  if (s->straight) {
    s->line(cx, cy);
    s->line(bx, by);
    return 0;
  }
  // A quadratic arc from A over P to B is the cubic with controls
  // (A + 2P) / 3 and (B + 2P) / 3.
  const double ax = s->cur_x, ay = s->cur_y;
  s->path->push_back(ArtBpath{ART_CURVETO, (ax + 2 * cx) / 3, (ay + 2 * cy) / 3, (bx + 2 * cx) / 3,
                              (by + 2 * cy) / 3, bx, by});
  s->cur_x = bx;
  s->cur_y = by;
  return 0;
}

int sink_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  if (s->straight) {
    s->line(s->px(c1), s->py(c1));
    s->line(s->px(c2), s->py(c2));
    s->line(s->px(to), s->py(to));
    return 0;
  }
  s->path->push_back(ArtBpath{ART_CURVETO, s->px(c1), s->py(c1), s->px(c2), s->py(c2), s->px(to), s->py(to)});
  s->cur_x = s->px(to);
  s->cur_y = s->py(to);
  return 0;
}

}  // namespace

ArtBpath* VectorCanvas::text_to_bpath(std::string_view text, double x, double y, const CanvasFont& font,
                                      double spacing, int mode) {
  std::string file;
  int index = 0;
  if (!find_font_file(font, file, index)) return nullptr;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) return nullptr;
  FT_Face face = nullptr;
  ArtBpath* result = nullptr;
  if (FT_New_Face(lib, file.c_str(), index, &face) == 0) {
    bool ok = true;
    if (font.height < 0) {
      ok = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::min(-font.height, 4000))) == 0;
    } else if (font.height > 0 && face->ascender - face->descender > 0) {
      // A positive height is the cell height: ascent plus descent.
      const double em = font.height * double(face->units_per_EM) / (face->ascender - face->descender);
      ok = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::min(em, 4000.0) * 64), 72, 72) == 0;
    } else {
      ok = FT_Set_Pixel_Sizes(face, 0, 16) == 0;
    }
    std::vector<ArtBpath> path;
    OutlineSink sink{&path, x, y, face->size ? face->size->metrics.ascender / 64.0 : 0, mode >= 1};
    FT_Outline_Funcs funcs{sink_move, sink_line, sink_conic, sink_cubic, 0, 0};
    for (uint32_t cp : ok ? code_points(text) : std::vector<uint32_t>{}) {
      if (FT_Load_Char(face, cp, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
          face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        ok = false;
        break;
      }
      // The pen moves by the glyph origin before the outline and by the cell
      // advance plus the spacing after it.
      sink.pen += face->glyph->metrics.horiBearingX / 64.0;
      if (face->glyph->outline.n_contours > 0) {
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
        sink.close();
      }
      sink.pen += std::round(face->glyph->advance.x / 64.0) + spacing;
    }
    if (ok) {
      path.push_back(ArtBpath{ART_END, 0, 0, 0, 0, 0, 0});
      result = copy_to_art(path);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return result;
}
