// The capture set-up's widgets on the offscreen platform: the hot-key field
// fed key events, the capture-mode and finish pages in a wizard with a fake
// main window, the finder's area report and the capture settings page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWizard>

#include <algorithm>
#include <memory>

#include "platform/profile.h"
#include "platform/ui/qt_message_service.h"
#include "recorder/capture_setup.h"
#include "recorder/ui/capture_finish_page.h"
#include "recorder/ui/capture_host.h"
#include "recorder/ui/capture_pages.h"
#include "recorder/ui/capture_set_dlg.h"
#include "recorder/ui/hot_key_dlg.h"
#include "recorder/ui/window_picker_button.h"
#include "fake_capture_host.h"
#include "qt_app_environment.h"
#include "test_support.h"

namespace {

// Drives the capture pages by hand: a test puts its starting state in the profile, the record and
// the fake host, builds the wizard and calls the page handlers itself. The pages read their
// choices from the profile, OnSetActive prepares a page for the current capture_mode, and
// OnWizardNext or OnWizardFinish writes the outcome to the shared record, profile and host, where
// the tests look for it. Message boxes are recorded by text. Profile entries that a page reads
// while it is built must therefore be written before MakeWizard.
const auto* const g_qt = testsupport::AddQtEnvironment("recorder_ui_tests");

class CapturePages : public testing::Test {
 protected:
  // The device check is installed outside the fixture and captures it, so TearDown has to remove
  // it before the fixture dies. It reads sound_devices_ at each call, which lets a test change the
  // answer midway.
  void SetUp() override {
    SetSoundDeviceCheck([this] { return sound_devices_; });
    host_.main_window.show();
  }
  void TearDown() override { SetSoundDeviceCheck(nullptr); }
  // A wizard holding the capture pages under their ids.
  void MakeWizard() {
    // A second call replaces the wizard and destroys the old one with its pages, so pointers to
    // widgets taken earlier are no longer valid.
    wizard_ = std::make_unique<QWizard>();
    capture_ = new CCapturePage(record_, profile_, &host_);
    finish_ = new CCaptureFinishPage(record_, profile_, &host_);
    empty_ = new CEmptyProjectPage(record_);
    // setPage hands ownership to the wizard; capture_, finish_ and empty_ only borrow the pages
    // and last as long as wizard_ does.
    wizard_->setPage(capture_pages::kCapturePage, capture_);
    wizard_->setPage(capture_pages::kCaptureFinishPage, finish_);
    wizard_->setPage(capture_pages::kEmptyProjectPage, empty_);
    // Stands in for asking the window system: only the handle equal to live_window_ counts as an
    // open window, so any other value acts as one that has closed.
    finish_->SetWindowCheck([this](platform::WindowHandle w) { return w == live_window_; });
  }
  // The widgets carry their numeric ids as object names. findChild gives null when name and type
  // do not both match, and the callers use the result unchecked, so T must fit the id.
  template <class T>
  T* Child(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
  }
  // Counts exact matches since the fixture was made. The count is never reset, so a message shown
  // twice in one test is expected as 2.
  size_t Boxes(const std::string& text) const {
    const auto boxes = messages_.boxes();
    return static_cast<size_t>(std::count(boxes.begin(), boxes.end(), text));
  }

