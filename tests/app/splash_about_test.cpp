// The splash window, the About box and the error report dialog on Qt's
// offscreen platform (the application object lives in
// translate_window_test.cpp).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/ui/about_dlg.h"
#include "app/ui/report_error_dlg.h"
#include "app/ui/splash_wnd.h"
#include "imaging/bitmap.h"
#include "platform/app_folder.h"
#include "test_support.h"

namespace {

// A bottom-up picture: red left half, blue right half, one green pixel at
// the top-left corner.
std::unique_ptr<Bitmap> picture(int w, int h) {
  auto b = make_bitmap(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b->top_row(y) + 3 * x;
      p[0] = x < w / 2 ? 0 : 255;
      p[1] = 0;
      p[2] = x < w / 2 ? 255 : 0;
    }
  uint8_t* corner = b->top_row(0);
  corner[0] = 0, corner[1] = 255, corner[2] = 0;
  return b;
}

TEST(SplashWindow, CentredOverTheParent) {
  struct Row {
    QRect parent;
    QSize picture;
    QPoint at;
  } rows[] = {
      {{100, 100, 800, 600}, {400, 300}, {300, 250}},
      {{100, 100, 800, 600}, {1000, 700}, {0, 50}},  // larger: -100, -50 from the parent
      {{0, 0, 300, 200}, {401, 301}, {-50, -50}},
      {{10, 20, 401, 301}, {400, 300}, {10, 20}},
  };
  for (const Row& r : rows) EXPECT_EQ(CSplashWnd::SplashPosition(r.parent, r.picture), r.at);
}

class Splash : public ::testing::Test {
 protected:
  void SetUp() override {
    main_.setGeometry(100, 120, 800, 600);
    main_.setCentralWidget(new QWidget);
    main_.show();
    splash_ = std::make_unique<CSplashWnd>(&main_, picture(400, 300));
    splash_->Create();
  }
  QMainWindow main_;
  std::unique_ptr<CSplashWnd> splash_;
};

// A window manager places the main window after it was shown: the splash
// follows it while it shows, and stays put once it is gone.
TEST_F(Splash, FollowsTheMainWindowWhileItShows) {
  main_.setGeometry(300, 200, 600, 500);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main_.pos() != QPoint(100, 120) || main_.width() == 600; }));
  EXPECT_EQ(splash_->pos(), CSplashWnd::SplashPosition(main_.frameGeometry(), {400, 300}));
  splash_->DestroyWindow();
  const QPoint left = splash_->pos();
  main_.move(10, 10);
  QCoreApplication::processEvents();
  EXPECT_EQ(splash_->pos(), left);
}

TEST_F(Splash, ShowsThePictureOverTheMainWindowForFiveSeconds) {
  EXPECT_TRUE(splash_->IsWindow());
  EXPECT_TRUE(splash_->isVisible());
  EXPECT_EQ(splash_->size(), QSize(400, 300));
  EXPECT_EQ(splash_->pos(), CSplashWnd::SplashPosition(main_.frameGeometry(), {400, 300}));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(splash_.get()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return splash_->timer().isActive(); }));
  EXPECT_TRUE(splash_->timer().isSingleShot());
  EXPECT_EQ(splash_->timer().interval(), 5000);
  const QImage shot = splash_->grab().toImage();
  EXPECT_EQ(shot.pixel(0, 0), qRgb(0, 255, 0));
  EXPECT_EQ(shot.pixel(100, 150), qRgb(255, 0, 0));
  EXPECT_EQ(shot.pixel(399, 299), qRgb(0, 0, 255));

  splash_->OnTimer();  // the five seconds are over
  EXPECT_FALSE(splash_->IsWindow());
  EXPECT_FALSE(splash_->isVisible());
  EXPECT_FALSE(splash_->timer().isActive());
  splash_->DestroyWindow();  // gone already: nothing happens
  splash_->OnTimer();
  EXPECT_FALSE(splash_->isVisible());
}

