// Text layout (a table of wrap and alignment cases over a fixed-width
// measurer), glyph outlines against FreeType's own bounds, the embedded SWF
// font, the text object drawn into pixels and exported as SWF.
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <functional>
#include <cmath>
#include <set>

#include "imaging/vector_canvas.h"
#include "items/text_layout.h"
#include "items/property_dialogs.h"
#include "items/text_objects.h"
#include "items_test_support.h"
#include "swf/swf_text.h"
#include "swf_test_util.h"

namespace {

// Every byte 10 pixels wide, lines 12 high.
class FixedMetrics : public TextMetrics {
 public:
  // Widths count bytes, not characters, so a two-byte UTF-8 letter measures 20 here. That keeps
  // the expected positions below simple sums.
  int text_width(std::string_view s) const override { return static_cast<int>(s.size()) * 10; }
  int line_height() const override { return 12; }
};

// Equality is exact, the double x included. The expected values are whole or half pixels, which a
// double holds without rounding.
struct Piece {
  std::string text;
  double x;
  int y;
  bool operator==(const Piece&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failed comparison as
// text instead of raw bytes.
void PrintTo(const Piece& p, std::ostream* os) { *os << "{\"" << p.text << "\", " << p.x << ", " << p.y << "}"; }

// Records what layout_text_block emits, in order, instead of drawing it. The callback answers each
// piece with its measured width, as a drawing callback would, so pieces later on the line can be
// placed after it.
std::vector<Piece> Layout(const TextMetrics& m, int left, int top, int right, int bottom, std::string_view text,
                          int align) {
  std::vector<Piece> out;
  layout_text_block(m, left, top, right, bottom, text, align, [&](std::string_view s, double x, int y) {
    out.push_back({std::string(s), x, y});
    return m.text_width(s);
  });
  return out;
}

struct LayoutCase {
  const char* name;
  int left, top, right, bottom;
  std::string text;
  int align;
  std::vector<Piece> want;
};

TEST(TextLayout, CasesOverAFixedWidthMeasurer) {
  // Worked positions: "ab" is 20 wide, so centred in 55 it starts at 17.5. "ab cd" is 50 wide and
  // right-aligned to 110 starts at 60, with "cd" three bytes later at 90. In the 70-wide centred
  // case "aaa bbb" would fill the line exactly, yet "bbb" wraps; "aaa" is then centred without its
  // break space, (70 - 30) / 2 = 20. With the bottom at 15, "b" spans 12 to 24 and is still laid
  // out, while "c" is not.
  const std::vector<LayoutCase> cases = {
      {"line feeds dropped, empty paragraph keeps its height", 0, 0, 100, 100, "A\r\n\r\nB", 0,
       {{"A", 0, 0}, {"B", 0, 24}}},
      {"break space not drawn", 0, 0, 80, 100, "aaa bbb ccc", 0, {{"aaa ", 0, 0}, {"bbb", 40, 0}, {"ccc", 0, 12}}},
      {"overlong first word stays on its line", 5, 0, 85, 100, "xxxxxxxxxxxx yy zz", 0,
       {{"xxxxxxxxxxxx", 5, 0}, {"yy ", 5, 12}, {"zz", 35, 12}}},
      {"single overlong word", 0, 0, 30, 100, "abcdefgh", 0, {{"abcdefgh", 0, 0}}},
      {"centred, unrounded", 0, 0, 55, 100, "ab", 1, {{"ab", 17.5, 0}}},
      {"right", 10, 3, 110, 100, "ab cd", 2, {{"ab ", 60, 3}, {"cd", 90, 3}}},
      {"centred wrapped lines", 0, 0, 70, 100, "aaa bbb cc", 1, {{"aaa", 20, 0}, {"bbb ", 5, 12}, {"cc", 45, 12}}},
      {"stops after the paragraph that ends below the bottom", 0, 0, 100, 15, "a\rb\rc", 0,
       {{"a", 0, 0}, {"b", 0, 12}}},
      {"trailing carriage return adds no line, tabs dropped", 0, 0, 100, 100, "a\tb\r", 0, {{"ab", 0, 0}}},
      {"empty text", 0, 0, 100, 100, "", 0, {}},
      {"bytes from 128 up are kept", 0, 0, 100, 100, "\xC3\xA9t\xC3\xA9", 0, {{"\xC3\xA9t\xC3\xA9", 0, 0}}},
      {"line ending with a space after a cut", 0, 0, 40, 100, "aaa bbb ", 0, {{"aaa", 0, 0}, {"bbb ", 0, 12}}},
  };
  const FixedMetrics m;
  for (const auto& c : cases)
    EXPECT_EQ(Layout(m, c.left, c.top, c.right, c.bottom, c.text, c.align), c.want) << c.name;
}

// ---- with a real font ------------------------------------------------------------

LogFont DejaVu(int height) {
  LogFont f;
  // A negative height means the em size in pixels: the tests compare -600 here with
  // FT_Set_Pixel_Sizes at 600.
  f.height = height;
  f.weight = 400;
  f.char_set = DEFAULT_CHARSET;
  f.set_face("DejaVu Sans");
  return f;
}

// fontconfig answers with a substitute when a family is not installed. The file name check turns
// such a substitute into null, so tests skip instead of measuring another font.
std::unique_ptr<FontFace> OpenDejaVu(int height) {
  auto face = FontFace::open(DejaVu(height));
  if (face && face->file().find("DejaVuSans.ttf") == std::string::npos) return nullptr;
  return face;
}

// GTEST_SKIP returns from the function it stands in, so this belongs in the test body itself,
// ahead of the first use of the face.
#define REQUIRE_DEJAVU(face) \
  if (!(face)) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) not found by fontconfig"

// FreeType read directly, as a reference the code under test does not share.
struct Reference {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  explicit Reference(const std::string& file, int px) {
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, file.c_str(), 0, &face);
    FT_Set_Pixel_Sizes(face, 0, px);
  }
  // The face goes first: FT_Done_FreeType also destroys the faces still open in its library, and
  // releasing one afterwards would touch freed memory.
  ~Reference() {
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
  // The control box is in 1/64 pixel with y upward. The glyph stays loaded in the face's slot, so
  // a caller can read its advance until the next load.
  FT_BBox cbox(uint32_t c) {
    // Without this flag FreeType may deliver an embedded bitmap, which leaves no outline to
    // measure.
    FT_Load_Char(face, c, FT_LOAD_NO_BITMAP);
    FT_BBox b;
    FT_Outline_Get_CBox(&face->glyph->outline, &b);
    return b;
  }
};

TEST(TextOutline, GlyphBoundsMatchFreeType) {
  // At 600 pixels per em a tolerance of about one pixel is tiny against the glyph, so scaling
  // errors show.
  auto face = OpenDejaVu(-600);
  REQUIRE_DEJAVU(face);
  Reference ref(face->file(), 600);
  // The three cover a plain capital, a letter that goes below the baseline and an accented letter
  // outside ASCII.
  for (uint32_t c : {uint32_t('A'), uint32_t('g'), uint32_t(0xE9)}) {
    OutlinePath path;
    int advance = 0;
    ASSERT_TRUE(face->glyph_outline(c, path, advance)) << c;
    ASSERT_EQ(path.back().kind, OutlineElement::kEnd);
    EXPECT_EQ(path.front().kind, OutlineElement::kMove);
    const FT_BBox b = ref.cbox(c);
    // Adding 32 before the shift rounds 1/64 pixels to the nearest whole one: 100 (about 1.56)
    // becomes 132 >> 6 = 2. This must follow cbox, which loaded the glyph.
    EXPECT_EQ(advance, (ref.face->glyph->advance.x + 32) >> 6);
    auto swf = outline_to_swf_path(path);
    ASSERT_TRUE(swf);
    // The SWF path's bounds (control points included, as the control box),
    // y downward: its height and x range equal FreeType's within a pixel.
    const SwfRect& r = swf->bounds();
    EXPECT_NEAR(r.xmin, b.xMin / 64.0, 1.0) << c;
    EXPECT_NEAR(r.xmax, b.xMax / 64.0, 1.0) << c;
    EXPECT_NEAR(r.ymax - r.ymin, (b.yMax - b.yMin) / 64.0, 1.5) << c;
    // The baseline sits at the typographic ascent below the cell top.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ref.face, FT_SFNT_OS2));
    const double ascent = os2->sTypoAscender * 600.0 / ref.face->units_per_EM;
    // FreeType measures yMax up from the baseline and the path measures down from the cell top, so
    // the glyph's top lies at the ascent minus yMax.
    EXPECT_NEAR(r.ymin, ascent - b.yMax / 64.0, 1.5) << c;
  }
  OutlinePath space;
  int advance = 0;
  // A blank glyph reports false because it has no outline, but its advance must still be set or
  // words would run together.
  EXPECT_FALSE(face->glyph_outline(' ', space, advance));
  EXPECT_TRUE(space.empty());
  EXPECT_GT(advance, 0);
}

TEST(TextOutline, OutlineToSwfPathSkipsAndFoldsDegenerateSegments) {
  // Only p[1], the control point, and p[2], the end point, are filled in; lines and moves are
  // given zeros for the control point.
  auto el = [](int32_t kind, double cx, double cy, double x, double y) {
    OutlineElement e;
    e.kind = kind;
    e.p[1][0] = cx;
    e.p[1][1] = cy;
    e.p[2][0] = x;
    e.p[2][1] = y;
    return e;
  };
  // Coordinates are cut to whole pixels before they are compared: the start 10.7, 20.2 becomes 10,
  // 20, which makes the first line zero long. What remains is a move, a line, a curve, a second
  // move and a line.
  const OutlinePath path = {el(0, 0, 0, 10.7, 20.2), el(3, 0, 0, 10, 20),  // zero line: skipped
                            el(2, 10, 20, 30, 20),                        // control at start: a line
                            el(2, 40, 40, 30, 20),                        // ends where it started: skipped
                            el(2, 40, 40, 50, 20),                        // a curve
                            el(0, 0, 0, 5, 5), el(3, 0, 0, 6, 5), el(4, 0, 0, 0, 0)};
  auto p = outline_to_swf_path(path);
  ASSERT_TRUE(p);
  const auto& s = p->segments();
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].x, 10);
  EXPECT_EQ(s[0].y, 20);
  EXPECT_EQ(s[1].kind, 1);
  // Segments after a move are relative: from 10 to 30 gives 20.
  EXPECT_EQ(s[1].x, 20);
  EXPECT_EQ(s[2].kind, 2);
  // The control point is relative to the current point, 40 - 30 = 10 and 40 - 20 = 20. The end
  // point is relative to the control point, 50 - 40 = 10 and 20 - 40 = -20.
  EXPECT_EQ(s[2].control_x, 10);
  EXPECT_EQ(s[2].control_y, 20);
  EXPECT_EQ(s[2].x, 10);
  EXPECT_EQ(s[2].y, -20);
  EXPECT_EQ(s[3].kind, 0);
  EXPECT_EQ(s[4].x, 1);
}