  // Order matters from here on: profile_ builds its path from dir_, and wizard_ comes after the
  // record, profile and host its pages work on, so it is destroyed before them.
  testsupport::TempDir dir_;
  testsupport::RecordingMessages messages_;
  platform::Profile profile_{dir_ / "p.ini"};
  FakeHost host_;
  CaptureSheetRecord record_;
  std::unique_ptr<QWizard> wizard_;
  CCapturePage* capture_ = nullptr;
  CCaptureFinishPage* finish_ = nullptr;
  CEmptyProjectPage* empty_ = nullptr;
  platform::WindowHandle live_window_ = 0x4a00007;
  bool sound_devices_ = true;
};

TEST_F(CapturePages, HotKeyFieldTakesOnlyTableKeys) {
  HotKeyDlg dlg;
  // A mnemonic of the dialog must not take Alt+S from the field.
  auto* setup = new QPushButton(QStringLiteral("&Setup"), &dlg);
  bool setup_clicked = false;
  QObject::connect(setup, &QPushButton::clicked, [&] { setup_clicked = true; });
  // The key and modifiers go in through the result fields before OnInitDialog, which turns them
  // into the field's text: 83 with Alt reads Alt+S.
  dlg.result_key = 83;
  dlg.result_alt = 1;
  dlg.OnInitDialog();
  HotKeyEdit* edit = dlg.Edit();
  EXPECT_EQ(edit->text(), QStringLiteral("Alt+S"));
  EXPECT_TRUE(edit->isReadOnly());
  dlg.show();
  dlg.activateWindow();
  edit->setFocus();
  // Qt matches mnemonics only in the active window, so without this wait the check that Setup was
  // not clicked would prove nothing.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));

  // The cases run in order on one field. A refused key leaves the previous text, so its expected
  // text is that of the last accepted row.
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
  } cases[] = {
      {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+P"},
      {Qt::Key_Left, Qt::NoModifier, "Ctrl+Shift+P"},    // not in the table
      {Qt::Key_Control, Qt::ControlModifier, "Ctrl+Shift+P"},  // a modifier alone
      {Qt::Key_F5, Qt::NoModifier, "F5"},
      {Qt::Key_5, Qt::KeypadModifier, "F5"},              // keypad digits are other keys
      {Qt::Key_S, Qt::AltModifier, "Alt+S"},
      {Qt::Key_Escape, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, "Ctrl+Shift+Alt+Esc"},
  };
  for (const Case& c : cases) {
    QTest::keyClick(edit, c.key, c.modifiers);
    EXPECT_EQ(edit->text().toStdString(), c.text);
  }
  EXPECT_FALSE(setup_clicked);
  EXPECT_TRUE(dlg.isVisible());  // Esc was the key, not Cancel
  // The loop left Ctrl+Shift+Alt+Esc in the field. A new combination without Alt shows that OnOK
  // reports the last key and clears result_alt, which was 1 at the start.
  QTest::keyClick(edit, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  dlg.OnOK();
  EXPECT_EQ(dlg.result_key, 80);
  EXPECT_EQ(dlg.result_ctrl, 1);
  EXPECT_EQ(dlg.result_shift, 1);
  EXPECT_EQ(dlg.result_alt, 0);
}

TEST_F(CapturePages, CaptureModePageChoosesTheKind) {
  profile_.write_int("config", "capture_mode", 1);
  MakeWizard();
  EXPECT_TRUE(capture_->Radio(1)->isChecked());
  EXPECT_TRUE(capture_->Radio(0)->font().bold());
  host_.main_window.hide();
  capture_->OnSetActive();
  EXPECT_TRUE(host_.main_window.isVisible());
  EXPECT_EQ(wizard_->windowTitle(), QStringLiteral("Choose capture mode"));
  // The profile keeps the radio's index while the record gets a mode number: radio 2 is stored as
  // 2 but gives capture_mode 4.
  capture_->Radio(2)->setChecked(true);
  EXPECT_TRUE(capture_->OnWizardNext());
  EXPECT_EQ(record_.capture_mode, 4);
  EXPECT_EQ(profile_.get_int("config", "capture_mode", -1), 2);
  EXPECT_EQ(capture_->nextId(), capture_pages::kCaptureFinishPage);
  for (int i = 0; i < 3; ++i) {
    // Qt will not uncheck the checked button of an auto-exclusive group, so exclusivity goes first
    // to reach the state with no choice.
    capture_->Radio(i)->setAutoExclusive(false);
    capture_->Radio(i)->setChecked(false);
  }
  EXPECT_FALSE(capture_->OnWizardNext());
  EXPECT_EQ(record_.capture_mode, 0);
  EXPECT_TRUE(empty_->validatePage());
  EXPECT_EQ(record_.finished, 1);
}

TEST_F(CapturePages, EngineRadiosAndHotKeyTexts) {
  struct Case {
    int stored;
    const char* radio;
    // The ids do not follow the stored values: 2 belongs to 1198 and 3 to 1197. An unknown 9
    // selects 1197 too, and Finish then writes it back as 3.
    int written;
  } cases[] = {{0, "1195", 0}, {1, "1196", 1}, {2, "1198", 2}, {3, "1197", 3}, {9, "1197", 3}};
  for (const Case& c : cases) {
    profile_.write_int("config", "capture_type", c.stored);
    // Mode 4 needs neither a window nor a rectangle, so Finish gets through to writing the engine.
    record_.capture_mode = 4;
    MakeWizard();
    EXPECT_TRUE(Child<QRadioButton>(finish_, c.radio)->isChecked()) << c.stored;
    finish_->OnSetActive();
    EXPECT_TRUE(finish_->OnWizardFinish());
    EXPECT_EQ(profile_.get_int("config", "capture_type", -1), c.written);
  }
  // No radio checked writes 2.
  for (const char* id : {"1195", "1196", "1197", "1198"}) {
    Child<QRadioButton>(finish_, id)->setAutoExclusive(false);
    Child<QRadioButton>(finish_, id)->setChecked(false);
  }
  // The last case left 3 in the profile, so reading 2 shows that Finish wrote it.
  EXPECT_TRUE(finish_->OnWizardFinish());
  EXPECT_EQ(profile_.get_int("config", "capture_type", -1), 2);

  // Both pairs hold a value outside the accepted ones. Refreshing the texts also corrects the
  // host: modifiers 9 become 3, shown as Ctrl+Alt, and key 200 becomes 123, F12, while 6 and 120
  // are shown as they are.
  host_.begin_ac = 9;
  host_.begin_key = 120;
  host_.end_ac = 6;
  host_.end_key = 200;
  finish_->RefreshHotKeyTexts();
  EXPECT_EQ(Child<QPushButton>(finish_, "1032")->text(), QStringLiteral("Ctrl+Alt+F9"));
  EXPECT_EQ(Child<QPushButton>(finish_, "1047")->text(), QStringLiteral("Shift+Alt+F12"));
  EXPECT_EQ(host_.begin_ac, 3);
  EXPECT_EQ(host_.end_key, 123);
}

TEST_F(CapturePages, BackAndNextClearThePickAndFinishChecksIt) {
  MakeWizard();
  record_.capture_mode = 2;
  finish_->OnSetActive();
  EXPECT_FALSE(host_.main_window.isVisible());  // hidden while a window is picked
  EXPECT_EQ(wizard_->windowTitle(), QStringLiteral("Capture from window"));
  EXPECT_EQ(finish_->Finder()->mode(), 0);
  finish_->SetPickedWindow(live_window_);
  EXPECT_TRUE(finish_->OnWizardFinish());
  EXPECT_EQ(record_.capture_window, live_window_);
  EXPECT_EQ(host_.registrations, 1);

  // Back, then Next: the pick is gone.
  finish_->OnSetActive();
  // The successful Finish above already set this, so it is cleared to show that a refused Finish
  // sets it as well.
  record_.finished = 0;
  EXPECT_FALSE(finish_->OnWizardFinish());
  EXPECT_EQ(Boxes("Please select a window"), 1u);
  EXPECT_EQ(record_.finished, 1);  // set before the checks
  // A window that has closed meanwhile.
  finish_->SetPickedWindow(0x123);
  EXPECT_FALSE(finish_->OnWizardFinish());
  EXPECT_EQ(Boxes("Please select a window"), 2u);

  record_.capture_mode = 3;
  finish_->OnSetActive();
  EXPECT_EQ(finish_->Finder()->mode(), 1);
  // Left and right are both 10, so the rectangle is 40 high but has no width and counts as nothing
  // selected.
  finish_->SetPickedRect({10, 10, 10, 50});
  EXPECT_FALSE(finish_->OnWizardFinish());
  EXPECT_EQ(Boxes("Please select rectangle"), 1u);
  // The finder's report: normalised into the page and the profile, the
  // information line with the corners as the tracker held them.
  finish_->Finder()->SetArea(300, 200, 100, 50);
  EXPECT_EQ(finish_->picked_rect(), (platform::Rect{100, 50, 300, 200}));
  EXPECT_EQ(profile_.get_int("config", "capture_rect_left", -1), 100);
  EXPECT_EQ(profile_.get_int("config", "capture_rect_right", -1), 300);
  EXPECT_EQ(profile_.get_int("config", "capture_rect_top", -1), 50);
  EXPECT_EQ(profile_.get_int("config", "capture_rect_bottom", -1), 200);
  EXPECT_EQ(Child<QLabel>(finish_, "1011")->text(), QStringLiteral("Rectangle:[300,200] - [100,50]"));
  EXPECT_TRUE(finish_->OnWizardFinish());
  EXPECT_EQ(record_.capture_rect, (platform::Rect{100, 50, 300, 200}));

  // Full screen leaves the main window alone and hides the finder.
  host_.main_window.show();
  record_.capture_mode = 4;
  finish_->OnSetActive();
  EXPECT_TRUE(host_.main_window.isVisible());
  EXPECT_FALSE(finish_->Finder()->isVisibleTo(finish_));
}

TEST_F(CapturePages, RateSoundAndRegistration) {
  MakeWizard();
  record_.capture_mode = 4;
  host_.capture_rate = 12;
  finish_->OnSetActive();
  EXPECT_EQ(Child<QSlider>(finish_, "1161")->value(), 10);
  EXPECT_EQ(Child<QLineEdit>(finish_, "1044")->text(), QStringLiteral("12"));
  // Zeroed after the page has read it, so the 12 found afterwards can only come from the page.
  host_.capture_rate = 0;
  EXPECT_TRUE(finish_->OnWizardFinish());
  EXPECT_EQ(host_.capture_rate, 12);

  // Hot keys another program holds: the page stays.
  host_.register_result = false;
  EXPECT_FALSE(finish_->OnWizardFinish());
  host_.register_result = true;

  // Sound asked for, but no device: cleared with a message; the profile keeps it.
  profile_.write_int("config", "record_sound", 1);
  sound_devices_ = false;
  finish_->OnSetActive();
  EXPECT_FALSE(Child<QCheckBox>(finish_, "1023")->isChecked());
  EXPECT_EQ(Boxes("No found sound in device"), 1u);
  EXPECT_EQ(profile_.get_int("config", "record_sound", -1), 1);
  EXPECT_FALSE(Child<QPushButton>(finish_, "1035")->isEnabled());
  sound_devices_ = true;
  // click() is used rather than setChecked because it also emits clicked, as a user's click would.
  Child<QCheckBox>(finish_, "1023")->click();
  EXPECT_EQ(profile_.get_int("config", "record_sound", -1), 1);
  EXPECT_TRUE(Child<QPushButton>(finish_, "1035")->isEnabled());  // the recording format can be set
  EXPECT_TRUE(finish_->OnWizardFinish());
  EXPECT_EQ(host_.record_sound, 1);
  EXPECT_EQ(record_.record_sound, 1);
}

TEST_F(CapturePages, HotKeyButtonsChangeTheirOwnPair) {
  MakeWizard();
  QString prompt, shown;
  // click() below does not return until the modal dialog closes, so the dialog's input is queued
  // first and runs inside its event loop. The texts are copied out there and compared afterwards.
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<HotKeyDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    prompt = dlg->findChild<QLabel*>(QStringLiteral("1048"))->text();
    shown = dlg->Edit()->text();
    QTest::keyClick(dlg->Edit(), Qt::Key_F6, Qt::AltModifier | Qt::ShiftModifier);
    dlg->OnOK();
  });
  Child<QPushButton>(finish_, "1047")->click();
  EXPECT_EQ(prompt, QStringLiteral("Press the key combination that will pause and resume video capture"));
  EXPECT_EQ(shown, QStringLiteral("Alt+P"));
  // Shift and Alt together are stored as 6, Alt alone as 2; 117 is the key code of F6.
  EXPECT_EQ(host_.end_ac, 6);
  EXPECT_EQ(host_.end_key, 117);
  EXPECT_EQ(Child<QPushButton>(finish_, "1047")->text(), QStringLiteral("Shift+Alt+F6"));
  EXPECT_EQ(host_.begin_ac, 2);  // the other pair stays
  EXPECT_EQ(host_.begin_key, 83);
  // Cancel keeps the key.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  Child<QPushButton>(finish_, "1032")->click();
  EXPECT_EQ(Child<QPushButton>(finish_, "1032")->text(), QStringLiteral("Alt+S"));
  EXPECT_EQ(host_.registrations, 0);  // registering is Finish's
}

