/*
 * Turns rectangles, ellipses and paths into SWF shape tags and places them on the stage.
 * SwfVectorObject::AddToFrame drives the work: BuildStyles fills the style tables, BuildRecords
 * supplies the outline, and the finished SwfDefineShape3 enters the frame ahead of its placement.
 * Edges pass through SwfAddStraightEdges and SwfAddCurvedEdges, which cut long ones into pieces
 * the bit fields can hold. Styles must be complete before the first record, because the style
 * counts set the width of the indexes in the records. SwfPath can also give its outline as a
 * SwfGlyphShape.
 */
#include "swf/swf_shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>

// ---- placeables -------------------------------------------------------------

void SwfPlaceable::RemoveFromFrame(SwfFrame& frame, SwfTimeline*) {
  frame.AddTag(std::make_unique<SwfRemoveObject>(character_id_, static_cast<uint16_t>(depth_)));
}

// character_id_ stays 0xFFFF until the object has set it, so the definition has to come first, as
// in SwfVectorObject::AddToFrame.
void SwfPlaceable::Place(SwfFrame& frame, SwfTimeline*) {
  frame.AddTag(SwfPlaceObject2::Place(depth_, character_id_, HasTransform() ? BuildMatrix() : nullptr));
}

SwfDisplayObject::~SwfDisplayObject() = default;

bool SwfDisplayObject::HasTransform() const {
  return translate_x != 0 || translate_y != 0 || rotation != 0 || scale_x != 0x10000 || scale_y != 0x10000;
}

// Rotates about the centre of the bounds, while scaling works from the origin. ex and ey are how
// far the rotation alone would shift the centre, and the translation takes that back. For bounds
// 0..200 by 0..100 turned by 90 degrees at scale 1, the centre (100, 50) would land at (-50, 100),
// so ex is -150, ey is 50 and the translation becomes (150, -50).
std::unique_ptr<SwfMatrix> SwfDisplayObject::BuildMatrix() const {
  // Single precision throughout, as the movies written so far were made.
  const float r = static_cast<float>(rotation / 65536.0 * 0.017453292519943295);
  const float sx = static_cast<float>(scale_x) / 65536.0f;
  const float sy = static_cast<float>(scale_y) / 65536.0f;
  const float c = std::cos(r), s = std::sin(r);
  const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(bounds_.xmin) + bounds_.xmax) / 2);
  const int32_t cy = static_cast<int32_t>((static_cast<int64_t>(bounds_.ymin) + bounds_.ymax) / 2);
  const float fcx = static_cast<float>(cx), fcy = static_cast<float>(cy);
  auto trunc = [](float v) { return static_cast<int32_t>(v); };
  const int32_t scaleX = trunc(c * sx * 65536.0f);
  const int32_t scaleY = trunc(c * sy * 65536.0f);
  const int32_t skew0 = trunc(s * sx * 65536.0f);
  const int32_t skew1 = trunc(-(s * sy) * 65536.0f);
  const float ex = c * fcx - s * fcy - fcx;
  const float ey = c * fcy + s * fcx - fcy;
  const int32_t tx = trunc(static_cast<float>(translate_x) - sx * ex);
  const int32_t ty = trunc(static_cast<float>(translate_y) - sy * ey);
  return std::make_unique<SwfMatrix>(true, scaleX, scaleY, true, skew0, skew1, tx, ty);
}

void SwfDisplayObject::SetLineColor(SwfRgba color) {
  line_color = color;
  defined_ = false;
}

void SwfDisplayObject::SetFillColor(SwfRgba color) {
  fill_color = color;
  defined_ = false;
}

