#pragma once
// The project's Properties dialog: the canvas colour of the current movie
// and the movie's play speed (0.5 to 2.0 in tenths). The caller hands the
// speed in and takes it back after OK; the colour goes straight into the
// movie on OK.
#include <QDialog>
#include <QPushButton>

#include <cstdint>

class QLabel;
class QSlider;
class vistrel;

// The colour button: a push button with a swatch of its colour before its
// caption.
class ColourSwatchButton : public QPushButton {
 public:
  ColourSwatchButton(const QString& caption, QWidget* parent);
  uint32_t colour = 0;  // COLORREF

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class CBKColorDlg : public QDialog {
 public:
  // `movie` is the frame's current movie, or null (the dialog then changes
  // no colour).
  CBKColorDlg(vistrel* movie, QWidget* owner);

  uint32_t colour = 0xFFFFFF;  // COLORREF
  double speed = 1.0;

  // IDOK or IDCANCEL.
  int DoModal();
  // speed and colour into the controls.
  void LoadControls();
  // The controls into speed and, with a movie, its canvas colour.
  void SaveControls();
  void OnColorButton();
  void OnSliderMoved();

 private:
  vistrel* movie_;
  ColourSwatchButton* colour_button_ = nullptr;  // 1076
  QSlider* slider_ = nullptr;                    // 1225
  QLabel* label_ = nullptr;                      // 1224
};