TEST(TextSwfFont, ReferenceSizeScaleAndGlyphs) {
  auto face = OpenDejaVu(-16);
  REQUIRE_DEJAVU(face);
  Reference ref(face->file(), 16);
  const double upem = ref.face->units_per_EM, box = ref.face->bbox.yMax - ref.face->bbox.yMin;
  // The reference size is the first from 20 up whose rounded box height exceeds 51 pixels, capped
  // at 100. For a box of 1.5 em, 34 gives 51 and goes on, and 35 gives 53 and stops.
  int n = 20;
  while (n < 100 && std::lround(box * n / upem) <= 51) ++n;
  // The one pixel taken off above and added below makes the scale a little smaller than the plain
  // ratio. With a box of 1.5 em and n = 35 it is 23 / 54, about 0.426, against 16 / 35, about
  // 0.457.
  const double want_scale = (std::lround(box * 16 / upem) - 1.0) / (std::lround(box * n / upem) + 1.0);
  double scale = 0;
  auto font = build_swf_font("qorm", DejaVu(-16), "Hello world\r\nHello", scale);
  ASSERT_TRUE(font);
  EXPECT_DOUBLE_EQ(scale, want_scale);
  // H e l o space w r d: distinct characters in order of first appearance.
  ASSERT_EQ(font->glyph_count(), 8u);
  EXPECT_EQ(font->FindGlyph('H'), 0);
  EXPECT_EQ(font->FindGlyph(' '), 4);
  EXPECT_EQ(font->FindGlyph('d'), 7);
  // Carriage returns and line feeds only break lines, so they get no glyph.
  EXPECT_EQ(font->FindGlyph('\r'), -1);
  // Advances are those of the reference size, 20 n pixels.
  Reference big(face->file(), 20 * n);
  FT_Load_Char(big.face, 'H', FT_LOAD_NO_BITMAP);
  EXPECT_EQ(font->GetGlyphAdvance(0), (big.face->glyph->advance.x + 32) >> 6);
  // A text of nothing but line breaks leaves no glyph to embed, and the result is null rather than
  // an empty font.
  EXPECT_FALSE(build_swf_font("qorm", DejaVu(-16), "\r\n", scale));
  // UTF-8 text: one glyph per code point, whatever its byte length.
  font = build_swf_font("qorm", DejaVu(-16), "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\xC3\xA9", scale);
  ASSERT_TRUE(font);
  // Eleven bytes hold four code points, and the last repeats the first, so three glyphs remain.
  EXPECT_EQ(font->glyph_count(), 3u);
  EXPECT_EQ(font->FindGlyph(0xE9), 0);
  EXPECT_EQ(font->FindGlyph(0x65E5), 1);
  EXPECT_EQ(font->FindGlyph(0x1F600), 2);
}

