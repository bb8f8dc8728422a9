#pragma once
// The times of a movie that a drag of a frame or pointer marker on the
// timeline changes, kept as they were before it so that Undo can put them
// back exactly: every recorded frame's and track point's time, the spans
// of the objects that followed the marker, and the movie's end. No Qt.
#include <cstdint>
#include <vector>

class timeline_object;
class vistrel;

struct MovieTimes {
  struct Span {
    timeline_object* object = nullptr;
    uint32_t start_ms = 0, end_ms = 0;
  };
  std::vector<uint32_t> frames, points;  // in list order
  std::vector<Span> objects;
  uint32_t end_ms = 0;
  // The click sounds were made again from the track after the drag, so
  // they are made again after the times are put back.
  bool sounds_made = false;

  bool SameAs(const MovieTimes& other) const;
};

// The times now. Click sounds made from the track are left out of the
// objects: they are made anew from the track rather than kept.
MovieTimes TakeMovieTimes(vistrel& movie, const std::vector<timeline_object*>& objects);
// The same times again, for the same objects.
MovieTimes TakeMovieTimes(vistrel& movie, const MovieTimes& like);
// Puts the times back. A frame list or track whose length changed since is
// left as it is (the editing that changes them clears the undo list).
void RestoreMovieTimes(vistrel& movie, const MovieTimes& times);
