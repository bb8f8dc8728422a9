// The timeline's object rows and the object tips on the offscreen platform:
// the rows of the active view's movie painted under the strip, bars dragged
// with the mouse, clicks selecting in the view, the menus a right click
// opens, the strip's action and frame-label commands, and the tips popup.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "sound/sound_engine.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/frame_title_tip.h"
#include "editor/ui/object_tips.h"
#include "editor/ui/object_tree.h"
#include "editor/ui/zor_view.h"
#include "editor/zor_project.h"
#include "items/object_factory.h"
#include "items/property_dialogs.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"
#include "stub_frame.h"
#include "test_support.h"

namespace {

class Frame final : public StubFrame {
 public:
  std::vector<int> menus;
  std::vector<PopupDismissEntry*> dismiss;
  void AddPopupDismiss(PopupDismissEntry* e) override { dismiss.push_back(e); }
  void RemovePopupDismiss(PopupDismissEntry* e) override { std::erase(dismiss, e); }
  void ShowPopupMenu(int resource, int, int) override { menus.push_back(resource); }
};

sfx_t* WaveCopy() {
  auto* copy = new sfx_t;
  copy->samples = std::make_unique<snd_sample_cache_t>();
  auto& c = *copy->samples;
  c.rate = 22050;
  c.channels = 1;
  c.width = 2;
  c.length = 22050;
  for (int i = 0; i < c.length; ++i) c.samples16.push_back(int16_t((i / 50) % 2 ? 3000 : -3000));
  c.min_sample = -3000;
  c.max_sample = 3000;
  return copy;
}

class ObjectTreeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_main_frame = &frame_;
    auto movie = std::make_unique<vistrel>();
    movie->init();
    movie->capture_rect = movie->canvas_rect = {0, 0, 64, 48};
    movie->start_ms = 1000;
    movie->end_ms = 9000;
    movie->folder = dir_.path().string();
    for (uint32_t t : {0u, 1000u, 2000u}) {
      auto f = std::make_unique<rect_item>();
      f->count = 1;
      f->time_ms = 1000 + t;
      FrameLock(&movie->frame_lists)->frames.push_back(std::move(f));
    }
    track_point click;
    click.kind = 1;
    click.time_ms = 1500;
    TrackLock(&movie->track.record)->points.push_back(click);
    rect_ = Add(*movie, OBJ_RECT, 2000, 3000);
    ObjectPtr s = make_object(OBJ_SOUND);
    sound_ = static_cast<sound_object*>(s.get());
    sound_->start_ms = 1000;
    sound_->wav_name = "s.wav";
    movie->objects.append_object(std::move(s));
    ASSERT_EQ(view_.AttachProject(std::move(movie)), 1);
    g_active_view = &view_;
    tree()->rows().SetSoundLoader([](const std::string&) { return WaveCopy(); });
    tree()->MovieChanged();
    timeline_.resize(700, 200);
    timeline_.show();
    view_.SetModified(0);
  }
  void TearDown() override {
    DestroyObjectTips();
    g_active_view = nullptr;
    g_main_frame = nullptr;
  }
  static timeline_object* Add(vistrel& m, unsigned type, uint32_t start, uint32_t end) {
    ObjectPtr o = make_object(type);
    o->start_ms = start;
    o->end_ms = end;
    o->x2 = 20;
    o->y2 = 10;
    timeline_object* raw = o.get();
    m.objects.append_object(std::move(o));
    return raw;
  }
  CObjectTree* tree() { return timeline_.rows(); }
  CFrameTitleTip* strip() { return timeline_.strip(); }
  // The middle of a row of the rows' widget.
  int RowY(int kind, const timeline_object* o = nullptr) {
    tree()->Picture();  // lays the rows out as painted
    for (auto& r : tree()->rows().rows())
      if (r->kind == kind && (!o || r->object == o)) return int(r->rect.top) + 11;
    return -1;
  }
  static int X(int ms) { return 158 + ms * 12 / 100; }

  testsupport::TempDir dir_;
  Frame frame_;
  ZorProject project_;
  CZorView view_{&project_};
  CTimeLineView timeline_;
  timeline_object* rect_ = nullptr;
  sound_object* sound_ = nullptr;
};