TEST(TextSwfFont, StaticTextsFollowTheDrawnLayout) {
  auto face = OpenDejaVu(-16);
  REQUIRE_DEJAVU(face);
  const std::string text = "The quick brown fox jumps over the lazy dog\rsecond";
  // The drawn layout is the yardstick: the exported texts must break into the same pieces on the
  // same lines.
  std::vector<Piece> drawn = Layout(*face, 10, 20, 150, 400, text, 1);
  double scale = 0;
  auto font = build_swf_font("qorm", DejaVu(-16), text, scale);
  ASSERT_TRUE(font);
  std::vector<std::unique_ptr<SwfStaticText>> list;
  swf_text_block(*face, list, 10, 20, 150, 400, text, 0x336699FF, font.get(), scale, 1);
  ASSERT_EQ(list.size(), drawn.size());
  double x = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]->text(), drawn[i].text);
    // SWF positions are in twips, 20 to a pixel.
    EXPECT_EQ(list[i]->translate_y, drawn[i].y * 20);
    // The scale is 16.16 fixed point, and the cast cuts the fraction instead of rounding it.
    EXPECT_EQ(list[i]->scale_x, static_cast<int32_t>(scale * 65536));
    EXPECT_EQ(list[i]->fill_color.r, 0x99);  // colour word 0xBBGGRRAA
    EXPECT_EQ(list[i]->fill_color.g, 0x66);
    EXPECT_EQ(list[i]->fill_color.b, 0x33);
    // A line starts where the drawing starts it; along the line x moves by
    // the embedded font's advances, scaled to pixels.
    if (i == 0 || drawn[i].y != drawn[i - 1].y) x = drawn[i].x;
    EXPECT_EQ(list[i]->translate_x, static_cast<int32_t>(x * 20)) << drawn[i].text;
    double advance = 0;
    // The embedded glyphs are built 20 times larger than the reference size, so an advance is
    // multiplied by the scale and by 1/20 to become pixels.
    for (uint32_t c : SwfCodePoints(drawn[i].text)) advance += font->GetGlyphAdvance(font->FindGlyph(c)) * scale * 0.05;
    x += advance;
  }
  // More than four pieces make sure the loop went through several words rather than passing on a
  // short list.
  EXPECT_GT(list.size(), 4u);
}

