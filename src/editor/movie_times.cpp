/*
 * Snapshots the frame times, track point times, object spans and end of a movie, and writes such a
 * snapshot back. The two forms of TakeMovieTimes share TakeTracks; the second takes its objects
 * from an earlier snapshot, so that SameAs can compare the two entry by entry. Spans hold plain
 * pointers, so their objects must still exist when that form or RestoreMovieTimes runs.
 */
#include "editor/movie_times.h"

#include "items/sound_object.h"
#include "movie/vistrel.h"

bool MovieTimes::SameAs(const MovieTimes& o) const {
  if (frames != o.frames || points != o.points || end_ms != o.end_ms || objects.size() != o.objects.size())
    return false;
  for (size_t i = 0; i < objects.size(); ++i)
    if (objects[i].object != o.objects[i].object || objects[i].start_ms != o.objects[i].start_ms ||
        objects[i].end_ms != o.objects[i].end_ms)
      return false;
  return true;
}

namespace {

void TakeTracks(vistrel& movie, MovieTimes& t) {
  {
    ConstFrameLock lists(&movie.frame_lists);
    t.frames.reserve(lists->frames.size());
    for (const auto& f : lists->frames) t.frames.push_back(f->time_ms);
  }
  {
    ConstTrackLock track(&movie.track.record);
    t.points.reserve(track->points.size());
    for (const auto& p : track->points) t.points.push_back(p.time_ms);
  }
  t.end_ms = movie.end_ms;
}

}  // namespace

MovieTimes TakeMovieTimes(vistrel& movie, const std::vector<timeline_object*>& objects) {
  MovieTimes t;
  TakeTracks(movie, t);
  for (timeline_object* o : objects) {
    if (auto* s = dynamic_cast<sound_object*>(o); s && s->generated) continue;
    t.objects.push_back({o, o->start_ms, o->end_ms});
  }
  return t;
}

MovieTimes TakeMovieTimes(vistrel& movie, const MovieTimes& like) {
  MovieTimes t;
  TakeTracks(movie, t);
  for (const MovieTimes::Span& s : like.objects) t.objects.push_back({s.object, s.object->start_ms, s.object->end_ms});
  t.sounds_made = like.sounds_made;
  return t;
}

void RestoreMovieTimes(vistrel& movie, const MovieTimes& t) {
  {
    FrameLock lists(&movie.frame_lists);
    // Times are matched to frames by position alone, so a different count would give frames the
    // times of others.
    if (lists->frames.size() == t.frames.size()) {
      size_t i = 0;
      for (auto& f : lists->frames) f->time_ms = t.frames[i++];
    }
  }
  {
    TrackLock track(&movie.track.record);
    if (track->points.size() == t.points.size()) {
      size_t i = 0;
      for (auto& p : track->points) p.time_ms = t.points[i++];
    }
  }
  for (const MovieTimes::Span& s : t.objects) {
    s.object->start_ms = s.start_ms;
    s.object->end_ms = s.end_ms;
  }
  // The sounds come from the track, so its times must be back first; end_ms is written last and
  // holds whatever make_mouse_sounds does.
  if (t.sounds_made) movie.make_mouse_sounds();
  movie.end_ms = t.end_ms;
}
