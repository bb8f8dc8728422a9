/*
 * Turns UTF-8 text and outline glyphs into font, static text and input field tags. Glyphs are
 * collected in an embedded font first; adding a static text to a frame puts that font's tag there,
 * then looks up each code point and stores glyph positions and advances in the text tag. Input
 * fields carry their string whole and refer to a font by id. Tags take their character id on
 * construction, so others can refer to them before anything is written, and their bodies are built
 * in a separate stream because the tag header needs the size.
 */
#include "swf/swf_text.h"

#include <algorithm>
#include <cstdio>

// Decodes by the lead byte's high bits: C3 A9 has length 2, starts with 3 and becomes 3 << 6 |
// 0x29 = 0xE9. A stray continuation byte or a sequence cut off by the end of the text yields that
// one byte, and decoding resumes at the next.
std::vector<uint32_t> SwfCodePoints(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    const int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const uint8_t d = static_cast<uint8_t>(s[i + k]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    if (ok) {
      out.push_back(cp);
      i += len;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

namespace {

uint32_t GlyphShapeBytes(const SwfGlyphShape& shape) {
  SwfStream s;
  shape.Write(s);
  return s.TotalSize();
}

}  // namespace

// ---- DefineFont ----------------------------------------------------------------

void SwfDefineFont::AddGlyphShape(std::unique_ptr<SwfGlyphShape> shape) {
  shape->SetBits(1, 0);
  shapes_.push_back(std::move(shape));
}

// Offsets count from the start of the offset table, so each includes the table's own 2 bytes per
// glyph: with two glyphs the first offset is 4. The shapes go to their own stream because the
// table precedes them.
void SwfDefineFont::Write(SwfStream& stream) {
  SwfStream shapes;
  std::vector<uint32_t> offsets;
  const uint32_t n = static_cast<uint32_t>(shapes_.size());
  for (const auto& s : shapes_) {
    offsets.push_back(2 * n + shapes.Count());
    s->Write(shapes);
  }
  SwfStream body;
  body.WriteUI16(id_);
  for (uint32_t o : offsets) {
    if (o > 0xFFFF) throw SwfError("font glyphs too large for one DefineFont");
    body.WriteUI16(o);
  }
  body.Append(shapes);
  stream.WriteTagHeader(kSwfDefineFont, body.TotalSize(), &body);
}

// ---- DefineFont2 ---------------------------------------------------------------

SwfDefineFont2::SwfDefineFont2(std::string faceName, int kind, bool italic, bool bold)
    : id_(NextCharacterId()), face_(std::move(faceName)), kind_(kind), italic_(italic), bold_(bold) {
  // The name's length is one byte.
  if (face_.size() > 255) face_.resize(255);
}

void SwfDefineFont2::Write(SwfStream& stream) {
  SwfStream body;
  body.WriteUI16(id_);
  // The eight flag bits fill one byte, so the language byte follows directly.
  body.WriteBits(1, 1);  // has layout
  body.WriteBits(kind_ == 1, 1);
  body.WriteBits(kind_ == 2, 1);
  body.WriteBits(kind_ == 3, 1);
  body.WriteBits(0, 1);  // wide offsets
  body.WriteBits(0, 1);  // wide codes
  body.WriteBits(italic_, 1);
  body.WriteBits(bold_, 1);
  body.WriteUI8(0);  // language
  body.WriteUI8(static_cast<uint32_t>(face_.size()));
  SwfWriteString(body, face_, false);
  body.WriteUI16(0);  // glyphs
  body.WriteUI16(0);  // ascent
  body.WriteUI16(0);  // descent
  body.WriteUI16(0);  // leading
  body.WriteUI16(0);  // kerning pairs
  stream.WriteTagHeader(kSwfDefineFont2, body.TotalSize(), &body);
}

// ---- embedded font -------------------------------------------------------------

SwfFont::SwfFont(std::string faceName) : tag_(std::make_unique<SwfDefineFont>()), face_(std::move(faceName)) {
  character_id_ = tag_->GetCharacterId();
}

SwfFont::~SwfFont() = default;

// Only the new glyph's offset needs checking, as it is the largest. After shapes of 100 and 50
// bytes, a third glyph has before = 150 and offset 2 * 3 + 150 = 156. The counters change after
// the check, so a refused glyph leaves the font as it was.
bool SwfFont::AddGlyph(const SwfPath& path, uint32_t code, int32_t advance) {
  if (defined_) return false;  // the DefineFont is already written
  auto shape = path.BuildGlyphShape();
  // Set before measuring, so that the size is taken with the same bit widths AddGlyphShape sets
  // for the written shape.
  shape->SetBits(1, 0);
  const uint32_t size = GlyphShapeBytes(*shape);
  // The offset of the new (last) glyph: 2 per glyph, then every shape before it.
  const uint64_t n = glyphs_.size() + 1;
  const uint64_t before = glyphs_.empty() ? 0 : uint64_t(shape_bytes_) + last_shape_bytes_;
  if (2 * n + before > 0xFFFF) return false;
  shape_bytes_ = static_cast<uint32_t>(before);
  last_shape_bytes_ = size;
  glyphs_.push_back({std::move(shape), code, advance});
  return true;
}

// The position is also the glyph's index in the DefineFont, since AddToFrame hands the shapes over
// in this order. If a code was added twice, the first glyph wins.
int SwfFont::FindGlyph(uint32_t code) const {
  for (size_t i = 0; i < glyphs_.size(); ++i)
    if (glyphs_[i].code == code) return static_cast<int>(i);
  return -1;
}

int32_t SwfFont::GetGlyphAdvance(int position) const {
  if (position < 0 || static_cast<size_t>(position) >= glyphs_.size()) return 0;
  return glyphs_[position].advance;
}

// Moves the shapes and the tag out, but the codes and advances stay in glyphs_ and the id in
// character_id_, so texts can still be laid out afterwards. From here on AddGlyph refuses new
// glyphs, even if the font was empty.
void SwfFont::AddToFrame(SwfFrame& frame, SwfTimeline*) {
  if (defined_) return;
  for (auto& g : glyphs_) tag_->AddGlyphShape(std::move(g.shape));
  if (!glyphs_.empty()) frame.AddTag(std::move(tag_));
  defined_ = true;
}

// ---- DefineText2 ---------------------------------------------------------------

SwfDefineText2::SwfDefineText2(std::unique_ptr<SwfRect> bounds, uint16_t fontId, SwfRgba color,
                               std::vector<SwfGlyphEntry> glyphs)
    : id_(NextCharacterId()), bounds_(std::move(bounds)), font_id_(fontId), color_(color), glyphs_(std::move(glyphs)) {}

void SwfDefineText2::Write(SwfStream& stream) {
  // All entries share one width for indexes and one for advances, so the largest of each decides.
  unsigned glyph_bits = 0, advance_bits = 0;
  for (const auto& g : glyphs_) {
    glyph_bits = std::max(glyph_bits, SwfBitCount(g.index, 1));
    advance_bits = std::max(advance_bits, SwfBitCount(SwfMaxAbs(g.advance), 1));
  }
  SwfCheckedBits(glyph_bits, 255, "glyph index");
  SwfCheckedBits(advance_bits, 32, "glyph advance");
  SwfStream body;
  body.WriteUI16(id_);
  bounds_->Write(body);
  SwfMatrix().Write(body);
  body.WriteUI8(glyph_bits);
  body.WriteUI8(advance_bits);
  // The style: font, colour and height; no offsets.
  body.WriteUI8(0x8C);
  body.WriteUI16(font_id_);
  color_.color().Write(body);
  body.WriteUI16(1024);
  size_t next = 0;
  // 300 glyphs make records of 127, 127 and 46. An empty text passes once, with a count of 0.
  do {
    // Records after the first continue where the previous one ended; each
    // follows a style record that changes nothing.
    if (next > 0) body.WriteUI8(0x80);
    const size_t count = std::min(kMaxRecordGlyphs, glyphs_.size() - next);
    body.WriteBits(0, 1);
    body.WriteBits(static_cast<uint32_t>(count), 7);
    for (size_t i = next; i < next + count; ++i) {
      body.WriteBits(glyphs_[i].index, glyph_bits);
      body.WriteSignedBits(glyphs_[i].advance, advance_bits);
    }
    // Pads the last byte, since the next record starts on a byte boundary.
    body.Flush();
    next += count;
  } while (next < glyphs_.size());
  body.WriteUI8(0);
  stream.WriteTagHeader(kSwfDefineText2, body.TotalSize(), &body);
}

// ---- static text ---------------------------------------------------------------

SwfStaticText::SwfStaticText(std::string text, SwfFont* font)
    : SwfDisplayObject(0, 0, 0, 1024), text_(std::move(text)), font_(font) {
  Layout();
}

// Characters without a glyph add no width, matching AddToFrame, which leaves them out. The sum is
// 64-bit and clamped so that a long text cannot overflow the bounds. Call it again if the font has
// gained glyphs since construction.
void SwfStaticText::Layout() {
  int64_t width = 0;
  if (font_)
    for (uint32_t cp : SwfCodePoints(text_)) {
      const int i = font_->FindGlyph(cp);
      if (i >= 0) width += font_->GetGlyphAdvance(i);
    }
  SetBounds(0, 0, static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX)), 1024);
}

// The font goes first because its definition must precede the text that uses it. Text, colour and
// bounds are fixed by the first call; later calls reuse the same character and at most place it
// again.
void SwfStaticText::AddToFrame(SwfFrame& frame, SwfTimeline* timeline) {
  if (!font_) return;
  font_->AddToFrame(frame, timeline);
  if (!defined_) {
    std::vector<SwfGlyphEntry> entries;
    for (uint32_t cp : SwfCodePoints(text_)) {
      const int i = font_->FindGlyph(cp);
      if (i >= 0) entries.push_back({static_cast<uint32_t>(i), font_->GetGlyphAdvance(i)});
    }
    auto tag = std::make_unique<SwfDefineText2>(CloneBounds(), font_->character_id(), fill_color, std::move(entries));
    character_id_ = tag->GetCharacterId();
    frame.AddTag(std::move(tag));
    defined_ = true;
  }
  if (!not_placed_) Place(frame, timeline);
}

// ---- edit text -----------------------------------------------------------------

SwfDefineEditText::SwfDefineEditText(std::unique_ptr<SwfRect> bounds, Fields fields)
    : id_(NextCharacterId()), bounds_(std::move(bounds)), f_(std::move(fields)) {}

void SwfDefineEditText::Write(SwfStream& stream) {
  SwfStream body;
  body.WriteUI16(id_);
  bounds_->Write(body);
  // These sixteen flags announce which optional fields follow, so a flag and its field must change
  // together. The layout flag covers alignment, margins, indent and leading.
  body.WriteBits(1, 1);  // has text
  body.WriteBits(f_.word_wrap, 1);
  body.WriteBits(f_.multiline, 1);
  body.WriteBits(f_.password, 1);
  body.WriteBits(f_.read_only, 1);
  body.WriteBits(1, 1);  // has text colour
  body.WriteBits(0, 1);  // has max length
  body.WriteBits(f_.has_font, 1);
  body.WriteBits(0, 2);
  body.WriteBits(1, 1);  // has layout
  body.WriteBits(0, 1);  // no select
  body.WriteBits(f_.border, 1);
  body.WriteBits(0, 2);
  body.WriteBits(f_.use_outlines, 1);
  if (f_.has_font) {
    body.WriteUI16(f_.font_id);
    body.WriteUI16(f_.font_height);
  }
  f_.color.color().Write(body);
  body.WriteUI8(f_.align);
  body.WriteUI16(0);  // left margin
  body.WriteUI16(0);  // right margin
  body.WriteUI16(0);  // indent
  // In twips, 20 to a pixel: 2 pixels between lines.
  body.WriteUI16(40);  // leading
  SwfWriteString(body, f_.variable_name, true);
  SwfWriteString(body, f_.initial_text, true);
  stream.WriteTagHeader(kSwfDefineEditText, body.TotalSize(), &body);
}

// The default variable name joins the corners and the depth, as in TextField_0_0_2000_400_3, which
// tells apart fields at different depths.
SwfTextField::SwfTextField(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::string text)
    : SwfDisplayObject(x1, y1, x2, y2), initial_text_(std::move(text)) {
  char name[96];
  std::snprintf(name, sizeof name, "TextField_%ld_%ld_%ld_%ld_%d", static_cast<long>(x1), static_cast<long>(y1),
                static_cast<long>(x2), static_cast<long>(y2), static_cast<int>(depth_));
  variable_name_ = name;
}

// The id is kept apart from the tag because AddToFrame gives the tag away. Passing null removes
// the font.
void SwfTextField::SetFont(std::unique_ptr<SwfDefineFont2> font) {
  has_font_ = font != nullptr;
  font_id_ = font ? font->GetCharacterId() : 0;
  font_tag_ = std::move(font);
}

// The font tag goes into the first frame only, ahead of the field that refers to it. Each call
// defines the field anew under a fresh id, with the settings of that moment.
void SwfTextField::AddToFrame(SwfFrame& frame, SwfTimeline* timeline) {
  if (font_tag_) frame.AddTag(std::move(font_tag_));
  SwfDefineEditText::Fields f;
  f.word_wrap = word_wrap;
  f.multiline = multiline;
  f.password = password;
  f.read_only = !editable_;
  f.has_font = has_font_;
  f.border = border;
  f.use_outlines = use_outlines;
  f.font_id = font_id_;
  // The field is 16 bits wide: a negative height becomes 0, and 70000 becomes 65535.
  f.font_height = static_cast<uint16_t>(std::clamp(font_height_, 0, 0xFFFF));
  f.color = text_color_;
  f.align = align;
  f.variable_name = variable_name_;
  f.initial_text = initial_text_;
  auto tag = std::make_unique<SwfDefineEditText>(CloneBounds(), std::move(f));
  character_id_ = tag->GetCharacterId();
  frame.AddTag(std::move(tag));
  defined_ = true;
  if (!not_placed_) Place(frame, timeline);
}
