// The editing view on Qt's offscreen platform: it shows the page of the
// project it is given and reports changes of the modified flag upwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "editor/ruler_layout.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/ruler_wnd.h"
#include "editor/ui/zor_view.h"
#include "editor/zor_project.h"
#include "frame_check_gate.h"
#include "imaging/bitmap.h"
#include "items/shape_objects.h"
#include "items/text_objects.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"
#include "stub_frame.h"
#include "test_support.h"

namespace {

const QRgb kWorkspace = qRgb(0xAB, 0xAB, 0xAB);

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = new QApplication(argc_, argv_);
  }
  void TearDown() override { delete app_; }

 private:
  int argc_ = 1;
  char name_[16] = "editor_ui_tests";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};
const auto* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class MarkCounter final : public StubFrame {
 public:
  std::vector<bool> marks;
  void SetModifiedMark(bool modified) override { marks.push_back(modified); }
};

// A 64 x 48 capture at the top left of a 100 x 80 canvas: the frame red,
// the canvas blue.
// A recorded frame of one colour (0xRRGGBB) over a rectangle.
void AddFrame(vistrel& movie, uint32_t time_ms, platform::Rect r, uint32_t rgb) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  Owned<ImageSurface> picture(surface_create(w, h, 32, 0xFF0000, 0xFF00, 0xFF));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = picture->row(y) + x * 4;
      px[0] = uint8_t(rgb), px[1] = uint8_t(rgb >> 8), px[2] = uint8_t(rgb >> 16), px[3] = 0;
    }
  uint32_t length = 0;
  EncodedFrame* encoded = lossless_encode(picture.get(), &length, kMethodLzo);
  auto frame = std::make_unique<rect_item>();
  frame->time_ms = time_ms;
  frame->rects[0] = r;
  frame->entry_kind[0] = ENTRY_ENCODED;
  frame->set_image(0, encoded, length);
  frame->count = 1;
  FrameLock(&movie.frame_lists)->frames.push_back(std::move(frame));
}

std::unique_ptr<vistrel> Movie() {
  auto movie = std::make_unique<vistrel>();
  movie->init();
  movie->capture_rect = {0, 0, 64, 48};
  movie->canvas_rect = {0, 0, 100, 80};
  movie->canvas_color = 0xFF0000;  // COLORREF blue
  movie->start_ms = 1000;
  movie->end_ms = 2000;
  Owned<ImageSurface> picture(surface_create(64, 48, 32, 0xFF0000, 0xFF00, 0xFF));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* px = picture->row(y) + x * 4;
      px[0] = 0, px[1] = 0, px[2] = 255, px[3] = 0;
    }
  uint32_t length = 0;
  EncodedFrame* encoded = lossless_encode(picture.get(), &length, kMethodLzo);
  auto frame = std::make_unique<rect_item>();
  frame->time_ms = 1000;
  frame->rects[0] = {0, 0, 64, 48};
  frame->entry_kind[0] = ENTRY_ENCODED;
  frame->set_image(0, encoded, length);
  frame->count = 1;
  FrameLock(&movie->frame_lists)->frames.push_back(std::move(frame));
  return movie;
}

TEST(ZorView, ShowsThePageWithTheRecordedScreen) {
  ZorProject project;
  CZorView view(&project);
  view.resize(240, 200);
  ASSERT_EQ(view.AttachProject(Movie()), 1);
  EXPECT_TRUE(view.IsActive());
  EXPECT_TRUE(view.IsReadyToPlay());
  QImage shot = view.viewport()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(16 + 10, 16 + 10)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(16 + 90, 16 + 70)), QColor(0, 0, 255));
  EXPECT_EQ(shot.pixel(5, 5), kWorkspace);
  EXPECT_EQ(shot.pixel(16 + 110, 16 + 10), kWorkspace);
  // At 200 % the canvas reaches twice as far.
  view.SetZoom(200);
  shot = view.viewport()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(16 + 120, 16 + 90)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(16 + 190, 16 + 150)), QColor(0, 0, 255));
  // Detached, the view shows only the workspace.
  std::unique_ptr<vistrel> back = view.DetachProject();
  ASSERT_NE(back, nullptr);
  shot = view.viewport()->grab().toImage();
  EXPECT_EQ(shot.pixel(16 + 10, 16 + 10), kWorkspace);
}

