#pragma once
// "Export GIF" (dialog 435): the palette the GIF is made with, whether the
// pointer is drawn, and the output path. The values are `data`.
#include <QDialog>

#include "export/export_options.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
namespace platform {
class Profile;
}

class CExportGifDlg : public QDialog {
 public:
  CExportGifDlg(platform::Profile& profile, QWidget* parent);

  ExportGifDlgData data;
  std::string project_name;  // where Browse starts

  int DoModal();
  // Opening: the list, "gif_pal" selected (the current palette stays as it
  // is), the pointer flag from "gif_cursor".
  void LoadControls();
  // OK: the output check, then "gif_cursor" is stored; false stays open.
  bool SaveControls();
  void OnBrowse();
  void OnPaletteChange(int index);

 public:
  void accept() override;  // OK: closes when SaveControls() takes the values

 private:
  platform::Profile& profile_;
  QComboBox* palette_;  // 1077
  QCheckBox* pointer_;  // 1232
  QLineEdit* path_;     // 1005
  bool loading_ = false;
};
