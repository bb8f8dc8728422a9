#pragma once
// The new-project wizard's first page: the project's name and the root
// folder it goes into (the project gets a folder of its own, root/name).
// The folder is only tried here; the recording makes it.
#include <QWizardPage>

#include <string>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class Profile;
}

class CNewProjectPage : public QWizardPage {
 public:
  explicit CNewProjectPage(platform::Profile& profile, QWidget* parent = nullptr);
  // Remembers the root, so a cancelled wizard keeps a root chosen by Browse.
  ~CNewProjectPage() override;

  void OnSetActive();
  // Next: false to stay on the page.
  bool OnWizardNext();
  void OnBrowse();
  const std::string& root() const { return root_; }
  QString FolderText() const;

  bool validatePage() override { return OnWizardNext(); }
  int nextId() const override;

 private:
  void UpdateFolderText();

  platform::Profile& profile_;
  std::string root_;
  QLineEdit* folder_ = nullptr;      // 1005
  QLineEdit* name_ = nullptr;        // 1007
  QPushButton* browse_ = nullptr;    // 1006
  QRadioButton* empty_ = nullptr;    // 1000
  QRadioButton* capture_ = nullptr;  // 1001
};
