#pragma once
// The capture finish page: picks the window or the area, chooses the
// capture engine, sound, the capture rate and the two recording hot keys,
// and on Finish hands everything to the wizard and to the main window,
// whose hot-key registration arms the recorder.
#include <QString>
#include <QWizardPage>

#include <functional>

#include "platform/message_service.h"
#include "platform/rect.h"
#include "recorder/capture_setup.h"

class CaptureHost;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class WindowPickerButton;

namespace platform {
class Profile;
}

class CCaptureFinishPage : public QWizardPage {
 public:
  CCaptureFinishPage(CaptureSheetRecord& record, platform::Profile& profile, CaptureHost* host,
                     QWidget* parent = nullptr);
  ~CCaptureFinishPage() override;

  // Every activation: clears the pick, sets the instruction and the finder's
  // mode for the capture kind, reads the sound flag and the rate.
  void OnSetActive();
  // Finish: false to stay on the page.
  bool OnWizardFinish();
  bool validatePage() override { return OnWizardFinish(); }
  int nextId() const override { return -1; }

  // From the finder and the overlay.
  void SetPickedWindow(platform::WindowHandle window);
  void SetInfoLines(const QString& line1, const QString& line2, const QString& line3);
  void SetPickedRect(const platform::Rect& rect);
  platform::WindowHandle picked_window() const { return picked_window_; }
  platform::Rect picked_rect() const { return picked_rect_; }
  int rate() const { return rate_; }

  // The button handlers.
  void OnRecordSound();
  void OnHotKeyButton(bool pause);
  void OnAutoMode();
  void RefreshHotKeyTexts();

  WindowPickerButton* Finder() const { return finder_; }
  // Tests replace the window check, the speed test and the hot-key dialog.
  void SetWindowCheck(std::function<bool(platform::WindowHandle)> check) { window_exists_ = std::move(check); }
  void SetSpeedTest(std::function<CaptureSpeedTest()> test) { speed_test_ = std::move(test); }

 private:
  void RefreshRecordSound();
  void SetRate(int rate);
  int CheckedEngineRadio() const;

  CaptureSheetRecord& record_;
  platform::Profile& profile_;
  CaptureHost* host_;
  platform::WindowHandle picked_window_ = 0;
  platform::Rect picked_rect_;
  int rate_ = 5;
  bool loading_ = false;
  std::function<bool(platform::WindowHandle)> window_exists_;
  std::function<CaptureSpeedTest()> speed_test_;

  QLabel* instruction_ = nullptr;   // 1008
  WindowPickerButton* finder_ = nullptr;  // 101
  QLabel* finder_label_ = nullptr;  // 1046
  QLabel* info_[3] = {};            // 1011, 1012, 1013
  QRadioButton* engines_[4] = {};   // 1195, 1196, 1197, 1198
  QPushButton* auto_mode_ = nullptr;  // 1199
  QPushButton* start_key_ = nullptr;  // 1032
  QPushButton* pause_key_ = nullptr;  // 1047
  QCheckBox* record_sound_ = nullptr;  // 1023
  QPushButton* sound_setup_ = nullptr;  // 1035
  QLineEdit* rate_edit_ = nullptr;  // 1044
  QSlider* rate_bar_ = nullptr;     // 1161
  QCheckBox* hide_check_ = nullptr;  // 1010
};
