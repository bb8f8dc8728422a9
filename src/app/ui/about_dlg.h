#pragma once
// The About box (command 57664): program name, version (the build string),
// the maker's notice line, buttons to the maker's web site, bug-report
// mailbox and help pages, and the legal warning.
#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  int DoModal() { return exec(); }

  void OnWebsite();
  void OnBugReports();
  void OnSupport();
};
