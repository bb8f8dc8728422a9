// The presentation road without windows: the numbered folder claim, the
// slide-show area, the handshake values as another process sees them in
// the profile file, and the capture-mode test with scripted timings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/profile.h"
#include "recorder/capture_setup.h"
#include "recorder/presentation_road.h"
#include "test_support.h"

namespace fs = std::filesystem;

TEST(PresentationRoad, TheFirstFreeNumberIsClaimedAndKept) {
  testsupport::TempDir dir;
  platform::Profile p(dir / "p.ini");
  // The documents folder unless "ppt_dir" names another.
  EXPECT_EQ(PresentationRoot(p, dir / "Documents"), dir / "Documents" / "PowerPoint");
  p.write_string("config", "ppt_dir", (dir / "talks").string());
  const fs::path root = PresentationRoot(p, dir / "Documents");
  EXPECT_EQ(root, dir / "talks" / "PowerPoint");

  fs::create_directories(root / "PPT0");
  fs::create_directories(root / "PPT1");
  std::ofstream(root / "PPT2") << "a file in the way";
  PresentationFolder claimed;
  std::string error;
  ASSERT_TRUE(ClaimPresentationFolder(root, &claimed, &error)) << error;
  EXPECT_EQ(claimed.name, "PPT3");
  EXPECT_EQ(claimed.folder, root / "PPT3");
  EXPECT_TRUE(fs::is_directory(root / "PPT3"));  // kept: the next one is PPT4
  ASSERT_TRUE(ClaimPresentationFolder(root, &claimed, &error));
  EXPECT_EQ(claimed.name, "PPT4");

  // All numbers of the bound taken: a reason, no endless search.
  EXPECT_FALSE(ClaimPresentationFolder(root, &claimed, &error, 5));
  EXPECT_NE(error.find("PPT4"), std::string::npos) << error;
  // A root that cannot be made (a file where a folder should be).
  std::ofstream(dir / "blocked") << "x";
  error.clear();
  EXPECT_FALSE(ClaimPresentationFolder(dir / "blocked" / "PowerPoint", &claimed, &error));
  EXPECT_FALSE(error.empty());
}

TEST(PresentationRoad, TheSlideShowArea) {
  testsupport::TempDir dir;
  platform::Profile p(dir / "p.ini");
  EXPECT_EQ(ReadPresentationRect(p, 1280, 1024), (platform::Rect{0, 0, 640, 480}));
  p.write_int("config", "ppt_left", 100);
  p.write_int("config", "ppt_top", 50);
  p.write_int("config", "ppt_width", 800);
  p.write_int("config", "ppt_height", 600);
  EXPECT_EQ(ReadPresentationRect(p, 1280, 1024), (platform::Rect{100, 50, 900, 650}));
  // A stored size that would wrap stays at the edge of the range.
  p.write_int("config", "ppt_width", 0x7fffffff);
  EXPECT_EQ(ReadPresentationRect(p, 1280, 1024).right, 0x7fffffff);
  // Full screen whatever the stored area.
  p.write_int("config", "ppt_fullscreen", 1);
  EXPECT_EQ(ReadPresentationRect(p, 1280, 1024), (platform::Rect{0, 0, 1280, 1024}));
}

// The values go through the file: the add-in is another process with a
// profile object of its own.
TEST(PresentationRoad, TheHandshakeGoesThroughTheFile) {
  testsupport::TempDir dir;
  platform::Profile ours(dir / "p.ini");
  ours.write_int("config", "ppt_record", 1);  // left over from an earlier show
  ours.sync();
  SlideShowHandshake handshake(ours, 3);
  handshake.Begin();
  platform::Profile addin(dir / "p.ini");
  EXPECT_EQ(addin.get_int("config", "ppt_record", -1), 0);
  EXPECT_EQ(addin.get_int("config", "ppt_run", -1), 1);
  EXPECT_EQ(handshake.Poll(), SlideShowHandshake::kWaiting);
  addin.write_int("config", "ppt_record", 1);
  addin.sync();
  EXPECT_EQ(handshake.Poll(), SlideShowHandshake::kShowRunning);

  // No answer: the wait ends at its limit.
  handshake.Begin();
  EXPECT_EQ(handshake.Poll(), SlideShowHandshake::kWaiting);
  EXPECT_EQ(handshake.Poll(), SlideShowHandshake::kWaiting);
  EXPECT_EQ(handshake.Poll(), SlideShowHandshake::kGaveUp);
  EXPECT_EQ(handshake.polls(), 3);
}

