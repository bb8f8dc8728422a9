/*
 * Lets a rectangle be resized by eight handles while its two corners stay stored as they were
 * dragged, in either order. Geometry is worked out on an ordered copy, so HitTest has to translate
 * the handle seen on screen into the stored coordinates behind it. It leaves that result in
 * grab_code_, which Drag follows until EndDrag clears it.
 */
#include "recorder/rect_tracker.h"

#include <algorithm>

void RectTracker::SetCorners(int x1, int y1, int x2, int y2) {
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
}

void RectTracker::GetCorners(int* x1, int* y1, int* x2, int* y2) const {
  *x1 = x1_;
  *y1 = y1_;
  *x2 = x2_;
  *y2 = y2_;
}

platform::Rect RectTracker::Normalised() const {
  return {std::min(x1_, x2_), std::min(y1_, y2_), std::max(x1_, x2_), std::max(y1_, y2_)};
}

platform::Rect RectTracker::Handle(int index) const {
  const platform::Rect r = Normalised();
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Centres the edge handles; on a side shorter than a handle the offset is zero or negative, so
  // the handle sticks out.
  const int mx = r.left + (w - kHandleSize) / 2, my = r.top + (h - kHandleSize) / 2;
  int x = 0, y = 0;
  // Among the corners bit 0 of the index means right and bit 1 means bottom; HitTest relies on
  // this numbering. Then come the middles of the top, bottom, left and right edges.
  switch (index) {
    case 0: x = r.left; y = r.top; break;
    case 1: x = r.right - kHandleSize; y = r.top; break;
    case 2: x = r.left; y = r.bottom - kHandleSize; break;
    case 3: x = r.right - kHandleSize; y = r.bottom - kHandleSize; break;
    case 4: x = mx; y = r.top; break;
    case 5: x = mx; y = r.bottom - kHandleSize; break;
    case 6: x = r.left; y = my; break;
    default: x = r.right - kHandleSize; y = my; break;
  }
  return {x, y, x + kHandleSize, y + kHandleSize};
}

platform::Rect RectTracker::CentreBox() const {
  const platform::Rect r = Normalised();
  const int x = r.left + (r.right - r.left - kCentreWidth) / 2;
  const int y = r.top + (r.bottom - r.top - kCentreHeight) / 2;
  return {x, y, x + kCentreWidth, y + kCentreHeight};
}

bool RectTracker::HitTest(int x, int y) {
  const bool sx = x2_ < x1_, sy = y2_ < y1_;
  // Which stored corner lies under each corner handle, by the swaps.
  auto corner = [&](int plain) {
    // A horizontal swap flips bit 0 and a vertical one bit 1. With x1 = 100, x2 = 20 and y in
    // order, the top left handle 0 becomes code 1, so Drag moves x2_ and y1_.
    int code = plain;
    if (sx) code ^= 1;
    if (sy) code ^= 2;
    return code;
  };
  const int codes[8] = {corner(0), corner(1), corner(2), corner(3),
                        sy ? 5 : 4, sy ? 4 : 5, sx ? 7 : 6, sx ? 6 : 7};
  // Handles are tested before the centre box, so they win where a small rectangle makes them
  // overlap, the lowest index first. Right and bottom edges are outside.
  for (int i = 0; i < 8; ++i) {
    const platform::Rect h = Handle(i);
    if (x >= h.left && x < h.right && y >= h.top && y < h.bottom) {
      grabbed_handle_ = i;
      grab_code_ = codes[i];
      return true;
    }
  }
  const platform::Rect c = CentreBox();
  if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
    // The centre is reported through grab_code_ alone; the return value is true only for a handle.
    grab_code_ = kCentre;
  } else {
    grab_code_ = kNothing;
    grabbed_handle_ = kNothing;
  }
  return false;
}

// The code names stored coordinates, not a side, so a drag may cross the opposite edge and carry
// on without a new hit test.
bool RectTracker::Drag(int x, int y) {
  switch (grab_code_) {
    case 0: x1_ = x; y1_ = y; return true;
    case 1: x2_ = x; y1_ = y; return true;
    case 2: x1_ = x; y2_ = y; return true;
    case 3: x2_ = x; y2_ = y; return true;
    case 4: y1_ = y; return true;
    case 5: y2_ = y; return true;
    case 6: x1_ = x; return true;
    case 7: x2_ = x; return true;
    case kCentre: return true;
    default: return false;
  }
}

bool RectTracker::EndDrag() {
  grab_code_ = kNothing;
  return false;
}

RectTracker::Cursor RectTracker::UpdateCursor(int x, int y) {
  // HitTest overwrites the grab, so it is saved here and put back below; otherwise asking for a
  // cursor would change or end a running drag.
  const int kept_code = grab_code_, kept_handle = grabbed_handle_;
  HitTest(x, y);
  Cursor cursor = Cursor::kCross;
  switch (grab_code_) {
    case 0: case 3: cursor = Cursor::kSizeNwse; break;
    case 1: case 2: cursor = Cursor::kSizeNesw; break;
    case 4: case 5: cursor = Cursor::kSizeNs; break;
    case 6: case 7: cursor = Cursor::kSizeWe; break;
    case kCentre: cursor = Cursor::kMove; break;
    default: break;
  }
  grab_code_ = kept_code;
  grabbed_handle_ = kept_handle;
  return cursor;
}