// The five seconds start when the picture is drawn, not when the window is
// asked to show: a start-up too slow to draw it at once still shows it for
// all of them.
TEST_F(Splash, TheFiveSecondsStartWhenThePictureIsDrawn) {
  CSplashWnd late(&main_, picture(40, 30));
  late.setUpdatesEnabled(false);  // shown, but not drawn yet
  late.Create();
  QCoreApplication::processEvents();
  EXPECT_TRUE(late.isVisible());
  EXPECT_FALSE(late.timer().isActive());
  late.setUpdatesEnabled(true);
  late.repaint();
  EXPECT_TRUE(late.timer().isActive());
  EXPECT_GT(late.timer().remainingTime(), 4000);
}

TEST_F(Splash, LeftOrRightClickOnItRemovesIt) {
  QTest::mouseClick(splash_.get(), Qt::MiddleButton, {}, {10, 10});
  EXPECT_TRUE(splash_->IsWindow());
  QTest::mouseClick(splash_.get(), Qt::RightButton, {}, {10, 10});
  EXPECT_FALSE(splash_->IsWindow());
  EXPECT_FALSE(splash_->timer().isActive());

  CSplashWnd again(&main_, picture(40, 30));
  again.Create();
  QTest::mouseClick(&again, Qt::LeftButton, {}, {5, 5});
  EXPECT_FALSE(again.IsWindow());
}

TEST(AboutBox, ShowsTheBuildString) {
  testsupport::TempDir dir;
  testsupport::write_file(dir / "Orvanto.build", {'a', 'b', 'c', 'd', 'e'});
  platform::set_app_folder(dir.path());
  CAboutDlg dlg;
  platform::set_app_folder({});
  EXPECT_EQ(dlg.windowTitle(), "About Orvanto2");
  EXPECT_EQ(dlg.findChild<QLabel*>("1259")->text(), "2.0 (abcd)");
  EXPECT_FALSE(dlg.findChild<QLabel*>("1202")->text().isEmpty());
  for (const char* id : {"1144", "1145", "1152"}) EXPECT_FALSE(dlg.findChild<QPushButton*>(id)->isHidden()) << id;
  for (const char* id : {"1146", "1147", "1153"}) EXPECT_TRUE(dlg.findChild<QPushButton*>(id)->isHidden()) << id;
  EXPECT_TRUE(dlg.findChild<QPushButton*>("1")->isDefault());
  QTimer::singleShot(0, &dlg, [&dlg] { dlg.findChild<QPushButton*>("1")->click(); });
  EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
}

TEST(ErrorReport, TheDialogShowsTheReportText) {
  testsupport::TempDir dir;
  using namespace std::string_literals;
  const std::string bytes = "2.0 (0001)\n\r\nException Code:  C0000005\r\nCall Stack:\r\n  +00001234\0"s;
  testsupport::write_file(dir / "bug12345.txt", std::vector<uint8_t>(bytes.begin(), bytes.end()));
  const std::string text = ReadCrashReportText(dir / "bug12345.txt");
  EXPECT_EQ(text, "2.0 (0001)\n\nException Code:  C0000005\nCall Stack:\n  +00001234");
  EXPECT_EQ(ReadCrashReportText(dir / "missing.txt"), "");

  CReportErrorDlg dlg;
  dlg.report = text;
  dlg.LoadControls();
  EXPECT_EQ(dlg.findChild<QPlainTextEdit*>("1005")->toPlainText().toStdString(), text);
  EXPECT_TRUE(dlg.findChild<QLineEdit*>("1007")->isHidden());
  EXPECT_FALSE(dlg.findChild<QPushButton*>("1192")->isHidden());
  EXPECT_TRUE(dlg.findChild<QPushButton*>("2")->isDefault());
  EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(dlg.findChild<QLabel*>("1261")->font().bold());
  EXPECT_FALSE(dlg.findChild<QLabel*>("1193")->pixmap().isNull());

  // Shown from the file; Cancel closes it.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<CReportErrorDlg*>(w); d && d->isVisible()) {
        EXPECT_NE(d->findChild<QPlainTextEdit*>("1005")->toPlainText().indexOf("C0000005"), -1);
        d->findChild<QPushButton*>("2")->click();
      }
  });
  EXPECT_EQ(ShowCrashReport(dir / "bug12345.txt"), QDialog::Rejected);
}

}  // namespace