// ---- the text object ---------------------------------------------------------------

struct Ink {
  // The extremes start inverted so that the first dark pixel sets all four. While count is 0 they
  // mean nothing.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int count = 0;
};

// Pixels darker than mid grey.
Ink FindInk(const QImage& img, QRect area) {
  // The area must lie inside the image, since pixels are read without clipping. QRect's right and
  // bottom are inclusive, hence the <= in both loops.
  Ink ink;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
        ++ink.count;
      }
  return ink;
}

class TextObjectTest : public ::testing::Test {
 protected:
  ScopedObjectProfile profile;
  // Exports take character ids from a counter shared by the process; resetting it lets each test
  // start afresh.
  void TearDown() override { ResetCharacterIds(); }

  std::unique_ptr<text_object, object_deleter> MakeText(const std::string& text, int height) {
    // At ten frames a second these times are frames 10 and 30, which the export tests rely on.
    std::unique_ptr<text_object, object_deleter> t(new text_object(1000, 3000));
    t->text = text;
    t->font = DejaVu(height);
    t->text_color = 0x000000FF;  // black
    t->fill_color = 0xFFFFFF00;  // no box
    t->line_color = 0x00000000;
    return t;
  }
  // Draws onto white through a canvas on the same pixels, as the view does.
  QImage Draw(text_object& t, double zoom, int w = 240, int h = 120) {
    QImage img(w, h, QImage::Format_BGR888);
    img.fill(Qt::white);
    VectorCanvas canvas;
    // The canvas gets the address of the last row and a negative stride, so each step moves one
    // row up the image. At 240 pixels of 3 bytes a step is -720.
    canvas.Attach(img.scanLine(h - 1), w, h, -static_cast<int>(img.bytesPerLine()));
    // The canvas is current only while this scope lives, so it has to be in place before draw is
    // called.
    CurrentCanvasScope scope(&canvas);
    QPainter p(&img);
    t.draw(&p, 0, 0, zoom, 1, 1000);
    // Painting ends here so that the image is not handed out with a painter still active on it.
    p.end();
    return img;
  }
};

