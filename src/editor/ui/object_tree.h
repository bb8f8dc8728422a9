#pragma once
// The timeline's object rows below the time ruler strip: the "Mouse" row
// with the recorded pointer's events, one row per inserted object with its
// bar, the "Graphics" row with the recorded frames, and the sound rows with
// their waveforms. It shows the active view's movie (attached again when
// that changes), shares the strip's scale, play-head and range selection,
// and turns presses, drags and releases into ObjectRows' edits. The row
// logic is editor/object_rows.h; this widget paints and routes events.
#include <QImage>
#include <QWidget>

#include "editor/object_rows.h"
#include "editor/ui/view_commands.h"

class CFrameTitleTip;
class CZorView;
class QScrollBar;

class CObjectTree : public QWidget, public ObjectTreeCommands, public RowsHost {
 public:
  static constexpr int kScrollBarWidth = 17;
  explicit CObjectTree(QWidget* parent = nullptr);
  ~CObjectTree() override;
  void SetStrip(CFrameTitleTip* strip) { strip_ = strip; }

  // --- ObjectTreeCommands
  void MixAudioLayers() override;
  rect_item* GetPickedFrame() const override { return picked_frame_; }
  void Repaint() override;
  void ObjectAdded(timeline_object* object) override;
  void ObjectRemoved(timeline_object* object) override;
  void LayersReordered() override;
  void SelectionChanged(timeline_object* object) override;
  void AddRowToSelection(timeline_object* object) override;
  void MovieChanged() override;
  // Asked before the rows were ever painted, the answer is still about the
  // active view's movie.
  bool IsMouseRowSelected() const override {
    const_cast<CObjectTree*>(this)->EnsureAttached();
    return rows_.IsMouseRowSelected();
  }

  // The strip moved the play-head, scrolled or moved the name column.
  void StripChanged();
  // The rows of the active view's movie, built when it changed.
  ObjectRows& rows() {
    EnsureAttached();
    return rows_;
  }
  // The object picked by the last right click on a row, or null.
  timeline_object* GetContextObject() const { return context_object_; }
  int scroll_top() const { return scroll_top_; }
  QScrollBar* horizontal_bar() const { return hbar_; }
  QScrollBar* vertical_bar() const { return vbar_; }
  // The rows as painted now (laid out for the widget's size).
  QImage Picture();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

  // --- RowsHost
  void RowsModified() override;
  void RowsFramesChanged() override;
  void RowsObjectShown(timeline_object* object) override;
  void RowsShowPointer(bool show) override;
  void RowsLockTrack(bool lock) override;
  void RowsSelect(timeline_object* object, bool add) override;
  void RowsDragEnded() override;
  void RowsTimesChanged(MovieTimes before) override;

 private:
  void EnsureAttached();
  TimeScale Scale() const;
  int64_t Playhead() const;
  int RowsWidth() const;
  int RowsHeight() const;
  void LayoutRows();
  void UpdateScrollBars();
  void PlaceScrollBars();
  void EnsureRowVisible(const ObjectRow* row);
  void ScrollRowsBy(int dy);
  void Paint(QPainter& p);
  void PaintRow(QPainter& p, const ObjectRow& row, int64_t right);
  void UpdateCursor(const QPoint& at);
  CZorView* View() const;

  ObjectRows rows_;
  CFrameTitleTip* strip_ = nullptr;
  QScrollBar* hbar_;
  QScrollBar* vbar_;
  int scroll_top_ = 0;
  // What the rows were built for: the view and its movie.
  const void* attached_view_ = nullptr;
  vistrel* attached_movie_ = nullptr;
  bool attached_ = false;
  bool capturing_ = false;
  bool selecting_ = false;  // a row click is selecting in the view
  rect_item* picked_frame_ = nullptr;
  timeline_object* context_object_ = nullptr;
};
