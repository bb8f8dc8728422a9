// The preview's rules without a window: which sounds it starts and from
// where, the stop flag it plays to, and the sound engine as its output (a
// missing or broken file plays nothing, the rest plays).
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/preview_playback.h"
#include "items/sound_object.h"
#include "movie/vistrel.h"
#include "sound_test_support.h"
#include "test_support.h"

using namespace soundtest;

namespace {

constexpr uint32_t kStart = 50000;

void AddSound(vistrel& movie, uint32_t from, uint32_t to, const std::string& name) {
  auto* s = new sound_object(kStart + from, kStart + to);
  s->wav_name = name;
  movie.objects.add_object(ObjectPtr(s));
}

TEST(PreviewPlayback, SoundRequestsAndStopFlagsFromTheMovie) {
  vistrel movie;
  movie.init();
  movie.start_ms = kStart;
  movie.folder = "/p";
  movie.stop_flags = {kStart + 4000, kStart + 2000, kStart + 1000};
  EXPECT_EQ(NextStopFlag(movie, 1000), 2000u) << "the earliest later one, whatever the list's order";
  EXPECT_EQ(NextStopFlag(movie, 999), 1000u);
  EXPECT_FALSE(NextStopFlag(movie, 4000).has_value());
  AddSound(movie, 3000, 3100, "c.wav");
  AddSound(movie, 0, 1000, "a.wav");  // ends exactly at the play-head: still plays
  AddSound(movie, 1500, 3000, "b.wav");
  const auto requests = SoundPreviewRequests(movie, 1000);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/p/a.wav");
  EXPECT_EQ(requests[0].delay, 0u);
  EXPECT_EQ(requests[0].offset, 1000u);
  EXPECT_EQ(requests[1].delay, 500u);
  EXPECT_EQ(requests[2].delay, 2000u);
  EXPECT_EQ(requests[2].offset, 0u);
}

// Sounds are handed to the output ahead by its lead (and 50 ms more, as a
// delay), so each is heard when the picture reaches its start; one handed
// out late starts that much further into its file.
TEST(PreviewPlayback, SoundsAreHandedOutAheadByTheOutputsLead) {
  struct Case {
    const char* name;
    double speed, lead_ms;
    uint32_t now;  // clock after the start
    std::vector<std::pair<float, float>> handed;  // offset, delay (seconds)
  } cases[] = {
      {"the running one at once, the later one not yet", 1.0, 0, 0, {{2.0f, 0.0f}}},
      {"late by 10 ms", 1.0, 0, 10, {{2.01f, 0.0f}}},
      {"ahead by the lead and 50 ms", 1.0, 250, 0, {{2.25f, 0.0f}}},
      {"the later one 50 ms before its lead", 1.0, 250, 700, {{2.95f, 0.0f}, {0.0f, 0.05f}}},
      {"the later one 10 ms into its lead", 1.0, 250, 760, {{3.01f, 0.0f}, {0.01f, 0.0f}}},
      {"at twice the speed", 2.0, 100, 380, {{2.48f, 0.0f}, {0.0f, 0.02f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewRun::Setup setup;
    setup.speed = c.speed;
    setup.t0 = 4294967000u;  // the clock wraps
    setup.sounds = {{0, 2000, "a.wav"}, {1000, 0, "b.wav"}};
    PreviewRun run(setup);
    const auto handed = run.TakeDueSounds(setup.t0 + c.now, c.lead_ms);
    ASSERT_EQ(handed.size(), c.handed.size());
    for (size_t i = 0; i < handed.size(); ++i) {
      EXPECT_NEAR(handed[i].offset, c.handed[i].first, 1e-4) << i;
      EXPECT_NEAR(handed[i].delay, c.handed[i].second, 1e-4) << i;
    }
    EXPECT_EQ(run.HasPendingSounds(), handed.size() < 2);
    EXPECT_TRUE(run.TakeDueSounds(setup.t0 + c.now, c.lead_ms).empty()) << "each once";
  }
}

TEST(PreviewPlayback, TheEnginePlaysTheFilesThereAndNothingForAMissingOrBrokenOne) {
  testsupport::TempDir dir;
  auto played = std::make_shared<Played>();
  use_fake_output(played);
  EngineSession session;
  write_wav(dir / "tone.wav", 1, 16, 22050, std::vector<int>(22050, 1000));  // a second
  testsupport::write_file(dir / "broken.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
  PreviewSound& out = EnginePreviewSound();
  out.Restart();
  out.Play((dir / "missing.wav").string(), 0, 0);
  out.Play((dir / "broken.wav").string(), 0, 0);
  for (int i = 0; i < 5; ++i) out.Update();
  std::vector<int16_t> frames = played->copy();
  EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](int16_t v) { return v == 0; }));
  out.Play((dir / "tone.wav").string(), 0.05f, 0);
  ASSERT_TRUE(update_until([&] {
    const std::vector<int16_t> now = played->copy();
    return std::any_of(now.begin(), now.end(), [](int16_t v) { return v != 0; });
  }));
  out.StopAll();
  const size_t heard = played->copy().size();
  ASSERT_TRUE(update_until([&] { return played->copy().size() > heard + 2 * 8192; }));
  frames = played->copy();
  // Silent once what was mixed ahead before the stop has been played.
  EXPECT_TRUE(std::all_of(frames.end() - 2048, frames.end(), [](int16_t v) { return v == 0; }));
}

}  // namespace