void SwfDisplayObject::BuildStyles(SwfFrame& frame, SwfDefineShape3& shape) {
  switch (fill_kind) {
    case kFillSolid:
      fill_style_index = shape.AddFillStyle(SwfFillStyle::Solid(fill_color));
      break;
    case kFillBitmap: {
      if (bitmap_tag_) {
        bitmap_id_ = bitmap_tag_->GetCharacterId();
        frame.AddTag(std::move(bitmap_tag_));
      }
      if (bitmap_width_ <= 0 || bitmap_height_ <= 0) throw SwfError("bitmap fill without a bitmap size");
      // This entry takes index 1 and the real bitmap below takes index 2, so fill_style_index must
      // come from the second AddFillStyle call.
      shape.AddFillStyle(SwfFillStyle::ClippedBitmap(0xFFFF, SwfMatrix(true, 0xA0000, 0xA0000, false, 0, 0, 0, 0)));
      // 64-bit: a block of 1638 pixels or more overflows 32 bits here.
      const int64_t sx = (static_cast<int64_t>(bounds_.xmax) - bounds_.xmin + 1) * 65536 / bitmap_width_;
      // The scale is 16.16 twips per bitmap pixel, and the + 1 matches the side length
      // SwfRectangle draws. Bounds 0..1999 over 100 pixels give 2000 * 65536 / 100 = 1310720,
      // which is 20.0.
      const int64_t sy = (static_cast<int64_t>(bounds_.ymax) - bounds_.ymin + 1) * 65536 / bitmap_height_;
      if (sx > INT32_MAX || sx < INT32_MIN || sy > INT32_MAX || sy < INT32_MIN)
        throw SwfError("bitmap fill scale out of range");
      fill_style_index = shape.AddFillStyle(SwfFillStyle::ClippedBitmap(
          bitmap_id_, SwfMatrix(true, static_cast<int32_t>(sx), static_cast<int32_t>(sy), false, 0, 0,
                                bounds_.xmin, bounds_.ymin)));
      break;
    }
    case kFillLinear:
    case kFillRadial:
      fill_style_index =
          shape.AddFillStyle(SwfFillStyle::Gradient(fill_kind == kFillRadial, gradient_matrix, std::move(gradient)));
      gradient.clear();
      break;
    default:
      break;
  }
  if (line_width > 0) {
    if (line_width > 0xFFFF) throw SwfError("line width above 65535 twips");
    line_style_index = shape.AddLineStyle(static_cast<uint16_t>(line_width), line_color);
  }
  shape.FinishStyles();
}

// ---- records -------------------------------------------------------------------

SwfShapeStyleChange::SwfShapeStyleChange(bool, bool lineStyle, bool fillStyle1, bool fillStyle0, bool move,
                                         int32_t moveX, int32_t moveY, uint32_t fill0, uint32_t fill1,
                                         uint32_t line)
    : line_flag_(lineStyle),
      fill1_flag_(fillStyle1),
      fill0_flag_(fillStyle0),
      move_flag_(move),
      move_x_(moveX),
      move_y_(moveY),
      fill0_(fill0),
      fill1_(fill1),
      line_(line) {}

// After a 0 type bit and five flags come just the fields whose flags are set, in the order move,
// fill0, fill1, line. A reader finds the fields from the flags alone, so neither order may change.
void SwfShapeStyleChange::Write(SwfStream& stream) const {
  stream.WriteBits(0, 1);
  stream.WriteBits(0, 1);  // new styles: never written by this library
  stream.WriteBits(line_flag_, 1);
  stream.WriteBits(fill1_flag_, 1);
  stream.WriteBits(fill0_flag_, 1);
  stream.WriteBits(move_flag_, 1);
  if (move_flag_) {
    unsigned bits = SwfCheckedBits(SwfBitCount(SwfMaxAbs(move_x_, move_y_), 1), 31, "shape move");
    stream.WriteBits(bits, 5);
    stream.WriteSignedBits(move_x_, bits);
    stream.WriteSignedBits(move_y_, bits);
  }
  // The owning shape sets these widths through SetFillBits and SetLineBits. They must equal the
  // widths in the shape's header, or a reader loses its place in the bits.
  if (fill0_flag_) stream.WriteBits(fill0_, fill_bits_);
  if (fill1_flag_) stream.WriteBits(fill1_, fill_bits_);
  if (line_flag_) stream.WriteBits(line_, line_bits_);
}

namespace {
// An edge stores its width less 2 in 4 bits, so widths run from 2 to 17. A delta of 100 needs 7
// bits and a sign, and its width of 8 is stored as 6.
unsigned EdgeBits(uint32_t maxAbs) {
  return SwfCheckedBits(std::max(SwfBitCount(maxAbs, 1), 2u), 17, "shape edge");
}
constexpr int32_t kMaxEdge = 65535;  // 17 signed bits
}  // namespace

