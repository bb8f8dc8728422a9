/*
 * Keeps one row for each timeline element of a movie and turns mouse input on those rows into
 * changes of the movie's times and flags. Attach builds the rows, and Layout gives them rectangles
 * and hit boxes for one scale and scroll position; the presses, drags and hit tests read what the
 * last Layout left. ButtonDown records what was grabbed in drag_, DragTo applies the mouse
 * position to the movie, and ButtonUp settles the movie's end, reports to the host and selects the
 * row under the mouse. Rows, hits and drag_ hold plain pointers into the movie, so Sync or
 * RemoveObjectRow has to drop them when objects go. The last part sums the samples held by sound
 * rows into a new WAV file, whose object then takes the place of its sources.
 */
#include "editor/object_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <unordered_set>

#include "editor/object_edit.h"
#include "platform/profile.h"
#include "sound/sound_engine.h"
#include "items/sound_object.h"
#include "items/timeline_object.h"
#include "movie/vistrel.h"

namespace {

// Rounds toward minus infinity, where plain division rounds toward zero: FloorDiv(-150, 100) is
// -2, not -1.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// Times are worked out in 64 bits and stored in 32: a negative result becomes 0 and one too large
// becomes UINT32_MAX, instead of wrapping.
uint32_t ClampU32(int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX)); }

// Click and key sounds and generated ones get no row when a movie is attached.
bool IsRowSound(const timeline_object& o) {
  if (o.type() != OBJ_SOUND) return false;
  const auto& s = static_cast<const sound_object&>(o);
  return s.sound_kind != SOUND_CLICK && s.sound_kind != SOUND_KEY && !s.generated;
}

// Moves the item at `it` to `target` and every later item by the same
// amount, not closer than 50 ms after the item before (the first not
// before `first_min`). True when it stopped at that limit.
template <class List, class Time>
bool ShiftFrom(List& list, typename List::iterator it, int64_t target, int64_t first_min, Time time) {
  // With the item before at 1000, the item itself at 1200 and a target of 1020, the limit is 1050:
  // this item and all later ones move by -150, and the result is true because 1050 is not the
  // target.
  const int64_t min = it == list.begin() ? first_min : int64_t(time(*std::prev(it))) + 50;
  const int64_t at = std::max(target, min);
  const int64_t delta = at - int64_t(time(*it));
  // Later items move by the same delta, so their distances stay as they were and only the first
  // moved item has to be checked against its predecessor.
  if (delta != 0)
    for (auto j = it; j != list.end(); ++j) time(*j) = ClampU32(int64_t(time(*j)) + delta);
  return at != target;
}

}  // namespace

// The row's samples own the copy. Copying this type is disabled so that two owners can't free the
// same one.
SoundRowSamples::~SoundRowSamples() { snd_free_sound_copy(copy); }

const snd_sample_cache_t* SoundRowSamples::cache() const { return copy ? copy->samples.get() : nullptr; }

int64_t SoundRowSamples::duration_ms() const {
  const snd_sample_cache_t* c = cache();
  // Guards the division below; a sound without samples, rate or channels counts as 0 ms long.
  if (!c || c->rate <= 0 || c->channels <= 0) return 0;
  // The length counts the samples of all channels together: 88200 stereo samples at 44100 Hz last
  // 88200 * 1000 / (2 * 44100) = 1000 ms.
  return int64_t(c->length) * 1000 / (int64_t(c->channels) * c->rate);
}

// The caller owns the returned copy. A length of 0 is accepted here; only a negative one is
// refused.
sfx_t* LoadSoundRowCopy(const std::string& path) {
  sfx_t* sfx = snd_register_sound(path.c_str());
  if (!sfx || !snd_load_sound(sfx)) return nullptr;
  sfx_t* copy = snd_copy_sound(sfx);
  // A copy that cannot say how long it lasts gets no row.
  if (!copy || !copy->samples || copy->samples->rate <= 0 || copy->samples->channels <= 0 ||
      copy->samples->length < 0) {
    snd_free_sound_copy(copy);
    return nullptr;
  }
  return copy;
}

// The fixed kinds are answered first and any other kind falls through to the object type. MakeRow
// passes kObjectRow even for a sound, so its label comes from the second table. An unknown type
// gets an empty label and no picture.
std::pair<std::string, int> RowLabel(int kind, int object_type) {
  switch (kind) {
    case kMouseRow: return {"Mouse", 0};
    case kGraphicsRow: return {"Graphics", 8};
    case kSoundRow: return {"Sound", 7};
    default: break;
  }
  switch (object_type) {
    case OBJ_RECT: return {"Rectangle", 4};
    case OBJ_LINE: return {"Line", 3};
    case OBJ_ELLIPSE: return {"Ellipse", 5};
    case OBJ_TEXT: return {"Text", 6};
    case OBJ_IMAGE: return {"Image", 8};
    case OBJ_NOTE: return {"Note", 1};
    case OBJ_BUTTON: return {"Button", 2};
    case OBJ_SOUND: return {"Sound", 7};
    case OBJ_CONTROL_BAR: return {"Control bar", 9};
    case OBJ_TEXT_FIELD: return {"Text Field", 9};
    case OBJ_GROUP: return {"Group", 10};
    case OBJ_COLORFUL_NOTE: return {"Colorful note", 11};
    default: return {"", -1};
  }
}

ObjectRows::~ObjectRows() { Clear(); }

