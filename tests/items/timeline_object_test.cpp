// The inserted-object base: record, view mapping, handles, XOR outline,
// cloning, profile defaults, the dialog interface and the SWF conventions.
#include <functional>
#include <type_traits>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "items/property_dialogs.h"
#include "items/shape_objects.h"
#include "items/timeline_object.h"
#include "items_test_support.h"
#include "platform/qrect_convert.h"
#include "swf/swf_shapes.h"
#include "swf/swf_tags.h"

namespace {

// Pins the behaviour of the inserted-object base and its shape classes with literal expectations:
// hand-built byte records go through serialize, fixed coordinates through the view and handle
// functions, a small picture through the painters, and preset times through the SWF helpers.
// Hit-testing leaves its result in the object, and resizing then reads it, so those calls come in
// that order. Constructors take their defaults from the object profile and property editing goes
// through an installed dialog service. Both are shared state, so tests that depend on defaults
// hold a scoped profile, and tests that install dialogs put the previous service back.
platform::Archive reader_of(const std::vector<uint8_t>& bytes, uint32_t version) {
  auto ar = platform::Archive::reader(bytes);
  ar.set_version(version);
  return ar;
}

// Builds the part of the record that the versions used here have in common: one type byte and
// twelve 32-bit fields, 49 bytes in all. The scene word is left out because version 4 has none, so
// callers append it, or the class's own fields, themselves.
Bytes base_record(uint8_t type, uint32_t start, uint32_t end, uint32_t fill, uint32_t line, uint32_t text,
                  int width, int x1, int y1, int x2, int y2, uint32_t visible, uint32_t locked) {
  Bytes b;
  b.u8(type).u32(start).u32(end).u32(fill).u32(line).u32(text).i32(width);
  b.i32(x1).i32(y1).i32(x2).i32(y2).u32(visible).u32(locked);
  return b;
}

// The base record as a class with a type code writes it.
struct CodedObject : timeline_object {
  using timeline_object::timeline_object;
  // The base class reports type 0, so this override is what puts 10 in the first byte of the
  // golden record. clone() is deliberately left alone here, which the clone test relies on.
  uint8_t type() const override { return OBJ_RECT; }
};

TEST(BaseRecord, StoresTheGoldenLayout) {
  CodedObject o(1250, 1299);
  o.fill_color = 0x11223344;
  o.line_color = 0x55667788;
  o.text_color = 0x99AABBCC;
  o.line_width = 3;
  o.x1 = -5; o.y1 = 6; o.x2 = 700; o.y2 = -8;
  o.visible = 0; o.locked = 1; o.scene = 1;
  auto ar = platform::Archive::writer();
  o.serialize(ar);
  // Storing rounds both times down to a multiple of 100, so 1250 and 1299 both become 1200. The
  // record may therefore hold an empty span; widening it is the loader's work. The scene follows
  // as the last word.
  Bytes want = base_record(10, 1200, 1200, 0x11223344, 0x55667788, 0x99AABBCC, 3, -5, 6, 700, -8, 0, 1);
  want.u32(1);
  EXPECT_EQ(ar.written(), want.b);
  // 49 bytes of common fields plus the 4-byte scene.
  EXPECT_EQ(ar.written().size(), 53u);
  EXPECT_EQ(o.start_ms, 1250u) << "storing does not change the object";
}

TEST(BaseRecord, LoadRoundsTimesAndRepairsTheEnd) {
  struct Case { uint32_t start, end, want_start, want_end; };
  const Case cases[] = {
      {1250, 1299, 1200, 1300},  // both round to 1200: end becomes start + 100
      {500, 500, 500, 600},
      {1299, 1301, 1200, 1300},
      {900, 400, 900, 1000},     // end before start
      {0, 99, 0, 100},
      {4000, 8050, 4000, 8000},
      // The repaired end stops at the clock's last millisecond rather than
      // wrapping round to 4, before the start.
      {0xFFFFFFFF, 0, 4294967200u, 0xFFFFFFFF},
  };
  // The object read into is a plain base with type 0 while the record says 10, so loading must
  // accept a type byte that differs from the object's own.
  for (const Case& c : cases) {
    Bytes b = base_record(10, c.start, c.end, 1, 2, 3, 1, 0, 0, 0, 0, 1, 0);
    b.u32(0);
    timeline_object o(0, 0);
    auto ar = reader_of(b.b, 20);
    o.serialize(ar);
    EXPECT_EQ(o.start_ms, c.want_start) << c.start << "-" << c.end;
    EXPECT_EQ(o.end_ms, c.want_end) << c.start << "-" << c.end;
  }
}

TEST(BaseRecord, VersionFourHasNoSceneAndTheNextByteBelongsToTheClass) {
  Bytes b = base_record(10, 100, 200, 1, 2, 3, 1, 1, 2, 3, 4, 1, 0);
  b.u32(0xAABBCCDD);  // the rectangle's corner kind, not a scene
  b.u32(20);
  rect_object r(0, 0);
  // A non-zero start value shows that loading an old record resets the scene to 0 and does not
  // merely leave it untouched.
  r.scene = 7;
  auto ar = reader_of(b.b, 4);
  r.serialize(ar);
  EXPECT_EQ(r.scene, 0u);
  EXPECT_EQ(static_cast<uint32_t>(r.corner_kind), 0xAABBCCDDu);
  EXPECT_EQ(r.corner_radius, 20);
  // Reading a scene here would swallow the corner kind, shift the radius into its place and run
  // out of bytes. An empty remainder shows that the fields stayed in step.
  EXPECT_EQ(ar.remaining(), 0u);
}

TEST(BaseRecord, VersionOneColoursAreConverted) {
  for (uint32_t version : {1u, 2u}) {
    // Version 1 keeps transparency in the top byte, later versions keep alpha in the bottom one.
    // For 0x80FF0000 the colour 0xFF0000 moves up eight bits and the alpha becomes 0xFF - 0x80 =
    // 0x7F, giving 0xFF00007F. Version 2 must load the same words unchanged.
    Bytes b = base_record(10, 0, 100, 0x80FF0000, 0x00000000, 0xFF123456, 1, 0, 0, 0, 0, 1, 0);
    timeline_object o(0, 0);
    auto ar = reader_of(b.b, version);
    o.serialize(ar);
    if (version == 1) {
      EXPECT_EQ(o.fill_color, 0xFF00007Fu);  // transparency 0x80, colour value 0xFF0000
      EXPECT_EQ(o.line_color, 0x000000FFu);  // opaque black
      EXPECT_EQ(o.text_color, 0x12345600u);  // fully transparent
    } else {
      EXPECT_EQ(o.fill_color, 0x80FF0000u);
      EXPECT_EQ(o.text_color, 0xFF123456u);
    }
  }
}

TEST(BaseRecord, ShortRecordThrowsEndOfFile) {
  Bytes b = base_record(10, 0, 100, 1, 2, 3, 1, 0, 0, 0, 0, 1, 0);
  // Thirty bytes end one byte into y1: the type, five words and the width take 25 and x1 takes 4.
  // The read fails in the middle of a field, not on a field boundary.
  b.b.resize(30);
  timeline_object o(0, 0);
  auto ar = reader_of(b.b, 20);
  try {
    o.serialize(ar);
    FAIL() << "no exception";
  } catch (const platform::ArchiveException& e) {
    EXPECT_EQ(e.cause(), platform::ArchiveException::end_of_file);
  }
}

TEST(ColourWords, ConventionAndSwfByteOrder) {
  // 0xBBGGRRAA: a dialog splits it into colour 0x00BBGGRR and alpha.
  const uint32_t w = make_colour_word(0x00332211, 0x80);
  EXPECT_EQ(w, 0x33221180u);
  EXPECT_EQ(colour_value(w), 0x00332211u);
  EXPECT_EQ(colour_alpha(w), 0x80u);
  auto rgba = [](uint32_t word) {
    // Red comes from the low byte of the colour value, not from the top byte of the word:
    // 0x33221180 gives red 0x11, green 0x22, blue 0x33 and alpha 0x80.
    const SwfRgba c = swf_rgba(word);
    return std::vector<int>{c.r, c.g, c.b, c.a};
  };
  EXPECT_EQ(rgba(w), (std::vector<int>{0x11, 0x22, 0x33, 0x80}));
  EXPECT_EQ(rgba(0xFF0000FF), (std::vector<int>{0, 0, 255, 255})) << "0xFF0000FF is opaque blue";
}

TEST(ViewMapping, ZoomOffsetsAndBoundRectangle) {
  // The page coordinate is scaled by the zoom percentage and then the offset is added: 16 + 10 *
  // 200 / 100 = 36.
  EXPECT_EQ(view_coord(16, 10, 200), 36);
  EXPECT_EQ(view_coord(16, 20, 200), 56);
  EXPECT_EQ(view_coord(0, 3, 50), 1);    // 1.5 truncates
  // -3 at 50 % is -1.5. Rounding down would give -2, so the conversion must truncate for negative
  // coordinates as well.
  EXPECT_EQ(view_coord(0, -3, 50), -1);  // toward zero
  timeline_object o(0, 0);
  // A new object has all coordinates at 0, so its rectangle is the single point (16, 16). The 10
  // pixel margin around it is in screen pixels and does not grow with the zoom, as the next case
  // at 100 % confirms.
  EXPECT_EQ(o.get_bound_rect(16, 16, 200), (platform::Rect{6, 6, 26, 26}));
  o.x1 = 40; o.y1 = 30; o.x2 = 10; o.y2 = 10;  // dragged right to left
  EXPECT_EQ(o.get_bound_rect(0, 0, 100), (platform::Rect{0, 0, 50, 40}));
}

TEST(ViewMapping, HitTestIsHalfOpen) {
  timeline_object o(0, 0);
  o.x1 = 10; o.y1 = 10; o.x2 = 20; o.y2 = 30;
  EXPECT_TRUE(o.hit_test(10, 10, 0, 0, 100));
  EXPECT_TRUE(o.hit_test(19, 29, 0, 0, 100));
  EXPECT_FALSE(o.hit_test(20, 15, 0, 0, 100)) << "right edge is outside";
  EXPECT_FALSE(o.hit_test(15, 30, 0, 0, 100)) << "bottom edge is outside";
  EXPECT_FALSE(o.hit_test(9, 15, 0, 0, 100));
  // At 200 % the rectangle covers 20..40 by 20..60 on screen, so 39 and 59 are the last pixels
  // inside.
  EXPECT_TRUE(o.hit_test(39, 59, 0, 0, 200));
  EXPECT_FALSE(o.hit_test(40, 59, 0, 0, 200));
}

// Handle hit-testing and resizing over zooms, orientations and squares.
TEST(Handles, TableOverZoomsOrientationsAndSquares) {
  struct Orientation { bool flip_x, flip_y; };
  const Orientation orientations[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  // Expected active handle per screen square for fx, fy (from the table).
  auto expected = [](int square, int fx, int fy) {
    // Corner codes are two bits: the low bit picks x2 over x1, the next picks y2 over y1. Codes 4
    // to 7 are the single edges y1, y2, x1 and x2. Squares are numbered by screen position, so a
    // flip changes the code: with fx = 1 and fy = 0 the top-left square 0 lies on x2 and y1, which
    // is code 1.
    const int codes[8] = {2 * fy + fx, 2 * fy + (1 - fx), 2 * (1 - fy) + fx, 2 * (1 - fy) + (1 - fx),
                          fy ? 5 : 4, fy ? 4 : 5, fx ? 7 : 6, fx ? 6 : 7};
    return codes[square];
  };
  for (double zoom : {50.0, 100.0, 200.0}) {
    for (const Orientation& ori : orientations) {
      for (int square = 0; square < 8; ++square) {
        timeline_object o(0, 0);
        // Page rectangle 100..300 x 60..200, stored as the author dragged it.
        o.x1 = ori.flip_x ? 300 : 100;
        o.x2 = ori.flip_x ? 100 : 300;
        o.y1 = ori.flip_y ? 200 : 60;
        o.y2 = ori.flip_y ? 60 : 200;
        // Unequal offsets, one of them negative, expose a swapped axis or a dropped sign.
        const int xo = 7, yo = -3;
        const platform::Rect v = o.view_rect(xo, yo, zoom);
        const platform::Rect sq = timeline_object::handle_squares(v)[square];
        SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " flip " << ori.flip_x << ori.flip_y << " square "
                                          << square);
        // A point in the square's far corner (inside, half-open) hits it.
        ASSERT_TRUE(o.hit_handle(0, sq.right - 1, sq.bottom - 1, xo, yo, zoom));
        EXPECT_EQ(o.screen_handle, square);
        const int fx = ori.flip_x ? 1 : 0, fy = ori.flip_y ? 1 : 0;
        EXPECT_EQ(o.active_handle, expected(square, fx, fy));
        // The handle moves exactly the coordinates it names.
        const int before[4] = {o.x1, o.y1, o.x2, o.y2};
        // The target is in page units, so the stored coordinates must become exactly 555 and 444
        // at every zoom. Both values lie beyond the original rectangle, so dragging a left or top
        // edge there also turns the object inside out.
        ASSERT_TRUE(o.resize_by_handle(0, 555, 444));
        const int after[4] = {o.x1, o.y1, o.x2, o.y2};
        // Corners change one x and one y, edge handles a single coordinate. Handle 4, for
        // instance, moves y1 alone, and the other three values must stay as they were.
        const bool moves_x1 = o.active_handle == 0 || o.active_handle == 2 || o.active_handle == 6;
        const bool moves_x2 = o.active_handle == 1 || o.active_handle == 3 || o.active_handle == 7;
        const bool moves_y1 = o.active_handle == 0 || o.active_handle == 1 || o.active_handle == 4;
        const bool moves_y2 = o.active_handle == 2 || o.active_handle == 3 || o.active_handle == 5;
        EXPECT_EQ(after[0], moves_x1 ? 555 : before[0]);
        EXPECT_EQ(after[1], moves_y1 ? 444 : before[1]);
        EXPECT_EQ(after[2], moves_x2 ? 555 : before[2]);
        EXPECT_EQ(after[3], moves_y2 ? 444 : before[3]);
        // The handle the author sees where it was grabbed moves that edge:
        // after the move the same screen corner follows the point.
        if (square < 4) {
          // view_rect orders its edges, so the dragged corner can end up on the other side. With
          // the left edge moved from 100 to 555, past 300, the point shows as the right edge;
          // hence both sides are accepted.
          const platform::Rect nv = o.view_rect(xo, yo, zoom);
          const bool left = square == 0 || square == 2, top = square < 2;
          const int px = view_coord(xo, 555, zoom), py = view_coord(yo, 444, zoom);
          // The moved corner is at the page point, wherever that now lies.
          EXPECT_TRUE((left ? nv.left : nv.right) == px || (left ? nv.right : nv.left) == px);
          EXPECT_TRUE((top ? nv.top : nv.bottom) == py || (top ? nv.bottom : nv.top) == py);
        }
      }
      // A point between squares hits nothing and resets both handles.
      timeline_object o(0, 0);
      o.x1 = 100; o.x2 = 300; o.y1 = 60; o.y2 = 200;
      const platform::Rect v = o.view_rect(0, 0, zoom);
      // The centre is clear of all squares even at 50 %, where the view is 100 by 70 pixels. With
      // no active handle, resizing must return false and leave the coordinates alone.
      EXPECT_FALSE(o.hit_handle(0, (v.left + v.right) / 2, (v.top + v.bottom) / 2, 0, 0, zoom));
      EXPECT_EQ(o.active_handle, HANDLE_NONE);
      EXPECT_EQ(o.screen_handle, HANDLE_NONE);
      EXPECT_FALSE(o.resize_by_handle(0, 1, 1));
      EXPECT_EQ(o.x1, 100);
    }
  }
}

TEST(Handles, InvertedObjectTurnsInsideOutWithoutError) {
  timeline_object o(0, 0);
  o.x1 = 200; o.y1 = 50; o.x2 = 100; o.y2 = 150;  // x2 left of x1
  // The top-left square on screen.
  ASSERT_TRUE(o.hit_handle(0, 100 - 6, 50 - 6, 0, 0, 100));
  EXPECT_EQ(o.screen_handle, 0);
  EXPECT_EQ(o.active_handle, HANDLE_X2Y1);
  ASSERT_TRUE(o.resize_by_handle(0, 260, 50));  // right past x1
  EXPECT_EQ(o.x2, 260);
  // The stored coordinates are not swapped back into order: x1 keeps 200 and x2 becomes 260. Only
  // the view rectangle is put in order, so the active handle keeps naming the same coordinate
  // during the drag.
  EXPECT_EQ(o.x1, 200);
  EXPECT_EQ(o.view_rect(0, 0, 100), (platform::Rect{200, 50, 260, 150}));
}

TEST(Handles, SquaresSitWhereTheFrameDrawsThem) {
  // The sides are 21 long so that centring a 6 pixel square leaves an odd remainder: 15 / 2
  // truncates to 7. Corner squares lie wholly outside the rectangle and touch it only at the
  // corner.
  const auto s = timeline_object::handle_squares({10, 20, 31, 41});
  EXPECT_EQ(s[0], (platform::Rect{4, 14, 10, 20}));
  EXPECT_EQ(s[3], (platform::Rect{31, 41, 37, 47}));
  EXPECT_EQ(s[4], (platform::Rect{17, 14, 23, 20}));  // M = 10 + (21 - 6) / 2
  EXPECT_EQ(s[6], (platform::Rect{4, 27, 10, 33}));   // N = 20 + (21 - 6) / 2
}

// Neighbouring pixels differ, so an outline that is not fully erased, or is erased in the wrong
// place, shows up in the image comparison. At this size x * 4 and y * 5 stay below 256.
QImage picture() {
  QImage img(60, 50, QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 0xFF));
  return img;
}

