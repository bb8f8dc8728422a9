#pragma once
// The error report dialog that the program, started again after a fault,
// shows: the report's text, and a button that mails the maker's support.
#include <QDialog>

#include <filesystem>
#include <string>

class CReportErrorDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CReportErrorDlg(QWidget* parent = nullptr);
  int DoModal();
  // Data exchange: the report text with edit 1005, the e-mail with the
  // hidden edit 1007.
  void LoadControls();
  void SaveControls();
  void OnSendEmail();

  std::string email;
  std::string report;
};

// The report file's text for the dialog: read whole (at most 1 MiB), its
// terminating zero byte dropped, CR LF shown as one line end. Empty when
// the file cannot be read.
std::string ReadCrashReportText(const std::filesystem::path& file);
// The dialog with the file's text; returns its result.
int ShowCrashReport(const std::filesystem::path& file);
// The message box shown when the fault came before the main window: the
// report's path under the caption "An error occurs in the program, please
// send below .txt file to support".
void ShowCrashReportBox(const std::filesystem::path& file);
