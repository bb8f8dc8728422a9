// Editing objects without a window: selection, moving and resizing by the
// mouse at several zooms, undo, layers, groups, drawing tools and the
// private clipboard format between two projects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QImage>
#include <QPainter>

#include "editor/object_edit.h"
#include "editor/zor_project.h"
#include "imaging/vector_canvas.h"
#include "items/button_object.h"
#include "items/group_object.h"
#include "items/object_factory.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "items/text_objects.h"
#include "movie/mouse_track.h"
#include "movie/vistrel.h"
#include "test_support.h"

namespace {

std::unique_ptr<vistrel> Movie(uint32_t start = 1000) {
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->canvas_rect = movie->capture_rect = {0, 0, 640, 480};
  movie->start_ms = start;
  movie->end_ms = start + 10000;
  return movie;
}

struct Fixture {
  ZorProject project;
  explicit Fixture(uint32_t start = 1000) { project.AttachProject(Movie(start)); }
  ObjectEditor& edit() { return project.edit(); }
  ViewGeometry g() const { return ViewGeometry::Of(*project.movie(), project.zoom()); }
  template <class T>
  T* Add(int x1, int y1, int x2, int y2) {
    const uint32_t s = project.movie()->start_ms;
    auto* o = new T(s, s + 2000);
    o->x1 = x1, o->y1 = y1, o->x2 = x2, o->y2 = y2;
    project.movie()->objects.add_object(ObjectPtr(o));
    return o;
  }
  // Draws the shapes as the view does: their hit tests use what was drawn.
  void Paint() {
    QImage buffer(1400, 1100, QImage::Format_BGR888);
    VectorCanvas canvas;
    canvas.Attach(buffer.scanLine(buffer.height() - 1), buffer.width(), buffer.height(), -int(buffer.bytesPerLine()));
    CurrentCanvasScope current(&canvas);
    QPainter p(&buffer);
    const ViewGeometry geo = g();
    for (auto& o : project.movie()->objects.objects())
      if (o->type() == OBJ_RECT || o->type() == OBJ_ELLIPSE || o->type() == OBJ_LINE || o->type() == OBJ_GROUP)
        o->draw(&p, geo.OriginX(), geo.OriginY(), geo.zoom, 1, edit().Now());
  }
  // The view point of a page point.
  ViewPoint V(int x, int y) const { return g().PageToView(x, y); }
  void Drag(ViewPoint from, ViewPoint to, bool ctrl = false, int steps = 1) {
    Paint();
    edit().ButtonDown(from.x, from.y, ctrl, g());
    for (int i = 1; i <= steps; ++i)
      edit().MouseMove(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps, g());
    edit().ButtonUp(to.x, to.y, ctrl, g());
  }
  std::vector<timeline_object*> Layers() {
    std::vector<timeline_object*> v;
    for (auto& o : project.movie()->objects.objects()) v.push_back(o.get());
    return v;
  }
};

platform::Rect R(const timeline_object* o) { return {o->x1, o->y1, o->x2, o->y2}; }

TEST(ObjectEdit, SlowDragsMoveByTheWholeDistanceAndUndoReturnsExactly) {
  for (int zoom : {50, 100, 150, 200}) {
    SCOPED_TRACE(zoom);
    Fixture f;
    f.project.SetZoom(zoom);
    auto* a = f.Add<rect_object>(100, 100, 200, 150);
    auto* b = f.Add<ellipse_object>(300, 300, 340, 330);
    const ViewPoint p = f.V(150, 125);
    // Forty one-pixel moves right, twenty-five down.
    f.Drag(p, {p.x + 40, p.y + 25}, false, 40);
    EXPECT_EQ(f.edit().GetSelectedObject(), a);
    const int dx = 40 * 100 / zoom, dy = 25 * 100 / zoom;
    EXPECT_EQ(R(a), (platform::Rect{100 + dx, 100 + dy, 200 + dx, 150 + dy}));
    EXPECT_EQ(f.project.mouse_mode(), MOUSE_IDLE);
    ASSERT_EQ(f.edit().undo_list().size(), 1u);
    // Two objects moved together by a band selection and a drag.
    const ViewPoint q1 = f.V(90, 90), q2 = f.V(360, 360);
    f.Drag(q1, q2);
    ASSERT_EQ(f.edit().GetMultiSelection().size(), 2u);
    const ViewPoint inside = f.V(320, 315);
    f.Drag(inside, {inside.x - 33, inside.y + 17}, false, 33);
    const int mx = -33 * 100 / zoom, my = 17 * 100 / zoom;
    EXPECT_EQ(R(b), (platform::Rect{300 + mx, 300 + my, 340 + mx, 330 + my}));
    f.edit().Undo();  // both back in one step
    EXPECT_EQ(R(b), (platform::Rect{300, 300, 340, 330}));
    EXPECT_EQ(R(a), (platform::Rect{100 + dx, 100 + dy, 200 + dx, 150 + dy}));
    f.edit().Undo();
    EXPECT_EQ(R(a), (platform::Rect{100, 100, 200, 150}));
    EXPECT_FALSE(f.edit().CanUndo());
  }
}

TEST(ObjectEdit, EachHandleResizesItsSidesAndRecordsNoUndo) {
  // Screen handle order: corners TL, TR, BL, BR, then top, bottom, left, right.
  for (int zoom : {50, 100, 150, 200}) {
    for (int h = 0; h < 8; ++h) {
      SCOPED_TRACE(testing::Message() << "zoom " << zoom << " handle " << h);
      Fixture f;
      f.project.SetZoom(zoom);
      auto* o = f.Add<rect_object>(100, 100, 200, 160);
      f.edit().SelectObject(o);
      const ViewGeometry g = f.g();
      const auto squares = timeline_object::handle_squares(o->view_rect(g.OriginX(), g.OriginY(), g.zoom));
      const ViewPoint from{squares[h].left + 3, squares[h].top + 3};
      const ViewPoint to{from.x + 23, from.y - 19};
      f.Drag(from, to, false, 4);
      const ViewPoint p = g.ViewToPage(to.x, to.y);
      platform::Rect want{100, 100, 200, 160};
      const bool left = h == 0 || h == 2 || h == 6, right = h == 1 || h == 3 || h == 7;
      const bool top = h == 0 || h == 1 || h == 4, bottom = h == 2 || h == 3 || h == 5;
      if (left) want.left = p.x;
      if (right) want.right = p.x;
      if (top) want.top = p.y;
      if (bottom) want.bottom = p.y;
      EXPECT_EQ(R(o), want);
      EXPECT_FALSE(f.edit().CanUndo());
      EXPECT_EQ(f.project.mouse_mode(), MOUSE_IDLE);
    }
  }
}

TEST(ObjectEdit, ClickCtrlClickAndBandSelect) {
  Fixture f;
  auto* a = f.Add<rect_object>(10, 10, 50, 50);
  auto* b = f.Add<rect_object>(100, 10, 150, 50);
  auto* c = f.Add<rect_object>(300, 300, 350, 350);
  auto* locked = f.Add<rect_object>(400, 10, 450, 50);
  locked->locked = 1;
  // A click selects; a click on empty space clears.
  f.Drag(f.V(30, 30), f.V(30, 30));
  EXPECT_EQ(f.edit().GetSelectedObject(), a);
  // Ctrl+click joins: both multi-selected, the single selection cleared.
  f.Drag(f.V(120, 30), f.V(120, 30), true);
  EXPECT_EQ(f.edit().GetMultiSelection(), (std::vector<timeline_object*>{a, b}));
  EXPECT_EQ(f.edit().GetSelectedObject(), nullptr);
  f.Drag(f.V(120, 30), f.V(120, 30), true);  // already in: unchanged
  EXPECT_EQ(f.edit().GetMultiSelection().size(), 2u);
  // A band wholly around a and b only (c and the locked one outside).
  f.edit().ClearMultiSelection();
  f.Drag(f.V(0, 0), f.V(200, 100));
  EXPECT_EQ(f.edit().GetMultiSelection().size(), 2u);
  // A band touching c with Ctrl held takes it; without Ctrl it would not.
  f.edit().ClearMultiSelection();
  f.Drag(f.V(280, 280), f.V(320, 320), false);
  EXPECT_TRUE(f.edit().GetMultiSelection().empty());
  EXPECT_EQ(f.edit().GetSelectedObject(), nullptr);
  f.Drag(f.V(280, 280), f.V(320, 320), true);
  EXPECT_EQ(f.edit().GetSelectedObject(), c);  // exactly one: single selection
  // A click on a locked object selects it and starts a band: it does not move.
  f.Drag(f.V(420, 30), f.V(440, 60));
  EXPECT_EQ(R(locked), (platform::Rect{400, 10, 450, 50}));
  EXPECT_FALSE(f.edit().CanUndo());
  // Objects not shown at the play-head are not hit.
  f.project.SetCurrentTime(5000);
  EXPECT_EQ(f.edit().HitTestObject(f.V(30, 30).x, f.V(30, 30).y, f.g()), nullptr);
}

TEST(ObjectEdit, DeleteUndoesToTheTopLayerAndGroupsUndoInTurn) {
  Fixture f;
  auto* a = f.Add<rect_object>(10, 10, 50, 50);
  auto* b = f.Add<line_object>(100, 10, 150, 50);
  auto* c = f.Add<ellipse_object>(200, 10, 250, 50);  // layers: c, b, a
  f.edit().SelectObject(a);
  f.edit().DeleteSelection(true);
  f.edit().AddToMultiSelection(b);
  f.edit().AddToMultiSelection(c);
  f.edit().DeleteSelection(true);
  EXPECT_TRUE(f.Layers().empty());
  f.edit().Undo();  // b and c come back together
  EXPECT_EQ(f.Layers().size(), 2u);
  f.edit().Undo();  // a on top
  EXPECT_EQ(f.Layers().front(), a);
  EXPECT_EQ(f.Layers().size(), 3u);
  f.project.SetModified(0);
  // A loading bar as the selected object is not deleted here.
  auto* bar = f.Add<loading_bar_object>(0, 0, 10, 10);
  f.edit().SelectObject(bar);
  f.edit().DeleteSelection(true);
  EXPECT_EQ(f.Layers().front(), bar);
  // Clearing frees the deleted objects (the sanitizer build sees leaks).
  f.edit().SelectObject(a);
  f.edit().DeleteSelection(true);
  f.project.ClearUndo();
  EXPECT_FALSE(f.edit().CanUndo());
}

TEST(ObjectEdit, LayersMoveAmongObjectsShownNow) {
  Fixture f;
  auto* a = f.Add<rect_object>(0, 0, 10, 10);
  auto* hidden = f.Add<rect_object>(0, 0, 10, 10);
  hidden->start_ms = hidden->end_ms = 9000;
  auto* b = f.Add<rect_object>(0, 0, 10, 10);
  auto* c = f.Add<rect_object>(0, 0, 10, 10);  // c, b, hidden, a
  f.edit().SelectObject(a);
  f.edit().MoveSelectedToTop();
  EXPECT_EQ(f.Layers(), (std::vector<timeline_object*>{a, c, b, hidden}));
  f.edit().MoveSelectedDown();
  EXPECT_EQ(f.Layers(), (std::vector<timeline_object*>{c, a, b, hidden}));
  f.edit().MoveSelectedUp();
  EXPECT_EQ(f.Layers(), (std::vector<timeline_object*>{a, c, b, hidden}));
  f.edit().MoveSelectedToBottom();  // below b, the lowest shown now
  EXPECT_EQ(f.Layers(), (std::vector<timeline_object*>{c, b, a, hidden}));
  f.edit().MoveSelectedDown();  // the next one is not shown now
  EXPECT_EQ(f.Layers(), (std::vector<timeline_object*>{c, b, a, hidden}));
}

TEST(ObjectEdit, GroupAndUngroup) {
  Fixture f;
  auto* a = f.Add<rect_object>(10, 10, 50, 50);
  auto* b = f.Add<ellipse_object>(100, 10, 150, 50);
  b->end_ms = 4000;
  auto* snd = f.Add<sound_object>(0, 0, 0, 0);
  // Sounds only: an empty group, the sound outside it.
  f.edit().AddToMultiSelection(snd);
  auto* empty = dynamic_cast<group_object*>(f.edit().GroupSelection());
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->children.empty());
  EXPECT_EQ(f.Layers(), (std::vector<timeline_object*>{empty, snd, b, a}));
  f.edit().DeleteSelection(false);
  EXPECT_EQ(f.Layers().size(), 3u);
  f.edit().ClearMultiSelection();
  for (auto* o : std::vector<timeline_object*>{a, b, snd}) f.edit().AddToMultiSelection(o);
  timeline_object* group = f.edit().GroupSelection();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(f.Layers(), (std::vector<timeline_object*>{group, snd}));  // the sound stays outside
  EXPECT_EQ(group->end_ms, 4000u);
  EXPECT_EQ(f.edit().GetSelectedObject(), group);
  auto& kids = static_cast<group_object*>(group)->children;
  ASSERT_EQ(kids.size(), 2u);
  timeline_object* first = kids.front().get();
  // Moved as one, then ungrouped: the first child selected, both in the movie.
  const ViewPoint p = f.V(30, 30);
  f.Drag(p, {p.x + 5, p.y + 5});
  EXPECT_EQ(a->x1, 15);
  EXPECT_EQ(b->x1, 105);
  f.edit().UngroupSelection();
  EXPECT_EQ(f.edit().GetSelectedObject(), first);
  EXPECT_EQ(f.Layers().size(), 3u);
  EXPECT_EQ(a->end_ms, 4000u);
  // Undo brings the emptied group back on top; the children stay in the
  // movie. The move before it then moves the empty group only.
  f.edit().Undo();
  ASSERT_EQ(f.Layers().size(), 4u);
  EXPECT_EQ(f.Layers().front(), group);
  EXPECT_TRUE(kids.empty());
  f.edit().Undo();
  EXPECT_EQ(a->x1, 15);
  EXPECT_FALSE(f.edit().CanUndo());
}

