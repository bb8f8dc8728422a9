/*
 * Runs the GIF export dialog: DoModal loads the controls and waits, and OK passes through accept
 * to SaveControls. The palette takes another path from the rest: OnPaletteChange stores and
 * applies it as soon as the user picks it, so Cancel doesn't take it back. The path and the
 * pointer flag reach `data` only on OK.
 */
#include "export/ui/export_gif_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/ui/translate_window.h"
#include "export/ui/export_dialog_util.h"
#include "export/ui/ok_cancel.h"
#include "platform/message_service.h"
#include "platform/profile.h"

CExportGifDlg::CExportGifDlg(platform::Profile& profile, QWidget* parent) : QDialog(parent), profile_(profile) {
  setObjectName(QStringLiteral("435"));
  setWindowTitle(QStringLiteral("Export GIF"));
  auto* palette_label = new QLabel(QStringLiteral("Palette"), this);
  palette_label->setObjectName(QStringLiteral("1078"));
  palette_ = new QComboBox(this);
  palette_->setObjectName(QStringLiteral("1077"));
  pointer_ = new QCheckBox(QStringLiteral("Export cursor"), this);
  pointer_->setObjectName(QStringLiteral("1232"));
  path_ = new QLineEdit(this);
  path_->setObjectName(QStringLiteral("1005"));
  path_->setMinimumWidth(300);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
  browse->setObjectName(QStringLiteral("1031"));
  auto* buttons = MakeExportOkCancel(this);
  auto* grid = new QGridLayout(this);
  grid->addWidget(palette_label, 0, 0);
  grid->addWidget(palette_, 0, 1, 1, 2);
  grid->addWidget(pointer_, 1, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Gif file name:"), this), 2, 0);
  grid->addWidget(path_, 2, 1);
  grid->addWidget(browse, 2, 2);
  grid->addWidget(buttons, 3, 0, 1, 3);
  connect(browse, &QPushButton::clicked, this, &CExportGifDlg::OnBrowse);
  // activated is emitted for the user's choices and not for setCurrentIndex. It also comes when
  // the same entry is picked again, so the custom entry can reopen its editor.
  connect(palette_, &QComboBox::activated, this, &CExportGifDlg::OnPaletteChange);
  connect(buttons, &QDialogButtonBox::accepted, this, &CExportGifDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CExportGifDlg::DoModal() {
  LoadControls();
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CExportGifDlg::LoadControls() {
  // While this is set OnPaletteChange returns at once, so filling the list can't write "gif_pal"
  // or switch the current palette.
  loading_ = true;
  TranslateWindow(this);
  LoadExportGifProfile(profile_, data);
  // The list must be filled before the index is set, as an index without an item selects nothing.
  FillPaletteList(palette_);
  palette_->setCurrentIndex(data.palette);
  pointer_->setChecked(data.pointer != 0);
  path_->setText(QString::fromStdString(data.path));
  loading_ = false;
}

void CExportGifDlg::OnPaletteChange(int index) {
  if (loading_) return;
  // Kept here because SaveControls doesn't read the palette list.
  data.palette = index;
  ApplyPaletteChoice(this, profile_, "gif_pal", index);
}

void CExportGifDlg::OnBrowse() {
  const QString chosen = BrowseSaveFile(this, BrowseStartFolder(profile_, project_name),
                                        "GIF (*.gif)|*.gif|All Files (*.*)|*.*||", QStringLiteral("gif"));
  if (!chosen.isEmpty()) path_->setText(chosen);
}

bool CExportGifDlg::SaveControls() {
  // A refused path leaves before `data` or the profile is touched, and accept then keeps the
  // dialog open.
  if (!ConfirmOutputFile(path_)) return false;
  data.path = path_->text().toStdString();
  data.pointer = pointer_->isChecked() ? 1 : 0;
  profile_.write_int("config", "gif_cursor", data.pointer);
  return true;
}

void CExportGifDlg::accept() {
  if (SaveControls()) QDialog::accept();
}
