// The sound engine used from several threads at once, as the preview, the
// sound dialog and the timeline use it: one thread mixes, others play,
// reload, rewrite, copy and stop sounds (run under ThreadSanitizer), on
// ALSA's null device.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sound/sound_engine.h"
#include "sound_fixture.h"
#include "sound_test_support.h"
#include "test_support.h"

using namespace soundtest;

TEST(SoundEngineThreads, PlayReloadAndStopFromSeveralThreads) {
  SoundFixture fixture;
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    paths.push_back((fixture.dir() / ("s" + std::to_string(i) + ".wav")).string());
    write_wav(paths.back(), 1 + i % 2, i < 2 ? 8 : 16, i % 2 ? 11025 : 22050, std::vector<int>(600 + 300 * i, 20));
  }
  snd_settings_t settings;
  settings.mix_ahead = 5;
  EngineSession session(settings);
  ASSERT_EQ(snd_current_output(), snd_output_kind::device);

  constexpr int kPlays = 120;
  std::atomic<bool> done{false};
  std::vector<std::atomic<int>> ends(2 * kPlays);
  std::vector<std::thread> threads;
  // the preview thread: mixes until the others are done
  threads.emplace_back([&] {
    while (!done) {
      update();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < 2; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPlays; ++i) {
        const int id = t * kPlays + i;
        snd_play_sound(paths[static_cast<size_t>(i) % paths.size()].c_str(), 1, 0.001f * (i % 7), 0.002f * (i % 3),
                       [&ends, id](int code, int, vec3*) {
                         if (code == 1) ++ends[static_cast<size_t>(id)];
                       });
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
    });
  }
  // the sound dialog: reloads what it recorded again, after writing it anew
  workers.emplace_back([&] {
    for (int i = 0; i < 60; ++i) {
      const std::string& path = paths[static_cast<size_t>(i) % paths.size()];
      if (i % 5 == 0) write_wav(path, 2, 16, 22050, std::vector<int>(200 + 2 * i, -30));
      if (sfx_t* sfx = snd_find_name(path.c_str(), false)) snd_reload_sound(sfx);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  // the timeline: registers and copies sounds for its rows
  workers.emplace_back([&] {
    for (int i = 0; i < 60; ++i) {
      sfx_t* copy = snd_copy_sound(snd_register_sound(paths[static_cast<size_t>(i) % paths.size()].c_str()));
      if (copy && copy->samples) {
        EXPECT_GE(copy->samples->length, 0);  // a file caught half written may hold none
      }
      snd_free_sound_copy(copy);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  // the user interface: stops everything now and then, and restarts the
  // device as a preview starts
  workers.emplace_back([&] {
    for (int i = 0; i < 12; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
      snd_stop_all_sounds();
      if (i % 3 == 0) snd_restart();
    }
  });
  for (auto& w : workers) w.join();
  // what is still playing plays out
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  done = true;
  threads[0].join();
  for (auto& e : ends) EXPECT_LE(e.load(), 1);
  EXPECT_EQ(snd_current_output(), snd_output_kind::device);
}
