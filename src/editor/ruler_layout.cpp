/*
 * Walks the hundreds from before the scroll origin to past the ruler's end, adding a line, a
 * number and ten ticks for each.
 */
#include "editor/ruler_layout.h"

RulerLayout LayoutRuler(bool horizontal, int origin, int length, int thickness) {
  RulerLayout out;
  // Integer divisions truncate toward zero, as the ruler has always counted.
  const int first = (origin / 100) * 100 - 100;
  const int last = horizontal ? ((origin + length) / 100) * 100 + 100 : ((origin + length) / 100 + 1) * 100;
  // Origin 250 and length 300 run from 100 to 600.
  for (int p = first; p <= last; p += 100) {
    out.lines.push_back({p - origin, 0, thickness});
    out.numbers.push_back({p, p - origin});
    for (int k = 0; k < 100; k += 10)
      out.ticks.push_back({p + k - origin, k == 50 ? thickness / 2 : thickness * 3 / 4, thickness});
  }
  return out;
}