void SwfShapeStraightEdge::Write(SwfStream& stream) const {
  const unsigned bits = EdgeBits(SwfMaxAbs(dx_, dy_));
  stream.WriteBits(1, 1);
  stream.WriteBits(1, 1);
  stream.WriteBits(bits - 2, 4);
  // A slanted edge stores both deltas; a horizontal or vertical one stores a direction bit and a
  // single delta. With both deltas zero it goes out as vertical.
  if (dx_ != 0 && dy_ != 0) {
    stream.WriteBits(1, 1);
    stream.WriteSignedBits(dx_, bits);
    stream.WriteSignedBits(dy_, bits);
  } else {
    stream.WriteBits(0, 1);
    const bool vertical = dx_ == 0;
    stream.WriteBits(vertical, 1);
    stream.WriteSignedBits(vertical ? dy_ : dx_, bits);
  }
}

// The control point is relative to the start of the curve, and the anchor is relative to the
// control point. All four deltas share the width the largest needs.
void SwfShapeCurvedEdge::Write(SwfStream& stream) const {
  const unsigned bits = EdgeBits(SwfMaxAbs(cdx_, cdy_, adx_, ady_));
  stream.WriteBits(1, 1);
  stream.WriteBits(0, 1);
  stream.WriteBits(bits - 2, 4);
  stream.WriteSignedBits(cdx_, bits);
  stream.WriteSignedBits(cdy_, bits);
  stream.WriteSignedBits(adx_, bits);
  stream.WriteSignedBits(ady_, bits);
}

// Six zero bits are a style change with no flags set, which the format reads as the end of the
// shape.
void SwfShapeEnd::Write(SwfStream& stream) const {
  stream.WriteBits(0, 6);
  stream.Flush();
}

// Each piece is the difference between two truncated positions on the whole line, so rounding
// errors do not add up and the pieces sum exactly to dx and dy. With dx 200001, n is 4 and the
// positions 50000, 100000, 150000 and 200001 give three pieces of 50000 and one of 50001.
void SwfAddStraightEdges(SwfRecordList& records, int32_t dx, int32_t dy) {
  const uint32_t m = SwfMaxAbs(dx, dy);
  const int64_t n = m <= kMaxEdge ? 1 : (m + kMaxEdge - 1) / kMaxEdge;
  int64_t px = 0, py = 0;
  for (int64_t i = 1; i <= n; ++i) {
    const int64_t x = dx * i / n, y = dy * i / n;
    records.push_back(std::make_unique<SwfShapeStraightEdge>(static_cast<int32_t>(x - px), static_cast<int32_t>(y - py)));
    px = x;
    py = y;
  }
}

void SwfAddCurvedEdges(SwfRecordList& records, int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) {
  if (SwfMaxAbs(cdx, cdy, adx, ady) <= kMaxEdge) {
    records.push_back(std::make_unique<SwfShapeCurvedEdge>(cdx, cdy, adx, ady));
    return;
  }
  // Halve the curve until every part fits; points are rounded against the
  // pen so that the parts end exactly where the whole curve ends.
  struct P {
    double x, y;
  };
  int64_t penX = 0, penY = 0;
  std::function<void(P, P, P)> split = [&](P a, P c, P b) {
    // The limit is below kMaxEdge because the deltas written lie between rounded points and may be
    // slightly larger than those tested here.
    if (std::max({std::fabs(c.x - a.x), std::fabs(c.y - a.y), std::fabs(b.x - c.x), std::fabs(b.y - c.y)}) <= 60000) {
      const int64_t cx = std::llround(c.x), cy = std::llround(c.y);
      const int64_t bx = std::llround(b.x), by = std::llround(b.y);
      records.push_back(std::make_unique<SwfShapeCurvedEdge>(
          static_cast<int32_t>(cx - penX), static_cast<int32_t>(cy - penY), static_cast<int32_t>(bx - cx),
          static_cast<int32_t>(by - cy)));
      penX = bx;
      penY = by;
      return;
    }
    // Averaging neighbouring points splits the curve at its middle. The largest delta at least
    // halves each time, so the recursion ends. Control (100000, 0) with anchor (0, 100000) becomes
    // (50000, 0, 25000, 25000) and (25000, 25000, 0, 50000).
    const P ac{(a.x + c.x) / 2, (a.y + c.y) / 2}, cb{(c.x + b.x) / 2, (c.y + b.y) / 2};
    const P mid{(ac.x + cb.x) / 2, (ac.y + cb.y) / 2};
    split(a, ac, mid);
    split(mid, cb, b);
  };
  split(P{0, 0}, P{double(cdx), double(cdy)}, P{double(cdx) + adx, double(cdy) + ady});
}

