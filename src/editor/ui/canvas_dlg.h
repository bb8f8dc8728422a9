#pragma once
// The vector canvas bench: a window that shows a CanvasBench and feeds it
// the mouse, in a dialog with Select and Create buttons.
#include <QDialog>
#include <QWidget>
#include <memory>

#include "editor/canvas_bench.h"

class CCanvasWnd : public QWidget {
  Q_OBJECT
 public:
  explicit CCanvasWnd(QWidget* parent = nullptr);
  ~CCanvasWnd() override;
  CanvasBench& bench() { return *bench_; }
  // The bench's picture as shown, painted first when dirty.
  QImage Picture();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  std::unique_ptr<CanvasBench> bench_;
};

class CCanvasDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CCanvasDlg(QWidget* parent = nullptr);
  CCanvasWnd* canvas() const { return canvas_; }

 private:
  CCanvasWnd* canvas_;
};
