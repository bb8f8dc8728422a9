/*
 * Opens fonts, breaks text into lines and turns the result into painted glyphs on screen or into
 * glyph shapes and placed texts for an SWF movie. A LogFont leads through fontconfig to a file and
 * through FreeType to a FontFace, which serves measuring, outlines and painting. The layout hands
 * each piece of a line with its position to a sink, and the sink returns how far to move on.
 * Screen and movie share that layout and differ in the sink. The font and scale that
 * build_swf_font yields are what swf_text_block takes.
 */
#include "items/text_layout.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "items/timeline_object.h"
#include "platform/qrect_convert.h"
#include "swf/swf_text.h"

namespace {

// The file fontconfig picks for a face, weight and slant; remembered, since
// every quality drawing of a text opens its font.
bool find_font_file(const std::string& family, int weight, bool italic, std::string& file, int& index) {
  // The lock is held through the search as well, so the map and the fontconfig calls made here are
  // used by one thread at a time.
  static std::mutex lock;
  static std::map<std::tuple<std::string, int, bool>, std::pair<std::string, int>> known;
  std::lock_guard g(lock);
  const auto key = std::make_tuple(family, weight, italic);
  if (auto it = known.find(key); it != known.end()) {
    std::tie(file, index) = it->second;
    return !file.empty();
  }
  file.clear();
  index = 0;
  if (FcInit()) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // fontconfig has its own weight scale: 400 becomes 80 and 700 becomes 200.
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern. The
    // match is the nearest font, so its family may differ from the one asked for.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pat, &result)) {
      FcChar8* path = nullptr;
      // The path belongs to the match, so it is copied before the match is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
  }
  // A failed search is remembered too, as an empty file name, and is not repeated.
  known[key] = {file, index};
  return !file.empty();
}

// 26.6 to whole pixels, halves rounded up.
int32_t round26(FT_Pos v) { return static_cast<int32_t>((v + 32) >> 6); }

}  // namespace

// Owns the FreeType library and face of one font at one size. The two maps are caches that const
// methods fill without a lock, so a FontFace must not be used by two threads at once.
struct FontFace::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  int outline_ascent = 0;  // the typographic ascent that glyph outlines hang from
  mutable std::unordered_map<uint32_t, int> advances;
  mutable std::unordered_map<uint32_t, QPainterPath> paths;

  ~Impl() {
    // The face has to go first, because closing the library frees the faces still in it. The null
    // checks cover an open() that gave up halfway.
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

// Defined here because Impl is a complete type only in this file.
FontFace::~FontFace() = default;

// Gives null when no scalable font can be opened. Each early return releases what was opened so
// far through Impl's destructor.
std::unique_ptr<FontFace> FontFace::open(const LogFont& font) {
  std::string file;
  int index = 0;
  const int weight = font.weight <= 0 ? 400 : std::clamp(font.weight, 1, 1000);
  if (!find_font_file(font.face(), weight, font.italic != 0, file, index)) return nullptr;
  std::unique_ptr<FontFace> f(new FontFace());
  f->impl_ = std::make_unique<Impl>();
  Impl& im = *f->impl_;
  if (FT_Init_FreeType(&im.lib) != 0) return nullptr;
  if (FT_New_Face(im.lib, file.c_str(), index, &im.face) != 0 || !FT_IS_SCALABLE(im.face)) return nullptr;
  FT_Face face = im.face;
  const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF. Without usable Windows metrics, the
  // face's own ascender and descender are used.
  const bool win = os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0;
  const double cell_units = win ? double(os2->usWinAscent) + os2->usWinDescent : double(face->ascender) - face->descender;
  double px = 16;
  // A negative height is the character height, so -16 gives 16 pixels. A positive one is divided
  // by the cell: 20 with 2048 units per em and a cell of 2560 units gives 20 * 2048 / 2560 = 16.
  // Zero keeps the default of 16.
  if (font.height < 0)
    px = -static_cast<double>(font.height);
  else if (font.height > 0 && cell_units > 0)
    px = font.height * upem / cell_units;  // a positive height is the cell height
  f->pixel_size_ = static_cast<int>(std::clamp(std::lround(px), 1L, 2000L));
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(f->pixel_size_)) != 0) return nullptr;
  // Taken from the rounded size that FreeType was given, not from px, so the metrics fit the
  // glyphs.
  const double k = f->pixel_size_ / upem;
  if (win) {
    f->ascent_ = static_cast<int>(std::lround(os2->usWinAscent * k));
    f->descent_ = static_cast<int>(std::lround(os2->usWinDescent * k));
  } else {
    f->ascent_ = round26(face->size->metrics.ascender);
    // FreeType's descender is negative below the baseline; descent_ is kept positive, as in the
    // other branch.
    f->descent_ = -round26(face->size->metrics.descender);
  }
  // This ascent places only the outlines from glyph_outline; draw_text uses ascent_ instead.
  const bool typo = os2 && os2->version != 0xFFFF && os2->sTypoAscender > 0;
  im.outline_ascent = static_cast<int>(std::lround((typo ? os2->sTypoAscender : face->ascender) * k));
  f->file_ = file;
  return f;
}

