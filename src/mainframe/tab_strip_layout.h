#pragma once
// The arithmetic of the project windows' tab strip: where each tab lies,
// how far the row is scrolled and which of the two scroll buttons work. The
// strip widget (CMdiTabWnd) paints from it. No Qt.
#include <cstddef>
#include <vector>

class TabStripLayout {
 public:
  static constexpr int kTabHeight = 18;
  static constexpr int kLabelRoom = 16;    // a tab is its label's width + 16
  static constexpr int kFirstTabX = 12;    // the first tab starts here (plus the offset)
  static constexpr int kEndRoom = 54;      // kept free after the last tab: the buttons and a margin
  static constexpr int kButtonsWidth = 36; // the two 16-pixel buttons at the right end, 2 apart
  static constexpr int kScrollStep = 30;

  // Tab widths in order of addition.
  std::vector<int> widths;
  int offset = 0;  // <= 0, added to the first tab's place
  bool left_disabled = true;
  bool right_disabled = true;

  int Total() const;
  // Left edge of tab i.
  int TabLeft(size_t i) const;
  // After every change of the tabs or of the width.
  void Layout(int client_width);
  void ScrollLeft(int client_width);
  void ScrollRight(int client_width);
};

// The width of the status bar's tab pane for a bar cx pixels wide: all but
// 320 pixels from 561 on, else at most 240.
int StatusBarTabWidth(int cx);