TEST_F(TextObjectTest, DrawnGlyphsSitWhereFreeTypePutsThem) {
  auto face = OpenDejaVu(-40);
  REQUIRE_DEJAVU(face);
  auto t = MakeText("HH", -40);
  t->x1 = 10;
  t->y1 = 10;
  t->x2 = 230;
  t->y2 = 110;
  const QImage img = Draw(*t, 100);
  const Ink ink = FindInk(img, img.rect());
  Reference ref(face->file(), 40);
  FT_Load_Char(ref.face, 'H', FT_LOAD_NO_BITMAP);
  const auto& gm = ref.face->glyph->metrics;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ref.face, FT_SFNT_OS2));
  // Drawing puts the baseline at the Windows ascent below the box top, unlike the outline test
  // above, which measures from the typographic ascent.
  const double baseline = 10 + std::lround(os2->usWinAscent * 40.0 / ref.face->units_per_EM);
  const double advance = (ref.face->glyph->advance.x + 32) >> 6;
  EXPECT_NEAR(ink.left, 10 + gm.horiBearingX / 64.0, 1.5);
  // The second H starts one advance to the right. The ink's right edge is an inclusive pixel
  // index, so one is added to compare it with an outline edge.
  EXPECT_NEAR(ink.right + 1, 10 + advance + (gm.horiBearingX + gm.width) / 64.0, 1.5);
  EXPECT_NEAR(ink.top, baseline - gm.horiBearingY / 64.0, 1.5);
  EXPECT_NEAR(ink.bottom + 1, baseline - (gm.horiBearingY - gm.height) / 64.0, 1.5);

  // At 200 % the text is twice as tall.
  const QImage twice = Draw(*t, 200, 480, 240);
  const Ink ink2 = FindInk(twice, twice.rect());
  EXPECT_NEAR(ink2.bottom - ink2.top, 2 * (ink.bottom - ink.top), 3);
}

TEST_F(TextObjectTest, BoxUnderTextAndClippedOverflow) {
  auto face = OpenDejaVu(-20);
  REQUIRE_DEJAVU(face);
  auto t = MakeText("WWWWWWWWWWWW", -20);
  t->fill_color = 0xFF000000 | 0xFF;  // blue, opaque (0xBBGGRRAA)
  t->x1 = 20;
  t->y1 = 20;
  t->x2 = 100;
  t->y2 = 80;
  const QImage img = Draw(*t, 100);
  // One line of 20-pixel text from the top at 20 ends well above row 75, so this pixel shows the
  // bare box.
  EXPECT_EQ(img.pixelColor(90, 75), QColor(0, 0, 255));  // box, under no glyph
  EXPECT_EQ(img.pixelColor(150, 30), QColor(Qt::white));
  // The word is wider than the box: nothing is drawn right of it.
  const Ink outside = FindInk(img, QRect(101, 0, 139, 120));
  // qGray gives pure blue 39, which counts as ink too, so this bounds the box as well as the word.
  EXPECT_EQ(outside.count, 0);
  EXPECT_GT(FindInk(img, QRect(20, 20, 80, 60)).count, 50);
}