// The play-head shows the recorded frames by the rule every export follows:
// the first one from the start, later ones from their own time, none from
// before the start, none switched off.
TEST(ZorView, ThePlayHeadShowsTheFramesTheExportsShow) {
  auto movie = Movie();  // red at 1000, the start
  FrameLock(&movie->frame_lists)->frames.front()->time_ms = 1200;
  AddFrame(*movie, 1500, {0, 0, 10, 10}, 0x00FF00);
  AddFrame(*movie, 900, {10, 0, 20, 10}, 0x0000FF);   // before the start
  AddFrame(*movie, 1600, {20, 0, 30, 10}, 0xFFFF00);  // switched off
  {
    FrameLock lists(&movie->frame_lists);
    rect_item& off = *lists->frames.back();
    off.disabled_count = off.count;
    off.count = 0;
  }
  ZorProject project;
  CZorView view(&project);
  view.resize(240, 200);
  ASSERT_EQ(view.AttachProject(std::move(movie)), 1);
  auto at = [&](uint32_t ms, int x) {
    view.SetCurrentTime(ms);
    return QColor(view.viewport()->grab().toImage().pixel(16 + x, 16 + 5));
  };
  EXPECT_EQ(at(0, 5), QColor(255, 0, 0)) << "the first frame before its own time";
  EXPECT_EQ(at(499, 5), QColor(255, 0, 0));
  EXPECT_EQ(at(500, 5), QColor(0, 255, 0));
  EXPECT_EQ(at(900, 15), QColor(255, 0, 0)) << "a frame from before the start";
  EXPECT_EQ(at(900, 25), QColor(255, 0, 0)) << "a switched-off frame";
  // Switched off and on again from outside the view: the next picture follows.
  {
    FrameLock lists(&view.GetMovie()->frame_lists);
    (*std::next(lists->frames.begin()))->switch_off();  // the green one
    lists->frames.back()->switch_on();
  }
  view.Repaint();
  EXPECT_EQ(at(900, 5), QColor(255, 0, 0)) << "switched off";
  EXPECT_EQ(at(900, 25), QColor(255, 255, 0)) << "switched on";
}

// An opened project shows its first picture while its later frames are
// still being checked, and the whole movie once the check ends.
TEST(ZorView, AnOpenedProjectShowsItsFirstPictureBeforeTheCheckEnds) {
  testsupport::TempDir dir;
  auto written = Movie();  // red from the start
  AddFrame(*written, 1500, {0, 0, 10, 10}, 0x00FF00);
  written->name = "opening";
  written->folder = dir.path().string();
  ASSERT_EQ(written->save(), 1);

  ZorProject project;
  CZorView view(&project);
  view.resize(240, 200);
  testsupport::HeldFrameChecks held;  // let go before the project and its movie
  auto movie = std::make_unique<vistrel>();
  ASSERT_EQ(movie->load(written->project_path()), 1);
  ASSERT_EQ(view.AttachProject(std::move(movie)), 1);
  ASSERT_TRUE(project.OpeningPending());
  QImage shot = view.viewport()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(16 + 10, 16 + 10)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(shot.pixel(16 + 90, 16 + 70)), QColor(0, 0, 255));
  EXPECT_TRUE(project.OpeningPending()) << "nothing waits for the check before the event loop runs";

  held.Open();
  for (int i = 0; i < 100 && project.OpeningPending(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(project.OpeningPending());
  EXPECT_EQ(project.screen().frame_count(), 2);
  view.SetCurrentTime(600);
  shot = view.viewport()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(16 + 5, 16 + 5)), QColor(0, 255, 0));
  EXPECT_EQ(QColor(shot.pixel(16 + 30, 16 + 30)), QColor(255, 0, 0));
}

TEST(ZorView, AChangeOfTheModifiedFlagReachesTheFrameOnce) {
  MarkCounter frame;
  g_main_frame = &frame;
  ZorProject project;
  CZorView view(&project);
  view.AttachProject(Movie());
  EXPECT_EQ(view.SetModified(1), 0);
  EXPECT_EQ(view.SetModified(1), 1);
  EXPECT_TRUE(view.IsModified());
  EXPECT_EQ(view.SetModified(0), 1);
  EXPECT_EQ(frame.marks, (std::vector<bool>{true, false}));
  // A movie attached afresh is not modified.
  view.SetModified(1);
  view.AttachProject(Movie());
  EXPECT_FALSE(view.IsModified());
  g_main_frame = nullptr;
}

