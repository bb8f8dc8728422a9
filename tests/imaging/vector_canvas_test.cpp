// The vector canvas: rendered shapes checked pixel by pixel at chosen
// points and by coverage against analytic areas; dashes, ellipses, hit
// tests, clipping, the mirror into the bottom-up picture and text outlines.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <numbers>
#include <vector>

#include <libart_lgpl/art_misc.h>
#include <libart_lgpl/art_svp_vpath_stroke.h>

#include "imaging/vector_canvas.h"
#include "test_support.h"

namespace {

// A bottom-up 24-bit picture (blue, green, red), rows padded to 4 bytes.
struct Picture {
  int w, h, stride;
  std::vector<uint8_t> bits;
  Picture(int width, int height, uint8_t fill = 0)
      : w(width), h(height), stride((width * 3 + 3) & ~3), bits(static_cast<size_t>(stride) * height, fill) {}
  // Canvas y grows downwards; memory row 0 is the bottom row.
  const uint8_t* at(int x, int y) const { return &bits[static_cast<size_t>(h - 1 - y) * stride + x * 3]; }
  double coverage() const {  // sum of the blue channel / 255, as pixels
    double sum = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) sum += at(x, y)[0];
    return sum / 255.0;
  }
};

struct Canvas {
  Picture pic;
  VectorCanvas canvas;
  Canvas(int w, int h, uint8_t fill = 0) : pic(w, h, fill) { canvas.Attach(pic.bits.data(), w, h, pic.stride); }
};

ArtVpath* rect_path(VectorCanvas& c, int x1, int y1, int x2, int y2) {
  const CanvasPoint pts[5] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
  return c.polyline_vpath(pts, 5);
}

void fill(VectorCanvas& c, ArtVpath* path, uint32_t rgba) {
  ArtSVP* svp = c.svp_from_vpath(path);
  c.render_svp(svp, rgba);
  c.free_svp(svp);
  c.free(path);
}

TEST(VectorCanvas, OpaqueRectangleLandsExactlyAtTheMirroredRows) {
  Canvas c(40, 30);
  // The colour word 0xFF0000FF (0xBBGGRRAA) is opaque blue: its top byte
  // goes to the first byte of each pixel, which is blue.
  fill(c.canvas, rect_path(c.canvas, 5, 4, 15, 10), 0xFF0000FF);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint8_t* p = c.pic.at(x, y);
      const bool inside = x >= 5 && x < 15 && y >= 4 && y < 10;
      ASSERT_EQ(p[0], inside ? 255 : 0) << x << "," << y;
      ASSERT_EQ(p[1], 0);
      ASSERT_EQ(p[2], 0);
    }
  // Canvas row 4 is memory row 30 - 1 - 4 = 25 from the bottom.
  EXPECT_EQ(c.pic.bits[25 * c.pic.stride + 5 * 3], 255);
  EXPECT_EQ(c.pic.bits[26 * c.pic.stride + 5 * 3], 0);
}

TEST(VectorCanvas, TranslucentFillIsTheSameWhicheverWayRoundItWasDrawn) {
  Canvas a(30, 30), b(30, 30);
  fill(a.canvas, rect_path(a.canvas, 5, 5, 20, 20), 0xFF000080);
  fill(b.canvas, rect_path(b.canvas, 20, 20, 5, 5), 0xFF000080);  // inside out
  EXPECT_EQ(a.pic.bits, b.pic.bits);
  EXPECT_NEAR(a.pic.at(10, 10)[0], 128, 1);
  EXPECT_EQ(a.pic.at(25, 25)[0], 0);
  // Over a white picture, red at alpha 0x40 keeps red and darkens the rest.
  Canvas w(10, 10, 255);
  fill(w.canvas, rect_path(w.canvas, 0, 0, 10, 10), 0x0000FF40);
  EXPECT_EQ(w.pic.at(5, 5)[2], 255);
  EXPECT_NEAR(w.pic.at(5, 5)[0], 255 * 0.75, 1.5);
}

