#pragma once
// The width list of the shape and loading-screen dialogs: rows "1" to "6",
// each drawn as a line of its width (item data) across a 16-pixel row,
// white on the highlight of the chosen row, black on the others.
#include <QComboBox>

#include <cstdint>

class CWidthCombo : public QComboBox {
 public:
  CWidthCombo(int id, QWidget* parent);
  // Shows a width, clamped to 1-6.
  void SetWidth(int32_t width);
  // The chosen row + 1.
  int32_t Width() const { return currentIndex() + 1; }

 protected:
  void paintEvent(QPaintEvent* e) override;
};
