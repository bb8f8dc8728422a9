#pragma once
// The wave-out device the sound playback engine mixes into: 16-bit stereo
// frames at one rate, handed over in blocks and played in order. A device
// is an ALSA PCM ("default" for the wave mapper), opened non-blocking so
// that neither a busy device nor a full buffer ever makes the caller wait;
// the null output plays nothing and keeps time by the clock, so that a
// program without a sound card still sees its sounds start and end.
//
// Neither output plays faster than real time: ALSA's null and file devices
// take frames as fast as they come, so "played" never runs ahead of the
// clock (by more than 1 %) since the output last ran dry.
//
// Not thread-safe: one owner calls an output at a time.
#include <cstdint>
#include <memory>
#include <string>

namespace platform::audio {

class WaveOut {
 public:
  enum class OpenResult { ok, busy, failed };

  virtual ~WaveOut() = default;
  virtual uint32_t rate() const = 0;
  // False for the null output.
  virtual bool is_device() const = 0;
  // Queues `count` frames (left, right interleaved); they are copied. False
  // when the device failed: nothing more will play through it.
  virtual bool write(const int16_t* frames, uint32_t count) = 0;
  // Frames written since opening that have been played; never decreases.
  virtual uint64_t frames_played() = 0;
  // Frames' worth of time since opening during which the output had nothing
  // left to play (the writer came late): the played stream lacks that time.
  virtual uint64_t frames_missed() const { return 0; }
};

// The ALSA PCM that stands for the wave mapper.
std::string wave_out_pcm_name();

// Opens an ALSA PCM for 16-bit stereo at `rate`. Null with `result` busy
// when another program holds the device, failed (with `error` naming the
// cause) when it cannot play that format or does not exist.
std::unique_ptr<WaveOut> open_wave_out(const std::string& pcm_name, uint32_t rate, WaveOut::OpenResult* result,
                                       std::string* error = nullptr);
// An output that plays nothing, paced by the clock.
std::unique_ptr<WaveOut> open_null_wave_out(uint32_t rate);

}  // namespace platform::audio
