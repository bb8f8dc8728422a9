#pragma once
// The outline of a callout note: which half of which box edge the tail
// leaves from, the straight-edged callout polygon, the callout with rounded
// corners and the dotted frame drawn around a selected note.
//
// Coordinates are 64-bit so that boxes and tips anywhere in the 32-bit range
// of a project file give exact points without overflow.
#include <cstdint>
#include <vector>

#include "items/text_layout.h"

struct CalloutPoint {
  int64_t x = 0, y = 0;
  bool operator==(const CalloutPoint&) const = default;
};

// A box given by two opposite corners; normalised by the functions below.
struct CalloutBox {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  CalloutBox normalized() const;
};

// The edge half the tail leaves from, clockwise: 1 top edge left half, 2 top
// right, 3 right edge upper half, 4 right lower, 5 bottom edge right half,
// 6 bottom left, 7 left edge lower half, 8 left upper.
int note_tip_zone(const CalloutBox& box, CalloutPoint tip);

// The rectangle callout: 7 points (the polygon closes back to the first);
// none for a zone outside 1..8.
std::vector<CalloutPoint> note_callout_polygon(const CalloutBox& box, CalloutPoint tip, int zone);

// The rounded callout: move, 11 lines and curves (corners rounded 16 pixels
// along each edge by quadratic curves whose control point is the corner) and
// the end element; empty for a zone outside 1..8.
OutlinePath note_rounded_callout_path(const CalloutBox& box, CalloutPoint tip, int zone);

// The dotted frame around a selected note: the rectangle callout of the box
// (view pixels, normalised) grown by 3 pixels, with the tail's base points
// taken of the ungrown size and the second one 6 pixels further along; 8
// points, the last equal to the first.
std::vector<CalloutPoint> note_frame_polygon(const CalloutBox& box, CalloutPoint tip);
