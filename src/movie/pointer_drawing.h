#pragma once
// The recorded mouse pointer drawn into a picture: one routine for the
// editing view and the exports, so the pointer looks the same everywhere.
//
// The pointer set's picture (when the movie uses one, hot spot 17, 6), or
// the cursor's own replacement picture, is blended over the picture by its
// alpha (premultiplied colours); a plain cursor keeps the screen where its
// mask is white and takes its colour elsewhere, and the I-beam inverts what
// it covers. With the movie's shadow switch the cursor's shadow is blended
// three times, 3, 2 and 1 pixels down and right, first.
#include <cstdint>

#include "platform/rect.h"

class vistrel;
struct track_point;
struct track_record;

// A picture of 3 (blue, green, red) or 4 (blue, green, red, x) bytes a
// pixel; `top` is its top row and `stride` the bytes from a row to the one
// below (negative for a bottom-up picture).
struct PointerTarget {
  uint8_t* top = nullptr;
  int stride = 0;
  int width = 0, height = 0;
  int bytes = 3;
};

// Where and how large the pointer of a point is drawn (target pixels,
// right and bottom exclusive, the shadow included); empty when none is.
// The hot spot sits at page point (x, y); page points map to the target as
// origin + p * zoom / 100, and the pointer picture is scaled likewise.
platform::Rect recorded_pointer_rect(const vistrel& movie, const track_record& track, const track_point& point, int x,
                                     int y, int origin_x, int origin_y, double zoom);
// Draws it, clipped to the target; returns the rectangle drawn.
platform::Rect draw_recorded_pointer(const PointerTarget& target, const vistrel& movie, const track_record& track,
                                     const track_point& point, int x, int y, int origin_x, int origin_y,
                                     double zoom);
