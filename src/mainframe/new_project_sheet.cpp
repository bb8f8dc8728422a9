#include "mainframe/new_project_sheet.h"

#include "app/translation.h"
#include "mainframe/new_project_page.h"

CNewProjectSheet::CNewProjectSheet(platform::Profile& profile, QWidget* owner, int start_page)
    : QWizard(owner), profile_(profile) {
  setObjectName(QStringLiteral("new_project_sheet"));
  setWizardStyle(QWizard::ClassicStyle);
  setOption(QWizard::NoBackButtonOnStartPage, false);
  setWindowTitle(QString::fromStdString(TranslateText("New Project")));
  project_page_ = new CNewProjectPage(profile_);
  setPage(kProjectPage, project_page_);
  // The capture set-up adds its pages here, under their ids.
  setStartId(start_page);
  connect(this, &QWizard::currentIdChanged, this, [this](int id) {
    if (id == kProjectPage) project_page_->OnSetActive();
  });
}

CNewProjectSheet::~CNewProjectSheet() = default;

int CNewProjectSheet::DoModal() { return exec() == QDialog::Accepted ? kIdWizFinish : platform::IDCANCEL; }

bool PropertySheetHasPage(const QWizard* sheet, int id) { return sheet && sheet->page(id) != nullptr; }
