/*
 * Builds the recording options sheet and the tip dialogs that wait for a slide show. The two pages
 * defined here fill themselves from the profile in their constructors; CAddinSheet::DoModal runs
 * the sheet and then calls OnOK or OnCancel on its pages. Some settings are written at the click,
 * and OnCancel puts back those it saved during construction. A tip dialog's OnOK hides it and
 * starts a SlideShowWait, whose timer polls the handshake; when that ends, the dialog calls
 * on_ready_ and closes, which deletes it.
 */
#include "recorder/ui/addin_sheet.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "platform/message_service.h"
#include "platform/profile.h"
#include "recorder/capture_state.h"
#include "recorder/hotkey_names.h"
#include "recorder/ui/capture_host.h"
#include "recorder/ui/capture_set_dlg.h"
#include "recorder/ui/hot_key_dlg.h"
#include "recorder/ui/recording_controls.h"
#include "recorder/ui/sound_format_dlg.h"

namespace {

QString Tr(const char* text) { return QString::fromStdString(TranslateText(text)); }
void Message(const char* text) { platform::show_message(TranslateText(text), platform::MB_OK); }

constexpr char kNoSoundDevice[] = "No found sound in device";
CAddinSheet* g_open_sheet = nullptr;
int g_poll_ms = -1, g_max_polls = -1;

QLineEdit* NumberEdit(const char* id, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(id));
  // Qt treats an empty box as unfinished input and lets it stand, so code that reads the text must
  // cope with no digits at all.
  edit->setValidator(new QIntValidator(0, 99999, edit));
  edit->setMaximumWidth(80);
  return edit;
}

}  // namespace

// --- the recording options page

CAddinDlg::CAddinDlg(platform::Profile& profile, CaptureHost* host, QWidget* parent)
    : QWidget(parent), profile_(profile), host_(host) {
  setObjectName(QStringLiteral("448"));
  setWindowTitle(QStringLiteral("Recording"));
  auto* layout = new QVBoxLayout(this);

  const RecordingControls controls = AddRecordingControls(this, layout);
  std::copy(std::begin(controls.engines), std::end(controls.engines), engines_);
  auto_mode_ = controls.auto_mode;
  start_button_ = controls.start_key;
  pause_button_ = controls.pause_key;
  record_sound_ = controls.record_sound;
  sound_setup_ = controls.sound_setup;
  rate_edit_ = controls.rate_edit;
  rate_bar_ = controls.rate_bar;
  tips_ = new QCheckBox(QStringLiteral("Show record trackbar tip next time."), this);
  tips_->setObjectName(QStringLiteral("1149"));
  layout->addWidget(tips_);
  layout->addStretch(1);

  // Set-up.
  TranslateWindow(this);
  // Read before the handlers are connected: clicks on these two boxes write to the profile at
  // once, and OnCancel needs the earlier values.
  saved_tips_ = profile_.get_int("config", "record_tips", 1);
  saved_sound_ = profile_.get_int("config", "record_sound", 0);
  // Inside the program the page shows the format the program records with
  // (chosen meanwhile, perhaps, on the finish page); the add-in's own options
  // process has only the profile. Cancel gives back what was there.
  if (!host_) LoadRecordingFormat(profile_);
  // Taken after the load above, so that in the options process Cancel returns to the profile's
  // format and not to what the global held before.
  saved_format_ = recording_format;
  // The radios are numbered 1195 to 1198, so 1197 picks engines_[2]; a number outside that range
  // would index past the array.
  engines_[CaptureTypeRadio(profile_.get_int("config", "capture_type", 0)) - 1195]->setChecked(true);
  // Modifier bits are 1 Ctrl, 2 Alt and 4 Shift, as OnHotKeyButton splits them, so both defaults
  // are Alt with a key.
  start_modifier_ = profile_.get_int("application", "begin_ac", 2);
  start_key_ = profile_.get_int("application", "begin_key", 83);
  pause_modifier_ = profile_.get_int("application", "end_ac", 2);
  pause_key_ = profile_.get_int("application", "end_key", 80);
  ShowHotKeyTexts();
  CheckSoundDevices();
  // A stored rate beyond the bar shows at its end, and that is what OK keeps.
  rate_ = std::clamp(profile_.get_int("application", "capture_rate", 5), 1, 10);
  rate_bar_->setValue(rate_);
  rate_edit_->setText(QString::number(rate_));
  tips_->setChecked(saved_tips_ == 1);

  // Qt sends clicked for the user's clicks and not for setChecked, so code that ticks a box has to
  // set modified_ and update dependent controls itself.
  connect(record_sound_, &QCheckBox::clicked, this, &CAddinDlg::OnRecordSound);
  connect(sound_setup_, &QPushButton::clicked, this, [this] {
    SoundFormatDlg(this).DoModal();
    modified_ = true;
  });
  connect(start_button_, &QPushButton::clicked, this, [this] { OnHotKeyButton(false); });
  connect(pause_button_, &QPushButton::clicked, this, [this] { OnHotKeyButton(true); });
  connect(auto_mode_, &QPushButton::clicked, this, &CAddinDlg::TestCaptureModes);
  connect(tips_, &QCheckBox::clicked, this,
          [this](bool on) { profile_.write_int("config", "record_tips", on ? 1 : 0); });
  for (QRadioButton* engine : engines_) connect(engine, &QRadioButton::clicked, this, [this] { modified_ = true; });
  // Released after a drag, or moved by a key or a click on the groove.
  connect(rate_bar_, &QSlider::valueChanged, this, [this](int value) {
    // While the handle is held the value is left alone: a drag from 5 to 9 reaches rate_ once, as
    // 9, through sliderReleased below.
    if (rate_bar_->isSliderDown()) return;
    rate_ = value;
    rate_edit_->setText(QString::number(rate_));
    modified_ = true;
  });
  connect(rate_bar_, &QSlider::sliderReleased, this, [this] {
    rate_ = rate_bar_->value();
    rate_edit_->setText(QString::number(rate_));
    modified_ = true;
  });
}

