#pragma once
// The main frame's own arithmetic, kept apart from its widgets: zoom steps,
// colour words of the tool bar's colour buttons, align and distribute,
// moving the play-head to the next or previous marker, moving objects to a
// frame, and frames hidden on the timeline.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class timeline_object;
class vistrel;
class rect_item;

// Zoom in / out from the current percentage.
int ZoomInStep(int zoom);
int ZoomOutStep(int zoom);

// A colour button's colour (COLORREF 0x00BBGGRR) that stands for "no colour".
inline constexpr uint32_t kAutomaticColour = 0x030201;  // RGB(1, 2, 3)
// The colour word of a button: 0 for the automatic colour, else the colour
// shifted up a byte with the transparency (255 opaque) below it.
uint32_t ColourWordFromButton(uint32_t colorref, uint8_t alpha);
struct ButtonColour {
  uint32_t colorref = 0;
  uint8_t alpha = 255;
  bool operator==(const ButtonColour&) const = default;
};
ButtonColour ButtonColourFromWord(uint32_t word);

// An object's page rectangle, not normalised.
struct PageRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const PageRect&) const = default;
};
// The reference of align and size: the single selected object when it is in
// the multi-selection, else the first of the multi-selection.
template <class T>
size_t AlignReference(const T* selected, const std::vector<T*>& multi) {
  for (size_t i = 0; i < multi.size(); ++i)
    if (multi[i] == selected) return i;
  return 0;
}
// Aligns, distributes or sizes the rectangles (commands 32826 to 32836)
// against rects[ref]. False when nothing changes (an empty list, an unknown
// command, distributing fewer than three).
bool AlignRects(int command, std::vector<PageRect>& rects, size_t ref);
// The same on objects' page rectangles.
bool AlignObjects(int command, const std::vector<timeline_object*>& objects, size_t ref);

// The play-head (from the movie start) of the next / previous marker: stop
// flags and events later (earlier) than start + playhead; without one the
// movie end (start).
uint32_t NextMarkerTime(const std::list<uint32_t>& stop_flags, const std::vector<uint32_t>& event_times,
                        uint32_t start, uint32_t end, uint32_t playhead);
uint32_t PrevMarkerTime(const std::list<uint32_t>& stop_flags, const std::vector<uint32_t>& event_times,
                        uint32_t start, uint32_t end, uint32_t playhead);
std::vector<uint32_t> MovieEventTimes(const vistrel& movie);

// Moves the objects to start at movie start + offset with the duration;
// the offset is held to the movie's length. Returns the offset used.
uint32_t MoveObjectsToOffset(const std::vector<timeline_object*>& objects, const vistrel& movie, uint32_t offset,
                             uint32_t duration);

// Frames hidden on the timeline: hides a frame's changes when nothing is
// saved, shows them again when something is; true when it changed.
bool HideFrameChanges(rect_item& frame);
bool ShowFrameChanges(rect_item& frame);
// Shows every frame of the movie again.
void ShowAllFrames(vistrel& movie);

// The flags of the program's message box: the warning icon unless the
// information icon is asked for (any other icon shows as a warning).
unsigned MessageBoxFlags(unsigned flags);
// A help address as a language file may give it: kept when it is an http,
// https or mailto address, else the built-in one.
std::string SafeBrowserAddress(const std::string& candidate, const std::string& fallback);