// The colour buttons store a whole colour word; the transparency control
// replaces only its alpha byte; both mark the project changed, and nothing
// happens without a selected object.
TEST(ObjectEdit, ColoursAlphaAndWidthOfTheSelectedObject) {
  using Set = void (ObjectEditor::*)(uint32_t);
  using SetAlpha = void (ObjectEditor::*)(int);
  struct Case {
    Set colour;
    SetAlpha alpha;
    uint32_t timeline_object::*word;
  } cases[] = {{&ObjectEditor::SetFillColor, &ObjectEditor::SetFillAlpha, &timeline_object::fill_color},
               {&ObjectEditor::SetLineColor, &ObjectEditor::SetLineAlpha, &timeline_object::line_color},
               {&ObjectEditor::SetTextColor, &ObjectEditor::SetTextAlpha, &timeline_object::text_color}};
  for (const Case& c : cases) {
    Fixture f;
    auto* r = f.Add<rect_object>(10, 10, 50, 50);
    const uint32_t untouched = r->*c.word;
    (f.edit().*c.colour)(0x11223344);
    (f.edit().*c.alpha)(0x80);
    EXPECT_EQ(r->*c.word, untouched) << "nothing selected";
    EXPECT_EQ(f.project.IsModified(), 0);
    f.edit().SelectObject(r);
    (f.edit().*c.colour)(0x11223344);
    EXPECT_EQ(r->*c.word, 0x11223344u);
    (f.edit().*c.alpha)(0x80);
    EXPECT_EQ(r->*c.word, 0x11223380u);
    (f.edit().*c.alpha)(0x1FF);  // only a byte's worth
    EXPECT_EQ(r->*c.word, 0x112233FFu);
    EXPECT_EQ(f.project.IsModified(), 1);
  }
  Fixture f;
  auto* r = f.Add<rect_object>(10, 10, 50, 50);
  f.edit().SelectObject(r);
  f.edit().SetLineWidth(4);
  EXPECT_EQ(r->line_width, 4);
  EXPECT_EQ(f.project.IsModified(), 1);
}

