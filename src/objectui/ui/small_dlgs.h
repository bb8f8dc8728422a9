#pragma once
// The small dialogs: a frame label's name ("Frame Label"), the movie's
// author and description ("Document properties"), where pasted text goes
// ("Paste text to:") and the console ("Console"). Each returns
// platform::IDOK or platform::IDCANCEL from DoModal.
#include <QDialog>

#include <string>

#include "items/event_object.h"

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class vistrel;

class CFrameLabelDlg : public QDialog {
 public:
  explicit CFrameLabelDlg(QWidget* parent);
  // Set before DoModal (empty: a free "Label%d" is offered) and read after
  // IDOK (never empty then).
  std::string label;
  // The movie's events, which the offered name must not repeat; may be null.
  const EventList* events = nullptr;
  int DoModal();
  void LoadControls();
  void SaveControls();

 private:
  std::string FreeLabel() const;
  QLineEdit* edit_;  // 1005
};

class CGrapDlg : public QDialog {
 public:
  // Edits the movie's author and description; without a movie it shows
  // empty fields and OK changes nothing.
  CGrapDlg(QWidget* parent, vistrel* movie);
  int DoModal();
  void LoadControls();
  void SaveControls();

 private:
  vistrel* movie_;
  QLineEdit* author_;            // 1005
  QPlainTextEdit* description_;  // 1007
};

class CPasteTextDlg : public QDialog {
 public:
  explicit CPasteTextDlg(QWidget* parent);
  // 0 text box, 1 note, -1 neither: read after IDOK; also kept as
  // "select_paste_text".
  int32_t choice = 0;
  int DoModal();
  void LoadControls();
  void SaveControls();

 private:
  QButtonGroup* group_;  // 1038 "Text box", 1039 "Note"
};

// A list and an edit line that do nothing (kept for its command).
class CCmdDialog : public QDialog {
 public:
  explicit CCmdDialog(QWidget* parent);
  int DoModal();

 private:
  QListWidget* list_;  // 1069
  QLineEdit* edit_;    // 1005
};
