// The finder of the finish page in window mode on a virtual display: the
// page's widgets on Qt's offscreen platform, the desktop the finder looks at
// a real X display with a test client on it. Pressed, dragged over the
// client and released, the finder describes the client on the page (its
// handle, caption and rectangle) and Finish takes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWizard>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake_capture_host.h"
#include "platform/profile.h"
#include "qt_app_environment.h"
#include "recorder/capture_setup.h"
#include "recorder/ui/capture_finish_page.h"
#include "recorder/ui/capture_pages.h"
#include "recorder/ui/window_picker_button.h"
#include "test_support.h"

// after gtest and Qt, whose names Xlib's macros would spoil
#include <X11/Xlib.h>

namespace {

const auto* const g_qt = testsupport::AddQtEnvironment("recorder_ui_x11_tests");

// An application window as a window manager leaves it: a frame with a
// 20-pixel title band and the named client inside, marked with WM_STATE.
class ManagedWindow {
 public:
  ManagedWindow(int x, int y, int w, int h, const char* name) : d_(XOpenDisplay(nullptr)) {
    if (!d_) return;
    frame_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), x, y, unsigned(w), unsigned(h), 0, 0, 0x808080);
    client_ = XCreateSimpleWindow(d_, frame_, 0, 20, unsigned(w), unsigned(h - 20), 0, 0, 0xffffff);
    const Atom wm_state = XInternAtom(d_, "WM_STATE", False);
    long state[2] = {1, 0};
    XChangeProperty(d_, client_, wm_state, wm_state, 32, PropModeReplace, reinterpret_cast<unsigned char*>(state), 2);
    XStoreName(d_, client_, name);
    XMapWindow(d_, client_);
    XMapRaised(d_, frame_);
    XSync(d_, False);
  }
  ~ManagedWindow() {
    if (!d_) return;
    XDestroyWindow(d_, frame_);
    XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr; }
  unsigned long client() const { return client_; }

 private:
  Display* d_ = nullptr;
  Window frame_ = 0, client_ = 0;
};

// A mouse event for the finder at a point of the screen, as the window
// system hands it to the widget that holds the mouse.
void SendToFinder(QWidget* finder, QEvent::Type type, QPoint screen, Qt::MouseButtons buttons) {
  const QPoint local = finder->mapFromGlobal(screen);
  QMouseEvent e(type, QPointF(local), QPointF(screen), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                buttons, Qt::NoModifier);
  QApplication::sendEvent(finder, &e);
}

TEST(CaptureFinder, TheWindowDraggedOverIsDescribedOnThePageAndTaken) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  // Right of and below the wizard, wherever the offscreen screen puts it.
  ManagedWindow target(900, 700, 300, 200, "Capture target");
  ASSERT_TRUE(target.ok());
  testsupport::TempDir dir;
  testsupport::RecordingMessages messages;
  platform::Profile profile(dir / "p.ini");
  FakeHost host;
  CaptureSheetRecord record;
  record.capture_mode = 2;
  QWizard wizard;
  auto* finish = new CCaptureFinishPage(record, profile, &host);
  wizard.setPage(capture_pages::kCaptureFinishPage, finish);
  wizard.resize(500, 400);
  wizard.show();
  finish->OnSetActive();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
  ASSERT_FALSE(wizard.frameGeometry().contains(QPoint(950, 760))) << "the wizard covers the target";
  WindowPickerButton* finder = finish->Finder();
  ASSERT_EQ(finder->mode(), 0);
  auto line = [&](int id) { return finish->findChild<QLabel*>(QString::number(id))->text().toStdString(); };
  EXPECT_EQ(line(1011), "");

  SendToFinder(finder, QEvent::MouseButtonPress, finder->mapToGlobal(finder->rect().center()), Qt::LeftButton);
  SendToFinder(finder, QEvent::MouseMove, QPoint(600, 650), Qt::LeftButton);
  SendToFinder(finder, QEvent::MouseMove, QPoint(950, 760), Qt::LeftButton);
  char handle[64];
  std::snprintf(handle, sizeof handle, "Handle:   %lX", target.client());
  EXPECT_EQ(line(1011), handle);
  EXPECT_EQ(line(1012), "Caption:   \"Capture target\"");
  EXPECT_EQ(line(1013), "Rectangle:[900,700] - [1200,900]");  // the frame with its title band
  SendToFinder(finder, QEvent::MouseButtonRelease, QPoint(950, 760), Qt::NoButton);
  EXPECT_EQ(finish->picked_window(), target.client());
  // The lines stay after the release; Finish records the window.
  EXPECT_EQ(line(1011), handle);
  EXPECT_TRUE(finish->OnWizardFinish()) << (messages.boxes().empty() ? "" : messages.boxes().front());
  EXPECT_EQ(record.capture_window, target.client());
}

}  // namespace
