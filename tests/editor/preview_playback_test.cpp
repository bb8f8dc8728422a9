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

TEST(PreviewPlayback, TheEnginePlaysTheFilesThereAndNothingForAMissingOrBrokenOne) {
  testsupport::TempDir dir;
  auto played = std::make_shared<Played>();
  use_fake_output(played);
  EngineSession session;
  write_wav(dir / "tone.wav", 1, 16, 22050, std::vector<int>(22050, 1000));  // a second
  testsupport::write_file(dir / "broken.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
  PreviewSound& out = EnginePreviewSound();
  out.Restart();
  out.Play((dir / "missing.wav").string(), 0);
  out.Play((dir / "broken.wav").string(), 0);
  for (int i = 0; i < 5; ++i) out.Update();
  std::vector<int16_t> frames = played->copy();
  EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](int16_t v) { return v == 0; }));
  out.Play((dir / "tone.wav").string(), 0.05f);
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