CAddinDlg::~CAddinDlg() = default;

// NormaliseRecordHotKey gets each pair by address and may change it, so the buttons show, and OnOK
// saves, whatever pair it leaves behind.
void CAddinDlg::ShowHotKeyTexts() {
  start_button_->setText(QString::fromStdString(NormaliseRecordHotKey(&start_modifier_, &start_key_, false)));
  pause_button_->setText(QString::fromStdString(NormaliseRecordHotKey(&pause_modifier_, &pause_key_, true)));
}

// Without a device only the box is cleared; the stored record_sound is not touched here, so the
// choice can return when a device is present again.
void CAddinDlg::CheckSoundDevices() {
  record_sound_->setChecked(profile_.get_int("config", "record_sound", 0) != 0);
  if (record_sound_->isChecked() && !SoundDevicesPresent()) {
    record_sound_->setChecked(false);
    Message(kNoSoundDevice);
  }
  sound_setup_->setEnabled(record_sound_->isChecked());
}

// Qt has already toggled the box when clicked arrives, so isChecked is the new state. Without a
// device it is switched off again before the write, and the profile gets 0.
void CAddinDlg::OnRecordSound() {
  if (record_sound_->isChecked() && !SoundDevicesPresent()) {
    record_sound_->setChecked(false);
    Message(kNoSoundDevice);
  }
  sound_setup_->setEnabled(record_sound_->isChecked());
  profile_.write_int("config", "record_sound", record_sound_->isChecked() ? 1 : 0);
  modified_ = true;
}

// Serves both keys through references to the chosen pair, which changes only after IDOK. A
// modifier of 5 is 1 + 4, so the dialog opens with Ctrl and Shift set and Alt clear.
void CAddinDlg::OnHotKeyButton(bool pause) {
  int& modifier = pause ? pause_modifier_ : start_modifier_;
  int& key = pause ? pause_key_ : start_key_;
  HotKeyDlg dlg(this);
  dlg.prompt = Tr(pause ? "Press the key combination that will pause and resume video capture"
                        : "Press the key combination that will start and stop video capture");
  dlg.button_text = (pause ? pause_button_ : start_button_)->text();
  dlg.result_key = key;
  dlg.result_ctrl = modifier & 1 ? 1 : 0;
  dlg.result_alt = modifier & 2 ? 1 : 0;
  dlg.result_shift = modifier & 4 ? 1 : 0;
  if (dlg.DoModal() != platform::IDOK) return;
  key = dlg.result_key;
  modifier = HotKeyModifierCode(dlg.result_ctrl, dlg.result_alt, dlg.result_shift);
  ShowHotKeyTexts();
  modified_ = true;
}

