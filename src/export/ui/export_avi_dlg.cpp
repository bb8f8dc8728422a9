/*
 * Builds the AVI export dialog and moves its values between `data`, the profile and the controls.
 * DoModal fills the controls through LoadControls and then waits in exec; OK passes through accept
 * to SaveControls, which copies the controls back into `data` and stores them. Cancel skips that
 * copy. An entry's position in the combo box is also its index in choices_, so the two have to be
 * filled together and in the same order.
 */
#include "export/ui/export_avi_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/ui/translate_window.h"
#include "export/ui/export_dialog_util.h"
#include "export/ui/ok_cancel.h"
#include "platform/message_service.h"
#include "platform/profile.h"
#include "platform/video/video_compressor.h"

ExportAviDlg::ExportAviDlg(platform::Profile& profile, QWidget* parent) : QDialog(parent), profile_(profile) {
  setObjectName(QStringLiteral("149"));
  setWindowTitle(QStringLiteral("Export AVI"));
  auto* group = new QGroupBox(QStringLiteral("Select video compressor"), this);
  list_ = new QComboBox(group);
  list_->setObjectName(QStringLiteral("1056"));
  configure_ = new QPushButton(QStringLiteral("Con&figure..."), group);
  configure_->setObjectName(QStringLiteral("1057"));
  about_ = new QPushButton(QStringLiteral("&About..."), group);
  about_->setObjectName(QStringLiteral("1076"));
  quality_ = new QSpinBox(group);
  quality_->setObjectName(QStringLiteral("1240"));
  quality_->setRange(0, 100);
  pointer_ = new QCheckBox(QStringLiteral("Export mouse action"), group);
  pointer_->setObjectName(QStringLiteral("1022"));
  sound_ = new QCheckBox(QStringLiteral("Export sound"), group);
  sound_->setObjectName(QStringLiteral("1023"));
  auto* g = new QGridLayout(group);
  g->addWidget(list_, 0, 0, 1, 3);
  g->addWidget(configure_, 1, 1);
  g->addWidget(about_, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("Frame compression quality"), group), 2, 0);
  g->addWidget(quality_, 2, 1);
  g->addWidget(new QLabel(QStringLiteral("%"), group), 2, 2);
  g->addWidget(pointer_, 3, 0, 1, 3);
  g->addWidget(sound_, 4, 0, 1, 3);
  path_ = new QLineEdit(this);
  path_->setObjectName(QStringLiteral("1054"));
  path_->setMinimumWidth(300);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
  browse->setObjectName(QStringLiteral("1055"));
  auto* buttons = MakeExportOkCancel(this);
  auto* grid = new QGridLayout(this);
  grid->addWidget(group, 0, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Avi file name:"), this), 1, 0);
  grid->addWidget(path_, 1, 1);
  grid->addWidget(browse, 1, 2);
  grid->addWidget(buttons, 2, 0, 1, 3);
  connect(list_, &QComboBox::currentIndexChanged, this, &ExportAviDlg::OnSelectionChange);
  connect(browse, &QPushButton::clicked, this, &ExportAviDlg::OnBrowse);
  connect(buttons, &QDialogButtonBox::accepted, this, &ExportAviDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int ExportAviDlg::DoModal() {
  LoadControls();
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void ExportAviDlg::LoadControls() {
  TranslateWindow(this);
  // The callback is optional: calling an empty std::function throws, so it is tested both times.
  if (waiting_window) waiting_window(true);
  choices_ = AviCompressorChoices();
  if (waiting_window) waiting_window(false);
  // clear, the first addItem and setCurrentIndex can each emit currentIndexChanged, and
  // OnSelectionChange opens a compressor every time it runs. With the signals blocked, the one
  // call at the end does this once, for the final entry.
  list_->blockSignals(true);
  list_->clear();
  for (const AviCompressorChoice& c : choices_) list_->addItem(QString::fromStdString(c.description));
  LoadExportAviProfile(profile_, data);
  // With three choices the valid indexes are 0 to 2, so a stored 5 or -1 becomes 0. If the list is
  // empty the combo box stays at index -1, which OnSelectionChange and SaveControls both check
  // for.
  if (data.selection < 0 || data.selection >= static_cast<int>(choices_.size())) data.selection = 0;
  list_->setCurrentIndex(data.selection);
  list_->blockSignals(false);
  quality_->setValue(data.quality);
  pointer_->setChecked(data.pointer != 0);
  sound_->setChecked(data.sound != 0);
  path_->setText(QString::fromStdString(data.path));
  OnSelectionChange();
}

// Opens the selected compressor just long enough to ask which of the two windows it has. With no
// valid entry, or when it can't be opened, both flags stay false and both buttons are greyed.
void ExportAviDlg::OnSelectionChange() {
  const int i = list_->currentIndex();
  bool configure = false, about = false;
  if (i >= 0 && i < static_cast<int>(choices_.size())) {
    if (auto c = platform::video::open_compressor(choices_[i].type, choices_[i].handler)) {
      configure = c->has_configure();
      about = c->has_about();
    }
  }
  configure_->setEnabled(configure);
  about_->setEnabled(about);
}

void ExportAviDlg::OnBrowse() {
  const QString chosen = BrowseSaveFile(this, BrowseStartFolder(profile_, project_name),
                                        "AVI Files (*.avi)|*.avi|All Files (*.*)|*.*||", QStringLiteral("avi"));
  // An empty result means the file dialog was cancelled, so the path already typed stays.
  if (!chosen.isEmpty()) path_->setText(chosen);
}

bool ExportAviDlg::SaveControls() {
  const int i = list_->currentIndex();
  // Tested before the output check, so the user isn't asked about overwriting a file when there is
  // no compressor to export with.
  if (i < 0 || i >= static_cast<int>(choices_.size())) return false;
  if (!ConfirmOutputFile(path_)) return false;
  // `data` is changed only from here on, after both checks; a refused OK leaves it as it was.
  data.path = path_->text().toStdString();
  data.selection = i;
  data.compressor = choices_[i];
  data.quality = quality_->value();
  data.pointer = pointer_->isChecked() ? 1 : 0;
  data.sound = sound_->isChecked() ? 1 : 0;
  SaveExportAviProfile(profile_, data);
  return true;
}

// QDialog::accept is what ends exec with Accepted, so DoModal returns IDOK only after SaveControls
// has succeeded.
void ExportAviDlg::accept() {
  if (SaveControls()) QDialog::accept();
}