TEST(VectorCanvas, CoverageMatchesAnalyticAreas) {
  struct Case { int cx, cy, rx, ry; };
  for (Case e : {Case{60, 60, 40, 40}, Case{110, 60, 100, 50}, Case{50, 40, 13, 29}}) {
    Canvas c(230, 130);
    fill(c.canvas, c.canvas.ellipse_vpath(e.cx, e.cy, e.rx, e.ry, 0.25), 0xFFFFFFFF);
    const double area = std::numbers::pi * e.rx * e.ry;
    EXPECT_NEAR(c.pic.coverage(), area, area * 0.015) << e.rx << "x" << e.ry;
    EXPECT_EQ(c.pic.at(e.cx, e.cy)[0], 255);
    EXPECT_EQ(c.pic.at(e.cx + e.rx + 1, e.cy)[0], 0);
  }
  // A triangle: half its bounding box.
  Canvas t(100, 100);
  const CanvasPoint tri[4] = {{10, 10}, {90, 10}, {10, 70}, {10, 10}};
  fill(t.canvas, t.canvas.polyline_vpath(tri, 4), 0xFFFFFFFF);
  EXPECT_NEAR(t.pic.coverage(), 80 * 60 / 2.0, 1.0);
  // Alpha scales the coverage.
  Canvas h(100, 100);
  fill(h.canvas, rect_path(h.canvas, 10, 10, 50, 30), 0xFFFFFF80);
  EXPECT_NEAR(h.pic.coverage(), 40 * 20 * 128 / 255.0, 2.0);
}

TEST(VectorCanvas, EllipseUsesTheFourArcControls) {
  // k = 0.5566502463054187: radii 100 and 50 give controls 55 and 27 from
  // the axes. The flattened path passes through the four axis points and
  // keeps within the rectangle of the radii.
  Canvas c(300, 200);
  ArtVpath* v = c.canvas.ellipse_vpath(150, 100, 100, 50, 0.6);
  double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
  bool left = false, top = false;
  for (ArtVpath* p = v; p->code != ART_END; ++p) {
    minx = std::min(minx, p->x);
    maxx = std::max(maxx, p->x);
    miny = std::min(miny, p->y);
    maxy = std::max(maxy, p->y);
    left |= p->x == 50 && p->y == 100;
    top |= p->x == 150 && p->y == 50;
  }
  EXPECT_TRUE(left);
  EXPECT_TRUE(top);
  EXPECT_EQ(minx, 50);
  EXPECT_EQ(maxx, 250);
  EXPECT_EQ(miny, 50);
  EXPECT_EQ(maxy, 150);
  // The same arcs built by hand from the controls 55 and 27 flatten to the
  // same path.
  const CanvasPoint pts[13] = {{50, 100},  {50, 127},  {95, 150},  {150, 150}, {205, 150}, {250, 127}, {250, 100},
                               {250, 73},  {205, 50},  {150, 50},  {95, 50},   {50, 73},   {50, 100}};
  ArtVpath* w = c.canvas.polybezier_vpath(pts, 13, 0.6);
  size_t i = 0;
  for (; v[i].code != ART_END && w[i].code != ART_END; ++i) {
    EXPECT_EQ(v[i].x, w[i].x);
    EXPECT_EQ(v[i].y, w[i].y);
  }
  EXPECT_EQ(v[i].code, w[i].code);
  c.canvas.free(v);
  c.canvas.free(w);
}

TEST(VectorCanvas, StrokeHasSquareCapsAndSitsWhereItsPathIs) {
  Canvas c(100, 100);
  const CanvasPoint line[2] = {{10, 50}, {90, 50}};
  ArtVpath* v = c.canvas.polyline_vpath(line, 2);
  ArtSVP* s = c.canvas.stroke_vpath(v, 4);
  c.canvas.render_svp(s, 0xFFFFFFFF);
  // Square caps reach w/2 past each end: x 8..92, y 48..52.
  EXPECT_NEAR(c.pic.coverage(), 84 * 4, 1.0);
  EXPECT_EQ(c.pic.at(8, 48)[0], 255);
  EXPECT_EQ(c.pic.at(91, 51)[0], 255);
  EXPECT_EQ(c.pic.at(92, 50)[0], 0);
  EXPECT_EQ(c.pic.at(50, 52)[0], 0);
  EXPECT_EQ(c.canvas.svp_bounds(s), (platform::Rect{8, 48, 92, 52}));
  c.canvas.free_svp(s);
  c.canvas.free(v);
}

