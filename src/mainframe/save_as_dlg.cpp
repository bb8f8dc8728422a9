/*
 * Asks for a project name and shows the folder that results from joining it to a root. The
 * constructor takes the root from the profile, OnBrowse can replace it, and each edit of the name
 * recomputes the folder field through UpdateFolderText. That field is what OnOK tests and what the
 * caller reads through FolderText after DoModal, so it has to stay in step with both inputs.
 */
#include "mainframe/save_as_dlg.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

#include "app/special_folder.h"
#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "mainframe/main_frame.h"
#include "mainframe/project_files.h"
#include "mainframe/shell_dialogs.h"
#include "platform/profile.h"

CSaveAsDlg::CSaveAsDlg(platform::Profile& profile, QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("338"));
  setWindowTitle(QStringLiteral("Save as..."));
  auto* grid = new QGridLayout(this);
  auto* name_label = new QLabel(QStringLiteral("Project name:"), this);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("1007"));
  name_label->setBuddy(name_);
  auto* folder_label = new QLabel(QStringLiteral("Project folder:"), this);
  folder_ = new QLineEdit(this);
  folder_->setObjectName(QStringLiteral("1005"));
  // Disabled for typing: the text changes only through the name and the root, so the project
  // always goes into a folder named after it.
  folder_->setEnabled(false);
  folder_->setMinimumWidth(320);
  browse_ = new QPushButton(QStringLiteral("&Browse..."), this);
  browse_->setObjectName(QStringLiteral("1006"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  grid->addWidget(name_label, 0, 0);
  grid->addWidget(name_, 0, 1, 1, 2);
  grid->addWidget(folder_label, 1, 0);
  grid->addWidget(folder_, 1, 1);
  grid->addWidget(browse_, 1, 2);
  grid->addWidget(buttons, 2, 0, 1, 3);
  connect(name_, &QLineEdit::textChanged, this, &CSaveAsDlg::UpdateFolderText);
  connect(browse_, &QPushButton::clicked, this, &CSaveAsDlg::OnBrowse);
  connect(buttons, &QDialogButtonBox::accepted, this, &CSaveAsDlg::OnOK);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // OnInitDialog
  TranslateWindow(this);
  // The documents folder serves only as the default when the profile holds no project directory.
  const std::string documents = GetSpecialFolder(kCsidlPersonal, false).string();
  root_ = profile.get_string("application", "default_project_dir", documents);
  // The bare root is shown while the name is empty; ProjectFolderText would add a separator to it.
  folder_->setText(QString::fromStdString(root_));
  name_->setFocus();
}

int CSaveAsDlg::DoModal() { return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL; }

QString CSaveAsDlg::FolderText() const { return folder_->text(); }

void CSaveAsDlg::UpdateFolderText() {
  folder_->setText(QString::fromStdString(ProjectFolderText(root_, name_->text().toStdString())));
}

void CSaveAsDlg::OnBrowse() {
  std::string chosen;
  BrowseForFolder(chosen, TranslateText("Choose project root directory"), this, {}, folder_->text().toStdString());
  // A cancelled picker leaves `chosen` empty, and the earlier root stays in force.
  if (!chosen.empty()) root_ = chosen;
  UpdateFolderText();
}

void CSaveAsDlg::OnOK() {
  const std::string folder = folder_->text().toStdString();
  if (name_->text().isEmpty()) {
    CMainFrame::ShowMessage(TranslateText("Project name can't empty"), platform::MB_OK | platform::MB_ICONWARNING);
    name_->setFocus();
    return;
  }
  // Creating the folder is the test itself: it shows in one call whether the name is free and the
  // place writable. The trial folder is removed again, so a later failure or change of mind leaves
  // nothing behind. When the call fails, errno must be read before another call can change it.
  if (::mkdir(folder.c_str(), 0777) == 0) {
    ::rmdir(folder.c_str());
    accept();
    return;
  }
  if (errno == ENOENT) {
    // The root is missing too: the save makes the whole path.
    accept();
    return;
  }
  if (errno != EEXIST) {
    // Not a folder that exists: asking to overwrite would mislead.
    CMainFrame::ShowMessage(std::strerror(errno), platform::MB_OK | platform::MB_ICONWARNING);
    name_->setFocus();
    return;
  }
  // Only an existing path gets this far. Any answer but Yes keeps the dialog open with the name
  // ready to be changed.
  if (CMainFrame::ShowMessage(TranslateText("This file name already exists. Do you want to overwrite it?"),
                              platform::MB_YESNO) == platform::IDYES) {
    accept();
    return;
  }
  name_->setFocus();
}