TEST(ZorView, ForgetsBeingTheActiveViewWhenDestroyed) {
  ZorProject project;
  auto view = std::make_unique<CZorView>(&project);
  g_active_view = view.get();
  view.reset();
  EXPECT_EQ(g_active_view, nullptr);
}

// Page points go to view pixels and back within what the zoom's
// truncation loses, at any zoom, scrolled, with the capture at a negative
// origin inside a larger canvas, and with the bar above the picture.
TEST(ZorView, PagePointsMapToViewPixelsAndBack) {
  for (int kind : {0, 1, 3, 7}) {
    auto movie = Movie();
    movie->capture_rect = {-1920, 0, -1120, 600};
    movie->canvas_rect = {-1950, -20, -1100, 630};
    movie->control_bar_kind = uint8_t(kind);
    movie->control_bar_on_top = 1;
    ZorProject project;
    CZorView view(&project);
    view.resize(300, 200);
    ASSERT_EQ(view.AttachProject(std::move(movie)), 1);
    for (int zoom : {1, 33, 100, 150, 999}) {
      view.SetZoom(zoom);
      ASSERT_EQ(view.GetZoom(), zoom);
      for (QPoint scroll : {QPoint(0, 0), QPoint(37, 91)}) {
        view.horizontalScrollBar()->setValue(scroll.x());
        view.verticalScrollBar()->setValue(scroll.y());
        const int slack = 2 * 100 / zoom + 1;
        for (QPoint page : {QPoint(-1920, 0), QPoint(-1500, 333), QPoint(-1121, 599)}) {
          const ViewPoint v = view.PageToView(page.x(), page.y());
          const ViewPoint back = view.ViewToPage(v.x, v.y);
          EXPECT_LE(std::abs(back.x - page.x()), slack) << "kind " << kind << " zoom " << zoom;
          EXPECT_LE(std::abs(back.y - page.y()), slack) << "kind " << kind << " zoom " << zoom;
        }
      }
    }
    // At 100 % unscrolled the capture's corner lies 30 and 20 pixels into
    // the page, below the bar when there is one.
    view.SetZoom(100);
    view.horizontalScrollBar()->setValue(0);
    view.verticalScrollBar()->setValue(0);
    const int bar = kind >= 1 && kind <= 3 ? 23 : 0;
    EXPECT_EQ(view.PageToView(-1920, 0), (ViewPoint{16 + 30, 16 + 20 + bar})) << kind;
    EXPECT_EQ(view.ViewToPage(16 + 30, 16 + 20 + bar), (ViewPoint{-1920, 0})) << kind;
  }
}

TEST(ZorView, ZoomStaysWithinItsLimitsAndKeepsTheScrollRange) {
  auto movie = Movie();
  movie->canvas_rect = {0, 0, 4000, 80};
  ZorProject project;
  CZorView view(&project);
  view.resize(300, 200);
  view.SetZoom(200);  // no movie yet: ignored
  EXPECT_EQ(view.GetZoom(), 100);
  ASSERT_EQ(view.AttachProject(std::move(movie)), 1);
  view.SetZoom(225);
  const int range = view.horizontalScrollBar()->maximum();
  EXPECT_EQ(range, 9000 + 32 - view.viewport()->width());
  for (int refused : {0, 1000, 226}) {
    view.SetZoom(refused);
    EXPECT_EQ(view.GetZoom(), 225) << refused;
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), range) << refused;
  }
  view.SetZoom(1);
  EXPECT_EQ(view.GetZoom(), 1);
}

QColor At(CZorView& view, int x, int y) { return QColor(view.viewport()->grab().toImage().pixel(x, y)); }