TEST(VectorCanvas, DashPatternsByLineType) {
  Canvas c(400, 40);
  const CanvasPoint line[2] = {{0, 20}, {200, 20}};
  ArtVpath* v = c.canvas.polyline_vpath(line, 2);
  struct Case { int type; double width; std::vector<double> runs; };
  const Case cases[] = {
      {2, 3, {15, 15}},
      {1, 2, {20, 4, 4, 4}},
      {3, 1, {10, 2, 10}},
  };
  for (const Case& k : cases) {
    ArtVpath* d = c.canvas.dash_vpath(v, k.width, k.type);
    // Walk the dashes: each subpath is one dash; the gap is the distance
    // from one dash's end to the next one's start.
    std::vector<double> seen;
    double last_end = -1;
    for (ArtVpath* p = d; p->code != ART_END;) {
      const double start = p->x;
      ArtVpath* q = p + 1;
      while (q->code == ART_LINETO) ++q;
      const double end = (q - 1)->x;
      if (last_end >= 0) seen.push_back(start - last_end);
      seen.push_back(end - start);
      last_end = end;
      p = q;
    }
    ASSERT_GE(seen.size(), k.runs.size() * 2) << "type " << k.type;
    for (size_t i = 0; i + 1 < seen.size(); ++i)  // the last dash may be cut short
      EXPECT_NEAR(seen[i], k.runs[i % k.runs.size()], 1e-9) << "type " << k.type << " run " << i;
    c.canvas.free(d);
  }
  // Solid (0) and unknown types give the path back whole.
  for (int type : {0, 7, -1}) {
    ArtVpath* d = c.canvas.dash_vpath(v, 3, type);
    EXPECT_EQ(d[0].code, ART_MOVETO);
    EXPECT_EQ(d[1].x, 200);
    EXPECT_EQ(d[2].code, ART_END);
    c.canvas.free(d);
  }
  c.canvas.free(v);
}

TEST(VectorCanvas, RenderInRectClipsToPictureRectAndClip) {
  struct Case { platform::Rect rect; const platform::Rect* clip; double want; };
  const platform::Rect clip{0, 0, 15, 100};
  const Case cases[] = {
      {{0, 0, 50, 50}, nullptr, 20 * 20},     // whole shape
      {{100, 100, 200, 200}, nullptr, 0},     // entirely outside the picture
      {{-30, -30, -1, -1}, nullptr, 0},
      {{0, 0, 15, 50}, nullptr, 5 * 20},      // cut at x = 15
      {{0, 0, 50, 50}, &clip, 5 * 20},        // the clip cuts the same
      {{12, 12, 12, 40}, nullptr, 0},         // empty rectangle
  };
  for (const Case& k : cases) {
    Canvas c(50, 50);
    c.canvas.set_clip(k.clip);
    ArtVpath* v = rect_path(c.canvas, 10, 10, 30, 30);
    ArtSVP* s = c.canvas.svp_from_vpath(v);
    c.canvas.render_svp_in_rect(s, 0xFFFFFFFF, k.rect);
    EXPECT_NEAR(c.pic.coverage(), k.want, 0.01) << k.rect.left << "," << k.rect.top;
    c.canvas.free_svp(s);
    c.canvas.free(v);
  }
  // A shape straddling the picture's edge is cut at the edge.
  Canvas e(50, 50);
  fill(e.canvas, rect_path(e.canvas, 40, -10, 70, 10), 0xFFFFFFFF);
  EXPECT_NEAR(e.pic.coverage(), 10 * 10, 0.01);
  // Attaching again clears the clip; detaching keeps it.
  Canvas d(10, 10);
  d.canvas.set_clip(&clip);
  d.canvas.Detach();
  EXPECT_EQ(d.canvas.clip(), &clip);
  d.canvas.Attach(d.pic.bits.data(), 10, 10, d.pic.stride);
  EXPECT_EQ(d.canvas.clip(), nullptr);
}