TEST_F(ObjectTreeFixture, ShowsTheRowsOfTheActiveMovieUnderTheStrip) {
  EXPECT_EQ(g_object_tree, tree());
  EXPECT_EQ(tree()->geometry(), QRect(0, 24, 700, 176));
  std::vector<std::string> labels;
  for (auto& r : tree()->rows().rows()) labels.push_back(r->label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Mouse", "Rectangle", "Graphics", "Sound"}));
  // The loaded sound's length is its object's.
  EXPECT_EQ(sound_->end_ms, 2000u);
  const QImage shot = tree()->Picture();
  const int bar = RowY(kObjectRow), mouse = RowY(kMouseRow), graphics = RowY(kGraphicsRow);
  EXPECT_EQ(QColor(shot.pixel(X(1500), bar)), QColor(255, 255, 64));           // the bar's fill
  EXPECT_EQ(QColor(shot.pixel(X(1000) - 5, bar)), QColor(127, 127, 0));        // its outline
  EXPECT_EQ(QColor(shot.pixel(X(500), mouse)), QColor(0, 0, 255));             // a single click
  EXPECT_EQ(QColor(shot.pixel(X(1000), graphics)), QColor(Qt::white));         // a frame
  // The waveform of the sound row, in the plain sounds' green.
  const int sound = RowY(kSoundRow);
  bool green = false;
  for (int x = X(0); x < X(1000) && !green; ++x)
    for (int y = sound - 10; y <= sound + 10; ++y) green |= QColor(shot.pixel(x, y)) == QColor(0, 64, 0);
  EXPECT_TRUE(green);
  testsupport::TempDir out;
  shot.save(QString::fromStdString((out / "rows.png").string()));
  testsupport::keep_artefact(out / "rows.png", "timeline-rows.png");
}

// A new object (on top of the others) gets its row where building the rows
// again would put it, last among the object rows, so the row does not jump
// when the rows are next built.
TEST_F(ObjectTreeFixture, ANewObjectsRowGoesWhereARebuildPutsIt) {
  auto labels = [&] {
    std::vector<std::string> v;
    for (auto& r : tree()->rows().rows()) v.push_back(r->label);
    return v;
  };
  ASSERT_EQ(labels(), (std::vector<std::string>{"Mouse", "Rectangle", "Graphics", "Sound"}));
  ObjectPtr o = make_object(OBJ_ELLIPSE);
  o->start_ms = 1500;
  o->end_ms = 2500;
  timeline_object* raw = o.get();
  view_.GetMovie()->objects.add_object(std::move(o));
  tree()->ObjectAdded(raw);
  const std::vector<std::string> added = labels();
  EXPECT_EQ(added, (std::vector<std::string>{"Mouse", "Rectangle", "Ellipse", "Graphics", "Sound"}));
  tree()->MovieChanged();
  EXPECT_EQ(labels(), added);
}

// The rows' names are drawn in the palette's text colour, not in the
// lines' grey; a light text colour (a dark theme's) would not show on the
// rows' fixed light background and gives way to black.
TEST_F(ObjectTreeFixture, RowNamesAreInThePalettesTextColour) {
  struct Case {
    QColor text, drawn;
  };
  for (const Case& c : {Case{QColor(0, 0, 160), QColor(0, 0, 160)}, Case{QColor(Qt::white), QColor(Qt::black)}}) {
    QPalette palette = tree()->palette();
    palette.setColor(QPalette::Text, c.text);
    tree()->setPalette(palette);
    const int y = RowY(kObjectRow);
    const QImage shot = tree()->Picture();
    // The darkest pixel of the name "Rectangle" is the pen's own colour.
    QColor darkest(Qt::white);
    for (int x = 48; x < 110; ++x)
      for (int dy = -8; dy <= 8; ++dy) {
        const QColor px(shot.pixel(x, y + dy));
        if (qGray(px.rgb()) < qGray(darkest.rgb())) darkest = px;
      }
    EXPECT_LE(std::abs(darkest.red() - c.drawn.red()) + std::abs(darkest.green() - c.drawn.green()) +
                  std::abs(darkest.blue() - c.drawn.blue()),
              30)
        << c.text.name().toStdString() << " drawn as " << darkest.name().toStdString();
  }
}

TEST_F(ObjectTreeFixture, ABarDraggedWithTheMouseMovesTheObjectAndClicksSelectIt) {
  const int y = RowY(kObjectRow);
  QTest::mousePress(tree(), Qt::LeftButton, {}, QPoint(X(1200), y));
  QTest::mouseMove(tree(), QPoint(X(1700), y));
  QTest::mouseRelease(tree(), Qt::LeftButton, {}, QPoint(X(1700), y));
  EXPECT_EQ(rect_->start_ms, 2500u);
  EXPECT_EQ(rect_->end_ms, 3500u);
  EXPECT_TRUE(view_.IsModified());
  // The release on the row selected its object in the view.
  EXPECT_EQ(view_.GetSelectedObject(), rect_);
  EXPECT_TRUE(tree()->rows().FindRowByObject(rect_)->selected);
  // Selected in the view, the row follows.
  project_.edit().SelectObject(sound_);
  EXPECT_TRUE(tree()->rows().FindRowByObject(sound_)->selected);
  EXPECT_FALSE(tree()->rows().FindRowByObject(rect_)->selected);
  // Page Down selects the next row; a double click on an object's row takes
  // the play-head to the object's start.
  QTest::keyClick(tree(), Qt::Key_PageDown);
  EXPECT_EQ(tree()->rows().rows().back()->object, sound_);
  EXPECT_TRUE(tree()->rows().rows().back()->selected);
  QTest::mouseDClick(tree(), Qt::LeftButton, {}, QPoint(60, RowY(kObjectRow)));
  EXPECT_EQ(g_time_strip->GetPlayheadTime(), 1500u);
  EXPECT_EQ(view_.GetCurrentTime(), 1500u);
  // The Mouse row selected: the hook for the pointer settings.
  QTest::mouseClick(tree(), Qt::LeftButton, {}, QPoint(60, RowY(kMouseRow)));
  EXPECT_TRUE(g_object_tree->IsMouseRowSelected());
  EXPECT_EQ(view_.GetSelectedObject(), nullptr);
}

// However a multi-selection is made in the view (Ctrl+clicks, a rubber
// band, a paste of several objects), every member's row is selected and
// painted so, and no other row is: not the Mouse row picked before.
TEST_F(ObjectTreeFixture, EveryMemberOfAMultiSelectionMadeInTheViewIsASelectedRow) {
  timeline_.resize(700, 400);  // room for every row, the pasted ones too
  view_.resize(700, 400);
  view_.SetActive(true);
  view_.show();
  ObjectEditor& edit = project_.edit();
  std::vector<timeline_object*> shapes;
  for (int x : {20, 120, 220}) {
    auto* r = new rect_object(1000, 9000);  // shown at the play-head
    r->x1 = x, r->y1 = 20, r->x2 = x + 60, r->y2 = 80;
    shapes.push_back(edit.AddObject(ObjectPtr(r)));
  }
  auto send = [&](QEvent::Type type, ViewPoint at, Qt::MouseButton button, Qt::MouseButtons held,
                  Qt::KeyboardModifiers mods) {
    const QPoint p(at.x, at.y);
    QMouseEvent e(type, QPointF(p), QPointF(view_.viewport()->mapToGlobal(p)), button, held, mods);
    QApplication::sendEvent(view_.viewport(), &e);
  };
  auto drag = [&](ViewPoint from, ViewPoint to, Qt::KeyboardModifiers mods) {
    view_.viewport()->grab();  // the shapes as a shown window has them
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    send(QEvent::MouseMove, {(from.x + to.x) / 2, (from.y + to.y) / 2}, Qt::NoButton, Qt::LeftButton, mods);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, mods);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
  };
  auto middle = [&](const timeline_object* o) { return view_.PageToView((o->x1 + o->x2) / 2, (o->y1 + o->y2) / 2); };
  struct Case {
    const char* how;
    std::function<void()> select;
    bool pasted;  // the members are the copies, not the shapes
  } cases[] = {
      {"Ctrl+click",
       [&] {
         for (timeline_object* o : shapes) drag(middle(o), middle(o), Qt::ControlModifier);
       },
       false},
      {"rubber band", [&] { drag(view_.PageToView(300, 100), view_.PageToView(5, 5), Qt::NoModifier); }, false},
      {"paste",
       [&] {
         drag(view_.PageToView(300, 100), view_.PageToView(5, 5), Qt::NoModifier);
         view_.CopySelection();
         view_.Paste();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The Mouse row picked first: nothing is selected in the view.
    QTest::mouseClick(tree(), Qt::LeftButton, {}, QPoint(60, RowY(kMouseRow)));
    ASSERT_TRUE(tree()->IsMouseRowSelected());
    c.select();
    std::vector<timeline_object*> members = view_.GetMultiSelection();
    ASSERT_EQ(members.size(), 3u);
    for (timeline_object* o : shapes)
      EXPECT_EQ(std::count(members.begin(), members.end(), o), c.pasted ? 0 : 1);
    const QImage shot = tree()->Picture();
    for (auto& r : tree()->rows().rows()) {
      const bool member = std::count(members.begin(), members.end(), r->object) == 1;
      EXPECT_EQ(r->selected, member) << r->label << " row " << r->rect.top;
      // A selected object row is framed in the highlight colour.
      if (r->kind == kObjectRow)
        EXPECT_EQ(QColor(shot.pixel(19, int(r->rect.top) + 11)) == QColor(51, 153, 255), member)
            << r->label << " row " << r->rect.top;
    }
    if (!c.pasted) {
      testsupport::TempDir out;
      shot.save(QString::fromStdString((out / "rows.png").string()));
      testsupport::keep_artefact(out / "rows.png", std::string("timeline-multi-selection-") +
                                                       (c.how[0] == 'C' ? "ctrl-click" : "band") + ".png");
    }
  }
}

TEST_F(ObjectTreeFixture, CtrlClickOnAFrameCrossesItAndMarksTheProjectChanged) {
  const int y = RowY(kGraphicsRow);
  QTest::mouseClick(tree(), Qt::LeftButton, Qt::ControlModifier, QPoint(X(1000), y));
  EXPECT_TRUE(view_.IsModified());
  const QImage shot = tree()->Picture();
  EXPECT_EQ(QColor(shot.pixel(X(1000) - 5, y - 4)), QColor(Qt::red));
  QTest::mouseClick(tree(), Qt::LeftButton, Qt::ControlModifier, QPoint(X(1000), y));
  EXPECT_NE(QColor(tree()->Picture().pixel(X(1000) - 5, y - 4)), QColor(Qt::red));
}

// While another thread holds the recorded frames (the check after opening
// does), the rows paint without waiting and leave the frames out; once the
// frames are free they show and can be hit again.
TEST_F(ObjectTreeFixture, FramesHeldByAnotherThreadDoNotHoldUpThePainting) {
  const int y = RowY(kGraphicsRow);
  vistrel* movie = view_.GetMovie();
  std::mutex m;
  std::condition_variable cv;
  bool held = false, release = false;
  std::thread holder([&] {
    FrameLock lists(&movie->frame_lists);
    std::unique_lock<std::mutex> lock(m);
    held = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return held; });
  }
  const QImage busy = tree()->Picture();
  EXPECT_TRUE(tree()->rows().frames_busy());
  EXPECT_NE(QColor(busy.pixel(X(1000), y)), QColor(Qt::white));
  EXPECT_EQ(tree()->rows().HitAt(X(1000), y), nullptr);
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  holder.join();
  const QImage free = tree()->Picture();
  EXPECT_FALSE(tree()->rows().frames_busy());
  EXPECT_EQ(QColor(free.pixel(X(1000), y)), QColor(Qt::white));
  EXPECT_NE(tree()->rows().HitAt(X(1000), y), nullptr);
}

TEST_F(ObjectTreeFixture, ARightClickOpensTheEditingOrTheFrameMenu) {
  auto right_click = [&](QPoint at) {
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, tree()->mapToGlobal(at));
    QApplication::sendEvent(tree(), &e);
  };
  right_click(QPoint(X(1000), RowY(kGraphicsRow)));
  ASSERT_NE(tree()->GetPickedFrame(), nullptr);
  EXPECT_EQ(tree()->GetPickedFrame()->time_ms, 2000u);
  right_click(QPoint(X(1500), RowY(kObjectRow)));
  EXPECT_EQ(tree()->GetContextObject(), rect_);
  EXPECT_EQ(view_.GetSelectedObject(), rect_);
  // On a lock box: the menu, and nothing switched.
  const StripRect lock = tree()->rows().FindRowByObject(rect_)->lock_box;
  right_click(QPoint(int(lock.left) + 3, int(lock.top) + 3));
  EXPECT_EQ(rect_->locked, 0u);
  EXPECT_EQ(frame_.menus, (std::vector<int>{295, 191, 191}));
}

