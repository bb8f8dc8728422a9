#pragma once
// The rectangle tracker of the area-selection overlay: two corners that are
// not kept normalised, eight handles to drag them by, and the grab code that
// says which stored coordinates lie under the handle taken. Drawing is the
// overlay's; this is the arithmetic.
#include "platform/rect.h"

class RectTracker {
 public:
  // Grab codes: 0 corner (x1,y1), 1 (x2,y1), 2 (x1,y2), 3 (x2,y2), 4 edge y1,
  // 5 edge y2, 6 edge x1, 7 edge x2, 8 nothing, 10 over the centre box.
  static constexpr int kNothing = 8, kCentre = 10;
  static constexpr int kHandleSize = 6;
  static constexpr int kCentreWidth = 64, kCentreHeight = 32;

  enum class Cursor { kCross, kSizeNwse, kSizeNesw, kSizeNs, kSizeWe, kMove };

  void SetCorners(int x1, int y1, int x2, int y2);
  void GetCorners(int* x1, int* y1, int* x2, int* y2) const;
  // The corners normalised (left < right, top < bottom where they differ).
  platform::Rect Normalised() const;
  // The eight handle squares in the order top left, top right, bottom left,
  // bottom right, top, bottom, left, right.
  platform::Rect Handle(int index) const;
  // The 64 x 32 box centred in the rectangle (it overhangs a narrower one).
  platform::Rect CentreBox() const;

  // True when a handle was hit; sets the grab code and the grabbed handle.
  bool HitTest(int x, int y);
  // Moves the coordinates the grab code names; true when the overlay should
  // repaint.
  bool Drag(int x, int y);
  bool EndDrag();
  // The cursor for the point; the grab code is left as it was.
  Cursor UpdateCursor(int x, int y);

  int grab_code() const { return grab_code_; }
  int grabbed_handle() const { return grabbed_handle_; }

 private:
  int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  int grab_code_ = kNothing;
  int grabbed_handle_ = kNothing;
};
