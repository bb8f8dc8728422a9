// The callout note and the text field drawn into pixels (body and tail,
// rounded corners, text margins at any zoom, drag outline, tip handle, the
// field's box and password) and exported as SWF, read back by swf-parser.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "imaging/vector_canvas.h"
#include "items/text_objects.h"
#include "items_test_support.h"
#include "swf/swf_text.h"
#include "swf_test_util.h"

namespace {

// Colour words 0xBBGGRRAA.
constexpr uint32_t kRed = 0x0000FFFF, kBlue = 0xFF0000FF, kBlack = 0x000000FF, kWhite = 0xFFFFFFFF;

// A negative height asks for that character height in pixels; a positive one is the height of the
// whole cell.
LogFont DejaVu(int height) {
  LogFont f;
  f.height = height;
  f.weight = 400;
  f.char_set = DEFAULT_CHARSET;
  f.set_face("DejaVu Sans");
  return f;
}

// Fontconfig offers another font when the wanted one is missing, so a face that opens proves
// nothing. The file name decides.
bool HaveDejaVu() {
  auto face = FontFace::open(DejaVu(-16));
  return face && face->file().find("DejaVuSans.ttf") != std::string::npos;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and has to
// leave the test itself.
#define REQUIRE_DEJAVU() \
  if (!HaveDejaVu()) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) not found by fontconfig"

// Frees through the objects' own deleter but keeps the concrete type, so the tests reach the
// members of notes and fields without a cast.
template <class T>
using Owned = std::unique_ptr<T, object_deleter>;

// The corners are stored as given, not sorted, so a box with left and right swapped stays
// inverted. The note runs from 1000 to 3000 ms, which the export test counts in frames.
Owned<note_object> Note(int32_t shape, platform::Rect box, int tx, int ty, const std::string& text = "") {
  Owned<note_object> n(new note_object(1000, 3000));
  n->shape = shape;
  n->x1 = box.left, n->y1 = box.top, n->x2 = box.right, n->y2 = box.bottom;
  n->tip_x = tx, n->tip_y = ty;
  n->fill_color = kRed;
  n->line_color = kBlack;
  n->text_color = kBlack;
  n->text = text;
  n->font = DejaVu(-20);
  return n;
}

// A white picture drawn into through a canvas on the same pixels, as the
// view does.
QImage Draw(timeline_object& o, double zoom = 100, int x_off = 0, int y_off = 0, int w = 240, int h = 160) {
  QImage img(w, h, QImage::Format_BGR888);
  img.fill(Qt::white);
  VectorCanvas canvas;
  // The canvas gets the last line and a negative step, so both it and the painter work on the same
  // pixels without a copy.
  canvas.Attach(img.scanLine(h - 1), w, h, -static_cast<int>(img.bytesPerLine()));
  CurrentCanvasScope scope(&canvas);
  QPainter p(&img);
  o.draw(&p, x_off, y_off, zoom, 1, 1000);
  // Ended by hand, since the painter would otherwise be destroyed only after the picture was
  // handed back.
  p.end();
  return img;
}

// An exact match: a blended pixel on an edge is neither red nor white, so the points tested have
// to keep clear of edges.
bool IsRed(const QImage& img, int x, int y) { return img.pixelColor(x, y) == QColor(255, 0, 0); }
bool IsWhite(const QImage& img, int x, int y) { return img.pixelColor(x, y) == QColor(255, 255, 255); }

// The darker-than-grey pixels' box.
QRect Ink(const QImage& img, QRect area) {
  // Starts null, and uniting a null rectangle with a pixel gives just that pixel. An area without
  // ink therefore returns an empty rectangle.
  QRect r;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(img.pixel(x, y)) < 100) r |= QRect(x, y, 1, 1);
  return r;
}

class NoteFieldTest : public ::testing::Test {
 protected:
  ScopedObjectProfile profile;
  // The numbering of characters outlasts a test, so it is reset here even when a failed ASSERT
  // left the test early.
  void TearDown() override { ResetCharacterIds(); }
};

