/*
 * Runs the capture wizard's last page, where the user picks what to record and sets the capture
 * mode, sound, hot keys and rate. OnSetActive arranges the page for record_.capture_mode and drops
 * old picks; the finder's reports then fill picked_window_ and picked_rect_. Sound clicks go to
 * the profile and new hot keys to the host at once, while the capture mode, the rate and the picks
 * wait for OnWizardFinish, which checks them and returns false if something is missing. The host
 * may be null, and the steps that need it are then skipped.
 */
#include "recorder/ui/capture_finish_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWizard>

#include <algorithm>
#include <iterator>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "platform/profile.h"
#include "platform/x11/window_tree.h"
#include "recorder/hotkey_names.h"
#include "recorder/ui/capture_host.h"
#include "recorder/ui/hot_key_dlg.h"
#include "recorder/ui/recording_controls.h"
#include "recorder/ui/sound_format_dlg.h"
#include "recorder/ui/window_picker_button.h"


namespace {

QString Tr(const char* text) { return QString::fromStdString(TranslateText(text)); }

void Message(const char* text) { platform::show_message(TranslateText(text), platform::MB_OK); }

}  // namespace

CCaptureFinishPage::CCaptureFinishPage(CaptureSheetRecord& record, platform::Profile& profile, CaptureHost* host,
                                       QWidget* parent)
    : QWizardPage(parent), record_(record), profile_(profile), host_(host) {
  setObjectName(QStringLiteral("133"));
  setFinalPage(true);
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  instruction_ = new QLabel(this);
  instruction_->setObjectName(QStringLiteral("1008"));
  instruction_->setWordWrap(true);
  MarkUserText(instruction_);  // set translated for the capture kind
  top->addWidget(instruction_, 1);
  auto* finder_box = new QVBoxLayout;
  finder_ = new WindowPickerButton(profile_, this);
  // The finder is the page's own child, so its reports never outlive the page.
  finder_->SetReport({[this](platform::WindowHandle window) { SetPickedWindow(window); },
                      [this](const platform::Rect& rect) { SetPickedRect(rect); },
                      [this](const QString& a, const QString& b, const QString& c) { SetInfoLines(a, b, c); }});
  finder_label_ = new QLabel(QStringLiteral("Select tool"), this);
  finder_label_->setObjectName(QStringLiteral("1046"));
  finder_box->addWidget(finder_, 0, Qt::AlignHCenter);
  finder_box->addWidget(finder_label_, 0, Qt::AlignHCenter);
  top->addLayout(finder_box);
  layout->addLayout(top);

  auto* info = new QGroupBox(QStringLiteral("Information"), this);
  auto* info_layout = new QVBoxLayout(info);
  for (int i = 0; i < 3; ++i) {
    info_[i] = new QLabel(info);
    info_[i]->setObjectName(QString::number(1011 + i));
    // Plain text keeps Qt from rendering anything in the reported lines that looks like markup.
    info_[i]->setTextFormat(Qt::PlainText);
    MarkUserText(info_[i]);
    info_layout->addWidget(info_[i]);
  }
  layout->addWidget(info);

  const RecordingControls controls = AddRecordingControls(this, layout);
  std::copy(std::begin(controls.engines), std::end(controls.engines), engines_);
  auto_mode_ = controls.auto_mode;
  start_key_ = controls.start_key;
  pause_key_ = controls.pause_key;
  record_sound_ = controls.record_sound;
  sound_setup_ = controls.sound_setup;
  rate_edit_ = controls.rate_edit;
  rate_bar_ = controls.rate_bar;
  hide_check_ = new QCheckBox(QStringLiteral("Hide Orvanto"), this);
  hide_check_->setObjectName(QStringLiteral("1010"));
  hide_check_->hide();
  layout->addStretch(1);

  connect(record_sound_, &QCheckBox::clicked, this, &CCaptureFinishPage::OnRecordSound);
  // The format is the program's; nothing of it is read back here.
  connect(sound_setup_, &QPushButton::clicked, this, [this] { SoundFormatDlg(this).DoModal(); });
  connect(start_key_, &QPushButton::clicked, this, [this] { OnHotKeyButton(false); });
  connect(pause_key_, &QPushButton::clicked, this, [this] { OnHotKeyButton(true); });
  connect(auto_mode_, &QPushButton::clicked, this, &CCaptureFinishPage::OnAutoMode);
  // During a drag the valueChanged handler below returns early, so the rate and the edit change
  // once, on release.
  connect(rate_bar_, &QSlider::sliderReleased, this, [this] {
    rate_ = rate_bar_->value();
    rate_edit_->setText(QString::number(rate_));
  });
  // Keys and clicks on the groove move the bar without a drag.
  connect(rate_bar_, &QSlider::valueChanged, this, [this](int value) {
    // loading_ screens out the change made by SetRate, whose bar value can be clamped: for a rate
    // of 15 the bar goes to 10, and that 10 must not replace the rate.
    if (loading_ || rate_bar_->isSliderDown()) return;
    rate_ = value;
    rate_edit_->setText(QString::number(rate_));
  });
  connect(rate_edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Clearing the field to type a new number leaves rate_ as it was. Typing does not move the
    // bar.
    if (!text.isEmpty()) rate_ = LeadingNumber(text.toStdString());
  });

  // Set-up.
  TranslateWindow(this);
  MarkUserText(finder_);
  const int type = profile_.get_int("config", "capture_type", 0);
  const int radio = CaptureTypeRadio(type);
  // The radios are numbered from 1195, so radio 1197 is engines_[2]. CaptureTypeRadio has to
  // return 1195 to 1198 whatever the profile holds, or the index leaves the array.
  engines_[radio - 1195]->setChecked(true);
  RefreshHotKeyTexts();
  // setChecked does not emit clicked, so OnRecordSound stays out of the loading and nothing is
  // written back.
  record_sound_->setChecked(profile_.get_int("config", "record_sound", 0) != 0);
  sound_setup_->setEnabled(record_sound_->isChecked());
}

