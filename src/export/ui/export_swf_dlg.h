#pragma once
// "Export SWF" (dialog 141): the output path, graphics quality and its
// palette, sound quality, smooth pointer movement, automatic stop flags,
// the compressor and compression. The values are `data`; the caller sets
// the path and the movie's own settings before DoModal and reads them all
// after IDOK.
#include <QDialog>

#include "export/export_options.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class vistrel;
namespace platform {
class Profile;
}

class ExportSwfDlg : public QDialog {
 public:
  // `movie` is the project being exported (its cached MP3 files go when the
  // sound quality changes); it may be null.
  ExportSwfDlg(platform::Profile& profile, const vistrel* movie, QWidget* parent);

  ExportSwfDlgData data;
  std::string project_name;  // where Browse starts

  int DoModal();        // LoadControls; exec; SaveControls on OK
  void LoadControls();  // OnInitDialog: the profile's values, then data -> controls
  // OnOK: the output check and the controls -> data, stored in the
  // profile; false keeps the dialog open.
  bool SaveControls();
  void OnBrowse();
  void OnGraphicsQuality();
  void OnPaletteChange(int index);

 public:
  void accept() override;  // OK: closes when SaveControls() takes the values

 private:
  platform::Profile& profile_;
  const vistrel* movie_;
  QLineEdit* path_;           // 1005
  QRadioButton* high_;        // 1028
  QRadioButton* low_;         // 1029
  QLabel* palette_label_;     // 1078
  QComboBox* palette_;        // 1077
  QRadioButton* sound_high_;  // 1038
  QRadioButton* sound_low_;   // 1039
  QCheckBox* smooth_;         // 1153
  QCheckBox* auto_stop_;      // 1149
  QComboBox* compressor_;     // 1062
  QCheckBox* compress_;       // 1158
  QCheckBox* mouse_;          // 1022, hidden
  QCheckBox* sound_;          // 1023, hidden
  QCheckBox* bar_top_;        // 1266, hidden
  bool loading_ = false;
};
