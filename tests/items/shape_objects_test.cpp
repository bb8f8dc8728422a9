// Shape objects and groups: the line polygon and corner radius by tables,
// quality drawing checked by pixels of a bottom-up picture, the XOR drag
// outline, the path cache, hit tests, SWF export against the timeline and
// the group's drawing, editing, export and image bookkeeping.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>

#include "imaging/vector_canvas.h"
#include "items/group_object.h"
#include "items/image_cache.h"
#include "items/property_dialogs.h"
#include "items/shape_objects.h"
#include "items_test_support.h"
#include "swf/swf_shapes.h"
#include "swf/swf_tags.h"

namespace {

// Colour words 0xBBGGRRAA.
constexpr uint32_t kRed = 0x0000FFFF, kGreen = 0x00FF00FF, kBlack = 0x000000FF, kWhite = 0xFFFFFFFF;

// A bottom-up 24-bit picture (blue, green, red) with a canvas attached and
// made current for the life of the object.
struct Canvas {
  int w, h, stride;
  std::vector<uint8_t> bits;
  VectorCanvas canvas;
  CurrentCanvasScope scope{&canvas};
  Canvas(int width, int height)
      : w(width), h(height), stride((width * 3 + 3) & ~3), bits(static_cast<size_t>(stride) * height, 255) {
    canvas.Attach(bits.data(), w, h, stride);
  }
  // Red, green, blue at a canvas point (y downwards).
  std::array<int, 3> rgb(int x, int y) const {
    const uint8_t* p = &bits[static_cast<size_t>(h - 1 - y) * stride + x * 3];
    return {p[2], p[1], p[0]};
  }
};

bool near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance = 3) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > tolerance) return false;
  return true;
}

