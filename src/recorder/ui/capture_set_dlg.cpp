/*
 * Shows the capture settings as eight check boxes and a slider, all backed by one CaptureSettings
 * object. LoadControls fills the controls from that object, and each user action is written back
 * to it at once. What becomes of the changes is decided at the end, when OnOK or OnCancel passes
 * the verdict to the object. RunCaptureOptionsSheet wraps the page in a modal dialog and makes
 * exactly one of these two calls.
 */
#include "recorder/ui/capture_set_dlg.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/build_info.h"
#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "platform/message_service.h"
#include "platform/profile.h"

namespace {
QString Tr(const char* text) { return QString::fromStdString(TranslateText(text)); }
}  // namespace

CCaptureSetDlg::CCaptureSetDlg(platform::Profile& profile, int driver_level, QWidget* parent)
    : QWidget(parent), settings_(profile, driver_level) {
  setObjectName(QStringLiteral("290"));
  setWindowTitle(QStringLiteral("Capture Setting"));
  auto* layout = new QVBoxLayout(this);
  // LoadControls and OnSwitch walk eight boxes by a fixed count, so the table must have exactly
  // eight entries: fewer would leave null pointers for them, more would run past checks_.
  for (size_t i = 0; i < kCaptureEffectSwitches.size(); ++i) {
    checks_[i] = new QCheckBox(QString::fromUtf8(kCaptureEffectSwitches[i].text), this);
    checks_[i]->setObjectName(QString::number(kCaptureEffectSwitches[i].control));
    layout->addWidget(checks_[i]);
    // The signal is clicked and not toggled because setChecked emits the latter too; loading the
    // controls would then count as a change by the user.
    connect(checks_[i], &QCheckBox::clicked, this, [this, i] { OnSwitch(static_cast<int>(i)); });
  }
  layout->addWidget(new QLabel(QStringLiteral("Hardware acceleration:"), this));
  auto* row = new QGridLayout;
  row->addWidget(new QLabel(QStringLiteral("None"), this), 0, 0);
  trackbar_ = new QSlider(Qt::Horizontal, this);
  trackbar_->setObjectName(QStringLiteral("1161"));
  trackbar_->setRange(0, 5);
  trackbar_->setPageStep(1);
  row->addWidget(trackbar_, 0, 1);
  row->addWidget(new QLabel(QStringLiteral("Full"), this), 0, 2);
  layout->addLayout(row);
  description_ = new QLabel(this);
  description_->setObjectName(QStringLiteral("1242"));
  description_->setWordWrap(true);
  MarkUserText(description_);  // set translated from the level
  layout->addWidget(description_);
  layout->addStretch(1);
  connect(trackbar_, &QSlider::sliderReleased, this, &CCaptureSetDlg::OnTrackbarReleased);
  // Keys and clicks on the groove move it without a drag.
  connect(trackbar_, &QSlider::actionTriggered, this, [this](int) {
    // The slider emits actionTriggered before its value() is updated, so the read is queued until
    // control is back in the event loop. Called directly, the handler would store the previous
    // level.
    QMetaObject::invokeMethod(this, [this] { OnTrackbarReleased(); }, Qt::QueuedConnection);
  });
  TranslateWindow(this);
  LoadControls();
}

CCaptureSetDlg::~CCaptureSetDlg() = default;

void CCaptureSetDlg::LoadControls() {
  settings_.Load();
  for (int i = 0; i < 8; ++i) {
    checks_[i]->setChecked(settings_.value(i) != 0);
    // Switch 0 governs the other seven and is itself left enabled, so the user can turn them on
    // again.
    if (i > 0) checks_[i]->setEnabled(settings_.others_enabled());
  }
  trackbar_->setEnabled(settings_.trackbar_enabled());
  description_->setEnabled(settings_.trackbar_enabled());
  // While the slider is disabled its position is left alone and carries no meaning; the
  // description below it is still set.
  if (settings_.trackbar_enabled()) trackbar_->setValue(settings_.position());
  description_->setText(Tr(settings_.description()));
}

void CCaptureSetDlg::OnSwitch(int index) {
  settings_.SetSwitch(index, checks_[index]->isChecked());
  // Only switch 0 can change whether the others are usable, so a click on any other box skips this
  // loop.
  if (index == 0)
    for (int i = 1; i < 8; ++i) checks_[i]->setEnabled(settings_.others_enabled());
  modified_ = true;
}

void CCaptureSetDlg::OnTrackbarReleased() {
  settings_.SetPosition(trackbar_->value());
  description_->setText(Tr(settings_.description()));
  modified_ = true;
}

void CCaptureSetDlg::OnOK() { settings_.Ok(); }

void CCaptureSetDlg::OnCancel() { settings_.Cancel(); }

int RunCaptureOptionsSheet(QWidget* parent, platform::Profile& profile, int driver_level) {
  QDialog sheet(parent);
  sheet.setObjectName(QStringLiteral("options_sheet"));
  sheet.setWindowTitle(Tr(AppTitle().c_str()));
  auto* layout = new QVBoxLayout(&sheet);
  auto* tabs = new QTabWidget(&sheet);
  // The sheet is on the stack and owns the page through its child widgets, so the page still
  // exists for the OnOK or OnCancel that follows exec.
  auto* page = new CCaptureSetDlg(profile, driver_level, tabs);
  tabs->addTab(page, page->windowTitle());
  layout->addWidget(tabs);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
  buttons->button(QDialogButtonBox::Ok)->setText(Tr("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(Tr("Cancel"));
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
  // Esc and the window's close button also end as not accepted, and so take the cancel path.
  const bool ok = sheet.exec() == QDialog::Accepted;
  if (ok) page->OnOK();
  else page->OnCancel();
  return ok ? platform::IDOK : platform::IDCANCEL;
}