// Runs trial captures and ticks the engine that ChooseCaptureEngine picks from the result. A busy
// engine may be known to the host beforehand or reported by the test itself; either way the ticked
// engine stays. The new choice reaches the profile only through OnOK.
void CAddinDlg::TestCaptureModes() {
  // The test captures use the one capture engine: never while a recording
  // holds it.
  if (host_ && host_->RecordingInProgress()) {
    platform::log_line("The capture mode test waits for the end of the recording");
    Message(kCaptureTestBusyText);
    return;
  }
  if (host_) host_->ShowMessageDlg(Tr("Waiting for test capture speed..."));
  const CaptureSpeedTest test = speed_test_ ? speed_test_() : RunCaptureSpeedTest(host_ ? host_->InputWindow() : 0);
  // Closed before the busy test, so that the early return cannot leave the waiting message up.
  if (host_) host_->CloseMessageDlg();
  if (test.busy) {
    platform::log_line("The capture mode test waits for the end of the recording");
    Message(kCaptureTestBusyText);
    return;
  }
  if (QWidget* top = window()) {
    top->raise();
    top->activateWindow();
  }
  const CaptureEngineChoice choice = ChooseCaptureEngine(test);
  engines_[choice.radio - 1195]->setChecked(true);
  if (choice.warn) {
    Message("The test capture ran unevenly: some screen grabs took more than three times as long as the "
            "others. Lowering the hardware acceleration used while recording may help.");
    if (host_) host_->RunCaptureOptions(this);
    else RunCaptureOptionsSheet(this, profile_, -1);
  }
  modified_ = true;
}

int CAddinDlg::CheckedEngineRadio() const {
  for (int i = 0; i < 4; ++i)
    if (engines_[i]->isChecked()) return 1195 + i;
  return 0;
}

// Saves the page and, with a host, hands the same keys, sound switch and rate to the running
// program. The config entry record_sound was already written at the click; is_record_sound under
// application is a separate entry, written here.
void CAddinDlg::OnOK() {
  SaveRecordingFormat(profile_);
  profile_.write_int("config", "capture_type", CaptureTypeForRadio(CheckedEngineRadio()));
  const int sound = record_sound_->isChecked() ? 1 : 0;
  // Read from the box and not from rate_, so that a number typed without moving the bar counts.
  rate_ = LeadingNumber(rate_edit_->text().toStdString());
  profile_.write_int("application", "begin_ac", start_modifier_);
  profile_.write_int("application", "begin_key", start_key_);
  profile_.write_int("application", "end_ac", pause_modifier_);
  profile_.write_int("application", "end_key", pause_key_);
  profile_.write_int("application", "is_record_sound", sound);
  profile_.write_int("application", "capture_rate", rate_);
  profile_.sync();
  if (host_) {
    // false names the start key and true the pause key. Both pairs are handed over before the call
    // that registers them, and that order has to stay.
    host_->SetRecordHotKey(false, start_modifier_, start_key_);
    host_->SetRecordHotKey(true, pause_modifier_, pause_key_);
    host_->SetRecordSound(sound);
    host_->SetCaptureRate(rate_);
    host_->RegisterRecordHotKeys();
  }
}

// Undoes what took effect before OK: the global recording format and the two boxes that write at
// the click. The engine, keys and rate on this page need nothing, since until OnOK they are held
// only in its widgets and members.
void CAddinDlg::OnCancel() {
  recording_format = saved_format_;
  profile_.write_int("config", "record_tips", saved_tips_);
  profile_.write_int("config", "record_sound", saved_sound_);
}

// --- the presentation page

