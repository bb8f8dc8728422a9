// The workers of "Compress movie" and "Movie Size": they work on a copy, so
// a cancel at any step leaves the project byte for byte as it was; a copy
// that replaces the project takes over its cursor pictures, which outlive
// the old project (run under the address sanitizer too).
#include <gtest/gtest.h>

#include <atomic>

#include "export/movie_jobs.h"
#include "imaging/cursor_bitmaps.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"
#include "platform/archive.h"
#include "platform/progress_sink.h"

namespace {

// Cancels once the job reported `steps` positions.
class CancelAfter : public NullProgressSink {
 public:
  explicit CancelAfter(int steps) : steps_(steps) {}
  void SetPos(int32_t) override { ++seen_; }
  bool IsCancelled() const override { return seen_ >= steps_; }

 private:
  int steps_;
  std::atomic<int> seen_{0};
};

// Whole pictures of 96 x 64 that differ in a small square, and a pointer.
std::unique_ptr<vistrel> MakeMovie(int frames) {
  auto m = std::make_unique<vistrel>();
  m->init();
  m->canvas_rect = m->screen_rect = m->capture_rect = {0, 0, 96, 64};
  m->start_ms = 1000;
  m->end_ms = 1000 + 100 * frames;
  for (int n = 0; n < frames; ++n) {
    Owned<ImageSurface> s(surface_create(96, 64, 32, 0xFF0000, 0x00FF00, 0x0000FF));
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) {
        uint8_t* px = s->row(y) + x * 4;
        const bool square = x >= 4 * n && x < 4 * n + 5 && y < 5;
        px[0] = square ? 0 : static_cast<uint8_t>(x * 2), px[1] = static_cast<uint8_t>(y * 3), px[2] = 90, px[3] = 0;
      }
    uint32_t length = 0;
    EncodedFrame* e = lossless_encode(s.get(), &length, kMethodLzo);
    auto f = std::make_unique<rect_item>();
    f->time_ms = m->start_ms + 100 * n;
    f->rects[0] = {0, 0, 96, 64};
    f->entry_kind[0] = ENTRY_ENCODED;
    f->set_image(0, e, length);
    f->count = 1;
    FrameLock(&m->frame_lists)->frames.push_back(std::move(f));
  }
  TrackLock track(&m->track.record);
  uint8_t* bits = nullptr;
  int stride = 0;
  track->cursors[0].image = create_dib_section(16, 32, 24, &bits, &stride);
  track->cursors[0].owns = 1;
  track->points.push_back({10, 10, 0, TRACK_MOVE, 1000});
  return m;
}

std::vector<uint8_t> Serialised(vistrel& m) {
  platform::Archive ar = platform::Archive::writer();
  m.serialize(ar);
  return ar.written();
}

}  // namespace

TEST(MovieJobs, TotalEncodedSizeAddsEveryEntry) {
  auto m = MakeMovie(3);
  uint64_t sum = 0;
  for (const auto& f : ConstFrameLock(&m->frame_lists)->frames) sum += f->sizes[0];
  EXPECT_EQ(TotalEncodedSize(*m), sum);
  EXPECT_EQ(TotalEncodedSize(vistrel()), 0u);
}

TEST(MovieJobs, CompressKeepsTheProjectAndGivesASmallerCopy) {
  auto m = MakeMovie(8);
  const std::vector<uint8_t> before = Serialised(*m);
  for (int steps : {0, 1, 4}) {
    CancelAfter sink(steps);
    CompressJob job;
    job.movie = m.get();
    job.sink = &sink;
    EXPECT_EQ(CompressThreadProc(job), 0) << steps;
    EXPECT_EQ(job.compressed, nullptr);
    EXPECT_EQ(Serialised(*m), before) << "cancelled after " << steps;
  }
  NullProgressSink sink;
  CompressJob job;
  job.movie = m.get();
  job.sink = &sink;
  ASSERT_EQ(CompressThreadProc(job), 1);
  ASSERT_NE(job.compressed, nullptr);
  EXPECT_EQ(job.size_before, TotalEncodedSize(*m));
  EXPECT_LT(job.size_after, job.size_before);
  EXPECT_EQ(Serialised(*m), before) << "the project itself is only read";
  // Nothing more to gain from the compressed copy.
  CompressJob again;
  again.movie = job.compressed.get();
  EXPECT_EQ(CompressThreadProc(again), 0);
  EXPECT_EQ(again.size_before, job.size_after);
}

TEST(MovieJobs, ResizeCancelledOrDoneAndTheCursorPicturesChangeHands) {
  auto m = MakeMovie(6);
  const std::vector<uint8_t> before = Serialised(*m);
  const BitmapHandle picture = TrackLock(&m->track.record)->cursors[0].image;
  {
    CancelAfter sink(2);
    ResizeJob job;
    job.clone = m->clone();
    job.sink = &sink;
    job.width = 48, job.height = 32;
    EXPECT_EQ(ResizeThreadProc(job), 0);
    DisownCursors(*job.clone);
    EXPECT_EQ(TrackLock(&job.clone->track.record)->cursors[0].owns, 0);
    job.clone.reset();
  }
  EXPECT_EQ(Serialised(*m), before);
  EXPECT_EQ(TrackLock(&m->track.record)->cursors[0].owns, 1);

  NullProgressSink sink;
  ResizeJob job;
  job.clone = m->clone();
  job.sink = &sink;
  job.width = 48, job.height = 32;
  ASSERT_EQ(ResizeThreadProc(job), 1);
  EXPECT_EQ(job.clone->capture_rect, (platform::Rect{0, 0, 48, 32}));
  m->flags = 1;
  m->extension = ".zqe";
  TakeOverFromReplaced(*m, *job.clone);
  EXPECT_EQ(TrackLock(&m->track.record)->cursors[0].owns, 0);
  m.reset();  // the old project goes; its pointer picture lives on in the copy
  TrackLock track(&job.clone->track.record);
  EXPECT_EQ(track->cursors[0].owns, 1);
  ASSERT_NE(track->cursors[0].image, nullptr);
  EXPECT_EQ(track->cursors[0].image->pixels, picture->pixels);
  EXPECT_EQ(job.clone->flags, 1u);
  EXPECT_EQ(job.clone->extension, ".zqe");
}
