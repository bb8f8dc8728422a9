/*
 * Keeps what the mouse did during a recording as a list of timed points, each of which refers by
 * index to a table of cursor shapes. add_point fills both, classify_clicks then turns raw button
 * points into clicks, and serialize stores and loads the result through an archive. copy_from and
 * split carry points and table over together, as an index means nothing without its table. The
 * methods lock the record for their whole run, and the double-click time is one atomic value for
 * all tracks.
 */
#include "movie/mouse_track.h"

#include <algorithm>
#include <atomic>

#include "items/timeline_object.h"
#include "platform/archive.h"
#include "platform/message_service.h"
#include "platform/profile.h"

namespace {

std::atomic<uint32_t> g_double_click_ms{500};

// The arrow's picture, hot spot and I-beam flag, for entries whose stored
// picture cannot be read.
void set_arrow_picture(cursor_entry& e) {
  const CursorHandle& arrow = standard_arrow_cursor();
  e.image = cursor_iconinfo_to_bitmap(*arrow);
  e.hot_x = static_cast<int16_t>(arrow->hot_x);
  e.hot_y = static_cast<int16_t>(arrow->hot_y);
  e.ibeam = 0;
}

int16_t clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

}  // namespace

uint32_t mouse_track::double_click_time() { return g_double_click_ms.load(); }
void mouse_track::set_double_click_time(uint32_t ms) { g_double_click_ms.store(ms); }

// ---- cursor_entry ----

void cursor_entry::write(platform::Archive& ar, const BitmapHandle& picture) const {
  ar.write_u32(0);  // icon kind: a cursor, not an icon
  ar.write_i32(cursor_copy ? cursor_copy->hot_x : hot_x);
  ar.write_i32(cursor_copy ? cursor_copy->hot_y : hot_y);
  ar.write_u32(ibeam);
  BitmapHandle pic = picture;
  if (!pic) pic = cursor_iconinfo_to_bitmap(*standard_arrow_cursor());  // the record needs a picture
  bitmap_serialize(pic, ar);
  ar.write_u8(theme_image ? 1 : 0);
  if (theme_image) {
    BitmapHandle theme = theme_image;
    bitmap_serialize(theme, ar);
    ar.write_i32(theme_hot_x);
    ar.write_i32(theme_hot_y);
  }
}

void cursor_entry::serialize(platform::Archive& ar) {
  if (ar.is_storing()) {
    if (cursor_copy) {
      if (auto made = cursor_iconinfo_to_bitmap(*cursor_copy)) image = made;
    }
    write(ar, image);
    return;
  }
  ar.read_u32();  // icon kind
  hot_x = static_cast<int16_t>(ar.read_u32());
  hot_y = static_cast<int16_t>(ar.read_u32());
  ibeam = ar.read_u32();
  image.reset();
  if (!bitmap_serialize(image, ar)) set_arrow_picture(*this);
  shadow = mask_bitmap_to_alpha_dib(image.get(), 32);
  // A loaded entry has no key, so add_point cannot match it and gives the same cursor a new place
  // in the table.
  cursor_copy.reset();
  cursor_key.reset();
  theme_image.reset();
  if (ar.version() > 17 && ar.read_u8() == 1) {
    BitmapHandle stored;
    // The hot spot is read even when the picture fails, since leaving it out would misplace the
    // reads that follow.
    const int ok = bitmap_serialize(stored, ar);
    theme_hot_x = ar.read_i32();
    theme_hot_y = ar.read_i32();
    if (ok) theme_image = copy_bitmap_to_dib(stored.get());
  }
}

// Hot spots and sizes are compared first to spare the costly part, in which both entries are
// written to memory and compared byte for byte, theme picture included. An entry without an image
// equals nothing, not even itself.
bool cursor_entry::equals(const cursor_entry& other) const {
  if (hot_x != other.hot_x || hot_y != other.hot_y || !image || !other.image) return false;
  if (image->width != other.image->width || image->height != other.image->height) return false;
  auto record = [](const cursor_entry& e) {
    platform::Archive ar = platform::Archive::writer();
    e.write(ar, e.cursor_copy ? cursor_iconinfo_to_bitmap(*e.cursor_copy) : e.image);
    return ar.take_written();
  };
  return record(*this) == record(other);
}

// ---- mouse_track ----

mouse_track::mouse_track() { reset(); }

mouse_track::~mouse_track() { clear(); }

void mouse_track::reset() {
  TrackLock held(&record);
  track_record& t = *held;
  for (auto& e : t.cursors) e = cursor_entry{};
  t.current_kind = 0;
  t.cursor_count = 1;
  t.last_x = t.last_y = -1;
  show_pointer = 1;
  locked = 0;
  t.last_time = 0;
  const CursorHandle& arrow = standard_arrow_cursor();
  t.current_cursor = t.last_cursor = arrow;
  // Entry 0 gets the arrow as its key, so recording the arrow finds index 0 instead of using up
  // another place.
  t.cursors[0].cursor_copy = t.cursors[0].cursor_key = arrow;
  t.cursors[0].hot_x = static_cast<int16_t>(arrow->hot_x);
  t.cursors[0].hot_y = static_cast<int16_t>(arrow->hot_y);
  t.points.clear();
}

