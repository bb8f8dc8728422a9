/*
 * Builds the new-project wizard, registers its pages under fixed ids and runs it modally. The
 * later pages are handed the sheet's record at construction, while the first page reaches it
 * through wizard(). Each change of page is passed on to the OnSetActive of the page being shown.
 */
#include "mainframe/new_project_sheet.h"

#include "app/translation.h"
#include "mainframe/new_project_page.h"
#include "recorder/ui/capture_finish_page.h"
#include "recorder/ui/capture_pages.h"

CNewProjectSheet::CNewProjectSheet(platform::Profile& profile, QWidget* owner, int start_page, CaptureHost* host)
    : QWizard(owner), profile_(profile) {
  setObjectName(QStringLiteral("new_project_sheet"));
  setWizardStyle(QWizard::ClassicStyle);
  // Back stays visible on the start page; CNewProjectPage::OnSetActive disables it there instead.
  setOption(QWizard::NoBackButtonOnStartPage, false);
  setWindowTitle(QString::fromStdString(TranslateText("New Project")));
  project_page_ = new CNewProjectPage(profile_);
  setPage(kProjectPage, project_page_);
  finish_page_ = new CCaptureFinishPage(record, profile_, host);
  empty_page_ = new CEmptyProjectPage(record);
  capture_page_ = new CCapturePage(record, profile_, host);
  setPage(kCapturePage, capture_page_);
  setPage(kCaptureFinishPage, finish_page_);
  setPage(kEmptyProjectPage, empty_page_);
  // This has to follow the setPage calls, because Qt rejects a start id that has no page yet.
  setStartId(start_page);
  // A page "becomes active" every time it is shown, Back included.
  connect(this, &QWizard::currentIdChanged, this, [this](int id) {
    switch (id) {
      case kProjectPage: project_page_->OnSetActive(); break;
      case kCapturePage: capture_page_->OnSetActive(); break;
      case kCaptureFinishPage: finish_page_->OnSetActive(); break;
      case kEmptyProjectPage: empty_page_->OnSetActive(); break;
      default: break;
    }
  });
}

CNewProjectSheet::~CNewProjectSheet() = default;

int CNewProjectSheet::DoModal() { return exec() == QDialog::Accepted ? kIdWizFinish : platform::IDCANCEL; }

bool PropertySheetHasPage(const QWizard* sheet, int id) { return sheet && sheet->page(id) != nullptr; }