// Whole pixels, so text_width and the pen in draw_text add up to the same length. For example, 611
// in 26.6 units is (611 + 32) >> 6 = 10. A character that fails to load counts as 0, and that is
// cached as well.
int FontFace::advance(uint32_t code) const {
  auto it = impl_->advances.find(code);
  if (it != impl_->advances.end()) return it->second;
  int a = 0;
  if (FT_Load_Char(impl_->face, code, FT_LOAD_NO_BITMAP) == 0) a = round26(impl_->face->glyph->advance.x);
  impl_->advances.emplace(code, a);
  return a;
}

int FontFace::text_width(std::string_view utf8) const {
  int w = 0;
  for (uint32_t cp : SwfCodePoints(utf8)) w += advance(cp);
  return w;
}

// Scales the box linearly from font units without changing the size set in the face, so
// build_swf_font can try many sizes on one open font.
int FontFace::font_box_height_at(int size) const {
  const FT_Face face = impl_->face;
  const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  return static_cast<int>(std::lround(std::abs(double(face->bbox.yMax) - face->bbox.yMin) * size / upem));
}

int FontFace::font_box_height() const { return font_box_height_at(pixel_size_); }

namespace {

// Collects the contours FreeType reports as path elements in whole pixels. The raw point is kept
// beside the rounded one so that splitting a cubic starts from the exact position.
struct OutlineSink {
  OutlinePath* path;
  int ascent;
  double cur_x = 0, cur_y = 0, start_x = 0, start_y = 0;
  FT_Pos raw_x = 0, raw_y = 0;  // the current point as FreeType gave it
  bool open = false;

  void at(const FT_Vector* v) {
    raw_x = v->x;
    raw_y = v->y;
  }
  double x(FT_Pos v) const { return round26(v); }
  // FreeType's y grows upward from the baseline, the path's downward from the ascent line: with an
  // ascent of 900, a y of 6400 (100 pixels) becomes 800.
  double y(FT_Pos v) const { return ascent - round26(v); }
  void add(int32_t kind, double cx, double cy, double ex, double ey) {
    OutlineElement e;
    e.kind = kind;
    e.p[1][0] = cx;
    e.p[1][1] = cy;
    e.p[2][0] = ex;
    e.p[2][1] = ey;
    path->push_back(e);
    cur_x = ex;
    cur_y = ey;
  }
  // FreeType leaves the last edge of a contour implied, so a line back to the start is added. It
  // may have no length; outline_to_swf_path drops such lines.
  void close() {
    if (open) add(OutlineElement::kLine, 0, 0, start_x, start_y);
    open = false;
  }
};

// A new contour first closes the one before it; the last has no successor, so glyph_outline closes
// it. All four callbacks return 0, since another value would stop the decomposition.
int sink_move(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->close();
  s->at(to);
  s->start_x = s->x(to->x);
  s->start_y = s->y(to->y);
  s->add(OutlineElement::kMove, 0, 0, s->start_x, s->start_y);
  s->open = true;
  return 0;
}

int sink_line(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->add(OutlineElement::kLine, 0, 0, s->x(to->x), s->y(to->y));
  s->at(to);
  return 0;
}

int sink_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->add(OutlineElement::kCurve, s->x(c->x), s->y(c->y), s->x(to->x), s->y(to->y));
  s->at(to);
  return 0;
}