TEST_F(TextObjectTest, SwfExportPlacesBoxAndWordsReadBySwfParser) {
  ORV_REQUIRE_SWF_PARSER();
  auto face = OpenDejaVu(-16);
  REQUIRE_DEJAVU(face);
  auto t = MakeText("Hello world\rnext", -16);
  t->fill_color = 0xFFFFFFFF;
  t->line_color = 0x0000FFFF;  // red outline
  t->text_color = 0x00800080;  // half-transparent green
  // The corners are given in reverse; the positions checked below start from the smaller one, 100,
  // 100.
  t->x1 = 300;
  t->y1 = 200;
  t->x2 = 100;  // dragged past its opposite corner
  t->y2 = 100;
  t->alignment = 0;
  SwfTimeline timeline;
  const SwfMovieTimes movie{0, 1.0, -1};
  // The first two arguments are an origin subtracted from each position, and 7 is the first depth.
  // The return value tells the caller how many depths were used, here 7 to 10.
  const int used = t->export_swf(50, 40, timeline, movie, 7, 0);
  EXPECT_EQ(used, 1 + 3);  // the box and "Hello ", "world", "next"
  testsupport::TempDir dir;
  const auto file = dir.path() / "text.swf";
  ASSERT_TRUE(timeline.SaveToFile(file));
  const QJsonObject parsed = swftest::ParseSwf(file);

  const auto fonts = swftest::TagsOfType(parsed, "DefineGlyphFont");
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0]["glyphs"].toArray().size(), 11);  // H e l o space w r d n x t
  const auto texts = swftest::TagsOfType(parsed, "DefineText");
  ASSERT_EQ(texts.size(), 3u);
  std::vector<QJsonObject> places;
  // Tags before the first ShowFrame belong to frame 0, so the count of ShowFrames seen so far is
  // the frame of the current tag.
  int frame = 0;
  std::map<int, int> placed_frame, removed_frame;
  for (const auto& v : parsed["tags"].toArray()) {
    const QJsonObject tag = v.toObject();
    if (tag["type"] == "ShowFrame") ++frame;
    if (tag["type"] == "PlaceObject") {
      places.push_back(tag);
      placed_frame[tag["depth"].toInt()] = frame;
    }
    if (tag["type"] == "RemoveObject") removed_frame[tag["depth"].toInt()] = frame;
  }
  ASSERT_EQ(places.size(), 4u);
  for (int d = 7; d <= 10; ++d) {
    EXPECT_EQ(placed_frame[d], 10) << d;   // 1000 ms
    EXPECT_EQ(removed_frame[d], 31) << d;  // the frame after 3000 ms
  }
  const double scale = t->swf_text_scale;
  // Entry 0 is the box, which carries no text scale, so the loop starts at the first word.
  for (size_t i = 1; i < places.size(); ++i) {
    const QJsonObject m = places[i]["matrix"].toObject();
    EXPECT_NEAR(m["scaleX"].toObject()["epsilons"].toDouble(), std::trunc(scale * 65536), 1);
    const int ty = m["translateY"].toInt();
    // Lines start 4 pixels below the box top, one line height apart.
    EXPECT_EQ(ty, (i < 3 ? 100 + 4 - 40 : 100 + 4 - 40 + face->line_height()) * 20);
  }
  // Across, the text starts right at the box edge: (100 - 50) * 20 = 1000 twips. Only the top has
  // an inset.
  EXPECT_EQ(places[1]["matrix"].toObject()["translateX"].toInt(), (100 - 50) * 20);
  const QJsonObject rec = texts[0]["records"].toArray()[0].toObject();
  EXPECT_EQ(rec["color"].toObject()["g"].toInt(), 0x80);
  EXPECT_EQ(rec["color"].toObject()["a"].toInt(), 0x80);
  EXPECT_EQ(rec["entries"].toArray().size(), 6);  // "Hello "
}