// ---- styles and the shape tag ------------------------------------------------------

std::unique_ptr<SwfFillStyle> SwfFillStyle::Solid(SwfRgba color) {
  auto f = std::make_unique<SwfFillStyle>();
  f->type_ = 0x00;
  f->color_ = color;
  return f;
}

std::unique_ptr<SwfFillStyle> SwfFillStyle::ClippedBitmap(uint16_t bitmapId, const SwfMatrix& matrix) {
  auto f = std::make_unique<SwfFillStyle>();
  f->type_ = 0x41;
  f->bitmap_id_ = bitmapId;
  f->matrix_ = matrix;
  return f;
}

std::unique_ptr<SwfFillStyle> SwfFillStyle::Gradient(bool radial, const SwfMatrix& matrix,
                                                     std::vector<SwfGradientEntry> entries) {
  auto f = std::make_unique<SwfFillStyle>();
  f->type_ = radial ? 0x12 : 0x10;
  f->matrix_ = matrix;
  if (entries.size() > 15) entries.resize(15);  // the format's limit for DefineShape3
  f->entries_ = std::move(entries);
  return f;
}

void SwfFillStyle::Write(SwfStream& stream) const {
  stream.WriteUI8(type_);
  switch (type_) {
    case 0x00:
      color_.color().Write(stream);
      break;
    case 0x41:
      stream.WriteUI16(bitmap_id_);
      matrix_.Write(stream);
      break;
    default:
      matrix_.Write(stream);
      stream.WriteUI8(static_cast<uint32_t>(entries_.size()));
      for (const auto& e : entries_) {
        stream.WriteUI8(e.ratio);
        e.color.color().Write(stream);
      }
      break;
  }
}

void SwfLineStyle::Write(SwfStream& stream) const {
  stream.WriteUI16(width);
  color.color().Write(stream);
}

SwfDefineShape3::SwfDefineShape3(std::unique_ptr<SwfRect> bounds, uint16_t id)
    : id_(id ? id : NextCharacterId()), bounds_(std::move(bounds)) {}

// Returns a one-based index, because index 0 in a style change means no fill.
int SwfDefineShape3::AddFillStyle(std::unique_ptr<SwfFillStyle> style) {
  fills_.push_back(std::move(style));
  return static_cast<int>(fills_.size());
}

int SwfDefineShape3::AddLineStyle(uint16_t width, SwfRgba color) {
  lines_.push_back({width, color});
  return static_cast<int>(lines_.size());
}

// The highest index equals the style count, so the count decides the width: 3 fills take 2 bits, 4
// take 3. Call it after the last style and before the first record, since a record keeps the
// widths it was given when added.
void SwfDefineShape3::FinishStyles() {
  fill_bits_ = SwfBitCount(static_cast<uint32_t>(fills_.size()), 0);
  line_bits_ = SwfBitCount(static_cast<uint32_t>(lines_.size()), 0);
  finished_ = true;
}

void SwfDefineShape3::AddRecord(std::unique_ptr<SwfShapeRecord> record) {
  if (!finished_) FinishStyles();
  record->SetFillBits(fill_bits_);
  record->SetLineBits(line_bits_);
  records_.push_back(std::move(record));
}

void SwfDefineShape3::AddRecords(SwfRecordList records) {
  for (auto& r : records) AddRecord(std::move(r));
}

namespace {
void WriteStyleCount(SwfStream& s, size_t n) {
  if (n < 255) {
    s.WriteUI8(static_cast<uint32_t>(n));
  } else {
    if (n > 0xFFFF) throw SwfError("too many styles in a shape");
    s.WriteUI8(0xFF);
    s.WriteUI16(static_cast<uint32_t>(n));
  }
}
}  // namespace

// The body is built in its own stream first because the tag header needs the total size.
void SwfDefineShape3::Write(SwfStream& stream) {
  SwfStream body;
  body.WriteUI16(id_);
  bounds_->Write(body);
  WriteStyleCount(body, fills_.size());
  for (const auto& f : fills_) f->Write(body);
  WriteStyleCount(body, lines_.size());
  for (const auto& l : lines_) l.Write(body);
  body.WriteBits(fill_bits_, 4);
  body.WriteBits(line_bits_, 4);
  for (const auto& r : records_) r->Write(body);
  body.Flush();
  stream.WriteTagHeader(kSwfDefineShape3, body.TotalSize(), &body);
}

