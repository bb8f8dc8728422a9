/*
 * Turns button presses and pointer moves into a selected rectangle, either drawn anew as a rubber
 * band or reshaped by a handle of tracker_. Begin resets the state; then ButtonDown picks one of
 * the two ways, MouseMove follows it and ButtonUp settles the rectangle and places the OK button.
 */
#include "recorder/area_selection.h"

#include <cstdlib>

AreaSelection::AreaSelection(int screen_width, int screen_height) {
  tracker_.SetCorners(0, 0, screen_width, screen_height);
}

void AreaSelection::Begin() {
  ok_visible_ = false;
  state_ = kWaiting;
  handle_drag_ = false;
}

void AreaSelection::ButtonDown(int x, int y) {
  // Handles belong to a rectangle the user can see.
  if (state_ == kHaveRect && tracker_.HitTest(x, y) && tracker_.grab_code() != RectTracker::kCentre) {
    handle_drag_ = true;
    ok_visible_ = false;
    return;
  }
  tracker_.EndDrag();
  // Kept so that a click without a move can return to the earlier rectangle.
  previous_state_ = state_;
  start_x_ = x;
  start_y_ = y;
  end_x_ = kNoPoint;
  end_y_ = kNoPoint;
  state_ = kDrawing;
}

bool AreaSelection::MouseMove(int x, int y) {
  bool changed = false;
  if (tracker_.Drag(x, y) && handle_drag_) {
    int x1, y1, x2, y2;
    tracker_.GetCorners(&x1, &y1, &x2, &y2);
    SetSize(x1, y1, x2, y2);
    changed = true;
  }
  if (state_ == kDrawing) {
    end_x_ = x;
    end_y_ = y;
    SetSize(start_x_, start_y_, end_x_, end_y_);
    changed = true;
  }
  return changed;
}

void AreaSelection::ButtonUp(int x, int y) {
  (void)x;
  (void)y;
  if (state_ == kDrawing) {
    if (end_x_ == kNoPoint && end_y_ == kNoPoint) {
      // A click alone: nothing was dragged, so nothing is selected.
      state_ = previous_state_;
      if (state_ == kHaveRect) PlaceOkButton(tracker_.Normalised());
    } else {
      // Must be read before state_ changes: RubberBand gives an empty rectangle outside kDrawing.
      const platform::Rect r = RubberBand();
      state_ = kHaveRect;
      tracker_.SetCorners(r.left, r.top, r.right, r.bottom);
      SetSize(r.left, r.top, r.right, r.bottom);
      PlaceOkButton(r);
    }
  }
  if (handle_drag_) {
    PlaceOkButton(tracker_.Normalised());
    handle_drag_ = false;
  }
  tracker_.EndDrag();
}

platform::Rect AreaSelection::RubberBand() const {
  if (state_ != kDrawing || end_x_ == kNoPoint) return {};
  return platform::Rect{start_x_, start_y_, end_x_, end_y_}.normalized();
}

void AreaSelection::PlaceOkButton(const platform::Rect& r) {
  // Centres a 64 x 32 button: for 100,50 to 300,200 it starts at 168,109. In a smaller rectangle
  // it sticks out on both sides.
  const int left = r.left + (r.width() - 64) / 2, top = r.top + (r.height() - 32) / 2;
  ok_rect_ = {left, top, left + 64, top + 32};
  ok_visible_ = true;
}

void AreaSelection::SetSize(int x1, int y1, int x2, int y2) {
  size_[0] = x1;
  size_[1] = y1;
  size_[2] = x2;
  size_[3] = y2;
  // Corners may come in either order while drawing, hence the absolute values.
  size_[4] = std::abs(x2 - x1);
  size_[5] = std::abs(y2 - y1);
}