// A 64 x 48 capture on a 100 x 80 canvas at 100 %: the page from 16, 16 to
// 116, 96 (no bar), its shadow beyond, the canvas colour beside the frame,
// an object over the frame while it is shown, the pointer at its event.
TEST(ZorView, PageShadowMarginObjectsAndPointer) {
  auto movie = Movie();
  movie->control_bar_kind = 0;
  auto box = ObjectPtr(new rect_object(1000, 1500));
  box->x1 = 10, box->y1 = 10, box->x2 = 30, box->y2 = 20;
  box->fill_color = make_colour_word(0x00FF00, 255);  // green
  box->line_color = make_colour_word(0x00FF00, 255);
  movie->objects.add_object(std::move(box));
  {
    TrackLock track(&movie->track.record);
    track->points.push_back(track_point{50, 40, 0, TRACK_MOVE, 1000});
    track->points.push_back(track_point{80, 30, 0, TRACK_MOVE, 1100});  // over the canvas margin
    // An 8 x 8 cursor, black all over: its mask (upper half) and colour
    // (lower half) all 0; hot spot at its corner.
    track->cursors[0].image = make_bitmap(8, 16, 24);
    track->cursors[0].hot_x = track->cursors[0].hot_y = 0;
  }
  movie->track.show_pointer = 1;
  ZorProject project;
  CZorView view(&project);
  view.resize(240, 200);
  ASSERT_EQ(view.AttachProject(std::move(movie)), 1);
  EXPECT_TRUE(view.GetShowMouseTrack()) << "as the movie's track has it";
  // The marks: a red dot at each point within 125 ms of the event in force.
  EXPECT_EQ(At(view, 16 + 80, 16 + 30), QColor(255, 0, 0));
  // Switched off, the pointer and its marks go, and the movie keeps it.
  view.SetShowMouseTrack(false);
  EXPECT_EQ(view.GetMovie()->track.show_pointer, 0);
  EXPECT_TRUE(view.IsModified());
  EXPECT_EQ(At(view, 16 + 51, 16 + 42), QColor(255, 0, 0));
  EXPECT_EQ(At(view, 16 + 20, 16 + 15), QColor(0, 255, 0)) << "the object";
  EXPECT_EQ(At(view, 16 + 40, 16 + 15), QColor(255, 0, 0)) << "the frame";
  EXPECT_EQ(At(view, 16 + 80, 16 + 30), QColor(0, 0, 255)) << "the canvas margin";
  // The shadow: lines of the workspace colour at 30, 42, 54, 66, 78 %.
  for (int i = 0; i < 5; ++i) {
    const int v = 0xAB * (30 + 12 * i) / 100;
    EXPECT_EQ(At(view, 116 + i, 60), QColor(v, v, v)) << i;
    EXPECT_EQ(At(view, 60, 96 + i), QColor(v, v, v)) << i;
  }
  EXPECT_EQ(At(view, 116 + 2, 16 + 2), QColor(0xAB, 0xAB, 0xAB)) << "the shadow starts 5 pixels down";
  EXPECT_EQ(At(view, 130, 60), QColor(0xAB, 0xAB, 0xAB));
  // Switched on again: the pointer at 50, 40 and the marks.
  view.SetShowMouseTrack(true);
  EXPECT_EQ(view.GetMovie()->track.show_pointer, 1);
  const QImage with = view.viewport()->grab().toImage();
  EXPECT_EQ(QColor(with.pixel(16 + 51, 16 + 42)), QColor(0, 0, 0));
  EXPECT_EQ(QColor(with.pixel(16 + 58, 16 + 42)), QColor(255, 0, 0));
  EXPECT_EQ(At(view, 16 + 80, 16 + 30), QColor(255, 0, 0));
  view.SetShowMouseTrack(false);
  EXPECT_EQ(At(view, 16 + 51, 16 + 42), QColor(255, 0, 0));
  // After its end the object is gone; at 200 % it covers twice as much.
  view.SetCurrentTime(600);
  EXPECT_EQ(At(view, 16 + 20, 16 + 15), QColor(255, 0, 0));
  view.SetCurrentTime(0);
  view.SetZoom(200);
  EXPECT_EQ(At(view, 16 + 40, 16 + 30), QColor(0, 255, 0));
  EXPECT_EQ(At(view, 16 + 70, 16 + 30), QColor(255, 0, 0));
  EXPECT_EQ(view.DrawnObjects().size(), 1u);
  // The changed rectangles of the frame in force, outlined in magenta.
  view.SetZoom(100);
  view.SetDebugOverlay(true);
  EXPECT_EQ(At(view, 16 + 40, 16), QColor(255, 0, 255));
  EXPECT_EQ(At(view, 16 + 63, 16 + 40), QColor(255, 0, 255));
  EXPECT_EQ(At(view, 16 + 40, 16 + 2), QColor(255, 0, 0));
  // A movie attached again (after a crop or a merge) starts without the
  // outlines.
  view.AttachProject(view.DetachProject());
  view.SetCurrentTime(0);
  EXPECT_FALSE(view.debug_overlay());
  EXPECT_EQ(At(view, 16 + 40, 16), QColor(255, 0, 0));
}

