// The compress and resize workers on a thread of their own while the user
// interface thread cancels them, reads the project and, after a finished
// resize, swaps the copy in and drops the old project: the project is
// untouched by a cancelled job, and the cursor pictures outlive the project
// they came from (ThreadSanitizer and AddressSanitizer builds).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "export/movie_jobs.h"
#include "imaging/cursor_bitmaps.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"
#include "platform/archive.h"
#include "platform/progress_sink.h"

namespace {

// Counts reports and carries the cancel request between two threads. Both fields are atomic
// because the worker calls SetPos and IsCancelled while the test thread polls steps and sets
// cancelled. The reported position is ignored; only the number of calls matters.
class FlagSink : public NullProgressSink {
 public:
  void SetPos(int32_t) override { ++steps; }
  bool IsCancelled() const override { return cancelled.load(); }
  std::atomic<bool> cancelled{false};
  std::atomic<int> steps{0};
};

// Builds frames that each cover the whole 128 x 96 picture, 100 ms apart: 40 frames start at 1000,
// 1100 and so on up to 4900, and the movie ends at 5000.
std::unique_ptr<vistrel> MakeMovie(int frames) {
  auto m = std::make_unique<vistrel>();
  m->init();
  m->canvas_rect = m->screen_rect = m->capture_rect = {0, 0, 128, 96};
  m->start_ms = 1000;
  m->end_ms = 1000 + 100 * frames;
  for (int n = 0; n < frames; ++n) {
    Owned<ImageSurface> s(surface_create(128, 96, 32, 0xFF0000, 0x00FF00, 0x0000FF));
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 128; ++x) {
        uint8_t* px = s->row(y) + x * 4;
        // The first byte shifts by one per frame, so neighbouring frames differ at every pixel.
        // With 40 frames it peaks at 127 + 39 = 166 and never wraps.
        px[0] = static_cast<uint8_t>(x + n), px[1] = static_cast<uint8_t>(y), px[2] = 60, px[3] = 0;
      }
    uint32_t length = 0;
    EncodedFrame* e = lossless_encode(s.get(), &length, kMethodLzo);
    auto f = std::make_unique<rect_item>();
    f->time_ms = m->start_ms + 100 * n;
    f->rects[0] = {0, 0, 128, 96};
    f->entry_kind[0] = ENTRY_ENCODED;
    f->set_image(0, e, length);
    f->count = 1;
    FrameLock(&m->frame_lists)->frames.push_back(std::move(f));
  }
  TrackLock track(&m->track.record);
  uint8_t* bits = nullptr;
  int stride = 0;
  for (int i = 0; i < 3; ++i) {
    track->cursors[i].image = create_dib_section(16, 32, 24, &bits, &stride);
    // Marks the project as the owner of the picture, the state that a finished job has to hand
    // over.
    track->cursors[i].owns = 1;
  }
  track->cursor_count = 3;
  return m;
}

std::vector<uint8_t> Serialised(vistrel& m) {
  platform::Archive ar = platform::Archive::writer();
  m.serialize(ar);
  return ar.written();
}

}  // namespace

TEST(MovieJobsThreads, CancelledMidwayWhileTheProjectIsRead) {
  auto m = MakeMovie(40);
  const std::vector<uint8_t> before = Serialised(*m);
  for (int cancel_at : {1, 10, 25}) {
    FlagSink sink;
    CompressJob compress;
    compress.movie = m.get();
    compress.sink = &sink;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      CompressThreadProc(compress);
      // Ends the polling loop below if the job finishes before it has reported cancel_at steps;
      // without it that loop would spin forever.
      done = true;
    });
    while (sink.steps < cancel_at && !done) TotalEncodedSize(*m);  // the view keeps reading
    sink.cancelled = true;
    // compressed is a plain field written by the worker, so it may be read only after the join.
    worker.join();
    EXPECT_EQ(compress.compressed, nullptr);
    EXPECT_EQ(Serialised(*m), before);

    FlagSink resize_sink;
    ResizeJob resize;
    // Cloned before the thread starts, so the worker changes only the copy while this thread reads
    // the project.
    resize.clone = m->clone();
    resize.sink = &resize_sink;
    resize.width = 64, resize.height = 48;
    std::atomic<bool> resized{false};
    std::thread resizer([&] {
      ResizeThreadProc(resize);
      resized = true;
    });
    while (resize_sink.steps < cancel_at && !resized) TotalEncodedSize(*m);
    resize_sink.cancelled = true;
    resizer.join();
    EXPECT_EQ(resize.result, 0);
    // The copy refers to the same cursor pictures as the project. It must give up ownership before
    // it is destroyed, or it would free pictures the project still uses.
    DisownCursors(*resize.clone);
    resize.clone.reset();
    EXPECT_EQ(Serialised(*m), before);
  }
}

TEST(MovieJobsThreads, FinishedResizeTakesOverTheCursorPictures) {
  auto m = MakeMovie(10);
  FlagSink sink;
  ResizeJob job;
  job.clone = m->clone();
  job.sink = &sink;
  job.width = 64, job.height = 48;
  std::thread worker([&] { ResizeThreadProc(job); });
  worker.join();
  ASSERT_EQ(job.result, 1);
  // Ownership has to move while both movies exist; resetting the project first would free the
  // pictures.
  TakeOverFromReplaced(*m, *job.clone);
  m.reset();
  std::unique_ptr<vistrel> current = std::move(job.clone);
  // Declared after current, so the lock is released before the movie that holds the record is
  // destroyed.
  TrackLock track(&current->track.record);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(track->cursors[i].image, nullptr);
    // Reads the picture itself, which the address sanitizer reports if it went with the old
    // project. The width is still 16 although the movie was halved.
    EXPECT_EQ(track->cursors[i].image->width, 16);
    EXPECT_EQ(track->cursors[i].owns, 1);
  }
}
