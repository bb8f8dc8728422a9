#pragma once
// The area-selection overlay: a borderless window over the whole screen
// showing a still picture of it, on which the user drags a rectangle and
// adjusts it with the tracker's handles. OK or Esc hands the tracker's
// corners (root-window pixels) to the finder.
#include <QPixmap>
#include <QWidget>

#include "recorder/area_selection.h"

class QLabel;
class QPushButton;
class WindowPickerButton;

class AreaSelectWnd : public QWidget {
 public:
  explicit AreaSelectWnd(WindowPickerButton* finder);
  ~AreaSelectWnd() override;

  // A fresh picture of the screen, shown with no rectangle.
  void Begin();
  // OK and Esc: hides the overlay and reports the tracker's corners.
  void Take();
  AreaSelection& selection() { return selection_; }
  QPushButton* OkButton() const { return ok_; }
  QLabel* SizeText() const { return size_text_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  // Root-window pixels from widget coordinates and back.
  QPoint ToRoot(const QPointF& p) const;
  QRectF FromRoot(const platform::Rect& r) const;
  void UpdateChildren();

  WindowPickerButton* finder_;
  AreaSelection selection_;
  QPixmap snapshot_;
  QLabel* size_text_ = nullptr;  // 65535
  QPushButton* ok_ = nullptr;    // 127
  qreal ratio_ = 1;
};