// The loading screen shows its own objects only: a note of the movie that
// was selected when the loading screen was opened, or that is selected
// there through its timeline row, leaves no outline or handles on it, and
// the selection is let go of on the way in.
TEST(ZorView, TheLoadingScreenShowsNoHandlesOfTheMoviesObjects) {
  auto make = [] {
    auto movie = Movie();
    movie->control_bar_kind = 0;
    movie->has_loading_screen = 1;
    movie->loading.fill_color = make_colour_word(0x00FF00, 255);  // green
    auto note = ObjectPtr(new note_object(1000, 2000));
    note->x1 = 20, note->y1 = 20, note->x2 = 60, note->y2 = 50;
    static_cast<note_object&>(*note).text = "Hello";
    movie->objects.add_object(std::move(note));
    return movie;
  };
  ZorProject plain_project, project;
  CZorView plain(&plain_project), view(&project);
  for (CZorView* v : {&plain, &view}) {
    v->resize(240, 200);
    ASSERT_EQ(v->AttachProject(make()), 1);
  }
  timeline_object* note = project.movie()->objects.objects().front().get();
  project.edit().SelectObject(note);
  const QImage selected = view.viewport()->grab().toImage();
  ASSERT_NE(selected, plain.viewport()->grab().toImage()) << "the handles show in the movie";
  plain.SetViewMode(1);
  const QImage loading_screen = plain.viewport()->grab().toImage();
  EXPECT_EQ(QColor(loading_screen.pixel(16 + 40, 16 + 35)), QColor(0, 255, 0)) << "the loading screen's own fill";

  view.SetViewMode(1);
  EXPECT_EQ(project.edit().GetSelectedObject(), nullptr);
  QImage shown = view.viewport()->grab().toImage();
  const testsupport::TempDir dir;
  shown.save(QString::fromStdString((dir / "loading-screen.png").string()));
  testsupport::keep_artefact(dir / "loading-screen.png", "loading-screen-after-selected-note.png");
  EXPECT_EQ(shown, loading_screen) << "something of the movie's note shows on the loading screen";
  // Selected from its timeline row while the loading screen is shown.
  project.edit().SelectObject(note);
  EXPECT_EQ(view.viewport()->grab().toImage(), loading_screen);
  // Back in the movie, the note can be selected and shows its handles again.
  view.SetViewMode(0);
  project.edit().SelectObject(nullptr);
  project.edit().SelectObject(note);
  EXPECT_EQ(view.viewport()->grab().toImage(), selected);
}

// A project whose pointer track runs far out of the view and back (as it
// came from a user): at the second event the line runs from the first
// point down out of the view and from below the view up to the third; both
// segments show as far as they are in the view, and nothing joins the
// third point to where the first segment left the view.
TEST(ZorView, APointerTrackLeavingTheViewKeepsItsSegments) {
  auto movie = std::make_unique<vistrel>();
  ASSERT_EQ(movie->load(testsupport::source_dir() / "tests/data/view-track-leaves-view.mvq"), 1);
  movie->wait_frames_checked();
  ZorProject project;
  CZorView view(&project);
  view.resize(800, 600);
  ASSERT_EQ(view.AttachProject(std::move(movie)), 1);
  view.SetCurrentTime(100);
  const QImage shot = view.viewport()->grab().toImage();
  const testsupport::TempDir dir;
  shot.save(QString::fromStdString((dir / "track.png").string()));
  testsupport::keep_artefact(dir / "track.png", "pointer-track-leaving-the-view.png");
  const ViewPoint a = view.PageToView(100, 100), b = view.PageToView(300, 3000), c = view.PageToView(500, 300);
  ASSERT_GT(b.y, shot.height() + 100) << "the second point lies far below the view";
  // The line is drawn in the track's colour word 0x0000FFFF, one pixel
  // wide and anti-aliased: red over the blue picture, the grey workspace and
  // the control bar (where red and green are otherwise equal).
  auto line_at = [&](double x, double y) {
    for (int dx = -1; dx <= 1; ++dx) {
      const QColor q(shot.pixel(int(std::lround(x)) + dx, int(std::lround(y))));
      if (q.red() - q.green() > 60) return true;
    }
    return false;
  };
  auto along = [](ViewPoint p, ViewPoint q, double y) {
    return p.x + (q.x - p.x) * (y - p.y) / double(q.y - p.y);
  };
  const int bottom = shot.height() - 1;
  // Where the first segment leaves the view.
  const double out_x = along(a, b, bottom);
  for (double y = a.y + 10; y < bottom - 5; y += 25) EXPECT_TRUE(line_at(along(a, b, y), y)) << "first segment at " << y;
  for (double y = c.y + 10; y < bottom - 5; y += 25) EXPECT_TRUE(line_at(along(c, b, y), y)) << "second segment at " << y;
  // No line from the third point to where the first left the view.
  const ViewPoint out{int(out_x), bottom};
  for (double y = c.y + 15; y < bottom - 15; y += 25)
    EXPECT_FALSE(line_at(along(c, out, y), y)) << "a false segment at y " << y;
}

