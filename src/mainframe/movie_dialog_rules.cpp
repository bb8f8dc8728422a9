/*
 * These functions work out numbers and texts for the movie dialogs and keep no state of their own.
 * Canvas changes go from ApplyCanvasChange through GrowCanvas and are stored only after a test
 * against the capture rectangle, while CanvasArrow gives the matching pictures. ScaleEdits
 * recomputes its fields from a fixed current size, which Reset has to set first. Products are
 * formed in 64 bits or floating point and clamped before they become int again.
 */
#include "mainframe/movie_dialog_rules.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "movie/vistrel.h"

namespace {

// Arrow pictures by anchor (rows) and cell (columns), for growth.
constexpr int kArrows[9][9] = {
    {9, 4, 9, 6, 7, 9, 9, 9, 9}, {3, 9, 4, 5, 6, 7, 9, 9, 9}, {9, 3, 9, 9, 5, 6, 9, 9, 9},
    {1, 2, 9, 9, 4, 9, 6, 7, 9}, {0, 1, 2, 3, 9, 4, 5, 6, 7}, {9, 0, 1, 9, 3, 9, 9, 5, 6},
    {9, 9, 9, 1, 2, 9, 9, 4, 9}, {9, 9, 9, 0, 1, 2, 3, 9, 4}, {9, 9, 9, 9, 0, 1, 9, 3, 9},
};

// The numbering makes opposite directions add up to 7: left 3 and right 4, up-left 0 and
// down-right 7.
int Opposite(int arrow) { return arrow == kNoArrow ? kNoArrow : 7 - arrow; }

int Clamp64(long long v, int lo, int hi) { return static_cast<int>(std::clamp<long long>(v, lo, hi)); }

// What the edits of "Movie Size" hold.
constexpr int kMaxEdit = 999999;

}  // namespace

int CanvasArrow(int anchor, int cell, int dw, int dh) {
  if (anchor < 0 || anchor > 8 || cell < 0 || cell > 8) return kNoArrow;
  const int arrow = kArrows[anchor][cell];
  if (arrow == kNoArrow) return kNoArrow;
  const bool width_shrinks = dw < 0, height_shrinks = dh < 0;
  if (width_shrinks && height_shrinks) return Opposite(arrow);
  if (width_shrinks == height_shrinks) return arrow;
  // Here one side shrinks and the other does not, so a corner has no single direction. With dw =
  // -10 and dh = 0 the left and right arrows turn round, and up and down keep theirs.
  if (arrow == 0 || arrow == 2 || arrow == 5 || arrow == 7) return kNoArrow;
  const bool horizontal = arrow == 3 || arrow == 4;
  if ((horizontal && width_shrinks) || (!horizontal && height_shrinks)) return Opposite(arrow);
  return arrow;
}

platform::Rect GrowCanvas(const platform::Rect& c, int anchor, int dw, int dh) {
  platform::Rect r = c;
  const int col = anchor % 3, row = anchor / 3;
  // Division rounds towards zero and the far side takes the rest, so both parts add up to the
  // change: 5 splits into 2 and 3, -5 into -2 and -3.
  const int half_w = dw / 2, half_h = dh / 2;
  switch (col) {
    case 0: r.right += dw; break;
    case 1: r.left -= half_w, r.right += dw - half_w; break;
    default: r.left -= dw; break;
  }
  switch (row) {
    case 0: r.bottom += dh; break;
    case 1: r.top -= half_h, r.bottom += dh - half_h; break;
    default: r.top -= dh; break;
  }
  return r;
}

void ContainCaptureArea(vistrel& m) {
  m.canvas_rect.left = std::min(m.canvas_rect.left, m.capture_rect.left);
  m.canvas_rect.top = std::min(m.canvas_rect.top, m.capture_rect.top);
  m.canvas_rect.right = std::max(m.canvas_rect.right, m.capture_rect.right);
  m.canvas_rect.bottom = std::max(m.canvas_rect.bottom, m.capture_rect.bottom);
}

bool ApplyCanvasChange(vistrel& m, int anchor, int dw, int dh) {
  if (dw == 0 && dh == 0) return false;
  const platform::Rect r = GrowCanvas(m.canvas_rect, anchor, dw, dh);
  const platform::Rect& cap = m.capture_rect;
  // The test uses a copy, so a refused change leaves the movie's canvas as it was.
  if (r.left > cap.left || r.top > cap.top || r.right < cap.right || r.bottom < cap.bottom) return false;
  m.canvas_rect = r;
  ContainCaptureArea(m);
  return true;
}

std::string ChangeText(int change) { return (change >= 0 ? "+" : "") + std::to_string(change); }

void ScaleEdits::Reset(int w, int h) {
  current_width = width = w;
  current_height = height = h;
  width_percent = height_percent = 100;
}

// From 640 x 480, typing 320 gives 50 percent and, when constrained, a height of 240. Fractions
// are dropped. The percentage is copied to the other side, not derived from its rounded pixels.
void ScaleEdits::WidthTyped(int w) {
  width = w;
  if (current_width <= 0) return;
  width_percent = Clamp64(static_cast<long long>(w) * 100 / current_width, INT_MIN, kMaxEdit);
  if (!constrain) return;
  height = Clamp64(static_cast<long long>(w) * current_height / current_width, INT_MIN, kMaxEdit);
  height_percent = width_percent;
}

void ScaleEdits::HeightTyped(int h) {
  height = h;
  if (current_height <= 0) return;
  height_percent = Clamp64(static_cast<long long>(h) * 100 / current_height, INT_MIN, kMaxEdit);
  if (!constrain) return;
  width = Clamp64(static_cast<long long>(h) * current_width / current_height, INT_MIN, kMaxEdit);
  width_percent = height_percent;
}

// A percentage applies to the current size, not to the last typed one, so repeated typing does not
// accumulate.
void ScaleEdits::WidthPercentTyped(int p) {
  width_percent = p;
  width = Clamp64(static_cast<long long>(p) * current_width / 100, INT_MIN, kMaxEdit);
  if (!constrain) return;
  height = Clamp64(static_cast<long long>(static_cast<double>(current_height) * p * 0.01), INT_MIN, kMaxEdit);
  height_percent = p;
}

void ScaleEdits::HeightPercentTyped(int p) {
  height_percent = p;
  height = Clamp64(static_cast<long long>(p) * current_height / 100, INT_MIN, kMaxEdit);
  if (!constrain) return;
  width = Clamp64(static_cast<long long>(static_cast<double>(current_width) * p * 0.01), INT_MIN, kMaxEdit);
  width_percent = p;
}

bool MovieSizeAccepted(int w, int h) {
  return w >= kMinMovieSide && w <= kMaxMovieSide && h >= kMinMovieSide && h <= kMaxMovieSide;
}

int AtoiLike(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    // Holding the value one above INT_MAX keeps long digit strings from overflowing, and its
    // negative is exactly INT_MIN.
    if (v > INT_MAX) v = static_cast<long long>(INT_MAX) + 1;
  }
  return Clamp64(negative ? -v : v, INT_MIN, INT_MAX);
}

std::string SplitPathText(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The comparison comes first because an unsigned difference below zero would wrap to a huge time.
uint32_t StartAtEnd(uint32_t length, uint32_t duration) { return length > duration ? length - duration : 0; }

uint32_t DurationToEnd(uint32_t length, uint32_t start) {
  return std::max<uint32_t>(100, length > start ? length - start : 0);
}

// The distance has no sign: a label at 300 with a start of 1000 gives 700.
uint32_t DurationToLabel(uint32_t label, uint32_t start) { return label > start ? label - start : start - label; }
