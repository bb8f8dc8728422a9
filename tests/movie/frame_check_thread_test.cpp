// The check of the pictures that opening starts, under ThreadSanitizer: its
// helper threads decode while another thread waits for the frame lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "movie/vistrel.h"
#include "movie_fixtures.h"
#include "test_support.h"

using namespace moviefix;

TEST(FrameCheckThreads, AnotherThreadFindsTheFramesChecked) {
  testsupport::TempDir dir;
  const Bytes good = encoded_picture(64, 48, 3);
  Bytes corrupt = good;
  for (size_t i = 28; i + 4 < corrupt.size(); ++i) corrupt[i] ^= 0x33;
  vistrel written;
  written.name = "many";
  written.folder = dir.path().string();
  written.capture_rect = written.canvas_rect = written.screen_rect = {0, 0, 64, 48};
  written.start_ms = 1000;
  written.end_ms = 9000;
  constexpr int kFrames = 48;
  for (int i = 0; i < kFrames; ++i) {
    auto f = std::make_unique<rect_item>();
    f->time_ms = 1000 + 100 * i;
    f->count = 1;
    f->rects[0] = {0, 0, 64, 48};
    const Bytes& pic = i % 7 == 3 ? corrupt : good;
    void* block = std::malloc(pic.size());
    std::memcpy(block, pic.data(), pic.size());
    f->set_image(0, block, static_cast<uint32_t>(pic.size()));
    FrameLock(&written.frame_lists)->frames.push_back(std::move(f));
  }
  ASSERT_EQ(written.save(), 1);

  testsupport::RecordingMessages messages;
  vistrel m;
  ASSERT_EQ(m.load(written.project_path()), 1);
  int emptied = -1;
  std::thread reader([&] {
    ConstFrameLock lists(&m.frame_lists);
    emptied = 0;
    int i = 0;
    for (const auto& f : lists->frames) {
      EXPECT_EQ(f->count, i % 7 == 3 ? 0 : 1) << i;
      emptied += f->count == 0;
      ++i;
    }
  });
  reader.join();
  m.wait_frames_checked();
  EXPECT_EQ(emptied, 7);
  EXPECT_EQ(messages.boxes().size(), 14u);  // the decoder's message and the frame's, per damaged frame
}