// SWF has quadratic curves only: a cubic segment is halved and each half
// becomes the quadratic through its ends whose control is the mean of the
// two points its tangents reach.
int sink_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  const double p0x = s->raw_x, p0y = s->raw_y;
  const double ax = c1->x, ay = c1->y, bx = c2->x, by = c2->y, ex = to->x, ey = to->y;
  // Repeated midpoints split the cubic at its middle. The point (midx, midy) lies on the curve,
  // and q0 and q1 lie on its tangent there, so the halves join smoothly.
  const double m01x = (p0x + ax) / 2, m01y = (p0y + ay) / 2, m12x = (ax + bx) / 2, m12y = (ay + by) / 2;
  const double m23x = (bx + ex) / 2, m23y = (by + ey) / 2;
  const double q0x = (m01x + m12x) / 2, q0y = (m01y + m12y) / 2, q1x = (m12x + m23x) / 2, q1y = (m12y + m23y) / 2;
  const double midx = (q0x + q1x) / 2, midy = (q0y + q1y) / 2;
  auto quad = [&](double sx, double sy, double c1x, double c1y, double c2x, double c2y, double tx, double ty) {
    // For one coordinate with ends 0 and 60 and controls 20 and 40, this gives (3 * 60 - 0 - 60) /
    // 4 = 30.
    const double cx = (3 * (c1x + c2x) - sx - tx) / 4, cy = (3 * (c1y + c2y) - sy - ty) / 4;
    s->add(OutlineElement::kCurve, s->x(std::lround(cx)), s->y(std::lround(cy)), s->x(std::lround(tx)),
           s->y(std::lround(ty)));
  };
  quad(p0x, p0y, m01x, m01y, q0x, q0y, midx, midy);
  quad(midx, midy, q1x, q1y, m23x, m23y, ex, ey);
  s->at(to);
  return 0;
}

}  // namespace

// False means there is no shape, but adv is still set once the character has loaded.
// build_swf_font relies on that for characters such as the space.
bool FontFace::glyph_outline(uint32_t code, OutlinePath& path, int& adv) const {
  path.clear();
  adv = 0;
  FT_Face face = impl_->face;
  if (FT_Load_Char(face, code, FT_LOAD_NO_BITMAP) != 0) return false;
  adv = round26(face->glyph->advance.x);
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_contours <= 0) return false;
  OutlineSink sink{&path, impl_->outline_ascent};
  const FT_Outline_Funcs funcs{sink_move, sink_line, sink_conic, sink_cubic, 0, 0};
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0) {
    // A partly built outline is not handed out.
    path.clear();
    return false;
  }
  sink.close();
  path.push_back(OutlineElement{});
  return true;
}

// Here y is the top of the line, and the baseline lies ascent_ below it. Paths are cached around a
// baseline origin of (0, 0) and moved into place for each use, which works because the size stays
// fixed after open().
void FontFace::draw_text(QPainter& dc, double x, double y, std::string_view utf8) const {
  FT_Face face = impl_->face;
  double pen = x;
  const double baseline = y + ascent_;
  for (uint32_t cp : SwfCodePoints(utf8)) {
    auto it = impl_->paths.find(cp);
    if (it == impl_->paths.end()) {
      QPainterPath p;
      if (FT_Load_Char(face, cp, FT_LOAD_NO_BITMAP) == 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        const FT_Outline& o = face->glyph->outline;
        // Flattened by Qt from the quadratic and cubic pieces.
        struct Ctx {
          QPainterPath* p;
        } ctx{&p};
        const FT_Outline_Funcs funcs{
            [](const FT_Vector* to, void* u) {
              auto* c = static_cast<Ctx*>(u);
              c->p->closeSubpath();
              // Division by 64 keeps the fractions of a pixel, and the sign turns FreeType's
              // upward y into Qt's downward one: a y of 96 becomes -1.5.
              c->p->moveTo(to->x / 64.0, -to->y / 64.0);
              return 0;
            },
            [](const FT_Vector* to, void* u) {
              static_cast<Ctx*>(u)->p->lineTo(to->x / 64.0, -to->y / 64.0);
              return 0;
            },
            [](const FT_Vector* c, const FT_Vector* to, void* u) {
              static_cast<Ctx*>(u)->p->quadTo(c->x / 64.0, -c->y / 64.0, to->x / 64.0, -to->y / 64.0);
              return 0;
            },
            [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u) {
              static_cast<Ctx*>(u)->p->cubicTo(c1->x / 64.0, -c1->y / 64.0, c2->x / 64.0, -c2->y / 64.0,
                                               to->x / 64.0, -to->y / 64.0);
              return 0;
            },
            0,
            0};
        FT_Outline_Decompose(const_cast<FT_Outline*>(&o), &funcs, &ctx);
        p.closeSubpath();
        // Overlapping contours stay filled; Qt's default odd-even rule would leave holes where
        // they cross.
        p.setFillRule(Qt::WindingFill);
      }
      // Characters without an outline are cached as empty paths and skipped below.
      it = impl_->paths.emplace(cp, std::move(p)).first;
    }
    if (!it->second.isEmpty()) dc.fillPath(it->second.translated(pen, baseline), dc.brush());
    // advance() may load the character again into the face's single glyph slot, so it is called
    // only after the outline has been read.
    pen += advance(cp);
  }
}