void mouse_track::clear() {
  TrackLock held(&record);
  track_record& t = *held;
  // Pictures are shared handles: dropping ours frees what nobody else holds.
  for (int i = 0; i < t.cursor_count && i < kMaxCursors; ++i) {
    t.cursors[i].image.reset();
    t.cursors[i].cursor_copy.reset();
    t.cursors[i].cursor_key.reset();
  }
  t.cursor_count = 0;
  t.last_x = t.last_y = -1;
  t.current_cursor.reset();
  t.last_cursor.reset();
  t.points.clear();
}

void mouse_track::add_point(const CursorHandle& given, int x, int y, int kind, uint32_t time) {
  TrackLock held(&record);
  track_record& t = *held;
  CursorHandle cursor = given;
  // last_time is that of the last stored point, so a resting pointer still leaves points at least
  // 50 ms apart: after one at 1000, a move at 1030 is dropped and one at 1050 is kept.
  if (same_cursor(cursor, t.last_cursor) && x == t.last_x && y == t.last_y && kind == TRACK_MOVE &&
      time - t.last_time < 50) {
    t.last_kind = 0;
    return;
  }
  int index = 0;
  if (kind == TRACK_HIDDEN) {
    if (t.last_kind == TRACK_HIDDEN) return;
  } else {
    if (kind == TRACK_KEY && !cursor) cursor = t.last_cursor;
    // Set before the returns below, so even a point dropped there ends a run of hidden ones, and
    // the next hidden report is stored.
    t.last_kind = kind;
    if (!cursor) return;
    int found = -1;
    for (int i = 0; i < t.cursor_count && i < kMaxCursors; ++i)
      if (t.cursors[i].cursor_key && same_cursor(t.cursors[i].cursor_key, cursor)) {
        found = i;
        break;
      }
    if (found < 0 && t.cursor_count < kMaxCursors) {
      cursor_entry& e = t.cursors[t.cursor_count];
      e.cursor_key = cursor;
      e.ibeam = cursor->ibeam ? 1 : 0;
      e.cursor_copy = cursor;  // shapes never change, so sharing is a private copy
      e.hot_x = static_cast<int16_t>(cursor->hot_x);
      e.hot_y = static_cast<int16_t>(cursor->hot_y);
      found = t.cursor_count++;
    }
    // A full table takes no new cursor: its points are dropped, the other
    // cursors go on recording.
    if (found < 0) return;
    index = found;
  }
  t.last_kind = kind;
  t.points.push_back({clamp16(x), clamp16(y), static_cast<uint8_t>(index), static_cast<uint8_t>(kind), time});
  t.last_x = x;
  t.last_y = y;
  // The cursor the point was recorded with: a key press that came without
  // one keeps the last cursor for the next such press.
  t.last_cursor = cursor;
  t.last_time = time;
}

void mouse_track::classify_clicks(uint32_t double_click_ms) {
  TrackLock held(&record);
  std::list<track_point>& points = held->points;
  const bool tessik = platform::product_name() == "Tessik";
  // Runs of identical points keep their first and last point.
  auto ref = points.begin();
  while (ref != points.end()) {
    auto last = ref;
    auto it = std::next(ref);
    // Key presses never make a run: each is a key typed, which a run would
    // take out of the marks and the key sounds.
    while (it != points.end() && it->x == ref->x && it->y == ref->y && it->cursor == ref->cursor &&
           it->kind == ref->kind && it->kind != TRACK_KEY && (tessik || it->kind != TRACK_MOVE)) {
      last = it;
      ++it;
    }
    // Removes what lies between the first and last point: of five equal points at 0 to 400 ms,
    // those at 0 and 400 stay, so the time spanned is kept.
    if (last != ref) points.erase(std::next(ref), last);
    ref = it;
  }
  if (tessik) return;

  // Raw button points become single or double clicks.
  auto pending = points.end();
  uint32_t t = 0;
  for (auto it = points.begin(); it != points.end();) {
    if (it->kind != TRACK_RAW_BUTTON && it->kind != TRACK_RAW_BUTTON2) {
      ++it;
      continue;
    }
    if (it->time_ms - t < double_click_ms) {
      if (pending != points.end()) {
        pending->kind = TRACK_DOUBLE_CLICK;
        it = points.erase(it);
        pending = points.end();
        t = 0;
        continue;
      }
      pending = it;
      t = it->time_ms;
    } else {
      if (pending != points.end()) pending->kind = TRACK_CLICK;
      pending = it;
      t = it->time_ms;
    }
    ++it;
  }
  if (pending != points.end()) pending->kind = TRACK_CLICK;
}

// The pointer state that both a copy and a split carry over.
static void copy_pointer_state(mouse_track& to, track_record& t, const mouse_track& from, const track_record& f) {
  t.last_x = f.last_x;
  t.last_y = f.last_y;
  t.current_cursor = f.current_cursor;
  t.last_cursor = f.last_cursor;
  t.cursor_count = f.cursor_count;
  to.show_pointer = from.show_pointer;
  to.locked = from.locked;
}

