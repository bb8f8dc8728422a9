/*
 * Calculates what the main frame's commands need without touching a widget: zoom steps, colour
 * words, aligned rectangles, marker positions, object times and hidden frames. AlignObjects copies
 * object rectangles out, lets AlignRects work on the copies and writes them back only on success.
 * The marker functions take absolute times and return offsets from the movie start, the same
 * measure as the play-head they are given. The functions keep no state of their own; those that
 * change something do so through their arguments.
 */
#include "mainframe/frame_algorithms.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "items/timeline_object.h"
#include "movie/vistrel.h"
#include "res/commands.h"

// Steps through 25, 50, 100, 200, 400 and stays at 400. The 75 level is skipped on the way up from
// 50, and a zoom that is not listed goes to 100.
int ZoomInStep(int zoom) {
  switch (zoom) {
    case 25: return 50;
    case 50: return 100;
    case 75: return 100;
    case 100: return 200;
    case 200: return 400;
    case 400: return 400;
  }
  return 100;
}

int ZoomOutStep(int zoom) {
  switch (zoom) {
    case 25: return 25;
    case 50: return 25;
    case 75: return 50;
    case 100: return 50;
    case 400: return 200;
  }
  // Also the step down from 200, which has no case of its own.
  return 100;
}

// Colour 0x0000FF with alpha 255 gives 0x0000FFFF. The automatic colour gives 0 whatever the alpha
// is.
uint32_t ColourWordFromButton(uint32_t colorref, uint8_t alpha) {
  if (colorref == kAutomaticColour) return 0;
  return (colorref << 8) | alpha;
}

// Word 0 comes back as colour 0 with alpha 0, not as kAutomaticColour.
ButtonColour ButtonColourFromWord(uint32_t word) { return {word >> 8, static_cast<uint8_t>(word & 0xFF)}; }

namespace {

// Aligns one axis: a = x1 (y1), b = x2 (y2).
void AlignAxis(int kind, std::vector<PageRect>& rects, const PageRect& ref, bool vertical) {
  const int ra = vertical ? ref.y1 : ref.x1, rb = vertical ? ref.y2 : ref.x2;
  for (PageRect& r : rects) {
    int& a = vertical ? r.y1 : r.x1;
    int& b = vertical ? r.y2 : r.x2;
    // Taken before either edge moves, because a and b refer into the rectangle itself. It keeps
    // its sign, so a rectangle with swapped edges stays swapped in kinds 0 to 2. Centring 0..50 on
    // 100..200 gives a = 100 + 50 - 25 = 125 and b = 175.
    const int width = b - a;
    switch (kind) {
      case 0: a = ra; b = a + width; break;                       // left / top
      case 1: a = ra + (rb - ra) / 2 - width / 2; b = a + width; break;  // centre / middle
      case 2: b = rb; a = b - width; break;                       // right / bottom
      case 3: b = a + std::abs(rb - ra); break;                   // same width / height
    }
  }
}

bool Distribute(std::vector<PageRect>& rects, bool vertical) {
  const size_t n = rects.size();
  if (n < 3) return false;
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  auto first_of = [&](size_t i) { return vertical ? rects[i].y1 : rects[i].x1; };
  // Sorts indices rather than rectangles, so callers still find each rectangle at its old
  // position. The sort is stable: equal starts keep their list order.
  std::stable_sort(order.begin(), order.end(), [&](size_t l, size_t r) { return first_of(l) < first_of(r); });
  const double from = first_of(order.front());
  const double span = std::abs(static_cast<double>(first_of(order.back())) - from);
  for (size_t i = 1; i < n; ++i) {
    PageRect& r = rects[order[i]];
    int& a = vertical ? r.y1 : r.x1;
    int& b = vertical ? r.y2 : r.x2;
    const int width = std::abs(b - a);
    // Spaces the starting edges evenly, not the gaps. Starts 10, 30 and 100 give a span of 90, so
    // the middle one moves to 10 + 1 * 90 / 2 = 55; the first and last starts stay put.
    a = static_cast<int>(from + static_cast<double>(i) * span / static_cast<double>(n - 1));
    b = a + width;
  }
  return true;
}

}  // namespace

bool AlignRects(int command, std::vector<PageRect>& rects, size_t ref) {
  if (rects.empty()) return false;
  if (ref >= rects.size()) ref = 0;
  // A copy, because the loop also rewrites rects[ref] and later rectangles must still see the
  // original reference.
  const PageRect reference = rects[ref];
  switch (command) {
    case cmd::kAlignLeft: AlignAxis(0, rects, reference, false); return true;
    case cmd::kAlignCentre: AlignAxis(1, rects, reference, false); return true;
    case cmd::kAlignRight: AlignAxis(2, rects, reference, false); return true;
    case cmd::kAlignTop: AlignAxis(0, rects, reference, true); return true;
    case cmd::kAlignMiddle: AlignAxis(1, rects, reference, true); return true;
    case cmd::kAlignBottom: AlignAxis(2, rects, reference, true); return true;
    case cmd::kDistributeAcross: return Distribute(rects, false);
    case cmd::kDistributeDown: return Distribute(rects, true);
    case cmd::kSameWidth: AlignAxis(3, rects, reference, false); return true;
    case cmd::kSameHeight: AlignAxis(3, rects, reference, true); return true;
    case cmd::kSameSize:
      AlignAxis(3, rects, reference, false);
      AlignAxis(3, rects, reference, true);
      return true;
  }
  return false;
}

