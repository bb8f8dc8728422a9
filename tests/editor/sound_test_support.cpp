/*
 * Lets a test feed the engine known sounds and compare what it mixes with a result worked out
 * independently. Outputs opened through use_fake_output append every accepted block to one shared
 * Played, make_wav and write_wav produce the input files, and expected_mix computes the reference
 * in integer steps without calling the engine. Destroying an EngineSession also clears the opener,
 * so a test that starts another session has to install the fake again.
 */
#include "sound_test_support.h"

#include <algorithm>
#include <fstream>
#include <thread>

#include "app/message_log.h"

namespace soundtest {
namespace {

// Counts a frame as played the moment it is written, so the engine sees a device that never lags.
// The recording in Played runs on across reopened outputs, while written_ starts at zero for each.
class FakeOutput final : public platform::audio::WaveOut {
 public:
  FakeOutput(std::shared_ptr<Played> played, uint32_t rate) : played_(std::move(played)), rate_(rate) {}
  uint32_t rate() const override { return rate_; }
  bool is_device() const override { return true; }
  bool write(const int16_t* frames, uint32_t count) override {
    std::lock_guard g(played_->lock);
    // Zero is never counted down further, so once reached every later write fails too. With 2, two
    // blocks are recorded and the third is refused; a negative value skips both checks.
    if (played_->blocks_until_failure == 0) return false;
    if (played_->blocks_until_failure > 0) --played_->blocks_until_failure;
    played_->frames.insert(played_->frames.end(), frames, frames + size_t(count) * 2);
    written_ += count;
    return true;
  }
  uint64_t frames_played() override { return written_; }
  uint64_t frames_missed() const override {
    std::lock_guard g(played_->lock);
    return played_->missed;
  }

 private:
  std::shared_ptr<Played> played_;
  uint32_t rate_;
  uint64_t written_ = 0;
};

void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

}  // namespace

// The opener holds its own reference to `played`, as does each output it makes, so the record
// outlives whichever goes first. Refused opens count in `opened` too, and busy answers are used up
// before fail_open is looked at.
void use_fake_output(const std::shared_ptr<Played>& played) {
  snd_set_output_opener([played](uint32_t rate, platform::audio::WaveOut::OpenResult* result,
                                 std::string* error) -> std::unique_ptr<platform::audio::WaveOut> {
    std::lock_guard g(played->lock);
    ++played->opened;
    if (played->busy_answers > 0) {
      --played->busy_answers;
      *result = platform::audio::WaveOut::OpenResult::busy;
      *error = "Device or resource busy";
      return nullptr;
    }
    if (played->fail_open) {
      *result = platform::audio::WaveOut::OpenResult::failed;
      *error = "No such device";
      return nullptr;
    }
    *result = platform::audio::WaveOut::OpenResult::ok;
    return std::make_unique<FakeOutput>(played, rate);
  });
}

EngineSession::EngineSession(const snd_settings_t& settings) {
  FreeMessageLog();
  snd_init(settings);
}

EngineSession::~EngineSession() {
  // The engine goes down before the opener is cleared, so the fake stays in place for as long as
  // the engine runs.
  snd_shutdown();
  snd_set_output_opener(nullptr);
}

void update() { snd_update(vec3{}, vec3{}, vec3{}, vec3{}); }

bool update_until(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The condition is tested before the clock, so one that already holds returns true without any
  // update, and the last update's effect is still seen after the time has run out.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::vector<uint8_t> make_wav(int channels, int bits, int rate, const std::vector<int>& samples, int format_tag) {
  const int width = bits / 8;
  std::vector<uint8_t> b{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  put32(b, 16);
  put16(b, static_cast<uint32_t>(format_tag));
  put16(b, static_cast<uint32_t>(channels));
  put32(b, static_cast<uint32_t>(rate));
  put32(b, static_cast<uint32_t>(rate * channels * width));
  put16(b, static_cast<uint32_t>(channels * width));
  put16(b, static_cast<uint32_t>(bits));
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, static_cast<uint32_t>(samples.size() * width));
  for (int s : samples) {
    if (width == 1)
      b.push_back(static_cast<uint8_t>(s + 128));
    else
      for (int i = 0; i < width; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(s) >> (8 * i)));
  }
  // The size field counts what follows its own eight bytes and is known only now. 100 mono 16-bit
  // samples make 44 + 200 = 244 bytes, so 236 is stored.
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  return b;
}

void write_wav(const std::filesystem::path& path, int channels, int bits, int rate, const std::vector<int>& samples) {
  const std::vector<uint8_t> bytes = make_wav(channels, bits, rate, samples);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<int16_t> expected_mix(const std::vector<SourceSound>& sounds, int out_rate, int volume_percent,
                                  bool as_8bit, std::vector<int64_t>* ends) {
  const float volume = std::clamp(volume_percent, 0, 100) * 0.01f;
  const int64_t m = static_cast<int>(volume * 256);
  std::vector<int32_t> left, right;
  if (ends) ends->clear();
  for (const SourceSound& s : sounds) {
    const int64_t frames_in = static_cast<int64_t>(s.samples.size()) / s.channels;
    const int64_t frames_out = frames_in * out_rate / s.rate;
    const int64_t begin = s.delay == 0 ? 0 : static_cast<int64_t>(out_rate * static_cast<double>(s.delay));
    // The offset is in output frames and capped at the sound's length, so one starting past its
    // end adds nothing and ends where it begins.
    const int64_t first = std::min<int64_t>(static_cast<int64_t>(out_rate * static_cast<double>(s.offset)), frames_out);
    const int master = static_cast<int>(std::clamp(s.volume, 0.0f, 1.0f) * 255);
    const int side = static_cast<int>(master * 1.0f * 0.5f);
    // At full volume side is 127 and table is 15 * 2048 = 30720. An 8-bit sample of 20 then gives
    // 614400, or 2400 after the final shift.
    const int table = static_cast<int>((side >> 3) * 2048 * volume);
    const bool eight = as_8bit || s.bits == 8;
    const int64_t end = begin + frames_out - first;
    if (ends) ends->push_back(end);
    if (static_cast<int64_t>(left.size()) < end) {
      left.resize(static_cast<size_t>(end), 0);
      right.resize(static_cast<size_t>(end), 0);
    }
    for (int64_t j = first; j < frames_out; ++j) {
      // Picks the nearest earlier source frame without interpolation: from 11025 to 22050, output
      // frames 4 and 5 both read source frame 2.
      const int64_t from = j * s.rate / out_rate;
      const int64_t at = begin + j - first;
      for (int c = 0; c < 2; ++c) {
        const int v = s.samples[static_cast<size_t>(from * s.channels + (s.channels == 2 ? c : 0))];
        const int32_t add = eight ? table * (v >> 8) : static_cast<int32_t>((v * int64_t(side) * m) >> 8);
        (c == 0 ? left : right)[static_cast<size_t>(at)] += add;
      }
    }
  }
  std::vector<int16_t> out;
  for (size_t i = 0; i < left.size(); ++i) {
    // Clipping waits for the finished sum, so loud sounds of opposite sign can still cancel out.
    out.push_back(static_cast<int16_t>(std::clamp(left[i] >> 8, -32768, 32767)));
    out.push_back(static_cast<int16_t>(std::clamp(right[i] >> 8, -32768, 32767)));
  }
  return out;
}

std::vector<std::string> log_lines() {
  std::vector<std::string> lines = message_log().lines();
  std::reverse(lines.begin(), lines.end());
  return lines;
}

// Compares whole lines; a part of a line does not match.
bool logged(const std::string& line) {
  const auto lines = log_lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace soundtest
