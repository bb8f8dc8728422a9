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

ArtSVP* VectorCanvas::stroke_vpath(const ArtVpath* vpath, double width) {
  if (!vpath || !finite_path(vpath) || !std::isfinite(width)) return nullptr;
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