TEST(XorOutline, DrawingTwiceRestoresAndEndDragForgets) {
  const QImage original = picture();
  QImage img = original;
  timeline_object o(0, 0);
  auto rect_shape = [](QPainter& p, const platform::Rect& r) { p.drawRect(platform::to_qrect(r)); };
  {
    QPainter p(&img);
    // The call also remembers the rectangle, which is what lets the next call erase it by drawing
    // it again. The pen, the empty brush and the inverting mode come from draw_xor_outline; the
    // callback supplies only the shape.
    o.draw_xor_outline(p, {5, 5, 30, 20}, rect_shape);  // first: nothing to erase
  }
  EXPECT_NE(img, original);
  // Inverting the whole word clears the alpha bits too, so they are set again to match the opaque
  // value that an RGB32 image returns.
  EXPECT_EQ(img.pixel(5, 5), ~original.pixel(5, 5) | 0xFF000000u) << "the outline inverts";
  EXPECT_EQ(img.pixel(15, 12), original.pixel(15, 12)) << "no brush";
  {
    QPainter p(&img);
    o.draw_xor_outline(p, {10, 8, 40, 30}, rect_shape);  // erases the old, draws the new
  }
  EXPECT_EQ(img.pixel(5, 5), original.pixel(5, 5));
  EXPECT_NE(img.pixel(10, 8), original.pixel(10, 8));
  EXPECT_EQ(o.outline, (platform::Rect{10, 8, 40, 30}));
  // Ending the drag forgets the rectangle but does not touch the picture, so the last frame is
  // still visible afterwards.
  o.end_drag();
  EXPECT_FALSE(o.outline_on_screen());
  {
    QPainter p(&img);  // the drag is over: erase by drawing the last one again by hand
    rect_shape(p, {0, 0, 0, 0});
  }
  {
    QPainter p(&img);
    o.draw_xor_outline(p, {10, 8, 40, 30}, rect_shape);  // new drag: no erase, so this removes the old frame
  }
  EXPECT_EQ(img, original);
}