LogFont font_at_zoom(const LogFont& font, double zoom) {
  LogFont shown = font;
  if (zoom == 100) return shown;
  const double f = zoom * 0.01;
  // The clamp keeps the conversion within int32_t, since converting a larger double would be
  // undefined.
  auto scaled = [f](int32_t v) { return static_cast<int32_t>(std::clamp(std::trunc(v * f), -2e9, 2e9)); };
  shown.height = scaled(font.height);
  shown.width = scaled(font.width);
  // A height of 0 would mean the default size to FontFace::open, so a tiny text keeps one pixel
  // and its sign: -8 at 10 percent truncates to 0 and becomes -1.
  if (shown.height == 0 && font.height != 0) shown.height = font.height < 0 ? -1 : 1;
  return shown;
}

// The pointer stays valid until a call with another font or zoom, or reset(). opened_ tells a
// failed opening from none at all, so a font that cannot be opened is not tried again on every
// drawing.
const FontFace* ZoomedFace::get(const LogFont& font, double zoom) {
  const LogFont shown = font_at_zoom(font, zoom);
  if (!opened_ || !(key_ == shown)) {
    face_ = FontFace::open(shown);
    key_ = shown;
    opened_ = true;
  }
  return face_.get();
}

void ZoomedFace::reset() {
  face_.reset();
  opened_ = false;
}

// ---- layout ------------------------------------------------------------------------

namespace {

// Holds references to the metrics and the sink, so both must outlive it. It keeps no position: the
// caller adds up the heights that paragraph() returns.
class BlockLayout {
 public:
  BlockLayout(const TextMetrics& m, int alignment, const TextSegmentSink& sink)
      : m_(m), alignment_(alignment), sink_(sink) {}

  // A line, piece by piece: each piece ends after a space.
  void line(double width, int left, int64_t line_top, std::string_view text) const {
    // A very long paragraph may run far past any picture; y saturates.
    const int y = static_cast<int>(std::clamp<int64_t>(line_top, INT32_MIN, INT32_MAX));
    // With left 10, width 200 and a text of 80, centring starts at 10 + 60 = 70 and right
    // alignment at 130. A text wider than the box starts left of it in both cases.
    double x = left;
    if (alignment_ == 1)
      x = left + (width - m_.text_width(text)) * 0.5;
    else if (alignment_ == 2)
      x = left + width - m_.text_width(text);
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == ' ') {
        x += sink_(text.substr(start, i + 1 - start), x, y);
        start = i + 1;
      }
    if (start < text.size()) sink_(text.substr(start), x, y);
  }

