#pragma once
// Display objects (everything shown on the stage), vector shapes, their
// records and styles, and the DefineShape3 tag.
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/swf_tags.h"

class SwfDefineShape3;

class SwfPlaceable {
 public:
  virtual ~SwfPlaceable() = default;
  // Writes the definition tags into the frame (once) and the placement.
  virtual void AddToFrame(SwfFrame& frame, SwfTimeline* timeline) = 0;
  virtual void RemoveFromFrame(SwfFrame& frame, SwfTimeline* timeline);
  virtual bool HasTransform() const { return false; }
  virtual std::unique_ptr<SwfMatrix> BuildMatrix() const { return nullptr; }
  // A PlaceObject2 of the character at the depth, with a matrix when the
  // object is transformed.
  virtual void Place(SwfFrame& frame, SwfTimeline* timeline);

  void SetDefined(bool flag) { defined_ = flag; }
  void SetDepth(int32_t depth) { depth_ = depth; }
  void SetNotPlaced(bool flag) { not_placed_ = flag; }
  bool defined() const { return defined_; }
  bool not_placed() const { return not_placed_; }
  int32_t depth() const { return depth_; }
  uint16_t character_id() const { return character_id_; }

 protected:
  int32_t depth_ = 1;
  bool defined_ = false;
  bool not_placed_ = false;
  uint16_t character_id_ = 0xFFFF;
};

struct SwfRgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  SwfColor color() const { return SwfColor(r, g, b, a); }
};

struct SwfGradientEntry {
  uint8_t ratio = 0;
  SwfRgba color;
};

class SwfDisplayObject : public SwfPlaceable {
 public:
  enum FillKind : int32_t { kFillSolid = 1, kFillLinear = 2, kFillRadial = 3, kFillBitmap = 4 };

  SwfDisplayObject(int32_t x1, int32_t y1, int32_t x2, int32_t y2) : bounds_(x1, y1, x2, y2) {}
  ~SwfDisplayObject() override;

  bool HasTransform() const override;
  std::unique_ptr<SwfMatrix> BuildMatrix() const override;

  // A new colour means a new definition the next time the object is added.
  void SetLineColor(SwfRgba color);
  void SetFillColor(SwfRgba color);
  virtual void SetBounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { bounds_ = SwfRect(x1, y1, x2, y2); }
  std::unique_ptr<SwfRect> CloneBounds() const { return std::make_unique<SwfRect>(bounds_); }
  const SwfRect& bounds() const { return bounds_; }
  // Adds the fill and line styles to the shape and sets the style indexes;
  // a bitmap fill first puts the bitmap's own tag into the frame.
  void BuildStyles(SwfFrame& frame, SwfDefineShape3& shape);

  int32_t line_width = 20;
  SwfRgba line_color{0, 0, 0, 255};
  int32_t line_style_index = 1;
  int32_t fill_style_index = 1;
  int32_t translate_x = 0, translate_y = 0;
  int32_t rotation = 0;  // degrees, 16.16
  int32_t scale_x = 0x10000, scale_y = 0x10000;
  int32_t fill_kind = kFillSolid;
  SwfRgba fill_color{255, 255, 255, 255};
  SwfMatrix gradient_matrix;
  std::vector<SwfGradientEntry> gradient;

 protected:
  SwfRect bounds_;
  // The bitmap fill (SwfBitmapRect sets it).
  bool bitmap_lossless_ = false;
  int32_t bitmap_width_ = 0, bitmap_height_ = 0;
  uint32_t jpeg_size_ = 0;
  std::unique_ptr<SwfCharacterTag> bitmap_tag_;
  // Kept after the tag went into a frame, so a redefinition refers to the
  // bitmap already written instead of needing a second copy.
  uint16_t bitmap_id_ = 0;
};

// Shape records.
class SwfShapeRecord {
 public:
  virtual ~SwfShapeRecord() = default;
  virtual void Write(SwfStream& stream) const = 0;
  void SetFillBits(unsigned n) { fill_bits_ = n; }
  void SetLineBits(unsigned n) { line_bits_ = n; }

 protected:
  unsigned fill_bits_ = 0, line_bits_ = 0;
};

class SwfShapeStyleChange final : public SwfShapeRecord {
 public:
  SwfShapeStyleChange(bool newStyles, bool lineStyle, bool fillStyle1, bool fillStyle0, bool move, int32_t moveX,
                      int32_t moveY, uint32_t fill0, uint32_t fill1, uint32_t line);
  void Write(SwfStream& stream) const override;

 private:
  bool line_flag_, fill1_flag_, fill0_flag_, move_flag_;
  int32_t move_x_, move_y_;
  uint32_t fill0_, fill1_, line_;
};

// Edges hold at most 17-bit values; SwfAddStraightEdges / SwfAddCurvedEdges
// split longer ones.
class SwfShapeStraightEdge final : public SwfShapeRecord {
 public:
  SwfShapeStraightEdge(int32_t dx, int32_t dy) : dx_(dx), dy_(dy) {}
  void Write(SwfStream& stream) const override;

 private:
  int32_t dx_, dy_;
};

class SwfShapeCurvedEdge final : public SwfShapeRecord {
 public:
  SwfShapeCurvedEdge(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) : cdx_(cdx), cdy_(cdy), adx_(adx), ady_(ady) {}
  void Write(SwfStream& stream) const override;