CCaptureFinishPage::~CCaptureFinishPage() = default;

void CCaptureFinishPage::OnSetActive() {
  QWizard* sheet = wizard();
  if (!sheet) return;
  // A pick from an earlier visit never survives Back and Next.
  picked_window_ = 0;
  picked_rect_ = {};
  for (QLabel* line : info_) line->clear();
  finder_->SetIgnoredWindow(sheet);
  QString title;
  // Mode 2 needs a picked window and mode 3 a picked rectangle, both checked in OnWizardFinish;
  // mode 4 needs no pick, so the finder is hidden.
  switch (record_.capture_mode) {
    case 2:
      instruction_->setText(
          Tr("Drag the selection tool at the right onto the window you wish to \nrecord. When you click Finish, "
             "Orvanto's window will minimize\nand you will be able to begin recording."));
      finder_->SetMode(0);
      finder_->show();
      finder_label_->show();
      title = Tr("Capture from window");
      // With the main window gone, whatever lies beneath it can be reached by the selection tool.
      if (host_ && host_->MainWindow()) host_->MainWindow()->hide();
      break;
    case 3:
      instruction_->setText(
          Tr("Click the selection tool at the right, then drag a rectangle over the \narea you wish to record. "
             "When you click Finish, Orvanto's\nwindow will minimize and you will be able to begin recording."));
      finder_->SetMode(1);
      finder_->show();
      finder_label_->show();
      title = Tr("Capture from rectangle");
      if (host_ && host_->MainWindow()) host_->MainWindow()->hide();
      break;
    case 4:
      instruction_->setText(
          Tr("When you click Finish, Orvanto's window will minimize and you\nwill be able to begin recording."));
      finder_->hide();
      finder_label_->hide();
      hide_check_->hide();
      title = Tr("Capture full screen");
      break;
    default:
      instruction_->setText(Tr("Choose error,please click 'Back' button."));
      break;
  }
  sheet->setWindowTitle(title);
  RefreshRecordSound();
  if (host_) SetRate(host_->GetCaptureRate());
}