TEST(ObjectEdit, DrawingToolsAreOneShot) {
  struct Case {
    int mode;
    uint8_t type;
  };
  for (const Case& c : {Case{TOOL_LINE, OBJ_LINE}, Case{TOOL_ELLIPSE, OBJ_ELLIPSE}, Case{TOOL_RECTANGLE, OBJ_RECT},
                        Case{TOOL_CONTROL_BAR, OBJ_CONTROL_BAR}, Case{TOOL_TEXT_FIELD, OBJ_TEXT_FIELD}}) {
    SCOPED_TRACE(c.mode);
    Fixture f;
    f.project.SetZoom(200);
    f.project.SetCurrentTime(300);
    f.edit().SetTool(c.mode);
    f.Drag(f.V(20, 30), f.V(120, 80), false, 3);
    ASSERT_EQ(f.Layers().size(), 1u);
    timeline_object* o = f.Layers().front();
    EXPECT_EQ(o->type(), c.type);
    EXPECT_EQ(R(o), (platform::Rect{20, 30, 120, 80}));
    EXPECT_EQ(o->start_ms, 1300u);
    EXPECT_EQ(o->end_ms, 2300u);
    EXPECT_EQ(f.edit().GetSelectedObject(), o);
    EXPECT_EQ(f.project.mouse_mode(), MOUSE_IDLE);
    EXPECT_TRUE(f.project.IsModified());
    // A click without moving: an object of no size.
    f.edit().SetTool(c.mode);
    f.Drag(f.V(5, 5), f.V(5, 5));
    EXPECT_EQ(R(f.Layers().front()), (platform::Rect{5, 5, 5, 5}));
    // The select tool drops what was pending.
    f.edit().SetTool(c.mode);
    f.edit().ButtonDown(0, 0, false, f.g());
    f.edit().SetSelectTool();
    EXPECT_EQ(f.edit().pending(), nullptr);
    EXPECT_EQ(f.Layers().size(), 2u);
  }
}

