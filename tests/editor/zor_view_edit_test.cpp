// Editing in the view on the offscreen platform with real mouse events:
// drawing tools, selecting, moving and resizing at several zooms, Undo,
// layers and groups, and copying objects between two projects through the
// clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "editor/ui/editor_pointers.h"
#include "editor/ui/zor_view.h"
#include "editor/zor_project.h"
#include "items/group_object.h"
#include "items/property_dialogs.h"
#include "items/shape_objects.h"
#include "items/text_objects.h"
#include "movie/mouse_track.h"
#include "movie/vistrel.h"
#include "stub_frame.h"
#include "test_support.h"

namespace {

std::unique_ptr<vistrel> PlainMovie(uint32_t start) {
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->canvas_rect = movie->capture_rect = {0, 0, 400, 300};
  movie->canvas_color = 0xFFFFFF;
  movie->start_ms = start;
  movie->end_ms = start + 10000;
  return movie;
}

struct ViewFixture {
  ZorProject project;
  CZorView view{&project};
  explicit ViewFixture(uint32_t start = 1000) {
    view.resize(900, 700);
    view.AttachProject(PlainMovie(start));
    view.SetActive(true);
    view.show();
    QApplication::processEvents();
  }
  QPoint V(int x, int y) const {
    const ViewPoint p = view.PageToView(x, y);
    return {p.x, p.y};
  }
  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers mods) {
    QMouseEvent e(type, QPointF(at), QPointF(view.viewport()->mapToGlobal(at)), button, held, mods);
    QApplication::sendEvent(view.viewport(), &e);
  }
  // Press, move in steps, release; the picture is brought up to date first
  // as a shown window would be.
  void Drag(QPoint from, QPoint to, int steps = 1, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    view.viewport()->grab();
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    for (int i = 1; i <= steps; ++i)
      Send(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton, mods);
    Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
  }
  void Click(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) { Drag(at, at, 1, mods); }
  rect_object* AddRect(int x1, int y1, int x2, int y2) {
    auto* r = new rect_object(1000, 3000);
    r->x1 = x1, r->y1 = y1, r->x2 = x2, r->y2 = y2;
    r->fill_color = make_colour_word(0x0000FF, 255);  // red
    project.movie()->objects.add_object(ObjectPtr(r));
    view.Repaint();
    return r;
  }
  QColor At(QPoint p) { return QColor(view.viewport()->grab().toImage().pixel(p)); }
};

platform::Rect R(const timeline_object* o) { return {o->x1, o->y1, o->x2, o->y2}; }

TEST(ZorViewEdit, EachDrawingToolDrawsOneObjectByMouse) {
  struct Tool {
    void (CZorView::*set)();
    uint8_t type;
  };
  for (const Tool& t : {Tool{&CZorView::SetRectangleTool, OBJ_RECT}, Tool{&CZorView::SetEllipseTool, OBJ_ELLIPSE},
                        Tool{&CZorView::SetLineTool, OBJ_LINE}, Tool{&CZorView::SetTextFieldTool, OBJ_TEXT_FIELD},
                        Tool{&CZorView::SetControlBarTool, OBJ_CONTROL_BAR}}) {
    SCOPED_TRACE(int(t.type));
    ViewFixture f;
    (f.view.*t.set)();
    EXPECT_EQ(f.view.GetMouseMode() >= 10, true);
    f.Drag(f.V(40, 50), f.V(140, 120), 5);
    auto& list = f.project.movie()->objects.objects();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front()->type(), t.type);
    EXPECT_EQ(R(list.front().get()), (platform::Rect{40, 50, 140, 120}));
    EXPECT_EQ(f.view.GetSelectedObject(), list.front().get());
    EXPECT_EQ(f.view.GetMouseMode(), 0);
    EXPECT_TRUE(f.view.IsModified());
  }
}

