// The vector canvas bench through its window, on Qt's offscreen platform:
// paths drawn and moved with the mouse, checked in the picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include "editor/ui/canvas_dlg.h"
#include "test_support.h"

namespace {

class CanvasBenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg.show();
    canvas = dlg.canvas();
    canvas->resize(400, 300);
  }
  void Mode(int id) { QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("button%1").arg(id)), Qt::LeftButton); }
  void Click(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseClick(canvas, b, {}, p); }
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, (from + to) / 2, canvas->mapToGlobal((from + to) / 2), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move);
    QMouseEvent move2(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &move2);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
  }
  bool Black(const QImage& img, QPoint p) { return qGray(img.pixel(p)) < 60; }
  bool White(const QImage& img, QPoint p) { return img.pixel(p) == qRgb(255, 255, 255); }
  void Keep(const QImage& img, const std::string& name) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    testsupport::keep_artefact_bytes({bytes.begin(), bytes.end()}, name);
  }
  CCanvasDlg dlg;
  CCanvasWnd* canvas = nullptr;
};

TEST_F(CanvasBenchTest, ThreeClicksAndTheFirstPointCloseATriangleThatSelectModeSelectsAndDrags) {
  Mode(1257);
  // A right click on the empty path does nothing.
  Click({50, 50}, Qt::RightButton);
  CanvasPathTool* tool = canvas->bench().creating();
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(tool->nodes().empty());
  for (QPoint p : {QPoint(50, 50), QPoint(250, 50), QPoint(150, 200), QPoint(51, 52)}) Click(p);
  ASSERT_EQ(tool->nodes().size(), 4u);
  EXPECT_TRUE(tool->Closed());
  EXPECT_EQ(tool->nodes()[0].kind, 0);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(tool->nodes()[i].kind, 1);

  QImage img = canvas->Picture();
  Keep(img, "vector-bench-triangle.png");
  EXPECT_TRUE(Black(img, {150, 100}));   // inside, filled opaque black
  EXPECT_TRUE(White(img, {30, 250}));    // outside
  EXPECT_TRUE(White(img, {300, 100}));
  EXPECT_EQ(img.pixel(247, 50), qRgb(0, 0, 255));  // the outline of a node's handle

  // Select mode: a click inside selects the path; a drag moves every node.
  Mode(1256);
  EXPECT_EQ(canvas->bench().tools().size(), 1u);
  CanvasPathTool* done = canvas->bench().tools()[0].get();
  Drag({150, 100}, {190, 140});
  EXPECT_EQ(canvas->bench().active(), done);
  EXPECT_DOUBLE_EQ(done->nodes()[0].a.x, 90);
  EXPECT_DOUBLE_EQ(done->nodes()[0].a.y, 90);
  EXPECT_DOUBLE_EQ(done->nodes()[2].a.x, 190);
  EXPECT_DOUBLE_EQ(done->nodes()[2].a.y, 240);
  EXPECT_TRUE(done->Closed());
  img = canvas->Picture();
  Keep(img, "vector-bench-moved.png");
  EXPECT_TRUE(Black(img, {190, 140}));
  EXPECT_TRUE(White(img, {60, 60}));  // inside before the move, outside now
}

TEST_F(CanvasBenchTest, ADragAfterTheSecondClickMakesACurveThroughTheDownPoint) {
  Mode(1257);
  CanvasPathTool* tool = canvas->bench().creating();
  Click({50, 250});
  Drag({200, 50}, {350, 250});
  ASSERT_EQ(tool->nodes().size(), 2u);
  const PathNode& curve = tool->nodes()[1];
  EXPECT_EQ(curve.kind, 2);
  EXPECT_DOUBLE_EQ(curve.a.x, 200);
  EXPECT_DOUBLE_EQ(curve.a.y, 50);
  EXPECT_DOUBLE_EQ(curve.b.x, 350);
  EXPECT_DOUBLE_EQ(curve.b.y, 250);
  // Filled between the chord and the curve: the middle of the bulge is
  // black, below the chord white.
  QImage img = canvas->Picture();
  Keep(img, "vector-bench-curve.png");
  EXPECT_TRUE(Black(img, {200, 200}));
  EXPECT_TRUE(White(img, {200, 270}));
  EXPECT_TRUE(White(img, {200, 100}));  // above the curve's top (y 150)
  // A right click removes the last node, and then the first; then nothing.
  Click({10, 10}, Qt::RightButton);
  Click({10, 10}, Qt::RightButton);
  Click({10, 10}, Qt::RightButton);
  EXPECT_TRUE(tool->nodes().empty());
  EXPECT_TRUE(White(canvas->Picture(), {200, 200}));
}

}  // namespace