TEST(SelectionFrame, DottedFrameAndHandles) {
  const QImage original = picture();
  QImage img = original;
  timeline_object o(0, 0);
  o.x1 = 20; o.y1 = 15; o.x2 = 40; o.y2 = 35;
  // The handle colour is read as 0xRRGGBB, the reverse of the blue-first order in the objects'
  // colour words; the pixel checks below depend on this.
  set_handle_color(0x0078D7);
  {
    QPainter p(&img);
    o.draw_handles(&p, 0, 0, 100);
  }
  // The top-left square covers 14..20 by 9..15 and the bottom-right one 40..46 by 35..41. These
  // are the first pixel of one and the last of the other.
  EXPECT_EQ(img.pixel(14, 9), qRgb(0, 0x78, 0xD7)) << "top-left handle";
  EXPECT_EQ(img.pixel(45, 40), qRgb(0, 0x78, 0xD7)) << "bottom-right handle";
  EXPECT_EQ(img.pixel(30, 25), original.pixel(30, 25));
  // The frame at L-3 is dotted: some pixels along its top edge are inverted
  // and some are not.
  int inverted = 0, kept = 0;
  // Row 12 is the top edge 15 less 3. The middle handle covers columns 27 to 32 and would hide the
  // dots, so those are skipped. Requiring more than three of each kind avoids depending on where
  // the dot pattern starts.
  for (int x : {20, 21, 22, 23, 24, 25, 26, 33, 34, 35, 36, 37, 38, 39})  // between the handles
    (img.pixel(x, 12) == original.pixel(x, 12) ? kept : inverted)++;
  EXPECT_GT(inverted, 3);
  EXPECT_GT(kept, 3);
  // Drawing the handles also records the object's view rectangle as its outline, without the 3
  // pixel offset of the frame.
  EXPECT_EQ(o.outline.right, 40);
  EXPECT_EQ(o.outline.bottom, 35);
  // The dotted polygon alone, drawn twice, restores the picture.
  QImage twice = original;
  {
    QPainter p(&twice);
    // Two passes cancel only if the dots start at the same phase each time; the repeated first
    // point closes the polygon.
    draw_dotted_polygon(p, {{3, 3}, {50, 3}, {50, 40}, {3, 40}, {3, 3}});
    draw_dotted_polygon(p, {{3, 3}, {50, 3}, {50, 40}, {3, 40}, {3, 3}});
  }
  EXPECT_EQ(twice, original);
}