  // Returns the height used.
  int64_t paragraph(double width, int left, std::string_view para, int64_t y) const {
    // An empty paragraph still takes up one line.
    if (para.empty()) return m_.line_height();
    int64_t used = 0;
    std::string current, fitted;
    auto break_if_too_wide = [&] {
      // fitted is always a beginning of current; a cut that leaves nothing
      // after it would only add an empty line.
      if (fitted.empty() || fitted.size() >= current.size() || m_.text_width(current) <= width) return;
      std::string_view drawn(fitted);
      // The space at the break is left out so that it does not shift a centred or right-aligned
      // line.
      if (drawn.back() == ' ') drawn.remove_suffix(1);
      line(width, left, y + used, drawn);
      used += m_.line_height();
      current.erase(0, fitted.size());
    };
    // Width is tested at each space, and fitted holds the line as it was at the space before. With
    // room for two words, "aa bb cc " is too wide at its third space, so "aa bb" is drawn and "cc
    // " starts the next line. A single word wider than the box has no earlier break and stays
    // whole.
    for (char c : para) {
      current += c;
      if (c != ' ') continue;
      break_if_too_wide();
      fitted = current;
    }
    // The last word may have no space after it, so the line is tested once more.
    break_if_too_wide();
    if (!current.empty()) {
      line(width, left, y + used, current);
      used += m_.line_height();
    }
    return used;
  }

 private:
  const TextMetrics& m_;
  int alignment_;
  const TextSegmentSink& sink_;
};

}  // namespace

void layout_text_block(const TextMetrics& metrics, int left, int top, int right, int bottom, std::string_view text,
                       int alignment, const TextSegmentSink& sink) {
  // Empty pieces (a line that ends with a space) show nothing.
  const TextSegmentSink non_empty = [&](std::string_view seg, double x, int y) { return seg.empty() ? 0.0 : sink(seg, x, y); };
  const BlockLayout layout(metrics, alignment, non_empty);
  const double width = double(right) - left;
  int64_t y = top;
  std::string para;
  for (char ch : text) {
    // Unsigned, so that the bytes of multi-byte UTF-8 characters, from 128 up, pass the test for
    // 32. Only byte 13 ends a paragraph; other control bytes, line feeds among them, are dropped.
    const auto b = static_cast<uint8_t>(ch);
    if (b == 13) {
      y += layout.paragraph(width, left, para, y);
      para.clear();
      // Later paragraphs would start below the box. The test runs between paragraphs only, so one
      // long paragraph is laid out to its end.
      if (y > bottom) return;
    } else if (b >= 32) {
      para += ch;
    }
  }
  if (!para.empty()) layout.paragraph(width, left, para, y);
}

void draw_text_block(QPainter& dc, const FontFace& face, uint32_t colorref, int left, int top, int right, int bottom,
                     std::string_view text, int alignment) {
  dc.save();
  // This replaces the caller's clip instead of narrowing it; restore() brings the old one back.
  dc.setClipRect(platform::to_clip_qrect({left, top, right, bottom}), Qt::ReplaceClip);
  dc.setRenderHint(QPainter::Antialiasing, true);
  dc.setPen(Qt::NoPen);
  // Red is in the lowest byte: 0x0080FF is red 255, green 128, blue 0.
  dc.setBrush(QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF));
  layout_text_block(face, left, top, right, bottom, text, alignment, [&](std::string_view seg, double x, int y) {
    // Only the drawing position is truncated; the layout keeps the half pixel that centring can
    // give.
    face.draw_text(dc, std::trunc(x), y, seg);
    return static_cast<double>(face.text_width(seg));
  });
  dc.restore();
}

// ---- SWF ---------------------------------------------------------------------------

std::unique_ptr<SwfPath> outline_to_swf_path(const OutlinePath& path) {
  // Moves are passed on as absolute points, lines and curves as steps from the point before, so px
  // and py must follow each element that is drawn.
  if (path.empty() || path.front().kind == OutlineElement::kEnd) return nullptr;
  auto t = [](double v) { return static_cast<int32_t>(v); };
  int32_t px = t(path.front().p[2][0]), py = t(path.front().p[2][1]);
  auto out = std::make_unique<SwfPath>(px, py);
  for (size_t i = 1; i < path.size(); ++i) {
    const OutlineElement& e = path[i];
    const int32_t ex = t(e.p[2][0]), ey = t(e.p[2][1]);
    switch (e.kind) {
      case OutlineElement::kMove:
      case OutlineElement::kOpenMove:
        out->MoveTo(ex, ey);
        break;
      case OutlineElement::kLine:
        if (ex != px || ey != py) out->LineTo(ex - px, ey - py);
        break;
      case OutlineElement::kCurve: {
        const int32_t cx = t(e.p[1][0]), cy = t(e.p[1][1]);
        // A curve whose ends meet after truncation adds nothing, and the current point is already
        // right.
        if (ex == px && ey == py) continue;
        // A control point on either end makes the curve a straight line. Otherwise the control is
        // relative to the current point and the end to the control: from (0, 0) over (10, 0) to
        // (10, 10) gives the steps 10, 0 and 0, 10.
        if ((cx == px && cy == py) || (ex == cx && ey == cy))
          out->LineTo(ex - px, ey - py);
        else
          out->CurveTo(cx - px, cy - py, ex - cx, ey - cy);
        break;
      }
      default:
        return out;
    }
    px = ex;
    py = ey;
  }
  return out;
}

