// The options sheet's pages and the presentation tip dialogs on the
// offscreen platform: what each page reads from and writes to the profile
// (OK, Cancel and the values written at once), the sound-device check, the
// capture-mode test, and the handshake with a stand-in add-in that runs as
// another process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "fake_capture_host.h"
#include "platform/profile.h"
#include "recorder/capture_setup.h"
#include "recorder/ui/addin_sheet.h"
#include "qt_app_environment.h"
#include "test_support.h"

namespace {

const auto* const g_qt = testsupport::AddQtEnvironment("recorder_ui_tests");

class AddinSheet : public testing::Test {
 protected:
  void SetUp() override { SetSoundDeviceCheck([this] { return sound_devices_; }); }
  void TearDown() override {
    SetSoundDeviceCheck(nullptr);
    SetSlideShowPollForTest(-1, -1);
  }
  template <class T>
  static T* Child(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
  }
  size_t Boxes(const std::string& text) const {
    const auto boxes = messages_.boxes();
    return static_cast<size_t>(std::count(boxes.begin(), boxes.end(), text));
  }
  int Get(const char* key, const char* section = "config") { return profile_.get_int(section, key, -99); }

  testsupport::TempDir dir_;
  testsupport::RecordingMessages messages_;
  platform::Profile profile_{dir_ / "p.ini"};
  FakeHost host_;
  bool sound_devices_ = true;
};

// "capture_type" checks its radio, and OK writes the checked radio's code.
TEST_F(AddinSheet, CaptureTypeRadiosAndTheCodesOkWrites) {
  const struct {
    int stored;
    const char* radio;
    int written;
  } cases[] = {{0, "1195", 0}, {1, "1196", 1}, {2, "1198", 2}, {3, "1197", 3}, {7, "1197", 3}, {-1, "1197", 3}};
  for (const auto& c : cases) {
    profile_.write_int("config", "capture_type", c.stored);
    CAddinDlg page(profile_, nullptr);
    EXPECT_TRUE(Child<QRadioButton>(&page, c.radio)->isChecked()) << c.stored;
    page.OnOK();
    EXPECT_EQ(Get("capture_type"), c.written) << c.stored;
  }
}

// The recording format: inside the program the page shows the format the
// program records with, not the profile's, and Cancel gives it back after
// the format dialog changed it; the add-in's options process, which has no
// main window, reads the profile.
TEST_F(AddinSheet, TheRecordingFormatIsTheProgramsAndCancelGivesItBack) {
  profile_.write_int("config", "ex_nbits", 8);
  profile_.write_int("config", "ex_nfrequency", 11025);
  profile_.write_int("config", "ex_wavesound", 0);
  recording_format = {1, 1, 44100, 16};  // chosen on the finish page this run
  {
    CAddinDlg page(profile_, &host_);
    EXPECT_EQ(recording_format.sample_rate, 44100);
    recording_format = {2, 1, 8000, 8};  // what the format dialog's OK sets
    page.OnCancel();
    EXPECT_EQ(recording_format.sample_rate, 44100);
    EXPECT_EQ(recording_format.bits, 16);
    EXPECT_EQ(recording_format.source, 1);
  }
  EXPECT_EQ(Get("ex_nfrequency"), 11025);
  {
    CAddinDlg page(profile_, nullptr);
    EXPECT_EQ(recording_format.sample_rate, 11025);
    EXPECT_EQ(recording_format.bits, 8);
    EXPECT_EQ(recording_format.source, 0);
  }
  recording_format = {};
}

// Rate, hot keys and sound as the page shows them and as OK writes them
// (to the profile and to the main window, whose keys are grabbed again).
TEST_F(AddinSheet, RecordingPageShowsWhatItCanAndOkWritesThat) {
  profile_.write_int("application", "capture_rate", 25);
  profile_.write_int("application", "begin_ac", 9);
  profile_.write_int("application", "begin_key", 83);
  profile_.write_int("application", "end_ac", 4);
  profile_.write_int("application", "end_key", 999);
  profile_.write_int("config", "record_sound", 1);
  // the format the program records with, loaded when its window was made
  recording_format = {1, 1, 44100, 8};
  CAddinDlg page(profile_, &host_);
  EXPECT_EQ(Child<QLineEdit>(&page, "1044")->text(), QStringLiteral("10"));
  EXPECT_EQ(Child<QSlider>(&page, "1161")->value(), 10);
  EXPECT_EQ(Child<QPushButton>(&page, "1032")->text(), QStringLiteral("Ctrl+Alt+S"));
  EXPECT_EQ(Child<QPushButton>(&page, "1047")->text(), QStringLiteral("Shift+F12"));
  EXPECT_TRUE(Child<QCheckBox>(&page, "1023")->isChecked());
  EXPECT_TRUE(Child<QPushButton>(&page, "1035")->isEnabled());
  EXPECT_TRUE(Child<QCheckBox>(&page, "1149")->isChecked());  // "record_tips" defaults to 1
  page.OnOK();
  EXPECT_EQ(Get("capture_rate", "application"), 10);
  EXPECT_EQ(Get("begin_ac", "application"), 3);
  EXPECT_EQ(Get("begin_key", "application"), 83);
  EXPECT_EQ(Get("end_ac", "application"), 4);
  EXPECT_EQ(Get("end_key", "application"), 123);
  EXPECT_EQ(Get("is_record_sound", "application"), 1);
  EXPECT_EQ(Get("ex_nbits"), 8);
  EXPECT_EQ(Get("ex_nfrequency"), 44100);
  EXPECT_EQ(Get("ex_wavesound"), 1);
  EXPECT_EQ(host_.begin_ac, 3);
  EXPECT_EQ(host_.end_key, 123);
  EXPECT_EQ(host_.capture_rate, 10);
  EXPECT_EQ(host_.record_sound, 1);
  EXPECT_EQ(host_.registrations, 1);

  // The bar moved by a key: the edit follows and OK keeps it.
  QSlider* bar = Child<QSlider>(&page, "1161");
  bar->setValue(3);
  EXPECT_EQ(Child<QLineEdit>(&page, "1044")->text(), QStringLiteral("3"));
  EXPECT_TRUE(page.modified());
  page.OnOK();
  EXPECT_EQ(Get("capture_rate", "application"), 3);
  recording_format = {};
}

// "Record sound" without a sound device: cleared with the message, at
// start-up and when clicked.
TEST_F(AddinSheet, NoSoundDeviceClearsRecordSound) {
  sound_devices_ = false;
  profile_.write_int("config", "record_sound", 1);
  CAddinDlg page(profile_, nullptr);
  QCheckBox* sound = Child<QCheckBox>(&page, "1023");
  EXPECT_FALSE(sound->isChecked());
  EXPECT_FALSE(Child<QPushButton>(&page, "1035")->isEnabled());
  EXPECT_EQ(Boxes("No found sound in device"), 1u);
  page.show();
  QTest::mouseClick(sound, Qt::LeftButton);
  EXPECT_FALSE(sound->isChecked());
  EXPECT_EQ(Boxes("No found sound in device"), 2u);
  EXPECT_EQ(Get("record_sound"), 0);
  sound_devices_ = true;
  QTest::mouseClick(sound, Qt::LeftButton);
  EXPECT_TRUE(sound->isChecked());
  EXPECT_TRUE(Child<QPushButton>(&page, "1035")->isEnabled());
  EXPECT_EQ(Get("record_sound"), 1);
}

// The mode test checks the faster capture; an uneven one warns and opens
// the capture settings.
TEST_F(AddinSheet, TheModeTestChecksTheChosenMode) {
  CAddinDlg page(profile_, &host_);
  QString shown;
  page.SetSpeedTest([&] {
    shown = host_.message_dlg;
    return CaptureSpeedTest{true, 100, 20, true, 150};
  });
  page.TestCaptureModes();
  EXPECT_EQ(shown, QStringLiteral("Waiting for test capture speed..."));
  EXPECT_TRUE(host_.message_dlg.isEmpty());
  EXPECT_TRUE(Child<QRadioButton>(&page, "1195")->isChecked());
  EXPECT_EQ(messages_.boxes().size(), 1u);
  EXPECT_EQ(host_.options_runs, 1);
  page.SetSpeedTest([] { return CaptureSpeedTest{false, 0, 0, false, 0}; });
  page.TestCaptureModes();
  EXPECT_TRUE(Child<QRadioButton>(&page, "1196")->isChecked());
  EXPECT_EQ(host_.options_runs, 1);
  EXPECT_TRUE(page.modified());
  page.OnOK();
  EXPECT_EQ(Get("capture_type"), 1);

  // While a recording holds the engine nothing is tested and nothing is
  // chosen: the window says why, as it does when the engine itself refuses.
  const struct {
    bool recording;
    CaptureSpeedTest result;
  } refusals[] = {{true, CaptureSpeedTest{true, 100, 20, true, 150}}, {false, CaptureSpeedTest{.busy = true}}};
  for (const auto& r : refusals) {
    int tests = 0;
    host_.recording = r.recording;
    page.SetSpeedTest([&] {
      ++tests;
      return r.result;
    });
    const size_t boxes = messages_.boxes().size();
    page.TestCaptureModes();
    EXPECT_EQ(tests, r.recording ? 0 : 1);
    EXPECT_TRUE(Child<QRadioButton>(&page, "1196")->isChecked());
    EXPECT_EQ(host_.options_runs, 1);
    ASSERT_EQ(messages_.boxes().size(), boxes + 1);
    EXPECT_NE(messages_.boxes().back().find("A recording is running"), std::string::npos);
  }
  host_.recording = false;
}

TEST_F(AddinSheet, PresentationPageContract) {
  profile_.write_int("config", "ppt_width", 800);
  profile_.write_int("config", "ppt_height", 600);
  profile_.write_int("config", "ppt_fullscreen", 1);
  profile_.write_int("config", "ppt_showmode", 5);
  CAddinPowerPointPage page(profile_, "/home/ann/Documents");
  EXPECT_FALSE(Child<QLineEdit>(&page, "1005")->isEnabled());
  EXPECT_FALSE(Child<QLineEdit>(&page, "1007")->isEnabled());
  EXPECT_TRUE(Child<QRadioButton>(&page, "1039")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(&page, "1158")->isChecked());  // "ppt_hidemouse" defaults to 1
  EXPECT_EQ(Child<QLineEdit>(&page, "1223")->text(), QStringLiteral("/home/ann/Documents"));
  page.show();
  // Browse: a choice is written at once, no choice changes nothing.
  std::string asked;
  page.SetFolderChooser([&](const std::string& title, const std::string& start) {
    asked = title + "|" + start;
    return std::string("/srv/talks");
  });
  QTest::mouseClick(Child<QPushButton>(&page, "1091"), Qt::LeftButton);
  EXPECT_EQ(asked, "Choose project root directory|/home/ann/Documents");
  EXPECT_EQ(profile_.get_string("config", "ppt_dir"), "/srv/talks");
  page.SetFolderChooser([](const std::string&, const std::string&) { return std::string(); });
  page.OnBrowse();
  EXPECT_EQ(Child<QLineEdit>(&page, "1223")->text(), QStringLiteral("/srv/talks"));
  page.OnOK();
  // Disabled, yet written.
  EXPECT_EQ(Get("ppt_width"), 800);
  EXPECT_EQ(Get("ppt_height"), 600);
  EXPECT_EQ(Get("ppt_fullscreen"), 1);
  EXPECT_EQ(Get("ppt_hidemouse"), 1);
  EXPECT_EQ(Get("ppt_showmode"), 1);
  // Full screen off enables the two edits again.
  Child<QCheckBox>(&page, "1149")->click();
  EXPECT_TRUE(Child<QLineEdit>(&page, "1005")->isEnabled());
  profile_.write_int("config", "ppt_showmode", -4);
  CAddinPowerPointPage again(profile_, "/x");
  EXPECT_TRUE(Child<QRadioButton>(&again, "1038")->isChecked());
}

// The checks written at once go back to their values on Cancel; what OK
// writes is not written. The add-in's sheet has no capture settings page.
TEST_F(AddinSheet, CancelRestoresTheValuesWrittenAtOnce) {
  profile_.write_int("config", "record_sound", 0);
  profile_.write_int("config", "record_tips", 1);
  profile_.write_int("config", "ppt_show_note", 1);
  CAddinSheet sheet(QStringLiteral("Orvanto Add-On Options"), true, profile_, &host_, "/docs");
  EXPECT_EQ(sheet.Tabs()->count(), 2);
  EXPECT_EQ(sheet.CaptureSettingsPage(), nullptr);
  EXPECT_FALSE(BringAddinSheetToFront());
  bool brought = false;
  QTimer::singleShot(0, &sheet, [&] {
    EXPECT_EQ(OpenAddinSheet(), &sheet);
    brought = BringAddinSheetToFront();
    Child<QCheckBox>(sheet.RecordingPage(), "1023")->click();
    Child<QCheckBox>(sheet.RecordingPage(), "1149")->click();
    sheet.Tabs()->setCurrentIndex(1);
    Child<QCheckBox>(sheet.PresentationPage(), "1150")->click();
    EXPECT_EQ(Get("record_sound"), 1);
    EXPECT_EQ(Get("record_tips"), 0);
    EXPECT_EQ(Get("ppt_show_note"), 0);
    sheet.reject();
  });
  EXPECT_EQ(sheet.DoModal(), platform::IDCANCEL);
  EXPECT_TRUE(brought);
  EXPECT_EQ(OpenAddinSheet(), nullptr);
  EXPECT_EQ(Get("record_sound"), 0);
  EXPECT_EQ(Get("record_tips"), 1);
  EXPECT_EQ(Get("ppt_show_note"), 1);
  EXPECT_EQ(Get("capture_rate", "application"), -99);
  EXPECT_EQ(host_.registrations, 0);

  CAddinSheet all(QStringLiteral("Orvanto"), false, profile_, &host_, "/docs");
  EXPECT_EQ(all.Tabs()->count(), 3);
}

// The handshake on a timer against a stand-in add-in in another process:
// it answers after 300 ms and the wait ends then, with the event loop
// running all along. Without an answer the wait gives up at its limit.
TEST_F(AddinSheet, TheHandshakeWaitsForTheAddinWithoutBlocking) {
  ORV_REQUIRE_TOOL("python3");
  profile_.write_int("config", "ppt_run", 0);
  profile_.sync();
  const std::string peer = std::string(ORV_SOURCE_DIR) + "/tests/support/presentation_peer.py";
  std::string pid;
  testsupport::run("python3 '" + peer + "' '" + (dir_ / "p.ini").string() + "' --delay 0.3 --timeout 20 > '" +
                       (dir_ / "peer.log").string() + "' 2>&1 & echo $!",
                   &pid);
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start(10);
  int result = -1;
  SlideShowWait wait(profile_, [&](SlideShowHandshake::Result r) { result = r; });
  QElapsedTimer clock;
  clock.start();
  wait.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return result != -1; }, 20000));
  EXPECT_EQ(result, SlideShowHandshake::kShowRunning);
  EXPECT_GE(clock.elapsed(), 250);
  EXPECT_LT(wait.polls(), SlideShowHandshake::kMaxPolls);
  EXPECT_GT(ticks, 5);  // the window was served while waiting
  testsupport::run("wait " + pid + " 2>/dev/null");

  result = -1;
  QEventLoop loop;
  SlideShowWait alone(profile_, [&](SlideShowHandshake::Result r) {
    result = r;
    loop.quit();
  }, nullptr, 0);
  alone.Start();
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(result, SlideShowHandshake::kGaveUp);
  EXPECT_EQ(alone.polls(), SlideShowHandshake::kMaxPolls);
}

