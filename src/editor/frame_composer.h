#pragma once
// The recorded screen as it stands at a moment of the movie: a picture of
// the capture size that changes only by the rectangles of the frames
// reached, kept in step with the play-head.
//
// Which records a moment shows is the rule of movie/shown_frames.h (the
// one the exports follow); switched-off records and records from before
// the start take no part. Seeking does not replay the movie from its
// start: at checkpoints the composer keeps the records that still own a
// visible pixel there (the coverage), and a seek starts from the canvas
// colour, applies the coverage of the checkpoint before the frame and then
// the frames after it. A checkpoint is taken only once at least half as
// many frames have passed since the last one as it has records to keep, so
// the coverage held stays below twice the frames, however the rectangles
// lie.
// No Qt.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "platform/rect.h"

class rect_item;
class vistrel;
struct Bitmap;
struct track_point;

class FrameComposer {
 public:
  // At least this many frames lie between two checkpoints.
  static constexpr int kCheckpointSpacing = 64;

  // Takes the movie's frames as they are now (the movie must outlive the
  // composer, and Build runs again after its frames change) and shows the
  // canvas colour. False, with nothing to show, for an empty capture area,
  // one beyond 9000 pixels either way, or when memory runs out.
  bool Build(const vistrel& movie, int checkpoint_spacing = kCheckpointSpacing);
  // The picture the movie opens with, from its first `readable` records
  // alone, while the rest of `frames` (the movie's list) may not be read
  // yet: those of them shown at the movie's start are painted over the
  // canvas colour. Nothing else is known (no frame is in force, nothing
  // composes) until Build. False as for Build.
  bool ShowOpening(const vistrel& movie, const std::list<std::unique_ptr<rect_item>>& frames, size_t readable);
  void Clear();
  bool ready() const { return !pixels_.empty(); }

  int width() const { return width_; }
  int height() const { return height_; }
  // Top row first, width pixels a row, 0xFFRRGGBB.
  const uint32_t* pixels() const { return pixels_.data(); }
  uint32_t* pixels() { return pixels_.data(); }

  // The shown records in list order; an index below means one of these.
  int frame_count() const { return static_cast<int>(frames_.size()); }
  const rect_item* record(int index) const;
  // The record in force `ms` after the movie's start: the last one shown by
  // then; -1 when none is (a movie without pictures).
  int FrameAt(uint32_t ms) const;
  // The movie's frames changed since Build (records added, removed or
  // switched off or on): Build must run again before the next composition.
  bool Stale() const;
  // Makes the picture that of frame `index` (-1: the canvas colour alone)
  // and returns the index; nothing is done when it already is.
  int ComposeFrame(int index);
  int ComposeAt(uint32_t ms) { return ComposeFrame(FrameAt(ms)); }
  int last_composed() const { return last_; }
  // The next composition starts again from a checkpoint.
  void Invalidate() { last_ = kNone; }

  // How many records the checkpoints hold together, and how many there are.
  size_t coverage_size() const;
  size_t checkpoint_count() const { return checkpoints_.size(); }

 private:
  struct Checkpoint {
    int frame = 0;
    std::vector<uint32_t> owners;  // ascending frame indexes
  };
  static constexpr int kNone = -2;

  // Takes the movie's capture area and canvas colour; false as for Build.
  bool Size(const vistrel& movie);
  void Fill();
  // Paints the record's entries at their place, each clipped to the
  // picture and to its decoded size; a missing or undecodable entry ends
  // the record.
  void Apply(const rect_item& record);
  bool PaintBitmap(int x0, int y0, const Bitmap& part);
  // Copies w x h pixels of `bytes` each (blue, green, red first) whose
  // top-down rows row(y) gives, with the corner at (x0, y0), clipped.
  template <class Row>
  void Paint(int x0, int y0, int w, int h, int bytes, Row&& row);
  // The part of the capture area an entry paints.
  platform::Rect EntryArea(const rect_item& record, int slot) const;

  // What Build saw of the frame list, to notice a change.
  static uint64_t Signature(const vistrel& movie);

  const vistrel* movie_ = nullptr;
  uint64_t signature_ = 0;
  platform::Rect capture_;
  int width_ = 0, height_ = 0;
  uint32_t canvas_ = 0xFFFFFFFF;
  std::vector<uint32_t> pixels_;
  std::vector<const rect_item*> frames_;
  std::vector<int64_t> shown_from_;  // ms after the start, non-decreasing
  std::vector<Checkpoint> checkpoints_;
  int last_ = kNone;
};

// The mouse event in force at an absolute time in time-ordered points: the
// last one at or before it, the first when all are later; end() for none.
std::list<track_point>::const_iterator track_point_at(const std::list<track_point>& points, uint32_t time_ms);

// Where the pointer is between two mouse events: the event in force at the
// time gives the picture; its place moves in a straight line towards the
// next event's, reached at that event's time (truncated per axis). Before
// the first event it stands at the first; after the last, at the last; two
// events of one time show the later one's place. `point` is null for none.
struct PointerPlace {
  const track_point* point = nullptr;
  int x = 0, y = 0;
};
PointerPlace pointer_place_at(const std::list<track_point>& points, uint32_t time_ms);
