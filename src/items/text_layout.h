#pragma once
// Fonts of the text-bearing objects at work: a stored font record opened as
// a FreeType face (found through fontconfig), the one word-wrapping layout
// that both the drawing and the SWF static texts use, glyph outlines and the
// embedded SWF font built from them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "items/font_record.h"

class QPainter;
class SwfFont;
class SwfPath;
class SwfStaticText;

// How the layout measures: the width of a piece of text (UTF-8) and the
// height of a line, both in pixels.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  virtual int text_width(std::string_view utf8) const = 0;
  virtual int line_height() const = 0;
};

// One outline element: kind 0 move, 1 open move, 2 curve, 3 line, 4 end; a
// curve has its control in p[1] and its end in p[2], a move or line its
// point in p[2].
struct OutlineElement {
  enum Kind : int32_t { kMove = 0, kOpenMove = 1, kCurve = 2, kLine = 3, kEnd = 4 };
  int32_t kind = kEnd;
  double p[3][2] = {{0, 0}, {0, 0}, {0, 0}};
};
using OutlinePath = std::vector<OutlineElement>;

// A font record opened at its pixel size. Widths are the sums of the glyphs'
// whole-pixel advances (no kerning); the line height is the cell height.
class FontFace : public TextMetrics {
 public:
  // Null when fontconfig finds no file or FreeType cannot open it. The pixel
  // size comes from the height (negative: character height; positive: cell
  // height; 0: 16 pixels) and is kept between 1 and 2000, so stored extremes
  // cannot ask for huge glyphs.
  static std::unique_ptr<FontFace> open(const LogFont& font);
  ~FontFace() override;
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  int text_width(std::string_view utf8) const override;
  int line_height() const override { return ascent_ + descent_; }
  int ascent() const { return ascent_; }
  int pixel_size() const { return pixel_size_; }
  // The height of the face's bounding box at this size, in pixels.
  int font_box_height() const;
  // The box height the face would have at another pixel size.
  int font_box_height_at(int pixel_size) const;
  int advance(uint32_t code) const;
  // The glyph's outline: coordinates in pixels, rounded, y downward from the
  // top of the character cell. False (and no path) for a character without
  // an outline; advance is the cell increment either way (0 when the
  // character cannot be loaded).
  bool glyph_outline(uint32_t code, OutlinePath& path, int& advance) const;
  // Fills the outlines of a text whose cell top-left is at (x, y).
  void draw_text(QPainter& dc, double x, double y, std::string_view utf8) const;
  const std::string& file() const { return file_; }

 private:
  FontFace() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int pixel_size_ = 0, ascent_ = 0, descent_ = 0;
  std::string file_;
};

// The object's font as it is drawn at a zoom (percent): height and width
// scaled and truncated; a height that would shrink to 0 keeps one pixel, as
// 0 would mean the default size, far larger than the text at this zoom.
LogFont font_at_zoom(const LogFont& font, double zoom);

// The face a text is drawn with at a zoom, opened again only when the font
// or the zoom changed (a font that cannot be opened is not retried).
class ZoomedFace {
 public:
  // Null when the face cannot be opened.
  const FontFace* get(const LogFont& font, double zoom);
  void reset();

 private:
  std::unique_ptr<FontFace> face_;
  LogFont key_;
  bool opened_ = false;
};

// The layout emits each piece of a line where the drawing puts a TextOut: its
// text, x (unrounded) and line top. It returns how far x moves on.
using TextSegmentSink = std::function<double(std::string_view segment, double x, int y)>;

// Lays a text out in a rectangle: paragraphs end at carriage returns, other
// bytes below 32 are dropped, words break at spaces only, a line is drawn
// word by word. Alignment 0 left, 1 centre, 2 right. Stops after the
// paragraph that ends below bottom. Empty pieces are not emitted.
void layout_text_block(const TextMetrics& metrics, int left, int top, int right, int bottom, std::string_view text,
                       int alignment, const TextSegmentSink& sink);

// Draws a text block with the face in the colour (0x00BBGGRR), clipped to the
// rectangle.
void draw_text_block(QPainter& dc, const FontFace& face, uint32_t colorref, int left, int top, int right, int bottom,
                     std::string_view text, int alignment);

// The embedded font of a text: one glyph per distinct character (spaces with
// their advance only), at a reference size chosen so that glyph units are
// twentieths of a pixel. scale receives the factor that brings them to the
// object's font size. Null when the text has no character to show or the
// font cannot be opened.
std::unique_ptr<SwfFont> build_swf_font(const std::string& face_name, const LogFont& font, std::string_view text,
                                        double& scale);

// The layout of draw_text_block, producing static texts in the embedded font:
// each scaled by text_scale, placed in twips and coloured (colour word).
void swf_text_block(const TextMetrics& metrics, std::vector<std::unique_ptr<SwfStaticText>>& list, int left,
                    int top, int right, int bottom, std::string_view text, uint32_t text_color, SwfFont* font,
                    double text_scale, int alignment);

std::unique_ptr<SwfPath> outline_to_swf_path(const OutlinePath& path);
