/*
 * Maps movie times to strip pixels and back, lays out ticks, markers and rows with that mapping,
 * and edits the movie's stop flags and events. LayoutMarkers notes each visible marker's list
 * index and time; ZoneAt and MarkerAt test presses against those rectangles, and MoveMarker uses
 * the notes to find the item again. The hits are therefore a snapshot that an edit of the lists
 * can outdate. Both insert functions put an item before the first later one, so lists in time
 * order stay so.
 */
#include "editor/time_strip.h"

#include <algorithm>
#include <iterator>

#include "items/event_object.h"
#include "items/sound_object.h"
#include "items/timeline_object.h"
#include "movie/vistrel.h"

namespace {
constexpr int64_t kFlagTolerance = 25;

// The remainder keeps the sign of t, so -150 gives -100, not -200; the callers turn negative times
// into 0.
int64_t FloorTo100(int64_t t) { return t - t % 100; }
}  // namespace

// (name column + 6) + (t - left) * 12 / 100 with the whole sum truncated:
// in hundredths of a pixel, so no floating rounding enters.
int64_t TimeScale::XOf(int64_t t) const {
  // With the column at 152 and left 0, time 100 lies at (15800 + 1200) / 100 = 170.
  return ((static_cast<int64_t>(name_column) + 6) * 100 + (t - left_ms) * kTickSpacing) / 100;
}

// XOf's 6-pixel inset is not taken off: x 164, where LayoutTicks puts the tick for 100, gives 100,
// although XOf(100) is 170.
int64_t TimeScale::ClickTime(int64_t x) const { return left_ms + (x - name_column) * 100 / kTickSpacing; }

// (x - name column - offset) * 100 / 12 + left with the sum truncated toward
// zero, in twelfths so a pixel on a tick gives the tick's exact time.
static int64_t TimeOfX(const TimeScale& s, int64_t x, int offset) {
  return ((x - s.name_column - offset) * 100 + s.left_ms * TimeScale::kTickSpacing) / TimeScale::kTickSpacing;
}

int64_t TimeScale::RangeStartTime(int64_t x) const { return std::max<int64_t>(FloorTo100(TimeOfX(*this, x, 6)), 0); }

int64_t TimeScale::RangeEndTime(int64_t x) const {
  // Without the offset the end runs ahead of the start: at x 164 and left 0 the end is 100, while
  // RangeStartTime gets 50 and rounds it to 0.
  const int64_t t = TimeOfX(*this, x, 0);
  return t < 0 ? 0 : FloorTo100(t);
}

int64_t TimeScale::DropTime(int64_t x) const { return std::max<int64_t>(0, TimeOfX(*this, x, 6)); }

int64_t SnapPlayhead(int64_t t) { return std::max<int64_t>(0, FloorTo100(t)); }
int64_t SnapLeftTime(int64_t t) { return t < 0 ? 0 : FloorTo100(t); }

std::optional<int64_t> ScrollForPlayhead(const TimeScale& scale, int64_t t, int usable_right) {
  const int64_t x = scale.XOf(t);
  // Less than 32 pixels of room on the right makes the play-head's time the new left edge.
  if (usable_right < x + 32) return SnapLeftTime(t);
  // Going back, the left edge is set one visible width before t: usable_right 752 is 600 pixels or
  // 5000 ms, so t 8000 gives 3000, and t 2000 gives 0.
  if (x <= scale.name_column)
    return SnapLeftTime(t + (static_cast<int64_t>(scale.name_column) - usable_right) * 100 / TimeScale::kTickSpacing);
  return std::nullopt;
}

std::vector<TimeTick> LayoutTicks(const TimeScale& scale, int right) {
  std::vector<TimeTick> ticks;
  const int64_t hundreds = scale.left_ms / 100;
  const int64_t phase = hundreds % 10;
  // Index of the first tick on a whole second: left 300 gives phase 3 and first 7, and tick 7 is
  // labelled (3 + 7) / 10 = 1.
  const int64_t first = phase == 0 ? 0 : 10 - phase;
  // The break is the only way out; a strip too narrow for the first tick gives an empty list.
  for (int64_t k = 0;; ++k) {
    const int64_t x = scale.name_column + TimeScale::kTickSpacing * k;
    if (x > right - 16) break;
    TimeTick tick;
    tick.x = x;
    tick.labelled = k % 10 == first;
    if (tick.labelled) tick.seconds = (hundreds + k) / 10;
    ticks.push_back(tick);
  }
  return ticks;
}

