#pragma once
// The timeline's object rows without widgets: one row per element of the
// movie (the "Mouse" row, the inserted objects, the "Graphics" row, the
// sounds), their labels, tree glyphs, boxes and bars as laid out for a
// paint, and what a press, a drag and a release on them do to the movie:
// object bars moved and stretched, sound bars moved, frame and pointer
// markers dragged with their linked points and the objects that follow
// them, frames switched off and on. Sound rows hold a private copy of the
// sound's samples for their waveform and for mixing. Times are counted
// from the movie start on the scale (time_strip.h) and are absolute in the
// movie; the arithmetic is 64-bit, so a late recording clock never wraps.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/movie_times.h"
#include "editor/time_strip.h"

class vistrel;
class rect_item;
class timeline_object;
class ObjectEditor;
struct sfx_t;
struct snd_sample_cache_t;
struct track_point;

// A sound row's samples: a private copy of the loaded sound, kept until
// the row goes.
struct SoundRowSamples {
  SoundRowSamples() = default;
  ~SoundRowSamples();
  SoundRowSamples(const SoundRowSamples&) = delete;
  SoundRowSamples& operator=(const SoundRowSamples&) = delete;
  uint32_t start_ms = 0;  // kept equal to the sound object's start
  sfx_t* copy = nullptr;
  const snd_sample_cache_t* cache() const;
  // Length in ms: samples * 1000 / (channels * rate).
  int64_t duration_ms() const;
};

// Loads a WAV file and returns a private copy of its samples, or null when
// it cannot be loaded. The default registers the file with the sound
// engine; a copy without samples, or with rate or channel count 0, is none.
using SoundLoader = std::function<sfx_t*(const std::string& path)>;
sfx_t* LoadSoundRowCopy(const std::string& path);

// A box of a row that a press starts a drag from.
struct RowHit {
  enum Target { kObjectBar, kFrame, kPoint };
  Target target = kObjectBar;
  StripRect rect;
  timeline_object* object = nullptr;
  rect_item* frame = nullptr;
  track_point* point = nullptr;
  bool resize = false;  // the end handle of an object bar
};

struct ObjectRow {
  int kind = kObjectRow;  // TimelineRowKind
  timeline_object* object = nullptr;
  int object_type = 0;  // the object's type when the row was made
  std::string label;    // untranslated
  int icon = -1;        // into the row pictures; -1 none
  bool selected = false;
  bool pressed = false;
  bool drag_look = false;  // a sound bar drawn white while it is dragged
  int glyph = 0;
  StripRect rect{-1, -1, -1, -1};  // as last laid out
  StripRect lock_box, visible_box;  // empty when the row has none
  std::vector<RowHit> hits;
  std::unique_ptr<SoundRowSamples> sound;
  int64_t sound_left = 0, sound_right = 0;
  bool hidden() const { return glyph == 10; }
};

// The Tessik build's Mouse row: only move points are markers that can be
// dragged; clicks and keys are small marks without a hit box.
bool MouseRowMovesOnly();

// The label and picture of a row kind and object type.
std::pair<std::string, int> RowLabel(int kind, int object_type);

// What a press or a release on the rows asks of the windows around them.
class RowsHost {
 public:
  virtual ~RowsHost() = default;
  virtual void RowsModified() {}
  // Frames were switched or moved: the view rebuilds its screen.
  virtual void RowsFramesChanged() {}
  // An object's visibility changed: its place in the view is repainted.
  virtual void RowsObjectShown(timeline_object*) {}
  // The Mouse row's boxes.
  virtual void RowsShowPointer(bool) {}
  virtual void RowsLockTrack(bool) {}
  // A release selected a row: the view selects its object (null for the
  // Mouse and Graphics rows), alone or added to the multi-selection.
  virtual void RowsSelect(timeline_object*, bool /*add*/) {}
  // A drag ended: the movie's end may have changed.
  virtual void RowsDragEnded() {}
  // A frame or pointer marker's drag changed the movie's times (before
  // RowsDragEnded): `before` holds them as they were, for Undo.
  virtual void RowsTimesChanged(MovieTimes /*before*/) {}
};

class ObjectRows {
 public:
  static constexpr int kRowHeight = 22;
  ObjectRows() = default;
  ~ObjectRows();
  ObjectRows(const ObjectRows&) = delete;
  ObjectRows& operator=(const ObjectRows&) = delete;

  void SetHost(RowsHost* host) { host_ = host; }
  void SetSoundLoader(SoundLoader loader) { loader_ = std::move(loader); }

  // Builds every row of the movie: false for null (the rows are emptied).
  bool Attach(vistrel* movie);
  void Clear();
  vistrel* movie() const { return movie_; }
  const std::vector<std::unique_ptr<ObjectRow>>& rows() const { return rows_; }

  // The row of a newly added object (sounds at the end, other objects after
  // the Mouse row), selected; null when it gets none.
  ObjectRow* AddObjectRow(timeline_object* object);
  void RemoveObjectRow(const timeline_object* object);
  // The object rows back in the movie's layer order.
  void ReorderObjectRows();
  // After the movie's objects changed without the rows being told: rows of
  // objects that are gone go (before anything reads them), objects without
  // a row get one, in layer order. True when a row came or went.
  bool Sync();
  ObjectRow* FindRowByObject(const timeline_object* object) const;
  ObjectRow* FindRowOfKind(int kind) const;

