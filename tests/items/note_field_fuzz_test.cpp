// Notes and text fields with what a damaged project may hold: tiny,
// inverted and far-off boxes and tips anywhere in the 32-bit range, any
// shape, alignment and line width. They are drawn at several zooms (body,
// text, drag outline, selection frame), hit-tested, their tip dragged and
// exported: nothing overflows, nothing is read out of place, the SWF stays
// writable and its frames bounded.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <limits>
#include <random>

#include "imaging/vector_canvas.h"
#include "items/note_geometry.h"
#include "items/text_objects.h"
#include "items_test_support.h"
#include "swf/swf_tags.h"

namespace {

TEST(NoteFieldFuzz, HostileBoxesAndTipsDrawHitAndExport) {
  ScopedObjectProfile profile;
  // A fixed seed, so that a failing round comes again on the next run. An added or removed draw
  // changes all the rounds after it.
  std::mt19937 rng(3737);
  // 15 to 17 and 33 lie around one and two corner cuts of 16 pixels, 40000 is past the signed
  // 16-bit range, and above 1 << 24 a float no longer holds every integer.
  const int32_t extremes[] = {0, 1, -1, 2, 15, 16, 17, 33, -40000, 40000, 1 << 24, -(1 << 24),
                              std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
  // One value in three is an extreme, the others run from -60 to 239. The cast comes before the
  // subtraction, which would wrap round in unsigned arithmetic.
  auto value = [&]() -> int32_t {
    if (rng() % 3 == 0) return extremes[rng() % std::size(extremes)];
    return static_cast<int32_t>(rng() % 300) - 60;
  };
  // Near the box: tiny boxes with their tips on borders and corners.
  auto near = [&](int32_t v) -> int32_t {
    // Moves v by -4 to 4. The sum is made in 64 bits and clamped, as the largest int32_t plus 4
    // would overflow.
    return rng() % 2 ? v : static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + int64_t(rng() % 9) - 4,
                                                                     std::numeric_limits<int32_t>::min(),
                                                                     std::numeric_limits<int32_t>::max()));
  };
  const char* texts[] = {"", "a", "Note text\rsecond line", "\xC3\xA9\xE6\x97\xA5 x", "W W W W W W W W W W W"};
  const int w = 96, h = 64;
  QImage img(w, h, QImage::Format_BGR888);
  const int n = testsupport::fuzz_iterations(400);
  for (int i = 0; i < n; ++i) {
    ObjectPtr o;
    if (rng() % 3 == 0) {
      auto* f = new text_field_object(0, 1000);
      // -1, 0 or 1, so that negative switches, which are neither 0 nor 1, occur too.
      f->password = static_cast<int32_t>(rng() % 3) - 1;
      f->border = static_cast<int32_t>(rng() % 3) - 1;
      f->multi_line = static_cast<int32_t>(rng() % 2);
      f->read_only = static_cast<int32_t>(rng() % 2);
      f->alignment = static_cast<uint8_t>(rng() % 5);
      f->text = texts[rng() % std::size(texts)];
      f->font.set_face("DejaVu Sans");
      f->font.height = rng() % 4 == 0 ? extremes[rng() % std::size(extremes)] : -static_cast<int32_t>(rng() % 30);
      o.reset(f);
    } else {
      auto* note = new note_object(0, 1000);
      note->shape = static_cast<int32_t>(rng() % 6) - 1;
      note->alignment = static_cast<int32_t>(rng() % 5) - 1;
      note->text = texts[rng() % std::size(texts)];
      note->font.set_face("DejaVu Sans");
      note->font.height = -static_cast<int32_t>(rng() % 30);
      o.reset(note);
    }
    o->x1 = value(), o->y1 = value();
    // Half of the second corners lie within 4 pixels of the first, on either side, which gives
    // empty, tiny and inverted boxes.
    o->x2 = rng() % 2 ? near(o->x1) : value();
    o->y2 = rng() % 2 ? near(o->y1) : value();
    // Only notes have a tip. It is set after the box, since half of its coordinates are taken from
    // near the box's edges.
    if (auto* note = dynamic_cast<note_object*>(o.get())) {
      note->tip_x = rng() % 2 ? near(rng() % 2 ? o->x1 : o->x2) : value();
      note->tip_y = rng() % 2 ? near(rng() % 2 ? o->y1 : o->y2) : value();
    }
    // Widths stay modest: a stroke millions of pixels wide is only slow.
    o->line_width = static_cast<int32_t>(rng() % 12) - 2;
    // Start and end are drawn apart from each other, so an end before the start occurs.
    o->start_ms = rng() % 5000;
    o->end_ms = rng() % 5000;
    o->scene = rng() % 2;
    const double zoom = (rng() % 2) ? 100 : 25 + rng() % 400;
    const int off = static_cast<int>(rng() % 40) - 20;
    img.fill(Qt::white);
    {
      VectorCanvas canvas;
      // The last line's address with a negative step: stepping from there walks back through the
      // picture's memory to its first line.
      canvas.Attach(img.scanLine(h - 1), w, h, -static_cast<int>(img.bytesPerLine()));
      CurrentCanvasScope scope(&canvas);
      QPainter p(&img);
      // The full drawing comes before the hit test, because a note has nothing to hit until it has
      // been drawn.
      o->draw(&p, off, off, zoom, 1, 0);
      o->hit_test(static_cast<int>(rng() % w), static_cast<int>(rng() % h), off, off, zoom);
      o->draw(&p, off, off, zoom, 0, 0);
      if (o->hit_handle(0, static_cast<int>(rng() % w), static_cast<int>(rng() % h), off, off, zoom))
        o->resize_by_handle(0, value(), value());
      // Runs whether or not a handle was hit: it takes away the outline drawn before and draws the
      // present one. end_drag then forgets it.
      o->draw(&p, off, off, zoom, 0, 0);
      o->end_drag();
      o->draw_handles(&p, off, off, zoom);
      o->get_bound_rect(off, off, zoom);
    }
    // Neither a painter nor the canvas scope is left here, so the call has to cope with nothing to
    // draw on.
    o->draw(nullptr, off, off, zoom, 1, 0);
    SwfTimeline timeline;
    const int used = o->export_swf(value(), value(), timeline, SwfMovieTimes{0, 1.0, 200}, 1, 1);
    EXPECT_GE(used, 1);
    EXPECT_LE(timeline.frame_count(), 201);
    SwfStream out;
    // Each tag is really written, so that hostile numbers pass through the encoding as well as the
    // export.
    for (int f = 0; f < timeline.frame_count(); ++f)
      for (const auto& tag : timeline.GetFrame(f).tags()) tag->Write(out);
    // Character numbers run on from one export to the next and SWF holds them in 16 bits, so each
    // round starts again.
    ResetCharacterIds();
  }
}

