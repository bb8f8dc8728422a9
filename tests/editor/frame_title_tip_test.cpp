// The timeline's time ruler strip on the offscreen platform: clicks move the
// play-head and the editing view follows; Ctrl+clicks select a range; stop
// flags are drawn, dragged and deleted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <thread>

#include "editor/ui/editor_pointers.h"
#include "editor/ui/frame_title_tip.h"
#include "editor/ui/zor_view.h"
#include "editor/zor_project.h"
#include "movie/vistrel.h"
#include "stub_frame.h"

namespace {

// Records the pop-up menus the strip asks the main frame for.
class MenuFrame final : public StubFrame {
 public:
  std::vector<int> menus;
  void ShowPopupMenu(int resource, int, int) override { menus.push_back(resource); }
};

class TimeStripFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto movie = std::make_unique<vistrel>();
    movie->init();
    movie->capture_rect = movie->canvas_rect = {0, 0, 64, 48};
    movie->start_ms = 1000;
    movie->end_ms = 9000;
    ASSERT_EQ(view_.AttachProject(std::move(movie)), 1);
    g_active_view = &view_;
    timeline_.resize(600, 120);
    timeline_.show();
  }
  void TearDown() override { g_active_view = nullptr; }

  CFrameTitleTip* strip() { return timeline_.strip(); }
  // x on the strip of a time from the movie start (left time 0).
  static int X(int ms) { return 152 + ms * 12 / 100; }
  void Click(int x, Qt::KeyboardModifiers mods = {}) { QTest::mouseClick(strip(), Qt::LeftButton, mods, QPoint(x, 12)); }

  ZorProject project_;
  CZorView view_{&project_};
  CTimeLineView timeline_;
};

TEST_F(TimeStripFixture, IsTheProgramsStripAndSitsOnTopOfTheTimeline) {
  EXPECT_EQ(g_time_strip, strip());
  EXPECT_EQ(strip()->geometry(), QRect(0, 0, 600, 24));
  EXPECT_EQ(timeline_.rows()->geometry(), QRect(0, 24, 600, 96));
}

TEST_F(TimeStripFixture, AClickMovesThePlayHeadAndTheViewFollows) {
  Click(X(1000) + 4);
  EXPECT_EQ(strip()->GetPlayheadTime(), 1000u);
  EXPECT_EQ(view_.GetCurrentTime(), 1000u);
  EXPECT_FALSE(strip()->HasTimeRange());
  // The play-head is drawn inverted, 5 pixels wide, on the line's x.
  const QImage shot = strip()->Picture();
  const int x = 158 + 120;
  EXPECT_NE(shot.pixel(x, 12), shot.pixel(x + 4, 12));
  // Set from outside (the frame's commands), the view follows too.
  g_time_strip->SetPlayheadTime(2345);
  EXPECT_EQ(strip()->GetPlayheadTime(), 2300u);
  EXPECT_EQ(view_.GetCurrentTime(), 2300u);
  // Far to the right the strip scrolls so the play-head is at its left.
  g_time_strip->SetPlayheadTime(60'000);
  EXPECT_EQ(strip()->scale().left_ms, 60'000);
  // From another thread (the preview) the time is there at once; the view
  // follows once the user-interface thread gets to it.
  std::thread preview([] { g_time_strip->SetPlayheadTime(1234); });
  preview.join();
  EXPECT_EQ(strip()->GetPlayheadTime(), 1200u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return view_.GetCurrentTime() == 1200u; }));
  EXPECT_EQ(strip()->scale().left_ms, 0);  // scrolled back to keep it in view
}

TEST_F(TimeStripFixture, CtrlClicksSelectARangeAndAPlainClickClearsTheAnchor) {
  Click(X(1000), Qt::ControlModifier);
  Click(X(3000), Qt::ControlModifier);
  EXPECT_TRUE(strip()->HasTimeRange());
  EXPECT_EQ(strip()->selection().start, 1000);
  EXPECT_EQ(strip()->selection().end, 3000);
  EXPECT_EQ(strip()->GetPlayheadTime(), 3000u);
  // Cleared from outside (a cut range), the anchor goes too: the next
  // Ctrl+click only sets one.
  strip()->ClearTimeSelection();
  EXPECT_FALSE(strip()->HasTimeRange());
  Click(X(2000), Qt::ControlModifier);
  EXPECT_FALSE(strip()->HasTimeRange());
  Click(X(1000), Qt::ControlModifier);
  EXPECT_TRUE(strip()->HasTimeRange());
  Click(X(2000));
  EXPECT_FALSE(strip()->HasTimeRange());
  Click(X(1000), Qt::ControlModifier);
  Click(X(500));
  Click(X(3000), Qt::ControlModifier);
  EXPECT_FALSE(strip()->HasTimeRange());
}

TEST_F(TimeStripFixture, StopFlagsAreDrawnDraggedAndDeletedAtThePlayHead) {
  g_time_strip->SetPlayheadTime(1000);
  view_.SetModified(0);
  g_time_strip->InsertStopFlag();
  vistrel* movie = view_.GetMovie();
  EXPECT_EQ(movie->stop_flags, (std::list<uint32_t>{2000}));
  EXPECT_TRUE(view_.IsModified());
  g_time_strip->SetPlayheadTime(3000);  // its grip would take the press
  const int x = 158 + 120;
  EXPECT_EQ(QColor(strip()->Picture().pixel(x, 7)), QColor(Qt::red));
  // Dragged 500 ms later.
  QTest::mousePress(strip(), Qt::LeftButton, {}, QPoint(x, 8));
  QTest::mouseMove(strip(), QPoint(x + 60, 8));
  QTest::mouseRelease(strip(), Qt::LeftButton, {}, QPoint(x + 60, 8));
  EXPECT_EQ(movie->stop_flags, (std::list<uint32_t>{2500}));
  g_time_strip->SetPlayheadTime(1500);
  EXPECT_FALSE(g_time_strip->EventAtPlayhead());
  g_time_strip->DeleteFlag();
  EXPECT_TRUE(movie->stop_flags.empty());
}

