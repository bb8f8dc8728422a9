// "Computer sound": the sound server's monitor of the default output, read
// through PulseAudio's simple API (PipeWire serves it too).
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>

#include "platform/audio/capture_source.h"

namespace platform::audio {
namespace {

MMResult server_result(int err) { return kServerError + static_cast<MMResult>(err); }

class MonitorCapture final : public CaptureSource {
 public:
  MonitorCapture(pa_simple* stream, uint32_t block_align, uint32_t fragment_frames)
      : stream_(stream), block_align_(block_align), fragment_frames_(fragment_frames) {}
  ~MonitorCapture() override { pa_simple_free(stream_); }

  // The stream records from the moment it is opened; while paused its data
  // is thrown away at the next start, so nothing of the pause is kept.
  MMResult start() override {
    if (!discard_) return MMSYSERR_NOERROR;
    discard_ = false;
    int err = 0;
    return pa_simple_flush(stream_, &err) < 0 ? server_result(err) : MMSYSERR_NOERROR;
  }
  MMResult pause() override {
    discard_ = true;
    return MMSYSERR_NOERROR;
  }
  MMResult drop() override { return pause(); }
  uint32_t available() override { return 0; }

  uint32_t read(uint8_t* dst, uint32_t frames, MMResult* error) override {
    *error = MMSYSERR_NOERROR;
    frames = std::min(frames, fragment_frames_);
    if (frames == 0) return 0;
    int err = 0;
    if (pa_simple_read(stream_, dst, static_cast<size_t>(frames) * block_align_, &err) < 0) {
      *error = server_result(err);
      return 0;
    }
    return frames;
  }

 private:
  pa_simple* stream_;
  uint32_t block_align_;
  uint32_t fragment_frames_;
  bool discard_ = true;
};

}  // namespace

std::unique_ptr<CaptureSource> open_monitor_capture(const WaveFormat& format, MMResult* error) {
  pa_sample_spec spec{};
  switch (format.bits_per_sample) {
    case 8: spec.format = PA_SAMPLE_U8; break;
    case 16: spec.format = PA_SAMPLE_S16LE; break;
    case 24: spec.format = PA_SAMPLE_S24LE; break;
    case 32: spec.format = PA_SAMPLE_S32LE; break;
    default: *error = WAVERR_BADFORMAT; return nullptr;
  }
  spec.rate = format.samples_per_sec;
  spec.channels = static_cast<uint8_t>(format.channels);
  if (!pa_sample_spec_valid(&spec)) {
    *error = WAVERR_BADFORMAT;
    return nullptr;
  }
  // fragments of about 20 ms keep stop and pause prompt
  const uint32_t fragment_frames = std::max<uint32_t>(format.samples_per_sec / 50, 1);
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = fragment_frames * format.block_align;
  int err = 0;
  pa_simple* s = pa_simple_new(nullptr, "Orvanto", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "Recording", &spec,
                               nullptr, &attr, &err);
  if (!s) {
    *error = server_result(err);
    return nullptr;
  }
  *error = MMSYSERR_NOERROR;
  return std::make_unique<MonitorCapture>(s, format.block_align, fragment_frames);
}

}  // namespace platform::audio