// While a tool drags its object out, the object is shown where it is
// going to be (it is not in the movie yet); nothing else changes.
TEST(ZorViewEdit, TheObjectBeingDrawnIsShownWhileTheMouseDragsIt) {
  for (void (CZorView::*set)() : {&CZorView::SetRectangleTool, &CZorView::SetEllipseTool, &CZorView::SetLineTool,
                                  &CZorView::SetTextFieldTool}) {
    ViewFixture f;
    (f.view.*set)();
    const QImage before = f.view.viewport()->grab().toImage();
    const QPoint from = f.V(40, 50), to = f.V(140, 120);
    f.Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    f.Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    const QImage during = f.view.viewport()->grab().toImage();
    EXPECT_TRUE(f.project.movie()->objects.objects().empty());
    const QRect where = QRect(from, to).adjusted(-6, -6, 6, 6);
    int changed = 0, outside = 0;
    for (int y = 0; y < during.height(); ++y)
      for (int x = 0; x < during.width(); ++x)
        if (during.pixel(x, y) != before.pixel(x, y)) ++(where.contains(x, y) ? changed : outside);
    EXPECT_GT(changed, 100) << f.view.GetMouseMode();
    EXPECT_EQ(outside, 0) << f.view.GetMouseMode();
    f.Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(f.project.movie()->objects.objects().size(), 1u);
  }
}

// A recorded pointer position: the hand cursor over it, its two segments
// follow the mouse while it is dragged, the clicked point is marked until
// the play-head moves, and the release stores it.
TEST(ZorViewEdit, ATrackPointShowsItsDragAndStaysMarked) {
  ViewFixture f;
  f.view.SetZoom(200);
  vistrel& m = *f.project.movie();
  {
    TrackLock track(&m.track.record);
    track->points.push_back({50, 50, 0, TRACK_MOVE, m.start_ms + 100});
    track->points.push_back({100, 50, 0, TRACK_MOVE, m.start_ms + 150});
    track->points.push_back({150, 50, 0, TRACK_MOVE, m.start_ms + 200});
  }
  m.track.show_pointer = 1;
  f.view.SetShowMouseTrack(true);
  f.view.SetCurrentTime(100);
  f.view.viewport()->grab();
  const QPoint point = f.V(100, 50);
  f.Send(QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::SizeAllCursor);
  f.Send(QEvent::MouseMove, f.V(100, 150), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::ArrowCursor);

  const QImage before = f.view.viewport()->grab().toImage();
  f.Send(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(f.view.GetMouseMode(), MOUSE_TRACK_POINT);
  const QPoint to = f.V(100, 150);
  f.Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  const QImage during = f.view.viewport()->grab().toImage();
  // Halfway along each new segment (from the points before and after to
  // the mouse) the picture is inverted; the point itself has not moved yet.
  for (QPoint end : {f.V(50, 50), f.V(150, 50)}) {
    const QPoint mid = (end + to) / 2;
    int inverted = 0;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const QPoint q = mid + QPoint(dx, dy);
        inverted += QColor(during.pixel(q)).rgb() == (~before.pixel(q) | 0xFF000000u);
      }
    EXPECT_GT(inverted, 0) << mid.x() << "," << mid.y();
  }
  EXPECT_EQ(TrackLock(&m.track.record)->points.front().y, 50);
  f.Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  const track_point* selected = f.project.edit().selected_point();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(std::pair(int(selected->x), int(selected->y)), std::pair(100, 150));
  // Marked by a red disc of radius 5 (the track's own marks have radius 3).
  const QPoint edge = f.V(100, 150) + QPoint(f.view.GetZoom() * 4 / 100, 0);
  EXPECT_EQ(f.At(edge), QColor(255, 0, 0));
  f.view.SetCurrentTime(300);
  EXPECT_EQ(f.project.edit().selected_point(), nullptr);
  EXPECT_NE(f.At(edge), QColor(255, 0, 0));
}