TEST(Clone, CopiesBaseFieldsButNotTheSnapshot) {
  ScopedObjectProfile profile;
  rect_object r(1000, 2000);
  r.fill_color = 0x11223344; r.line_color = 0x55667788; r.text_color = 0x99AABBCC;
  r.line_width = 4; r.x1 = 1; r.y1 = 2; r.x2 = 3; r.y2 = 4;
  r.outline = {5, 6, 7, 8};
  r.visible = 0; r.locked = 1; r.scene = 1;
  r.active_handle = 3; r.screen_handle = 2; r.view_state = 9;
  r.corner_kind = 1; r.corner_radius = 7;
  // The snapshot has to be taken first, otherwise the clone's unset snapshot would prove nothing.
  // The check on snap_width confirms that it holds the line width.
  r.snapshot();
  ASSERT_EQ(r.snap_width, 4);
  ObjectPtr c = r.clone();
  // The cast only looks at the copy; c keeps ownership, so rc is valid no longer than c.
  auto* rc = dynamic_cast<rect_object*>(c.get());
  ASSERT_NE(rc, nullptr);
  EXPECT_EQ(rc->type(), OBJ_RECT);
  EXPECT_EQ(rc->start_ms, 1000u);
  EXPECT_EQ(rc->end_ms, 2000u);
  EXPECT_EQ(rc->fill_color, 0x11223344u);
  EXPECT_EQ(rc->line_color, 0x55667788u);
  EXPECT_EQ(rc->text_color, 0x99AABBCCu);
  EXPECT_EQ(rc->line_width, 4);
  EXPECT_EQ((platform::Rect{rc->x1, rc->y1, rc->x2, rc->y2}), (platform::Rect{1, 2, 3, 4}));
  EXPECT_EQ(rc->outline, (platform::Rect{5, 6, 7, 8}));
  EXPECT_EQ(rc->visible, 0u);
  EXPECT_EQ(rc->locked, 1u);
  EXPECT_EQ(rc->scene, 1u);
  EXPECT_EQ(rc->active_handle, 3);
  EXPECT_EQ(rc->screen_handle, 2);
  EXPECT_EQ(rc->view_state, 9u);
  EXPECT_EQ(rc->corner_kind, 1);
  EXPECT_EQ(rc->corner_radius, 7);
  EXPECT_EQ(rc->snap_width, SNAP_NEVER) << "a clone renders afresh";
  EXPECT_EQ(rc->snap_rect.left, SNAP_NEVER);
  // Although every drawn field matches the source, the copy counts as changed, because its
  // snapshot still has the SNAP_NEVER marks.
  EXPECT_FALSE(rc->is_unchanged());
  // The base clone is a plain object with the base fields.
  CodedObject b(5, 6);
  b.x2 = 99;
  ObjectPtr plain = b.clone();
  // CodedObject inherits clone(), so the copy loses the derived type and reports type 0. A class
  // that must survive cloning has to override clone(), as the rectangle does.
  EXPECT_EQ(typeid(*plain), typeid(timeline_object));
  EXPECT_EQ(plain->type(), 0);
  EXPECT_EQ(plain->x2, 99);
}

