#pragma once
// What a ruler beside the editing view draws: a full line and a number
// every 100 pixels, a tick every 10 and a longer one at each 50, in view
// pixels counted from the scroll origin. Positions are the ruler's own
// client pixels along its axis. No Qt.
#include <vector>

struct RulerMark {
  int pos = 0;         // along the ruler
  int from = 0, to = 0;  // across it
};
struct RulerNumber {
  int value = 0;
  int pos = 0;  // where the line it belongs to lies
};
struct RulerLayout {
  std::vector<RulerMark> lines;  // full width, one per hundred
  std::vector<RulerMark> ticks;
  std::vector<RulerNumber> numbers;
};

// `origin` is the scroll origin along the axis, `length` the ruler's
// length along it and `thickness` across it. A horizontal ruler lays out
// from one hundred before the origin's hundred to one after the end's; a
// vertical one likewise, ending at the hundred after the end's.
RulerLayout LayoutRuler(bool horizontal, int origin, int length, int thickness);