TEST(ObjectEdit, NudgeMovesOnePagePixelAtAnyZoom) {
  Fixture f;
  f.project.SetZoom(150);
  auto* a = f.Add<rect_object>(10, 10, 50, 50);
  f.edit().Nudge(1, 0);
  EXPECT_EQ(a->x1, 10);  // nothing selected
  f.edit().SelectObject(a);
  f.edit().Nudge(0, -1);
  f.edit().Nudge(1, 0);
  EXPECT_EQ(R(a), (platform::Rect{11, 9, 51, 49}));
  EXPECT_FALSE(f.edit().CanUndo());
}

// --- the clipboard format

TEST(ObjectClipboard, CopiedEllipseHasTheseBytes) {
  Fixture f(0x11223344);
  auto* e = f.Add<ellipse_object>(1, 2, 3, 4);
  e->start_ms = 0x11223344 + 250;  // stored rounded down to 100
  e->end_ms = 0x11223344 + 1000;
  e->fill_color = 0xAABBCCDD;
  e->line_color = 0x000000FF;
  e->text_color = 0x01020304;
  e->line_width = 2;
  e->scene = 0;
  f.edit().SelectObject(e);
  const std::vector<uint8_t> bytes = f.edit().CopySelection();
  // Worked out by hand: 0x11223344 = 287454020; +250 = 287454270, stored
  // as 287454200 = 0x112233F8;
  // +1000 = 287455020 -> 287455000 = 0x11223718.
  const std::vector<uint8_t> want = {
      0x44, 0x33, 0x22, 0x11,  // movie start
      0x01, 0x00, 0x00, 0x00,  // count
      0x0C,                    // type
      0x0C,                    // the record's own type
      0xF8, 0x33, 0x22, 0x11,  // start
      0x18, 0x37, 0x22, 0x11,  // end
      0xDD, 0xCC, 0xBB, 0xAA,  // fill
      0xFF, 0x00, 0x00, 0x00,  // line
      0x04, 0x03, 0x02, 0x01,  // text
      0x02, 0x00, 0x00, 0x00,  // width
      0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
      0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,  // corners
      0x01, 0x00, 0x00, 0x00,  // visible
      0x00, 0x00, 0x00, 0x00,  // locked
      0x00, 0x00, 0x00, 0x00,  // scene
  };
  EXPECT_EQ(bytes.size(), 62u);
  EXPECT_EQ(bytes, want);
}