TEST(VectorCanvas, TopDownPictureThroughANegativeStride) {
  Canvas bottom_up(20, 16);
  fill(bottom_up.canvas, rect_path(bottom_up.canvas, 3, 2, 9, 12), 0x00FF00FF);
  // The same picture stored top-down: attach its last row, stride negative.
  const int stride = bottom_up.pic.stride;
  std::vector<uint8_t> top_down(bottom_up.pic.bits.size(), 0);
  VectorCanvas c;
  c.Attach(top_down.data() + static_cast<size_t>(15) * stride, 20, 16, -stride);
  fill(c, rect_path(c, 3, 2, 9, 12), 0x00FF00FF);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(top_down[static_cast<size_t>(y) * stride + x * 3 + 1], bottom_up.pic.at(x, y)[1]) << x << "," << y;
  EXPECT_EQ(top_down[2 * stride + 3 * 3 + 1], 255);
}

// A stroke shows on the picture as libart draws the whole path, but what
// the stroker is handed is bounded by the picture: a path reaching far off
// it is cut, and a line wider than it can show is drawn as the picture
// covered, so that no stored shape keeps the stroker busy for minutes.
TEST(VectorCanvas, AStrokeIsBoundedByWhatThePictureCanShow) {
  constexpr int kSize = 100;
  struct Case {
    const char* what;
    std::vector<ArtVpath> path;  // built from the canvas's own shapes below
    double width;
  };
  auto ellipse = [](int cx, int cy, int r) {
    VectorCanvas c;
    ArtVpath* v = c.ellipse_vpath(cx, cy, r, r, 0.6);
    std::vector<ArtVpath> out;
    for (size_t i = 0;; ++i) {
      out.push_back(v[i]);
      if (v[i].code == ART_END) break;
    }
    c.free(v);
    return out;
  };
  const Case cases[] = {
      {"the top of a huge circle", ellipse(50, 100040, 100000), 6},
      {"the same, a wide line", ellipse(50, 100040, 100000), 60},
      {"a long line through the picture",
       {{ART_MOVETO_OPEN, -1e9, 50}, {ART_LINETO, 1e9, 53}, {ART_END, 0, 0}}, 10},
      {"a rectangle reaching far off, cut away from its start",
       {{ART_MOVETO, 30, 30}, {ART_LINETO, 30, -5000}, {ART_LINETO, 70, -5000}, {ART_LINETO, 70, 70},
        {ART_LINETO, 30, 70}, {ART_LINETO, 30, 30}, {ART_END, 0, 0}}, 8},
      {"a closed path cut at its start",
       {{ART_MOVETO, -9000, 20}, {ART_LINETO, 60, 20}, {ART_LINETO, 60, 80}, {ART_LINETO, -9000, 20}, {ART_END, 0, 0}},
       5},
      // A polyline begins with a plain move-to (as the pointer track's line
      // does) and is open all the same unless it ends where it began: no
      // edge from its end back to its start, its first segment kept.
      {"a polyline running out of the picture and back",
       {{ART_MOVETO, 10, 10}, {ART_LINETO, 30, 3000}, {ART_LINETO, 80, 30}, {ART_END, 0, 0}}, 1},
      {"the same as an open path",
       {{ART_MOVETO_OPEN, 10, 10}, {ART_LINETO, 30, 3000}, {ART_LINETO, 80, 30}, {ART_END, 0, 0}}, 1},
      {"a polyline leaving twice, ending outside",
       {{ART_MOVETO, 20, 20}, {ART_LINETO, -4000, 50}, {ART_LINETO, 50, 50}, {ART_LINETO, 60, 6000},
        {ART_LINETO, 90, 90}, {ART_LINETO, 9000, 95}, {ART_END, 0, 0}}, 3},
      {"a polyline leaving, ending just beside its start",
       {{ART_MOVETO, 40, 40}, {ART_LINETO, 40, -5000}, {ART_LINETO, 60, 60}, {ART_LINETO, 41, 40}, {ART_END, 0, 0}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas ours(kSize, kSize), theirs(kSize, kSize);
    ArtSVP* s = ours.canvas.stroke_vpath(c.path.data(), c.width);
    ours.canvas.render_svp(s, 0xFFFFFFFF);
    // What comes back lies near the picture.
    const platform::Rect bounds = ours.canvas.svp_bounds(s);
    EXPECT_GE(bounds.left, -10 * kSize);
    EXPECT_LE(bounds.right, 11 * kSize);
    EXPECT_GE(bounds.top, -10 * kSize);
    EXPECT_LE(bounds.bottom, 11 * kSize);
    ours.canvas.free_svp(s);
    // libart's own stroke of the whole path, as the canvas hands it over.
    ArtVpath* flipped = VectorCanvas::FlipVpath(c.path.data(), kSize);
    ArtSVP* whole = art_svp_vpath_stroke(flipped, ART_PATH_STROKE_JOIN_MITER, ART_PATH_STROKE_CAP_SQUARE, c.width, 0, 0);
    theirs.canvas.render_svp(whole, 0xFFFFFFFF);
    art_svp_free(whole);
    art_free(flipped);
    int differ = 0;
    for (size_t i = 0; i < ours.pic.bits.size(); ++i) differ += std::abs(ours.pic.bits[i] - theirs.pic.bits[i]) > 1;
    EXPECT_EQ(differ, 0);
    EXPECT_GT(theirs.pic.coverage(), 0) << "the case shows something";
  }

  // Lines wider than the picture round a huge circle (libart would take
  // minutes to hours over the whole of these): the picture is covered where
  // the line reaches all of it, untouched where its inner edge stays outside.
  struct Wide {
    int radius;
    double width;
    double coverage;
  } wide[] = {{100000000, 2147483647.0, kSize * kSize}, {100000000, 3e8, kSize * kSize}, {1000000, 1000000, 0}};
  for (const Wide& w : wide) {
    SCOPED_TRACE(w.width);
    Canvas ours(kSize, kSize);
    const auto path = ellipse(50, 50, w.radius);
    ArtSVP* s = ours.canvas.stroke_vpath(path.data(), w.width);
    ours.canvas.render_svp(s, 0xFFFFFFFF);
    EXPECT_NEAR(ours.pic.coverage(), w.coverage, 0.5);
    EXPECT_LE(ours.canvas.svp_bounds(s).right, 11 * kSize);
    ours.canvas.free_svp(s);
  }
}

TEST(VectorCanvas, FlipMirrorsAndReversesEachSubpath) {
  const ArtVpath in[] = {{ART_MOVETO, 0, 0},  {ART_LINETO, 10, 0}, {ART_LINETO, 10, 5}, {ART_MOVETO_OPEN, 1, 1},
                         {ART_LINETO, 2, 3}, {ART_END, 0, 0}};
  ArtVpath* out = VectorCanvas::FlipVpath(in, 100);
  const ArtVpath want[] = {{ART_MOVETO, 10, 95}, {ART_LINETO, 10, 100}, {ART_LINETO, 0, 100},
                           {ART_MOVETO_OPEN, 2, 97}, {ART_LINETO, 1, 99}, {ART_END, 0, 0}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(out[i].code, want[i].code) << i;
    if (want[i].code == ART_END) break;
    EXPECT_EQ(out[i].x, want[i].x) << i;
    EXPECT_EQ(out[i].y, want[i].y) << i;
  }
  art_free(out);
}

TEST(VectorCanvas, HitTestInsideOutsideAndReversed) {
  Canvas c(200, 200);
  for (bool reversed : {false, true}) {
    ArtVpath* v = c.canvas.ellipse_vpath(100, 100, 50, 50, 0.6);
    if (reversed) {
      ArtVpath* r = VectorCanvas::FlipVpath(v, 200);
      ArtVpath* back = VectorCanvas::FlipVpath(r, 200);  // same points, other order
      c.canvas.free(r);
      c.canvas.free(v);
      v = back;
    }
    ArtSVP* s = c.canvas.svp_from_vpath(v);
    EXPECT_EQ(c.canvas.hit_test(s, 100, 100), 1);
    EXPECT_EQ(c.canvas.hit_test(s, 140, 100), 1);
    EXPECT_EQ(c.canvas.hit_test(s, 100, 60), 1) << "y counts down from the top";
    EXPECT_EQ(c.canvas.hit_test(s, 160, 100), 0);
    EXPECT_EQ(c.canvas.hit_test(s, 140, 140), 0);
    c.canvas.free_svp(s);
    c.canvas.free(v);
  }
  // A path away from the centre tells up from down.
  ArtVpath* v = rect_path(c.canvas, 0, 0, 50, 20);
  ArtSVP* s = c.canvas.svp_from_vpath(v);
  EXPECT_EQ(c.canvas.hit_test(s, 10, 10), 1);
  EXPECT_EQ(c.canvas.hit_test(s, 10, 190), 0);
  EXPECT_EQ(c.canvas.svp_bounds(s), (platform::Rect{0, 0, 50, 20}));
  c.canvas.free_svp(s);
  c.canvas.free(v);
}

TEST(VectorCanvas, AffineTransformAndUncross) {
  Canvas c(100, 100);
  double a[6], s[6], r[6], m[6];
  VectorCanvas::affine_identity(a);
  VectorCanvas::affine_scale(s, 2, 3);
  VectorCanvas::affine_rotate(r, 90);
  VectorCanvas::affine_multiply(m, s, r);  // scale, then rotate
  ArtVpath* v = rect_path(c.canvas, 1, 1, 2, 2);
  ArtVpath* t = c.canvas.transform_vpath(v, m);
  EXPECT_NEAR(t[0].x, -3, 1e-9);
  EXPECT_NEAR(t[0].y, 2, 1e-9);
  ArtVpath* same = c.canvas.transform_vpath(v, a);
  EXPECT_EQ(same[2].x, 2);
  // A bow tie crosses itself; uncrossed, both halves fill.
  const CanvasPoint bow[5] = {{10, 10}, {50, 50}, {50, 10}, {10, 50}, {10, 10}};
  ArtVpath* b = c.canvas.polyline_vpath(bow, 5);
  ArtSVP* svp = c.canvas.svp_from_vpath(b);
  ArtSVP* un = c.canvas.uncross_svp(svp);
  ASSERT_NE(un, nullptr);
  c.canvas.render_svp(un, 0xFFFFFFFF);
  EXPECT_NEAR(c.pic.coverage(), 2 * 40 * 20 / 2.0, 2.0);
  c.canvas.nothing(1, 2);
  for (void* p : {static_cast<void*>(t), static_cast<void*>(same), static_cast<void*>(v), static_cast<void*>(b)})
    c.canvas.free(p);
  c.canvas.free_svp(svp);
  c.canvas.free_svp(un);
  void* block = c.canvas.alloc(64);
  EXPECT_NE(block, nullptr);
  c.canvas.free(block);
}

TEST(VectorCanvas, CurrentCanvasIsSetAndPutBack) {
  VectorCanvas a, b;
  EXPECT_EQ(current_canvas(), nullptr);
  {
    CurrentCanvasScope outer(&a);
    EXPECT_EQ(current_canvas(), &a);
    {
      CurrentCanvasScope inner(&b);
      EXPECT_EQ(current_canvas(), &b);
    }
    EXPECT_EQ(current_canvas(), &a);
  }
  EXPECT_EQ(current_canvas(), nullptr);
}

// Bounding box of a Bezier path's points (controls included).
struct Box { double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9; int moves = 0, curves = 0; };
Box box_of(const ArtBpath* p) {
  Box b;
  for (; p->code != ART_END; ++p) {
    b.moves += p->code == ART_MOVETO;
    b.curves += p->code == ART_CURVETO;
    b.x0 = std::min(b.x0, p->x3);
    b.x1 = std::max(b.x1, p->x3);
    b.y0 = std::min(b.y0, p->y3);
    b.y1 = std::max(b.y1, p->y3);
  }
  return b;
}

TEST(TextToPath, GlyphOutlineMatchesFreeTypesControlBox) {
  VectorCanvas c;
  c.Attach(nullptr, 0, 0, 0);
  const CanvasFont font{"DejaVu Sans", -40, 400, false};
  ArtBpath* path = c.text_to_bpath("A", 100, 10, font, 0, 0);
  ASSERT_NE(path, nullptr);
  const Box b = box_of(path);
  // FreeType's own measure of the glyph, for comparison.
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
  FT_Set_Pixel_Sizes(face, 0, 40);
  FT_Load_Char(face, 'A', FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING);
  FT_BBox cbox;
  FT_Outline_Get_CBox(&face->glyph->outline, &cbox);
  const double ascent = face->size->metrics.ascender / 64.0;
  const double bearing = face->glyph->metrics.horiBearingX / 64.0;
  // x = pen + origin + fx; y = given y - fy + ascent.
  EXPECT_NEAR(b.x0, 100 + bearing + cbox.xMin / 64.0, 1.0);
  EXPECT_NEAR(b.x1, 100 + bearing + cbox.xMax / 64.0, 1.0);
  EXPECT_NEAR(b.y0, 10 - cbox.yMax / 64.0 + ascent, 1.0);
  EXPECT_NEAR(b.y1, 10 - cbox.yMin / 64.0 + ascent, 1.0);
  EXPECT_EQ(b.moves, face->glyph->outline.n_contours);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  c.free(path);
}

TEST(TextToPath, StraightModeAndCharacters) {
  VectorCanvas c;
  const CanvasFont font{"DejaVu Sans", -30, 400, false};
  // "O" has curves in curve mode and none in straight mode.
  ArtBpath* curved = c.text_to_bpath("O", 0, 0, font, 0, 0);
  ArtBpath* straight = c.text_to_bpath("O", 0, 0, font, 0, 1);
  ASSERT_NE(curved, nullptr);
  ASSERT_NE(straight, nullptr);
  EXPECT_GT(box_of(curved).curves, 4);
  EXPECT_EQ(box_of(straight).curves, 0);
  // Straight mode keeps the outline's own y (upwards from the baseline).
  EXPECT_GT(box_of(straight).y1, 15);
  EXPECT_LT(box_of(straight).y0, 1);
  EXPECT_GT(box_of(curved).y1, 15) << "curve mode: y downwards from the cell top";
  // An accented letter is one character and leaves the next one alone.
  ArtBpath* e = c.text_to_bpath("\xC3\xA9", 0, 0, font, 0, 0);
  ArtBpath* ea = c.text_to_bpath("\xC3\xA9" "A", 0, 0, font, 0, 0);
  ArtBpath* a = c.text_to_bpath("A", 0, 0, font, 0, 0);
  EXPECT_EQ(box_of(ea).moves, box_of(e).moves + box_of(a).moves);
  // Spaces add nothing but move the pen; spacing moves it further.
  ArtBpath* sp = c.text_to_bpath(" A", 0, 0, font, 0, 0);
  ArtBpath* sp5 = c.text_to_bpath(" A", 0, 0, font, 5, 0);
  EXPECT_EQ(box_of(sp).moves, box_of(a).moves);
  EXPECT_GT(box_of(sp).x0, box_of(a).x0 + 5);
  EXPECT_NEAR(box_of(sp5).x0, box_of(sp).x0 + 5, 1e-9);
  for (ArtBpath* p : {curved, straight, e, ea, a, sp, sp5}) c.free(p);
  ArtBpath* empty = c.text_to_bpath("", 0, 0, font, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0].code, ART_END);
  c.free(empty);
}

TEST(TextToPath, TranslucentTextRendersInEveryFontKind) {
  // A TrueType face and a CFF (OpenType) face, whose contours run the other
  // way round: both fill at half strength.
  for (const char* face : {"DejaVu Sans", "Nimbus Sans"}) {
    Canvas c(200, 80);
    ArtBpath* b = c.canvas.text_to_bpath("I", 20, 10, CanvasFont{face, -60, 700, false}, 0, 0);
    ASSERT_NE(b, nullptr) << face;
    ArtVpath* v = c.canvas.bpath_to_vpath(b, 0.25);
    ArtSVP* s = c.canvas.svp_from_vpath(v);
    c.canvas.render_svp(s, 0xFFFFFF80);
    uint8_t peak = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 200; ++x) peak = std::max(peak, c.pic.at(x, y)[0]);
    EXPECT_NEAR(peak, 128, 1) << face;
    c.canvas.free_svp(s);
    c.canvas.free(v);
    c.canvas.free(b);
  }
}

