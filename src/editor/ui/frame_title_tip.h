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
#include <functional>
#include <string>
#include <vector>

#include "editor/time_strip.h"
#include "editor/ui/object_tree.h"
#include "editor/ui/view_commands.h"

class vistrel;
class event_object;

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
  bool GetTimeSelection(uint32_t& a, uint32_t& b) const override;
  void ClearTimeSelection() override;
  bool EventAtPlayhead() const override;
  void InsertStopFlag() override { InsertStopFlagAt(-1); }
  // The action wizard on a new event at the play-head; kept when it ends
  // with Finish and at least one action.
  void InsertAction() override;
  // The wizard on a copy of the event at the play-head: Finish replaces
  // the event, or removes it when no action is left.
  void ModifyAction() override;
  // A frame label at the play-head, named in the label dialog.
  void InsertFrameLabel() override;
  // Renames the frame label at the play-head.
  void RenameFrameLabel() override;

  // How the action wizard and the label dialog run; tests answer for the
  // user. The first edits the event and returns the wizard's result
  // (PropertyDialogs::WIZARD_FINISH after Finish); the second edits the
  // label and returns platform::IDOK or IDCANCEL.
  std::function<int(event_object&)> run_action_sheet;
  std::function<int(std::string& label, const vistrel& movie)> run_label_dialog;
  // The object rows, told whenever the scale, play-head or selection change.
  void SetRows(CObjectTree* rows) { rows_ = rows; }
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
  // Repaints the strip and the rows below it.
  void Changed();
  CObjectTree* rows_ = nullptr;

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
  ~CTimeLineView() override;
  CFrameTitleTip* strip() const { return strip_; }
  CObjectTree* rows() const { return rows_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  CFrameTitleTip* strip_;
  CObjectTree* rows_;
};

// What the timeline's dock bar holds: the view inside a one-pixel frame.
class CDockTimeline : public QWidget {
 public:
  explicit CDockTimeline(QWidget* parent = nullptr);
  CTimeLineView* view() const { return view_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  CTimeLineView* view_;
};