// One object of every class that can be pasted, with what makes it differ.
std::vector<ObjectPtr> EveryPasteable() {
  std::vector<ObjectPtr> v;
  for (unsigned t = OBJ_RECT; t <= OBJ_COLORFUL_NOTE; ++t) {
    if (t == OBJ_LOADING_BAR || t == OBJ_CONTROL_BAR) continue;
    ObjectPtr o = make_object(t);
    o->start_ms = 1200;
    o->end_ms = 1900;
    o->x1 = 10 + int(t), o->y1 = 20, o->x2 = 60 + int(t), o->y2 = 70;
    o->fill_color = 0x11223300 + t;
    if (auto* g = dynamic_cast<group_object*>(o.get())) {
      ObjectPtr kid = make_object(OBJ_RECT);
      kid->x1 = 30, kid->y1 = 40, kid->x2 = 50, kid->y2 = 60;
      g->add_child(std::move(kid));
    }
    v.push_back(std::move(o));
  }
  return v;
}

std::vector<uint8_t> RecordOf(timeline_object& o) {
  platform::Archive ar = platform::Archive::writer();
  o.serialize(ar);
  return ar.written();
}

TEST(ObjectClipboard, EveryPasteableTypeCrossesBetweenProjects) {
  Fixture from(1000), to(50000);
  std::vector<timeline_object*> copied;
  for (ObjectPtr& o : EveryPasteable()) {
    copied.push_back(o.get());
    from.project.movie()->objects.add_object(std::move(o));
  }
  // A control bar among them is left out, not a reason to lose the rest.
  copied.push_back(from.Add<control_bar_object>(0, 0, 5, 5));
  for (timeline_object* o : copied) from.edit().AddToMultiSelection(o);
  const std::vector<uint8_t> bytes = from.edit().CopySelection();
  to.project.SetCurrentTime(700);
  ASSERT_EQ(to.edit().Paste(bytes), 11);
  EXPECT_EQ(to.edit().GetMultiSelection().size(), 11u);
  for (timeline_object* got : to.Layers()) {
    SCOPED_TRACE(int(got->type()));
    // Another movie: 100 ms from the play-head, 10 pixels right and down.
    EXPECT_EQ(got->start_ms, 50700u);
    EXPECT_EQ(got->end_ms, 50800u);
    EXPECT_EQ(got->x1, 20 + got->type());
    EXPECT_EQ(got->y1, 30);
    timeline_object* original = nullptr;
    for (timeline_object* o : copied)
      if (o->type() == got->type()) original = o;
    ASSERT_NE(original, nullptr);
    // Apart from the times and the shift the record is the same.
    ObjectPtr back = got->clone();
    back->offset(-10, -10);
    back->start_ms = original->start_ms;
    back->end_ms = original->end_ms;
    if (auto* g = dynamic_cast<group_object*>(back.get())) {
      EXPECT_EQ(g->children.front()->x1, 30);  // children moved too, back again here
      auto& was = static_cast<group_object*>(original)->children.front();
      g->children.front()->start_ms = was->start_ms;
      g->children.front()->end_ms = was->end_ms;
    }
    EXPECT_EQ(RecordOf(*back), RecordOf(*original));
  }
  // Into the same movie: durations kept.
  from.project.SetCurrentTime(2000);
  from.edit().ClearMultiSelection();
  from.edit().SelectObject(copied[0]);
  ASSERT_EQ(from.edit().Paste(from.edit().CopySelection()), 1);
  EXPECT_EQ(from.Layers().front()->start_ms, 3000u);
  EXPECT_EQ(from.Layers().front()->end_ms, 3700u);
}