bool AlignObjects(int command, const std::vector<timeline_object*>& objects, size_t ref) {
  std::vector<PageRect> rects;
  for (const timeline_object* o : objects) rects.push_back({o->x1, o->y1, o->x2, o->y2});
  // On false nothing is written back, so the objects keep their rectangles.
  if (!AlignRects(command, rects, ref)) return false;
  for (size_t i = 0; i < objects.size(); ++i) {
    objects[i]->x1 = rects[i].x1;
    objects[i]->y1 = rects[i].y1;
    objects[i]->x2 = rects[i].x2;
    objects[i]->y2 = rects[i].y2;
  }
  return true;
}

uint32_t NextMarkerTime(const std::list<uint32_t>& stop_flags, const std::vector<uint32_t>& event_times,
                        uint32_t start, uint32_t end, uint32_t playhead) {
  // Added in 64 bits so that a large start plus play-head cannot wrap round.
  const uint64_t now = uint64_t(start) + playhead;
  uint32_t flag = end, event = end;
  // The first later time wins, so both lists must be in ascending order. With start 1000,
  // play-head 500, flags 1200 and 1800 and an event at 1600, now is 1500, the candidates are 1800
  // and 1600, and the result is 600.
  for (uint32_t t : stop_flags)
    if (t > now) { flag = t; break; }
  for (uint32_t t : event_times)
    if (t > now) { event = t; break; }
  const uint32_t to = std::min(flag, event);
  return to > start ? to - start : 0;
}

uint32_t PrevMarkerTime(const std::list<uint32_t>& stop_flags, const std::vector<uint32_t>& event_times,
                        uint32_t start, uint32_t /*end*/, uint32_t playhead) {
  const uint64_t now = uint64_t(start) + playhead;
  uint32_t flag = start, event = start;
  // Walks backwards to the nearest earlier time. The test is strict, so a play-head standing on a
  // marker moves on to the one before it.
  for (auto it = stop_flags.rbegin(); it != stop_flags.rend(); ++it)
    if (*it < now) { flag = *it; break; }
  for (auto it = event_times.rbegin(); it != event_times.rend(); ++it)
    if (*it < now) { event = *it; break; }
  const uint32_t to = std::max(flag, event);
  return to > start ? to - start : 0;
}

std::vector<uint32_t> MovieEventTimes(const vistrel& movie) {
  std::vector<uint32_t> times;
  for (const auto& e : movie.events) times.push_back(e->time_ms);
  return times;
}

uint32_t MoveObjectsToOffset(const std::vector<timeline_object*>& objects, const vistrel& movie, uint32_t offset,
                             uint32_t duration) {
  // A movie whose end lies before its start counts as length 0; the unsigned subtraction would
  // otherwise wrap to a huge limit.
  const uint32_t length = movie.end_ms >= movie.start_ms ? movie.end_ms - movie.start_ms : 0;
  offset = std::min(offset, length);
  for (timeline_object* o : objects) {
    o->start_ms = movie.start_ms + offset;
    o->end_ms = o->start_ms + duration;
  }
  return offset;
}

bool HideFrameChanges(rect_item& frame) {
  if (frame.is_switched_off()) return false;
  frame.switch_off();
  return true;
}

bool ShowFrameChanges(rect_item& frame) {
  if (!frame.is_switched_off()) return false;
  frame.switch_on();
  return true;
}

void ShowAllFrames(vistrel& movie) {
  // Held until the function returns, so the frame list stays locked for the whole loop.
  FrameLock lists(&movie.frame_lists);
  for (auto& frame : lists->frames) ShowFrameChanges(*frame);
}

unsigned MessageBoxFlags(unsigned flags) {
  if (flags & 0x40u) return flags;
  // The icon bits 0x10 and 0x20 both lie within 0x30, so either one turns into the warning icon:
  // 0x24 becomes 0x34.
  return flags | 0x30u;
}

std::string SafeBrowserAddress(const std::string& candidate, const std::string& fallback) {
  auto has_scheme = [&](const char* scheme) {
    const std::string s(scheme);
    if (candidate.size() <= s.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(candidate[i])) != s[i]) return false;
    return true;
  };
  for (char c : candidate)
    if (static_cast<unsigned char>(c) <= ' ') return fallback;
  if (has_scheme("http://") || has_scheme("https://") || has_scheme("mailto:")) return candidate;
  return fallback;
}
