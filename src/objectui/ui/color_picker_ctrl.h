#pragma once
// Every colour control of the "Colors" dialog is this one widget; its kind
// decides how it looks and what the mouse and the arrow keys do.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "objectui/colour_picker_cells.h"

enum class ColorPickerKind {
  kPreview = 0,       // upper half the colour, lower half the second colour
  kLuminanceBar = 1,  // L from top (1) to bottom (0) at the control's H and S
  kField = 2,         // hue across, saturation up, at L 0.5
  kHoneycomb = 3,     // 127 hexagons
  kGreyRow = 4,       // white, fifteen greys, black
};

class ColorPickerCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit ColorPickerCtrl(QWidget* parent = nullptr);

  void SetKind(ColorPickerKind kind);
  ColorPickerKind kind() const { return kind_; }
  // The colour; H, L and S follow it.
  void SetColor(uint32_t colorref);
  uint32_t GetColor() const { return colour_; }
  // The selected cell's colour of the honeycomb and the grey row.
  void SelectColor(uint32_t colorref) { SetColor(colorref); }
  void SetSecondColor(uint32_t colorref);
  uint32_t GetSecondColor() const { return second_colour_; }
  // Each value other than -1 replaces the control's own; with redraw the
  // control is painted again at once.
  void SetHLS(double h, double l, double s, bool redraw = true);
  colours::Hls GetHLS() const { return {h_, l_, s_}; }
  // The luminance bar's coloured width: at most three quarters of the control.
  void SetLuminanceBarWidth(int width);
  int LuminanceBarWidth() const { return bar_width_; }
  // The cells of the honeycomb or the grey row, built on first use.
  const std::vector<colours::HexCell>& Cells();
  // The cell drawn as selected: the last whose colour is the control's; -1
  // when none is.
  int SelectedCell();

 signals:
  // The colour was changed by the mouse or a key.
  void changed();
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void TrackPoint(QPoint p, Qt::KeyboardModifiers modifiers);
  void PaintPreview(QPainter& p);
  void PaintLuminanceBar(QPainter& p);
  void PaintField(QPainter& p);
  void PaintCells(QPainter& p);
  QPoint FieldMarker() const;

  ColorPickerKind kind_ = ColorPickerKind::kField;
  double l_ = 0.5, s_ = 0, h_ = 0;
  uint32_t colour_ = 0;
  uint32_t second_colour_ = 0;
  int bar_width_ = 20;
  QImage field_;  // the hue-saturation picture, rebuilt after a resize
  std::vector<colours::HexCell> cells_;
  bool tracking_ = false;
};