// Properties on a group opens the properties of the child under the mouse.
TEST(ZorViewEdit, PropertiesOfAGroupReachTheChildUnderTheMouse) {
  struct Dialogs : PropertyDialogs {
    int RunRectDlg(RectDlgData& d, platform::WindowHandle) override {
      d.corner_kind = 1;
      return platform::IDOK;
    }
  } dialogs;
  PropertyDialogs* previous = set_property_dialogs(&dialogs);
  ViewFixture f;
  g_active_view = &f.view;
  f.view.SetZoom(150);
  rect_object* a = f.AddRect(20, 20, 60, 60);
  rect_object* b = f.AddRect(100, 20, 140, 60);
  f.Drag(f.V(0, 0), f.V(160, 100), 2);
  f.view.GroupSelection();
  timeline_object* group = f.view.GetSelectedObject();
  ASSERT_NE(dynamic_cast<group_object*>(group), nullptr);
  struct Case {
    QPoint mouse;
    bool edited;
    rect_object* child;
  } cases[] = {{f.V(120, 40), true, b}, {f.V(80, 40), false, nullptr}, {f.V(40, 40), true, a}};
  for (const Case& c : cases) {
    a->corner_kind = b->corner_kind = 0;
    f.Send(QEvent::MouseMove, c.mouse, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(group->edit_properties(0), c.edited);
    EXPECT_EQ(a->corner_kind, c.child == a ? 1 : 0);
    EXPECT_EQ(b->corner_kind, c.child == b ? 1 : 0);
  }
  g_active_view = nullptr;
  EXPECT_FALSE(group->edit_properties(0));  // no view to look in
  set_property_dialogs(previous);
}

// A double click opens the frame's Properties, the right button its menu
// 191, and a right click in the top-left 5 x 5 pixels with the right-hand
// Ctrl and Shift held switches the changed-rectangle outlines.
TEST(ZorViewEdit, DoubleClickContextMenuAndTheHiddenOverlaySwitch) {
  struct Frame : StubFrame {
    int properties = 0;
    std::vector<int> menus;
    void OpenProperties() override { ++properties; }
    void ShowPopupMenu(int resource, int, int) override { menus.push_back(resource); }
  } frame;
  g_main_frame = &frame;
  ViewFixture f;
  const QPoint at = f.V(100, 100);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), QPointF(f.view.viewport()->mapToGlobal(at)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(f.view.viewport(), &dbl);
  EXPECT_EQ(frame.properties, 1);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, f.view.viewport()->mapToGlobal(at));
  QApplication::sendEvent(f.view.viewport(), &menu);
  EXPECT_EQ(frame.menus, std::vector<int>{191});

  auto key = [&](QEvent::Type type, int qt_key, quint32 keysym) {
    QKeyEvent e(type, qt_key, Qt::NoModifier, 0, keysym, 0);
    QApplication::sendEvent(&f.view, &e);
  };
  struct Case {
    bool right_ctrl, right_shift;
    QPoint at;
    bool switches;
  } cases[] = {{true, true, {2, 3}, true},  {true, true, {2, 3}, true},   {true, false, {2, 3}, false},
               {false, true, {2, 3}, false}, {true, true, {6, 2}, false}};
  for (const Case& c : cases) {
    if (c.right_ctrl) key(QEvent::KeyPress, Qt::Key_Control, 0xffe4);
    if (c.right_shift) key(QEvent::KeyPress, Qt::Key_Shift, 0xffe2);
    const bool before = f.view.debug_overlay();
    f.Send(QEvent::MouseButtonPress, c.at, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    f.Send(QEvent::MouseButtonRelease, c.at, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(f.view.debug_overlay() != before, c.switches) << c.at.x() << "," << c.at.y();
    if (c.right_ctrl) key(QEvent::KeyRelease, Qt::Key_Control, 0xffe4);
    if (c.right_shift) key(QEvent::KeyRelease, Qt::Key_Shift, 0xffe2);
  }
  g_main_frame = nullptr;
}

TEST(ZorViewEdit, MoveResizeAndUndoAtEachZoom) {
  for (int zoom : {50, 100, 150, 200}) {
    SCOPED_TRACE(zoom);
    ViewFixture f;
    f.view.SetZoom(zoom);
    rect_object* r = f.AddRect(100, 100, 180, 160);
    // Drawn red where it is.
    EXPECT_EQ(f.At(f.V(140, 130)), QColor(255, 0, 0));
    // Moved by 30 slow steps of one pixel.
    const QPoint p = f.V(140, 130);
    f.Drag(p, p + QPoint(30, -30), 30);
    const int d = 30 * 100 / zoom;
    EXPECT_EQ(R(r), (platform::Rect{100 + d, 100 - d, 180 + d, 160 - d}));
    EXPECT_EQ(f.At(f.V(140 + d, 130 - d)), QColor(255, 0, 0));
    // The bottom-right handle drags that corner.
    const ViewGeometry g = f.view.Geometry();
    const auto squares = timeline_object::handle_squares(r->view_rect(g.OriginX(), g.OriginY(), g.zoom));
    const QPoint handle(squares[3].left + 3, squares[3].top + 3);
    f.Drag(handle, handle + QPoint(20, 10), 3);
    const ViewPoint corner = f.view.ViewToPage(handle.x() + 20, handle.y() + 10);
    EXPECT_EQ(r->x2, corner.x);
    EXPECT_EQ(r->y2, corner.y);
    // Undo takes back the move only, to the exact place.
    f.view.Undo();
    EXPECT_EQ(r->x1, 100);
    EXPECT_EQ(r->y1, 100);
    EXPECT_FALSE(f.view.CanUndo());
  }
}

TEST(ZorViewEdit, CtrlClickBandMultiMoveDeleteAndUndo) {
  ViewFixture f;
  f.view.SetZoom(150);
  rect_object* a = f.AddRect(20, 20, 60, 60);
  rect_object* b = f.AddRect(100, 20, 140, 60);
  rect_object* c = f.AddRect(250, 200, 300, 250);
  f.Click(f.V(40, 40));
  EXPECT_EQ(f.view.GetSelectedObject(), a);
  f.Click(f.V(120, 40), Qt::ControlModifier);
  EXPECT_EQ(f.view.GetMultiSelection(), (std::vector<timeline_object*>{a, b}));
  // Both move together; one Undo puts both back.
  const QPoint in = f.V(40, 40);
  f.Drag(in, in + QPoint(15, 15), 15);
  EXPECT_EQ(a->x1, 30);
  EXPECT_EQ(b->x1, 110);
  f.view.Undo();
  EXPECT_EQ(a->x1, 20);
  EXPECT_EQ(b->x1, 100);
  // A band around c alone selects it singly.
  f.Drag(f.V(240, 190), f.V(310, 260), 4);
  EXPECT_EQ(f.view.GetSelectedObject(), c);
  EXPECT_TRUE(f.view.GetMultiSelection().empty());
  // Deleted and brought back on top.
  f.view.DeleteSelection(true);
  EXPECT_EQ(f.project.movie()->objects.objects().size(), 2u);
  f.view.Undo();
  EXPECT_EQ(f.project.movie()->objects.objects().front().get(), c);
  EXPECT_EQ(R(c), (platform::Rect{250, 200, 300, 250}));
}

TEST(ZorViewEdit, LayersGroupAndUngroup) {
  ViewFixture f;
  rect_object* a = f.AddRect(20, 20, 60, 60);
  rect_object* b = f.AddRect(40, 40, 80, 80);  // on top of a
  f.Click(f.V(50, 50));
  EXPECT_EQ(f.view.GetSelectedObject(), b);
  f.view.MoveSelectedDown();
  f.Click(f.V(50, 50));
  EXPECT_EQ(f.view.GetSelectedObject(), a);  // a is on top now
  f.Drag(f.V(0, 0), f.V(100, 100), 2);
  ASSERT_EQ(f.view.GetMultiSelection().size(), 2u);
  f.view.GroupSelection();
  auto* group = dynamic_cast<group_object*>(f.view.GetSelectedObject());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(f.project.movie()->objects.objects().size(), 1u);
  f.view.UngroupSelection();
  EXPECT_EQ(f.project.movie()->objects.objects().size(), 2u);
  EXPECT_EQ(f.view.GetSelectedObject(), a);
}

TEST(ZorViewEdit, ObjectsCrossBetweenProjectsByTheClipboard) {
  ViewFixture from(1000), to(70000);
  QApplication::clipboard()->clear();
  EXPECT_FALSE(to.view.CanPaste());
  rect_object* a = from.AddRect(20, 20, 60, 60);
  from.Click(from.V(40, 40));
  from.view.CopySelection();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat("application/x-orvanto-foformat"));
  EXPECT_EQ(data->data("application/x-orvanto-foformat").size(), 8 + 1 + 53 + 8);  // rectangle: corner kind, radius
  ASSERT_TRUE(to.view.CanPaste());
  to.view.Paste();
  auto& list = to.project.movie()->objects.objects();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(R(list.front().get()), (platform::Rect{30, 30, 70, 70}));
  EXPECT_EQ(list.front()->end_ms - list.front()->start_ms, 100u);
  EXPECT_EQ(to.At(to.V(50, 50)), QColor(255, 0, 0));
  // Cut leaves the source without it; Undo brings it back.
  from.view.CutSelection();
  EXPECT_TRUE(from.project.movie()->objects.objects().empty());
  from.view.Undo();
  EXPECT_EQ(from.project.movie()->objects.objects().front().get(), a);
  // With nothing selected, Copy puts the picture of the frame there, with
  // the objects, and leaves the view's own picture as it was.
  from.project.edit().SelectObject(nullptr);
  from.view.CopyFrameToClipboard();
  const QImage shot = QApplication::clipboard()->image();
  ASSERT_EQ(shot.size(), QSize(400, 300));
  EXPECT_EQ(QColor(shot.pixel(40, 40)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(200, 200)), QColor(255, 255, 255));
}

// The note and text box dialogs: what they were given, and what the author
// did there.
struct PasteDialogs : PropertyDialogs {
  int answer = platform::IDOK;
  bool empty_it = false;
  std::string given;
  int Run(std::string& text) {
    given = text;
    if (empty_it) text.clear();
    return answer;
  }
  int RunNoteDlg(NoteDlgData& d, platform::WindowHandle) override { return Run(d.text); }
  int RunTextDlg(TextDlgData& d, platform::WindowHandle) override { return Run(d.text); }
};

TEST(ZorViewEdit, TextOnTheClipboardIsPastedAsANoteOrATextBoxPlacedByAClick) {
  struct Row {
    int target_answer;  // "Paste text to:"
    int32_t choice;
    int object_answer;  // the note or text box dialog
    bool empty_it;
    int mode;           // 0: nothing waits to be placed
    uint8_t type;
  } rows[] = {
      {platform::IDOK, 1, platform::IDOK, false, TOOL_PLACE_NOTE, OBJ_NOTE},
      {platform::IDOK, 0, platform::IDOK, false, TOOL_PLACE_TEXT, OBJ_TEXT},
      {platform::IDCANCEL, 1, platform::IDOK, false, 0, 0},
      {platform::IDOK, -1, platform::IDOK, false, 0, 0},  // neither chosen
      {platform::IDOK, 1, platform::IDCANCEL, false, 0, 0},
      {platform::IDOK, 0, platform::IDOK, true, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.choice << " " << r.object_answer << " " << r.empty_it);
    ViewFixture f;
    PasteDialogs dialogs;
    dialogs.answer = r.object_answer;
    dialogs.empty_it = r.empty_it;
    PropertyDialogs* previous = set_property_dialogs(&dialogs);
    f.project.SetCurrentTime(2000);
    QApplication::clipboard()->setText(QStringLiteral("First line\nSecond \u00e4"));
    EXPECT_TRUE(f.view.CanPaste());
    int asked = 0;
    f.view.ask_paste_target = [&](int32_t& choice) {
      ++asked;
      choice = r.choice;
      return r.target_answer;
    };
    f.view.Paste();
    set_property_dialogs(previous);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.view.GetMouseMode(), r.mode);
    EXPECT_TRUE(f.project.movie()->objects.objects().empty());
    timeline_object* pending = f.project.edit().pending();
    if (r.mode == 0) {
      EXPECT_EQ(pending, nullptr);
      continue;
    }
    // The dialog showed the clipboard's text, its lines kept apart as the
    // objects keep them.
    EXPECT_EQ(dialogs.given, "First line\r\nSecond \xc3\xa4");
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->type(), r.type);
    EXPECT_EQ(pending->start_ms, 3000u);
    EXPECT_EQ(pending->end_ms, 4000u);
    // The next press puts it on the page, dragged out to its size.
    f.Drag(f.V(100, 80), f.V(260, 150), 4);
    auto& list = f.project.movie()->objects.objects();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front()->type(), r.type);
    EXPECT_EQ(R(list.front().get()), (platform::Rect{100, 80, 260, 150}));
    EXPECT_EQ(f.view.GetMouseMode(), 0);
  }
  QApplication::clipboard()->clear();
  ViewFixture f;
  EXPECT_FALSE(f.view.CanPaste());
}

