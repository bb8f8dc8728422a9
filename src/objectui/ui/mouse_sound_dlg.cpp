/*
 * Offers three choices each for clicks and key presses, and turns the result into sounds on the
 * movie's mouse track. DoModal drives it: OnInitDialog loads the movie's present choice into the
 * controls, the dialog runs, and OnOK applies what Choice reads back. The radio ids 0, 1 and 2 are
 * the choice values themselves, so they pass between the controls and the movie without
 * conversion. A file picked with Browse is copied into the project folder at once, while the movie
 * changes only in OnOK.
 */
#include "objectui/ui/mouse_sound_dlg.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "movie/vistrel.h"
#include "objectui/ui/dialog_buttons.h"
#include "platform/message_service.h"

namespace fs = std::filesystem;

namespace {

// Builds one box of three radios with the file row beneath. The object names count up from
// first_id (1083, 1084, 1085 for clicks), but the ids in the button group are 0 to 2, which
// UpdateEnabling and Choice depend on. The layout makes the box the parent of edit and browse,
// though the dialog created them.
QGroupBox* Group(QWidget* parent, const char* title, int first_id, QButtonGroup* group, QLineEdit* edit, QPushButton* browse) {
  auto* box = new QGroupBox(QString::fromUtf8(title), parent);
  auto* grid = new QGridLayout(box);
  const char* texts[] = {"No Sound", "Default Sound", "Custom Sound"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(QString::fromUtf8(texts[i]), box);
    radio->setObjectName(QString::number(first_id + i));
    group->addButton(radio, i);
    grid->addWidget(radio, i, 0, 1, 2);
  }
  // Typing is blocked so that the text shown can change only together with the stored file name,
  // in OnInitDialog and OnBrowse.
  edit->setReadOnly(true);
  grid->addWidget(edit, 3, 0);
  grid->addWidget(browse, 3, 1);
  return box;
}

}  // namespace

CMouseSoundDlg::CMouseSoundDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("238"));
  setWindowTitle(QStringLiteral("Mouse sound dialog"));
  click_ = new QButtonGroup(this);
  key_ = new QButtonGroup(this);
  click_edit_ = new QLineEdit(this);
  click_edit_->setObjectName(QStringLiteral("1005"));
  key_edit_ = new QLineEdit(this);
  key_edit_->setObjectName(QStringLiteral("1007"));
  click_browse_ = new QPushButton(QStringLiteral("&Browse..."), this);
  click_browse_->setObjectName(QStringLiteral("1076"));
  key_browse_ = new QPushButton(QStringLiteral("&Browse..."), this);
  key_browse_->setObjectName(QStringLiteral("1043"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Group(this, "Mouse click", 1083, click_, click_edit_, click_browse_));
  layout->addWidget(Group(this, "Key press", 1086, key_, key_edit_, key_browse_));
  layout->addWidget(MakeOkCancel(this, Qt::Horizontal));
  ask_file = [](QWidget* parent) {
    QFileDialog dlg(parent);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QString::fromStdString(TranslateText("Wave file")) + QStringLiteral(" (*.wav);;") +
                      QString::fromStdString(TranslateText("All Files")) + QStringLiteral(" (*)"));
    dlg.setDefaultSuffix(QStringLiteral("wav"));
    // A cancelled picker returns an empty string, which OnBrowse takes as "keep the present file".
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::string();
    return dlg.selectedFiles().front().toStdString();
  };
  // idClicked comes from the user's clicks and not from setChecked, so OnInitDialog has to call
  // UpdateEnabling itself.
  connect(click_, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
  connect(key_, &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
  connect(click_browse_, &QPushButton::clicked, this, [this] { OnBrowse(false); });
  connect(key_browse_, &QPushButton::clicked, this, [this] { OnBrowse(true); });
}

void CMouseSoundDlg::OnInitDialog() {
  TranslateWindow(this);
  MouseSoundChoice c;
  if (movie_) c = ReadMouseSoundChoice(*movie_);
  click_file_ = c.click_file;
  key_file_ = c.key_file;
  // Both values must be 0 to 2: button() returns null for an id the group lacks.
  click_->button(c.click)->setChecked(true);
  key_->button(c.key)->setChecked(true);
  click_edit_->setText(QString::fromStdString(click_file_));
  key_edit_->setText(QString::fromStdString(key_file_));
  UpdateEnabling();
}

void CMouseSoundDlg::UpdateEnabling() {
  const bool click = click_->checkedId() == 2, key = key_->checkedId() == 2;
  click_edit_->setEnabled(click);
  click_browse_->setEnabled(click);
  key_edit_->setEnabled(key);
  key_browse_->setEnabled(key);
}

MouseSoundChoice CMouseSoundDlg::Choice() const {
  // checkedId() is -1 while no radio is checked, and max turns that into 0, "No Sound". The file
  // names are passed on even when "Custom Sound" is not chosen.
  return {std::max(0, click_->checkedId()), std::max(0, key_->checkedId()), click_file_, key_file_};
}

void CMouseSoundDlg::OnBrowse(bool key) {
  const std::string chosen = ask_file ? ask_file(this) : std::string();
  if (chosen.empty() || !movie_) return;
  const fs::path file(chosen);
  // The sound lives beside the project; a different file of that name there
  // is kept and the copy takes a free name.
  std::string name = CopyIntoProject(file, fs::path(movie_->folder), file.filename().string());
  // An empty name means the copy failed; returning here keeps the earlier file and its text.
  if (name.empty()) {
    platform::show_message(FormatTranslated("\"%s\" cannot be copied into the project folder.", chosen.c_str()));
    return;
  }
  (key ? key_file_ : click_file_) = name;
  (key ? key_edit_ : click_edit_)->setText(QString::fromStdString(name));
}

void CMouseSoundDlg::OnOK() {
  if (!movie_) return;
  // Stands in when no remover was set, so the dialog also works without an editing view.
  ObjectRemover direct;
  ApplyMouseSoundChoice(*movie_, Choice(), remover_ ? *remover_ : direct);
}

int CMouseSoundDlg::DoModal() {
  OnInitDialog();
  if (exec() != QDialog::Accepted) return platform::IDCANCEL;
  OnOK();
  return platform::IDOK;
}
