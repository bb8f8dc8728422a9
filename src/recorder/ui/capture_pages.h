#pragma once
// The new-project wizard's capture-mode page (what is recorded: a window,
// an area or the whole screen) and its empty-project page. The wizard gives
// every page a fixed id; the pages reach the wizard's fields through the
// record it hands them. Activation ("becoming active") is called by the
// wizard each time a page is shown, Back included.
#include <QWizardPage>

#include "recorder/capture_setup.h"

class CaptureHost;
class QRadioButton;

namespace platform {
class Profile;
}

namespace capture_pages {
// The wizard's page ids.
enum : int { kProjectPage = 0, kCapturePage = 1, kCaptureFinishPage = 2, kEmptyProjectPage = 3 };
}  // namespace capture_pages

class CCapturePage : public QWizardPage {
 public:
  CCapturePage(CaptureSheetRecord& record, platform::Profile& profile, CaptureHost* host, QWidget* parent = nullptr);

  void OnSetActive();
  // Next: false (capture kind 0) when no kind is checked.
  bool OnWizardNext();
  bool validatePage() override { return OnWizardNext(); }
  int nextId() const override;
  QRadioButton* Radio(int index) const { return radios_[index]; }

 private:
  CaptureSheetRecord& record_;
  platform::Profile& profile_;
  CaptureHost* host_;
  QRadioButton* radios_[3] = {};  // 1002, 1003, 1004
};

class CEmptyProjectPage : public QWizardPage {
 public:
  explicit CEmptyProjectPage(CaptureSheetRecord& record, QWidget* parent = nullptr);
  void OnSetActive() {}
  bool validatePage() override;
  int nextId() const override { return -1; }

 private:
  CaptureSheetRecord& record_;
};