void CCaptureFinishPage::SetRate(int rate) {
  rate_ = rate;
  loading_ = true;
  // A rate outside the bar shows at its nearest end; the edit keeps it.
  rate_bar_->setValue(std::clamp(rate, 1, 10));
  rate_edit_->setText(QString::number(rate));
  loading_ = false;
}

// Loads the box from the profile again. When no sound device is present the box is cleared but the
// profile is left alone, so the stored wish is kept for a time when a device is back.
void CCaptureFinishPage::RefreshRecordSound() {
  record_sound_->setChecked(profile_.get_int("config", "record_sound", 0) != 0);
  if (record_sound_->isChecked() && !SoundDevicesPresent()) {
    record_sound_->setChecked(false);
    Message("No found sound in device");
  }
  sound_setup_->setEnabled(record_sound_->isChecked());
}

// Unlike RefreshRecordSound, this stores the outcome: ticking the box with no device clears it,
// shows the message and writes 0. Clearing it by setChecked does not call this slot again.
void CCaptureFinishPage::OnRecordSound() {
  if (record_sound_->isChecked() && !SoundDevicesPresent()) {
    record_sound_->setChecked(false);
    Message("No found sound in device");
  }
  sound_setup_->setEnabled(record_sound_->isChecked());
  profile_.write_int("config", "record_sound", record_sound_->isChecked() ? 1 : 0);
}

// NormaliseRecordHotKey can change the modifier and key through its pointers, so the pair is
// written back to the host; the button text and the host's hot key then agree. Registration waits
// for OnWizardFinish.
void CCaptureFinishPage::RefreshHotKeyTexts() {
  if (!host_) return;
  for (bool pause : {false, true}) {
    int modifier = 0, key = 0;
    host_->GetRecordHotKey(pause, &modifier, &key);
    const std::string text = NormaliseRecordHotKey(&modifier, &key, pause);
    host_->SetRecordHotKey(pause, modifier, key);
    (pause ? pause_key_ : start_key_)->setText(QString::fromStdString(text));
  }
}

void CCaptureFinishPage::OnHotKeyButton(bool pause) {
  if (!host_) return;
  int modifier = 0, key = 0;
  host_->GetRecordHotKey(pause, &modifier, &key);
  HotKeyDlg dlg(this);
  dlg.prompt = Tr(pause ? "Press the key combination that will pause and resume video capture"
                        : "Press the key combination that will start and stop video capture");
  dlg.button_text = (pause ? pause_key_ : start_key_)->text();
  dlg.result_key = key;
  // The modifier is a bit set with Ctrl 1, Alt 2 and Shift 4: a value of 5 presets Ctrl and Shift.
  // HotKeyModifierCode packs the three flags again after OK; on Cancel the host keeps its old
  // pair.
  dlg.result_ctrl = modifier & 1 ? 1 : 0;
  dlg.result_alt = modifier & 2 ? 1 : 0;
  dlg.result_shift = modifier & 4 ? 1 : 0;
  if (dlg.DoModal() != platform::IDOK) return;
  host_->SetRecordHotKey(pause, HotKeyModifierCode(dlg.result_ctrl, dlg.result_alt, dlg.result_shift),
                         dlg.result_key);
  // The new pair takes the same path as a loaded one, so it is normalised before it is shown.
  RefreshHotKeyTexts();
}

