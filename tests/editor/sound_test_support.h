#pragma once
// What the sound engine's tests share: an output that keeps what it is
// given and plays it at once, WAV files written here byte by byte, a
// running engine for the length of a test and the update loop.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sound/sound_engine.h"

namespace soundtest {

// What the fake output was given, shared with the test.
struct Played {
  std::mutex lock;
  std::vector<int16_t> frames;  // left, right interleaved
  int opened = 0;
  int busy_answers = 0;  // opens still to answer "busy"
  int blocks_until_failure = -1;  // -1: never fails
  bool fail_open = false;
  uint64_t missed = 0;  // what the outputs say of the time they stood dry
  std::vector<int16_t> copy() {
    std::lock_guard g(lock);
    return frames;
  }
};

// Makes the engine open outputs that record into `played`; put back by
// EngineSession's end.
void use_fake_output(const std::shared_ptr<Played>& played);

// The engine running with these settings until the end of the scope.
class EngineSession {
 public:
  explicit EngineSession(const snd_settings_t& settings = {});
  ~EngineSession();
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;
};

// One update with the listener at the origin and no orientation, as the
// preview gives it.
void update();
// Updates until `done` holds or `seconds` pass; true when it held.
bool update_until(const std::function<bool()>& done, double seconds = 30);

// A PCM WAV file of the given samples (all channels interleaved; 8-bit ones
// as signed values, stored unsigned).
std::vector<uint8_t> make_wav(int channels, int bits, int rate, const std::vector<int>& samples, int format_tag = 1);
void write_wav(const std::filesystem::path& path, int channels, int bits, int rate, const std::vector<int>& samples);

// Counts the end callbacks of one sound and remembers where the mix stood.
struct EndCounter {
  std::atomic<int> ended{0};
  std::atomic<int64_t> at{-1};
  snd_end_callback_t callback() {
    return [this](int code, int, vec3*) {
      if (code != 1) return;
      at = snd_mix_time();
      ++ended;
    };
  }
};

// A sound as the test knows it: its samples read independently of the
// engine (16-bit; 8-bit files' samples shifted up by 8 bits, as sox gives
// them), and how it is played.
struct SourceSound {
  std::vector<int16_t> samples;  // all channels interleaved
  int channels = 1, rate = 22050, bits = 16;
  float volume = 1, offset = 0, delay = 0;
};
// The output the engine's mixer must give for sounds all played at once
// after the start (listener at the origin, so 127 of 255 a side at full
// volume), worked out here from the mixer's rules: per output frame i the
// source frame i * in / out, 16-bit samples scaled by side volume and
// master volume, 8-bit ones through the volume table, the sum shifted down
// by 8 bits and clipped. `ends` gets where each sound ends.
std::vector<int16_t> expected_mix(const std::vector<SourceSound>& sounds, int out_rate, int volume_percent = 100,
                                  bool as_8bit = false, std::vector<int64_t>* ends = nullptr);

// The lines of the program's message log, oldest first.
std::vector<std::string> log_lines();
bool logged(const std::string& line);

}  // namespace soundtest