TEST_F(ObjectTreeFixture, TheStripsActionAndLabelCommandsEditTheEventsAtThePlayHead) {
  vistrel* movie = view_.GetMovie();
  strip()->run_action_sheet = [](event_object& e) {
    e.actions.push_back(std::make_unique<event_action>());
    return PropertyDialogs::WIZARD_FINISH;
  };
  strip()->run_label_dialog = [](std::string& label, const vistrel&) {
    label = label.empty() ? "Start" : label + "!";
    return platform::IDOK;
  };
  g_time_strip->SetPlayheadTime(1000);
  g_time_strip->InsertAction();
  ASSERT_EQ(movie->events.size(), 1u);
  EXPECT_EQ(movie->events.front()->time_ms, 2000u);
  EXPECT_TRUE(g_time_strip->EventAtPlayhead());
  // A wizard left without actions removes the event.
  strip()->run_action_sheet = [](event_object& e) {
    e.actions.clear();
    return PropertyDialogs::WIZARD_FINISH;
  };
  g_time_strip->ModifyAction();
  EXPECT_TRUE(movie->events.empty());
  g_time_strip->SetPlayheadTime(500);
  g_time_strip->InsertFrameLabel();
  g_time_strip->RenameFrameLabel();
  ASSERT_EQ(movie->events.size(), 1u);
  EXPECT_EQ(movie->events.front()->kind, EVENT_FRAME_LABEL);
  EXPECT_EQ(movie->events.front()->name, "Start!");
  EXPECT_TRUE(view_.IsModified());
  // Cancel keeps everything.
  strip()->run_label_dialog = [](std::string&, const vistrel&) { return platform::IDCANCEL; };
  g_time_strip->RenameFrameLabel();
  EXPECT_EQ(movie->events.front()->name, "Start!");
  // The range selection reaches the view's navigation.
  QTest::mouseClick(strip(), Qt::LeftButton, Qt::ControlModifier, QPoint(152 + 120, 12));
  QTest::mouseClick(strip(), Qt::LeftButton, Qt::ControlModifier, QPoint(152 + 360, 12));
  uint32_t a = 0, b = 0;
  ASSERT_TRUE(g_time_strip->GetTimeSelection(a, b));
  EXPECT_EQ(a, 1000u);
  EXPECT_EQ(b, 3000u);
}

