#pragma once
// Fonts and texts: embedded fonts whose glyphs are outlines (DefineFont),
// static texts laid out in them (DefineText2), and input text fields drawn
// with the viewer's own font (DefineEditText with a DefineFont2 that names
// the face and holds no glyphs).
//
// Texts are UTF-8; characters are looked up by code point.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "swf/swf_shapes.h"

enum SwfTextTagCode : uint16_t {
  kSwfDefineFont = 10,
  kSwfDefineText2 = 33,
  kSwfDefineEditText = 37,
  kSwfDefineFont2 = 48,
};

// The code points of UTF-8 text; a byte that starts no valid sequence is
// taken as a Windows-1252 character of the same value.
std::vector<uint32_t> SwfCodePoints(std::string_view utf8);

class SwfDefineFont final : public SwfCharacterTag {
 public:
  SwfDefineFont() : id_(NextCharacterId()) {}
  // Takes the shape and gives it fill bits 1 and line bits 0.
  void AddGlyphShape(std::unique_ptr<SwfGlyphShape> shape);
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfDefineFont; }
  uint16_t GetCharacterId() const override { return id_; }
  size_t glyph_count() const { return shapes_.size(); }

 private:
  uint16_t id_;
  std::vector<std::unique_ptr<SwfGlyphShape>> shapes_;
};

// A device font: the face name only. Kinds 1, 2 and 3 are shift-JIS,
// small-text and ANSI; other kinds set none of the three bits.
class SwfDefineFont2 final : public SwfCharacterTag {
 public:
  SwfDefineFont2(std::string faceName, int kind, bool italic, bool bold);
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfDefineFont2; }
  uint16_t GetCharacterId() const override { return id_; }

 private:
  uint16_t id_;
  std::string face_;
  int kind_;
  bool italic_, bold_;
};

// An embedded font: glyphs made from outline paths, in the order added.
class SwfFont : public SwfPlaceable {
 public:
  explicit SwfFont(std::string faceName);
  ~SwfFont() override;
  // Adds the glyph of a character (the caller keeps the path). False, and
  // nothing added, when its shape would push the font's 16-bit glyph offsets
  // past 65535: the font would be corrupt, so the character stays missing.
  bool AddGlyph(const SwfPath& path, uint32_t code, int32_t advance);
  int FindGlyph(uint32_t code) const;
  int32_t GetGlyphAdvance(int position) const;
  size_t glyph_count() const { return glyphs_.size(); }
  const std::string& face_name() const { return face_; }
  // Puts the DefineFont into the frame once (not when the font is empty).
  void AddToFrame(SwfFrame& frame, SwfTimeline* timeline) override;

 private:
  struct Glyph {
    std::unique_ptr<SwfGlyphShape> shape;
    uint32_t code;
    int32_t advance;
  };
  std::unique_ptr<SwfDefineFont> tag_;
  std::vector<Glyph> glyphs_;
  std::string face_;
  uint32_t shape_bytes_ = 0;  // bytes of every shape but the last
  uint32_t last_shape_bytes_ = 0;
};

struct SwfGlyphEntry {
  uint32_t index = 0;
  int32_t advance = 0;
};

class SwfDefineText2 final : public SwfCharacterTag {
 public:
  SwfDefineText2(std::unique_ptr<SwfRect> bounds, uint16_t fontId, SwfRgba color, std::vector<SwfGlyphEntry> glyphs);
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfDefineText2; }
  uint16_t GetCharacterId() const override { return id_; }
  // One glyph record holds at most this many entries (its count has 7
  // bits); longer texts continue in further records.
  static constexpr size_t kMaxRecordGlyphs = 127;

 private:
  uint16_t id_;
  std::unique_ptr<SwfRect> bounds_;
  uint16_t font_id_;
  SwfRgba color_;
  std::vector<SwfGlyphEntry> glyphs_;
};

// A text shown in an embedded font: 1024 units high (the glyphs' own square),
// scaled and moved to its place by the placement matrix.
class SwfStaticText : public SwfDisplayObject {
 public:
  SwfStaticText(std::string text, SwfFont* font);
  // Bounds from the advances of the characters the font holds.
  void Layout();
  void AddToFrame(SwfFrame& frame, SwfTimeline* timeline) override;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  SwfFont* font_;  // not owned
};

class SwfDefineEditText final : public SwfCharacterTag {
 public:
  struct Fields {
    bool word_wrap = false, multiline = false, password = false, read_only = false;
    bool has_font = false, border = true, use_outlines = false;
    uint16_t font_id = 0, font_height = 240;
    SwfRgba color;
    uint8_t align = 0;
    std::string variable_name, initial_text;
  };
  SwfDefineEditText(std::unique_ptr<SwfRect> bounds, Fields fields);
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfDefineEditText; }
  uint16_t GetCharacterId() const override { return id_; }

 private:
  uint16_t id_;
  std::unique_ptr<SwfRect> bounds_;
  Fields f_;
};

// An input field of the movie.
class SwfTextField : public SwfDisplayObject {
 public:
  SwfTextField(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::string text);
  void SetTextColor(SwfRgba color) { text_color_ = color; }
  void SetEditable(bool flag) { editable_ = flag; }
  void SetFontHeight(int32_t twips) { font_height_ = twips; }
  void SetVariableName(std::string name) { variable_name_ = std::move(name); }
  void SetFont(std::unique_ptr<SwfDefineFont2> font);
  const std::string& variable_name() const { return variable_name_; }
  void AddToFrame(SwfFrame& frame, SwfTimeline* timeline) override;

  bool word_wrap = false;
  bool password = false;
  bool border = true;
  bool use_outlines = false;
  bool multiline = false;
  uint8_t align = 0;  // 0 left, 1 right, 2 centre, 3 justify

 private:
  SwfRgba text_color_{0, 0, 0, 255};
  std::string initial_text_;
  std::unique_ptr<SwfDefineFont2> font_tag_;
  uint16_t font_id_ = 0;
  bool has_font_ = false;
  bool editable_ = true;
  int32_t font_height_ = 240;
  std::string variable_name_;
};