TEST(ObjectClipboard, AFaultKeepsWhatWasReadBeforeIt) {
  Fixture f;
  auto* a = f.Add<rect_object>(0, 0, 5, 5);
  auto* b = f.Add<ellipse_object>(0, 0, 5, 5);
  f.edit().AddToMultiSelection(a);
  f.edit().AddToMultiSelection(b);
  std::vector<uint8_t> bytes = f.edit().CopySelection();
  // Cut inside the second record, and a count far larger than the data.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 7);
  ObjectClip clip = read_object_clip(cut);
  EXPECT_FALSE(clip.complete);
  EXPECT_EQ(clip.objects.size(), 1u);
  bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0xFF;
  clip = read_object_clip(bytes);
  EXPECT_EQ(clip.objects.size(), 2u);
  EXPECT_FALSE(clip.complete);
  // A type code that cannot be pasted ends the reading.
  bytes[8] = OBJ_LOADING_BAR;
  EXPECT_TRUE(read_object_clip(bytes).objects.empty());
  // Nothing at all.
  EXPECT_TRUE(read_object_clip({}).objects.empty());
  // Stock button pictures named outside the program's folder are refused.
  auto* button = new button_object(1000, 2000);
  button->style = BUTTON_STOCK_IMAGES;
  button->image_names = {"../../etc/passwd", "a\\..\\b", "ok.png", ""};
  f.project.movie()->objects.add_object(ObjectPtr(button));
  f.edit().ClearMultiSelection();
  f.edit().SelectObject(button);
  ASSERT_EQ(f.edit().Paste(f.edit().CopySelection()), 1);
  auto* pasted = dynamic_cast<button_object*>(f.Layers().front());
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->image_names[0], "");
  EXPECT_EQ(pasted->image_names[1], "");
  EXPECT_EQ(pasted->image_names[2], "ok.png");
}

}  // namespace

