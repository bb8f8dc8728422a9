#pragma once
// "Control bar" (dialog 332): which control bar the exported movie gets
// (or none) and whether a loading screen shows first, after what
// percentage. A style chosen is shown in the project at once (through
// `preview`); Cancel puts back the style it opened with.
#include <QDialog>
#include <QImage>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CPlayBarDlg : public QDialog {
 public:
  explicit CPlayBarDlg(QWidget* parent);

  int style = 0;           // 0 none, 1..3 the bars
  int bar_option = 0;      // passed through
  int percentage = 0;      // 0 = no loading screen
  // Shows a style in the project while the dialog is open; chosen is true
  // for a style picked in the list, false when Cancel puts the old one back.
  std::function<void(int style, bool chosen)> preview;

  int DoModal();
  void LoadControls();   // OnInitDialog: style clamped to 0..3, the boxes enabled
  bool SaveControls();   // OK: box off -> 0; false for a percentage outside 0..100
  void OnStyleChange(int index);
  void OnLoadingScreenBox();
  QImage StyleImage(int style) const;

 public:
  void accept() override;
  void reject() override;

 private:
  int starting_style_ = 0, starting_option_ = 0;
  std::array<QImage, 3> images_;
  QComboBox* list_;       // 1062
  QCheckBox* loading_;    // 1299
  QLabel* percent_label_; // 1301
  QLineEdit* percent_;    // 1005
  QLabel* percent_sign_;  // 1300
};
