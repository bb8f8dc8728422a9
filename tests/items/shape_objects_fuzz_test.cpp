// Shapes with the values a hostile project may hold (corners anywhere in the
// 32-bit range, any width, kind and corner radius), drawn at several zooms,
// hit-tested, dragged and exported: nothing overflows, nothing is read out of
// place, and the SWF frames stay bounded.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <random>

#include "imaging/vector_canvas.h"
#include "items/group_object.h"
#include "items/shape_objects.h"
#include "items_test_support.h"
#include "swf/swf_tags.h"

namespace {

TEST(ShapeFuzz, HostileGeometryDrawsHitsAndExports) {
  ScopedObjectProfile profile;
  std::mt19937 rng(1122);
  const int32_t extremes[] = {0, 1, -1, 7, 100, -100, 40000, -40000, 1 << 24, -(1 << 24),
                              std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
  auto value = [&]() -> int32_t {
    if (rng() % 3 == 0) return extremes[rng() % std::size(extremes)];
    return static_cast<int32_t>(rng() % 400) - 100;
  };
  const int w = 64, h = 48, stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> bits(static_cast<size_t>(stride) * h);
  VectorCanvas canvas;
  canvas.Attach(bits.data(), w, h, stride);
  CurrentCanvasScope scope(&canvas);
  QImage view(w, h, QImage::Format_RGB32);
  const int n = testsupport::fuzz_iterations(150);
  for (int i = 0; i < n; ++i) {
    ObjectPtr o;
    switch (rng() % 6) {
      case 0: o.reset(new rect_object(0, 100)); break;
      case 1: o.reset(new loading_bar_object(0, 100)); break;
      case 2: o.reset(new line_object(0, 100)); break;
      case 3: o.reset(new ellipse_object(0, 100)); break;
      case 4: o.reset(new control_bar_object(0, 100)); break;
      default: {
        auto* g = new group_object(0, 100);
        g->add_child(ObjectPtr(new rect_object(0, 100)));
        g->add_child(ObjectPtr(new line_object(0, 100)));
        o.reset(g);
      }
    }
    o->x1 = value(), o->y1 = value(), o->x2 = value(), o->y2 = value();
    // Widths stay modest: a stroke millions of pixels wide is only slow.
    o->line_width = static_cast<int32_t>(rng() % 12) - 2;
    if (auto* r = dynamic_cast<rect_object*>(o.get())) {
      r->corner_kind = static_cast<int32_t>(rng() % 4) - 1;
      r->corner_radius = value();
    }
    if (auto* b = dynamic_cast<loading_bar_object*>(o.get())) b->bar_border_width = static_cast<int32_t>(rng() % 8) - 2;
    if (auto* l = dynamic_cast<line_object*>(o.get())) l->line_type = static_cast<int32_t>(rng() % 5) - 1;
    if (auto* g = dynamic_cast<group_object*>(o.get()))
      for (auto& c : g->children) c->x1 = value(), c->y2 = value();
    o->start_ms = rng() % 5000;
    o->end_ms = rng() % 5000;
    o->scene = rng() % 2;
    const double zoom = (rng() % 2) ? 100 : 25 + rng() % 400;
    const int off = static_cast<int>(rng() % 40) - 20;
    o->draw(nullptr, off, off, zoom, 1, 0);
    o->hit_test(static_cast<int>(rng() % w), static_cast<int>(rng() % h), off, off, zoom);
    {
      QPainter p(&view);
      o->draw(&p, off, off, zoom, 0, 0);
      o->end_drag();
    }
    SwfTimeline timeline;
    const int used = o->export_swf(value(), value(), timeline, SwfMovieTimes{0, 1.0, 200}, 1, 1);
    EXPECT_GE(used, 0);
    EXPECT_LE(timeline.frame_count(), 201);
  }
}

// Shapes whose outlines cross themselves: a short line with two arrow heads
// (type 2, width 8) from (20, 10) to (16, 85) and the lines around it, and
// a long flat ellipse from (224, 240) to (-40000, 188), width 2, drawn on
// pictures of several heights. libart's old uncrossing never finished the
// first and read past its arrays on the second; a child process must end
// within the alarm, and what is drawn must fill the shape's inside.
void DrawCrossingShapes() {
  ScopedObjectProfile profile;
  for (int height : {90, 100, 120, 300}) {
    const int w = 320, stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> bits(static_cast<size_t>(stride) * height, 255);
    VectorCanvas canvas;
    canvas.Attach(bits.data(), w, height, stride);
    CurrentCanvasScope scope(&canvas);
    for (int a = -2; a <= 2; ++a)
      for (int b = -2; b <= 2; ++b)
        for (int d = -1; d <= 1; ++d) {
          auto* line = new line_object(0, 100);
          line->x1 = 20 + a, line->y1 = 10 + b, line->x2 = 16 + d, line->y2 = 85 + a;
          line->line_width = 8;
          line->line_type = 2;
          ObjectPtr(line)->draw(nullptr, 0, 0, 100, 1, 0);
        }
    auto* ellipse = new ellipse_object(0, 100);
    ellipse->x1 = 224, ellipse->y1 = 240, ellipse->x2 = -40000, ellipse->y2 = 188;
    ellipse->line_width = 2;
    ellipse->fill_color = 0x0000FFFF;  // opaque red
    std::fill(bits.begin(), bits.end(), 255);
    ObjectPtr(ellipse)->draw(nullptr, 0, 0, 100, 1, 0);
    // Inside the ellipse on its middle row, y = 214, clear of its border
    // (there almost 4 pixels off): red where the picture reaches it.
    if (height > 214) {
      const uint8_t* p = &bits[static_cast<size_t>(height - 1 - 214) * stride + 10 * 3];
      if (p[0] != 0 || p[1] != 0 || p[2] != 255) std::_Exit(3);
    }
  }
}

TEST(ShapeFuzz, SelfCrossingArrowsAndFlatEllipsesDrawAndEnd) {
  EXPECT_EXIT(
      {
        alarm(60);  // a sweep that never finishes ends the child with SIGALRM
        DrawCrossingShapes();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