namespace {

TEST(ObjectEdit, TrackPointsAreDraggedWithinTheirRangeUnlessTheTrackIsLocked) {
  Fixture f;
  f.project.SetShowMouseTrack(true);
  {
    TrackLock track(&f.project.movie()->track.record);
    track->points.push_back(track_point{100, 80, 0, TRACK_MOVE, 1000});
    track->points.push_back(track_point{300, 200, 0, TRACK_MOVE, 1500});
  }
  f.project.SetZoom(1);
  // Far outside at 1 %: kept at the 16-bit limits instead of wrapping.
  const ViewPoint p = f.V(100, 80);
  f.edit().ButtonDown(p.x, p.y, false, f.g());
  EXPECT_EQ(f.project.mouse_mode(), MOUSE_TRACK_POINT);
  f.edit().ButtonUp(p.x + 400, p.y - 400, false, f.g());
  const track_point& moved = TrackLock(&f.project.movie()->track.record)->points.front();
  EXPECT_EQ(moved.x, 32767);
  EXPECT_EQ(moved.y, -32768);
  EXPECT_FALSE(f.edit().CanUndo());
  // A locked track: the point is marked but does not move.
  f.project.SetZoom(100);
  f.project.movie()->track.locked = 1;
  {
    TrackLock track(&f.project.movie()->track.record);
    track->points.front().x = 100;
    track->points.front().y = 80;
  }
  const ViewPoint q = f.V(100, 80);
  f.edit().ButtonDown(q.x, q.y, false, f.g());
  EXPECT_NE(f.edit().selected_point(), nullptr);
  EXPECT_NE(f.project.mouse_mode(), MOUSE_TRACK_POINT);
  f.edit().ButtonUp(q.x + 30, q.y, false, f.g());
  EXPECT_EQ(TrackLock(&f.project.movie()->track.record)->points.front().x, 100);
}

}  // namespace

namespace {

TEST(ObjectEdit, APastedPictureWithoutItsDialogInsertsNothingAndLeavesNoFile) {
  Fixture f;
  testsupport::TempDir dir;
  const std::filesystem::path folder = dir.path();
  f.project.movie()->folder = folder.string();
  const std::string file = f.edit().NextPictureFile();
  EXPECT_EQ(std::filesystem::path(file).filename(), "DIB1000.bmp");
  { std::ofstream(file) << "BM"; }
  EXPECT_EQ(std::filesystem::path(f.edit().NextPictureFile()).filename(), "DIB1001.bmp");
  EXPECT_FALSE(f.edit().PastePicture(file, 0));
  EXPECT_EQ(f.edit().pending(), nullptr);
  EXPECT_EQ(f.project.mouse_mode(), MOUSE_IDLE);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(f.Layers().empty());
}

// A prepared group lands with its first child's corner at the click.
TEST(ObjectEdit, APreparedGroupIsPlacedAtTheClick) {
  Fixture f;
  f.project.SetCurrentTime(500);
  ObjectPtr group(new group_object(0, 0));
  for (int i = 0; i < 2; ++i) {
    ObjectPtr kid(new rect_object(0, 0));
    kid->x1 = 200 + 50 * i, kid->y1 = 100, kid->x2 = 240 + 50 * i, kid->y2 = 140;
    static_cast<group_object*>(group.get())->add_child(std::move(kid));
  }
  f.edit().BeginPlaceObject(std::move(group));
  EXPECT_EQ(f.project.mouse_mode(), TOOL_PLACE_OBJECT);
  f.Drag(f.V(30, 40), f.V(30, 40));
  ASSERT_EQ(f.Layers().size(), 1u);
  auto* placed = static_cast<group_object*>(f.Layers().front());
  EXPECT_EQ(placed->start_ms, 1500u);
  EXPECT_EQ(R(placed->children.front().get()), (platform::Rect{30, 40, 70, 80}));
  EXPECT_EQ(R(placed->children.back().get()), (platform::Rect{80, 40, 120, 80}));
  EXPECT_EQ(placed->children.back()->end_ms, 2500u);
}

}  // namespace