// Outlines that cross themselves as drawn shapes make them: a short line
// whose two arrow heads overlap (from (20, 10) to (16, 85), width 8), and a
// long flat ellipse from (224, 240) to (-40000, 188). libart's old
// uncrossing never finished the first on canvases of some heights and read
// past its arrays on the second, even once the intersector had resolved
// its crossings. Drawn, and uncrossed, at every height and a few places
// around, in a child process that must end within the alarm.
const CanvasPoint kCrossedArrows[11] = {{13, 57}, {1, 57},  {20, 10}, {33, 58}, {21, 58}, {22, 37},
                                        {34, 37}, {16, 85}, {2, 36},  {14, 36}, {13, 57}};

// Filled through uncross_svp too, which must take what the canvas made.
void fill_uncrossed(VectorCanvas& c, ArtVpath* path, uint32_t rgba) {
  ArtSVP* svp = c.svp_from_vpath(path);
  ArtSVP* uncrossed = c.uncross_svp(svp);
  c.render_svp(uncrossed, rgba);
  c.free_svp(uncrossed);
  c.free_svp(svp);
  c.free(path);
}

void DrawCrossingOutlines() {
  for (int height = 60; height <= 140; ++height)
    for (int shift = -2; shift <= 2; ++shift) {
      Canvas c(60, height);
      CanvasPoint pts[11];
      for (int i = 0; i < 11; ++i) pts[i] = {kCrossedArrows[i].x + shift, kCrossedArrows[i].y + shift};
      fill_uncrossed(c.canvas, c.canvas.polyline_vpath(pts, 11), 0xFF0000FF);
    }
  for (int height : {240, 300, 480, 600}) {
    Canvas c(320, height);
    fill_uncrossed(c.canvas, c.canvas.ellipse_vpath(-19888, 214, 20112, 26, 0.6), 0xFF0000FF);
  }
}