CAddinPowerPointPage::CAddinPowerPointPage(platform::Profile& profile, const std::string& documents, QWidget* parent)
    : QWidget(parent), profile_(profile) {
  setObjectName(QStringLiteral("450"));
  setWindowTitle(QStringLiteral("Presentation"));
  auto* layout = new QVBoxLayout(this);
  auto* area = new QGroupBox(QStringLiteral("Recording area"), this);
  auto* area_layout = new QGridLayout(area);
  area_layout->addWidget(new QLabel(QStringLiteral("Width"), area), 0, 0);
  width_ = NumberEdit("1005", area);
  area_layout->addWidget(width_, 0, 1);
  area_layout->addWidget(new QLabel(QStringLiteral("Height"), area), 1, 0);
  height_ = NumberEdit("1007", area);
  area_layout->addWidget(height_, 1, 1);
  full_screen_ = new QCheckBox(QStringLiteral("Full screen"), area);
  full_screen_->setObjectName(QStringLiteral("1149"));
  area_layout->addWidget(full_screen_, 2, 0, 1, 2);
  layout->addWidget(area);

  auto* mode = new QGroupBox(QStringLiteral("Start recording"), this);
  auto* mode_layout = new QVBoxLayout(mode);
  modes_[0] = new QRadioButton(QStringLiteral("When the slide show starts"), mode);
  modes_[0]->setObjectName(QStringLiteral("1038"));
  modes_[1] = new QRadioButton(QStringLiteral("When I press the hot key"), mode);
  modes_[1]->setObjectName(QStringLiteral("1039"));
  mode_layout->addWidget(modes_[0]);
  mode_layout->addWidget(modes_[1]);
  layout->addWidget(mode);

  hide_mouse_ = new QCheckBox(QStringLiteral("Hide the mouse pointer"), this);
  hide_mouse_->setObjectName(QStringLiteral("1158"));
  layout->addWidget(hide_mouse_);
  show_note_ = new QCheckBox(QStringLiteral("Show the tip before recording"), this);
  show_note_->setObjectName(QStringLiteral("1150"));
  layout->addWidget(show_note_);

  auto* folder_row = new QHBoxLayout;
  auto* folder_label = new QLabel(QStringLiteral("Project folder"), this);
  folder_row->addWidget(folder_label);
  folder_ = new QLineEdit(this);
  folder_->setObjectName(QStringLiteral("1223"));
  folder_->setReadOnly(true);
  MarkUserText(folder_);
  folder_row->addWidget(folder_, 1);
  browse_ = new QPushButton(QStringLiteral("&Browse..."), this);
  browse_->setObjectName(QStringLiteral("1091"));
  folder_row->addWidget(browse_);
  layout->addLayout(folder_row);
  // The Tessik build's page has no project-folder field.
  if (platform::product_name() == "Tessik")
    for (QWidget* w : {static_cast<QWidget*>(folder_label), static_cast<QWidget*>(folder_), static_cast<QWidget*>(browse_)})
      w->setHidden(true);
  layout->addStretch(1);

  // Set-up.
  TranslateWindow(this);
  width_->setText(QString::number(profile_.get_int("config", "ppt_width", 640)));
  height_->setText(QString::number(profile_.get_int("config", "ppt_height", 480)));
  full_screen_->setChecked(profile_.get_int("config", "ppt_fullscreen", 0) != 0);
  hide_mouse_->setChecked(profile_.get_int("config", "ppt_hidemouse", 1) != 0);
  // setChecked sends no clicked, so the size boxes are brought into line by hand.
  OnFullScreen();
  saved_show_note_ = profile_.get_int("config", "ppt_show_note", 1);
  show_note_->setChecked(saved_show_note_ == 1);
  // A stored mode of 1 or more selects the hot key radio, and 0 or less the slide show radio; OnOK
  // writes back just 0 or 1.
  modes_[profile_.get_int("config", "ppt_showmode", 0) >= 1 ? 1 : 0]->setChecked(true);
  std::string dir = profile_.get_string("config", "ppt_dir");
  // With no folder stored, the documents path is shown but not written; ppt_dir is set only by
  // OnBrowse.
  folder_->setText(QString::fromStdString(dir.empty() ? documents : dir));
  modified_ = false;

  const auto changed = [this] { modified_ = true; };
  connect(width_, &QLineEdit::textEdited, this, changed);
  connect(height_, &QLineEdit::textEdited, this, changed);
  connect(hide_mouse_, &QCheckBox::clicked, this, changed);
  connect(modes_[0], &QRadioButton::clicked, this, changed);
  connect(modes_[1], &QRadioButton::clicked, this, changed);
  connect(full_screen_, &QCheckBox::clicked, this, [this] {
    OnFullScreen();
    modified_ = true;
  });
  connect(show_note_, &QCheckBox::clicked, this,
          [this](bool on) { profile_.write_int("config", "ppt_show_note", on ? 1 : 0); });
  connect(browse_, &QPushButton::clicked, this, &CAddinPowerPointPage::OnBrowse);
}

