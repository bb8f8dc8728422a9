// The encoding worker against a fast producer, run under ThreadSanitizer:
// every record reaches the frame list once, in order, encoded exactly once.
#include "recorder/encoding_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/rect_item.h"
#include "movie/vistrel.h"
#include "recorder/capture_state.h"

namespace {

constexpr int kSide = 8;

// A record with one rectangle of raw 32-bit pixels that all hold `tag`.
rect_item* make_record(uint32_t time, uint32_t tag) {
  auto* r = new rect_item;
  r->time_ms = time;
  r->count = 1;
  r->rects[0] = {0, 0, kSide, kSide};
  auto raw = std::make_unique<captured_pixels>();
  raw->width = raw->height = kSide;
  raw->bits = 32;
  raw->pitch = 4 * kSide;
  raw->bytes.resize(raw->pitch * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) std::memcpy(raw->row(y) + 4 * x, &tag, 4);
  r->dd_surfaces[0] = std::move(raw);
  return r;
}

uint32_t decoded_tag(const rect_item& r) {
  Owned<ImageSurface> s(lossless_decode(r.images[0], r.sizes[0]));
  if (!s || s->width != kSide || s->height != kSide) return 0xFFFFFFFF;
  uint32_t first;
  std::memcpy(&first, s->row(0), 4);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (std::memcmp(s->row(y) + 4 * x, &first, 4) != 0) return 0xFFFFFFFE;
  return first;
}

struct EncodingWorker : testing::Test {
  vistrel movie;
  void SetUp() override {
    set_capture_movie(&movie);
    capture_state.use_gdi = 0;
    set_surface_color_masks(0xFF0000, 0xFF00, 0xFF, 32);
    movie.recording = 1;
  }
  void TearDown() override {
    stop_encode_worker();
    set_encode_hook(nullptr);
    set_capture_movie(nullptr);
  }
  // The close protocol: recording off, wait for the list to drain, stop.
  void close() {
    movie.recording = 0;
    while (has_pending_frames() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop_encode_worker();
  }
};

TEST_F(EncodingWorker, FastProducerLosesNothingAndEncodesEachRecordOnce) {
  constexpr int kRecords = 2000;
  ASSERT_TRUE(start_encode_worker());
  std::thread producer([&] {
    for (int i = 0; i < kRecords; ++i) {
      rect_item* r = make_record(1000 + i, 0x00100000u + i);
      FrameLock lists(&movie.frame_lists);
      lists->pending_frames.emplace_back(r);
    }
  });
  producer.join();
  close();
  FrameLock lists(&movie.frame_lists);
  ASSERT_TRUE(lists->pending_frames.empty());
  ASSERT_EQ(lists->frames.size(), static_cast<size_t>(kRecords));
  int i = 0;
  std::set<const void*> images;
  for (const auto& f : lists->frames) {
    const rect_item* r = f.get();
    ASSERT_EQ(r->time_ms, 1000u + i) << "frames keep the order they were grabbed in";
    ASSERT_EQ(r->count, 1);
    EXPECT_EQ(r->entry_kind[0], 2);
    EXPECT_EQ(decoded_tag(*r), 0x00100000u + i);
    EXPECT_TRUE(images.insert(r->images[0]).second);
    EXPECT_EQ(r->dd_surfaces[0], nullptr) << "raw pixels are released once encoded";
    ++i;
  }
}

// The worker takes a record onto the frame list under the lock and encodes it
// after letting go of the lock.
std::atomic<vistrel*> g_observed_movie{nullptr};
std::atomic<int> g_encoded_outside_lock{0}, g_encoded_total{0}, g_on_frame_list{0};
void observe(rect_item* record) {
  vistrel* m = g_observed_movie;
  ++g_encoded_total;
  // Other threads take the lock for a moment (the stop polls the list), so
  // one failed try proves nothing; the worker holding it would fail them all.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    FrameLock lists(&m->frame_lists, std::try_to_lock);
    if (!lists.owns_lock()) {
      std::this_thread::yield();
      continue;
    }
    ++g_encoded_outside_lock;
    for (const auto& f : lists->frames)
      if (f.get() == record) ++g_on_frame_list;
    break;
  }
}

TEST_F(EncodingWorker, EncodesOutsideTheLockAfterMovingToTheFrameList) {
  g_observed_movie = &movie;
  set_encode_hook(observe);
  ASSERT_TRUE(start_encode_worker());
  for (int i = 0; i < 50; ++i) {
    FrameLock(&movie.frame_lists)->pending_frames.emplace_back(make_record(i + 1, i));
  }
  close();
  EXPECT_EQ(g_encoded_total, 50);
  EXPECT_EQ(g_encoded_outside_lock, 50);
  EXPECT_EQ(g_on_frame_list, 50);
}

TEST_F(EncodingWorker, SleepsOnlyWhenTheListIsEmpty) {
  // while a capture runs, a backlog is worked off without the 10 ms pauses
  {
    FrameLock lists(&movie.frame_lists);
    for (int i = 0; i < 300; ++i) lists->pending_frames.emplace_back(make_record(i + 1, i));
  }
  ASSERT_TRUE(start_encode_worker());
  // Once the list is empty the worker naps every 10 ms; on a busy machine
  // this thread may see the empty list late, so the naps of that delay are
  // allowed for (a worker napping between frames would nap ~300 times).
  auto last_seen_busy = std::chrono::steady_clock::now();
  while (has_pending_frames() != 0) {
    last_seen_busy = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const unsigned sleeps = encode_worker_sleeps();
  const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                          last_seen_busy).count();
  EXPECT_LE(sleeps, 2u + unsigned(late / 10));
  close();
  EXPECT_EQ(FrameLock(&movie.frame_lists)->frames.size(), 300u);
}

TEST_F(EncodingWorker, EntriesWithoutPixelsAreLeftOutAndEmptyFramesDropped) {
  auto* partial = make_record(10, 7);
  partial->count = 2;
  partial->rects[1] = {50, 50, 60, 60};  // its copy was never made
  auto* empty = new rect_item;
  empty->time_ms = 20;
  empty->count = 1;
  empty->rects[0] = {0, 0, 4, 4};
  {
    FrameLock lists(&movie.frame_lists);
    lists->pending_frames.emplace_back(partial);
    lists->pending_frames.emplace_back(empty);
    lists->pending_frames.emplace_back(make_record(30, 9));
  }
  ASSERT_TRUE(start_encode_worker());
  close();
  FrameLock lists(&movie.frame_lists);
  ASSERT_EQ(lists->frames.size(), 2u);
  const rect_item* first = lists->frames.front().get();
  EXPECT_EQ(first->count, 1);
  EXPECT_NE(first->images[0], nullptr);
  EXPECT_NE(first->sizes[0], 0u);
  EXPECT_EQ(first->images[1], nullptr);
  EXPECT_EQ(lists->frames.back()->time_ms, 30u);
}

TEST_F(EncodingWorker, StopWithoutWorkerAndNullRecordAreHarmless) {
  stop_encode_worker();
  encode_rect_item(nullptr);
  EXPECT_EQ(has_pending_frames(), 0);
}

}  // namespace
