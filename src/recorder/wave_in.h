#pragma once
// A wave-in device number (the wave mapper unless told otherwise).
#include <cstdint>

#include "platform/audio/wave_in.h"

class CWave;

class WaveDevice {
 public:
  explicit WaveDevice(uint32_t device = platform::audio::WAVE_MAPPER) : device_(device) {}
  ~WaveDevice() = default;

  // Whether the device can record the wave's format.
  bool IsInputFormatSupported(const CWave& wave) const;

  uint32_t device() const { return device_; }
  void set_device(uint32_t device) { device_ = device; }

 private:
  uint32_t device_;
};