TEST(VectorCanvas, SelfCrossingOutlinesEndAndFillTheirInside) {
  EXPECT_EXIT(
      {
        alarm(60);  // a hang ends the child with SIGALRM
        DrawCrossingOutlines();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  if (HasFailure()) return;
  Canvas a(60, 100);
  fill(a.canvas, a.canvas.polyline_vpath(kCrossedArrows, 11), 0xFF0000FF);
  EXPECT_EQ(a.pic.at(18, 47)[0], 255) << "the shaft";
  EXPECT_EQ(a.pic.at(20, 14)[0], 255) << "the tip at (20, 10)";
  EXPECT_EQ(a.pic.at(16, 81)[0], 255) << "the tip at (16, 85)";
  EXPECT_EQ(a.pic.at(45, 47)[0], 0);
  Canvas e(320, 300);
  fill(e.canvas, e.canvas.ellipse_vpath(-19888, 214, 20112, 26, 0.6), 0xFF0000FF);
  EXPECT_EQ(e.pic.at(200, 214)[0], 255);
  EXPECT_EQ(e.pic.at(200, 100)[0], 0);
}

// The same drawings under valgrind's memcheck, which sees reads past a
// block inside libart that AddressSanitizer cannot (libart is not built
// with it).
TEST(VectorCanvas, SelfCrossingOutlinesReadOnlyTheirOwnMemory) {
  ORV_REQUIRE_TOOL("valgrind");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string out;
  const int status = testsupport::run("valgrind -q --error-exitcode=99 '" + self +
                                          "' --gtest_filter=VectorCanvas.SelfCrossingOutlinesEndAndFillTheirInside 2>&1",
                                      &out);
  EXPECT_EQ(status, 0) << out;
}

}  // namespace