// The cursor tells what a press would take: the name column's edge, the
// play-head's grip, a marker, or nothing.
TEST_F(TimeStripFixture, TheCursorShowsTheZoneUnderTheMouse) {
  view_.GetMovie()->stop_flags = {1000 + 3000};
  g_time_strip->SetPlayheadTime(1000);
  struct Case {
    int x, y;
    Qt::CursorShape shape;
  } cases[] = {{152, 12, Qt::SplitHCursor}, {X(1000) + 6, 12, Qt::SizeHorCursor}, {X(3000) + 6, 7, Qt::SizeAllCursor},
               {X(2000), 12, Qt::ArrowCursor}, {20, 12, Qt::ArrowCursor}};
  for (const Case& c : cases) {
    QTest::mouseMove(strip(), QPoint(c.x, c.y));
    EXPECT_EQ(strip()->cursor().shape(), c.shape) << c.x << "," << c.y;
  }
}

// A play-head dragged past the right end scrolls the strip, and the drag
// goes on: the pointer is put back on the grip and later moves still carry
// the play-head.
TEST_F(TimeStripFixture, APlayheadDragGoesOnWhenTheStripScrolls) {
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(strip()->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(strip(), &e);
  };
  g_time_strip->SetPlayheadTime(1000);
  send(QEvent::MouseButtonPress, QPoint(X(1000) + 6, 12), Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, QPoint(590, 12), Qt::NoButton, Qt::LeftButton);
  const int64_t left = strip()->scale().left_ms;
  EXPECT_GT(left, 0) << "scrolled";
  const uint32_t head = strip()->GetPlayheadTime();
  EXPECT_EQ(QCursor::pos(), strip()->mapToGlobal(QPoint(int(strip()->scale().XOf(head)) + 6, 12)));
  send(QEvent::MouseMove, QPoint(X(2000), 12), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(strip()->GetPlayheadTime(), uint32_t(left + 2000));
  EXPECT_EQ(view_.GetCurrentTime(), uint32_t(left + 2000));
  send(QEvent::MouseButtonRelease, QPoint(X(2000), 12), Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(strip()->HasTimeRange());
}

// A range dragged past the right end scrolls the strip; the pointer is put
// onto the play-head, which stands at the range's end, as in a play-head
// drag, and the range goes on from there.
TEST_F(TimeStripFixture, ARangeDragThatScrollsPutsThePointerOnTheRangesEnd) {
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(strip()->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(strip(), &e);
  };
  g_time_strip->SetPlayheadTime(0);
  QCursor::setPos(0, 0);
  send(QEvent::MouseButtonPress, QPoint(X(2000), 12), Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, QPoint(X(3000), 12), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(strip()->scale().left_ms, 0) << "no scroll yet";
  EXPECT_EQ(QCursor::pos(), QPoint(0, 0)) << "the pointer is left alone while the strip stands";
  send(QEvent::MouseMove, QPoint(590, 12), Qt::NoButton, Qt::LeftButton);
  const int64_t left = strip()->scale().left_ms;
  EXPECT_GT(left, 0) << "scrolled";
  const uint32_t head = strip()->GetPlayheadTime();
  EXPECT_EQ(QCursor::pos(), strip()->mapToGlobal(QPoint(int(strip()->scale().XOf(head)) + 6, 12)));
  send(QEvent::MouseButtonRelease, QPoint(X(1000), 12), Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(strip()->HasTimeRange());
}

// The dock bar frames the timeline by a pixel all round.
TEST(DockTimeline, FramesTheViewByAPixel) {
  CDockTimeline bar;
  bar.resize(400, 200);
  bar.show();
  EXPECT_EQ(bar.view()->geometry(), QRect(1, 1, 398, 198));
  EXPECT_EQ(bar.view()->strip()->geometry(), QRect(0, 0, 398, 24));
  EXPECT_EQ(bar.view()->rows()->geometry(), QRect(0, 24, 398, 174));
  const QImage shot = bar.grab().toImage();
  const QColor line(168, 168, 168);  // darken(button face, 70)
  for (QPoint p : {QPoint(0, 0), QPoint(399, 40), QPoint(50, 199), QPoint(0, 199)})
    EXPECT_EQ(QColor(shot.pixel(p)), line) << p.x() << "," << p.y();
}

TEST_F(TimeStripFixture, TheFlagMenuOpensFromTheRightButtonAndTheMenuButton) {
  MenuFrame frame;
  g_main_frame = &frame;
  QTest::mouseClick(strip(), Qt::RightButton, {}, QPoint(X(2000) + 6, 12));
  EXPECT_EQ(strip()->GetPlayheadTime(), 2000u);  // the press moved the play-head first
  Click(600 - 4);
  g_main_frame = nullptr;
  EXPECT_EQ(frame.menus, (std::vector<int>{239, 239}));
}

}  // namespace
