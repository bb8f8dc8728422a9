// The check of the pictures that opening starts, under ThreadSanitizer: its
// helper threads decode while another thread waits for the frame lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "frame_check_gate.h"
#include "movie/frame_check.h"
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

namespace {

// Frames of three entries; every fifth frame has one entry corrupt (which
// one turns with the frame, so the messages tell the frames apart) and
// every eleventh an entry with no record at all.
std::vector<std::unique_ptr<rect_item>> mixed_frames(int n) {
  const Bytes good = encoded_picture(32, 24, 5);
  Bytes corrupt = good;
  for (size_t i = 28; i + 4 < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
  std::vector<std::unique_ptr<rect_item>> frames;
  for (int i = 0; i < n; ++i) {
    auto f = std::make_unique<rect_item>();
    f->time_ms = 100 * i;
    f->count = 3;
    for (int e = 0; e < 3; ++e) {
      f->rects[e] = {0, 0, 32, 24};
      const Bytes& pic = i % 5 == 2 && e == (i / 5) % 3 ? corrupt : good;
      f->set_image(e, malloc_copy(pic), static_cast<uint32_t>(pic.size()));
      if (i % 11 == 7 && e == 1) f->set_image(e, nullptr, 0);
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

}  // namespace

TEST(FrameCheckThreads, FramesPassInOrderWithTheMessagesOfCheckingOneByOne) {
  constexpr int kFrames = 60;
  // what checking frame by frame shows and leaves
  std::vector<std::string> expected_boxes;
  std::vector<unsigned> expected_flags;
  std::vector<int> expected_counts;
  {
    testsupport::RecordingMessages one_by_one;
    for (auto& f : mixed_frames(kFrames)) {
      f->check_bug();
      expected_counts.push_back(f->count);
    }
    expected_boxes = one_by_one.boxes();
    expected_flags = one_by_one.box_flags();
  }
  ASSERT_GT(expected_boxes.size(), 10u);

  auto owned = mixed_frames(kFrames);
  std::vector<rect_item*> frames;
  for (auto& f : owned) frames.push_back(f.get());
  testsupport::RecordingMessages messages;
  std::vector<rect_item::message> found;
  std::vector<size_t> passes;
  const int damaged = check_frames(frames, &found, [&](size_t passed) {
    // called one at a time: every frame that passed is final
    EXPECT_TRUE(passes.empty() || passed > passes.back());
    for (size_t i = passes.empty() ? 0 : passes.back(); i < passed; ++i)
      EXPECT_EQ(frames[i]->count, expected_counts[i]) << i;
    passes.push_back(passed);
  });
  ASSERT_FALSE(passes.empty());
  EXPECT_EQ(passes.back(), size_t{kFrames});
  EXPECT_EQ(damaged, static_cast<int>(std::count(expected_counts.begin(), expected_counts.end(), 0)));
  std::vector<std::string> texts;
  std::vector<unsigned> flags;
  for (const auto& m : found) {
    texts.push_back(m.text);
    flags.push_back(m.flags);
  }
  EXPECT_EQ(texts, expected_boxes);
  EXPECT_EQ(flags, expected_flags);
  EXPECT_TRUE(messages.boxes().empty());  // collected, not shown
}

TEST(FrameCheckThreads, TheFirstFramesAreReadWhileLaterOnesAreStillChecked) {
  testsupport::TempDir dir;
  vistrel written;
  written.name = "first";
  written.folder = dir.path().string();
  written.capture_rect = written.canvas_rect = written.screen_rect = {0, 0, 32, 24};
  written.start_ms = 0;
  written.end_ms = 6000;
  constexpr int kFrames = 30;
  for (auto& f : mixed_frames(kFrames)) FrameLock(&written.frame_lists)->frames.push_back(std::move(f));
  ASSERT_EQ(written.save(), 1);

  testsupport::RecordingMessages messages;
  vistrel m;
  testsupport::HeldFrameChecks held(4);  // let go before the movie
  ASSERT_EQ(m.load(written.project_path()), 1);
  size_t readable = 0;
  std::vector<int> counts;
  m.read_first_frames(3, [&](const FrameList& frames, size_t n) {
    readable = n;
    for (auto it = frames.begin(); counts.size() < n; ++it) counts.push_back((*it)->count);
  });
  // frame 2 is damaged: emptied before it could be read
  EXPECT_GE(readable, 3u);
  EXPECT_LE(readable, 4u);
  ASSERT_GE(counts.size(), 3u);
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 3);
  EXPECT_EQ(counts[2], 0);
  EXPECT_TRUE(messages.boxes().empty());  // shown once the whole check ended
  held.Open();
  m.wait_frames_checked();
  // afterwards every frame can be read, held as usual
  m.read_first_frames(1, [&](const FrameList& frames, size_t n) { EXPECT_EQ(n, frames.size()); });
  std::vector<std::string> expected;
  {
    testsupport::RecordingMessages one_by_one;
    for (auto& f : mixed_frames(kFrames)) f->check_bug();
    expected = one_by_one.boxes();
  }
  EXPECT_EQ(messages.boxes(), expected);
}