TEST_F(CapturePages, AutomaticChoiceShowsTheFasterEngine) {
  MakeWizard();
  QString shown;
  // The host's message is up only while the test runs, so it has to be caught from inside the
  // callback; afterwards it is empty again.
  finish_->SetSpeedTest([&] {
    shown = host_.message_dlg;
    return CaptureSpeedTest{true, 100, 16, true, 99};
  });
  finish_->OnAutoMode();
  EXPECT_EQ(shown, QStringLiteral("Waiting for test capture speed..."));
  EXPECT_TRUE(host_.message_dlg.isEmpty());
  EXPECT_TRUE(Child<QRadioButton>(finish_, "1196")->isChecked());
  EXPECT_EQ(messages_.boxes().size(), 1u);  // the warning, then the options
  EXPECT_EQ(host_.options_runs, 1);
  // With 15 and 100 in place of 16 and 99 the choice moves to 1195, and the options are not opened
  // again: the count stays at 1.
  finish_->SetSpeedTest([] { return CaptureSpeedTest{true, 100, 15, true, 100}; });
  finish_->OnAutoMode();
  EXPECT_TRUE(Child<QRadioButton>(finish_, "1195")->isChecked());
  EXPECT_EQ(host_.options_runs, 1);
  // Only shown: Finish writes it.
  EXPECT_EQ(profile_.get_int("config", "capture_type", -1), -1);
}