TEST_F(TextObjectTest, EmptyTextExportsTheBoxOnly) {
  auto t = MakeText("", -16);
  t->x2 = 10;
  t->y2 = 10;
  SwfTimeline timeline;
  // Only the box takes a depth.
  EXPECT_EQ(t->export_swf(0, 0, timeline, SwfMovieTimes{}, 1, 0), 1);
}

// The loading screen's texts use the loading scene's frames; every other
// text, a group's member too, its own times.
TEST_F(TextObjectTest, LoadingScreenTextsUseTheLoadingFrames) {
  auto face = OpenDejaVu(-16);
  REQUIRE_DEJAVU(face);
  auto t = MakeText("a", -16);
  t->x2 = 50;
  t->y2 = 20;
  // Scene 1 marks the loading screen. By its own times the text would be placed in frame 10 and
  // removed in frame 31.
  t->scene = 1;
  SwfTimeline timeline;
  const SwfMovieTimes movie{0, 1.0, -1};
  ASSERT_EQ(t->export_swf(0, 0, timeline, movie, 1, 2), 2);
  EXPECT_EQ(timeline.frame_count(), 2 + 3 + 1);  // placed in frame 0, removed in 2 + 3
  EXPECT_EQ(timeline.GetFrame(0).tags().size(), 1u + 1 + 1 + 1 + 1);  // shape, place, font, text, place
  // Frame 5 holds one removal for the box and one for the text.
  EXPECT_EQ(timeline.GetFrame(5).tags().size(), 2u);
}

// Stands in for the user: it keeps a copy of the values offered, applies the scripted edits and
// returns the scripted button.
class ScriptedTextDialog : public PropertyDialogs {
 public:
  int RunTextDlg(TextDlgData& data, platform::WindowHandle) override {
    ++runs;
    // The copy is taken before the edits, so it shows what the object offered and not what the
    // script made of it.
    presets = data;
    if (change) change(data);
    return answer;
  }
  int runs = 0;
  TextDlgData presets;
  std::function<void(TextDlgData&)> change;
  int answer = platform::IDOK;
};

TEST_F(TextObjectTest, PropertiesDialog) {
  auto t = MakeText("keep", -16);
  EXPECT_FALSE(t->edit_properties(0));  // no dialog installed
  EXPECT_EQ(t->text, "keep");

  ScriptedTextDialog dialog;
  // The installed dialog is a local object, so the previous one is put back before this test ends;
  // otherwise a dangling pointer would remain.
  PropertyDialogs* previous = set_property_dialogs(&dialog);
  dialog.answer = platform::IDCANCEL;
  dialog.change = [](TextDlgData& d) { d.text = "new"; };
  EXPECT_FALSE(t->edit_properties(0));
  // The dialog edits a separate TextDlgData, so what was typed before Cancel never reaches the
  // object.
  EXPECT_EQ(t->text, "keep");
  dialog.answer = platform::IDOK;
  dialog.change = [](TextDlgData& d) {
    d.text = "new\rtext";
    d.text_colour = 0x80112233;  // a transparency from the dialog is not kept
    d.alignment = 2;
    d.font.set_face("Liberation Serif");
    d.font.height = -30;
    d.font.weight = 700;
  };
  EXPECT_TRUE(t->edit_properties(0));
  set_property_dialogs(previous);
  // The first call, made with no dialog installed, does not count.
  EXPECT_EQ(dialog.runs, 2);
  EXPECT_EQ(dialog.presets.font.face(), "DejaVu Sans");
  EXPECT_EQ(t->text, "new\rtext");
  // The dialog's colour has its top byte dropped and moves up by one byte with full opacity below
  // it: 0x80112233 becomes 0x112233FF.
  EXPECT_EQ(t->text_color, 0x112233FFu);
  EXPECT_EQ(t->alignment, 2);
  EXPECT_EQ(t->font.face(), "Liberation Serif");
  EXPECT_EQ(t->font.height, -30);
  // The choices are the defaults of the next text.
  text_object next(0, 0);
  EXPECT_EQ(next.font, t->font);
  EXPECT_EQ(next.alignment, 2);
  EXPECT_EQ(next.text_color, 0x112233FFu);
  // The box colour is carried over as well, though the dialog did not change it.
  EXPECT_EQ(next.fill_color, t->fill_color);
}

}  // namespace