std::unique_ptr<SwfFont> build_swf_font(const std::string& face_name, const LogFont& font, std::string_view text,
                                        double& scale) {
  const std::unique_ptr<FontFace> face = FontFace::open(font);
  if (!face) return nullptr;
  const int big_h = face->font_box_height();
  // The reference size: the first at which the box is more than 51 pixels.
  int n = 20, h = 0;
  for (; n < 100; ++n) {
    h = face->font_box_height_at(n);
    if (h > 51) break;
  }
  // For a box of 1.2 em, size 42 gives 50 and size 43 gives 52, so the loop stops at 43. A text
  // shown at 20 pixels has a box of 24, and the scale is 23 / 53, about 0.434.
  scale = (big_h - 1.0) / (h + 1.0);
  LogFont glyph_font = font;
  // Outlines are rounded to whole pixels, so glyphs are taken at 20 times the reference size to
  // keep their detail. The loop's limit of 100 keeps this within the 2000 pixels that open()
  // allows.
  glyph_font.height = -20 * n;
  const std::unique_ptr<FontFace> glyphs = FontFace::open(glyph_font);
  if (!glyphs) return nullptr;
  auto swf_font = std::make_unique<SwfFont>(face_name);
  OutlinePath outline;
  for (uint32_t cp : SwfCodePoints(text)) {
    // Control characters never reach a line of the layout.
    if (cp < 32 || swf_font->FindGlyph(cp) >= 0) continue;
    int advance = 0;
    std::unique_ptr<SwfPath> path;
    // glyph_outline has to be called for the space as well, because it sets the advance.
    if (glyphs->glyph_outline(cp, outline, advance) && cp != 32) path = outline_to_swf_path(outline);
    // A character without a shape still becomes a glyph, so its width is kept in the text.
    if (!path) path = std::make_unique<SwfPath>(0, 0);
    swf_font->AddGlyph(*path, cp, advance);
  }
  if (swf_font->glyph_count() == 0) return nullptr;
  return swf_font;
}

void swf_text_block(const TextMetrics& metrics, std::vector<std::unique_ptr<SwfStaticText>>& list, int left, int top,
                    int right, int bottom, std::string_view text, uint32_t text_color, SwfFont* font,
                    double text_scale, int alignment) {
  // The scale in 16.16 fixed point: 0.5 becomes 32768.
  const int32_t scale16 = static_cast<int32_t>(text_scale * 65536);
  layout_text_block(metrics, left, top, right, bottom, text, alignment, [&](std::string_view seg, double x, int y) {
    auto st = std::make_unique<SwfStaticText>(std::string(seg), font);
    st->scale_x = scale16;
    st->scale_y = scale16;
    // Far-off coordinates are kept within the matrix's range.
    st->translate_x = static_cast<int32_t>(std::clamp(x * 20, -2e9, 2e9));
    // Positions are in twips, 20 to a pixel.
    st->translate_y = static_cast<int32_t>(std::clamp(y * 20.0, -2e9, 2e9));
    st->SetFillColor(swf_rgba(text_color));
    list.push_back(std::move(st));
    double advance = 0;
    for (uint32_t cp : SwfCodePoints(seg)) {
      const int i = font ? font->FindGlyph(cp) : -1;
      // Glyph advances are in twentieths of a pixel before scaling: 430 * 0.434 * 0.05 is about
      // 9.3 pixels. The next piece thus starts where the movie's glyphs end, although metrics
      // chose the line breaks. A character without a glyph adds nothing.
      if (i >= 0) advance += font->GetGlyphAdvance(i) * text_scale * 0.05;
    }
    return advance;
  });
}
