/*
 * Runs compression and resizing on copies of a movie and settles which movie's cursor entries own
 * their pictures afterwards. Each worker clears its job's result first, so an early return reads
 * as failure. A copy that is taken over needs TakeOverFromReplaced.
 */
#include "export/movie_jobs.h"

#include "movie/vistrel.h"
#include "platform/progress_sink.h"

uint64_t TotalEncodedSize(const vistrel& movie) {
  uint64_t total = 0;
  ConstFrameLock lists(&movie.frame_lists);
  for (const auto& frame : lists->frames)
    for (int i = 0; i < frame->count && i < kFrameSlots; ++i) total += frame->sizes[i];
  return total;
}

int CompressThreadProc(CompressJob& job) {
  job.result = 0;
  job.compressed.reset();
  if (!job.movie) return 0;
  job.size_before = TotalEncodedSize(*job.movie);
  job.size_after = job.size_before;
  std::unique_ptr<vistrel> copy = job.copy ? std::move(job.copy) : job.movie->clone();
  if (!copy) return 0;
  if (job.sink && job.sink->IsCancelled()) return 0;
  if (!copy->compress(job.sink)) {
    DisownCursors(*copy);
    return 0;
  }
  if (job.sink && job.sink->IsCancelled()) {
    DisownCursors(*copy);
    return 0;
  }
  // Taken with the same sum as size_before, so the two compare directly: from 5000 bytes, 4999 is
  // kept and 5000 is rejected.
  const uint64_t after = TotalEncodedSize(*copy);
  // A "compressed" movie that is no smaller is not worth replacing the
  // project with.
  if (after >= job.size_before) {
    DisownCursors(*copy);
    return 0;
  }
  job.size_after = after;
  job.compressed = std::move(copy);
  job.result = 1;
  return 1;
}

int ResizeThreadProc(ResizeJob& job) {
  job.result = 0;
  if (!job.clone) return 0;
  job.result = vistrel::resize(*job.clone, job.width, job.height, job.smooth, job.sink);
  // A cancel seen here overrides a success that resize has just returned.
  if (job.sink && job.sink->IsCancelled()) job.result = 0;
  return job.result;
}

void TakeOverFromReplaced(vistrel& old_movie, vistrel& replacement) {
  replacement.flags = old_movie.flags;
  replacement.unsaved_recording = old_movie.unsaved_recording;
  replacement.extension = old_movie.extension;
  {
    // The inner block releases this lock before the old movie's track is locked, so the two are
    // not held together.
    TrackLock to(&replacement.track.record);
    for (auto& entry : to->cursors) entry.owns = 1;
  }
  TrackLock from(&old_movie.track.record);
  for (auto& entry : from->cursors) entry.owns = 0;
}

void DisownCursors(vistrel& movie) {
  TrackLock held(&movie.track.record);
  for (auto& entry : held->cursors) entry.owns = 0;
}