void CAddinPowerPointPage::OnFullScreen() {
  width_->setEnabled(!full_screen_->isChecked());
  height_->setEnabled(!full_screen_->isChecked());
}

// choose_folder_ replaces the Qt dialog when it is set. An empty answer means nothing was chosen
// and changes nothing; otherwise the folder goes to the profile at once and not in OnOK.
void CAddinPowerPointPage::OnBrowse() {
  const std::string title = TranslateText("Choose project root directory");
  const std::string start = folder_->text().toStdString();
  const std::string chosen =
      choose_folder_ ? choose_folder_(title, start)
                     : QFileDialog::getExistingDirectory(this, QString::fromStdString(title),
                                                         QString::fromStdString(start))
                           .toStdString();
  if (chosen.empty()) return;
  profile_.write_string("config", "ppt_dir", chosen);
  folder_->setText(QString::fromStdString(chosen));
}

void CAddinPowerPointPage::OnOK() {
  // Written also while full screen disables them: the area is back when it
  // is switched off.
  profile_.write_int("config", "ppt_width", LeadingNumber(width_->text().toStdString()));
  profile_.write_int("config", "ppt_height", LeadingNumber(height_->text().toStdString()));
  profile_.write_int("config", "ppt_fullscreen", full_screen_->isChecked() ? 1 : 0);
  profile_.write_int("config", "ppt_hidemouse", hide_mouse_->isChecked() ? 1 : 0);
  profile_.write_int("config", "ppt_showmode", modes_[1]->isChecked() ? 1 : 0);
  profile_.sync();
}

// The tip box writes at the click and so needs undoing; the sizes, full screen, mouse and mode are
// written only by OnOK.
void CAddinPowerPointPage::OnCancel() { profile_.write_int("config", "ppt_show_note", saved_show_note_); }

// --- the sheet