TEST(ProfileDefaults, EmptyProfileGivesConstructorDefaultsAndKeysOverride) {
  ScopedObjectProfile profile;
  {
    rect_object r(0, 0);
    EXPECT_EQ(r.fill_color, 0xFFFFFFFFu);
    EXPECT_EQ(r.line_color, 0x000000FFu);
    EXPECT_EQ(r.line_width, 1);
    EXPECT_EQ(r.corner_kind, 0);
  }
  // Key names are the class prefix plus the suffix, here rect_fcolor in the config section.
  // Constructors read the profile once, so these writes must come before the objects are built.
  // The colour is stored as a negative int and has to come back bit for bit.
  write_profile_word("rect", "_fcolor", 0xFF00007F);  // above 0x7FFFFFFF: kept as a signed value
  write_profile_word("rect", "_lcolor", 0x00FF00FF);
  write_profile_int("rect", "_type", 1);
  write_profile_int("rect", "_width", 5);
  write_profile_int("line", "_type", 2);
  EXPECT_EQ(profile.profile().get_int("config", "rect_fcolor", 0), static_cast<int>(0xFF00007F));
  rect_object r(0, 0);
  EXPECT_EQ(r.fill_color, 0xFF00007Fu);
  EXPECT_EQ(r.line_color, 0x00FF00FFu);
  EXPECT_EQ(r.corner_kind, 1);
  EXPECT_EQ(r.line_width, 5);
  loading_bar_object bar(0, 0);  // built through the rectangle constructor
  EXPECT_EQ(bar.fill_color, 0xFF00007Fu);
  EXPECT_EQ(bar.bar_fill_color, 0xFF0000FFu) << "its own bar fields whatever the profile says";
  line_object l(0, 0);
  EXPECT_EQ(l.line_type, 2);
  // These prefixes are part of the stored keys, spelling included; changing one would leave saved
  // defaults unread. The control bar shares the rectangle's keys.
  EXPECT_EQ(object_profile_prefix(OBJ_ELLIPSE), "ellips");
  EXPECT_EQ(object_profile_prefix(OBJ_CONTROL_BAR), "rect");
  EXPECT_EQ(object_profile_prefix(OBJ_IMAGE), "");
}

