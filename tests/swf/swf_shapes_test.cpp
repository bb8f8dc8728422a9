// Display objects, shape records, styles and DefineShape3.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "swf/swf_bitmaps.h"
#include "swf/swf_shapes.h"
#include "swf_test_util.h"
#include "test_support.h"

using swftest::Hex;
using swftest::ToHex;

namespace {

// Checks how display objects become shape records, styles and matrices, from single edges up to
// whole movies. The small tests write one record or one DefineShape3 and compare bits or fields;
// the larger ones save a movie, have an external parser read it and walk its edges with a pen to
// see that outlines close. Some expected bytes contain character ids, so the id counter is reset
// around each test.
class SwfShapes : public ::testing::Test {
 protected:
  void SetUp() override { ResetCharacterIds(); }
  void TearDown() override { ResetCharacterIds(); }
  testsupport::TempDir dir;
};

std::vector<uint8_t> RecordBytes(const SwfShapeRecord& r) {
  SwfStream s;
  r.Write(s);
  // Records are bit fields that needn't end on a byte boundary. Flush fills the last byte with
  // zero bits: the 10 bits of edge (1, 0) become C0 40.
  s.Flush();
  return s.ToBytes();
}

TEST_F(SwfShapes, RectangleGivesTheHandWorkedDefineShape3) {
  SwfTimeline timeline;
  SwfRectangle box(0, 0, 200, 100);
  SwfFrame& frame = timeline.GetFrame(0);
  frame.AddObject(box);
  ASSERT_EQ(frame.tags().size(), 2u);
  // 200 needs 8 bits and a sign, so N is 9 and the RECT takes 5 + 4 * 9 = 41 bits, padded to 6
  // bytes. The length is 2 + 6 + 6 + 7 + 1 + 11 = 33.
  const std::string want =
      "21 08"                 // code 32, length 33
      " 01 00"                // id 1
      " 48 01 90 00 32 00"    // RECT N=9: 0, 200, 0, 100
      " 01 00 FF FF FF FF"    // one solid fill, white RGBA
      " 01 14 00 00 00 00 FF" // one line style, 20 twips, black RGBA
      " 11"                   // fill bits 1, line bits 1
      // style change (line, fill 1, move to 0,0 in 1 bit, fill 1, line 1),
      // edges (201,0) (0,101) (-201,0) (0,-101), end
      " 34 27 B8 C9 D9 65 DC 9B EC CD 80";
  EXPECT_EQ(ToHex(swftest::TagBytes(*frame.tags()[0])), ToHex(Hex(want)));
  // Untransformed: placed without a matrix.
  EXPECT_EQ(ToHex(swftest::TagBytes(*frame.tags()[1])), "85 06 02 01 00 01 00");
}

TEST_F(SwfShapes, NoOutlineMeansNoLineStyleAndZeroLineBits) {
  SwfTimeline timeline;
  SwfRectangle box(0, 0, 200, 100);
  box.line_width = 0;
  SwfDefineShape3 shape(box.CloneBounds());
  // BuildStyles is called directly, without AddObject, so only the style tables and the bit widths
  // derived from them are tested.
  box.BuildStyles(timeline.GetFrame(0), shape);
  EXPECT_EQ(shape.fill_bits(), 1u);
  EXPECT_EQ(shape.line_bits(), 0u);
}

TEST_F(SwfShapes, EdgeRecordsTakeTheNarrowestForm) {
  const struct {
    int32_t dx, dy;
    const char* bytes;
  } straight[] = {
      {0, 0, "C1 00"},           // vertical, 2 bits (the format's minimum)
      {1, 0, "C0 40"},           // horizontal, 2 bits
      {300, -5, "E2 96 7F 60"},  // general, 10 bits
      {65535, 0, "FC 7F FF 80"}, // horizontal, 17 bits: the widest an edge can be
  };
  // The 4-bit width field holds the width less 2. For (300, -5), 300 needs 9 bits and a sign, so
  // 10 is stored as 8 and both deltas use 10 bits. The field's largest value, 15, stands for 17
  // bits, which is why 65535 still fits.
  for (const auto& c : straight)
    EXPECT_EQ(ToHex(RecordBytes(SwfShapeStraightEdge(c.dx, c.dy))), ToHex(Hex(c.bytes))) << c.dx << "," << c.dy;
  EXPECT_EQ(ToHex(RecordBytes(SwfShapeCurvedEdge(-1, 2, 3, -4))), "8B C8 F0");  // 4 bits each
  EXPECT_EQ(ToHex(RecordBytes(SwfShapeEnd())), "00");
  // 65536 needs 17 bits and a sign, one more than the width field can express, so writing it
  // throws instead of cutting the value.
  EXPECT_THROW(RecordBytes(SwfShapeStraightEdge(65536, 0)), SwfError);
}

TEST_F(SwfShapes, LongEdgesAreSplitIntoParts) {
  SwfRecordList records;
  // 70000 is past the 65535 a single edge can hold, so two edges are the fewest possible.
  SwfAddStraightEdges(records, 70000, -3);
  EXPECT_EQ(records.size(), 2u);
  SwfRecordList curves;
  SwfAddCurvedEdges(curves, 100000, 0, 100000, 200000);
  EXPECT_GT(curves.size(), 1u);
  // Writing each part proves that it fits, since a delta that is too wide would throw.
  for (const auto& r : curves) EXPECT_NO_THROW(RecordBytes(*r));
}

TEST_F(SwfShapes, PolygonClosesItself) {
  const SwfPath::Point square[] = {{0, 0}, {100, 0}, {100, 50}, {0, 0}};
  const SwfPath::Point triangle[] = {{10, 10}, {110, 10}, {60, 90}};
  SwfPath closed(square, 4);
  SwfPath open(triangle, 3);
  // The opening move counts as a segment: a move and three lines. The last point already equals
  // the first, so no closing line is added.
  EXPECT_EQ(closed.segments().size(), 4u);
  ASSERT_EQ(open.segments().size(), 4u);
  // Segments are relative. The added closing line runs from (60, 90) back to (10, 10), which is
  // (-50, -80).
  EXPECT_EQ(open.segments()[3].x, -50);
  EXPECT_EQ(open.segments()[3].y, -80);
  EXPECT_EQ(open.bounds().xmin, 10);
  EXPECT_EQ(open.bounds().xmax, 110);
  EXPECT_EQ(open.bounds().ymax, 90);
}

TEST_F(SwfShapes, TransformsMakeAMatrixOnlyWhenNeeded) {
  SwfRectangle plain(0, 0, 200, 100);
  EXPECT_FALSE(plain.HasTransform());
  SwfRectangle moved(0, 0, 200, 100);
  moved.translate_x = 40;
  ASSERT_TRUE(moved.HasTransform());
  auto m = moved.BuildMatrix();
  // Scale and skew are 16.16 fixed point, so 0x10000 is 1.0; translation is in plain twips.
  EXPECT_EQ(m->scale_x, 0x10000);
  EXPECT_EQ(m->rotate_skew0, 0);
  EXPECT_EQ(m->translate_x, 40);
  EXPECT_EQ(m->translate_y, 0);

  // 90 degrees in single precision: cos is -4.37e-8, so the scale terms
  // truncate to 0; the centre (100, 50) gives the translation.
  SwfRectangle turned(0, 0, 200, 100);
  // The angle is in degrees, also 16.16 fixed point.
  turned.rotation = 90 << 16;
  m = turned.BuildMatrix();
  EXPECT_EQ(m->scale_x, 0);
  EXPECT_EQ(m->scale_y, 0);
  EXPECT_EQ(m->rotate_skew0, 65536);
  EXPECT_EQ(m->rotate_skew1, -65536);
  // The turn maps x to -y + 150 and y to x - 50, which leaves the centre (100, 50) where it was:
  // -50 + 150 = 100 and 100 - 50 = 50.
  EXPECT_EQ(m->translate_x, 150);
  EXPECT_EQ(m->translate_y, -50);

  SwfRectangle doubled(0, 0, 200, 100);
  doubled.scale_x = doubled.scale_y = 0x20000;
  m = doubled.BuildMatrix();
  EXPECT_EQ(m->scale_x, 0x20000);
  // Unlike rotation, scaling doesn't keep the centre in place; that would need a translation of
  // -100 here.
  EXPECT_EQ(m->translate_x, 0);
}

TEST_F(SwfShapes, BitmapFillScaleUses64Bits) {
  struct Case {
    int32_t x2, width;
    int32_t scale;
  } cases[] = {{399, 20, 1310720}, {38400, 1920, 1310754}};
  // The scale is (x2 + 1) * 65536 / width: 400 * 65536 / 20 = 1310720. In the second case 38401 *
  // 65536 = 2516647936 is more than a signed 32-bit integer holds, so the product must be formed
  // in 64 bits before the division gives 1310754.
  for (const auto& c : cases) {
    // The expected fill names bitmap id 1, so the counter has to start again for each case.
    ResetCharacterIds();
    std::vector<uint8_t> pixels(SwfDefineBitsLossless::RowBytes(5, c.width) * 1, 0);
    SwfBitmapRect rect(0, 0, c.x2, 199, 5, c.width, 1, 0, false, pixels.data(), nullptr);
    SwfTimeline timeline;
    SwfFrame& frame = timeline.GetFrame(0);
    SwfDefineShape3 shape(rect.CloneBounds());
    rect.BuildStyles(frame, shape);
    EXPECT_EQ(rect.fill_style_index, 2);
    // The bitmap is fill style 2, and an index of 2 takes two bits.
    EXPECT_EQ(shape.fill_bits(), 2u);
    EXPECT_EQ(shape.line_bits(), 0u);
    // The second fill: type 0x41, bitmap id 1, scale-only MATRIX, moved to
    // the corner; its MATRIX record bytes are checked on their own above.
    SwfStream want;
    want.WriteUI8(0x41);
    want.WriteUI16(1);
    SwfMatrix(true, c.scale, 200 * 65536, false, 0, 0, 0, 0).Write(want);
    SwfStream s;
    shape.Write(s);
    const auto bytes = s.ToBytes(), fill = want.ToBytes();
    const bool found = std::search(bytes.begin(), bytes.end(), fill.begin(), fill.end()) != bytes.end();
    EXPECT_TRUE(found);
  }
}

TEST_F(SwfShapes, ShapesParseWithSwfParser) {
  ORV_REQUIRE_SWF_PARSER();
  SwfTimeline timeline;
  SwfFrame& frame = timeline.GetFrame(0);
  SwfRectangle box(-40, -40, 400, 200);
  box.SetFillColor({10, 20, 30, 128});
  SwfEllipse ellipse(100, 100, 1333, 777);
  ellipse.SetDepth(2);
  SwfPath path(0, 0);
  path.LineTo(300, -5);
  path.CurveTo(100, 0, 0, 100);
  path.MoveTo(1000, 1000);
  path.LineTo(70000, 0);  // split into two edges
  path.SetDepth(3);
  path.line_width = 0;
  frame.AddObject(box);
  frame.AddObject(ellipse);
  frame.AddObject(path);
  const auto file = dir / "shapes.swf";
  ASSERT_TRUE(timeline.SaveToFile(file));
  const QJsonObject movie = swftest::ParseSwf(file);
  const auto shapes = swftest::TagsOfType(movie, "DefineShape");
  ASSERT_EQ(shapes.size(), 3u);

  // Every record of each shape, walked with the pen, ends where the parser
  // says and closes for the rectangle and the ellipse.
  for (int i = 0; i < 3; ++i) {
    const QJsonObject shape = shapes[i]["shape"].toObject();
    int64_t x = 0, y = 0, sx = 0, sy = 0;
    int edges = 0, curves = 0;
    for (const auto& rv : shape["records"].toArray()) {
      const QJsonObject r = rv.toObject();
      // The parser's JSON can hold the key with a null value, which isn't a move and mustn't reset
      // the pen.
      if (r.contains("moveTo") && !r["moveTo"].isNull()) {
        x = sx = r["moveTo"].toObject()["x"].toInt();
        y = sy = r["moveTo"].toObject()["y"].toInt();
      }
      // swf-parser gives a curve's whole delta, control point included.
      if (r.contains("delta")) {
        x += r["delta"].toObject()["x"].toInt();
        y += r["delta"].toObject()["y"].toInt();
        ++(r.contains("controlDelta") ? curves : edges);
      }
    }
    if (i == 0) {
      EXPECT_EQ(edges, 4);
      EXPECT_EQ(x, sx);
      EXPECT_EQ(y, sy);
      const auto fill = shape["initialStyles"].toObject()["fill"].toArray()[0].toObject()["color"].toObject();
      EXPECT_EQ(fill["r"].toInt(), 10);
      EXPECT_EQ(fill["a"].toInt(), 128);
    } else if (i == 1) {
      EXPECT_EQ(curves, 8);
      EXPECT_EQ(x, sx);
      EXPECT_EQ(y, sy);
    } else {
      // One edge for the first LineTo and two for the line of 70000, which is too long for one.
      EXPECT_EQ(edges, 3);
      EXPECT_EQ(curves, 1);
      EXPECT_EQ(x, 1000 + 70000);
      EXPECT_EQ(y, 1000);
      EXPECT_EQ(shape["initialStyles"].toObject()["line"].toArray().size(), 0);
    }
  }
  const auto bounds = shapes[2]["bounds"].toObject();
  // The bounds cover both subpaths: 1000 + 70000 on the right, and -5 from the first line, which
  // starts at (0, 0).
  EXPECT_EQ(bounds["xMax"].toInt(), 71000);
  EXPECT_EQ(bounds["yMin"].toInt(), -5);
}

TEST_F(SwfShapes, RandomEllipsesCloseAndParse) {
  ORV_REQUIRE_SWF_PARSER();
  // A fixed seed gives the same ellipses on each run. Sizes start at 0, so flat or empty ellipses
  // can occur too.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> pos(-5000, 5000), size(0, 40000);
  SwfTimeline timeline;
  SwfFrame& frame = timeline.GetFrame(0);
  std::vector<std::unique_ptr<SwfEllipse>> ellipses;
  for (int i = 0; i < 50; ++i) {
    const int32_t x = pos(rng), y = pos(rng);
    ellipses.push_back(std::make_unique<SwfEllipse>(x, y, x + size(rng), y + size(rng)));
    ellipses.back()->SetDepth(i + 1);
    frame.AddObject(*ellipses.back());
  }
  const auto file = dir / "ellipses.swf";
  ASSERT_TRUE(timeline.SaveToFile(file));
  const auto shapes = swftest::TagsOfType(swftest::ParseSwf(file), "DefineShape");
  ASSERT_EQ(shapes.size(), 50u);
  for (const auto& s : shapes) {
    int64_t dx = 0, dy = 0;
    for (const auto& rv : s["shape"].toObject()["records"].toArray()) {
      const QJsonObject r = rv.toObject();
      if (!r.contains("controlDelta")) continue;
      dx += r["delta"].toObject()["x"].toInt();
      dy += r["delta"].toObject()["y"].toInt();
    }
    // The curve deltas are rounded to whole twips, and the rounding mustn't add up: their sum has
    // to be exactly 0 for the outline to end where it began.
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
  }
}

}  // namespace