// The tip dialogs: the hot keys shown, "Show tip again." written at once;
// OK (or Cancel) hides the tip, runs the handshake and, once the add-in
// has answered, lets the main window go on and goes.
TEST_F(AddinSheet, TipDialogsRunTheHandshakeThenGo) {
  SetSlideShowPollForTest(5, 2000);
  for (bool cancel : {false, true}) {
    int ready = 0;
    QPointer<CAddinMsgDlg> tip = new CAddinMsgDlg(profile_, "Alt+S", "Alt+P", [&] { ++ready; });
    EXPECT_EQ(tip->windowTitle(), QStringLiteral("Orvanto Add-on"));
    EXPECT_EQ(Child<QLabel>(tip, "1260")->text(), QStringLiteral("Alt+S"));
    EXPECT_EQ(Child<QLabel>(tip, "1265")->text(), QStringLiteral("Alt+P"));
    EXPECT_TRUE(Child<QLabel>(tip, "1262")->font().bold());
    EXPECT_TRUE(tip->windowFlags() & Qt::WindowStaysOnTopHint);
    tip->Present();
    Child<QCheckBox>(tip, "1149")->click();
    EXPECT_EQ(Get("ppt_show_note"), 0);
    profile_.write_int("config", "ppt_show_note", 1);
    if (cancel) QTest::keyClick(tip, Qt::Key_Escape);
    else tip->OnOK();
    EXPECT_FALSE(tip->isVisible());
    EXPECT_TRUE(tip->waiting());
    EXPECT_EQ(Get("ppt_run"), 1);
    EXPECT_EQ(Get("ppt_record"), 0);
    QTest::qWait(30);
    EXPECT_EQ(ready, 0);
    platform::Profile addin(dir_ / "p.ini");
    addin.write_int("config", "ppt_record", 1);
    addin.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip.isNull(); }, 10000));
    EXPECT_EQ(ready, 1);
    profile_.write_int("config", "ppt_record", 0);
  }
  SetSlideShowPollForTest(0, 50);
  int ready = 0;
  QPointer<CAddinMsgDlg2> show_tip = new CAddinMsgDlg2(profile_, [&] { ++ready; });
  show_tip->Present();
  show_tip->close();  // by its frame: as OK
  EXPECT_FALSE(show_tip.isNull());
  EXPECT_TRUE(show_tip->waiting());
  ASSERT_TRUE(QTest::qWaitFor([&] { return show_tip.isNull(); }, 10000));  // no answer: at the limit
  EXPECT_EQ(ready, 1);
}

}  // namespace
