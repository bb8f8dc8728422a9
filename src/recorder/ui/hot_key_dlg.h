#pragma once
// The hot-key dialog ("Select Hot Key"): a read-only field that shows the
// key combination the user presses (Ctrl+Shift+P). Only keys of the hot-key
// table are taken; Ctrl, Shift and Alt alone change nothing.
#include <QDialog>
#include <QLineEdit>
#include <QString>

class QLabel;

// The virtual key of the hot-key table a Qt key stands for (0 none); keys
// of the numeric keypad are none.
int VirtualKeyForQtKey(int qt_key, bool keypad);

class HotKeyEdit : public QLineEdit {
 public:
  explicit HotKeyEdit(QWidget* parent = nullptr);
  void ShowKey();

  int key = 0;
  int ctrl = 0;
  int alt = 0;
  int shift = 0;

 protected:
  // Alt+letter must reach the field, not a mnemonic of the dialog.
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

class HotKeyDlg : public QDialog {
 public:
  explicit HotKeyDlg(QWidget* parent = nullptr);
  ~HotKeyDlg() override;

  int DoModal();
  // Fills the field from the results (the dialog's set-up).
  void OnInitDialog();
  void OnOK();
  HotKeyEdit* Edit() const { return edit_; }

  QString prompt;
  QString button_text;
  int result_key = 0, result_ctrl = 0, result_alt = 0, result_shift = 0;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QLabel* prompt_label_ = nullptr;  // 1048
  HotKeyEdit* edit_ = nullptr;      // 103
};