// Overrides the line dialog alone, so every other dialog falls through to the base service.
class RecordingDialogs : public PropertyDialogs {
 public:
  int RunLineDlg(LineDlgData& data, platform::WindowHandle parent) override {
    // The copy is taken before the width is changed, so a test can tell the presets (2) from the
    // values handed back through the reference (6).
    seen = data;
    parents.push_back(parent);
    data.line_width = 6;
    return answer;
  }
  std::vector<platform::WindowHandle> parents;
  LineDlgData seen;
  int answer = platform::IDOK;
};

TEST(PropertyDialogService, WithoutServiceReportsNoDialogAndTheFakeRecords) {
  testsupport::RecordingMessages messages;
  RectDlgData rect;
  rect.line_width = 2;
  // With nothing installed the default service answers NO_DIALOG, logs the name of the dialog and
  // leaves the data alone.
  EXPECT_EQ(property_dialogs().RunRectDlg(rect, 0), PropertyDialogs::NO_DIALOG);
  ASSERT_EQ(messages.logs().size(), 1u);
  EXPECT_NE(messages.logs()[0].find("CRectDlg"), std::string::npos);
  EXPECT_EQ(rect.line_width, 2);

  RecordingDialogs fake;
  // The service keeps a pointer to this local, so the previous one must be put back before the
  // fake goes out of scope.
  PropertyDialogs* previous = set_property_dialogs(&fake);
  LineDlgData line;
  line.line_width = 2;
  EXPECT_EQ(property_dialogs().RunLineDlg(line, 77), platform::IDOK);
  EXPECT_EQ(fake.parents, std::vector<platform::WindowHandle>{77});
  EXPECT_EQ(fake.seen.line_width, 2);
  EXPECT_EQ(line.line_width, 6);
  // A dialog the service does not have reports that it is not there yet.
  EXPECT_EQ(property_dialogs().RunRectDlg(rect, 77), PropertyDialogs::NO_DIALOG);
  // Just one entry has been added since the first check: the line dialog that the fake handled
  // logged nothing.
  ASSERT_EQ(messages.logs().size(), 2u);
  EXPECT_NE(messages.logs()[1].find("CRectDlg"), std::string::npos);
  set_property_dialogs(previous);
  // The base object has no dialog.
  timeline_object o(0, 0);
  EXPECT_FALSE(o.edit_properties(0));
}

