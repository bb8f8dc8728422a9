// Capture from an ALSA PCM. The PCM is opened non-blocking so that a busy or
// missing device fails at once and a read never waits longer than asked.
#include <alsa/asoundlib.h>

#include <algorithm>

#include "platform/audio/capture_source.h"

namespace platform::audio {
namespace {

MMResult alsa_result(int err) { return kAlsaError + static_cast<MMResult>(-err); }

snd_pcm_format_t pcm_format(uint16_t bits) {
  switch (bits) {
    case 8: return SND_PCM_FORMAT_U8;  // WAV stores 8-bit samples unsigned
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    case 32: return SND_PCM_FORMAT_S32_LE;
    default: return SND_PCM_FORMAT_UNKNOWN;
  }
}

class AlsaCapture final : public CaptureSource {
 public:
  AlsaCapture(snd_pcm_t* pcm, bool can_pause) : pcm_(pcm), can_pause_(can_pause) {}
  ~AlsaCapture() override { snd_pcm_close(pcm_); }

  MMResult start() override {
    int err = 0;
    switch (snd_pcm_state(pcm_)) {
      case SND_PCM_STATE_RUNNING: return MMSYSERR_NOERROR;
      case SND_PCM_STATE_PAUSED: err = snd_pcm_pause(pcm_, 0); return err < 0 ? alsa_result(err) : 0;
      case SND_PCM_STATE_PREPARED: break;
      default:
        err = snd_pcm_prepare(pcm_);
        if (err < 0) return alsa_result(err);
    }
    err = snd_pcm_start(pcm_);
    return err < 0 ? alsa_result(err) : MMSYSERR_NOERROR;
  }

  MMResult pause() override {
    if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) return MMSYSERR_NOERROR;
    if (can_pause_ && snd_pcm_pause(pcm_, 1) == 0) return MMSYSERR_NOERROR;
    return drop();
  }

  MMResult drop() override {
    const int err = snd_pcm_drop(pcm_);
    return err < 0 ? alsa_result(err) : MMSYSERR_NOERROR;
  }

  uint32_t available() override {
    const snd_pcm_sframes_t n = snd_pcm_avail(pcm_);
    return n > 0 ? static_cast<uint32_t>(n) : 0;
  }

  uint32_t read(uint8_t* dst, uint32_t frames, MMResult* error) override {
    *error = MMSYSERR_NOERROR;
    if (frames == 0) return 0;
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING && snd_pcm_avail(pcm_) == 0) {
      // wait about one period, then return so the device can see commands
      snd_pcm_wait(pcm_, 20);
    }
    const snd_pcm_sframes_t n = snd_pcm_readi(pcm_, dst, frames);
    if (n >= 0) return static_cast<uint32_t>(n);
    if (n == -EAGAIN) return 0;
    if (n == -EPIPE || n == -ESTRPIPE) {
      // an overrun loses what the device could not hold; carry on recording
      int err = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
      if (err == 0) err = snd_pcm_start(pcm_);
      if (err == 0) return 0;
      *error = alsa_result(err);
      return 0;
    }
    *error = alsa_result(static_cast<int>(n));
    return 0;
  }

 private:
  snd_pcm_t* pcm_;
  bool can_pause_;
};

}  // namespace

std::unique_ptr<CaptureSource> open_alsa_capture(const std::string& pcm_name, const WaveFormat& format,
                                                 MMResult* error) {
  const snd_pcm_format_t fmt = pcm_format(format.bits_per_sample);
  if (fmt == SND_PCM_FORMAT_UNKNOWN) {
    *error = WAVERR_BADFORMAT;
    return nullptr;
  }
  snd_pcm_t* pcm = nullptr;
  int err = snd_pcm_open(&pcm, pcm_name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
  if (err < 0) {
    *error = alsa_result(err);
    return nullptr;
  }
  // half a second of device buffer rides out a busy system
  err = snd_pcm_set_params(pcm, fmt, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels, format.samples_per_sec,
                           1, 500000);
  if (err < 0) {
    snd_pcm_close(pcm);
    *error = err == -EINVAL ? WAVERR_BADFORMAT : alsa_result(err);
    return nullptr;
  }
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  const bool can_pause = snd_pcm_hw_params_current(pcm, hw) == 0 && snd_pcm_hw_params_can_pause(hw) == 1;
  *error = MMSYSERR_NOERROR;
  return std::make_unique<AlsaCapture>(pcm, can_pause);
}

}  // namespace platform::audio
