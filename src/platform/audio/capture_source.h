#pragma once
// One source of recorded frames behind a wave-in device: an ALSA PCM or a
// sound-server stream. Only the device's thread calls it after opening.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/wave_in.h"

namespace platform::audio {

class CaptureSource {
 public:
  virtual ~CaptureSource() = default;
  // Begins (or continues after pause) delivering frames.
  virtual MMResult start() = 0;
  // Stops delivering; frames already captured stay readable (pause) or are
  // discarded (drop).
  virtual MMResult pause() = 0;
  virtual MMResult drop() = 0;
  // Frames that read() would return now without waiting.
  virtual uint32_t available() = 0;
  // Reads up to frames frames; waits at most about one period for the first.
  // Returns the count read (0 when none came in time) or sets *error.
  virtual uint32_t read(uint8_t* dst, uint32_t frames, MMResult* error) = 0;
};

std::unique_ptr<CaptureSource> open_alsa_capture(const std::string& pcm_name, const WaveFormat& format,
                                                 MMResult* error);
std::unique_ptr<CaptureSource> open_monitor_capture(const WaveFormat& format, MMResult* error);

// Runs the start that wave_in_set_thread_start set, on the calling thread.
void run_thread_start();

}  // namespace platform::audio
