/*
 * Lets the user edit a working copy of the program-wide recording format, which is written back
 * only on OK. DoModal copies recording_format into data, LoadControls ticks the matching buttons,
 * and the OK handler runs SaveControls before accept(), so data is already filled when exec()
 * returns. The whole struct is copied both ways, so a field without a control comes back
 * unchanged.
 */
#include "recorder/ui/sound_format_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/translate_window.h"
#include "platform/message_service.h"

namespace {
constexpr int kRates[4] = {8000, 11025, 22050, 44100};
}

SoundFormatDlg::SoundFormatDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Sound"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;

  auto* size_box = new QGroupBox(QStringLiteral("Sample size"), this);
  auto* size_layout = new QVBoxLayout(size_box);
  // The group makes the two sizes exclusive; the rates have a group of their own, so the two
  // choices stay independent.
  auto* size_group = new QButtonGroup(size_box);
  const char* size_texts[2] = {"8  bit", "16 bit"};
  for (int i = 0; i < 2; ++i) {
    bits_[i] = new QRadioButton(QString::fromLatin1(size_texts[i]), size_box);
    bits_[i]->setObjectName(QString::number(1038 + i));
    size_group->addButton(bits_[i]);
    size_layout->addWidget(bits_[i]);
  }
  top->addWidget(size_box);

  auto* rate_box = new QGroupBox(QStringLiteral("Sample rate"), this);
  auto* rate_layout = new QVBoxLayout(rate_box);
  auto* rate_group = new QButtonGroup(rate_box);
  for (int i = 0; i < 4; ++i) {
    rates_[i] = new QRadioButton(QStringLiteral("%1 Samples per sec").arg(kRates[i]), rate_box);
    rates_[i]->setObjectName(QString::number(1040 + i));
    rate_group->addButton(rates_[i]);
    rate_layout->addWidget(rates_[i]);
  }
  top->addWidget(rate_box);
  layout->addLayout(top);

  auto* source_box = new QGroupBox(QStringLiteral("Sound source"), this);
  auto* source_layout = new QHBoxLayout(source_box);
  const char* source_texts[3] = {"Microphone", "Computer", "Default"};
  const int source_ids[3] = {1060, 1061, 1149};
  for (int i = 0; i < 3; ++i) {
    sources_[i] = new QCheckBox(QString::fromLatin1(source_texts[i]), source_box);
    sources_[i]->setObjectName(QString::number(source_ids[i]));
    source_layout->addWidget(sources_[i]);
    // clicked comes from the user and not from setChecked, so neither LoadControls nor the
    // clearing in OnSourceBox sets off this handler.
    connect(sources_[i], &QCheckBox::clicked, this, [this, i] { OnSourceBox(i); });
  }
  layout->addWidget(source_box);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    SaveControls();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  TranslateWindow(this);
}

SoundFormatDlg::~SoundFormatDlg() = default;

int SoundFormatDlg::DoModal() {
  data = recording_format;
  LoadControls();
  if (exec() != QDialog::Accepted) return platform::IDCANCEL;
  recording_format = data;  // SaveControls ran on OK
  return platform::IDOK;
}

void SoundFormatDlg::LoadControls() {
  bits_[data.bits == 8 ? 0 : 1]->setChecked(true);
  int rate = 3;  // any other rate shows as 44100
  for (int i = 0; i < 3; ++i)
    if (data.sample_rate == kRates[i]) rate = i;
  rates_[rate]->setChecked(true);
  // The stored source number is not the box index: 1 is box 0, 0 is box 1, and anything else is
  // box 2. SaveControls holds the reverse mapping, so the two must change together.
  const int source = data.source == 1 ? 0 : data.source == 0 ? 1 : 2;
  for (int i = 0; i < 3; ++i) sources_[i]->setChecked(i == source);
}

void SoundFormatDlg::SaveControls() {
  data.bits = bits_[0]->isChecked() ? 8 : 16;
  // The last radio needs no test of its own. A format that came in as 48000 was shown as 44100 and
  // is stored as 44100 on OK.
  data.sample_rate = 44100;
  for (int i = 0; i < 3; ++i)
    if (rates_[i]->isChecked()) data.sample_rate = kRates[i];
  // With no box ticked, which the user can reach by clearing the ticked one, this stores 2, the
  // same as Default.
  data.source = sources_[0]->isChecked() ? 1 : sources_[1]->isChecked() ? 0 : 2;
}

void SoundFormatDlg::OnSourceBox(int index) {
  if (!sources_[index]->isChecked()) return;
  for (int i = 0; i < 3; ++i)
    if (i != index) sources_[i]->setChecked(false);
}
