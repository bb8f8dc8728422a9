// Opening a project while its pictures are still being checked on other
// threads (ThreadSanitizer): the view shows the opening picture from the
// frames already checked, and the whole movie once the check ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "editor/zor_project.h"
#include "frame_check_gate.h"
#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "movie/vistrel.h"
#include "test_support.h"

namespace {

constexpr int kW = 40, kH = 30;

// The pixel (x, y) of the picture in colour `seed`, as 0xFFRRGGBB.
uint32_t Expected(uint32_t seed, int x, int y) {
  return 0xFF000000u | (uint32_t(uint8_t(seed >> 16)) << 16) | (uint32_t(uint8_t((seed >> 8) + y)) << 8) |
         uint8_t(seed + x);
}

// A whole-screen record painting the picture in colour `seed`; a damaged
// one has its compressed pixels garbled.
std::unique_ptr<rect_item> Record(uint32_t time, uint32_t seed, bool damaged = false) {
  Owned<ImageSurface> s(surface_create(kW, kH, 32, 0xFF0000, 0xFF00, 0xFF));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = s->row(y) + x * 4;
      p[0] = uint8_t(seed + x), p[1] = uint8_t((seed >> 8) + y), p[2] = uint8_t(seed >> 16), p[3] = 0;
    }
  uint32_t length = 0;
  EncodedFrame* e = lossless_encode(s.get(), &length, kMethodLzo);
  if (damaged) {
    auto* bytes = reinterpret_cast<uint8_t*>(e);
    for (uint32_t i = 28; i + 4 < length; ++i) bytes[i] ^= 0x33;
  }
  auto r = std::make_unique<rect_item>();
  r->time_ms = time;
  r->rects[0] = {0, 0, kW, kH};
  r->entry_kind[0] = ENTRY_ENCODED;
  r->set_image(0, e, length);
  r->count = 1;
  return r;
}

bool ShowsPicture(const FrameComposer& screen, uint32_t seed) {
  if (!screen.ready() || screen.width() != kW || screen.height() != kH) return false;
  for (auto [x, y] : {std::pair{0, 0}, {kW - 1, 0}, {17, 11}, {kW - 1, kH - 1}})
    if (screen.pixels()[size_t(y) * kW + x] != Expected(seed, x, y)) return false;
  return true;
}

TEST(ZorProjectThreads, TheOpeningPictureShowsBeforeTheCheckEnds) {
  testsupport::TempDir dir;
  vistrel written;
  written.name = "opening";
  written.folder = dir.path().string();
  written.capture_rect = written.canvas_rect = written.screen_rect = {0, 0, kW, kH};
  written.start_ms = 1000;
  written.end_ms = 2000;
  {
    FrameLock lists(&written.frame_lists);
    lists->frames.push_back(Record(1000, 0x102030));
    lists->frames.push_back(Record(1200, 0x405060));
    lists->frames.push_back(Record(1400, 0x708090, true));
    lists->frames.push_back(Record(1600, 0xA0B0C0));
  }
  ASSERT_EQ(written.save(), 1);

  testsupport::RecordingMessages messages;
  ZorProject project;
  testsupport::HeldFrameChecks held;  // opened before the project (and its movie) go
  auto movie = std::make_unique<vistrel>();
  ASSERT_EQ(movie->load(written.project_path()), 1);
  ASSERT_EQ(project.AttachProject(std::move(movie)), 1);
  // Frames from 1 on are still held by the check.
  EXPECT_TRUE(project.OpeningPending());
  EXPECT_TRUE(project.IsProjectReady());
  EXPECT_TRUE(ShowsPicture(project.screen(), 0x102030));
  EXPECT_EQ(project.current_frame(), nullptr);
  project.RefreshScreen();  // the opening picture stands
  EXPECT_TRUE(project.OpeningPending());
  EXPECT_TRUE(messages.boxes().empty());

  held.Open();
  project.FinishOpening();
  EXPECT_FALSE(project.OpeningPending());
  EXPECT_EQ(project.screen().frame_count(), 4);
  EXPECT_TRUE(ShowsPicture(project.screen(), 0x102030));
  project.SetCurrentTime(250);
  EXPECT_TRUE(ShowsPicture(project.screen(), 0x405060));
  // The damaged frame was emptied by the check: the one before stays.
  project.SetCurrentTime(450);
  EXPECT_EQ(project.current_frame_index(), 2);
  EXPECT_EQ(project.current_frame()->count, 0);
  EXPECT_TRUE(ShowsPicture(project.screen(), 0x405060));
  project.SetCurrentTime(650);
  EXPECT_TRUE(ShowsPicture(project.screen(), 0xA0B0C0));
  project.movie()->wait_frames_checked();
  EXPECT_FALSE(messages.boxes().empty());
}

// A move of the play-head while only the opening shows takes the whole
// movie first (waiting for the check), and lands where it was asked.
TEST(ZorProjectThreads, SeekingDuringTheOpeningWaitsForTheWholeMovie) {
  testsupport::TempDir dir;
  vistrel written;
  written.name = "seek";
  written.folder = dir.path().string();
  written.capture_rect = written.canvas_rect = written.screen_rect = {0, 0, kW, kH};
  written.start_ms = 0;
  written.end_ms = 1000;
  {
    FrameLock lists(&written.frame_lists);
    lists->frames.push_back(Record(0, 0x010203));
    lists->frames.push_back(Record(500, 0x0A0B0C));
  }
  ASSERT_EQ(written.save(), 1);
  ZorProject project;
  testsupport::HeldFrameChecks held;
  auto movie = std::make_unique<vistrel>();
  ASSERT_EQ(movie->load(written.project_path()), 1);
  ASSERT_EQ(project.AttachProject(std::move(movie)), 1);
  ASSERT_TRUE(project.OpeningPending());
  EXPECT_TRUE(ShowsPicture(project.screen(), 0x010203));
  held.Open();
  project.SetCurrentTime(600);
  EXPECT_FALSE(project.OpeningPending());
  EXPECT_EQ(project.current_time_ms(), 600u);
  EXPECT_EQ(project.current_frame_index(), 1);
  EXPECT_TRUE(ShowsPicture(project.screen(), 0x0A0B0C));
}

}  // namespace