TEST_F(NoteFieldTest, NoteBodyTailAndCornersByShape) {
  // Box (40,40)-(140,100), tip up right: the tail leaves the right edge's
  // upper half, between y 49 and 64.
  auto straight = Note(0, {40, 40, 140, 100}, 200, 10);
  EXPECT_FALSE(straight->hit_test(90, 70, 0, 0, 100)) << "nothing to hit before the first drawing";
  QImage img = Draw(*straight);
  EXPECT_TRUE(IsRed(img, 90, 70));
  // At x 165 the tail, narrowing from the edge at x 140 to the tip at x 200, reaches from about y
  // 33 to 41.
  EXPECT_TRUE(IsRed(img, 165, 38)) << "in the tail";
  EXPECT_TRUE(IsWhite(img, 160, 60)) << "beside the tail";
  EXPECT_TRUE(IsRed(img, 42, 42)) << "square corner";
  EXPECT_TRUE(IsWhite(img, 30, 70));
  EXPECT_TRUE(straight->hit_test(90, 70, 0, 0, 100));
  // At x 160 the tail spans y 36 to 46, so 41 hits and 60 misses. Hits follow the drawn outline,
  // not the bounds.
  EXPECT_TRUE(straight->hit_test(160, 41, 0, 0, 100));
  EXPECT_FALSE(straight->hit_test(160, 60, 0, 0, 100));
  EXPECT_FALSE(straight->hit_test(30, 70, 0, 0, 100));

  // Dragged from the other corner, drawn at 50 % and moved by the offsets.
  auto inverted = Note(0, {140, 100, 40, 40}, 200, 10);
  // A point lands at its coordinate times the zoom plus the offset: (90, 70) becomes (45, 35) at
  // 50 %, then (65, 45).
  img = Draw(*inverted, 50, 20, 10);
  EXPECT_TRUE(IsRed(img, 20 + 45, 10 + 35));
  EXPECT_TRUE(IsRed(img, 20 + 80, 10 + 20)) << "in the tail at half size";
  EXPECT_TRUE(IsWhite(img, 20 + 90, 10 + 5));

  // The rounded callout cuts its corners 16 pixels along each edge.
  for (int shape : {1, 5, -1}) {
    // Shape numbers outside the known range, here 5 and -1, get the rounded body as shape 1 does.
    auto rounded = Note(shape, {40, 40, 140, 100}, 200, 10);
    img = Draw(*rounded);
    EXPECT_TRUE(IsWhite(img, 42, 42)) << shape;
    EXPECT_TRUE(IsRed(img, 90, 70)) << shape;
    EXPECT_TRUE(IsRed(img, 165, 38)) << shape;
    EXPECT_TRUE(rounded->hit_test(90, 70, 0, 0, 100));
  }
  // Shapes 2 and 3 show no body, and offer nothing to hit.
  for (int shape : {2, 3}) {
    auto bare = Note(shape, {40, 40, 140, 100}, 200, 10);
    img = Draw(*bare);
    EXPECT_TRUE(IsWhite(img, 90, 70)) << shape;
    EXPECT_FALSE(bare->hit_test(90, 70, 0, 0, 100)) << shape;
  }
}

TEST_F(NoteFieldTest, NoteTextKeepsItsMarginsAtEveryZoom) {
  REQUIRE_DEJAVU();
  for (int shape : {0, 2}) {
    auto n = Note(shape, {40, 40, 200, 120}, 300, 10, "HH");
    n->fill_color = kWhite;
    n->line_color = 0xFFFFFF00;  // no outline, only the text is dark
    const QRect ink = Ink(Draw(*n), QRect(0, 0, 240, 160));
    ASSERT_FALSE(ink.isEmpty()) << shape;
    // Left edge 40 plus a margin of 10. The 4 pixels allowed beyond it are for the blank space at
    // the left of the glyph.
    EXPECT_GE(ink.left(), 50);
    EXPECT_GE(ink.top(), 50);
    EXPECT_LE(ink.left(), 54);
    // At 200 % the margin is 20, the text twice the size.
    const QImage big = Draw(*n, 200, -40, -40, 480, 320);
    const QRect ink2 = Ink(big, big.rect());
    EXPECT_GE(ink2.left(), 2 * 40 - 40 + 20);
    EXPECT_LE(ink2.left(), 2 * 40 - 40 + 28);
    EXPECT_NEAR(ink2.height(), 2 * ink.height(), 3);
  }
}

