#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "export/ui/build_progress_dlg.h"
#include "platform/ui/qt_message_service.h"

namespace {

class BuildProgressDlgTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "export_ui_tests";
    static char* argv[] = {name, nullptr};
    // Widget tests never need a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
  }
  static QApplication* app_;
  platform::QtMessageService service_;
};
QApplication* BuildProgressDlgTest::app_ = nullptr;

}  // namespace

TEST_F(BuildProgressDlgTest, EmptyJobClosesWithOkAndShowsTheFormatFilled) {
  BuildProgressDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "Building movie");
  dlg.SetTextFormat("Generating frame (%d/%d)");
  dlg.SetWorker([](ProgressSink& sink) {
    sink.SetRange(0);
    sink.Complete();
  });
  EXPECT_EQ(dlg.DoModal(), platform::IDOK);
  QCoreApplication::processEvents();
  EXPECT_EQ(dlg.progressText(), "Generating frame (0/0)");
}

TEST_F(BuildProgressDlgTest, StepsAreShownAndCaptionApplies) {
  BuildProgressDlg dlg;
  dlg.SetCaption("Compressing movie");
  dlg.SetTextFormat("Compressing frame %d/%d");
  dlg.SetWorker([](ProgressSink& sink) {
    sink.SetRange(5);
    for (int i = 1; i <= 5; ++i) sink.SetPos(i);
  });
  EXPECT_EQ(dlg.DoModal(), platform::IDOK);
  QCoreApplication::processEvents();
  EXPECT_EQ(dlg.windowTitle(), "Compressing movie");
  EXPECT_EQ(dlg.progressText(), "Compressing frame 5/5");
}

TEST_F(BuildProgressDlgTest, CancelStopsTheWorkerAtItsNextStep) {
  std::atomic<bool> saw_cancel{false};
  {
    BuildProgressDlg dlg;
    dlg.SetTextFormat("Generating frame (%d/%d)");
    dlg.SetWorker([&](ProgressSink& sink) {
      sink.SetRange(1000000);
      for (int i = 0; i < 1000000; ++i) {
        if (sink.IsCancelled()) {
          saw_cancel = true;
          return;
        }
        sink.SetPos(i);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    QTimer::singleShot(150, &dlg, [&] {
      QTest::mouseClick(dlg.findChild<QPushButton*>(), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
    const QString at_cancel = dlg.progressText();
    // Events that the worker posted before it saw the flag change nothing.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.progressText(), at_cancel);
  }
  EXPECT_TRUE(saw_cancel);  // the destructor waited for the worker to leave
}

TEST_F(BuildProgressDlgTest, SinkCallsAfterTheDialogClosedAreHarmless) {
  auto* dlg = new BuildProgressDlg;
  dlg->SetWorker([](ProgressSink&) {});
  EXPECT_EQ(dlg->DoModal(), platform::IDOK);
  dlg->SetRange(3);
  dlg->SetPos(2);
  dlg->Complete();
  delete dlg;
  QCoreApplication::processEvents();
}