// The shape dialogs answer with the values a test sets; each remembers what
// it was preset with.
class ScriptedDialogs : public PropertyDialogs {
 public:
  int RunRectDlg(RectDlgData& data, platform::WindowHandle) override { return run("CRectDlg", rect, data); }
  int RunLineDlg(LineDlgData& data, platform::WindowHandle) override { return run("CLineDlg", line, data); }
  int RunEllipsDlg(EllipsDlgData& data, platform::WindowHandle) override {
    return run("CEllipsDlg", ellipse, data);
  }
  int RunLoadingBarDlg(LoadingBarDlgData& data, platform::WindowHandle) override {
    return run("CLoadingBarDlg", bar, data);
  }
  // Shared body of the overrides: notes the dialog name, keeps a copy of the shape presets as they
  // arrived, then lets the test's function edit the data. The edit happens even when the answer is
  // cancel.
  template <class Data>
  int run(const char* name, std::function<void(Data&)>& change, Data& data) {
    last_dialog = name;
    // The assignment keeps only the base part of the data. It must be decided at compile time,
    // since it would not compile for data that does not derive from ShapeDlgData.
    if constexpr (std::is_base_of_v<ShapeDlgData, Data>) shape_presets = data;
    // Calling an empty std::function throws, so a dialog with no script just answers with its
    // presets unchanged.
    if (change) change(data);
    return answer;
  }
  std::function<void(RectDlgData&)> rect;
  std::function<void(LineDlgData&)> line;
  std::function<void(EllipsDlgData&)> ellipse;
  std::function<void(LoadingBarDlgData&)> bar;
  ShapeDlgData shape_presets;
  std::string last_dialog;
  int answer = platform::IDOK;
};

TEST(ShapeDialogs, OkStoresTheStyleAsDefaultsAndCancelChangesNothing) {
  ScopedObjectProfile profile;
  ScriptedDialogs dialogs;
  PropertyDialogs* previous = set_property_dialogs(&dialogs);
  line_object line(0, 0);
  // The dialog works with colour and alpha apart: this word is preset as 0x332211 and 0x80, and
  // accepting must join them into the same word again.
  line.fill_color = 0x33221180;
  dialogs.line = [](LineDlgData& d) {
    d.line_type = 2;
    d.line_colour = 0x0000FF;
    d.line_alpha = 0x40;
    d.line_width = 3;
  };
  EXPECT_TRUE(line.edit_properties(0));
  EXPECT_EQ(dialogs.last_dialog, "CLineDlg");
  EXPECT_EQ(dialogs.shape_presets.fill_colour, 0x332211u);
  EXPECT_EQ(dialogs.shape_presets.fill_alpha, 0x80);
  EXPECT_EQ(line.line_type, 2);
  // Colour 0x0000FF moves up eight bits and takes alpha 0x40 in the low byte.
  EXPECT_EQ(line.line_color, 0x0000FF40u);
  EXPECT_EQ(line.fill_color, 0x33221180u);
  line_object next(0, 0);
  EXPECT_EQ(next.line_type, 2) << "the next new line takes the arrow type";
  EXPECT_EQ(next.line_color, 0x0000FF40u);
  EXPECT_EQ(next.line_width, 3);
  // Cancel: nothing changes, nothing is written.
  dialogs.answer = platform::IDCANCEL;
  // The script still changes the data before the cancel is returned, so an object that copied the
  // data without checking the answer would fail here.
  dialogs.rect = [](RectDlgData& d) { d.corner_kind = 1; };
  rect_object r(0, 0);
  EXPECT_FALSE(r.edit_properties(0));
  EXPECT_EQ(r.corner_kind, 0);
  EXPECT_FALSE(profile.profile().contains("config", "rect_type"));
  // The loading bar's colours come back opaque and keep no defaults.
  dialogs.answer = platform::IDOK;
  dialogs.bar = [](LoadingBarDlgData& d) {
    d.bar_fill_colour = 0x00FF00;
    d.bar_border_width = 2;
  };
  loading_bar_object bar(0, 0);
  EXPECT_TRUE(bar.edit_properties(0));
  EXPECT_EQ(dialogs.last_dialog, "CLoadingBarDlg");
  // This dialog's data has no alpha set, and the stored word gets 0xFF as its low byte.
  EXPECT_EQ(bar.bar_fill_color, 0x00FF00FFu);
  EXPECT_EQ(bar.fill_color, 0xFFFFFFFFu);
  EXPECT_EQ(bar.bar_border_width, 2);
  EXPECT_FALSE(profile.profile().contains("config", "rect_fcolor"));
  // An ellipse has no kind key.
  ellipse_object e(0, 0);
  // No ellipse script is set, so the dialog is accepted with its presets. Even an unchanged style
  // is written to the profile.
  EXPECT_TRUE(e.edit_properties(0));
  EXPECT_TRUE(profile.profile().contains("config", "ellips_fcolor"));
  EXPECT_FALSE(profile.profile().contains("config", "ellips_type"));
  set_property_dialogs(previous);
  // Until the dialogs exist the operation reports no dialog and changes nothing.
  testsupport::RecordingMessages messages;
  EXPECT_FALSE(line.edit_properties(0));
  EXPECT_EQ(line.line_type, 2);
}