// Measures the capture speed and ticks the radio that suits the result. The choice is not stored
// until OnWizardFinish, so the user can still change it.
void CCaptureFinishPage::OnAutoMode() {
  // The test captures use the one capture engine: never while a recording
  // holds it.
  if (host_ && host_->RecordingInProgress()) {
    platform::log_line("The capture mode test waits for the end of the recording");
    Message(kCaptureTestBusyText);
    return;
  }
  if (host_) host_->ShowMessageDlg(Tr("Waiting for test capture speed..."));
  const CaptureSpeedTest test =
      speed_test_ ? speed_test_() : RunCaptureSpeedTest(host_ ? host_->InputWindow() : 0);
  // The waiting message is closed before the result is looked at, so it does not stay up behind
  // the message boxes below.
  if (host_) host_->CloseMessageDlg();
  // The test can itself report that the engine is taken, even after the check above. Its figures
  // are then not used and the ticked radio stays.
  if (test.busy) {
    platform::log_line("The capture mode test waits for the end of the recording");
    Message(kCaptureTestBusyText);
    return;
  }
  const CaptureEngineChoice choice = ChooseCaptureEngine(test);
  engines_[choice.radio - 1195]->setChecked(true);
  // The chosen engine stays ticked even with a warning; the capture options are offered on top of
  // it when there is a host.
  if (choice.warn) {
    Message("The test capture ran unevenly: some screen grabs took more than three times as long as the "
            "others. Lowering the hardware acceleration used while recording may help.");
    if (host_) host_->RunCaptureOptions(this);
  }
}

int CCaptureFinishPage::CheckedEngineRadio() const {
  for (int i = 0; i < 4; ++i)
    if (engines_[i]->isChecked()) return 1195 + i;
  return 0;
}

bool CCaptureFinishPage::OnWizardFinish() {
  // Stored ahead of the checks below, so the chosen mode is kept even when the method returns
  // false.
  profile_.write_int("config", "capture_type", CaptureTypeForRadio(CheckedEngineRadio()));
  const int sound = record_sound_->isChecked() ? 1 : 0;
  if (wizard()) {
    record_.finished = 1;
    record_.capture_window = picked_window_;
    record_.capture_rect = picked_rect_;
    record_.record_sound = sound;
    // The picked window may have been closed since the pick, so the window tree is asked at this
    // moment. A function in window_exists_ takes the place of that query.
    const auto exists = [this](platform::WindowHandle w) {
      if (window_exists_) return window_exists_(w);
      platform::X11WindowTree tree;
      return w != 0 && tree.Exists(static_cast<uint32_t>(w));
    };
    if (record_.capture_mode == 2 && (!picked_window_ || !exists(picked_window_))) {
      Message("Please select a window");
      return false;
    }
    // A rectangle never picked is still empty from OnSetActive and fails here, as does one without
    // area, such as 200 by 0.
    if (record_.capture_mode == 3 && (picked_rect_.width() <= 0 || picked_rect_.height() <= 0)) {
      Message("Please select rectangle");
      return false;
    }
  }
  if (host_) {
    host_->SetRecordSound(sound);
    // The edit's text decides the rate, not the bar, so a typed value beyond the bar's range
    // reaches the host unclamped.
    rate_ = LeadingNumber(rate_edit_->text().toStdString());
    host_->SetCaptureRate(rate_);
    // Comes last because it can fail: the host already has the sound setting and the rate when
    // false is returned.
    if (!host_->RegisterRecordHotKeys()) return false;
  }
  return true;
}

void CCaptureFinishPage::SetPickedWindow(platform::WindowHandle window) { picked_window_ = window; }

void CCaptureFinishPage::SetInfoLines(const QString& line1, const QString& line2, const QString& line3) {
  info_[0]->setText(line1);
  info_[1]->setText(line2);
  info_[2]->setText(line3);
}

// Stored unchecked, so an empty or reversed rectangle is kept here and refused by OnWizardFinish
// in mode 3.
void CCaptureFinishPage::SetPickedRect(const platform::Rect& rect) { picked_rect_ = rect; }