// The outline functions alone over the whole 32-bit range: points stay
// between the box edges and the tip.
TEST(NoteFieldFuzz, CalloutPointsStayWithinTheBoxAndTip) {
  std::mt19937 rng(99);
  const int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  // Values are 64 bits wide, so the distance between the two ends of the 32-bit range, 4294967295,
  // still fits.
  auto any = [&]() -> int64_t {
    switch (rng() % 3) {
      case 0: return rng() % 2 ? lo : hi;
      case 1: return static_cast<int64_t>(rng() % 64) - 32;
      default: return static_cast<int64_t>(static_cast<int32_t>(rng()));
    }
  };
  const int n = testsupport::fuzz_iterations(2000);
  for (int i = 0; i < n; ++i) {
    const CalloutBox box{any(), any(), any(), any()};
    const CalloutPoint tip{any(), any()};
    const int zone = note_tip_zone(box, tip);
    ASSERT_GE(zone, 1);
    ASSERT_LE(zone, 8);
    // The box may be inverted, so the limits are taken from its sorted edges.
    const CalloutBox nb = box.normalized();
    auto inside = [&](int64_t x, int64_t y) {
      const bool on_tip = x == tip.x && y == tip.y;
      // The tip can lie anywhere and passes only by exact match. The 16 pixels are for boxes
      // smaller than a corner cut: in one from 0 to 1, left + 16 is past the right edge but within
      // 1 + 16.
      return on_tip || (x >= nb.left - 16 && x <= nb.right + 16 && y >= nb.top - 16 && y <= nb.bottom + 16);
    };
    for (const CalloutPoint& p : note_callout_polygon(box, tip, zone)) ASSERT_TRUE(inside(p.x, p.y));
    const OutlinePath path = note_rounded_callout_path(box, tip, zone);
    ASSERT_EQ(path.size(), 13u);
    for (const OutlineElement& e : path) {
      // The end element is passed over before its coordinates are read. For the other kinds only
      // the third point is checked, so moves and lines have to fill it too.
      if (e.kind == OutlineElement::kEnd) continue;
      ASSERT_TRUE(inside(int64_t(e.p[2][0]), int64_t(e.p[2][1])));
    }
    ASSERT_EQ(note_frame_polygon(box, tip).size(), 8u);
  }
}

}  // namespace