std::vector<MarkerHit> LayoutMarkers(const TimeScale& scale, const vistrel& movie, int top, int right) {
  std::vector<MarkerHit> hits;
  auto inside = [&](int64_t x) { return x >= scale.name_column && x <= right - 8; };
  int index = 0;
  for (uint32_t flag : movie.stop_flags) {
    const int64_t x = scale.XOf(static_cast<int64_t>(flag) - movie.start_ms);
    if (inside(x)) {
      MarkerHit h;
      h.kind = MarkerHit::kStopFlag;
      h.index = index;
      h.time = flag;
      h.x = x;
      h.hit = {x - 3, top + 5, x + 3, top + 11};
      hits.push_back(h);
    }
    // Flags out of view count too, so index stays the position in movie.stop_flags that MoveMarker
    // looks up.
    ++index;
  }
  index = 0;
  for (const auto& e : movie.events) {
    const int64_t x = scale.XOf(static_cast<int64_t>(e->time_ms) - movie.start_ms);
    if (inside(x)) {
      MarkerHit h;
      h.kind = MarkerHit::kEvent;
      h.index = index;
      h.event_kind = e->kind;
      h.time = e->time_ms;
      // Borrowed from the movie's list, so it must not be followed once the event has been
      // deleted.
      h.event = e.get();
      h.x = x;
      // Frame labels share the stop flags' height and other events sit lower. Where a label
      // overlaps a flag, MarkerAt finds the flag, which comes first in the list.
      h.hit = e->kind == EVENT_FRAME_LABEL ? StripRect{x - 2, top + 5, x + 3, top + 10}
                                           : StripRect{x - 3, top + 13, x + 3, top + 18};
      hits.push_back(h);
    }
    ++index;
  }
  return hits;
}

// The result points into `hits` and lasts only as long as that vector is unchanged.
const MarkerHit* MarkerAt(const std::vector<MarkerHit>& hits, int64_t x, int64_t y) {
  for (const MarkerHit& h : hits)
    if (h.hit.Contains(x, y)) return &h;
  return nullptr;
}

StripZone ZoneAt(const TimeScale& scale, int64_t playhead, const std::vector<MarkerHit>& hits, int title_width,
                 int right, int64_t x, int64_t y) {
  // The order of the tests decides where zones overlap: the boundary wins over the grip, and the
  // grip over a marker. Only the marker test looks at y.
  if (x > scale.name_column - 4 && x < scale.name_column + 4) return StripZone::kBoundary;
  // Play-head 1000 at left 0 gives 272, so x 273 to 283 hit the grip, centred on XOf(1000) = 278.
  const int64_t grip = scale.name_column + (playhead - scale.left_ms) * TimeScale::kTickSpacing / 100;
  if (x > grip && x < grip + 12) return StripZone::kGrip;
  if (MarkerAt(hits, x, y)) return StripZone::kMarker;
  if (x > 0 && x < title_width + 16) return StripZone::kTitleButton;
  if (x >= right - 16) return StripZone::kMenuButton;
  return StripZone::kScale;
}

bool StripSelection::FinishClick(bool ctrl, int64_t click_time) {
  if (exists && std::llabs(end - start) < 2) exists = false;
  // A real range or a plain click drops a waiting anchor, so the two clicks of a pair must follow
  // each other directly.
  if (exists || !ctrl) {
    anchor_set = false;
    return false;
  }
  if (!anchor_set) {
    anchor_set = true;
    anchor = click_time;
    return false;
  }
  start = anchor;
  end = click_time;
  anchor_set = false;
  // A second click less than 2 ms from the anchor leaves no range, yet the call still returns
  // true.
  exists = std::llabs(end - start) >= 2;
  return true;
}

bool IsAtPlayhead(const vistrel& movie, int64_t playhead, int64_t absolute) {
  const int64_t at = static_cast<int64_t>(movie.start_ms) + playhead;
  return absolute >= at - kFlagTolerance && absolute <= at + kFlagTolerance;
}

void InsertStopFlag(vistrel& movie, uint32_t absolute) {
  auto it = std::find_if(movie.stop_flags.begin(), movie.stop_flags.end(), [&](uint32_t f) { return f > absolute; });
  movie.stop_flags.insert(it, absolute);
}

event_object* FindEventAtPlayhead(const vistrel& movie, int64_t playhead) {
  for (const auto& e : movie.events)
    if (IsAtPlayhead(movie, playhead, e->time_ms)) return e.get();
  return nullptr;
}

bool DeleteFlagAtPlayhead(vistrel& movie, int64_t playhead) {
  for (auto it = movie.stop_flags.begin(); it != movie.stop_flags.end(); ++it)
    if (IsAtPlayhead(movie, playhead, *it)) {
      movie.stop_flags.erase(it);
      return true;
    }
  for (auto it = movie.events.begin(); it != movie.events.end(); ++it)
    if (IsAtPlayhead(movie, playhead, (*it)->time_ms)) {
      movie.events.erase(it);
      return true;
    }
  return false;
}

bool RemoveAllFlags(vistrel& movie) {
  // Must be read before the lists are cleared.
  const bool any = !movie.stop_flags.empty() || !movie.events.empty();
  movie.stop_flags.clear();
  movie.events.clear();
  return any;
}