TEST_F(NoteFieldTest, NoteTipHandleAndBounds) {
  auto n = Note(0, {40, 40, 140, 100}, 200, 10);
  // Bounds take in the tip with 20 pixels to spare.
  EXPECT_EQ(n->get_bound_rect(0, 0, 100), (platform::Rect{30, -10, 220, 110}));
  n->tip_x = 90, n->tip_y = 70;  // inside: the box's own bounds
  // The box grows by 10 on each side. The tip's 20 can only widen that: 90 + 20 = 110 stays within
  // 150.
  EXPECT_EQ(n->get_bound_rect(0, 0, 100), (platform::Rect{30, 30, 150, 110}));
  n->tip_x = 10, n->tip_y = 130;
  // The margins do not grow with the zoom: the box, 80 to 280 across, gives 70 to 290, and the tip
  // at (20, 260) gives 0 on the left and 280 at the bottom.
  EXPECT_EQ(n->get_bound_rect(0, 0, 200), (platform::Rect{0, 70, 290, 280}));

  n->tip_x = 200, n->tip_y = 10;
  // The box's own handles come first; the tip's square is centred on it.
  EXPECT_TRUE(n->hit_handle(0, 34, 34, 0, 0, 100));
  EXPECT_EQ(n->active_handle, HANDLE_X1Y1);
  EXPECT_TRUE(n->hit_handle(0, 202, 12, 0, 0, 100));
  EXPECT_EQ(n->active_handle, HANDLE_TIP);
  EXPECT_EQ(n->screen_handle, HANDLE_TIP);
  // The square runs from 3 pixels before the tip to 2 after it, so 202 is in and 203 is out. A
  // miss also clears the active handle.
  EXPECT_FALSE(n->hit_handle(0, 203, 12, 0, 0, 100)) << "half-open square";
  EXPECT_EQ(n->active_handle, HANDLE_NONE);
  // The tip is at (405, 25) on the screen, and 3 less is the first pixel of its square. This hit
  // makes the tip active again, which the resize below depends on.
  EXPECT_TRUE(n->hit_handle(0, 2 * 200 + 5 - 3, 2 * 10 + 5 - 3, 5, 5, 200)) << "at zoom and offset";
  // Takes the object's own coordinates: 20 and 150 are stored as they are, although the last hit
  // was at 200 %.
  EXPECT_TRUE(n->resize_by_handle(0, 20, 150));
  EXPECT_EQ(n->tip_x, 20);
  EXPECT_EQ(n->tip_y, 150);
  EXPECT_EQ((platform::Rect{n->x1, n->y1, n->x2, n->y2}), (platform::Rect{40, 40, 140, 100})) << "only the tip moves";
  EXPECT_EQ(n->get_bound_rect(0, 0, 100), (platform::Rect{0, 30, 150, 170}));
  n->offset(5, -5);
  EXPECT_EQ(n->tip_x, 25);
  EXPECT_EQ(n->tip_y, 145);

  // The tip square is drawn in the handle colour.
  QImage img(240, 200, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    n->draw_handles(&p, 0, 0, 100);
  }
  // Red is in bits 16 to 23 here, while the objects' colour words have it in bits 8 to 15.
  const uint32_t rgb = handle_color();
  EXPECT_EQ(img.pixelColor(25, 145), QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  // If the handle colour were white, the pixel check above would pass on an empty picture. This
  // one would not.
  EXPECT_NE(img, [] {
    QImage blank(240, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    return blank;
  }());
}

TEST_F(NoteFieldTest, DragOutlineErasesTheOldBoxAndTail) {
  auto fresh = [] {
    QImage img(240, 160, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
  };
  for (int shape : {0, 1, 2}) {
    auto n = Note(shape, {40, 40, 140, 100}, 200, 10);
    // One picture gets the outline, a move and the outline again, the other just the final
    // outline. They match only if the first outline was removed without a trace.
    QImage dragged = fresh(), once = fresh();
    {
      QPainter p(&dragged);
      n->draw(&p, 0, 0, 100, 0, 0);
      EXPECT_NE(dragged, fresh());
      n->active_handle = HANDLE_TIP;
      n->resize_by_handle(0, 20, 150);  // the tail swings to the other side
      n->draw(&p, 0, 0, 100, 0, 0);
      // Makes the note forget the outline it last drew. Without this the drawing into the second
      // picture would begin by erasing an outline that is not there.
      n->end_drag();
    }
    {
      QPainter p(&once);
      n->draw(&p, 0, 0, 100, 0, 0);
    }
    EXPECT_EQ(dragged, once) << "shape " << shape;
  }
}

TEST_F(NoteFieldTest, FieldBoxBorderAndPassword) {
  REQUIRE_DEJAVU();
  Owned<text_field_object> f(new text_field_object(0, 1000));
  f->x1 = 20, f->y1 = 20, f->x2 = 200, f->y2 = 80;
  f->fill_color = kBlue;
  f->line_color = kBlack;
  f->font = DejaVu(-20);
  f->text = "";
  QImage img = Draw(*f);
  EXPECT_EQ(img.pixelColor(100, 50), QColor(0, 0, 255));
  EXPECT_EQ(img.pixelColor(10, 50), QColor(255, 255, 255));
  f->border = 0;
  img = Draw(*f);
  EXPECT_EQ(img.pixelColor(100, 50), QColor(255, 255, 255)) << "no box without a border";

  // A password shows one asterisk per character, multi-byte ones included.
  f->text = "ab\xC3\xA9" "c\xE6\x97\xA5";
  f->password = 1;
  const QImage masked = Draw(*f);
  f->password = 0;
  // The text before was a, b, a two-byte character, c and a three-byte one: five characters in
  // eight bytes. Masking by bytes would show eight asterisks.
  f->text = "*****";
  EXPECT_EQ(masked, Draw(*f));
  // Two pictures without any text would be equal as well, so the mask has to have left ink.
  EXPECT_FALSE(Ink(masked, masked.rect()).isEmpty());
}

// ---- SWF ----------------------------------------------------------------------

struct Walk {
  int edges = 0, curves = 0;
  bool closed = false;
};

// Follows the pen through the shape records, counting lines and curves. The outline is closed when
// the pen ends on the point of the first move; whole twips make that comparison exact.
Walk WalkShape(const QJsonObject& tag) {
  Walk w;
  int64_t x = 0, y = 0, sx = 0, sy = 0;
  bool first = true;
  for (const auto& rv : tag["shape"].toObject()["records"].toArray()) {
    const QJsonObject r = rv.toObject();
    // One record can move the pen and also change styles, or only do the latter, hence the null
    // check.
    if (r.contains("moveTo") && !r["moveTo"].isNull()) {
      x = r["moveTo"].toObject()["x"].toInt();
      y = r["moveTo"].toObject()["y"].toInt();
      if (first) sx = x, sy = y, first = false;
    }
    if (r.contains("delta")) {
      x += r["delta"].toObject()["x"].toInt();
      y += r["delta"].toObject()["y"].toInt();
      // For a curve delta already leads to its end point, so the control point serves only to tell
      // curves from lines.
      ++(r.contains("controlDelta") ? w.curves : w.edges);
    }
  }
  w.closed = x == sx && y == sy;
  return w;
}

// Writes the object's timeline to a temporary file and returns what the parser reads from it. used
// receives the number of depths the export took, which the callers compare with the objects
// placed.
QJsonObject ExportAndParse(timeline_object& o, int x_origin, int y_origin, int depth, int* used) {
  SwfTimeline timeline;
  *used = o.export_swf(x_origin, y_origin, timeline, SwfMovieTimes{0, 1.0, -1}, depth, 0);
  testsupport::TempDir dir;
  const auto file = dir / "object.swf";
  EXPECT_TRUE(timeline.SaveToFile(file));
  return swftest::ParseSwf(file);
}

TEST_F(NoteFieldTest, NoteSwfBodyByShapeAndTextBelowTheMargins) {
  ORV_REQUIRE_SWF_PARSER();
  REQUIRE_DEJAVU();
  for (int shape : {0, 1, 2, 3}) {
    // Box (300,300)-(100,100) dragged backwards, the tail leaving the left
    // edge's upper half.
    auto n = Note(shape, {300, 300, 100, 100}, 20, 150, "Hello world");
    n->fill_color = 0x3366FF80;
    n->line_width = 2;
    int used = 0;
    const QJsonObject parsed = ExportAndParse(*n, 50, 40, 7, &used);
    const auto shapes = swftest::TagsOfType(parsed, "DefineShape");
    ASSERT_EQ(shapes.size(), 1u) << shape;
    const Walk w = WalkShape(shapes[0]);
    if (shape == 0) {
      // Five pieces of the box's sides, as the tail splits one of them, and two sides of the tail.
      EXPECT_EQ(w.edges, 7);
      EXPECT_EQ(w.curves, 0);
    } else {
      // The same seven lines with a curve at each corner. Shapes 2 and 3 export this body too,
      // though on the screen they show none.
      EXPECT_EQ(w.curves, 4) << shape;
      EXPECT_EQ(w.edges, 7) << shape;
    }
    EXPECT_TRUE(w.closed) << shape;
    // Twips from the origin; the tip is the leftmost point.
    const QJsonObject bounds = shapes[0]["bounds"].toObject();
    // A pixel is 20 twips, so the tip at 20 with the origin at 50 gives -600. The line's width is
    // not added to the bounds.
    EXPECT_EQ(bounds["xMin"].toInt(), (20 - 50) * 20);
    EXPECT_EQ(bounds["xMax"].toInt(), (300 - 50) * 20);
    EXPECT_EQ(bounds["yMax"].toInt(), (300 - 40) * 20);
    const QJsonObject styles = shapes[0]["shape"].toObject()["initialStyles"].toObject();
    const QJsonObject fill = styles["fill"].toArray()[0].toObject()["color"].toObject();
    EXPECT_EQ(fill["r"].toInt(), 0xFF);
    EXPECT_EQ(fill["g"].toInt(), 0x66);
    EXPECT_EQ(fill["b"].toInt(), 0x33);
    EXPECT_EQ(fill["a"].toInt(), 0x80);
    EXPECT_EQ(styles["line"].toArray()[0].toObject()["width"].toInt(), 40);

    // The text as glyphs: one static text per word piece, 4 pixels below
    // the margin, in frames 10 to 31 like the body.
    EXPECT_EQ(swftest::TagsOfType(parsed, "DefineGlyphFont").size(), 1u);
    const auto texts = swftest::TagsOfType(parsed, "DefineText");
    // The body takes one depth and each text one more, so a caller placing another object has to
    // go on from depth + used.
    EXPECT_EQ(used, 1 + static_cast<int>(texts.size()));
    ASSERT_GE(texts.size(), 1u);
    int frame = 0, places = 0;
    for (const auto& v : parsed["tags"].toArray()) {
      const QJsonObject tag = v.toObject();
      // Counts the frames finished so far. Frames last 100 ms, so a start at 1000 ms is placed
      // after ten of them.
      if (tag["type"] == "ShowFrame") ++frame;
      if (tag["type"] == "PlaceObject") {
        ++places;
        EXPECT_EQ(frame, 10);
        // The first object is the body at the given depth, 7, and the texts follow at 8 and up in
        // the order they are placed.
        EXPECT_EQ(tag["depth"].toInt(), 6 + places);
        if (places == 2) {
          // The box was dragged backwards, so its top left corner is (100, 100): down, 100 + 10 +
          // 4 - 40 = 74 pixels, or 1480 twips.
          EXPECT_EQ(tag["matrix"].toObject()["translateY"].toInt(), (100 + 10 + 4 - 40) * 20) << shape;
          EXPECT_EQ(tag["matrix"].toObject()["translateX"].toInt(), (100 + 10 - 50) * 20) << shape;
        }
      }
      if (tag["type"] == "RemoveObject") {
        EXPECT_EQ(frame, 31);
      }
    }
    EXPECT_EQ(places, used);
  }
  // Without text only the body goes in.
  auto bare = Note(1, {0, 0, 50, 50}, 60, 60);
  int used = 0;
  const QJsonObject parsed = ExportAndParse(*bare, 0, 0, 1, &used);
  EXPECT_EQ(used, 1);
  EXPECT_TRUE(swftest::TagsOfType(parsed, "DefineText").empty());
}

TEST_F(NoteFieldTest, FieldSwfFlagsAlignmentVariableAndText) {
  ORV_REQUIRE_SWF_PARSER();
  struct Case {
    int32_t password, border, multi_line, read_only, word_wrap;
    uint8_t alignment;
    int want_align;  // the movie's code: 0 left, 1 right, 2 centre
  };
  // The field counts 0 left, 1 centre, 2 right, so 1 and 2 change places in the movie. The unknown
  // 7 falls back to left.
  const Case cases[] = {
      {0, 1, 0, 0, 0, 0, 0}, {1, 0, 1, 1, 1, 1, 2}, {0, 1, 1, 0, 0, 2, 1}, {1, 1, 0, 1, 0, 7, 0},
  };
  for (const Case& c : cases) {
    Owned<text_field_object> f(new text_field_object(500, 1900));
    f->x1 = 220, f->y1 = 90, f->x2 = 20, f->y2 = 40;  // dragged backwards
    f->password = c.password, f->border = c.border, f->multi_line = c.multi_line;
    f->read_only = c.read_only, f->word_wrap = c.word_wrap, f->alignment = c.alignment;
    f->text = "a\r\nb \xC3\xA9t\xC3\xA9";
    // The literal is split before the e, which is a hex digit and would otherwise be read as part
    // of the escape.
    f->variable_name = "gr\xC3\xB6\xC3\x9F" "e";
    f->text_color = 0x3366FF80;
    f->font = DejaVu(-18);
    // Italic and bold follow two of the case's switches, so the font checks below see each of them
    // both on and off.
    f->font.italic = c.password;
    f->font.weight = c.border ? 700 : 400;
    int used = 0;
    const QJsonObject parsed = ExportAndParse(*f, 10, 20, 4, &used);
    EXPECT_EQ(used, 1);
    const auto fields = swftest::TagsOfType(parsed, "DefineDynamicText");
    ASSERT_EQ(fields.size(), 1u);
    const QJsonObject t = fields[0];
    EXPECT_EQ(t["password"].toBool(), c.password != 0);
    EXPECT_EQ(t["border"].toBool(), c.border != 0);
    EXPECT_EQ(t["multiline"].toBool(), c.multi_line != 0);
    EXPECT_EQ(t["readonly"].toBool(), c.read_only != 0);
    EXPECT_TRUE(t["wordWrap"].toBool()) << "always wraps, as the editor does";
    EXPECT_FALSE(t["useGlyphFont"].toBool());
    EXPECT_EQ(t["align"].toInt(), c.want_align) << int(c.alignment);
    // Texts and names reach the movie as UTF-8; CR LF becomes LF.
    EXPECT_EQ(t["variableName"].toString(), QString::fromUtf8("gr\xC3\xB6\xC3\x9F" "e"));
    EXPECT_EQ(t["text"].toString(), QString::fromUtf8("a\nb \xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(t["fontSize"].toInt(), 18 * 20);
    const QJsonObject color = t["color"].toObject();
    EXPECT_EQ(color["r"].toInt(), 0xFF);
    EXPECT_EQ(color["g"].toInt(), 0x66);
    EXPECT_EQ(color["b"].toInt(), 0x33);
    EXPECT_EQ(color["a"].toInt(), 0x80);
    const QJsonObject b = t["bounds"].toObject();
    // The bounds are sorted although x1 is 220 and x2 is 20: the smaller becomes xMin, (20 - 10) x
    // 20 = 200 twips.
    EXPECT_EQ(b["xMin"].toInt(), (20 - 10) * 20);
    EXPECT_EQ(b["yMin"].toInt(), (40 - 20) * 20);
    EXPECT_EQ(b["xMax"].toInt(), (220 - 10) * 20);
    EXPECT_EQ(b["yMax"].toInt(), (90 - 20) * 20);
    // A device font named by the face, with the bold and italic switches.
    const auto fonts = swftest::TagsOfType(parsed, "DefineFont");
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0]["fontName"].toString(), "DejaVu Sans");
    EXPECT_EQ(fonts[0]["isItalic"].toBool(), c.password != 0);
    EXPECT_EQ(fonts[0]["isBold"].toBool(), c.border != 0);
    EXPECT_TRUE(fonts[0]["isAnsi"].toBool());
    // The field names its font by id, so the two have to agree or a player would not find it.
    EXPECT_EQ(t["fontId"].toInt(), fonts[0]["id"].toInt());
    // Placed at its depth in the frame of 500 ms, removed after 1900 ms.
    int frame = 0;
    for (const auto& v : parsed["tags"].toArray()) {
      const QJsonObject tag = v.toObject();
      if (tag["type"] == "ShowFrame") ++frame;
      if (tag["type"] == "PlaceObject") {
        EXPECT_EQ(frame, 5);
        EXPECT_EQ(tag["depth"].toInt(), 4);
      }
      if (tag["type"] == "RemoveObject") {
        // Frame 19 still shows the field, as its end time is included, and the removal comes in
        // the next one.
        EXPECT_EQ(frame, 20);
      }
    }
    // Each case is a movie of its own, so its numbering starts again, not only at the end of the
    // test.
    ResetCharacterIds();
  }
}

TEST_F(NoteFieldTest, FieldFontSizeIsTheCharacterHeight) {
  ORV_REQUIRE_SWF_PARSER();
  REQUIRE_DEJAVU();
  // Positive heights are cell heights: the character height is smaller; 0
  // is the default size; extremes from a damaged file are kept in range.
  auto cell = FontFace::open(DejaVu(40));
  ASSERT_TRUE(cell);
  // The smallest int32_t has no positive counterpart in 32 bits, so it cannot simply be negated.
  // It ends at 2000 pixels, or 40000 twips, which fits the 16 bits SWF has for a font's height.
  const std::pair<int32_t, int> cases[] = {{-18, 18}, {0, 16}, {40, cell->pixel_size()}, {INT32_MIN, 2000}};
  SwfTimeline timeline;
  int depth = 1;
  for (const auto& [height, px] : cases) {
    Owned<text_field_object> f(new text_field_object(0, 100));
    f->font = DejaVu(height);
    f->x2 = 100, f->y2 = 30;
    // All four fields share one timeline, so each has to move on by the depths the last one used,
    // or it would land on a taken depth.
    depth += f->export_swf(0, 0, timeline, SwfMovieTimes{}, depth, 0);
  }
  testsupport::TempDir dir;
  ASSERT_TRUE(timeline.SaveToFile(dir / "sizes.swf"));
  const auto fields = swftest::TagsOfType(swftest::ParseSwf(dir / "sizes.swf"), "DefineDynamicText");
  ASSERT_EQ(fields.size(), std::size(cases));
  // Shows that the cell case tells something: if both heights were 40, taking the number as it
  // stands would pass too.
  EXPECT_LT(cell->pixel_size(), 40);
  // The fields are read back in the order they were exported, so the index also picks the right
  // case.
  for (size_t i = 0; i < fields.size(); ++i)
    EXPECT_EQ(fields[i]["fontSize"].toInt(), cases[i].second * 20) << cases[i].first;
}

}  // namespace
