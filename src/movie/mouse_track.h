#pragma once
// The mouse track of a movie: a table of up to 64 cursors, each with its
// pictures and hot spot, and the time-ordered list of pointer positions,
// clicks and key presses that refer to the table by index.
#include <cstdint>
#include <list>
#include <string>

#include "imaging/dib.h"
#include "movie/cursor_image.h"
#include "platform/mutex_data_pair.h"

namespace platform {
class Archive;
}

inline constexpr int kMaxCursors = 64;

// Kinds of track points.
enum : uint8_t {
  TRACK_MOVE = 0,
  TRACK_CLICK = 1,
  TRACK_DOUBLE_CLICK = 2,
  TRACK_KEY = 3,
  TRACK_HIDDEN = 4,       // no pointer is drawn at such a point
  TRACK_RAW_BUTTON = 10,  // raw button events of the input hook,
  TRACK_RAW_BUTTON2 = 11, // turned into clicks by classify_clicks
};

struct cursor_entry {
  uint32_t ibeam = 0;
  int16_t hot_x = 0, hot_y = 0;
  CursorHandle cursor_copy;  // while recording; null after reading
  CursorHandle cursor_key;   // the key the table is searched by; null after reading
  uint8_t owns = 0;
  BitmapHandle image;   // AND mask above the colour picture
  BitmapHandle shadow;  // made from `image` when read
  uint32_t export_scratch[3] = {};
  BitmapHandle theme_image;  // the pointer set's replacement, or null
  int32_t theme_hot_x = 0, theme_hot_y = 0;

  // The archive record. Reading falls back to the standard arrow when the
  // stored picture cannot be read; archive errors pass through.
  void serialize(platform::Archive& ar);
  // Same hot spot, both with pictures of one size, and identical records.
  bool equals(const cursor_entry& other) const;

 private:
  void write(platform::Archive& ar, const BitmapHandle& picture) const;
};

struct track_point {
  int16_t x = 0, y = 0;
  uint8_t cursor = 0;
  uint8_t kind = TRACK_MOVE;
  uint32_t time_ms = 0;
  bool operator==(const track_point&) const = default;
};

// The cursor table, the points and the pointer state of the recording rules.
// While recording, the input hook's thread sets the current pointer and adds
// clicks and keys, and the capture thread adds positions.
struct track_record {
  int32_t cursor_count = 1;
  cursor_entry cursors[kMaxCursors];
  std::list<track_point> points;
  CursorHandle current_cursor;
  CursorHandle last_cursor;
  int32_t current_kind = 0;
  int32_t last_x = -1, last_y = -1;
  int32_t last_kind = 0;
  uint32_t last_time = 0;
};
using TrackLock = platform::MutexDataPair<track_record>::Lock;
using ConstTrackLock = platform::MutexDataPair<track_record>::ConstLock;

class mouse_track {
 public:
  mouse_track();
  ~mouse_track();
  mouse_track(const mouse_track&) = delete;
  mouse_track& operator=(const mouse_track&) = delete;

  // The pointer the input hook saw last: written on the hook's thread, read
  // on the capture thread. Thread-safe.
  void set_current(const CursorHandle& cursor, int32_t kind) {
    TrackLock held(&record);
    held->current_cursor = cursor;
    held->current_kind = kind;
  }
  CursorHandle current() { return TrackLock(&record)->current_cursor; }

  platform::MutexDataPair<track_record> record;
  int32_t show_pointer = 1;
  uint32_t locked = 0;
  std::string click_sound, double_click_sound, key_sound;

  // Empty track whose entry 0 is the standard arrow.
  void reset();
  // No cursors and no points.
  void clear();
  // Adds a point by the recording rules. Thread-safe.
  void add_point(const CursorHandle& cursor, int x, int y, int kind, uint32_t time);
  // Once a capture ends: runs of identical points shrink to their first and
  // last, raw button points become single and double clicks (`double_click_ms`
  // apart at most). The Tessik build runs only the first pass, over every kind.
  void classify_clicks(uint32_t double_click_ms);
  void classify_clicks() { classify_clicks(double_click_time()); }
  // 0 for a null source, else 1.
  int copy_from(const mouse_track* source);
  // Moves the source's points before `time` (before != 0) or from `time` on
  // (before == 0) into this track. 0 for a null source, else 1.
  int split(mouse_track* source, uint32_t time, int before);
  // The archive record (reading needs the archive's version). A cursor count
  // above 64 fails the archive; a point's cursor past the table becomes 0.
  void serialize(platform::Archive& ar);

  // The system's double-click time; the user interface sets it.
  static uint32_t double_click_time();
  static void set_double_click_time(uint32_t ms);
};
