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

// A build that fails just as Cancel is pressed reports it while the closing
// dialog waits for its worker: the message waits for no one and shows
// afterwards.
TEST_F(BuildProgressDlgTest, AFailureReportedAsTheDialogWaitsForItsWorkerShowsAfterwards) {
  std::mutex lock;
  std::condition_variable wake;
  bool closing = false;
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
    testsupport::Watchdog watchdog(std::chrono::seconds(60), "a dialog waiting for its failing worker");
    BuildProgressDlg dlg;
    dlg.SetWorker([&](ProgressSink& sink) {
      {
        std::unique_lock<std::mutex> g(lock);
        wake.wait_for(g, std::chrono::seconds(30), [&] { return closing; });
      }
      EXPECT_TRUE(sink.IsCancelled());
      RunExportJob([] { throw ExportFailed("The disk is full."); });
    });
    QTimer::singleShot(0, &dlg, [&] { QTest::mouseClick(dlg.findChild<QPushButton*>(), Qt::LeftButton); });
    EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
    {
      std::lock_guard<std::mutex> g(lock);
      closing = true;
    }
    wake.notify_all();
  }  // the dialog waits for its worker here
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