// The capture-mode test with a scripted tick counter: each round of a
// capture takes the time the script gives.
struct ScriptedCaptures {
  int dx_start = 6, gdi_start = 6;
  std::vector<uint32_t> dx_rounds, gdi_rounds;  // 20 each
  uint32_t now = 1000;
  bool in_gdi = false;
  size_t round = 0;
  std::vector<std::string> calls;

  CaptureTestOps Ops() {
    CaptureTestOps ops;
    ops.start_dx = [this] {
      calls.push_back("dx");
      in_gdi = false;
      round = 0;
      return dx_start;
    };
    ops.start_gdi = [this] {
      calls.push_back("gdi");
      in_gdi = true;
      round = 0;
      return gdi_start;
    };
    ops.round = [this] { now += (in_gdi ? gdi_rounds : dx_rounds)[round++]; };
    ops.close = [this](bool gdi) { calls.push_back(gdi ? "close gdi" : "close dx"); };
    ops.clock = [this] { return now; };
    return ops;
  }
};

// 20 rounds adding up to `total`, round 7 taking `longest` and the others
// sharing the rest evenly.
std::vector<uint32_t> Rounds(uint32_t total, uint32_t longest) {
  std::vector<uint32_t> r(20, 0);
  r[7] = longest;
  const uint32_t rest = total - longest;
  for (uint32_t i = 0, k = 0; i < 20; ++i)
    if (i != 7) r[i] = rest / 19 + (k++ < rest % 19 ? 1 : 0);
  return r;
}

TEST(PresentationRoad, TheCaptureModeTestWithScriptedTimings) {
  struct Case {
    int dx_start, gdi_start;
    uint32_t dx_total, dx_longest, gdi_total;
    int radio;
    bool warn;
    const char* calls;
  };
  const Case cases[] = {
      {6, 6, 100, 20, 150, 1195, true, "dx,close dx,gdi,close gdi"},  // 3 * 100 / 20 = 15 < 20
      {6, 6, 100, 15, 150, 1195, false, "dx,close dx,gdi,close gdi"},
      {6, 6, 200, 10, 120, 1196, false, "dx,close dx,gdi,close gdi"},  // the plain capture is faster
      {6, 3, 100, 10, 0, 1195, false, "dx,close dx,gdi"},               // the plain one does not start
      {3, 6, 0, 0, 0, 1196, false, "dx"},                                // the shared-memory one does not
  };
  for (const Case& c : cases) {
    ScriptedCaptures s;
    s.dx_start = c.dx_start;
    s.gdi_start = c.gdi_start;
    s.dx_rounds = Rounds(c.dx_total, c.dx_longest);
    s.gdi_rounds = Rounds(c.gdi_total, 0);
    const CaptureSpeedTest test = RunCaptureSpeedTest(s.Ops());
    if (c.dx_start == 6) {
      EXPECT_EQ(test.dx_total, c.dx_total);
      EXPECT_EQ(test.dx_longest, c.dx_longest);
    }
    const CaptureEngineChoice choice = ChooseCaptureEngine(test);
    std::string calls;
    for (const auto& call : s.calls) calls += (calls.empty() ? "" : ",") + call;
    EXPECT_EQ(calls, c.calls) << c.dx_total << "/" << c.dx_longest;
    EXPECT_EQ(choice.radio, c.radio) << calls;
    EXPECT_EQ(choice.warn, c.warn) << calls;
  }
}
