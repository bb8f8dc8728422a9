// The timeline's commands on the offscreen platform, with the program's own
// frame, dialogs and a real project: the next and previous flag keys move
// the play-head and the page follows, Ctrl+click on a recorded frame hides
// and shows it again, View > Show all frames brings every frame back, and
// "Moving to a frame..." from an object row's menu moves the object in time.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "editor/object_rows.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/object_tree.h"
#include "editor/ui/zor_view.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/shape_objects.h"
#include "mainframe/command_table.h"
#include "mainframe/main_frame.h"
#include "mainframe/mdi_zor_child.h"
#include "mainframe/movie_op_dialogs.h"
#include "movie/vistrel.h"
#include "platform/profile.h"
#include "project_fixture.h"
#include "res/commands.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRed = 0xCC3333, kGreen = 0x33AA33;

// A recorded frame of one colour over the whole 64 x 48 capture, `at` ms
// into the movie.
void AddFrame(vistrel& movie, uint32_t at, uint32_t rgb) {
  projectfix::AddPaintedFrame(movie, at, 64, 48, [rgb](int, int) { return rgb; });
}

// Runs `answer` on the next window of kind T once it is up (a modal dialog
// or a popup menu).
template <class T>
void AnswerNext(std::function<void(T*)> answer) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    T* window = dynamic_cast<T*>(QApplication::activeModalWidget());
    if (!window) window = dynamic_cast<T*>(QApplication::activePopupWidget());
    if (!window) return;
    timer->stop();
    timer->deleteLater();
    answer(window);
  });
  timer->start();
}

class TimelineCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_ = std::make_unique<platform::Profile>(dir_ / "profile.ini");
    frame_ = std::make_unique<CMainFrame>(profile_.get());
    frame_->resize(1000, 700);
    frame_->show();
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  }
  void TearDown() override { frame_.reset(); }

  CMDIZorChild* Child() { return frame_->ChildOfView(g_active_view); }
  CZorView* View() { return Child()->ZorView(); }
  CObjectTree* Tree() { return dynamic_cast<CObjectTree*>(g_object_tree); }
  // The colour the page shows in its middle (0xRRGGBB).
  uint32_t PageColour() {
    QCoreApplication::processEvents();
    const QImage page = View()->viewport()->grab().toImage();
    return QColor(page.pixel(View()->PageOrigin() + QPoint(32, 24))).rgb() & 0xFFFFFF;
  }
  uint32_t Playhead() const { return g_time_strip ? g_time_strip->GetPlayheadTime() : ~0u; }
  void Key(int key) {
    // No window manager gives the frame back the keyboard after a dialog.
    frame_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame_.get()));
    frame_->UpdateCommands();  // as the idle pass would
    QTest::keyClick(frame_.get(), static_cast<Qt::Key>(key), Qt::ControlModifier);
    QCoreApplication::processEvents();
  }
  bool Modified() { return Child()->windowTitle().endsWith(QLatin1Char('*')); }
  // The graphics row's hit box of the recorded frame at `at` ms into the movie.
  QPoint FrameMarker(uint32_t at) {
    Tree()->Picture();
    const ObjectRow* row = Tree()->rows().FindRowOfKind(kGraphicsRow);
    if (!row) return {};
    for (const RowHit& h : row->hits)
      if (h.target == RowHit::kFrame && h.frame->time_ms == frame_->CurrentMovie()->start_ms + at)
        return QPoint(int((h.rect.left + h.rect.right) / 2), int((h.rect.top + h.rect.bottom) / 2));
    return {};
  }
  void CtrlClick(QPoint at) {
    QTest::mouseClick(Tree(), Qt::LeftButton, Qt::ControlModifier, at);
    QCoreApplication::processEvents();
  }

  testsupport::TempDir dir_;
  std::unique_ptr<platform::Profile> profile_;
  std::unique_ptr<CMainFrame> frame_;
};

