#pragma once
// What the area-selection overlay does with the mouse, in root-window
// pixels: the first rectangle is dragged out as a rubber band, then adjusted
// by the tracker's handles; OK (or Esc) takes the tracker's corners. The
// overlay widget paints this state and moves its OK button and size text.
#include "platform/rect.h"
#include "recorder/rect_tracker.h"

class AreaSelection {
 public:
  // 0 waiting for the first rectangle, 1 drawing one, 2 a rectangle exists.
  enum State : int { kWaiting = 0, kDrawing = 1, kHaveRect = 2 };
  static constexpr int kNoPoint = -12;

  // The tracker starts as the whole screen, which Esc takes before any
  // rectangle was drawn.
  AreaSelection(int screen_width, int screen_height);

  // A fresh snapshot is shown: OK button and size text hidden, state 0. The
  // tracker keeps its corners.
  void Begin();
  void ButtonDown(int x, int y);
  // Returns true when something changed that must be painted again.
  bool MouseMove(int x, int y);
  // A release without any movement since the press (a click alone) selects
  // nothing: the overlay goes back to what it showed before.
  void ButtonUp(int x, int y);

  int state() const { return state_; }
  bool handle_drag() const { return handle_drag_; }
  int start_x() const { return start_x_; }
  int start_y() const { return start_y_; }
  int end_x() const { return end_x_; }
  int end_y() const { return end_y_; }
  // The rubber band while drawing (normalised), empty when none.
  platform::Rect RubberBand() const;
  RectTracker& tracker() { return tracker_; }
  const RectTracker& tracker() const { return tracker_; }

  // The OK button: 64 x 32 centred on the rectangle, shown with the size
  // text once a rectangle exists and no handle is dragged.
  bool ok_visible() const { return ok_visible_; }
  platform::Rect ok_rect() const { return ok_rect_; }
  // The size text's values: x1, y1, x2, y2, width and height.
  const int* size_values() const { return size_; }

  // The corners OK and Esc report: the tracker's, as it holds them.
  void Corners(int* x1, int* y1, int* x2, int* y2) const { tracker_.GetCorners(x1, y1, x2, y2); }

 private:
  void PlaceOkButton(const platform::Rect& r);
  void SetSize(int x1, int y1, int x2, int y2);

  RectTracker tracker_;
  int state_ = kWaiting;
  int previous_state_ = kWaiting;
  bool handle_drag_ = false;
  int start_x_ = 0, start_y_ = 0, end_x_ = kNoPoint, end_y_ = kNoPoint;
  bool ok_visible_ = false;
  platform::Rect ok_rect_;
  int size_[6] = {0, 0, 0, 0, 0, 0};
};