TEST(SwfConventions, FramesWidthsAndColours) {
  struct Case { uint32_t start, end, movie_start; double speed; int first; int place, remove; };
  const Case cases[] = {
      {1000, 2500, 0, 1.0, 0, 10, 26},
      {1000, 2500, 0, 2.0, 3, 8, 16},
      {5000, 5000, 5000, 1.0, 3, 3, 4},
      {5050, 6099, 5000, 1.0, 0, 0, 11},
      {1000, 2000, 0, 0.0, 0, 10, 21},   // a speed that is not positive counts as 1
      {1000, 2000, 0, -3, 0, 10, 21},
  };
  for (const Case& c : cases) {
    // At speed 1 a frame lasts 100 ms. The object is placed at first + (start - movie start) /
    // (100 * speed), truncated, and removed one frame after its end. At speed 2 with first = 3:
    // 1000 / 200 + 3 = 8, and 2500 / 200 = 12, plus 3 plus 1 gives 16.
    const SwfObjectFrames f = swf_object_frames(c.start, c.end, c.movie_start, c.speed, c.first);
    EXPECT_EQ(f.place, c.place) << c.start << " speed " << c.speed;
    EXPECT_EQ(f.remove, c.remove) << c.end << " speed " << c.speed;
  }
  // A start far before the movie start wraps (unsigned difference); the
  // frame limit keeps such frames bounded.
  const SwfObjectFrames wild = swf_object_frames(0, 100, 5000, 1.0, 0, 120);
  EXPECT_LE(wild.place, 120);
  EXPECT_LE(wild.remove, 120);
  const int widths[][2] = {{0, 0}, {1, 20}, {4, 80}, {5, 80}, {7, 80}};
  // A pixel is 20 twips, and widths above 4 are held at 80.
  for (auto [w, twips] : widths) EXPECT_EQ(swf_line_width(w), twips) << w;
  // The second argument is the origin to subtract: (30 - 10) * 20 = 400.
  EXPECT_EQ(to_twips(30, 10), 400);
}

TEST(SwfConventions, PlacedAndRemovedAtTheirFrames) {
  // A shape of the movie follows its times; one of the loading screen is
  // placed in frame 0 and removed in first_frame + 3.
  timeline_object movie_shape(1000, 2500), loading_shape(1000, 2500);
  loading_shape.scene = 1;
  const SwfMovieTimes movie{0, 1.0, -1};
  EXPECT_EQ(swf_object_frames(movie_shape, movie, 0, true).place, 10);
  EXPECT_EQ(swf_object_frames(movie_shape, movie, 0, true).remove, 26);
  EXPECT_EQ(swf_object_frames(loading_shape, movie, 5, true).place, 0);
  EXPECT_EQ(swf_object_frames(loading_shape, movie, 5, true).remove, 8);
  // With the last argument false the scene is ignored, so the object follows its own start: 5 +
  // 1000 / 100 = 15.
  EXPECT_EQ(swf_object_frames(loading_shape, movie, 5, false).place, 15) << "classes that ignore the scene";
  SwfTimeline timeline;
  SwfRectangle rect(0, 0, 200, 200);
  // The result is the number of depths used, which lets a caller work out the next free one. The
  // timeline has to grow by itself to hold frame 26, hence at least 27 frames.
  EXPECT_EQ(swf_place_and_remove(timeline, rect, 7, swf_object_frames(movie_shape, movie, 0, true)), 1);
  EXPECT_EQ(rect.depth(), 7);
  EXPECT_GE(timeline.frame_count(), 27);
  // The placing and removing tags must carry the same depth, since a removal finds its object by
  // depth. The casts skip the other tags in the frame.
  bool placed = false, removed = false;
  for (const auto& tag : timeline.GetFrame(10).tags())
    if (auto* p = dynamic_cast<const SwfPlaceObject2*>(tag.get())) placed = p->depth() == 7 && p->has_character();
  for (const auto& tag : timeline.GetFrame(26).tags())
    if (auto* r = dynamic_cast<const SwfRemoveObject*>(tag.get())) removed = r->depth() == 7;
  EXPECT_TRUE(placed);
  EXPECT_TRUE(removed);
  // The base operation adds nothing and uses one depth.
  timeline_object o(0, 100);
  SwfTimeline empty;
  // It still returns 1 although nothing is drawn, so the depth count advances for an object
  // without output too.
  EXPECT_EQ(o.export_swf(0, 0, empty, movie, 1, 0), 1);
  EXPECT_EQ(empty.frame_count(), 0);
}

}  // namespace