TEST(ZorView, TheControlBarSitsBelowTheCanvasOrAboveThePicture) {
  for (bool top : {false, true}) {
    auto movie = Movie();
    movie->control_bar_kind = 2;
    movie->control_bar_on_top = top;
    ZorProject project;
    CZorView view(&project);
    view.resize(240, 200);
    ASSERT_EQ(view.AttachProject(std::move(movie)), 1);
    const int bar_y = top ? 16 + 10 : 16 + 80 + 10;
    const QColor bar = At(view, 16 + 90, bar_y);
    EXPECT_NE(bar, QColor(0, 0, 255));
    EXPECT_NE(bar, QColor(0xAB, 0xAB, 0xAB));
    // The picture moves down by the bar when it is on top.
    EXPECT_EQ(At(view, 16 + 5, 16 + (top ? 23 : 0) + 2), QColor(255, 0, 0)) << top;
  }
}

TEST(RulerLayout, LinesTicksAndNumbersFromTheScrollOrigin) {
  RulerLayout at0 = LayoutRuler(true, 0, 450, 16);
  ASSERT_FALSE(at0.numbers.empty());
  EXPECT_EQ(at0.numbers.front().value, -100);
  EXPECT_EQ(at0.numbers.back().value, 500);
  const auto tick = std::find_if(at0.ticks.begin(), at0.ticks.end(), [](const RulerMark& m) { return m.pos == 250; });
  ASSERT_NE(tick, at0.ticks.end());
  EXPECT_EQ(tick->from, 8) << "the tick at 250 is half height";
  EXPECT_EQ(std::find_if(at0.ticks.begin(), at0.ticks.end(), [](const RulerMark& m) { return m.pos == 260; })->from,
            12);
  RulerLayout scrolled = LayoutRuler(true, 1234, 450, 16);
  EXPECT_EQ(scrolled.lines.front().pos, -134);
  EXPECT_EQ(scrolled.numbers.front().value, 1100);
  EXPECT_EQ(scrolled.numbers[1].pos, -34);
  EXPECT_EQ(scrolled.numbers[2].value, 1300);
  EXPECT_EQ(scrolled.numbers[2].pos + 2, 68) << "1300 is drawn at window x 68";
  // Vertical: up to the hundred after the end's.
  RulerLayout vertical = LayoutRuler(false, 0, 450, 16);
  EXPECT_EQ(vertical.numbers.front().value, -100);
  EXPECT_EQ(vertical.numbers.back().value, 500);
  EXPECT_EQ(LayoutRuler(false, 0, 400, 16).numbers.back().value, 500);
  EXPECT_EQ(LayoutRuler(true, 0, 400, 16).numbers.back().value, 500);
}

