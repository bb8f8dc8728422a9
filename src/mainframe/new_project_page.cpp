/*
 * Asks for a project's name and root folder and hands both to the wizard's record. The folder box
 * is derived, not typed: a change of the name or a Browse rebuilds it from root_ and the name.
 * Next comes in through validatePage to OnWizardNext, which checks the name, tries the folder and
 * fills the record; nextId then chooses the following page from the radio buttons. The root is
 * read from the profile at construction and written back on destruction.
 */
#include "mainframe/new_project_page.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>

#include "app/special_folder.h"
#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "mainframe/new_project_sheet.h"
#include "mainframe/project_files.h"
#include "mainframe/shell_dialogs.h"
#include "platform/profile.h"

namespace {

QString Tr(const char* text) { return QString::fromStdString(TranslateText(text)); }

}  // namespace

CNewProjectPage::CNewProjectPage(platform::Profile& profile, QWidget* parent)
    : QWizardPage(parent), profile_(profile) {
  setObjectName(QStringLiteral("130"));
  auto* grid = new QGridLayout(this);
  auto* name_label = new QLabel(QStringLiteral("Project name:"), this);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("1007"));
  name_label->setBuddy(name_);
  auto* folder_label = new QLabel(QStringLiteral("Project folder:"), this);
  folder_ = new QLineEdit(this);
  folder_->setObjectName(QStringLiteral("1005"));
  folder_->setEnabled(false);
  browse_ = new QPushButton(QStringLiteral("&Browse..."), this);
  browse_->setObjectName(QStringLiteral("1006"));
  empty_ = new QRadioButton(QStringLiteral("Create an empty project"), this);
  empty_->setObjectName(QStringLiteral("1000"));
  capture_ = new QRadioButton(QStringLiteral("Create a project by screen capture"), this);
  capture_->setObjectName(QStringLiteral("1001"));
  // The capture road is the only one offered.
  empty_->hide();
  capture_->hide();
  grid->addWidget(name_label, 0, 0);
  grid->addWidget(name_, 0, 1, 1, 2);
  grid->addWidget(folder_label, 1, 0);
  grid->addWidget(folder_, 1, 1);
  grid->addWidget(browse_, 1, 2);
  grid->addWidget(empty_, 2, 1, 1, 2);
  grid->addWidget(capture_, 3, 1, 1, 2);
  grid->setRowStretch(4, 1);
  connect(name_, &QLineEdit::textChanged, this, &CNewProjectPage::UpdateFolderText);
  connect(browse_, &QPushButton::clicked, this, &CNewProjectPage::OnBrowse);

  // OnInitDialog
  TranslateWindow(this);
  // OnWizardNext and nextId read the radio buttons even though both are hidden, so one has to be
  // checked here or Next could never leave the page.
  capture_->setChecked(true);
  const std::string documents = GetSpecialFolder(kCsidlPersonal, false).string();
  root_ = profile_.get_string("application", "default_project_dir", documents);
  folder_->setText(QString::fromStdString(root_));
  // This key follows root_ at once, here and after a Browse, while "default_project_dir" is
  // written only when the page is destroyed.
  profile_.write_string("config", "default_dir", root_);
}

CNewProjectPage::~CNewProjectPage() { profile_.write_string("application", "default_project_dir", root_); }

QString CNewProjectPage::FolderText() const { return folder_->text(); }

void CNewProjectPage::UpdateFolderText() {
  folder_->setText(QString::fromStdString(ProjectFolderText(root_, name_->text().toStdString())));
}

void CNewProjectPage::OnSetActive() {
  if (QWizard* sheet = wizard()) {
    sheet->setWindowTitle(Tr("Create new project"));
    // Only Next leads on from here.
    sheet->button(QWizard::BackButton)->setEnabled(false);
  }
}

void CNewProjectPage::OnBrowse() {
  std::string chosen;
  BrowseForFolder(chosen, TranslateText("Choose project root directory"), this, {}, folder_->text().toStdString());
  // An empty result keeps the old root. The folder text is rebuilt in either case, because a newly
  // chosen root still needs the project's name added to it.
  if (!chosen.empty()) {
    root_ = chosen;
    profile_.write_string("config", "default_dir", root_);
  }
  UpdateFolderText();
}

bool CNewProjectPage::OnWizardNext() {
  auto* sheet = dynamic_cast<CNewProjectSheet*>(wizard());
  // The results go into the record of CNewProjectSheet, so inside any other wizard the page
  // refuses to go on.
  if (!sheet) return false;
  const std::string name = name_->text().toStdString();
  const std::string folder = folder_->text().toStdString();
  if (name.empty()) {
    ShowMessageOwned(this, TranslateText("Project name can't empty"), platform::MB_OK);
    name_->setFocus();
    return false;
  }
  // The folder is only tried: the recording makes it.
  if (::mkdir(folder.c_str(), 0777) == 0) {
    ::rmdir(folder.c_str());
  } else if (errno == EEXIST) {
    // mkdir gives EEXIST for a plain file of that name as well as for a folder. Only the answer No
    // stays on the page; nothing that exists there is changed at this point.
    if (ShowMessageOwned(this, TranslateText("This file name already exists. Do you want to overwrite it?"),
                         platform::MB_YESNO) == platform::IDNO) {
      name_->setFocus();
      return false;
    }
  } else {
    platform::message_service().message_box(std::strerror(errno), platform::MB_OK);
  }
  // The record belongs to the sheet, so the name and folder can still be read after the wizard has
  // closed.
  sheet->record.project_name = name;
  sheet->record.project_folder = folder;
  return empty_->isChecked() || capture_->isChecked();
}

// Qt calls this to decide which buttons to show as well as to move on, so it must stay free of
// side effects. A result of -1 means that no page follows, and Next gives way to Finish.
int CNewProjectPage::nextId() const {
  const int next = empty_->isChecked()     ? CNewProjectSheet::kEmptyProjectPage
                   : capture_->isChecked() ? CNewProjectSheet::kCapturePage
                                           : -1;
  // Without its page the road ends here: this page finishes the wizard.
  return PropertySheetHasPage(wizard(), next) ? next : -1;
}