// Call this after the last AddRecord. Unlike SwfDefineShape3, a glyph does not pass its widths to
// records as they are added, and a record starts with widths of 0.
void SwfGlyphShape::SetBits(unsigned fillBits, unsigned lineBits) {
  fill_bits_ = fillBits;
  line_bits_ = lineBits;
  for (auto& r : records_) {
    r->SetFillBits(fillBits);
    r->SetLineBits(lineBits);
  }
}

void SwfGlyphShape::Write(SwfStream& stream) const {
  stream.WriteBits(fill_bits_, 4);
  stream.WriteBits(line_bits_, 4);
  for (const auto& r : records_) r->Write(stream);
  stream.Flush();
}

// ---- vector objects -----------------------------------------------------------

void SwfVectorObject::AddToFrame(SwfFrame& frame, SwfTimeline* timeline) {
  if (!defined_) {
    auto tag = std::make_unique<SwfDefineShape3>(CloneBounds(), ShapeId());
    character_id_ = tag->GetCharacterId();
    // Comes before the opening record, which uses the indexes set here. A bitmap tag also has to
    // enter the frame before the shape that refers to it.
    BuildStyles(frame, *tag);
    // Kept apart from the tag because the opening record must go in first, yet needs the start
    // point that BuildRecords returns.
    SwfRecordList records;
    int32_t startX = 0, startY = 0;
    BuildRecords(records, startX, startY);
    tag->AddRecord(std::make_unique<SwfShapeStyleChange>(false, true, true, false, true, startX, startY, 0,
                                                         fill_style_index, line_style_index));
    tag->AddRecords(std::move(records));
    tag->AddRecord(std::make_unique<SwfShapeEnd>());
    frame.AddTag(std::move(tag));
    defined_ = true;
  }
  if (!not_placed_) Place(frame, timeline);
}

// Runs clockwise on the stage, where y grows downward, so the inside is to the right of the path,
// the side fill1 paints.
void SwfRectangle::BuildRecords(SwfRecordList& records, int32_t& startX, int32_t& startY) const {
  startX = bounds_.xmin;
  startY = bounds_.ymin;
  const int32_t w = bounds_.xmax - bounds_.xmin + 1, h = bounds_.ymax - bounds_.ymin + 1;
  SwfAddStraightEdges(records, w, 0);
  SwfAddStraightEdges(records, 0, h);
  SwfAddStraightEdges(records, -w, 0);
  SwfAddStraightEdges(records, 0, -h);
}

// Draws eight curves of 45 degrees, clockwise from the lower right. 0.8535 is (1 + cos 45) / 2,
// and 0.207 is half the tangent of 22.5 degrees, which puts each control point where the tangents
// meet. For 0..100 both ways the start is (85, 85), and the first curve (-14, 14, -20, 0) ends at
// (51, 99), near the bottom centre.
void SwfEllipse::BuildRecords(SwfRecordList& records, int32_t& startX, int32_t& startY) const {
  const double w = static_cast<double>(x2_) - x1_, h = static_cast<double>(y2_) - y1_;
  auto t = [](double v) { return static_cast<int32_t>(v); };
  startX = t(x1_ + 0.8535 * w);
  startY = t(y1_ + 0.8535 * h);
  const int32_t p = t(-0.1465 * w), q = t(0.1465 * h), r = t(-0.207 * w), s = t(-0.1465 * h);
  const int32_t tt = t(-0.207 * h), u = t(0.1465 * w), v = t(0.207 * w), z = t(0.207 * h);
  const int32_t curves[8][4] = {{p, q, r, 0}, {r, 0, p, s}, {p, s, 0, tt}, {0, tt, u, s},
                                {u, s, v, 0}, {v, 0, u, q}, {u, q, 0, z}, {0, z, p, q}};
  for (const auto& c : curves) SwfAddCurvedEdges(records, c[0], c[1], c[2], c[3]);
}

SwfPath::SwfPath(int32_t x, int32_t y) : SwfVectorObject(x, y, x, y) {
  Segment s;
  s.x = x;
  s.y = y;
  s.kind = 0;
  segments_.push_back(s);
}