std::string str(const std::array<int, 3>& c) {
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

#define EXPECT_RGB(canvas, x, y, ...)                                                                \
  do {                                                                                               \
    const std::array<int, 3> want_{__VA_ARGS__};                                                     \
    EXPECT_TRUE(near((canvas).rgb(x, y), want_)) << "at " << (x) << "," << (y) << ": " << str((canvas).rgb(x, y)); \
  } while (0)

template <class T>
T* shape(int x1, int y1, int x2, int y2, uint32_t fill = kRed, uint32_t line = kBlack, int width = 1) {
  auto* o = new T(0, 1000);
  o->x1 = x1; o->y1 = y1; o->x2 = x2; o->y2 = y2;
  o->fill_color = fill;
  o->line_color = line;
  o->line_width = width;
  return o;
}

using Pts = std::vector<std::pair<int, int>>;
Pts pts(const std::vector<CanvasPoint>& v) {
  Pts out;
  for (auto p : v) out.push_back({p.x, p.y});
  return out;
}

TEST(LineOutline, PolygonTable) {
  struct Case { CanvasPoint p, q; int width, type; Pts want; };
  const Case cases[] = {
      // Width 1, head at P: head 12 long (as for width 2), wings 4 from the
      // axis, the shaft's half-width 0.5 truncated away.
      {{0, 0}, {100, 0}, 1, 1, {{12, 0}, {12, 4}, {0, 0}, {12, -4}, {12, 0}, {100, 0}, {100, 0}}},
      // Width 3, both heads: bases at 18 and 82.
      {{0, 0}, {100, 0}, 3, 2,
       {{18, 1}, {18, 6}, {0, 0}, {18, -6}, {18, -1}, {82, -1}, {82, -6}, {100, 0}, {82, 6}, {82, 1}}},
      // A 3-4-5 diagonal, plain: offsets of 10 * (40, 30) / 100.
      {{0, 0}, {30, 40}, 10, 0, {{-4, 3}, {4, -3}, {34, 37}, {26, 43}}},
      {{5, 5}, {5, 5}, 3, 0, {}},     // zero length
      {{0, 0}, {100, 0}, 3, 3, {}},   // unknown type
      {{0, 0}, {100, 0}, 0, 1, {{12, 0}, {12, 4}, {0, 0}, {12, -4}, {12, 0}, {100, 0}, {100, 0}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pts(line_outline_polygon(c.p, c.q, c.width, c.type)), c.want) << c.width << " type " << c.type;
}

TEST(RoundedCorner, RadiusIsAtMostHalfTheShorterSide) {
  const int cases[][4] = {{20, 100, 30, 15}, {20, 30, 100, 15}, {20, 100, 100, 20}, {20, -100, -30, 15},
                          {200, 120, 400, 60}, {-5, 100, 100, 0}};
  for (auto& c : cases) EXPECT_EQ(rounded_corner_radius(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << "x" << c[2];
}

TEST(ShapeDrawing, RectanglesFillAndStrokeWhereTheyLie) {
  ScopedObjectProfile profile;
  Canvas c(80, 50);
  ObjectPtr r(shape<rect_object>(10, 10, 50, 30));
  r->draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_RGB(c, 30, 20, 255, 0, 0);
  EXPECT_RGB(c, 5, 5, 255, 255, 255);
  EXPECT_RGB(c, 60, 20, 255, 255, 255);
  // The one-pixel border straddles the edge: half over the fill, half over
  // the white outside.
  EXPECT_TRUE(near(c.rgb(9, 20), {128, 128, 128}, 20)) << str(c.rgb(9, 20));
  EXPECT_TRUE(near(c.rgb(10, 20), {128, 0, 0}, 20)) << str(c.rgb(10, 20));

  // Zoom 200 % at offsets (5, 5): page 10..20 is view 25..45.
  Canvas z(80, 80);
  ObjectPtr small(shape<rect_object>(10, 10, 20, 20, kGreen, kGreen, 0));
  small->draw(nullptr, 5, 5, 200, 1, 0);
  EXPECT_RGB(z, 35, 35, 0, 255, 0);
  EXPECT_RGB(z, 25, 25, 0, 255, 0);
  EXPECT_RGB(z, 44, 44, 0, 255, 0);
  EXPECT_RGB(z, 24, 35, 255, 255, 255);
  EXPECT_RGB(z, 45, 35, 255, 255, 255);

  // A translucent rectangle dragged right to left and bottom to top still
  // blends in over its inside, as the same rectangle dragged the usual way.
  Canvas a(60, 40), b(60, 40);
  {
    CurrentCanvasScope s(&a.canvas);
    ObjectPtr(shape<rect_object>(10, 10, 40, 30, 0x0000FF80, 0x0000FF80, 0))->draw(nullptr, 0, 0, 100, 1, 0);
  }
  {
    CurrentCanvasScope s(&b.canvas);
    ObjectPtr(shape<rect_object>(40, 30, 10, 10, 0x0000FF80, 0x0000FF80, 0))->draw(nullptr, 0, 0, 100, 1, 0);
  }
  EXPECT_TRUE(near(a.rgb(25, 20), {255, 127, 127}, 3)) << str(a.rgb(25, 20));
  EXPECT_EQ(a.bits, b.bits);

  // Rounded corners leave the corner pixels out; other corner kinds draw
  // nothing.
  Canvas rr(80, 50);
  ObjectPtr round(shape<rect_object>(10, 10, 70, 40, kRed, kRed, 0));
  static_cast<rect_object&>(*round).corner_kind = 1;
  round->draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_RGB(rr, 11, 11, 255, 255, 255);
  EXPECT_RGB(rr, 68, 38, 255, 255, 255);
  EXPECT_RGB(rr, 40, 11, 255, 0, 0);
  EXPECT_RGB(rr, 11, 25, 255, 0, 0);
  EXPECT_RGB(rr, 17, 17, 255, 0, 0);
  // Corners that take a whole side between them (a pill, a narrow bar)
  // leave no straight piece there, and nothing leaks beside the shape.
  for (const auto& [x1, y1, x2, y2] : std::vector<std::array<int, 4>>{{10, 10, 50, 30}, {20, 5, 26, 45}}) {
    Canvas pill(80, 50);
    ObjectPtr p(shape<rect_object>(x1, y1, x2, y2));
    static_cast<rect_object&>(*p).corner_kind = 1;
    static_cast<rect_object&>(*p).corner_radius = 40;
    p->draw(nullptr, 0, 0, 100, 1, 0);
    EXPECT_RGB(pill, (x1 + x2) / 2, (y1 + y2) / 2, 255, 0, 0);
    int leaked = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = x2 + 2; x < 80; ++x) leaked += !near(pill.rgb(x, y), {255, 255, 255});
    EXPECT_EQ(leaked, 0) << "pixels right of " << x1 << "," << y1 << "-" << x2 << "," << y2;
  }

  static_cast<rect_object&>(*round).corner_kind = 2;
  Canvas none(80, 50);
  round->draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_RGB(none, 40, 25, 255, 255, 255);
  EXPECT_FALSE(round->hit_test(40, 25, 0, 0, 100));
}

TEST(ShapeDrawing, EllipsesLinesAndTheLoadingBar) {
  ScopedObjectProfile profile;
  Canvas e(90, 60), e2(90, 60);
  {
    CurrentCanvasScope s(&e.canvas);
    ObjectPtr(shape<ellipse_object>(10, 10, 70, 50, kRed, kRed, 0))->draw(nullptr, 0, 0, 100, 1, 0);
  }
  {
    CurrentCanvasScope s(&e2.canvas);
    ObjectPtr(shape<ellipse_object>(70, 50, 10, 10, kRed, kRed, 0))->draw(nullptr, 0, 0, 100, 1, 0);
  }
  EXPECT_RGB(e, 40, 30, 255, 0, 0);
  EXPECT_RGB(e, 11, 30, 255, 0, 0);
  EXPECT_RGB(e, 13, 13, 255, 255, 255);  // inside the box, outside the ellipse
  EXPECT_RGB(e, 40, 52, 255, 255, 255);
  EXPECT_EQ(e.bits, e2.bits) << "the same ellipse whichever way it was dragged";

  // A line of width 3 with heads at both ends, in red with a black border.
  Canvas l(170, 60);
  auto* line = shape<line_object>(10, 30, 150, 30, kRed, kBlack, 3);
  line->line_type = 2;
  ObjectPtr lp(line);
  lp->draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_RGB(l, 80, 29, 255, 0, 0);      // the shaft
  EXPECT_RGB(l, 80, 35, 255, 255, 255);  // beside it
  EXPECT_RGB(l, 24, 33, 255, 0, 0);      // inside the head at P
  EXPECT_RGB(l, 136, 27, 255, 0, 0);     // inside the head at Q
  EXPECT_RGB(l, 14, 38, 255, 255, 255);  // beside the head
  EXPECT_LT(l.rgb(26, 24)[0], 100) << "the border along the wing";

  // Loading bar 100 wide, line 1, no bar border: the bar runs from x1 + 1
  // to x2 - 1 - 60 inside the frame.
  Canvas b(130, 50);
  auto* bar = shape<loading_bar_object>(10, 10, 110, 40, kGreen, kBlack, 1);
  ObjectPtr bp(bar);
  bp->draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_RGB(b, 12, 25, 0, 0, 255);  // 0xFF0000FF is opaque blue
  EXPECT_RGB(b, 48, 25, 0, 0, 255);
  EXPECT_RGB(b, 50, 25, 0, 255, 0);
  EXPECT_RGB(b, 80, 25, 0, 255, 0);
  // A bar border is drawn only from width 1 on.
  bar->bar_border_width = 2;
  bar->bar_border_color = kRed;
  Canvas b2(130, 50);
  bp->draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_RGB(b2, 13, 25, 255, 0, 0);
  EXPECT_RGB(b2, 30, 25, 0, 0, 255);
  // Too small for a bar: the frame alone.
  Canvas b3(40, 40);
  ObjectPtr tiny(shape<loading_bar_object>(10, 10, 14, 30, kGreen, kBlack, 1));
  tiny->draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_RGB(b3, 12, 20, 0, 255, 0);
  EXPECT_EQ(static_cast<loading_bar_object&>(*tiny).bar_path, nullptr);
}

TEST(ShapeDrawing, PathsAreCachedUntilTheShapeOrItsPlaceChanges) {
  ScopedObjectProfile profile;
  Canvas c(100, 80);
  ObjectPtr r(shape<rect_object>(10, 10, 50, 30));
  auto builds = [] { return shape_path_builds(); };
  uint64_t n = builds();
  r->draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_EQ(builds(), n + 1);
  r->draw(nullptr, 0, 0, 100, 1, 0);
  r->fill_color = kGreen;  // colours are applied at rendering
  r->draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_EQ(builds(), n + 1);
  EXPECT_RGB(c, 30, 20, 0, 255, 0);
  r->draw(nullptr, 0, 0, 150, 1, 0);
  EXPECT_EQ(builds(), n + 2) << "zoom";
  r->draw(nullptr, 3, 0, 150, 1, 0);
  EXPECT_EQ(builds(), n + 3) << "offset";
  r->line_width = 2;
  r->draw(nullptr, 3, 0, 150, 1, 0);
  EXPECT_EQ(builds(), n + 4) << "width";
  static_cast<rect_object&>(*r).corner_kind = 1;
  r->draw(nullptr, 3, 0, 150, 1, 0);
  EXPECT_EQ(builds(), n + 5) << "corner kind";
  {
    Canvas other(100, 60);  // another height: the mirrored paths must be built again
    r->draw(nullptr, 3, 0, 150, 1, 0);
    EXPECT_EQ(builds(), n + 6) << "canvas height";
  }
  ObjectPtr copy = r->clone();
  copy->draw(nullptr, 3, 0, 150, 1, 0);
  EXPECT_EQ(builds(), n + 7) << "a clone renders afresh";
  auto* line = shape<line_object>(0, 0, 40, 40);
  ObjectPtr lp(line);
  lp->draw(nullptr, 0, 0, 100, 1, 0);
  lp->draw(nullptr, 0, 0, 100, 1, 0);
  line->line_type = 1;
  lp->draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_EQ(builds(), n + 9) << "line type";
  r->release();
  EXPECT_EQ(static_cast<rect_object&>(*r).fill_path, nullptr);
  // Without a current canvas quality drawing does nothing.
  CurrentCanvasScope none(nullptr);
  ObjectPtr fresh(shape<ellipse_object>(0, 0, 10, 10));
  fresh->draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_FALSE(fresh->hit_test(5, 5, 0, 0, 100));
}

TEST(ShapeHitTest, CachedPathsTable) {
  ScopedObjectProfile profile;
  Canvas c(200, 120);
  auto* arrow = shape<line_object>(10, 60, 150, 60, kRed, kBlack, 3);
  arrow->line_type = 1;
  auto* round = shape<rect_object>(100, 10, 160, 40);
  round->corner_kind = 1;
  std::vector<ObjectPtr> objects;
  objects.emplace_back(shape<rect_object>(10, 10, 50, 30));
  objects.emplace_back(shape<ellipse_object>(60, 10, 90, 50));
  objects.emplace_back(arrow);
  objects.emplace_back(shape<line_object>(20, 100, 20, 100));  // zero length
  objects.emplace_back(round);
  for (auto& o : objects) EXPECT_FALSE(o->hit_test(30, 20, 0, 0, 100)) << "never rendered: nothing to hit";
  for (auto& o : objects) o->draw(nullptr, 0, 0, 100, 1, 0);
  struct Case { size_t object; int x, y; bool hit; };
  const Case cases[] = {
      {0, 30, 20, true},   {0, 10, 20, true},  // inside; on the border
      {0, 5, 20, false},   {0, 30, 35, false},
      {1, 75, 30, true},   {1, 61, 11, false},  // the box corner is outside the ellipse
      {2, 80, 60, true},   {2, 80, 65, false},  // the shaft and beside it
      {2, 18, 63, true},   {2, 18, 70, false},  // the head and beside it
      {3, 20, 100, false},                       // a zero-length line cannot be hit
      {4, 130, 25, true},  {4, 101, 11, false}, // a rounded corner is outside
  };
  for (const Case& k : cases)
    EXPECT_EQ(objects[k.object]->hit_test(k.x, k.y, 0, 0, 100), k.hit) << k.object << " at " << k.x << "," << k.y;
  // The paths keep the geometry of the last rendering, whatever offsets the
  // test is given.
  objects[0]->offset(100, 0);
  EXPECT_TRUE(objects[0]->hit_test(30, 20, 50, 50, 200));
}

TEST(ShapeXorOutline, DrawingAtANewPlaceErasesTheOldOutline) {
  ScopedObjectProfile profile;
  auto fresh = [] {
    QImage img(120, 90, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
  };
  auto* rounded = shape<rect_object>(10, 10, 60, 40);
  rounded->corner_kind = 1;
  auto* arrow = shape<line_object>(10, 40, 90, 20, kRed, kBlack, 4);
  arrow->line_type = 2;
  std::vector<ObjectPtr> objects;
  objects.emplace_back(shape<rect_object>(10, 10, 60, 40));
  objects.emplace_back(rounded);
  objects.emplace_back(shape<ellipse_object>(50, 40, 10, 10));
  objects.emplace_back(arrow);
  objects.emplace_back(shape<control_bar_object>(5, 5, 100, 30));
  auto* group = new group_object(0, 1000);  // its children draw and forget their own outlines
  group->add_child(ObjectPtr(shape<rect_object>(20, 20, 50, 60)));
  group->add_child(ObjectPtr(shape<ellipse_object>(30, 10, 90, 40)));
  objects.emplace_back(group);
  for (auto& o : objects) {
    QImage dragged = fresh(), once = fresh();
    {
      QPainter p(&dragged);
      o->draw(&p, 0, 0, 100, 0, 0);
      EXPECT_NE(dragged, fresh()) << int(o->type());
      o->offset(7, 5);
      o->draw(&p, 0, 0, 100, 0, 0);
      o->end_drag();
    }
    // A new drag draws without erasing.
    timeline_object* again = o.get();
    {
      QPainter p(&once);
      again->draw(&p, 0, 0, 100, 0, 0);
    }
    EXPECT_EQ(dragged, once) << "type " << int(o->type());
  }
}

// SWF export against the timeline: what each shape adds to which frame.
struct Exported {
  std::unique_ptr<SwfTimeline> timeline = std::make_unique<SwfTimeline>();
  template <class T>
  std::vector<const T*> in_frame(int n) {
    std::vector<const T*> out;
    if (n >= timeline->frame_count()) return out;
    for (const auto& tag : timeline->GetFrame(n).tags())
      if (auto* t = dynamic_cast<const T*>(tag.get())) out.push_back(t);
    return out;
  }
};

TEST(ShapeSwf, EachShapeIsOneDefinitionPlacedAndRemovedAtItsFrames) {
  ScopedObjectProfile profile;
  const SwfMovieTimes movie{1000, 1.0, -1};
  std::vector<ObjectPtr> objects;
  objects.emplace_back(shape<rect_object>(60, 40, 10, 10, 0x336699C0, 0x00FF0080, 7));
  objects.emplace_back(shape<control_bar_object>(0, 0, 100, 25));
  objects.emplace_back(shape<loading_bar_object>(0, 0, 100, 25));
  objects.emplace_back(shape<line_object>(10, 10, 50, 40));
  objects.emplace_back(shape<ellipse_object>(50, 40, 10, 10));
  for (auto& o : objects) {
    o->start_ms = 1500;
    o->end_ms = 2500;
    Exported e;
    EXPECT_EQ(o->export_swf(5, 5, *e.timeline, movie, 9, 1), 1) << int(o->type());
    // Defined and placed in frame 1 + 5, removed in frame 1 + 1 + 15.
    ASSERT_EQ(e.in_frame<SwfDefineShape3>(6).size(), 1u) << int(o->type());
    ASSERT_EQ(e.in_frame<SwfPlaceObject2>(6).size(), 1u);
    EXPECT_EQ(e.in_frame<SwfPlaceObject2>(6)[0]->depth(), 9);
    ASSERT_EQ(e.in_frame<SwfRemoveObject>(17).size(), 1u);
    EXPECT_EQ(e.in_frame<SwfRemoveObject>(17)[0]->depth(), 9);
  }
  // A shape of the loading screen is shown from frame 0 to first_frame + 3.
  ObjectPtr loading(shape<rect_object>(0, 0, 10, 10));
  loading->scene = 1;
  Exported e;
  loading->export_swf(0, 0, *e.timeline, movie, 2, 1);
  EXPECT_EQ(e.in_frame<SwfPlaceObject2>(0).size(), 1u);
  EXPECT_EQ(e.in_frame<SwfRemoveObject>(4).size(), 1u);
  // A zero-length line exports nothing and still counts one depth.
  ObjectPtr dot(shape<line_object>(5, 5, 5, 5));
  Exported d;
  EXPECT_EQ(dot->export_swf(0, 0, *d.timeline, movie, 2, 0), 1);
  EXPECT_EQ(d.timeline->frame_count(), 0);
}

// A fake dialog service that answers OK and records which dialog ran.
struct OkDialogs : PropertyDialogs {
  std::vector<std::string> ran;
  int RunRectDlg(RectDlgData& data, platform::WindowHandle) override {
    ran.emplace_back("CRectDlg");
    data.line_width = 6;
    return platform::IDOK;
  }
};

TEST(GroupObject, DrawsChildrenFirstOnTopAndInvalidatesThemOnce) {
  ScopedObjectProfile profile;
  Canvas c(80, 60);
  group_object g(0, 1000);
  auto* top = shape<rect_object>(10, 10, 40, 40, kRed, kRed, 0);
  auto* below = shape<rect_object>(30, 20, 60, 50, kGreen, kGreen, 0);
  auto* nested = new group_object(0, 1000);
  auto* inner = shape<ellipse_object>(0, 0, 8, 8, kBlack, kBlack, 0);
  nested->add_child(ObjectPtr(inner));
  g.add_child(ObjectPtr(top));
  g.add_child(ObjectPtr(below));
  g.add_child(ObjectPtr(nested));
  const uint64_t n = shape_path_builds();
  g.draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_EQ(shape_path_builds(), n + 3);
  EXPECT_RGB(c, 35, 30, 255, 0, 0);  // the overlap shows the first child
  EXPECT_RGB(c, 50, 45, 0, 255, 0);
  EXPECT_RGB(c, 4, 4, 0, 0, 0);
  EXPECT_EQ((platform::Rect{g.x1, g.y1, g.x2, g.y2}), (platform::Rect{-8, -8, 68, 58}));
  g.draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_EQ(shape_path_builds(), n + 3) << "invalidated once, then cached";
  // At 200 % the group's rectangle stays in page pixels, so its handles sit
  // around its children: the children's view bounds (0, 0, 140, 120) less
  // 2 page pixels.
  g.get_bound_rect(10, 10, 200);
  EXPECT_EQ((platform::Rect{g.x1, g.y1, g.x2, g.y2}), (platform::Rect{-3, -3, 63, 53}));
  EXPECT_TRUE(g.hit_handle(0, 0, 0, 10, 10, 200));
  EXPECT_EQ(g.active_handle, HANDLE_X1Y1);
  EXPECT_TRUE(g.hit_handle(0, 137, 117, 10, 10, 200));
  EXPECT_EQ(g.active_handle, HANDLE_X2Y2);
  EXPECT_FALSE(g.hit_handle(0, 70, 60, 10, 10, 200));
  EXPECT_TRUE(g.hit_test(35, 30, 0, 0, 100));
  EXPECT_TRUE(g.hit_test(4, 4, 0, 0, 100));
  EXPECT_FALSE(g.hit_test(70, 5, 0, 0, 100));
  ObjectPtr copy = g.clone();
  copy->draw(nullptr, 0, 0, 100, 1, 0);
  EXPECT_EQ(shape_path_builds(), n + 6) << "a cloned group renders its children afresh";

  // Editing goes to the child under the view's mouse while the play-head
  // lies in the group's span; without an editing view nothing is edited.
  OkDialogs dialogs;
  PropertyDialogs* previous = set_property_dialogs(&dialogs);
  EXPECT_FALSE(g.edit_properties(0));
  GroupEditView view{500, 0, 0, 100, 50, 45};
  set_group_edit_view_source([&view] { return std::optional<GroupEditView>(view); });
  EXPECT_TRUE(g.edit_properties(0));
  EXPECT_EQ(below->line_width, 6);
  EXPECT_EQ(top->line_width, 0);
  view.time_ms = 1500;
  EXPECT_FALSE(g.edit_properties(0)) << "play-head outside the span";
  view = {500, 0, 0, 100, 75, 5};
  EXPECT_FALSE(g.edit_properties(0)) << "no child under the mouse";
  EXPECT_EQ(dialogs.ran, std::vector<std::string>{"CRectDlg"});
  set_group_edit_view_source({});
  set_property_dialogs(previous);
}

TEST(GroupObject, ExportsChildrenLastToFirstWithTheGroupSpan) {
  ScopedObjectProfile profile;
  group_object g(2000, 3000);
  g.locked = 1;
  rect_object* kids[3];
  for (int i = 0; i < 3; ++i) {
    kids[i] = shape<rect_object>(i * 10, 0, i * 10 + 5, 5);
    kids[i]->start_ms = 100;
    kids[i]->end_ms = 9000;
    kids[i]->visible = 0;
    g.add_child(ObjectPtr(kids[i]));
  }
  Exported e;
  EXPECT_EQ(g.export_swf(0, 0, *e.timeline, SwfMovieTimes{0, 1.0, -1}, 10, 0), 3);
  const auto placed = e.in_frame<SwfPlaceObject2>(20);
  ASSERT_EQ(placed.size(), 3u);
  // The last child is exported first and takes the first depth.
  EXPECT_EQ(placed[0]->depth(), 10);
  EXPECT_EQ(placed[2]->depth(), 12);
  EXPECT_EQ(e.in_frame<SwfRemoveObject>(31).size(), 3u);
  for (auto* k : kids) {
    EXPECT_EQ(k->start_ms, 2000u);
    EXPECT_EQ(k->end_ms, 3000u);
    EXPECT_EQ(k->visible, 1u);
    EXPECT_EQ(k->locked, 1u);
  }
  group_object empty(0, 100);
  Exported none;
  EXPECT_EQ(empty.export_swf(0, 0, *none.timeline, SwfMovieTimes{}, 4, 0), 0);
}

TEST(GroupObject, ImageFirstUseFollowsTheSpanTheChildrenAreExportedWith) {
  auto image = [](uint32_t start, const char* path) {
    auto* i = new image_object(start, start + 1000);
    i->path = path;
    return i;
  };
  // A child of a group starting at 1000 is shown from 1000, though its own
  // start says 3000: it defines the bitmap, not the outside image at 1500.
  std::map<std::string, image_object*> users;
  ObjectPtr outside(image(1500, "a.png"));
  users["a.png"] = static_cast<image_object*>(outside.get());
  static_cast<image_object&>(*outside).first_user = 1;
  group_object g(1000, 4000);
  auto* child = image(3000, "a.png");
  g.add_child(ObjectPtr(child));
  g.collect_image_paths(0, users);
  EXPECT_EQ(child->first_user, 1);
  EXPECT_EQ(static_cast<image_object&>(*outside).first_user, 0);

  // Two children of one file start together; the one exported first (the
  // last child) defines it.
  group_object pair(0, 1000);
  auto* first = image(0, "b.png");
  auto* last = image(0, "b.png");
  pair.add_child(ObjectPtr(first));
  pair.add_child(ObjectPtr(last));
  std::map<std::string, image_object*> u2;
  pair.collect_image_paths(0, u2);
  EXPECT_EQ(last->first_user, 1);
  EXPECT_EQ(first->first_user, 0);

  // With the exporter's frames, starts within one frame are equal: the
  // entry already registered keeps the definition.
  std::map<std::string, image_object*> u3;
  ObjectPtr early(image(1050, "c.png"));
  u3["c.png"] = static_cast<image_object*>(early.get());
  group_object later(1000, 2000);
  auto* in_frame = image(1000, "c.png");
  later.add_child(ObjectPtr(in_frame));
  later.collect_image_paths(0, u3, [](const timeline_object& o) { return int64_t{o.start_ms / 100}; });
  EXPECT_EQ(in_frame->first_user, 0);
  EXPECT_EQ(u3["c.png"], early.get());

  // A hidden group exports nothing, so its images define nothing.
  group_object hidden(0, 1000);
  hidden.visible = 0;
  auto* h = image(0, "d.png");
  h->first_user = 1;
  hidden.add_child(ObjectPtr(h));
  std::map<std::string, image_object*> u4;
  hidden.collect_image_paths(0, u4);
  EXPECT_EQ(h->first_user, 0);
  EXPECT_TRUE(u4.empty());
}

}  // namespace
