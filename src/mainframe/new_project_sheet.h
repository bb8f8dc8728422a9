#pragma once
// The new-project wizard: its first page asks for the project's name and
// folder, then the capture pages set up the recording, or the empty-project
// page ends it. Every page has a fixed id; pages that are not built into the
// program are simply absent, and the road ends where the next page is.
#include <QWizard>

#include <string>

#include "platform/message_service.h"
#include "platform/rect.h"

class CNewProjectPage;

namespace platform {
class Profile;
}

// What the pages fill in and the New command reads.
struct NewProjectRecord {
  std::string project_name;
  std::string project_folder;
  // Two texts of the capture pages.
  std::string capture_text_1, capture_text_2;
  int capture_mode = 0;  // 2, 3 or 4 when a capture was set up
  platform::WindowHandle capture_window = 0;
  platform::Rect capture_rect;
};

class CNewProjectSheet : public QWizard {
 public:
  // The capture pages (CCapturePage, CCaptureFinishPage) and the
  // empty-project page (CEmptyProjectPage) take these ids.
  enum PageId : int { kProjectPage = 0, kCapturePage = 1, kCaptureFinishPage = 2, kEmptyProjectPage = 3 };
  // What DoModal returns when the wizard was finished.
  static constexpr int kIdWizFinish = 12325;

  CNewProjectSheet(platform::Profile& profile, QWidget* owner, int start_page = kProjectPage);
  ~CNewProjectSheet() override;

  // kIdWizFinish when finished, IDCANCEL otherwise.
  int DoModal();
  platform::Profile& profile() { return profile_; }
  CNewProjectPage* ProjectPage() const { return project_page_; }

  NewProjectRecord record;

 private:
  platform::Profile& profile_;
  CNewProjectPage* project_page_ = nullptr;
};

// True when the sheet holds a page of that id.
bool PropertySheetHasPage(const QWizard* sheet, int id);
