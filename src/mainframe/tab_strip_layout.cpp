/*
 * Computes tab positions and scrolling for a row that may be wider than its strip. Both scroll
 * methods move the offset and then call Layout, which sets the button states and resets the offset
 * once everything fits.
 */
#include "mainframe/tab_strip_layout.h"

#include <algorithm>
#include <numeric>

int TabStripLayout::Total() const { return std::accumulate(widths.begin(), widths.end(), 0); }

int TabStripLayout::TabLeft(size_t i) const {
  int x = offset + kFirstTabX;
  for (size_t k = 0; k < i && k < widths.size(); ++k) x += widths[k];
  return x;
}

void TabStripLayout::Layout(int client_width) {
  const int total = Total();
  if (client_width < total + kEndRoom) {
    left_disabled = offset == 0;
    right_disabled = client_width >= offset + total + kEndRoom;
  } else {
    offset = 0;
    left_disabled = right_disabled = true;
  }
}

void TabStripLayout::ScrollLeft(int client_width) {
  // From -54 one step gives -24 and the next stops at 0.
  offset = offset >= -kScrollStep ? 0 : offset + kScrollStep;
  Layout(client_width);
}

void TabStripLayout::ScrollRight(int client_width) {
  const int total = Total();
  // With tabs of 200 in a client width of 200 the overflow is 54, so the offset becomes -30; then
  // 24 is left, and it ends at -54.
  const int overflow = offset + total + kEndRoom - client_width;
  // The last tab then ends kEndRoom pixels before the right edge.
  offset = overflow > kScrollStep ? offset - kScrollStep : std::min(0, client_width - total - kEndRoom);
  Layout(client_width);
}

// 561 is the first width at which cx - 320 exceeds 240, so the pane never shrinks as the bar
// grows.
int StatusBarTabWidth(int cx) { return cx >= 561 ? cx - 320 : std::min(cx, 240); }
