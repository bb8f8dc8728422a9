#pragma once
// "Color Table" (dialog 235): the current 256-colour palette as 16 x 16
// swatches; a swatch clicked opens the colour dialog for that entry; the
// two built-in tables, palette files to load and save. Every change goes
// to the current palette at once; Cancel puts back the palette it opened
// with.
#include <QDialog>
#include <QWidget>

#include <array>
#include <functional>

class QComboBox;

// The swatch area (the template's hidden 1082 marks it).
class ColorTableSwatches : public QWidget {
 public:
  explicit ColorTableSwatches(QWidget* parent);
  static constexpr int kNone = 257;
  int selected() const { return selected_; }
  // The swatch under a point of the area, or kNone.
  int SwatchAt(QPoint p) const;
  int CellSize() const { return (width() - 2) / 16; }
  // Asked for a new colour of an entry (the colour dialog in the program).
  std::function<bool(int index, uint8_t rgb[3])> choose_colour;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int selected_ = kNone;
};

class CColorTableDlg : public QDialog {
 public:
  explicit CColorTableDlg(QWidget* parent);
  int DoModal();
  ColorTableSwatches* Swatches() const { return swatches_; }
  void OnTableChange(int index);
  void OnLoad();
  void OnSave();

 public:
  void reject() override;

 private:
  std::array<uint8_t, 768> opened_with_{};
  QComboBox* table_;  // 1079
  ColorTableSwatches* swatches_;
};