TEST(ZorViewEdit, TheWheelScrollsTheActiveViewAndSidewaysWithCtrl) {
  ViewFixture f;
  f.view.SetZoom(400);
  auto wheel = [&](Qt::KeyboardModifiers mods) {
    QWheelEvent e(QPointF(50, 50), QPointF(f.view.viewport()->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, -120),
                  Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.view.viewport(), &e);
  };
  wheel(Qt::NoModifier);
  EXPECT_EQ(f.view.verticalScrollBar()->value(), 120);
  EXPECT_EQ(f.view.horizontalScrollBar()->value(), 0);
  wheel(Qt::ControlModifier);
  EXPECT_EQ(f.view.horizontalScrollBar()->value(), 120);
  f.view.SetActive(false);
  wheel(Qt::NoModifier);
  EXPECT_EQ(f.view.verticalScrollBar()->value(), 120);
}

}  // namespace

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// The frame saved as a BMP reads back, through ImageMagick, as the picture
// the view makes of the frame; an odd width makes its rows padded.
TEST(ZorViewEdit, TheSavedFrameIsA24BitBmpOfTheFramePicture) {
  ZorProject project;
  CZorView view{&project};
  auto movie = PlainMovie(1000);
  movie->canvas_rect = movie->capture_rect = {0, 0, 401, 300};
  view.AttachProject(std::move(movie));
  auto* r = new rect_object(1000, 3000);
  r->x1 = 10, r->y1 = 20, r->x2 = 60, r->y2 = 90;
  r->fill_color = make_colour_word(0x00FF00, 255);  // green
  project.movie()->objects.add_object(ObjectPtr(r));
  testsupport::TempDir dir;
  const std::filesystem::path bmp = dir / "frame.bmp";
  ASSERT_EQ(view.SaveFrameImage(bmp.string()), 1);
  testsupport::keep_artefact(bmp, "editor_saved_frame.bmp");
  std::ifstream in(bmp, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint32_t stride = 1204;  // 401 * 3 rounded up to four bytes
  ASSERT_EQ(b.size(), 54u + stride * 300);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), b.size());
  EXPECT_EQ(Le32(b, 6), 0u);
  EXPECT_EQ(Le32(b, 10), 54u);
  EXPECT_EQ(Le32(b, 14), 40u);
  EXPECT_EQ(Le32(b, 18), 401u);
  EXPECT_EQ(Le32(b, 22), 300u);  // bottom-up
  EXPECT_EQ(b[26] | b[27] << 8, 1);
  EXPECT_EQ(b[28] | b[29] << 8, 24);
  EXPECT_EQ(Le32(b, 30), 0u);  // BI_RGB
  // ImageMagick's reading, against the view's own picture.
  const std::filesystem::path ppm = dir / "frame.ppm";
  const std::string cmd = "convert '" + bmp.string() + "' '" + ppm.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  QImage theirs(QString::fromStdString(ppm.string()));
  ASSERT_FALSE(theirs.isNull());
  const QImage ours = view.FramePicture().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(theirs.convertToFormat(QImage::Format_RGB32), ours);
  EXPECT_EQ(QColor(ours.pixel(30, 50)), QColor(0, 255, 0));
  // The recorded picture stays without the objects.
  const FrameComposer& screen = project.screen();
  EXPECT_EQ(screen.pixels()[50 * screen.width() + 30] & 0xFFFFFF, 0xFFFFFFu);
  // A file that cannot be written, and no movie: 0.
  EXPECT_EQ(view.SaveFrameImage((dir / "no" / "such" / "frame.bmp").string()), 0);
  ZorProject empty;
  CZorView none{&empty};
  EXPECT_EQ(none.SaveFrameImage((dir / "x.bmp").string()), 0);
}

}  // namespace
