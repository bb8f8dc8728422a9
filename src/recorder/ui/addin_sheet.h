#pragma once
// The options sheet: the recording options page (hot keys, capture mode,
// sound, capture rate), the capture settings page and the presentation
// page (the slide-show area and the folder of presentation recordings). It
// is the main window's Options dialog and, started with "-ppaddinconfig",
// the presentation add-in's options. Also the two tip dialogs shown before
// a presentation recording, which run the handshake with the add-in, and
// the timer that drives that handshake with the window staying responsive.
#include <QDialog>
#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "recorder/capture_setup.h"
#include "recorder/capture_state.h"
#include "recorder/presentation_road.h"

class CaptureHost;
class CCaptureSetDlg;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QTimer;

namespace platform {
class Profile;
}

// The recording options page.
class CAddinDlg : public QWidget {
 public:
  // `host` is the main window (null when there is none, as with
  // "-ppaddinconfig").
  CAddinDlg(platform::Profile& profile, CaptureHost* host, QWidget* parent = nullptr);
  ~CAddinDlg() override;

  void OnOK();
  void OnCancel();
  void OnRecordSound();
  void OnHotKeyButton(bool pause);
  void TestCaptureModes();
  bool modified() const { return modified_; }
  int rate() const { return rate_; }

  // Tests replace the speed test.
  void SetSpeedTest(std::function<CaptureSpeedTest()> test) { speed_test_ = std::move(test); }

 private:
  void ShowHotKeyTexts();
  void CheckSoundDevices();
  int CheckedEngineRadio() const;

  platform::Profile& profile_;
  CaptureHost* host_;
  int rate_ = 5;
  int start_modifier_ = 2, start_key_ = 83, pause_modifier_ = 2, pause_key_ = 80;
  int saved_tips_ = 1, saved_sound_ = 0;
  recording_format_t saved_format_;  // the program's format when the page opened
  bool modified_ = false;
  std::function<CaptureSpeedTest()> speed_test_;

  QRadioButton* engines_[4] = {};      // 1195, 1196, 1197, 1198
  QPushButton* auto_mode_ = nullptr;   // 1199
  QPushButton* start_button_ = nullptr;  // 1032
  QPushButton* pause_button_ = nullptr;  // 1047
  QCheckBox* record_sound_ = nullptr;  // 1023
  QPushButton* sound_setup_ = nullptr;  // 1035
  QLineEdit* rate_edit_ = nullptr;     // 1044
  QSlider* rate_bar_ = nullptr;        // 1161
  QCheckBox* tips_ = nullptr;          // 1149
};

// The presentation page.
class CAddinPowerPointPage : public QWidget {
 public:
  // `documents` is the default of the recordings' root folder.
  CAddinPowerPointPage(platform::Profile& profile, const std::string& documents, QWidget* parent = nullptr);

  void OnOK();
  void OnCancel();
  void OnBrowse();
  bool modified() const { return modified_; }
  // Tests replace the folder picker: (title, start folder) -> the choice,
  // empty when none.
  void SetFolderChooser(std::function<std::string(const std::string&, const std::string&)> chooser) {
    choose_folder_ = std::move(chooser);
  }

 private:
  void OnFullScreen();

  platform::Profile& profile_;
  int saved_show_note_ = 1;
  bool modified_ = false;
  std::function<std::string(const std::string&, const std::string&)> choose_folder_;

  QLineEdit* width_ = nullptr;        // 1005
  QLineEdit* height_ = nullptr;       // 1007
  QCheckBox* full_screen_ = nullptr;  // 1149
  QCheckBox* show_note_ = nullptr;    // 1150
  QCheckBox* hide_mouse_ = nullptr;   // 1158
  QRadioButton* modes_[2] = {};       // 1038 with the show, 1039 by the hot key
  QLineEdit* folder_ = nullptr;       // 1223
  QPushButton* browse_ = nullptr;     // 1091
};

class CAddinSheet : public QDialog {
 public:
  // `addin_only` leaves out the capture settings page; `start_page` is the
  // index of the page shown first.
  CAddinSheet(const QString& caption, bool addin_only, platform::Profile& profile, CaptureHost* host,
              const std::string& documents, QWidget* parent = nullptr, int start_page = 0);
  ~CAddinSheet() override;
  // OK or Cancel reaches every page; IDOK or IDCANCEL.
  int DoModal();
  // Message 1825: the sheet on top and in the foreground.
  void BringToFront();

  CAddinDlg* RecordingPage() const { return recording_; }
  CCaptureSetDlg* CaptureSettingsPage() const { return capture_settings_; }
  CAddinPowerPointPage* PresentationPage() const { return presentation_; }
  QTabWidget* Tabs() const { return tabs_; }

 private:
  QTabWidget* tabs_ = nullptr;
  CAddinDlg* recording_ = nullptr;
  CCaptureSetDlg* capture_settings_ = nullptr;
  CAddinPowerPointPage* presentation_ = nullptr;
};

// The options sheet that is open (null when none): 1825 brings it up.
CAddinSheet* OpenAddinSheet();
// Brings the open options sheet to the front; false when none is open.
bool BringAddinSheetToFront();

// The handshake driven by a timer: Start writes the two values, then every
// `interval_ms` the profile file is read again until the add-in has set
// "ppt_record" or `max_polls` polls have passed; `done` gets the result.
// The event loop runs meanwhile. A negative interval or limit takes the
// program's (50 ms, 2000 polls, unless a test set others).
class SlideShowWait : public QObject {
 public:
  SlideShowWait(platform::Profile& profile, std::function<void(SlideShowHandshake::Result)> done,
                QObject* parent = nullptr, int interval_ms = -1, int max_polls = -1);
  void Start();
  bool running() const;
  int polls() const { return handshake_.polls(); }

 private:
  SlideShowHandshake handshake_;
  std::function<void(SlideShowHandshake::Result)> done_;
  QTimer* timer_;
};

// Tests shorten the handshake's poll (negative values restore the
// program's).
void SetSlideShowPollForTest(int interval_ms, int max_polls);

// The tip dialogs ("Orvanto Add-on"), modeless, topmost and centred on the
// screen; they delete themselves when done. OK and Cancel hide the dialog
// and run the handshake; when it has ended `on_ready` is called (the main
// window takes the slide-show area, and for the second dialog starts the
// recording) and the dialog closes.
class AddinTipDlg : public QDialog {
 public:
  AddinTipDlg(platform::Profile& profile, std::function<void()> on_ready, QWidget* parent);
  void Present();
  void OnOK();
  bool waiting() const { return wait_ && wait_->running(); }

 protected:
  void reject() override { OnOK(); }
  void closeEvent(QCloseEvent* e) override;
  void AddButtonsAndCheck(class QVBoxLayout* layout);

  platform::Profile& profile_;
  std::function<void()> on_ready_;
  QCheckBox* show_again_ = nullptr;  // 1149
  SlideShowWait* wait_ = nullptr;
  bool ended_ = false;
};

// The tip for a recording started by the hot key: shows both hot keys.
class CAddinMsgDlg : public AddinTipDlg {
 public:
  CAddinMsgDlg(platform::Profile& profile, const std::string& start_key_text, const std::string& pause_key_text,
               std::function<void()> on_ready, QWidget* parent = nullptr);
};

// The tip for a recording that starts with the show.
class CAddinMsgDlg2 : public AddinTipDlg {
 public:
  CAddinMsgDlg2(platform::Profile& profile, std::function<void()> on_ready, QWidget* parent = nullptr);
};
