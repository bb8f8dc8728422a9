#pragma once
// The capture settings page ("Capture Setting"): the desktop effects to
// switch off while recording and the hardware acceleration level to record
// with. It only stores them; on X11 the recorder changes nothing with them.
#include <QWidget>

#include <memory>

#include "recorder/capture_settings.h"

class QCheckBox;
class QLabel;
class QSlider;

namespace platform {
class Profile;
}

class CCaptureSetDlg : public QWidget {
 public:
  // `driver_level` is the display driver's level (-1: none, as on X11).
  CCaptureSetDlg(platform::Profile& profile, int driver_level, QWidget* parent = nullptr);
  ~CCaptureSetDlg() override;

  // Set-up: reads the profile into the controls.
  void LoadControls();
  void OnOK();
  void OnCancel();
  bool modified() const { return modified_; }
  CaptureSettings& settings() { return settings_; }

 private:
  void OnSwitch(int index);
  void OnTrackbarReleased();

  CaptureSettings settings_;
  QCheckBox* checks_[8] = {};
  QSlider* trackbar_ = nullptr;    // 1161
  QLabel* description_ = nullptr;  // 1242
  bool modified_ = false;
};

// The options sheet as the automatic engine choice opens it: only the
// capture settings page (the presentation pages mean nothing here).
// Returns IDOK or IDCANCEL.
int RunCaptureOptionsSheet(QWidget* parent, platform::Profile& profile, int driver_level);