SwfPath::SwfPath(const Point* points, int n) : SwfVectorObject(0, 0, 0, 0) {
  if (n <= 0) return;
  Segment first;
  first.x = points[0].x;
  first.y = points[0].y;
  segments_.push_back(first);
  for (int i = 1; i < n; ++i) {
    Segment s;
    s.kind = 1;
    s.straight = true;
    s.x = points[i].x - points[i - 1].x;
    s.y = points[i].y - points[i - 1].y;
    segments_.push_back(s);
  }
  // The closing side is added only when the last point differs from the first, so a caller may
  // repeat the first point or leave it out.
  if (n > 1 && (points[n - 1].x != points[0].x || points[n - 1].y != points[0].y)) {
    Segment s;
    s.kind = 1;
    s.straight = true;
    s.x = points[0].x - points[n - 1].x;
    s.y = points[0].y - points[n - 1].y;
    segments_.push_back(s);
  }
  RecomputeBounds();
}

void SwfPath::MoveTo(int32_t x, int32_t y) {
  Segment s;
  s.x = x;
  s.y = y;
  s.kind = 0;
  segments_.push_back(s);
  RecomputeBounds();
}

void SwfPath::LineTo(int32_t dx, int32_t dy) {
  Segment s;
  s.straight = true;
  s.x = dx;
  s.y = dy;
  s.kind = 1;
  segments_.push_back(s);
  RecomputeBounds();
}

void SwfPath::CurveTo(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) {
  Segment s;
  s.control_x = cdx;
  s.control_y = cdy;
  s.x = adx;
  s.y = ady;
  s.kind = 2;
  segments_.push_back(s);
  RecomputeBounds();
}

void SwfPath::RecomputeBounds() {
  if (segments_.empty()) return;
  int64_t x = segments_[0].x, y = segments_[0].y;
  int64_t minX = x, maxX = x, minY = y, maxY = y;
  for (size_t i = 1; i < segments_.size(); ++i) {
    const Segment& s = segments_[i];
    if (s.kind == 0) {
      x = s.x;
      y = s.y;
    } else if (s.kind == 1) {
      x += s.x;
      y += s.y;
    } else {
      // Both deltas move the pen: control (10, 20) and anchor (30, -20) advance it by (40, 0).
      x += static_cast<int64_t>(s.control_x) + s.x;
      y += static_cast<int64_t>(s.control_y) + s.y;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  bounds_ = SwfRect(static_cast<int32_t>(minX), static_cast<int32_t>(minY), static_cast<int32_t>(maxX),
                    static_cast<int32_t>(maxY));
}

void SwfPath::AddSegmentRecords(SwfRecordList& records) const {
  // Begins at 1 because the callers put segments_[0], the start point, into the opening style
  // change.
  for (size_t i = 1; i < segments_.size(); ++i) {
    const Segment& s = segments_[i];
    if (s.kind == 0)
      records.push_back(std::make_unique<SwfShapeStyleChange>(false, false, false, false, true, s.x, s.y, 0, 0, 0));
    else if (s.kind == 1)
      SwfAddStraightEdges(records, s.x, s.y);
    else
      SwfAddCurvedEdges(records, s.control_x, s.control_y, s.x, s.y);
  }
}

void SwfPath::BuildRecords(SwfRecordList& records, int32_t& startX, int32_t& startY) const {
  startX = segments_.empty() ? 0 : segments_[0].x;
  startY = segments_.empty() ? 0 : segments_[0].y;
  AddSegmentRecords(records);
}

// The opening record selects fill 1 and no line; in a glyph, fill 1 stands for the text colour.
// Call SetBits on the result before writing it.
std::unique_ptr<SwfGlyphShape> SwfPath::BuildGlyphShape() const {
  auto glyph = std::make_unique<SwfGlyphShape>();
  const int32_t x = segments_.empty() ? 0 : segments_[0].x, y = segments_.empty() ? 0 : segments_[0].y;
  glyph->AddRecord(std::make_unique<SwfShapeStyleChange>(false, false, true, false, true, x, y, 0, 1, 0));
  SwfRecordList records;
  AddSegmentRecords(records);
  for (auto& r : records) glyph->AddRecord(std::move(r));
  glyph->AddRecord(std::make_unique<SwfShapeEnd>());
  return glyph;
}