 private:
  int32_t cdx_, cdy_, adx_, ady_;
};

class SwfShapeEnd final : public SwfShapeRecord {
 public:
  void Write(SwfStream& stream) const override;
};

class SwfFillStyle {
 public:
  static std::unique_ptr<SwfFillStyle> Solid(SwfRgba color);
  static std::unique_ptr<SwfFillStyle> ClippedBitmap(uint16_t bitmapId, const SwfMatrix& matrix);
  static std::unique_ptr<SwfFillStyle> Gradient(bool radial, const SwfMatrix& matrix,
                                                std::vector<SwfGradientEntry> entries);
  void Write(SwfStream& stream) const;

 private:
  uint8_t type_ = 0;
  SwfRgba color_;
  uint16_t bitmap_id_ = 0;
  SwfMatrix matrix_;
  std::vector<SwfGradientEntry> entries_;
};

struct SwfLineStyle {
  uint16_t width;
  SwfRgba color;
  void Write(SwfStream& stream) const;
};

using SwfRecordList = std::vector<std::unique_ptr<SwfShapeRecord>>;

// Adds one straight edge, split into equal parts when a delta needs more
// than the 17 bits an edge field can hold.
void SwfAddStraightEdges(SwfRecordList& records, int32_t dx, int32_t dy);
void SwfAddCurvedEdges(SwfRecordList& records, int32_t cdx, int32_t cdy, int32_t adx, int32_t ady);

class SwfDefineShape3 final : public SwfCharacterTag {
 public:
  // Takes the next character id unless one is given.
  explicit SwfDefineShape3(std::unique_ptr<SwfRect> bounds, uint16_t id = 0);
  int AddFillStyle(std::unique_ptr<SwfFillStyle> style);
  int AddLineStyle(uint16_t width, SwfRgba color);
  void FinishStyles();
  void AddRecord(std::unique_ptr<SwfShapeRecord> record);
  // Every record of the list, in order.
  void AddRecords(SwfRecordList records);

  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfDefineShape3; }
  uint16_t GetCharacterId() const override { return id_; }
  unsigned fill_bits() const { return fill_bits_; }
  unsigned line_bits() const { return line_bits_; }

 private:
  uint16_t id_;
  std::unique_ptr<SwfRect> bounds_;
  std::vector<std::unique_ptr<SwfFillStyle>> fills_;
  std::vector<SwfLineStyle> lines_;
  unsigned fill_bits_ = 0, line_bits_ = 0;
  bool finished_ = false;
  SwfRecordList records_;
};

// A SHAPE without styles, for font glyphs.
class SwfGlyphShape {
 public:
  void SetBits(unsigned fillBits, unsigned lineBits);
  void AddRecord(std::unique_ptr<SwfShapeRecord> record) { records_.push_back(std::move(record)); }
  void Write(SwfStream& stream) const;
  SwfRecordList& records() { return records_; }

 private:
  unsigned fill_bits_ = 1, line_bits_ = 0;
  SwfRecordList records_;
};

// Vector objects: each adds a DefineShape3 the first time, then places itself.
class SwfVectorObject : public SwfDisplayObject {
 public:
  using SwfDisplayObject::SwfDisplayObject;
  void AddToFrame(SwfFrame& frame, SwfTimeline* timeline) override;

 protected:
  // The records between the opening style change (made from the first
  // point) and the end record.
  virtual void BuildRecords(SwfRecordList& records, int32_t& startX, int32_t& startY) const = 0;
  // The id of the shape tag: 0 takes the next one.
  virtual uint16_t ShapeId() const { return 0; }
};

class SwfPath : public SwfVectorObject {
 public:
  struct Segment {
    bool straight = false;
    int32_t x = 0, y = 0;
    int32_t control_x = 0, control_y = 0;
    uint8_t kind = 0;  // 0 move, 1 line, 2 curve
  };
  struct Point {
    int32_t x, y;
  };

  SwfPath(int32_t x, int32_t y);
  // A closed polygon through n points.
  SwfPath(const Point* points, int n);

  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t dx, int32_t dy);
  void CurveTo(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady);
  std::unique_ptr<SwfGlyphShape> BuildGlyphShape() const;
  const std::vector<Segment>& segments() const { return segments_; }

 protected:
  void BuildRecords(SwfRecordList& records, int32_t& startX, int32_t& startY) const override;

 private:
  void RecomputeBounds();
  void AddSegmentRecords(SwfRecordList& records) const;
  std::vector<Segment> segments_;
};

class SwfRectangle : public SwfVectorObject {
 public:
  SwfRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) : SwfVectorObject(x1, y1, x2, y2) {}

 protected:
  // The closed outline of the bounds, each side one twip longer than the
  // corner difference so that neighbouring blocks leave no seam.
  void BuildRecords(SwfRecordList& records, int32_t& startX, int32_t& startY) const override;
};

class SwfEllipse : public SwfVectorObject {
 public:
  SwfEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
      : SwfVectorObject(x1, y1, x2, y2), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

 protected:
  void BuildRecords(SwfRecordList& records, int32_t& startX, int32_t& startY) const override;

 private:
  int32_t x1_, y1_, x2_, y2_;
};