void ReinsertEvent(vistrel& movie, std::unique_ptr<event_object> event) {
  if (!event) return;
  const uint32_t t = event->time_ms;
  auto it = std::find_if(movie.events.begin(), movie.events.end(), [&](const auto& e) { return e->time_ms > t; });
  movie.events.insert(it, std::move(event));
}

bool MoveMarker(vistrel& movie, const MarkerHit& marker, int64_t drop_ms) {
  const int64_t absolute64 = static_cast<int64_t>(movie.start_ms) + std::max<int64_t>(0, drop_ms);
  // Capped in 64 bits first, so a very late drop stays at the largest time instead of wrapping to
  // an early one.
  const uint32_t absolute = static_cast<uint32_t>(std::min<int64_t>(absolute64, UINT32_MAX));
  if (marker.kind == MarkerHit::kStopFlag) {
    if (marker.index < 0 || static_cast<size_t>(marker.index) >= movie.stop_flags.size()) return false;
    auto it = std::next(movie.stop_flags.begin(), marker.index);
    if (*it != marker.time) return false;
    movie.stop_flags.erase(it);
    InsertStopFlag(movie, absolute);
    return true;
  }
  if (marker.index < 0 || static_cast<size_t>(marker.index) >= movie.events.size()) return false;
  auto it = std::next(movie.events.begin(), marker.index);
  // Both the pointer and the time must match, so an index that now names another event, or one
  // whose time has changed, is refused before anything is altered.
  if (it->get() != marker.event || (*it)->time_ms != marker.time) return false;
  // Ownership is taken before the erase, which would otherwise destroy the event. The new time
  // must be set before ReinsertEvent, which picks the place by it.
  std::unique_ptr<event_object> e = std::move(*it);
  movie.events.erase(it);
  e->time_ms = absolute;
  ReinsertEvent(movie, std::move(e));
  return true;
}

std::vector<TimelineRowEntry> OrderRows(const vistrel& movie) {
  std::vector<TimelineRowEntry> objects, sounds;
  for (const auto& o : movie.objects.objects()) {
    // This leaves out sounds of other scenes as well as objects.
    if (o->scene != 0) continue;
    if (o->type() == OBJ_SOUND) {
      const auto* s = static_cast<const sound_object*>(o.get());
      if (s->sound_kind == SOUND_CLICK || s->sound_kind == SOUND_KEY || s->generated) continue;
      sounds.push_back({kSoundRow, o.get()});
    } else {
      objects.push_back({kObjectRow, o.get()});
    }
  }
  std::vector<TimelineRowEntry> rows;
  rows.push_back({kMouseRow, nullptr});
  // Objects A, B and a sound S come out as Mouse, B, A, Graphics, S.
  rows.insert(rows.end(), objects.rbegin(), objects.rend());
  rows.push_back({kGraphicsRow, nullptr});
  rows.insert(rows.end(), sounds.begin(), sounds.end());
  return rows;
}

std::vector<int> RowGlyphs(const std::vector<TimelineRowEntry>& rows, bool objects_expanded, bool sounds_expanded) {
  std::vector<int> glyphs(rows.size(), 0);
  for (int kind : {kObjectRow, kSoundRow}) {
    const bool expanded = kind == kObjectRow ? objects_expanded : sounds_expanded;
    std::vector<size_t> members;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].kind == kind) members.push_back(i);
    for (size_t m = 0; m < members.size(); ++m) {
      int g;
      // Three rows of a kind get 15, 13, 12 when expanded and 11, 10, 10 when collapsed. Hidden
      // rows keep their entry, so glyph and row indexes match.
      if (!expanded) g = m == 0 ? 11 : 10;
      else if (members.size() == 1) g = 16;
      else if (m == 0) g = 15;
      else if (m + 1 == members.size()) g = 12;
      else g = 13;
      glyphs[members[m]] = g;
    }
  }
  return glyphs;
}

ObjectBarGeometry LayoutObjectBar(const TimeScale& scale, int64_t start, int64_t end, int64_t y) {
  const int64_t x1 = scale.XOf(start), x2 = scale.XOf(end);
  ObjectBarGeometry g;
  g.bar = {x1 - 5, y + 5, x2 + 5, y + 17};
  g.move_box = {x1 - 3, y + 8, x2, y + 14};
  // Overlaps the last three pixels of move_box, so the caller's order of tests decides there.
  // Times 0 to 1000 give a move box of 155 to 278 and a handle of 275 to 281.
  g.end_handle = {x2 - 3, y + 8, x2 + 3, y + 14};
  return g;
}

RowMarkerGeometry LayoutRowMarker(const TimeScale& scale, int64_t t, int64_t y) {
  const int64_t x = scale.XOf(t);
  // The drawn box comes first and is one pixel wider than the hit box.
  return {{x - 3, y + 5, x + 4, y + 17}, {x - 3, y + 8, x + 3, y + 14}};
}