namespace {

TEST(ObjectEdit, CropEdgesStayOnTheCanvasAndAPixelApart) {
  Fixture f;
  f.project.SetViewMode(2);
  f.edit().BeginCrop();
  EXPECT_EQ(f.edit().crop_rect(), (platform::Rect{0, 0, 640, 480}));
  const platform::Rect c = f.g().CanvasRect();
  // The bands: 2 pixels either side, top before bottom, left before right.
  EXPECT_EQ(f.edit().HitTestCropEdge(300, c.top - 2, f.g()), 1);
  EXPECT_EQ(f.edit().HitTestCropEdge(300, c.top + 3, f.g()), 0);
  EXPECT_EQ(f.edit().HitTestCropEdge(c.right + 2, 300, f.g()), 4);
  EXPECT_EQ(f.edit().HitTestCropEdge(c.left, c.top, f.g()), 1);
  // The left edge dragged in by 100; the top one dragged far outside stays.
  f.Drag({c.left + 1, 300}, {c.left + 100, 300});
  f.Drag({300, c.top}, {300, c.top - 500});
  EXPECT_EQ(f.edit().crop_rect(), (platform::Rect{100, 0, 640, 480}));
  // The right edge dragged past the left one stops a pixel after it.
  f.Drag({c.right, 300}, {c.left, 300}, false, 3);
  EXPECT_EQ(f.edit().crop_rect(), (platform::Rect{100, 0, 101, 480}));
  EXPECT_TRUE(f.Layers().empty());
}

}  // namespace

namespace {

TEST(ObjectEdit, ObjectsRemovedOutsideTheEditingAreLetGo) {
  Fixture f;
  auto* a = f.Add<rect_object>(10, 10, 50, 50);
  auto* b = f.Add<rect_object>(60, 10, 90, 50);
  f.Drag(f.V(30, 30), f.V(40, 30));  // a move record for a
  f.edit().AddToMultiSelection(b);
  f.project.movie()->objects.remove_object(a);  // freed by someone else
  f.project.movie()->objects.remove_object(b);
  f.edit().Revalidate();
  EXPECT_EQ(f.edit().GetSelectedObject(), nullptr);
  EXPECT_TRUE(f.edit().GetMultiSelection().empty());
  EXPECT_FALSE(f.edit().CanUndo());
}

}  // namespace

namespace {

// The mouse sound dialog and the sheet replace their sound objects through
// the editor: a selected, multi-selected or moved sound lets go of them at
// once, other objects and their records stay.
TEST(ObjectEdit, MouseSoundsAreReplacedThroughTheEditor) {
  Fixture f;
  vistrel& m = *f.project.movie();
  TrackLock(&m.track.record)->points = {{0, 0, 0, TRACK_CLICK, 1500}, {0, 0, 0, TRACK_KEY, 1600}};
  auto* keep = f.Add<rect_object>(10, 10, 50, 50);
  f.Drag(f.V(30, 30), f.V(40, 30));  // a move record for the rectangle
  EditorObjectRemover remover(f.edit());
  ApplyMouseSoundChoice(m, {2, 2, "c.wav", "k.wav"}, remover);
  std::vector<timeline_object*> sounds;
  for (auto& o : m.objects.objects())
    if (o.get() != keep) sounds.push_back(o.get());
  ASSERT_EQ(sounds.size(), 2u);
  f.edit().SelectObject(sounds[0]);
  f.edit().AddToMultiSelection(sounds[1]);
  ApplyMouseSoundChoice(m, {2, 0, "c.wav", ""}, remover);
  EXPECT_EQ(f.edit().GetSelectedObject(), nullptr);
  EXPECT_TRUE(f.edit().GetMultiSelection().empty());
  EXPECT_TRUE(f.edit().CanUndo());  // the rectangle's move
  EXPECT_EQ(m.objects.objects().size(), 2u);

  m.track.click_sound = "c.wav";
  RemakeMouseSounds(m, remover);
  timeline_object* generated = m.objects.objects().back().get();
  f.edit().SelectObject(generated);
  m.track.click_sound.clear();
  RemakeMouseSounds(m, remover);
  EXPECT_EQ(f.edit().GetSelectedObject(), nullptr);
  EXPECT_EQ(m.objects.objects().size(), 2u);
}

}  // namespace
