/*
 * Runs the SWF export dialog, with `data` between the profile and the controls. LoadControls reads
 * the profile into `data` and then sets the controls; on OK SaveControls goes the other way and
 * stores the result. Two handlers act earlier: OnGraphicsQuality switches the palette list on or
 * off, and OnPaletteChange stores and applies a palette at once, which Cancel doesn't undo. A
 * change of sound quality on OK also discards the movie's cached MP3 files.
 */
#include "export/ui/export_swf_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "export/ui/export_dialog_util.h"
#include "export/ui/ok_cancel.h"
#include "platform/message_service.h"
#include "platform/profile.h"

namespace {

// Returns the widget with its own type, so a control can be created, named and assigned in one
// expression.
template <class W>
W* Named(W* widget, const char* id) {
  widget->setObjectName(QLatin1String(id));
  return widget;
}

}  // namespace

ExportSwfDlg::ExportSwfDlg(platform::Profile& profile, const vistrel* movie, QWidget* parent)
    : QDialog(parent), profile_(profile), movie_(movie) {
  setObjectName(QStringLiteral("141"));
  setWindowTitle(QStringLiteral("Export SWF"));
  path_ = Named(new QLineEdit(this), "1005");
  path_->setMinimumWidth(300);
  auto* browse = Named(new QPushButton(QStringLiteral("&Browse..."), this), "1031");
  auto* graphics = new QGroupBox(QStringLiteral("Graphics"), this);
  high_ = Named(new QRadioButton(QStringLiteral("High graphics quality"), graphics), "1028");
  low_ = Named(new QRadioButton(QStringLiteral("Low graphics quality"), graphics), "1029");
  palette_label_ = Named(new QLabel(QStringLiteral("Palette"), graphics), "1078");
  palette_ = Named(new QComboBox(graphics), "1077");
  auto* graphics_layout = new QGridLayout(graphics);
  graphics_layout->addWidget(high_, 0, 0, 1, 2);
  graphics_layout->addWidget(low_, 1, 0, 1, 2);
  graphics_layout->addWidget(palette_label_, 2, 0);
  graphics_layout->addWidget(palette_, 2, 1);
  auto* graphics_group = new QButtonGroup(this);
  graphics_group->addButton(high_);
  graphics_group->addButton(low_);
  auto* sound = new QGroupBox(QStringLiteral("Sound"), this);
  sound_high_ = Named(new QRadioButton(QStringLiteral("High quality"), sound), "1038");
  sound_low_ = Named(new QRadioButton(QStringLiteral("Low quality"), sound), "1039");
  // The sound buttons need no button group: radio buttons with the same parent exclude each other,
  // and these two share the group box.
  auto* sound_layout = new QVBoxLayout(sound);
  sound_layout->addWidget(sound_high_);
  sound_layout->addWidget(sound_low_);
  smooth_ = Named(new QCheckBox(QStringLiteral("Smooth mouse track"), this), "1153");
  auto_stop_ = Named(new QCheckBox(QStringLiteral("Auto add stop flag"), this), "1149");
  auto* compressor_label = new QLabel(QStringLiteral("Compresser:"), this);
  compressor_ = Named(new QComboBox(this), "1062");
  compress_ = Named(new QCheckBox(QStringLiteral("Compress Swf file"), this), "1158");
  mouse_ = Named(new QCheckBox(QStringLiteral("Export mouse action"), this), "1022");
  sound_ = Named(new QCheckBox(QStringLiteral("Export sound"), this), "1023");
  bar_top_ = Named(new QCheckBox(QStringLiteral("Playbar top"), this), "1266");
  // These three are not in the grid, so if shown they would lie over the other controls in the
  // dialog's corner. They still exist because LoadControls sets them, and bar_top_ carries
  // data.bar_top through to SaveControls unseen.
  mouse_->hide();
  sound_->hide();
  bar_top_->hide();
  auto* buttons = MakeExportOkCancel(this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Swf file name:"), this), 0, 0);
  grid->addWidget(path_, 0, 1);
  grid->addWidget(browse, 0, 2);
  grid->addWidget(graphics, 1, 0, 1, 2);
  grid->addWidget(sound, 1, 2);
  grid->addWidget(smooth_, 2, 0, 1, 3);
  grid->addWidget(auto_stop_, 3, 0, 1, 3);
  grid->addWidget(compressor_label, 4, 0);
  grid->addWidget(compressor_, 4, 1, 1, 2);
  grid->addWidget(compress_, 5, 0, 1, 3);
  grid->addWidget(buttons, 6, 0, 1, 3);

  connect(browse, &QPushButton::clicked, this, &ExportSwfDlg::OnBrowse);
  // clicked comes only from the user; setChecked in LoadControls doesn't emit it, which is why
  // LoadControls enables the palette controls itself.
  connect(high_, &QRadioButton::clicked, this, &ExportSwfDlg::OnGraphicsQuality);
  connect(low_, &QRadioButton::clicked, this, &ExportSwfDlg::OnGraphicsQuality);
  connect(palette_, &QComboBox::activated, this, &ExportSwfDlg::OnPaletteChange);
  connect(buttons, &QDialogButtonBox::accepted, this, &ExportSwfDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int ExportSwfDlg::DoModal() {
  LoadControls();
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void ExportSwfDlg::LoadControls() {
  loading_ = true;
  TranslateWindow(this);
  // Has to come before the controls are set, since they all take their values from `data`.
  LoadExportSwfProfile(profile_, data);
  // In each radio pair below only the wanted button is checked; that unchecks the other one.
  path_->setText(QString::fromStdString(data.path));
  (data.low_sound ? sound_low_ : sound_high_)->setChecked(true);
  (data.graphics_quality == 1 ? high_ : low_)->setChecked(true);
  FillPaletteList(palette_);
  palette_->setCurrentIndex(data.palette);
  // The palette can be chosen only at graphics quality 0, the low setting; at 1 the list and its
  // label are greyed.
  palette_->setEnabled(data.graphics_quality == 0);
  palette_label_->setEnabled(data.graphics_quality == 0);
  smooth_->setChecked(data.smooth != 0);
  // Cleared first so that loading a second time doesn't double the entries. Their order matters:
  // position 0 or 1 is the value kept in data.compressor.
  compressor_->clear();
  compressor_->addItem(QString::fromStdString(TranslateText("Standard")));
  compressor_->addItem(QString::fromStdString(TranslateText("Screen video Bitstream")));
  compressor_->setCurrentIndex(data.compressor);
  compress_->setChecked(data.compress != 0);
  auto_stop_->setChecked(data.auto_stop != 0);
  bar_top_->setChecked(data.bar_top != 0);
  mouse_->setChecked(true);
  sound_->setChecked(true);
  loading_ = false;
}

// Serves both radio buttons. By the time clicked arrives the pair is already updated, so high_
// alone tells the state: a click on Low gives 0 and enables the palette.
void ExportSwfDlg::OnGraphicsQuality() {
  data.graphics_quality = high_->isChecked() ? 1 : 0;
  palette_->setEnabled(data.graphics_quality == 0);
  palette_label_->setEnabled(data.graphics_quality == 0);
}

void ExportSwfDlg::OnPaletteChange(int index) {
  // Choices made by the code while it fills the list must not reach the profile or the current
  // palette.
  if (loading_) return;
  data.palette = index;
  ApplyPaletteChoice(this, profile_, "swf_pal", index);
}

void ExportSwfDlg::OnBrowse() {
  const QString chosen = BrowseSaveFile(this, BrowseStartFolder(profile_, project_name),
                                        "Flash movie (*.swf)|*.swf|All Files (*.*)|*.*||", QStringLiteral("swf"));
  if (!chosen.isEmpty()) path_->setText(chosen);
}

bool ExportSwfDlg::SaveControls() {
  // Everything below changes `data`, the cached files or the profile, so the path has to be
  // accepted first.
  if (!ConfirmOutputFile(path_)) return false;
  data.path = path_->text().toStdString();
  data.graphics_quality = high_->isChecked() ? 1 : 0;
  data.smooth = smooth_->isChecked() ? 1 : 0;
  // Compared with the old data.low_sound before that is overwritten. If the dialog opened with 0
  // and Low is now checked, this is 1, the values differ and the cached files go; with High still
  // checked they stay. A null movie_ skips the deletion.
  const uint8_t low_sound = sound_high_->isChecked() ? 0 : 1;
  // The MP3 copies are made again at the new quality.
  if (low_sound != data.low_sound && movie_) DeleteCachedMp3(*movie_);
  data.low_sound = low_sound;
  data.compress = compress_->isChecked() ? 1 : 0;
  data.bar_top = bar_top_->isChecked() ? 1 : 0;
  const int compressor = compressor_->currentIndex();
  // An index of -1, when nothing is selected, also becomes 0.
  data.compressor = compressor == 1 ? 1 : 0;
  data.auto_stop = auto_stop_->isChecked() ? 1 : 0;
  // Set to 1 without reading the hidden boxes, which LoadControls checks as well.
  data.export_mouse = data.export_sound = 1;
  // Comes last so that the profile receives the complete set of new values.
  SaveExportSwfProfile(profile_, data);
  return true;
}

// When SaveControls returns false the base class isn't called, so exec goes on and the user can
// correct the path.
void ExportSwfDlg::accept() {
  if (SaveControls()) QDialog::accept();
}