// The drag goes first because it points at a row and at objects of the movie. The host and the
// sound loader stay set for the next Attach.
void ObjectRows::Clear() {
  drag_ = {};
  rows_.clear();
  movie_ = nullptr;
}

int64_t ObjectRows::MovieStart() const { return movie_ ? int64_t(movie_->start_ms) : 0; }

// Needs the Mouse row at index 0. Each new object goes directly below it, so adding A, B and C in
// that order gives Mouse, C, B, A, Graphics. Returns null, with the list unchanged, when a sound
// can't be loaded. Glyphs are left to the caller.
ObjectRow* ObjectRows::MakeRow(timeline_object* object) {
  auto row = std::make_unique<ObjectRow>();
  row->kind = object->type() == OBJ_SOUND ? kSoundRow : kObjectRow;
  row->object = object;
  row->object_type = object->type();
  std::tie(row->label, row->icon) = RowLabel(kObjectRow, row->object_type);
  if (row->kind == kSoundRow && !LoadSound(*row)) return nullptr;
  // The row lives on the heap, so this pointer stays good when the vector grows or shifts;
  // drag_.row relies on the same.
  ObjectRow* raw = row.get();
  if (row->kind == kSoundRow) {
    rows_.push_back(std::move(row));
  } else {
    rows_.insert(rows_.begin() + 1, std::move(row));  // after the Mouse row
  }
  return raw;
}

// Brings the sound object in line with the file as well as filling the row: rate, sample counts
// and end time are overwritten by what was loaded. Needs movie_ set, for its folder. On failure
// the row has no samples and the object is untouched.
bool ObjectRows::LoadSound(ObjectRow& row) {
  auto* s = static_cast<sound_object*>(row.object);
  // Only files beside the project: a name from the file never leads elsewhere.
  if (!is_plain_file_name(s->wav_name)) return false;
  const std::string path = (std::filesystem::path(movie_->folder) / s->wav_name).string();
  sfx_t* copy = loader_ ? loader_(path) : LoadSoundRowCopy(path);
  if (!copy) return false;
  auto samples = std::make_unique<SoundRowSamples>();
  // From here the copy belongs to `samples`, so an early return frees it.
  samples->copy = copy;
  const snd_sample_cache_t* c = samples->cache();
  if (!c || c->rate <= 0 || c->channels <= 0) return false;  // the copy goes with `samples`
  s->sample_rate = uint32_t(c->rate);
  s->sample_count = s->sample_count_2 = uint32_t(std::max(c->length, 0));
  s->end_ms = ClampU32(int64_t(s->start_ms) + samples->duration_ms());
  samples->start_ms = s->start_ms;
  row.sound = std::move(samples);
  return true;
}

// The Mouse and Graphics rows are made before any object, because MakeRow inserts after the first
// row and appends sounds after the last. A sound that fails to load simply gets no row and doesn't
// fail the call.
bool ObjectRows::Attach(vistrel* movie) {
  Clear();
  if (!movie) return false;
  movie_ = movie;
  objects_expanded = sounds_expanded = true;
  auto mouse = std::make_unique<ObjectRow>();
  mouse->kind = kMouseRow;
  std::tie(mouse->label, mouse->icon) = RowLabel(kMouseRow, 0);
  rows_.push_back(std::move(mouse));
  auto graphics = std::make_unique<ObjectRow>();
  graphics->kind = kGraphicsRow;
  std::tie(graphics->label, graphics->icon) = RowLabel(kGraphicsRow, 0);
  rows_.push_back(std::move(graphics));
  for (auto& o : movie->objects.objects()) {
    // Only objects of scene 0 have rows; AddObjectRow and Sync keep to the same rule.
    if (o->scene != 0) continue;
    if (o->type() == OBJ_SOUND && !IsRowSound(*o)) continue;
    MakeRow(o.get());
  }
  // hidden() reads the glyph, so glyphs have to be refreshed after every change to the rows or to
  // the expanded flags.
  UpdateGlyphs();
  SelectRow(rows_.front().get());
  return true;
}

ObjectRow* ObjectRows::FindRowByObject(const timeline_object* object) const {
  // The Mouse and Graphics rows carry a null object, so without this check a search for null would
  // find the Mouse row.
  if (!object) return nullptr;
  for (auto& r : rows_)
    if (r->object == object) return r.get();
  return nullptr;
}

ObjectRow* ObjectRows::FindRowOfKind(int kind) const {
  for (auto& r : rows_)
    if (r->kind == kind) return r.get();
  return nullptr;
}

// Calling it twice for one object is harmless: the second call returns the existing row and leaves
// the selection alone.
ObjectRow* ObjectRows::AddObjectRow(timeline_object* object) {
  if (!movie_ || !object || object->scene != 0) return nullptr;
  if (ObjectRow* existing = FindRowByObject(object)) return existing;
  ObjectRow* row = MakeRow(object);
  // Loading a sound may have changed the object's end time, and with it the end of the movie.
  movie_->update_end_time();
  UpdateGlyphs();
  if (row) SelectRow(row);
  return row;
}

// Clears what drag_ holds of this row before the row is destroyed; otherwise the next DragTo would
// write through a dead pointer.
void ObjectRows::Drop(std::vector<std::unique_ptr<ObjectRow>>::iterator it) {
  if (drag_.row == it->get()) drag_ = {};
  std::erase(drag_.followers, (*it)->object);
  rows_.erase(it);
}