TEST_F(ObjectTreeFixture, TheTipShowsForARestingMouseAndGoesWithItsObject) {
  g_time_strip->SetPlayheadTime(5000);  // the rectangle is not shown then
  const int y = RowY(kObjectRow);
  ShowObjectTip(0, 0, sound_, QRect());  // made now, so its clock can be faked
  CObjView* tip = ObjectTipWindow();
  ASSERT_NE(tip, nullptr);
  int64_t now = 10'000;
  tip->clock = [&now] { return now; };
  QTest::mouseMove(tree(), QPoint(60, y));
  EXPECT_EQ(tip->object(), rect_);
  EXPECT_TRUE(tip->timer().isActive());
  EXPECT_EQ(tip->timer().interval(), 800);
  EXPECT_EQ(frame_.dismiss.size(), 1u);
  // Moving within the row does not start the wait again.
  now += 500;
  QTest::mouseMove(tree(), QPoint(70, y));
  now += 299;
  tip->Tick();  // the timer's work
  EXPECT_FALSE(tip->isVisible());
  now += 1;
  tip->Tick();
  EXPECT_TRUE(tip->isVisible());
  EXPECT_FALSE(tip->isActiveWindow());
  // The object's picture with the hint below it.
  const QImage picture = tip->Picture();
  EXPECT_EQ(picture.height(), tip->final_rect().height());
  // The object deleted in the view: the tip goes at once.
  project_.edit().SelectObject(rect_);
  view_.DeleteSelection(true);
  EXPECT_EQ(tip->object(), nullptr);
  EXPECT_FALSE(tip->isVisible());
  EXPECT_TRUE(frame_.dismiss.empty());
  // While the play-head is inside the object's time no tip comes; switched
  // off, none either.
  view_.Undo();
  g_time_strip->SetPlayheadTime(1500);
  QTest::mouseMove(tree(), QPoint(62, RowY(kObjectRow)));
  EXPECT_EQ(tip->object(), nullptr);
  SetObjectTipsOn(false);
  g_time_strip->SetPlayheadTime(5000);
  QTest::mouseMove(tree(), QPoint(61, RowY(kObjectRow)));
  EXPECT_EQ(tip->object(), nullptr);
  SetObjectTipsOn(true);
}

TEST_F(ObjectTreeFixture, AnObjectOfAbsurdSizeGetsATipNoLargerThanTheScreen) {
  rect_->x1 = rect_->y1 = -1'000'000'000;
  rect_->x2 = rect_->y2 = 1'000'000'000;
  ShowObjectTip(0, 0, rect_, QRect());
  CObjView* tip = ObjectTipWindow();
  ASSERT_NE(tip, nullptr);
  const QSize screen = QGuiApplication::primaryScreen()->size();
  EXPECT_LE(tip->final_rect().width(), screen.width());
  EXPECT_LE(tip->final_rect().height(), screen.height());
  EXPECT_FALSE(tip->Picture().isNull());
}

}  // namespace
