#pragma once
// "Convert SWF to EXE" (dialog 411): an SWF movie, the program file to make,
// its caption and the five playback options. OK stores the options, makes
// the program and asks whether to run it.
#include <QDialog>

#include <functional>
#include <string>

#include "export/swf_to_exe.h"

class QCheckBox;
class QLineEdit;
namespace platform {
class Profile;
}

class CSwf2exe : public QDialog {
 public:
  CSwf2exe(platform::Profile& profile, QWidget* parent);

  Swf2ExeOptions options;
  std::string swf_path;  // edit 1005
  std::string caption;   // edit 1007, UTF-8, at most 253 bytes
  std::string exe_path;  // edit 1223
  // The movie player; empty: the program folder's (tests set their own).
  std::filesystem::path player;
  // Starts the program made; by default under wine when it is installed,
  // else the folder holding it is shown.
  std::function<void(const std::string& exe)> run;

  int DoModal();
  void LoadControls();  // OnInitDialog: the profile's options, the members shown
  void SaveControls();  // the members from the controls
  // Browse for the SWF: the open dialog, then SwfChosen(). Browse for the
  // EXE: the save dialog.
  void OnBrowseSwf();
  void OnBrowseExe();
  // After an SWF was chosen: the EXE path beside it ("intro.swf" ->
  // "intro.exe") and the caption its file name.
  void SwfChosen(const std::string& path);
  // OK: false keeps the dialog open (a field empty, a replacement declined,
  // a failed conversion).
  bool OnOk();

  static void RunConverted(const std::string& exe);

 public:
  void accept() override;

 private:
  void ShowMembers();
  void LimitCaption();

  platform::Profile& profile_;
  QCheckBox* full_screen_;  // 1149
  QCheckBox* show_menu_;    // 1158
  QCheckBox* play_;         // 1159
  QCheckBox* loop_;         // 1160
  QCheckBox* hundred_;      // 1163
  QLineEdit* swf_;          // 1005
  QLineEdit* caption_;      // 1007
  QLineEdit* exe_;          // 1223
};
