#pragma once
// The workers of "Compress movie" and "Movie Size": each runs on the
// progress dialog's thread on a copy of the project and leaves the project
// itself alone, so a cancel (or a failure) midway changes nothing; the
// command swaps the copy in only when the worker finished.
#include <cstdint>
#include <memory>

class ProgressSink;
class vistrel;

// The size of a movie's recorded pictures: the encoded entries of every
// frame, in bytes.
uint64_t TotalEncodedSize(const vistrel& movie);

// What "Compress movie" hands its worker and reads back.
struct CompressJob {
  const vistrel* movie = nullptr;        // the project; only read
  // The copy to compress, made by the command on the interface thread
  // (objects are copied while nothing draws them); made here when null.
  std::unique_ptr<vistrel> copy;
  ProgressSink* sink = nullptr;
  uint64_t size_before = 0;              // the project's size, measured first
  uint64_t size_after = 0;               // the copy's size when compressed
  std::unique_ptr<vistrel> compressed;   // the smaller copy; null otherwise
  int result = 0;                        // 1 when `compressed` is there
};

// Compresses a copy of job.movie. The copy is kept (result 1) only when
// the compression finished and made the pictures smaller; a cancel, a
// refusal or no gain leaves result 0 and no copy.
int CompressThreadProc(CompressJob& job);

// What "Movie Size" hands its worker: the copy the command made and the
// new size of the recorded area.
struct ResizeJob {
  std::unique_ptr<vistrel> clone;
  ProgressSink* sink = nullptr;
  int width = 0, height = 0;
  bool smooth = true;
  int result = 0;  // 1 when the clone was scaled completely
};

int ResizeThreadProc(ResizeJob& job);

// What a copy of a movie does not take over but a project being replaced
// by it needs: the pointer's shadow flag, the never-saved mark and the
// file's extension; and the cursor pictures pass to the copy (its table
// entries own them from now on, the old movie's no longer do).
void TakeOverFromReplaced(vistrel& old_movie, vistrel& replacement);
// A copy that is dropped owns none of the cursor pictures it shares.
void DisownCursors(vistrel& movie);