TEST(RulerWnd, DrawsItsScaleAndAGuideThatTwiceLeavesNoTrace) {
  RulerWnd ruler(nullptr, true);
  ruler.resize(450, 16);
  ruler.set_scroll_origin(-32);
  QImage picture(450, 16, QImage::Format_RGB32);
  picture.fill(Qt::white);
  ruler.DrawScale(picture);
  // The full line at 100 (window x 132), the band between ticks.
  const QColor line = QColor(0xF0 * 70 / 100, 0xF0 * 70 / 100, 0xF0 * 70 / 100);
  EXPECT_EQ(QColor(picture.pixel(132, 2)), line);
  EXPECT_EQ(QColor(picture.pixel(135, 14)), QColor(picture.pixel(138, 14)));
  EXPECT_EQ(QColor(picture.pixel(142, 14)), line) << "the tick at 110";
  const QImage scale = picture.copy();
  ruler.set_guide_position(200);
  ruler.DrawGuide(picture);
  EXPECT_NE(picture.pixel(200, 10), scale.pixel(200, 10));
  ruler.DrawGuide(picture);
  EXPECT_EQ(picture, scale);
  RulerWnd left(nullptr, false);
  left.resize(16, 300);
  left.set_scroll_origin(-16);
  const QImage side = left.Picture();
  EXPECT_EQ(QColor(side.pixel(3, 116)), line) << "the line at 100";
}

// The pointer moving between two mouse events leaves no trail: the back
// buffer equals the picture without it everywhere but under it, also for a
// pointer larger than 128 pixels with its shadow.
TEST(ZorView, TheMovingPointerLeavesNoTrail) {
  auto movie = Movie();
  movie->control_bar_kind = 0;
  movie->flags = 1;  // with the shadow
  {
    TrackLock track(&movie->track.record);
    track->cursors[0].image = make_bitmap(150, 300, 24);  // 150 x 150, black
    track->cursors[0].shadow = make_bitmap(150, 150, 32);
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 150; ++x) track->cursors[0].shadow->top_row(y)[x * 4 + 3] = 128;
    track->cursors[0].hot_x = track->cursors[0].hot_y = 0;
    track->points.push_back(track_point{0, 0, 0, TRACK_MOVE, 1000});
    track->points.push_back(track_point{60, 40, 0, TRACK_MOVE, 1500});
    track->points.push_back(track_point{61, 41, 0, TRACK_MOVE, 1500});  // the same time
  }
  ZorProject project;
  CZorView view(&project);
  view.resize(400, 300);
  ASSERT_EQ(view.AttachProject(std::move(movie)), 1);
  view.viewport()->grab();  // laid out, with its back buffer
  view.GetMovie()->track.show_pointer = 0;
  view.PaintImmediately();
  const QImage clean = view.ViewBuffer().copy();
  view.GetMovie()->track.show_pointer = 1;
  QRect last;
  for (uint32_t t = 0; t <= 600; t += 12) {
    view.DrawInterpolatedPointer(t, true);
    // Halfway the pointer stands halfway; from 500 on at the later event.
    const int x = t < 500 ? int(60 * t / 500.0) : 61, y = t < 500 ? int(40 * t / 500.0) : 41;
    last = QRect(16 + x, 16 + y, 153, 153);
    const QImage now = view.ViewBuffer();
    EXPECT_EQ(QColor(now.pixel(16 + x + 1, 16 + y + 1)), QColor(0, 0, 0)) << t;
    int differences = 0;
    for (int py = 0; py < now.height(); py += 3)
      for (int px = 0; px < now.width(); px += 3)
        if (!last.contains(px, py) && now.pixel(px, py) != clean.pixel(px, py)) ++differences;
    ASSERT_EQ(differences, 0) << "a trail at " << t;
  }
  // The shadow lies 3 pixels down and right of the pointer.
  EXPECT_NE(view.ViewBuffer().pixel(16 + 61 + 151, 16 + 41 + 151), clean.pixel(16 + 61 + 151, 16 + 41 + 151));
}

// A damaged project's canvas at the ends of the coordinates: shown without
// a fault, the page as far as the view reaches.
TEST(ZorView, ACanvasAtTheEndsOfTheCoordinatesIsShown) {
  for (uint8_t kind : {0, 2, 255}) {
    auto movie = Movie();
    movie->canvas_rect = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    movie->control_bar_kind = kind;
    movie->control_bar_on_top = 1;
    ZorProject project;
    CZorView view(&project);
    view.resize(200, 150);
    ASSERT_EQ(view.AttachProject(std::move(movie)), 1);
    const QImage shot = view.viewport()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    view.SetZoom(50);  // refused: the page would pass 9000 pixels
    EXPECT_EQ(view.GetZoom(), 100);
  }
}

}  // namespace
