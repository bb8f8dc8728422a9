#pragma once
// The time ruler strip above the object rows and the rows' layout, without
// widgets: where a time lies on the scale and which time an x means, the
// ticks and second labels, where the play-head makes the scale scroll, the
// stop-flag and event markers, the flag edits at the play-head, and the
// order and bar geometry of the rows. Times on the scale count from the
// movie start; stop flags and events hold absolute times. Scale arithmetic
// is done in 64 bits so a late time never wraps to the left of the strip.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class vistrel;
class event_object;
class timeline_object;

struct StripRect {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int64_t x, int64_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const StripRect&) const = default;
};

// 12 pixels per 100 ms right of the name column, 6 pixels in.
struct TimeScale {
  static constexpr int kNameColumn = 152;  // where the boundary starts
  static constexpr int kTickSpacing = 12;
  int name_column = kNameColumn;
  int64_t left_ms = 0;  // a multiple of 100, never negative

  // x of a time: name column + 6 + (t - left) * 0.12, truncated toward zero.
  int64_t XOf(int64_t t) const;
  // A click in the scale: left + (x - name column) * 100 / 12 (not snapped).
  int64_t ClickTime(int64_t x) const;
  // Start of a range drag: the 6-pixel offset taken off, rounded down to
  // 100, never negative.
  int64_t RangeStartTime(int64_t x) const;
  // End of a range drag: without the offset, never negative, rounded down.
  int64_t RangeEndTime(int64_t x) const;
  // Where a dragged marker lands: with the offset, not rounded, never negative.
  int64_t DropTime(int64_t x) const;
};

// A play-head time: rounded down to 100, 0 when negative.
int64_t SnapPlayhead(int64_t t);
// A left edge: rounded down to 100, 0 when negative.
int64_t SnapLeftTime(int64_t t);
// The left time the strip scrolls to when the play-head moves to `t` (already
// snapped), or nothing when it stays in view. `usable_right` is the client
// right less the vertical scroll bar's width.
std::optional<int64_t> ScrollForPlayhead(const TimeScale& scale, int64_t t, int usable_right);

struct TimeTick {
  int64_t x = 0;
  bool labelled = false;
  int64_t seconds = 0;  // the label's value when labelled
};
// Ticks from the name column every 12 pixels while x <= right - 16; the
// ones at whole seconds carry a label.
std::vector<TimeTick> LayoutTicks(const TimeScale& scale, int right);

// A marker on the strip: a stop flag (kind 0) or an event (kind 1), with its
// index in its movie list, its x and the rectangle a press hits.
struct MarkerHit {
  enum Kind { kStopFlag = 0, kEvent = 1 };
  int kind = kStopFlag;
  int index = 0;
  int event_kind = 0;  // 1 action list, 2 frame label, for events
  uint32_t time = 0;   // the item's absolute time when laid out
  const event_object* event = nullptr;
  int64_t x = 0;
  StripRect hit;
};
// Stop flags first, then events, each only when name column <= x <= right - 8.
std::vector<MarkerHit> LayoutMarkers(const TimeScale& scale, const vistrel& movie, int top, int right);
// The first marker whose rectangle holds the point.
const MarkerHit* MarkerAt(const std::vector<MarkerHit>& hits, int64_t x, int64_t y);

// Where a press on the strip lands.
enum class StripZone { kTitleButton, kBoundary, kGrip, kMarker, kScale, kMenuButton };
// `title_width` is the measured title text width; `right` the client right.
StripZone ZoneAt(const TimeScale& scale, int64_t playhead, const std::vector<MarkerHit>& hits, int title_width,
                 int right, int64_t x, int64_t y);

// The strip's time-range selection and the Ctrl+click anchor.
struct StripSelection {
  bool exists = false;
  int64_t start = 0, end = 0;  // not ordered
  bool anchor_set = false;
  int64_t anchor = 0;
  // The release of a click or range drag: a range under 2 ms is none; a
  // Ctrl+click without a range sets the anchor, or, with one set, selects
  // anchor ... click. Returns true when the selection changed by the anchor.
  bool FinishClick(bool ctrl, int64_t click_time);
};

// Flag edits. "At the play-head" means within 25 ms of movie start +
// play-head, both bounds included.
bool IsAtPlayhead(const vistrel& movie, int64_t playhead, int64_t absolute);
// Before the first later flag; equal times all kept, the newer after.
void InsertStopFlag(vistrel& movie, uint32_t absolute);
// The first event at the play-head, or null.
event_object* FindEventAtPlayhead(const vistrel& movie, int64_t playhead);
// Removes the first stop flag at the play-head, else the first event there;
// at most one item. True when something went.
bool DeleteFlagAtPlayhead(vistrel& movie, int64_t playhead);
// Empties both lists; true when anything was there.
bool RemoveAllFlags(vistrel& movie);
// Before the first event with a later time, else at the end.
void ReinsertEvent(vistrel& movie, std::unique_ptr<event_object> event);
// Takes the flag or event of a marker out and puts it back at `drop_ms` from
// the movie start. False (and no change) when the list no longer holds the
// item the marker was made for.
bool MoveMarker(vistrel& movie, const MarkerHit& marker, int64_t drop_ms);

// The rows below the strip.
enum TimelineRowKind { kObjectRow = 11, kMouseRow = 12, kGraphicsRow = 13, kSoundRow = 14 };
struct TimelineRowEntry {
  int kind = kObjectRow;
  timeline_object* object = nullptr;
};
// Mouse, the objects of scene 0 last first, Graphics, then the sounds in list
// order (without the click and key sounds and the generated ones). Whether a
// sound's file loads is the caller's test: one that does not gets no row.
std::vector<TimelineRowEntry> OrderRows(const vistrel& movie);
// Tree-line glyph per row: 10 hidden, 11 collapsed head, 12 last, 13 middle,
// 15 expanded head, 16 alone; Mouse and Graphics rows get 0.
std::vector<int> RowGlyphs(const std::vector<TimelineRowEntry>& rows, bool objects_expanded, bool sounds_expanded);

// An object bar on a row at y, start and end counted from the movie start.
struct ObjectBarGeometry {
  StripRect bar;         // drawn
  StripRect move_box;    // a press here moves the bar
  StripRect end_handle;  // a press here moves the end
};
ObjectBarGeometry LayoutObjectBar(const TimeScale& scale, int64_t start, int64_t end, int64_t y);
// A marker of the Graphics or Mouse row at time t: drawn box and hit box.
struct RowMarkerGeometry {
  StripRect box, hit;
};
RowMarkerGeometry LayoutRowMarker(const TimeScale& scale, int64_t t, int64_t y);
