#pragma once
// The line-width drop-down of the tool bar: the command's picture and a
// 60 x 104 panel of six rows, widths 1 to 6. A pick keeps the width and
// triggers the command, whose handler reads it back.
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <vector>

#include "platform/rect.h"

class CBCGLineTypeMenuButton;
class QWidgetAction;

class CLinePopupBar : public QWidget {
 public:
  explicit CLinePopupBar(CBCGLineTypeMenuButton* button, QWidget* parent = nullptr);
  // The rows and their widths.
  const std::vector<platform::Rect>& cells() const { return cells_; }
  const std::vector<int>& widths() const { return widths_; }
  int CellAt(QPoint p) const;
  // A click on a row (-1: not a row, which stores width 0).
  void OnCellClicked(int cell);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  QPointer<CBCGLineTypeMenuButton> button_;
  std::vector<platform::Rect> cells_;
  std::vector<int> widths_;
  int highlighted_ = -1, pressed_ = -1;
};

class CLinePopup : public QMenu {
 public:
  explicit CLinePopup(CBCGLineTypeMenuButton* button);
  CLinePopupBar* bar() const { return bar_; }

 private:
  CBCGLineTypeMenuButton* button_;
  QWidgetAction* holder_ = nullptr;
  CLinePopupBar* bar_ = nullptr;
};

class CBCGLineTypeMenuButton : public QToolButton {
 public:
  CBCGLineTypeMenuButton(QAction* command, const QString& text, QWidget* parent = nullptr);
  int GetLineWidth() const { return width_; }
  const QString& text_copy() const { return text_; }
  CLinePopup* popup() const { return popup_; }
  CLinePopupBar* MakePopup();
  void ShowDropDown();

 private:
  friend class CLinePopupBar;
  QAction* command_;
  QString text_;
  CLinePopup* popup_;
  int width_ = 1;
};