void ObjectRows::RemoveObjectRow(const timeline_object* object) {
  // Done even when the object has no row, since any object of the movie can be a follower. The
  // pointer is compared, not dereferenced.
  std::erase(drag_.followers, object);
  if (!object) return;
  for (auto it = rows_.begin(); it != rows_.end(); ++it)
    if ((*it)->object == object) {
      Drop(it);
      break;
    }
  UpdateGlyphs();
}

// Takes the object rows out and puts them back one at a time at index 1, walking the movie's list
// forward. The last object in the list therefore ends up directly under the Mouse row, the same
// order Attach gives. Sound rows and the two fixed rows keep their places.
void ObjectRows::ReorderObjectRows() {
  if (!movie_) return;
  std::vector<std::unique_ptr<ObjectRow>> objects;
  for (auto it = rows_.begin(); it != rows_.end();) {
    if ((*it)->kind == kObjectRow) {
      objects.push_back(std::move(*it));
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& o : movie_->objects.objects())
    for (auto& r : objects)
      if (r && r->object == o.get()) rows_.insert(rows_.begin() + 1, std::move(r));
  UpdateGlyphs();
}

bool ObjectRows::Sync() {
  if (!movie_) return false;
  // A row's object may already be freed, so its address is looked up here first, and only an
  // address found in the set is dereferenced for the type check below.
  std::unordered_set<const timeline_object*> alive;
  for (auto& o : movie_->objects.objects())
    if (o->scene == 0) alive.insert(o.get());
  bool changed = false;
  for (auto it = rows_.begin(); it != rows_.end();) {
    const ObjectRow& r = **it;
    // A freed object's address may come back for a new one: the type tells.
    if (r.object && (!alive.count(r.object) || r.object->type() != r.object_type)) {
      if (drag_.row == it->get()) drag_ = {};
      it = rows_.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  std::erase_if(drag_.followers, [&](const timeline_object* o) { return !alive.count(o); });
  bool added = false;
  for (auto& o : movie_->objects.objects()) {
    if (o->scene != 0 || FindRowByObject(o.get())) continue;
    if (o->type() == OBJ_SOUND) continue;  // sounds come through AddObjectRow, which loads them
    MakeRow(o.get());
    added = true;
  }
  // MakeRow puts every newcomer on top, which need not match its layer, so the object rows are
  // sorted again.
  if (added) ReorderObjectRows();
  UpdateGlyphs();
  return changed || added;
}

// The entries are in row order and the glyphs come back by the same index. Glyph 10 marks a row of
// a collapsed group as hidden.
void ObjectRows::UpdateGlyphs() {
  std::vector<TimelineRowEntry> entries;
  for (auto& r : rows_) entries.push_back({r->kind, r->object});
  const std::vector<int> glyphs = RowGlyphs(entries, objects_expanded, sounds_expanded);
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->glyph = glyphs[i];
}

int ObjectRows::ShownCount() const {
  return int(std::count_if(rows_.begin(), rows_.end(), [](auto& r) { return !r->hidden(); }));
}

int64_t ObjectRows::RightEnd(const TimeScale& scale, int64_t width) const {
  const int64_t length = movie_ ? int64_t(movie_->end_ms) - int64_t(movie_->start_ms) : 0;
  // 100 ms take 12 pixels, with 100 ms of room after the end: a movie of 10000 ms seen from its
  // start reaches (10000 + 100) * 12 / 100 = 1212 pixels past the name column.
  const int64_t r = scale.name_column + (length + 100 - scale.left_ms) * TimeScale::kTickSpacing / 100;
  return std::max<int64_t>(0, std::min(width, r));
}

bool MouseRowMovesOnly() { return platform::product_name() == "Tessik"; }

void ObjectRows::Layout(const TimeScale& scale, int64_t scroll_top, int64_t right) {
  // Kept for TimeFromX, so that a press or drag is read on the scale the rows were last laid out
  // with.
  scale_ = scale;
  UpdateGlyphs();
  const int64_t nc = scale.name_column, start = MovieStart();
  // Rows scrolled off the top are laid out too, with a negative y.
  int64_t y = -scroll_top;
  for (auto& rp : rows_) {
    ObjectRow& row = *rp;
    // The hit boxes are built anew each time, so a RowHit pointer from HitAt or PickForMenu is
    // good only until the next Layout.
    row.hits.clear();
    row.lock_box = row.visible_box = {};
    if (row.hidden()) {
      // A hidden row takes no height: y isn't advanced, and the next shown row moves up into its
      // place.
      row.rect = {-1, -1, -1, -1};
      continue;
    }
    row.rect = {0, y, right, y + kRowHeight};
    if (row.kind == kObjectRow || row.kind == kMouseRow) row.lock_box = {nc - 21, y + 4, nc - 7, y + 18};
    if (row.kind != kGraphicsRow) row.visible_box = {nc - 42, y + 4, nc - 28, y + 18};
    if (!movie_) {
      y += kRowHeight;
      continue;
    }
    auto inside = [&](int64_t x) { return x >= nc && x <= right; };
    switch (row.kind) {
      case kObjectRow: {
        const ObjectBarGeometry g = LayoutObjectBar(scale, int64_t(row.object->start_ms) - start,
                                                    int64_t(row.object->end_ms) - start, y);
        row.hits.push_back({RowHit::kObjectBar, g.move_box, row.object, nullptr, nullptr, false});
        // The end handle comes after the move box, and ButtonDown takes the first box that
        // contains the point, so a point inside both moves the bar.
        row.hits.push_back({RowHit::kObjectBar, g.end_handle, row.object, nullptr, nullptr, true});
        break;
      }
      case kMouseRow: {
        // The lock covers the walk over the points, but the addresses stored in the hits outlive
        // it. That is why MovePoints looks its point up again before using it.
        TrackLock track(&movie_->track.record);
        const bool moves_only = MouseRowMovesOnly();
        for (track_point& p : track->points) {
          if (moves_only && p.kind != TRACK_MOVE) continue;
          const RowMarkerGeometry g = LayoutRowMarker(scale, int64_t(p.time_ms) - start, y);
          if (inside(g.hit.left + 3)) row.hits.push_back({RowHit::kPoint, g.hit, nullptr, nullptr, &p, false});
        }
        break;
      }
      case kGraphicsRow: {
        // While a project opens its frames are checked under the lock; the
        // rows must not hold up the window meanwhile.
        FrameLock lists(&movie_->frame_lists, std::try_to_lock);
        frames_busy_ = !lists.owns_lock();
        if (frames_busy_) break;
        for (auto& f : lists->frames) {
          const RowMarkerGeometry g = LayoutRowMarker(scale, int64_t(f->time_ms) - start, y);
          if (inside(g.hit.left + 3)) row.hits.push_back({RowHit::kFrame, g.hit, nullptr, f.get(), nullptr, false});
        }
        break;
      }
      case kSoundRow:
        if (row.sound) {
          // The object's start may have been moved by a drag of a marker, which doesn't touch the
          // row's own copy of it.
          row.sound->start_ms = row.object->start_ms;
          const int64_t s = int64_t(row.object->start_ms) - start;
          row.sound_left = scale.XOf(s);
          row.sound_right = scale.XOf(s + row.sound->duration_ms());
        }
        break;
    }
    y += kRowHeight;
  }
}

std::vector<std::pair<int64_t, int64_t>> ObjectRows::Waveform(const ObjectRow& row, const TimeScale& scale,
                                                              int64_t right) const {
  std::vector<std::pair<int64_t, int64_t>> points;
  const snd_sample_cache_t* c = row.sound ? row.sound->cache() : nullptr;
  if (!c || c->rate <= 0 || c->channels <= 0) return points;
  const int64_t x1 = row.sound_left, x2 = row.sound_right, y = row.rect.top;
  // The curve is centred between the lowest and highest sample and scaled by their distance, so it
  // fills the same height for quiet and loud sounds. With samples from -1000 to 1000 the middle is
  // 0 and the span 2000; a sample of 1000 gives 6.6, drawn 6 pixels from the centre line at y +
  // 11.
  const int mid = (int(c->min_sample) + int(c->max_sample)) / 2;
  const double span = std::abs(int(c->max_sample) - int(c->min_sample));
  points.emplace_back(x1, y + 11);
  // Columns under the name column are skipped, and the last point, drawn at i + 1, doesn't pass
  // `right`.
  for (int64_t i = std::max(x1, int64_t(scale.name_column)); i < x2 && i <= right - 1; ++i) {
    // The frame at that instant (120 columns a second), its first channel.
    const int64_t index = (i - x1 + 1) * c->rate / 120 * c->channels;
    if (index < 0 || index >= c->length) continue;
    const double v = span == 0 ? 0.0 : (c->sample(int(index)) - mid) / span * 13.2;
    points.emplace_back(i + 1, y + 11 + int64_t(v));
  }
  return points;
}

int64_t ObjectRows::TimeFromX(int64_t x) const {
  // In twelfths of a millisecond, truncated toward zero as a whole.
  const int64_t twelfths = (x - scale_.name_column - 6) * 100 + scale_.left_ms * 12 + MovieStart() * 12;
  const int64_t t = twelfths / 12;
  // Left of the zero point the time is negative, and rounding down keeps the steps even: -41
  // becomes -100. Callers hold the result to the movie start themselves.
  return FloorDiv(t, 100) * 100;
}

ObjectRow* ObjectRows::RowAt(int64_t x, int64_t y) const {
  for (auto& r : rows_)
    if (!r->hidden() && r->rect.Contains(x, y)) return r.get();
  return nullptr;
}

// `*row` is written only on a hit; otherwise the caller's value stays as it was.
const RowHit* ObjectRows::HitAt(int64_t x, int64_t y, const ObjectRow** row) const {
  for (auto& r : rows_) {
    if (r->hidden()) continue;
    for (const RowHit& h : r->hits)
      if (h.rect.Contains(x, y)) {
        if (row) *row = r.get();
        return &h;
      }
  }
  return nullptr;
}

// For each shown row from the top, the boxes are tried first, then the group glyph, the sound bar
// and the hit boxes. The first match decides the result, and only the bars and markers leave a
// drag behind.
ObjectRows::Press ObjectRows::ButtonDown(int64_t x, int64_t y, bool ctrl) {
  drag_ = {};
  if (!movie_) return Press::kNothing;
  for (auto& rp : rows_) {
    ObjectRow& row = *rp;
    if (row.hidden()) continue;
    // ButtonUp selects the row under the release only if it carries this mark, so it is set on
    // each row reached, before any hit test.
    row.pressed = true;
    if (row.lock_box.Contains(x, y)) {
      if (row.kind == kMouseRow) {
        movie_->track.locked = movie_->track.locked ? 0 : 1;
        if (host_) host_->RowsLockTrack(movie_->track.locked != 0);
      } else if (row.object) {
        row.object->locked = row.object->locked ? 0 : 1;
        if (host_) host_->RowsModified();
      }
      return Press::kBox;
    }
    if (row.visible_box.Contains(x, y)) {
      if (row.kind == kMouseRow) {
        movie_->track.show_pointer = movie_->track.show_pointer ? 0 : 1;
        if (host_) host_->RowsShowPointer(movie_->track.show_pointer != 0);
      } else if (row.object) {
        row.object->visible = row.object->visible ? 0 : 1;
        if (host_) {
          host_->RowsModified();
          host_->RowsObjectShown(row.object);
        }
      }
      return Press::kBox;
    }
    const bool in_row = row.rect.Contains(x, y);
    if ((row.kind == kObjectRow || row.kind == kSoundRow) && in_row && x > 0 && x < 16 && y > row.rect.top + 4 &&
        y < row.rect.top + 18) {
      // One press folds or unfolds all rows of this kind, not just the row pressed.
      bool& expanded = row.kind == kObjectRow ? objects_expanded : sounds_expanded;
      expanded = !expanded;
      UpdateGlyphs();
      return Press::kGroup;
    }
    // Sound rows have no entries in `hits`; the bar itself is tested against the edges Layout
    // stored.
    if (row.kind == kSoundRow && row.sound && in_row && x >= row.sound_left && x <= row.sound_right) {
      drag_.active = true;
      drag_.row_kind = kSoundRow;
      drag_.row = &row;
      drag_.sound = true;
      drag_.hit.object = row.object;
      // The press time is rounded to 100 ms, the start isn't. A sound starting at 1230 and pressed
      // at 1200 keeps an offset of 30, so dragging to 1500 puts it at 1530 and it doesn't jump
      // under the mouse.
      drag_.offset = int64_t(row.object->start_ms) - TimeFromX(x);
      return Press::kDrag;
    }
    for (const RowHit& h : row.hits) {
      if (!h.rect.Contains(x, y)) continue;
      if (row.kind == kGraphicsRow && ctrl && h.frame) {
        {
          // The frame is searched for by address in the current list, because the list may have
          // changed since Layout. The lock ends with this block, before the host is called.
          FrameLock lists(&movie_->frame_lists);
          for (auto& f : lists->frames)
            if (f.get() == h.frame) {
              if (f->is_switched_off()) f->switch_on();
              else f->switch_off();
            }
        }
        if (host_) {
          host_->RowsModified();
          host_->RowsFramesChanged();
        }
        // No drag is active yet, so this release only selects the row and clears the pressed
        // marks.
        ButtonUp(x, y, false);  // finished at once, as a release
        return Press::kFrameSwitched;
      }
      drag_.active = true;
      drag_.row_kind = row.kind;
      drag_.row = &row;
      // A copy, since the next Layout during the drag clears the row's hits.
      drag_.hit = h;
      drag_.ctrl = ctrl;
      const int64_t t = TimeFromX(x);
      if (h.target == RowHit::kObjectBar) {
        drag_.offset = int64_t(h.object->start_ms) - t;
        return Press::kDrag;
      }
      int64_t target_time = 0;
      if (h.target == RowHit::kFrame) {
        target_time = h.frame->time_ms;
        TrackLock track(&movie_->track.record);
        // Links the first pointer point at or after the frame. For a frame at 2000 and points at
        // 1950 and 2040, the point at 2040 is linked with an offset of 40. Without such a point
        // the frames move alone.
        for (track_point& p : track->points)
          if (p.time_ms >= h.frame->time_ms) {
            drag_.linked_point = &p;
            drag_.linked_offset = int64_t(p.time_ms) - target_time;
            break;
          }
      } else {
        target_time = h.point->time_ms;
        FrameLock lists(&movie_->frame_lists);
        for (auto& f : lists->frames)
          if (f->time_ms >= h.point->time_ms) {
            drag_.linked_frame = f.get();
            drag_.linked_offset = int64_t(f->time_ms) - target_time;
            break;
          }
      }
      drag_.drag_time = t;
      // Objects that start at or after the marker follow it. They are collected with Ctrl held
      // too, but MoveFrames and MovePoints return before moving them then.
      for (auto& o : movie_->objects.objects())
        if (int64_t(o->start_ms) >= target_time) drag_.followers.push_back(o.get());
      // Taken before the first move, so ButtonUp can tell whether the drag changed anything and
      // hand the old times to Undo.
      drag_.before = TakeMovieTimes(*movie_, drag_.followers);
      return Press::kDrag;
    }
  }
  return Press::kNothing;
}

// Moves by the step since the last call, not since the press, which is why drag_time is updated at
// the end. With drag_time at 2000 and t at 2300, a follower from 2500 to 4000 goes to 2800 and
// 4300.
void ObjectRows::MoveFollowers(int64_t t, std::vector<ObjectRow*>& changed) {
  const int64_t d = t - drag_.drag_time;
  if (d != 0)
    for (timeline_object* o : drag_.followers) {
      const int64_t length = int64_t(o->end_ms) - int64_t(o->start_ms);
      // A follower stops at the movie start, and its end is set from the new start so that its
      // length is kept.
      const int64_t start = std::max(MovieStart(), int64_t(o->start_ms) + d);
      o->start_ms = ClampU32(start);
      o->end_ms = ClampU32(start + length);
      if (ObjectRow* r = FindRowByObject(o)) changed.push_back(r);
    }
  drag_.drag_time = t;
}

// Puts the grabbed frame at t and moves the later frames with it, then lets the linked points and
// the followers go along. MovePoints does the same with frames and points in each other's roles.
void ObjectRows::MoveFrames(int64_t t, std::vector<ObjectRow*>& changed) {
  bool stopped;
  {
    // The frame lock is released before the track lock is taken, so this method doesn't hold both
    // at once.
    FrameLock lists(&movie_->frame_lists);
    FrameList& frames = lists->frames;
    auto it = std::find_if(frames.begin(), frames.end(), [&](auto& f) { return f.get() == drag_.hit.frame; });
    if (it == frames.end()) {  // the frames changed under the drag
      drag_ = {};
      return;
    }
    stopped = ShiftFrom(frames, it, t, MovieStart(), [](auto& f) -> uint32_t& { return f->time_ms; });
  }
  changed.push_back(FindRowOfKind(kGraphicsRow));
  // With Ctrl, without a linked point, or when the frame was held at its limit, the recorded
  // pointer and the objects stay where they are.
  if (drag_.ctrl || !drag_.linked_point || stopped) return;
  {
    TrackLock track(&movie_->track.record);
    auto& points = track->points;
    auto it = std::find_if(points.begin(), points.end(), [&](auto& p) { return &p == drag_.linked_point; });
    if (it == points.end()) {
      // Only the link is lost; the drag goes on and further moves shift the frames alone.
      drag_.linked_point = nullptr;
      return;
    }
    // The offset from the press keeps the distance between frame and point: with an offset of 40
    // and t at 2300 the point goes to 2340.
    ShiftFrom(points, it, t + drag_.linked_offset, MovieStart(), [](auto& p) -> uint32_t& { return p.time_ms; });
  }
  changed.push_back(FindRowOfKind(kMouseRow));
  MoveFollowers(t, changed);
}

void ObjectRows::MovePoints(int64_t t, std::vector<ObjectRow*>& changed) {
  bool stopped;
  {
    TrackLock track(&movie_->track.record);
    auto& points = track->points;
    auto it = std::find_if(points.begin(), points.end(), [&](auto& p) { return &p == drag_.hit.point; });
    if (it == points.end()) {
      // The grabbed point is no longer in the list, so the whole drag ends here rather than moving
      // some other point.
      drag_ = {};
      return;
    }
    stopped = ShiftFrom(points, it, t, MovieStart(), [](auto& p) -> uint32_t& { return p.time_ms; });
  }
  changed.push_back(FindRowOfKind(kMouseRow));
  if (drag_.ctrl || !drag_.linked_frame || stopped) return;
  {
    FrameLock lists(&movie_->frame_lists);
    FrameList& frames = lists->frames;
    auto it = std::find_if(frames.begin(), frames.end(), [&](auto& f) { return f.get() == drag_.linked_frame; });
    if (it == frames.end()) {
      drag_.linked_frame = nullptr;
      return;
    }
    ShiftFrom(frames, it, t + drag_.linked_offset, MovieStart(), [](auto& f) -> uint32_t& { return f->time_ms; });
  }
  changed.push_back(FindRowOfKind(kGraphicsRow));
  MoveFollowers(t, changed);
}

std::vector<ObjectRow*> ObjectRows::DragTo(int64_t x) {
  std::vector<ObjectRow*> changed;
  if (!drag_.active || !movie_) return changed;
  const int64_t t = TimeFromX(x);
  if (drag_.sound || drag_.hit.target == RowHit::kObjectBar) {
    timeline_object* o = drag_.hit.object;
    if (drag_.hit.resize) {
      // Stretching leaves a bar at least 50 ms long, even when the mouse is left of its start.
      o->end_ms = ClampU32(std::max(t, int64_t(o->start_ms) + 50));
    } else {
      const int64_t length = int64_t(o->end_ms) - int64_t(o->start_ms);
      // The bar stops at the movie start; its length is measured beforehand and kept.
      const int64_t start = std::max(MovieStart(), t + drag_.offset);
      o->start_ms = ClampU32(start);
      o->end_ms = ClampU32(start + length);
      if (drag_.row->sound) {
        drag_.row->sound->start_ms = o->start_ms;
        drag_.row->drag_look = true;  // the waveform shows white while it moves
      }
    }
    changed.push_back(drag_.row);
  } else if (drag_.hit.target == RowHit::kFrame) {
    MoveFrames(t, changed);
  } else {
    MovePoints(t, changed);
  }
  if (host_) host_->RowsModified();
  // FindRowOfKind may have added a null, and callers get real rows only.
  std::erase(changed, nullptr);
  return changed;
}

void ObjectRows::ButtonUp(int64_t x, int64_t y, bool ctrl) {
  if (!movie_) return;
  if (drag_.active) {
    const bool frames = drag_.hit.target == RowHit::kFrame || drag_.hit.target == RowHit::kPoint;
    // The mouse sounds are made again when pointer points may have moved: after any drag on the
    // Mouse row, or after a frame drag that had a linked point and no Ctrl.
    const bool sounds = !drag_.sound && (drag_.row_kind == kMouseRow ||
                                         (drag_.hit.target == RowHit::kFrame && !drag_.ctrl && drag_.linked_point));
    if (sounds) movie_->make_mouse_sounds();
    // Taken out before drag_ is reset, which would destroy it. The reset comes before the host
    // calls, so dragging() is already false when they run.
    std::optional<MovieTimes> before = std::move(drag_.before);
    drag_ = {};
    movie_->update_end_time();
    if (before) {
      // Moving a marker moves the recording's frames or pointer and what
      // follows them, and with them the movie's end: one step to undo.
      before->sounds_made = sounds;
      // Compared only after the sounds and the movie's end have been settled. A press and release
      // that moved nothing gives equal times and so no undo step.
      if (!TakeMovieTimes(*movie_, *before).SameAs(*before) && host_) host_->RowsTimesChanged(std::move(*before));
    }
    if (host_) {
      if (frames) host_->RowsFramesChanged();
      host_->RowsDragEnded();
    }
  }
  for (auto& rp : rows_) {
    ObjectRow& row = *rp;
    row.drag_look = false;
    if (row.hidden()) continue;
    if (row.pressed && row.rect.Contains(x, y)) {
      row.pressed = false;
      if (ctrl) {
        // The Mouse and Graphics rows have no object, so a Ctrl release on one of them clears the
        // row selection instead of adding to it.
        AddRowToSelection(row.object);
        if (row.object && host_) host_->RowsSelect(row.object, true);
      } else {
        SelectRow(&row);
        if (host_) host_->RowsSelect(row.object, false);
      }
    }
    row.pressed = false;
  }
}

// Needs a hit box under the point, not just a row; elsewhere the selection stays and both pointers
// are null. Sound rows are passed over.
ObjectRows::ContextPick ObjectRows::PickForMenu(int64_t x, int64_t y) {
  ContextPick pick;
  for (auto& rp : rows_) {
    ObjectRow& row = *rp;
    if (row.hidden() || row.kind == kSoundRow || !row.rect.Contains(x, y)) continue;
    for (const RowHit& h : row.hits)
      if (h.rect.Contains(x, y)) {
        pick.row = &row;
        pick.hit = &h;
        SelectRow(&row);
        if (host_) host_->RowsSelect(row.object, false);
        return pick;
      }
  }
  return pick;
}

// Leaves exactly this row selected; null deselects them all.
void ObjectRows::SelectRow(ObjectRow* row) {
  for (auto& r : rows_) r->selected = r.get() == row;
}

void ObjectRows::SelectObjectRow(const timeline_object* object) {
  ObjectRow* row = FindRowByObject(object);
  // An object without a row also ends with nothing selected, because no row's address equals null.
  for (auto& r : rows_) r->selected = object && r.get() == row;
}

void ObjectRows::AddRowToSelection(const timeline_object* object) {
  if (!object) {
    DeselectAllRows();
    return;
  }
  if (ObjectRow* row = FindRowByObject(object)) row->selected = true;
}

void ObjectRows::DeselectAllRows() {
  for (auto& r : rows_) r->selected = false;
}

bool ObjectRows::IsMouseRowSelected() const {
  const ObjectRow* m = FindRowOfKind(kMouseRow);
  return m && m->selected;
}

// With five rows shown and the second and fourth selected, down picks the fifth and up the first,
// and that row is then the only one selected. At either end of the list, or with nothing selected,
// it returns null and changes nothing.
ObjectRow* ObjectRows::SelectNeighbour(bool down) {
  std::vector<ObjectRow*> shown;
  for (auto& r : rows_)
    if (!r->hidden()) shown.push_back(r.get());
  ObjectRow* pick = nullptr;
  if (down) {
    for (size_t i = shown.size(); i-- > 0;)
      if (shown[i]->selected) {
        if (i + 1 < shown.size()) pick = shown[i + 1];
        break;
      }
  } else {
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i]->selected) {
        if (i > 0) pick = shown[i - 1];
        break;
      }
  }
  if (pick) SelectRow(pick);
  return pick;
}

// --- audio layers

MixBuffer SumSources(const std::vector<MixSource>& sources) {
  MixBuffer mix;
  if (sources.empty()) return mix;
  // Starts at the largest value so that the first source's start replaces it.
  mix.start_ms = UINT32_MAX;
  for (const MixSource& s : sources) mix.start_ms = std::min(mix.start_ms, s.start_ms);
  mix.rate = sources.front().samples->rate;
  // The mix starts at the earliest source, so the unsigned difference can't wrap. A source 500 ms
  // later at 44100 Hz begins at 500 * 44100 / 1000 = 22050.
  auto offset_of = [&](const MixSource& s) { return int64_t(s.start_ms - mix.start_ms) * s.samples->rate / 1000; };
  int64_t n = 0;
  // Counted in frames, since the mix has one channel. The channel count must not be 0, which
  // LoadSound has made sure of for samples held by a row.
  for (const MixSource& s : sources) n = std::max(n, offset_of(s) + s.samples->length / s.samples->channels);
  // More than a 32-bit count of samples is a buffer nobody can have.
  if (n > INT32_MAX) throw std::bad_alloc();
  // The sums are 32 bits wide, so overlapping 16-bit sounds may exceed the 16-bit range here;
  // WriteMixWave scales them back into it.
  mix.samples.assign(size_t(n), 0);
  for (const MixSource& s : sources) {
    const snd_sample_cache_t& c = *s.samples;
    const int64_t offset = offset_of(s);
    const int scale = c.width == 1 ? 256 : 1;
    if (c.channels == 1) {
      for (int i = 0; i < c.length; ++i) mix.samples[size_t(offset + i)] += c.sample(i) * scale;
    } else {
      for (int k = 0; k < c.length / 2; ++k)
        mix.samples[size_t(offset + k)] += (c.sample(2 * k) * scale + c.sample(2 * k + 1) * scale) / 2;
    }
  }
  return mix;
}

namespace {
// Low byte first whatever the machine's own order, as a RIFF file requires.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
}  // namespace

bool WriteMixWave(const std::string& path, const MixBuffer& mix) {
  int64_t peak = 0;
  // Widened first, because the absolute value of the lowest 32-bit number doesn't fit in 32 bits.
  for (int32_t v : mix.samples) peak = std::max<int64_t>(peak, std::llabs(int64_t(v)));
  const uint32_t n = uint32_t(mix.samples.size());
  std::vector<uint8_t> bytes;
  bytes.reserve(44 + size_t(n) * 2);
  PutTag(bytes, "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 1000 samples give 2036 here, 2000 for the data
  // chunk and a file of 2044 bytes.
  Put32(bytes, n * 2 + 36);
  PutTag(bytes, "WAVE");
  PutTag(bytes, "fmt ");
  // The format chunk: 16 bytes long, PCM, one channel, the rate, bytes per second, 2 bytes per
  // frame and 16 bits per sample.
  Put32(bytes, 16);
  Put16(bytes, 1);
  Put16(bytes, 1);
  Put32(bytes, uint32_t(mix.rate));
  Put32(bytes, uint32_t(mix.rate) * 2);
  Put16(bytes, 2);
  Put16(bytes, 16);
  PutTag(bytes, "data");
  Put32(bytes, n * 2);
  for (int32_t v : mix.samples) {
    // Loud mixes are lowered and quiet ones raised: with a peak of 65400 each sample is halved,
    // with a peak of 100 a sample of 50 becomes 16350. A silent mix has peak 0 and skips the
    // division.
    const int s = peak == 0 ? 0 : int(32700.0 / double(peak) * v);
    Put16(bytes, uint16_t(int16_t(s)));
  }
  // Created anew: a file that appeared under the name meanwhile is kept.
  std::FILE* f = std::fopen(path.c_str(), "wbx");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
  // write.
  const bool closed = std::fclose(f) == 0;
  if (written && closed) return true;
  std::error_code ec;
  // Reached only when the open above created the file, so no one else's file is removed.
  std::filesystem::remove(path, ec);
  return false;
}

std::string FreeMixName(const std::string& folder) {
  for (int i = 0; i < 999; ++i) {
    std::string name = "mix" + std::to_string(i) + ".wav";
    std::error_code ec;
    // A name whose check fails with an error doesn't count as free. A free name can still be taken
    // before it is used, which the exclusive open in WriteMixWave catches.
    if (!std::filesystem::exists(std::filesystem::path(folder) / name, ec) && !ec) return name;
  }
  return {};
}

// Nothing in the movie changes until the new file is written, so each failure result leaves the
// selected sounds as they were.
ObjectRows::MixResult ObjectRows::MixAudioLayers(ObjectEditor& edit, int scene, timeline_object** mixed) {
  if (mixed) *mixed = nullptr;
  if (!movie_ || !edit.HasMultiSelection()) return MixResult::kNothing;
  std::vector<timeline_object*> objects;
  std::vector<MixSource> sources;
  uint32_t locked = 0;
  for (timeline_object* o : edit.GetMultiSelection()) {
    if (o->type() != OBJ_SOUND) continue;
    // One locked source is enough to make the mixed sound locked.
    if (o->locked == 1) locked = 1;
    const ObjectRow* row = FindRowByObject(o);
    // A selected sound without loaded samples is left out of the mix and is not removed
    // afterwards.
    if (!row || !row->sound || !row->sound->cache()) continue;
    objects.push_back(o);
    sources.push_back({o->start_ms, row->sound->cache()});
  }
  if (sources.empty()) return MixResult::kNothing;
  const std::string name = FreeMixName(movie_->folder);
  if (name.empty()) return MixResult::kNoFreeName;
  MixBuffer mix;
  try {
    mix = SumSources(sources);
  } catch (const std::bad_alloc&) {
    return MixResult::kNothing;
  } catch (const std::length_error&) {
    return MixResult::kNothing;
  }
  if (!WriteMixWave((std::filesystem::path(movie_->folder) / name).string(), mix)) return MixResult::kNotWritten;
  // These entries point into samples owned by the rows, which are removed next.
  sources.clear();
  // The rows first (their samples go), then the editor lets go of each
  // source before it is freed.
  for (timeline_object* o : objects) RemoveObjectRow(o);
  edit.RemoveObjects([&](const timeline_object& o) {
    return std::find(objects.begin(), objects.end(), &o) != objects.end();
  });
  edit.ClearMultiSelection();
  // The 1000 ms are provisional: AddObjectRow loads the file just written and LoadSound sets the
  // real end.
  ObjectPtr sound(new sound_object(mix.start_ms, mix.start_ms + 1000));
  auto* s = static_cast<sound_object*>(sound.get());
  s->scene = uint32_t(scene);
  s->x1 = s->y1 = 0;
  s->wav_name = name;
  s->locked = locked;
  timeline_object* raw = edit.AddObject(std::move(sound));
  if (raw) {
    AddObjectRow(raw);
    edit.SelectObject(raw);
  }
  if (mixed) *mixed = raw;
  return MixResult::kMixed;
}
