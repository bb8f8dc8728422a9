#pragma once
// The time ruler strip at the top of the timeline: the pane title left of
// the name column, the time scale with its stop flags and event markers
// right of it, the play-head and the time-range selection. It owns the
// program's play-head time: views, preview threads and the frame's commands
// move it through g_time_strip, which the strip sets while it exists. The
// arithmetic lives in editor/time_strip.h; this widget paints and routes the
// mouse.
#include <QWidget>
#include <atomic>
#include <vector>

#include "editor/time_strip.h"
#include "editor/ui/view_commands.h"

class vistrel;

class CFrameTitleTip : public QWidget, public TimeStripCommands {
 public:
  static constexpr int kHeight = 24;
  static constexpr int kControlId = 112;
  // Width the rows' vertical scroll bar takes off the scale's right end.
  static constexpr int kScrollBarWidth = 17;

  explicit CFrameTitleTip(QWidget* parent = nullptr);
  ~CFrameTitleTip() override;

  // TimeStripCommands. The play-head is counted from the movie start.
  uint32_t GetPlayheadTime() const override { return playhead_.load(); }
  void SetPlayheadTime(uint32_t ms) override { SetPlayheadTime(ms, true); }
  bool HasTimeRange() const override { return selection_.exists; }
  bool EventAtPlayhead() const override;
  void InsertStopFlag() override { InsertStopFlagAt(-1); }
  void InsertAction() override {}
  void ModifyAction() override {}
  void InsertFrameLabel() override {}
  void RenameFrameLabel() override {}
  void DeleteFlag() override;
  void RemoveAllFlags() override;
  // The strip's pane is not collapsible in this program.
  void ToggleTimelineHeight() override {}

  // Snaps the time, scrolls to keep it in view and tells the active view
  // when asked.
  void SetPlayheadTime(int64_t ms, bool notify_view);
  // The left edge, rounded down to 100 ms.
  void ScrollToTime(int64_t ms);
  // -1: at the play-head. Otherwise an absolute time.
  void InsertStopFlagAt(int64_t absolute);

  const TimeScale& scale() const { return scale_; }
  const StripSelection& selection() const { return selection_; }
  const std::vector<MarkerHit>& markers() const { return markers_; }
  // Lays out the markers of the current movie as the next paint draws them.
  void RefreshMarkers();
  // The strip as painted now.
  QImage Picture();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  enum Drag { kNone = 0, kBoundary = 1, kPlayhead = 2, kRange = 3, kMarker = 10 };
  vistrel* Movie() const;
  void MarkChanged();
  void Paint(QPainter& p);
  // The flag menu of the main frame, at a point of the strip.
  void ShowFlagMenu(QPoint at);
  int UsableRight() const { return width() - kScrollBarWidth; }

  TimeScale scale_;
  std::atomic<uint32_t> playhead_{0};
  StripSelection selection_;
  std::vector<MarkerHit> markers_;
  int title_width_ = 0;
  int drag_ = kNone;
  MarkerHit dragged_;
};

// The timeline's one view: the strip on top, the object rows below.
class CTimeLineView : public QWidget {
 public:
  explicit CTimeLineView(QWidget* parent = nullptr);
  CFrameTitleTip* strip() const { return strip_; }
  QWidget* rows() const { return rows_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  CFrameTitleTip* strip_;
  QWidget* rows_;
};