// A 4 s movie: red, green from 2 s on; stop flags at 1 s and 3 s; a
// rectangle over the first half second.
TEST_F(TimelineCommands, FlagKeysHiddenFramesAndAnObjectMovedInTime) {
  const fs::path file = projectfix::MakeProject(dir_ / "flags", "flags", kRed);
  {
    vistrel movie;
    ASSERT_EQ(movie.load(file), 1);
    movie.end_ms = movie.start_ms + 4000;
    AddFrame(movie, 2000, kGreen);
    movie.stop_flags = {movie.start_ms + 1000, movie.start_ms + 3000};
    auto box = ObjectPtr(new rect_object(movie.start_ms, movie.start_ms + 500));
    box->x1 = 50, box->y1 = 40, box->x2 = 60, box->y2 = 46;
    movie.objects.add_object(std::move(box));
    ASSERT_EQ(movie.save(), 1);
  }
  frame_->OpenProjectFile(file.string());
  ASSERT_NE(frame_->CurrentMovie(), nullptr);
  frame_->CurrentMovie()->wait_frames_checked();
  ASSERT_EQ(PageColour(), kRed);

  // Ctrl+L to each flag, then the end; Ctrl+K back to each flag, then the start.
  const struct {
    int key;
    uint32_t playhead, colour;
  } steps[] = {{Qt::Key_L, 1000, kRed},  {Qt::Key_L, 3000, kGreen}, {Qt::Key_L, 4000, kGreen},
               {Qt::Key_K, 3000, kGreen}, {Qt::Key_K, 1000, kRed},  {Qt::Key_K, 0, kRed}};
  for (const auto& s : steps) {
    SCOPED_TRACE(std::string(s.key == Qt::Key_L ? "Ctrl+L to " : "Ctrl+K to ") + std::to_string(s.playhead));
    Key(s.key);
    EXPECT_EQ(Playhead(), s.playhead);
    EXPECT_EQ(View()->GetCurrentTime(), s.playhead);
    EXPECT_EQ(PageColour(), s.colour);
  }
  EXPECT_FALSE(Modified()) << "moving the play-head changes nothing to save";

  // A right click on the rectangle's bar, "Moving to a frame..." from the
  // menu, 1500 ms and 700 ms typed into the dialog.
  vistrel* movie = frame_->CurrentMovie();
  timeline_object* box = movie->objects.objects().front().get();
  Tree()->Picture();
  const ObjectRow* row = Tree()->rows().FindRowByObject(box);
  ASSERT_NE(row, nullptr);
  QPoint bar;
  for (const RowHit& h : row->hits)
    if (h.target == RowHit::kObjectBar && !h.resize)
      bar = QPoint(int(h.rect.left + 4), int((h.rect.top + h.rect.bottom) / 2));
  ASSERT_FALSE(bar.isNull());
  bool menu_shown = false, dialog_shown = false;
  AnswerNext<QMenu>([&](QMenu* menu) {
    menu_shown = true;
    for (QAction* a : menu->actions())
      if (a->data().toInt() == cmd::kMoveToFrame && a->isEnabled()) menu->setActiveAction(a);
    AnswerNext<CMoveToTimeDlg>([&](CMoveToTimeDlg* dialog) {
      dialog_shown = true;
      EXPECT_EQ(dialog->start_edit->value(), 0);
      EXPECT_EQ(dialog->duration_edit->value(), 500);
      dialog->start_edit->selectAll();
      QTest::keyClicks(dialog->start_edit, QStringLiteral("1500"));
      dialog->duration_edit->selectAll();
      QTest::keyClicks(dialog->duration_edit, QStringLiteral("700"));
      QTest::keyClick(dialog, Qt::Key_Return);
    });
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QContextMenuEvent context(QContextMenuEvent::Mouse, bar, Tree()->mapToGlobal(bar));
  QApplication::sendEvent(Tree(), &context);
  QCoreApplication::processEvents();
  EXPECT_TRUE(menu_shown);
  EXPECT_TRUE(dialog_shown);
  EXPECT_EQ(box->start_ms, movie->start_ms + 1500);
  EXPECT_EQ(box->end_ms, movie->start_ms + 2200);
  EXPECT_EQ(Playhead(), 1500u);
  EXPECT_TRUE(Modified()) << "the moved object is a change to save";
  Key(Qt::Key_S);
  {
    vistrel saved;
    ASSERT_EQ(saved.load(file), 1);
    ASSERT_EQ(saved.objects.objects().size(), 1u);
    EXPECT_EQ(saved.objects.objects().front()->start_ms, saved.start_ms + 1500);
  }
  ASSERT_FALSE(Modified());

  // At 3 s, Ctrl+click on the green frame's marker hides it: the page shows
  // the red one before it, and the project has changed; again shows it.
  Key(Qt::Key_L);
  ASSERT_EQ(Playhead(), 3000u);
  ASSERT_EQ(PageColour(), kGreen);
  const QPoint green = FrameMarker(2000);
  ASSERT_FALSE(green.isNull()) << "no marker for the green frame";
  CtrlClick(green);
  EXPECT_EQ(PageColour(), kRed);
  EXPECT_TRUE(Modified());
  CtrlClick(FrameMarker(2000));
  EXPECT_EQ(PageColour(), kGreen);
  // Both hidden, View > Show all frames brings them back.
  CtrlClick(FrameMarker(2000));
  CtrlClick(FrameMarker(0));
  {
    ConstFrameLock lists(&frame_->CurrentMovie()->frame_lists);
    for (const auto& f : lists->frames) EXPECT_EQ(f->count, 0);
  }
  QAction* show_all = nullptr;
  QMenu* view_menu = frame_->TopMenu(2);
  emit view_menu->aboutToShow();
  for (QAction* a : view_menu->actions())
    if (a->data().toInt() == cmd::kShowAllFrames) show_all = a;
  ASSERT_NE(show_all, nullptr);
  ASSERT_TRUE(show_all->isEnabled());
  show_all->trigger();
  {
    ConstFrameLock lists(&frame_->CurrentMovie()->frame_lists);
    for (const auto& f : lists->frames) EXPECT_EQ(f->count, 1);
  }
  EXPECT_EQ(PageColour(), kGreen);

}

}  // namespace
