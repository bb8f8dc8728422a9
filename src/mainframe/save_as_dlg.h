#pragma once
// "Save as...": a new name and root folder for the current project, which
// then goes into a folder of its own (root/name).
#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace platform {
class Profile;
}

class CSaveAsDlg : public QDialog {
 public:
  CSaveAsDlg(platform::Profile& profile, QWidget* owner);

  // IDOK or IDCANCEL; after IDOK the caller reads FolderText().
  int DoModal();
  QString FolderText() const;
  const std::string& root() const { return root_; }
  // OK: closes only for a name whose folder can be used.
  void OnOK();
  void OnBrowse();

 private:
  void UpdateFolderText();

  std::string root_;
  QLineEdit* folder_ = nullptr;  // 1005
  QLineEdit* name_ = nullptr;    // 1007
  QPushButton* browse_ = nullptr;
};
