#include "platform/audio/wave_out.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace platform::audio {
namespace {

using Clock = std::chrono::steady_clock;

constexpr snd_pcm_uframes_t kPeriodFrames = 256;
// Room for twice what the engine keeps outstanding (16 blocks of 256).
constexpr snd_pcm_uframes_t kBufferFrames = 8192;
constexpr snd_pcm_uframes_t kStartFrames = 512;

// What the clock allows to have been played: since the output last ran dry
// (or first got frames), real time plus 1 %.
class PlayClock {
 public:
  explicit PlayClock(uint32_t rate) : rate_(rate) {}

  uint64_t allowed(Clock::time_point now) const {
    if (!running_) return anchor_frames_;
    const double seconds = std::chrono::duration<double>(now - anchor_time_).count();
    return anchor_frames_ + static_cast<uint64_t>(std::max(0.0, seconds) * rate_ * 1.01);
  }

  // Called before frames are handed over, with the frames handed over so
  // far: an output with nothing left to play starts its clock again.
  void before_write(uint64_t written, Clock::time_point now) {
    if (!running_ || allowed(now) >= written) {
      if (running_) missed_ += allowed(now) - written;
      anchor_time_ = now;
      anchor_frames_ = written;
      running_ = true;
    }
  }

 private:
  uint32_t rate_;
  bool running_ = false;
  Clock::time_point anchor_time_;
  uint64_t anchor_frames_ = 0;
  uint64_t missed_ = 0;

 public:
  // The time the output ran dry, as frames at the clock's pace.
  uint64_t missed() const { return missed_; }
};

class NullWaveOut final : public WaveOut {
 public:
  explicit NullWaveOut(uint32_t rate) : rate_(rate), clock_(rate) {}
  uint32_t rate() const override { return rate_; }
  bool is_device() const override { return false; }

  bool write(const int16_t*, uint32_t count) override {
    clock_.before_write(written_, Clock::now());
    written_ += count;
    return true;
  }

  uint64_t frames_played() override {
    played_ = std::max(played_, std::min(written_, clock_.allowed(Clock::now())));
    return played_;
  }
  uint64_t frames_missed() const override { return clock_.missed(); }

 private:
  uint32_t rate_;
  PlayClock clock_;
  uint64_t written_ = 0, played_ = 0;
};

class AlsaWaveOut final : public WaveOut {
 public:
  AlsaWaveOut(snd_pcm_t* pcm, uint32_t rate) : pcm_(pcm), rate_(rate), clock_(rate) {}
  ~AlsaWaveOut() override {
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }

  uint32_t rate() const override { return rate_; }
  bool is_device() const override { return true; }

  bool write(const int16_t* frames, uint32_t count) override {
    if (failed_) return false;
    clock_.before_write(accepted_, Clock::now());
    pending_.insert(pending_.end(), frames, frames + size_t(count) * 2);
    accepted_ += count;
    return pump();
  }

  uint64_t frames_played() override {
    if (!failed_) pump();
    snd_pcm_sframes_t delay = 0;
    if (failed_ || snd_pcm_delay(pcm_, &delay) < 0) delay = 0;  // after an underrun all has played
    const uint64_t queued = std::min<uint64_t>(static_cast<uint64_t>(std::max<snd_pcm_sframes_t>(delay, 0)),
                                               in_device_);
    played_ = std::max(played_, std::min(in_device_ - queued, clock_.allowed(Clock::now())));
    return played_;
  }
  uint64_t frames_missed() const override { return clock_.missed(); }

 private:
  // Hands queued frames to ALSA as far as its buffer takes them; never waits.
  bool pump() {
    int recoveries = 0;
    while (pending_at_ < pending_.size()) {
      const auto frames = static_cast<snd_pcm_uframes_t>((pending_.size() - pending_at_) / 2);
      const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, pending_.data() + pending_at_, frames);
      if (n == -EAGAIN) break;
      if (n == -EPIPE || n == -ESTRPIPE || n == -EINTR) {
        // an underrun (the caller came late) or a suspend: start again
        if (++recoveries > 4 || snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return fail();
        continue;
      }
      if (n < 0) return fail();
      pending_at_ += static_cast<size_t>(n) * 2;
      in_device_ += static_cast<uint64_t>(n);
    }
    if (pending_at_ == pending_.size()) {
      pending_.clear();
      pending_at_ = 0;
    }
    return true;
  }

  bool fail() {
    failed_ = true;
    pending_.clear();
    pending_at_ = 0;
    return false;
  }

  snd_pcm_t* pcm_;
  uint32_t rate_;
  PlayClock clock_;
  std::vector<int16_t> pending_;  // frames ALSA had no room for yet
  size_t pending_at_ = 0;
  uint64_t accepted_ = 0;   // frames written by the owner
  uint64_t in_device_ = 0;  // of which ALSA took
  uint64_t played_ = 0;
  bool failed_ = false;
};

bool setup(snd_pcm_t* pcm, uint32_t rate, std::string* error) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  int err = snd_pcm_hw_params_any(pcm, hw);
  if (err >= 0) err = snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
  if (err >= 0) err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (err >= 0) err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE);
  if (err >= 0) err = snd_pcm_hw_params_set_channels(pcm, hw, 2);
  if (err >= 0) err = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0);
  if (err < 0) {
    *error = std::string("the device cannot play 16-bit stereo at this rate: ") + snd_strerror(err);
    return false;
  }
  // Sizes are wishes; a device that insists on others still works, since
  // frames it has no room for wait in the output's own queue.
  snd_pcm_uframes_t buffer = kBufferFrames, period = kPeriodFrames;
  snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
  snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
  err = snd_pcm_hw_params(pcm, hw);
  if (err < 0) {
    *error = std::string("the device cannot be set up: ") + snd_strerror(err);
    return false;
  }
  snd_pcm_hw_params_get_buffer_size(hw, &buffer);
  snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  err = snd_pcm_sw_params_current(pcm, sw);
  // start as soon as two blocks are there, not when the buffer is full
  if (err >= 0) err = snd_pcm_sw_params_set_start_threshold(pcm, sw, std::min(kStartFrames, buffer));
  if (err >= 0) err = snd_pcm_sw_params_set_avail_min(pcm, sw, period);
  if (err >= 0) err = snd_pcm_sw_params(pcm, sw);
  if (err >= 0) err = snd_pcm_prepare(pcm);
  if (err < 0) {
    *error = std::string("the device cannot be set up: ") + snd_strerror(err);
    return false;
  }
  return true;
}

}  // namespace

std::string wave_out_pcm_name() { return "default"; }

std::unique_ptr<WaveOut> open_wave_out(const std::string& pcm_name, uint32_t rate, WaveOut::OpenResult* result,
                                       std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  snd_pcm_t* pcm = nullptr;
  const int err = snd_pcm_open(&pcm, pcm_name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) {
    *result = err == -EBUSY ? WaveOut::OpenResult::busy : WaveOut::OpenResult::failed;
    *error = snd_strerror(err);
    return nullptr;
  }
  if (!setup(pcm, rate, error)) {
    snd_pcm_close(pcm);
    *result = WaveOut::OpenResult::failed;
    return nullptr;
  }
  *result = WaveOut::OpenResult::ok;
  error->clear();
  return std::make_unique<AlsaWaveOut>(pcm, rate);
}

std::unique_ptr<WaveOut> open_null_wave_out(uint32_t rate) { return std::make_unique<NullWaveOut>(rate); }

}  // namespace platform::audio
