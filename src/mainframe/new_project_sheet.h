#pragma once
// The new-project wizard: its first page asks for the project's name and
// folder, then the capture pages set up the recording, or the empty-project
// page ends it. Every page has a fixed id; pages that are not built into the
// program are simply absent, and the road ends where the next page is.
#include <QWizard>

#include <string>

#include "platform/message_service.h"
#include "platform/rect.h"
#include "recorder/capture_setup.h"
#include "recorder/ui/capture_pages.h"

class CaptureHost;
class CCaptureFinishPage;
class CCapturePage;
class CEmptyProjectPage;
class CNewProjectPage;

namespace platform {
class Profile;
}

// What the pages fill in and the New command reads: the project's name and
// folder, and the capture set-up (kind 2, 3 or 4 when a capture was set up,
// the window or rectangle, the sound flag, the finished flag).
struct NewProjectRecord : CaptureSheetRecord {
  std::string project_name;
  std::string project_folder;
  // Two texts of the capture pages.
  std::string capture_text_1, capture_text_2;
};

class CNewProjectSheet : public QWizard {
 public:
  // The capture pages (CCapturePage, CCaptureFinishPage) and the
  // empty-project page (CEmptyProjectPage) take these ids.
  enum PageId : int {
    kProjectPage = capture_pages::kProjectPage,
    kCapturePage = capture_pages::kCapturePage,
    kCaptureFinishPage = capture_pages::kCaptureFinishPage,
    kEmptyProjectPage = capture_pages::kEmptyProjectPage
  };
  // What DoModal returns when the wizard was finished.
  static constexpr int kIdWizFinish = 12325;

  // `host` is the main window the capture pages hand the hot keys, sound
  // flag and rate to (none in some tests).
  CNewProjectSheet(platform::Profile& profile, QWidget* owner, int start_page = kProjectPage,
                   CaptureHost* host = nullptr);
  ~CNewProjectSheet() override;

  // kIdWizFinish when finished, IDCANCEL otherwise.
  int DoModal();
  platform::Profile& profile() { return profile_; }
  CNewProjectPage* ProjectPage() const { return project_page_; }
  CCapturePage* CapturePage() const { return capture_page_; }
  CCaptureFinishPage* FinishPage() const { return finish_page_; }
  CEmptyProjectPage* EmptyPage() const { return empty_page_; }

  NewProjectRecord record;

 private:
  platform::Profile& profile_;
  CNewProjectPage* project_page_ = nullptr;
  CCaptureFinishPage* finish_page_ = nullptr;
  CEmptyProjectPage* empty_page_ = nullptr;
  CCapturePage* capture_page_ = nullptr;
};

// True when the sheet holds a page of that id.
bool PropertySheetHasPage(const QWizard* sheet, int id);
