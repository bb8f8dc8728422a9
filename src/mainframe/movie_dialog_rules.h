#pragma once
// The arithmetic of the movie-operation dialogs ("Canvas Size", "Movie
// Size", "Split movie from current position", "Moving to a frame"),
// without widgets.
#include <cstdint>
#include <string>

#include "platform/rect.h"

class vistrel;

// --- the 3 x 3 grid of "Canvas Size" and "Merge movie"
// Arrow pictures: 0 up-left, 1 up, 2 up-right, 3 left, 4 right, 5 down-left,
// 6 down, 7 down-right; kNoArrow none.
inline constexpr int kNoArrow = 9;
// The arrow the cell shows for the anchor and the two changes: pointing
// away from the anchor where the canvas grows, towards it where it shrinks;
// with one change growing and the other shrinking the diagonals are left
// out. Zero counts as growth.
int CanvasArrow(int anchor, int cell, int width_change, int height_change);

// The canvas after growing by (dw, dh) around the anchor cell; an odd
// change puts its extra pixel on the right or bottom side.
platform::Rect GrowCanvas(const platform::Rect& canvas, int anchor, int dw, int dh);
// Makes the movie's canvas contain its capture rectangle.
void ContainCaptureArea(vistrel& movie);
// OK of "Canvas Size": the new canvas is kept only when it still holds the
// capture rectangle; true when the canvas changed.
bool ApplyCanvasChange(vistrel& movie, int anchor, int dw, int dh);
// "+%d" for zero and more, "%d" below.
std::string ChangeText(int change);

// --- "Movie Size": the four edits and what typing into one does to the
// others. With a current size of 0 nothing follows; results are clamped to
// what the edits hold.
struct ScaleEdits {
  int current_width = 0, current_height = 0;
  int width = 0, height = 0, width_percent = 100, height_percent = 100;
  bool constrain = true;
  void Reset(int w, int h);
  void WidthTyped(int w);
  void HeightTyped(int h);
  void WidthPercentTyped(int p);
  void HeightPercentTyped(int p);
};
inline constexpr int kMinMovieSide = 2, kMaxMovieSide = 4096;
bool MovieSizeAccepted(int width, int height);

// The leading number of a text, as the standard atoi reads it ("12ab" 12,
// "" 0); clamped to the int range.
int AtoiLike(const std::string& text);

// --- "Split movie from current position": the path shown for a folder and
// a typed name.
std::string SplitPathText(const std::string& folder, const std::string& name);

// --- "Moving to a frame"
// "To the end": the start that ends the object with the movie.
uint32_t StartAtEnd(uint32_t movie_length, uint32_t duration);
// "Over all frames": from the start to the movie end, at least 100 ms.
uint32_t DurationToEnd(uint32_t movie_length, uint32_t start);
// A label chosen for the duration: the distance from the start.
uint32_t DurationToLabel(uint32_t label_offset, uint32_t start);
