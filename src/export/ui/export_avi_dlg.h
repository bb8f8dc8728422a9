#pragma once
// "Export AVI" (dialog 149): the video compressor, the compression quality,
// whether the pointer and the sound are exported, and the output path. The
// values are `data`; after IDOK `data.compressor` is the chosen entry.
#include <QDialog>

#include <functional>
#include <vector>

#include "export/export_options.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
namespace platform {
class Profile;
}

class ExportAviDlg : public QDialog {
 public:
  ExportAviDlg(platform::Profile& profile, QWidget* parent);

  ExportAviDlgData data;
  std::string project_name;  // where Browse starts
  // Shows (true) and closes (false) the main window's message window while
  // the compressor list is made.
  std::function<void(bool)> waiting_window;

  int DoModal();
  // Opening: the compressor list, then the profile's values. An "avi_sel"
  // outside the list selects the first entry.
  void LoadControls();
  // OK: the output check (an existing file is kept until the export has
  // made the new one), the chosen entry and the values; "avi_sel",
  // "avi_quality", "avi_cursor" and "avi_audio" are stored. False stays open.
  bool SaveControls();
  void OnBrowse();
  void OnSelectionChange();
  const std::vector<AviCompressorChoice>& Choices() const { return choices_; }

 public:
  void accept() override;  // OK: closes when SaveControls() takes the values

 private:
  platform::Profile& profile_;
  std::vector<AviCompressorChoice> choices_;
  QComboBox* list_;         // 1056
  QPushButton* configure_;  // 1057
  QPushButton* about_;      // 1076
  QSpinBox* quality_;       // 1240 with its arrows (1241)
  QCheckBox* pointer_;      // 1022
  QCheckBox* sound_;        // 1023
  QLineEdit* path_;         // 1054
};
