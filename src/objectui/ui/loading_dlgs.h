#pragma once
// The loading-screen dialogs: the loading bar's rectangle and bar
// ("Properties") and the movie's loading-screen settings ("Loading
// screen"). Colours are opaque; widths are clamped to 1-6 on opening. The
// caller sets `data`, runs DoModal and reads `data` after IDOK.
#include <QDialog>

#include "items/property_dialogs.h"

class CColorButton;
class CWidthCombo;
class QCheckBox;
class QLineEdit;

class CLoadingBarDlg : public QDialog {
 public:
  explicit CLoadingBarDlg(QWidget* parent);
  LoadingBarDlgData data;
  int DoModal();
  void LoadControls();
  void SaveControls();

 private:
  CWidthCombo *rect_width_, *bar_width_;                            // 1062, 1063
  CColorButton *rect_fill_, *rect_border_, *bar_fill_, *bar_border_;  // 1076, 1043, 1077, 1044
};

class CLoadingSetDlg : public QDialog {
 public:
  explicit CLoadingSetDlg(QWidget* parent);
  LoadingSetDlgData data;
  int DoModal();
  void LoadControls();
  void SaveControls();
  // OK: only a percentage from 1 to 100 closes the dialog; anything else
  // gets the validation message and the focus goes back to the edit.
  void accept() override;
  // The percentage typed, or nothing when it is not a number in 1-100.
  bool PercentValid(int* value) const;

 private:
  void Step(int delta);
  CWidthCombo* width_;                 // 1062
  CColorButton *fill_, *border_;       // 1076, 1043
  QCheckBox* alpha_;                   // 1149
  QLineEdit* percent_;                 // 1190
};