CAddinSheet::CAddinSheet(const QString& caption, bool addin_only, platform::Profile& profile, CaptureHost* host,
                         const std::string& documents, QWidget* parent, int start_page)
    : QDialog(parent) {
  setObjectName(QStringLiteral("options_sheet"));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  recording_ = new CAddinDlg(profile, host, tabs_);
  tabs_->addTab(recording_, recording_->windowTitle());
  // With addin_only the capture page is left out and the presentation page moves from tab index 2
  // to 1; DoModal tests capture_settings_ for that case.
  if (!addin_only) {
    capture_settings_ = new CCaptureSetDlg(profile, -1, tabs_);
    tabs_->addTab(capture_settings_, capture_settings_->windowTitle());
  }
  presentation_ = new CAddinPowerPointPage(profile, documents, tabs_);
  tabs_->addTab(presentation_, presentation_->windowTitle());
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  // accept and reject only end exec; the pages are saved or undone afterwards in DoModal.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  TranslateWindow(this);
  for (int i = 0; i < tabs_->count(); ++i) tabs_->setTabText(i, Tr(tabs_->tabText(i).toStdString().c_str()));
  buttons->button(QDialogButtonBox::Ok)->setText(Tr("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(Tr("Cancel"));
  setWindowTitle(caption);
  // A start page out of range is pulled in: with two tabs, 2 becomes 1, and -1 becomes 0.
  tabs_->setCurrentIndex(std::clamp(start_page, 0, tabs_->count() - 1));
  // Started for the presentation program: above its windows.
  if (profile.get_int("config", "ppt_mode", 0) == 1) setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

CAddinSheet::~CAddinSheet() {
  if (g_open_sheet == this) g_open_sheet = nullptr;
}

// The previous global is kept and put back, so that a nested sheet leaves the outer one findable.
// It is restored before the pages are settled, so BringAddinSheetToFront no longer finds this
// sheet while they save. Showing the sheet without this method would save nothing.
int CAddinSheet::DoModal() {
  CAddinSheet* outer = g_open_sheet;
  g_open_sheet = this;
  const bool ok = exec() == QDialog::Accepted;
  g_open_sheet = outer;
  if (ok) {
    recording_->OnOK();
    if (capture_settings_) capture_settings_->OnOK();
    presentation_->OnOK();
  } else {
    recording_->OnCancel();
    if (capture_settings_) capture_settings_->OnCancel();
    presentation_->OnCancel();
  }
  return ok ? platform::IDOK : platform::IDCANCEL;
}

void CAddinSheet::BringToFront() {
  // Changing a window flag hides a window that is showing, so show() has to follow.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  show();
  raise();
  activateWindow();
}

CAddinSheet* OpenAddinSheet() { return g_open_sheet; }

bool BringAddinSheetToFront() {
  if (!g_open_sheet) return false;
  g_open_sheet->BringToFront();
  return true;
}

// --- the handshake

SlideShowWait::SlideShowWait(platform::Profile& profile, std::function<void(SlideShowHandshake::Result)> done,
                             QObject* parent, int interval_ms, int max_polls)
    : QObject(parent),
      handshake_(profile, max_polls >= 0   ? max_polls
                          : g_max_polls >= 0 ? g_max_polls
                                             : SlideShowHandshake::kMaxPolls),
      done_(std::move(done)),
      timer_(new QTimer(this)) {
  // The first value that is not negative wins: the argument, the test override, then kPollMs. With
  // -1 passed and an override of 5 the timer runs every 5 ms; 0 counts as given. max_polls is
  // chosen the same way above.
  timer_->setInterval(interval_ms >= 0 ? interval_ms : g_poll_ms >= 0 ? g_poll_ms : SlideShowHandshake::kPollMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    const SlideShowHandshake::Result result = handshake_.Poll();
    if (result == SlideShowHandshake::kWaiting) return;
    // Stopped before done_ runs, so that a callback with its own event loop is not called a second
    // time.
    timer_->stop();
    if (done_) done_(result);
  });
}

// The handshake is begun before the timer can poll it; the first poll comes one interval later and
// not at once.
void SlideShowWait::Start() {
  handshake_.Begin();
  timer_->start();
}

bool SlideShowWait::running() const { return timer_->isActive(); }

// --- the tip dialogs

AddinTipDlg::AddinTipDlg(platform::Profile& profile, std::function<void()> on_ready, QWidget* parent)
    : QDialog(parent), profile_(profile), on_ready_(std::move(on_ready)) {
  setWindowTitle(QStringLiteral("Orvanto Add-on"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The dialog deletes itself once a close is accepted, so it must be created with new and its
  // pointer not used after that.
  setAttribute(Qt::WA_DeleteOnClose, true);
}

// Derived constructors call this after placing their own widgets, because TranslateWindow runs
// here over the whole dialog. Both buttons lead to OnOK, and the tip box writes its choice at the
// click, with nothing to undo it.
void AddinTipDlg::AddButtonsAndCheck(QVBoxLayout* layout) {
  show_again_ = new QCheckBox(QStringLiteral("Show tip again."), this);
  show_again_->setObjectName(QStringLiteral("1149"));
  layout->addWidget(show_again_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &AddinTipDlg::OnOK);
  connect(buttons, &QDialogButtonBox::rejected, this, &AddinTipDlg::OnOK);
  TranslateWindow(this);
  show_again_->setChecked(profile_.get_int("config", "ppt_show_note", 1) == 1);
  connect(show_again_, &QCheckBox::clicked, this,
          [this](bool on) { profile_.write_int("config", "ppt_show_note", on ? 1 : 0); });
}

// Reaches only waits constructed afterwards; negative values bring the defaults back.
void SetSlideShowPollForTest(int interval_ms, int max_polls) {
  g_poll_ms = interval_ms;
  g_max_polls = max_polls;
}

// Sized first, because the centring uses the dialog's own rectangle. On a 1920 x 1080 screen at
// the origin, a 400 x 200 dialog goes to (959 - 199, 539 - 99) = (760, 440). show does not block;
// the outcome arrives later through on_ready_.
void AddinTipDlg::Present() {
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
  show();
  raise();
  activateWindow();
}

// OK and Cancel alike: the add-in is told to start the show, and once it
// runs (or the wait gave up) the recording goes on.
void AddinTipDlg::OnOK() {
  // A second click while the wait runs must not start another handshake.
  if (wait_ || ended_) return;
  // Hidden and not closed: closing would delete the dialog and, with it, the wait that is its
  // child.
  hide();
  wait_ = new SlideShowWait(
      profile_,
      [this](SlideShowHandshake::Result result) {
        platform::log_line(result == SlideShowHandshake::kShowRunning ? "Slide show reported running"
                                                                      : "No slide show reported; recording goes on");
        ended_ = true;
        // Called for either result, and before close(), while the dialog is still whole.
        if (on_ready_) on_ready_();
        close();
      },
      this);
  wait_->Start();
}

void AddinTipDlg::closeEvent(QCloseEvent* e) {
  // Closed by its frame before OK: as OK, and the dialog lives on hidden
  // until the handshake has ended.
  if (!ended_ && isVisible()) {
    // Refusing the event keeps WA_DeleteOnClose from deleting the dialog before the wait has
    // called on_ready_.
    e->ignore();
    OnOK();
    return;
  }
  QDialog::closeEvent(e);
}

// The variant for recording by hot key, which shows both combinations as passed in. Their labels
// go through MarkUserText before AddButtonsAndCheck runs TranslateWindow, and that order has to
// stay.
CAddinMsgDlg::CAddinMsgDlg(platform::Profile& profile, const std::string& start_key_text,
                           const std::string& pause_key_text, std::function<void()> on_ready, QWidget* parent)
    : AddinTipDlg(profile, std::move(on_ready), parent) {
  setObjectName(QStringLiteral("451"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(QStringLiteral("Click OK, then start the slide show. Record it with the hot keys:"), this);
  intro->setObjectName(QStringLiteral("1264"));
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* grid = new QGridLayout;
  auto* start_label = new QLabel(QStringLiteral("Start / Stop:"), this);
  start_label->setObjectName(QStringLiteral("1262"));
  auto* pause_label = new QLabel(QStringLiteral("Pause / Resume:"), this);
  pause_label->setObjectName(QStringLiteral("1263"));
  auto* start_text = new QLabel(QString::fromStdString(start_key_text), this);
  start_text->setObjectName(QStringLiteral("1260"));
  MarkUserText(start_text);
  auto* pause_text = new QLabel(QString::fromStdString(pause_key_text), this);
  pause_text->setObjectName(QStringLiteral("1265"));
  MarkUserText(pause_text);
  grid->addWidget(start_label, 0, 0);
  grid->addWidget(start_text, 0, 1);
  grid->addWidget(pause_label, 1, 0);
  grid->addWidget(pause_text, 1, 1);
  layout->addLayout(grid);
  QFont bold = font();
  bold.setBold(true);
  for (QLabel* label : {start_label, pause_label, intro}) label->setFont(bold);
  AddButtonsAndCheck(layout);
}

// The variant for recording that follows the show, so it names no keys; waiting and closing are
// left to AddinTipDlg.
CAddinMsgDlg2::CAddinMsgDlg2(platform::Profile& profile, std::function<void()> on_ready, QWidget* parent)
    : AddinTipDlg(profile, std::move(on_ready), parent) {
  setObjectName(QStringLiteral("452"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      QStringLiteral("Click OK, then start the slide show. Recording starts with the show and ends with it."), this);
  text->setWordWrap(true);
  layout->addWidget(text);
  AddButtonsAndCheck(layout);
}
