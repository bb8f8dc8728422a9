#pragma once
// The movie-operation dialogs: "Canvas Size", "Movie Size", "Split movie
// from current position", "Merge movie" and "Moving to a frame". Each is
// filled by its command, run with DoModal and read after IDOK; only
// "Canvas Size" changes the movie itself. Their arithmetic is in
// movie_dialog_rules.h.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "mainframe/movie_dialog_rules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class vistrel;
namespace platform {
class Profile;
}

// The 3 x 3 grid of push buttons of "Canvas Size" (the anchor) and "Merge
// movie" (the alignment); the chosen cell is drawn pushed, the others show
// the arrow the dialog gives them.
class AnchorGrid : public QWidget {
 public:
  static constexpr int kCell = 24;
  explicit AnchorGrid(QWidget* parent);
  int choice() const { return choice_; }
  void setChoice(int cell);
  // The arrow of a cell (kNoArrow none); null shows none.
  void setArrows(std::function<int(int cell)> arrows) {
    arrows_ = std::move(arrows);
    update();
  }
  int arrowAt(int cell) const { return arrows_ && cell != choice_ ? arrows_(cell) : kNoArrow; }
  QSize sizeHint() const override { return {3 * kCell, 3 * kCell}; }
  // The cell under a point of the widget, or -1.
  static int cellAt(const QPoint& p);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int choice_ = 0;
  std::function<int(int)> arrows_;
};

class CCanvasSizeDlg : public QDialog {
 public:
  CCanvasSizeDlg(vistrel& movie, QWidget* owner);
  // IDOK after OK (the canvas changed or not), IDCANCEL.
  int DoModal();
  // What OK does: the new canvas when it still holds the capture area.
  void OnOK();
  int width_change = 0, height_change = 0;
  bool changed = false;  // OK stored a new canvas
  QSpinBox* width_edit = nullptr;   // 1131
  QSpinBox* height_edit = nullptr;  // 1173
  QLabel* width_change_label = nullptr;   // 1186
  QLabel* height_change_label = nullptr;  // 1187
  AnchorGrid* grid = nullptr;             // 1176

 private:
  void OnWidthChanged(int value);
  void OnHeightChanged(int value);
  vistrel& movie_;
  int canvas_width_ = 0, canvas_height_ = 0;
};

class CScaleDlg : public QDialog {
 public:
  CScaleDlg(const vistrel* movie, QWidget* owner);
  int DoModal();
  // OK: ends the dialog only for sizes of 2 to 4096 (or without a movie).
  void OnOK();
  int width = 0, height = 0;
  bool smooth = true;
  QLineEdit* width_edit = nullptr;           // 1210
  QLineEdit* height_edit = nullptr;          // 1207
  QLineEdit* width_percent_edit = nullptr;   // 1208
  QLineEdit* height_percent_edit = nullptr;  // 1209
  QCheckBox* constrain = nullptr;            // 1211
  QRadioButton* smooth_choice = nullptr;     // 1038
  QRadioButton* fast_choice = nullptr;       // 1039

 private:
  void Show(const QLineEdit* typed);
  void Typed(void (ScaleEdits::*update)(int), const QLineEdit* edit);
  const vistrel* movie_;
  ScaleEdits edits_;
  bool updating_ = false;
};

class CSplitDlg : public QDialog {
 public:
  CSplitDlg(platform::Profile& profile, QWidget* owner);
  int DoModal();
  void OnOK();
  void OnBrowse();
  int which_part = 0;  // 1 the part before the play-head, 0 the part after
  int disposal = 0;    // 0 thrown away, 1 saved as a project of its own
  std::string path, folder;
  QRadioButton* former = nullptr;      // 1030
  QRadioButton* latter = nullptr;      // 1031
  QRadioButton* throw_away = nullptr;  // 1032
  QRadioButton* save_as = nullptr;     // 1033
  QLineEdit* path_edit = nullptr;      // 1005
  QLineEdit* name_edit = nullptr;      // 1007
  QPushButton* browse = nullptr;       // 1006

 private:
  void UpdatePath();
  void SetDisposal(int value);
};

class CMergaDlg : public QDialog {
 public:
  explicit CMergaDlg(QWidget* owner);
  int DoModal();
  void OnOK();
  void OnBrowse();
  void SetFile(const std::string& file);
  int alignment() const;
  int insert_at = 1;  // 0 at the beginning, 1 at the end
  std::string file;
  QRadioButton* at_beginning = nullptr;  // 1034
  QRadioButton* at_end = nullptr;        // 1035
  QLineEdit* path_edit = nullptr;        // 1005
  QPushButton* browse = nullptr;         // 1006
  AnchorGrid* grid = nullptr;            // 1176
};

class CMoveToTimeDlg : public QDialog {
 public:
  // `movie` gives the length and the frame labels (may be null).
  CMoveToTimeDlg(const vistrel* movie, uint32_t start, uint32_t duration, QWidget* owner);
  int DoModal();
  uint32_t start = 0, duration = 1000;
  QSpinBox* start_edit = nullptr;     // 1005
  QSpinBox* duration_edit = nullptr;  // 1007
  QRadioButton* to_head = nullptr;    // 1038
  QRadioButton* to_end = nullptr;     // 1039
  QRadioButton* start_resume = nullptr;     // 1040
  QRadioButton* over_all = nullptr;         // 1041
  QRadioButton* duration_resume = nullptr;  // 1042
  QComboBox* start_labels = nullptr;        // 1062
  QComboBox* duration_labels = nullptr;     // 1063

 private:
  void Show();
  uint32_t length_ = 0;
  uint32_t saved_start_ = 0, saved_duration_ = 1000;
};
