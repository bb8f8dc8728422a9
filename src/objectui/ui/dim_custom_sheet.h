#pragma once
// The custom note style wizard: a name and a background picture on the
// first page, then a picture page and a test page. What it collects is not
// used yet; finishing or cancelling changes nothing.
#include <QWizard>
#include <QWizardPage>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class CDimCustomPage1 : public QWizardPage {
 public:
  CDimCustomPage1();
  bool validatePage() override;

  // Picks the background file starting in a folder; empty when cancelled.
  std::function<QString(const QString& folder, const QString& filter)> choose_file;

  QRadioButton *select = nullptr, *fresh = nullptr;  // 1038, 1039
  QListWidget* list = nullptr;                      // 1062
  QLineEdit *name = nullptr, *background = nullptr;  // 1005, 1007
  QPushButton* browse = nullptr;                    // 1076

 private:
  void OnChoice();
  void OnBrowse();
};

class CDimCustomSheet : public QWizard {
 public:
  explicit CDimCustomSheet(QWidget* parent);
  CDimCustomPage1* first = nullptr;
  int DoModal() { return exec(); }
};
