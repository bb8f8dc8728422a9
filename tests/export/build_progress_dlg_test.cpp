#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "export/export_cancel.h"
#include "export/ui/build_progress_dlg.h"
#include "platform/ui/qt_message_service.h"
#include "test_support.h"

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

// The export, compress and scale worker reports its own faults (a stack
// overflow included): it has its fault stack before the job runs.
TEST_F(BuildProgressDlgTest, TheWorkerCanReportAFault) {
  BuildProgressDlg dlg;
  bool fault_stack = false;
  dlg.SetWorker([&](ProgressSink& sink) {
    stack_t stack{};
    ::sigaltstack(nullptr, &stack);
    fault_stack = !(stack.ss_flags & SS_DISABLE);
    sink.Complete();
  });
  EXPECT_EQ(dlg.DoModal(), platform::IDOK);
  EXPECT_TRUE(fault_stack);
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

// Cancel pressed while the worker is inside a step that never looks at the
// flag: the window keeps answering (its timers run, Cancel shows it was
// taken) and closes with IDCANCEL once the worker has left, so the caller
// never gets the movie back while the worker still reads it. A failure the
// worker reports on its way out still shows.
TEST_F(BuildProgressDlgTest, CancelDuringALongStepKeepsTheWindowAnsweringUntilTheWorkerLeaves) {
  std::atomic<bool> release{false};
  std::atomic<bool> left{false};
  int ticks_after_cancel = 0;
  QStringList shown;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown << box->text();
      box->done(QMessageBox::Ok);
    }
  });
  closer.start(5);
  {
    testsupport::Watchdog watchdog(std::chrono::seconds(60), "a dialog waiting for its worker after Cancel");
    BuildProgressDlg dlg;
    dlg.SetWorker([&](ProgressSink& sink) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      EXPECT_TRUE(sink.IsCancelled());
      RunExportJob([] { throw ExportFailed("The disk is full."); });
      left = true;
    });
    auto* cancel = dlg.findChild<QPushButton*>();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      if (cancel->isEnabled() || !dlg.isVisible()) return;
      if (++ticks_after_cancel >= 5) release = true;
    });
    ticker.start(10);
    QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(cancel, Qt::LeftButton); });
    EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
    EXPECT_GE(ticks_after_cancel, 5) << "the window handled events while the worker finished its step";
    EXPECT_TRUE(left) << "the dialog closed before its worker had left";
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 30000));
  EXPECT_EQ(shown, QStringList{QStringLiteral("The disk is full.")});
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
