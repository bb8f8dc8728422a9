#pragma once
// The notes' rich text: a bounded reader of the rich-edit RTF dialect
// (font and colour tables, character and paragraph formats, code pages,
// \'hh, \uN, simple tables) into runs, the runs as a QTextDocument, and the
// drawing of RTF bytes into a rectangle. Each call builds its own document,
// so drawing runs on any thread; sizes are taken at a fixed 96 dpi.
//
// Drawing needs the fonts of a QGuiApplication; without one nothing is
// drawn.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rect.h"

class QPainter;
class QTextDocument;

struct RtfRun {
  std::string text;  // UTF-8; '\t' a tab, U+2028 a line break within the paragraph
  std::string font;  // face name, empty for the default
  int half_points = 24;
  bool bold = false, italic = false, underline = false, strike = false;
  int32_t colour = -1;  // 0x00RRGGBB, -1 automatic (black)

  bool SameFormat(const RtfRun& o) const {
    return font == o.font && half_points == o.half_points && bold == o.bold && italic == o.italic &&
           underline == o.underline && strike == o.strike && colour == o.colour;
  }
};

struct RtfParagraph {
  int alignment = 0;  // 0 left, 1 centre, 2 right, 3 justified
  std::vector<RtfRun> runs;
  int table = -1;     // which table the paragraph lies in, -1 none
  int row = 0, cell = 0;

  std::string Text() const;
};

struct RtfDocument {
  std::vector<RtfParagraph> paragraphs;
  // Paragraphs' text joined by '\n'.
  std::string PlainText() const;
};

// Limits that keep hostile input cheap.
inline constexpr size_t kMaxRtfBytes = size_t(4) << 20;
inline constexpr int kMaxRtfDepth = 200;
inline constexpr size_t kMaxRtfParagraphs = 20000;
inline constexpr int kMaxRtfTableCells = 64;

// Reads the bytes (nothing beyond length is looked at). Never fails: what
// is not RTF reads as the text it holds; false only for no bytes, more than
// kMaxRtfBytes, or bytes that do not start with "{\rtf".
bool ReadRtf(const uint8_t* bytes, size_t length, RtfDocument& out);

// The runs as a document: fonts at pixel sizes for 96 dpi, tables as
// QTextTables. Needs a QGuiApplication.
std::unique_ptr<QTextDocument> RtfToTextDocument(const RtfDocument& document, double text_width);

// Draws the rich text into the rectangle (device pixels), clipped to it.
// Nothing for no bytes, a length of 0, an empty rectangle or no GUI
// application.
void DrawRtfText(QPainter& dc, const platform::Rect& rect, const uint8_t* bytes, size_t length);

// The character format property that keeps a run's size in half points
// (QTextFormat::UserProperty + 1), so a size survives the pixel rounding of
// the fixed 96 dpi; runs made here carry it.
inline constexpr int kRtfHalfPointsProperty = 0x100000 + 1;
// The pixel size of half points at 96 dpi.
int RtfPixelSize(int half_points);

// A document as rich-edit RTF: a font table, a colour table, one \par per
// block with its alignment, and per run face, size, bold, italic,
// underline, strike and colour. Characters outside ASCII go out as \'hh
// (Latin-1 letters) or \uN?. Table cells are written as paragraphs.
std::string TextDocumentToRtf(const QTextDocument& document);

// Plain text as the RTF of one paragraph in Arial 10 pt, for notes made
// without the dialog (and tests).
std::string PlainTextToRtf(const std::string& utf8_text);