int mouse_track::copy_from(const mouse_track* source) {
  if (!source) return 0;
  TrackLock held(&record);
  ConstTrackLock from(&source->record);
  track_record& t = *held;
  copy_pointer_state(*this, t, *source, *from);
  click_sound = source->click_sound;
  double_click_sound = source->double_click_sound;
  key_sound = source->key_sound;
  // The points are appended while the cursor table below is overwritten. Points already here would
  // then index the source's table, so the target is expected to hold none.
  t.points.insert(t.points.end(), from->points.begin(), from->points.end());
  for (int i = 0; i < kMaxCursors; ++i) {
    const uint8_t owns = t.cursors[i].owns;
    t.cursors[i] = from->cursors[i];
    t.cursors[i].owns = owns;
  }
  return 1;
}

int mouse_track::split(mouse_track* source, uint32_t time, int before) {
  if (!source) return 0;
  TrackLock held(&record);
  TrackLock from(&source->record);
  track_record& t = *held;
  copy_pointer_state(*this, t, *source, *from);
  for (auto it = from->points.begin(); it != from->points.end();) {
    // A point exactly at time belongs to the later part: with time 1000, a split with before set
    // takes 900 and leaves 1000.
    const bool take = before ? it->time_ms < time : it->time_ms >= time;
    auto next = std::next(it);
    if (take) t.points.splice(t.points.end(), from->points, it);
    it = next;
  }
  // The whole table is copied, so the indexes of the moved points stay right and the source keeps
  // its own table.
  for (int i = 0; i < kMaxCursors; ++i) {
    t.cursors[i] = from->cursors[i];
    t.cursors[i].owns = 0;
    t.cursors[i].theme_image.reset();
    t.cursors[i].theme_hot_x = t.cursors[i].theme_hot_y = 0;
  }
  return 1;
}

void mouse_track::serialize(platform::Archive& ar) {
  TrackLock held(&record);
  track_record& t = *held;
  if (ar.is_storing()) {
    ar.write_u32(static_cast<uint32_t>(t.cursor_count));
    for (int i = 0; i < t.cursor_count && i < kMaxCursors; ++i) t.cursors[i].serialize(ar);
    ar.write_u32(static_cast<uint32_t>(t.points.size()));
    for (const auto& p : t.points) {
      ar.write_u8(p.kind);
      ar.write_u8(p.cursor);
      // Times are stored in whole tenths of a second, so 1210 and 1260 both become 1200; the
      // loading half moves the second one on again with later_ms.
      ar.write_u32(p.time_ms / 100 * 100);
      ar.write_i16(p.x);
      ar.write_i16(p.y);
    }
    ar.write_u32(static_cast<uint32_t>(show_pointer));
    ar.write_u32(locked);
    ar.write_string(click_sound);
    ar.write_string(double_click_sound);
    ar.write_string(key_sound);
    return;
  }

  const uint32_t count = ar.read_u32();
  if (count > kMaxCursors)
    throw platform::ArchiveException(platform::ArchiveException::bad_data, "mouse track: too many cursors");
  for (auto& e : t.cursors) e = cursor_entry{};
  t.cursor_count = static_cast<int32_t>(count);
  for (uint32_t i = 0; i < count; ++i) t.cursors[i].serialize(ar);

  t.points.clear();
  const uint32_t n = ar.read_u32();
  // The 64-bit product cannot wrap: 500,000,000 points ask for 5,000,000,000 bytes, more than 32
  // bits hold.
  ar.require(static_cast<uint64_t>(n) * 10);  // each point takes at least 10 bytes
  uint32_t previous = 0;
  bool logged = false;
  for (uint32_t i = 0; i < n; ++i) {
    track_point p;
    p.kind = ar.read_u8();
    p.cursor = ar.read_u8();
    p.time_ms = ar.read_u32() / 100 * 100;
    p.x = ar.read_i16();
    p.y = ar.read_i16();
    // Up to version 2 each point is followed by a length byte and that many further bytes.
    if (ar.version() <= 2) ar.skip(ar.read_u8());
    // Times only go forward.
    if (p.time_ms <= previous) p.time_ms = later_ms(previous, 100);
    previous = p.time_ms;
    // With an empty table index 0 is accepted silently. Other indexes past the table become 0, and
    // the log line appears once per load.
    if (p.cursor >= count && !(count == 0 && p.cursor == 0)) {
      if (!logged) platform::log_line("mouse_track::serialize: cursor index past the table");
      logged = true;
      p.cursor = 0;
    }
    t.points.push_back(p);
  }
  show_pointer = static_cast<int32_t>(ar.read_u32());
  locked = ar.read_u32();
  if (ar.version() > 17) {
    click_sound = ar.read_string();
    double_click_sound = ar.read_string();
    key_sound = ar.read_string();
  } else {
    click_sound.clear();
    double_click_sound.clear();
    key_sound.clear();
  }
  // With no last cursor, a key press that comes without one is dropped by add_point until a later
  // point brings a cursor.
  t.current_cursor.reset();
  t.last_cursor.reset();
  t.last_x = t.last_y = -1;
}
