// A capture discarded while grabbed frames still wait for the encoder frees
// their pixels. Built with AddressSanitizer, the leak check below fails the
// test when a grab's copy outlives its frame.
#include <gtest/gtest.h>

#include <memory>

#include "imaging/bitmap.h"
#include "movie/rect_item.h"
#include "movie/vistrel.h"
#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ORV_LEAK_CHECK 1
#endif

namespace {

// A frame as the shared-memory capture leaves it: two rectangles of raw
// pixels, not yet encoded.
std::unique_ptr<rect_item> grabbed_frame(uint32_t time) {
  auto r = std::make_unique<rect_item>();
  r->time_ms = time;
  r->count = 2;
  for (int i = 0; i < 2; ++i) {
    r->rects[i] = {0, 0, 16, 8};
    auto raw = std::make_unique<captured_pixels>();
    raw->width = 16;
    raw->height = 8;
    raw->bits = 32;
    raw->pitch = 64;
    raw->bytes.assign(64 * 8, 0x5A);
    r->dd_surfaces[i] = std::move(raw);
  }
  return r;
}

// The same as the plain capture leaves it: 24-bit bitmaps per rectangle.
std::unique_ptr<rect_item> plain_frame(uint32_t time) {
  auto r = std::make_unique<rect_item>();
  r->time_ms = time;
  r->count = 3;
  for (int i = 0; i < 3; ++i) {
    r->rects[i] = {0, 0, 10, 10};
    captured_dib& dib = r->dib_sections[i];
    dib.bitmap = create_dib24(10, 10, &dib.bits, &dib.stride);
    dib.width = dib.height = 10;
  }
  return r;
}

TEST(DiscardedCapture, PendingFramesFreeTheirGrabbedPixels) {
  testsupport::RecordingMessages messages;
  {
    vistrel movie;
    {
      FrameLock lists(&movie.frame_lists);
      for (uint32_t t = 0; t < 4; ++t) lists->pending_frames.push_back(grabbed_frame(100 * t));
      lists->pending_frames.push_back(plain_frame(500));
    }
    // The discard: nothing of the capture is kept.
    movie.rect_list_remove_all();
    EXPECT_TRUE(FrameLock(&movie.frame_lists)->pending_frames.empty());
    ASSERT_FALSE(messages.logs().empty());
    EXPECT_EQ(messages.logs().back(), "rect_list_remove_all ERROR[0]");
    // Frames still pending when the movie itself goes.
    FrameLock(&movie.frame_lists)->pending_frames.push_back(grabbed_frame(900));
    FrameLock(&movie.frame_lists)->pending_frames.push_back(plain_frame(1000));
  }
#ifdef ORV_LEAK_CHECK
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "grabbed pixels outlived their frames";
#endif
}

}  // namespace