TEST_F(CapturePages, SettingsPageDisablesWhatItCannotUse) {
  profile_.write_int("config", "acceleration_level", 7);
  CCaptureSetDlg page(profile_, -1);
  EXPECT_FALSE(Child<QSlider>(&page, "1161")->isEnabled());
  EXPECT_TRUE(Child<QCheckBox>(&page, "1149")->isEnabled());
  // Checking 1159 forces 1149 on and locks it, and the change reaches the profile at once, before
  // OK.
  Child<QCheckBox>(&page, "1159")->click();
  EXPECT_FALSE(Child<QCheckBox>(&page, "1149")->isEnabled());
  EXPECT_TRUE(Child<QCheckBox>(&page, "1149")->isChecked());
  EXPECT_EQ(profile_.get_int("config", "all_effects", -1), 1);
  EXPECT_TRUE(page.modified());
  // Cancel has to undo what was already written. It leaves an explicit 0, not a missing entry,
  // which would read as -1.
  page.OnCancel();
  EXPECT_EQ(profile_.get_int("config", "all_effects", -1), 0);
  page.OnOK();
  // The slider was disabled throughout, and OK leaves the stored level of 7 as it was.
  EXPECT_EQ(profile_.get_int("config", "acceleration_level", -1), 7);
}

}  // namespace