  // --- tree glyphs and layout
  bool objects_expanded = true, sounds_expanded = true;
  void UpdateGlyphs();
  int ShownCount() const;
  // Where each row lies for a paint: y from -scroll top by 22 per shown row,
  // boxes, bars and hit boxes on the scale, the bar area ending at `right`.
  void Layout(const TimeScale& scale, int64_t scroll_top, int64_t right);
  // The rows' right end: min(width, name column + (movie length + 100 -
  // left) * 0.12), not below 0.
  int64_t RightEnd(const TimeScale& scale, int64_t width) const;
  // The waveform of a sound row laid out at y: polyline points.
  std::vector<std::pair<int64_t, int64_t>> Waveform(const ObjectRow& row, const TimeScale& scale, int64_t right) const;

  // The last Layout found the recorded frames held by the opening check,
  // so the Graphics row has no hit boxes yet; lay out again later.
  bool frames_busy() const { return frames_busy_; }

  // --- the mouse (row coordinates; Layout first)
  int64_t TimeFromX(int64_t x) const;  // absolute, rounded down to 100
  ObjectRow* RowAt(int64_t x, int64_t y) const;
  // The hit box under the point in a shown row, without side effects.
  const RowHit* HitAt(int64_t x, int64_t y, const ObjectRow** row = nullptr) const;
  enum class Press { kNothing, kBox, kGroup, kDrag, kFrameSwitched };
  Press ButtonDown(int64_t x, int64_t y, bool ctrl);
  // The drag in progress follows the mouse; the rows whose look changed are
  // returned. Ends nothing.
  std::vector<ObjectRow*> DragTo(int64_t x);
  bool dragging() const { return drag_.active; }
  void ButtonUp(int64_t x, int64_t y, bool ctrl);
  // A press finished at once, as a right click selects a row: the target
  // of the hit box under the point (frame, point or object), or nothing.
  struct ContextPick {
    ObjectRow* row = nullptr;
    const RowHit* hit = nullptr;
  };
  ContextPick PickForMenu(int64_t x, int64_t y);

  // --- selection (rows only)
  void SelectRow(ObjectRow* row);
  void SelectObjectRow(const timeline_object* object);
  void AddRowToSelection(const timeline_object* object);
  void DeselectAllRows();
  bool IsMouseRowSelected() const;
  // Page Up and Page Down: the row before the first selected, after the
  // last selected. Returns it, or null.
  ObjectRow* SelectNeighbour(bool down);

  // --- audio layers
  enum class MixResult { kNothing, kNoFreeName, kNotWritten, kMixed };
  // The selected sound objects with samples summed into one new mono WAV
  // file beside the project, which replaces them (selected). `scene` is the
  // view's mode. The sources are unlinked from the editor before they are
  // freed.
  MixResult MixAudioLayers(ObjectEditor& edit, int scene, timeline_object** mixed = nullptr);

 private:
  ObjectRow* MakeRow(timeline_object* object);
  bool LoadSound(ObjectRow& row);
  int64_t MovieStart() const;
  void Drop(std::vector<std::unique_ptr<ObjectRow>>::iterator it);
  void MoveFrames(int64_t t, std::vector<ObjectRow*>& changed);
  void MovePoints(int64_t t, std::vector<ObjectRow*>& changed);
  void MoveFollowers(int64_t t, std::vector<ObjectRow*>& changed);

  struct DragRecord {
    bool active = false;
    int row_kind = 0;
    ObjectRow* row = nullptr;
    RowHit hit;
    bool sound = false;
    bool ctrl = false;
    int64_t offset = 0;         // object or sound start - press time
    rect_item* linked_frame = nullptr;
    track_point* linked_point = nullptr;
    int64_t linked_offset = 0;  // linked time - target time
    int64_t drag_time = 0;
    std::vector<timeline_object*> followers;
    std::optional<MovieTimes> before;  // a marker's drag: the times at the press
  };

  vistrel* movie_ = nullptr;
  bool frames_busy_ = false;
  RowsHost* host_ = nullptr;
  SoundLoader loader_;
  std::vector<std::unique_ptr<ObjectRow>> rows_;
  TimeScale scale_;
  DragRecord drag_;
};

// Mixing sounds into one mono 16-bit WAV file.
struct MixSource {
  uint32_t start_ms = 0;
  const snd_sample_cache_t* samples = nullptr;
};
// The summed mix from the earliest start: each source at offset (start -
// earliest) * rate / 1000; stereo frames as the truncated mean of their
// channels; 8-bit samples times 256.
struct MixBuffer {
  uint32_t start_ms = 0;
  int rate = 0;
  std::vector<int32_t> samples;
};
MixBuffer SumSources(const std::vector<MixSource>& sources);
// Normalised to a peak of 32700 and written as "RIFF" mono 16-bit PCM.
// False when the file cannot be written (nothing is left behind then).
bool WriteMixWave(const std::string& path, const MixBuffer& mix);
// The first "mix%d.wav" (0 to 998) not in the folder, or empty when all are
// taken.
std::string FreeMixName(const std::string& folder);
