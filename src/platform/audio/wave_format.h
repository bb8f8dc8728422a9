#pragma once
// The format record of PCM sound (WAVEFORMATEX), shared by the wave-in
// devices, the WAV files and the AVI sound streams.
#include <cstdint>

namespace platform::audio {

enum : uint16_t { WAVE_FORMAT_PCM = 1 };

// The WAVEFORMATEX fields in their order (20 bytes with the trailing pad).
struct WaveFormat {
  uint16_t format_tag = WAVE_FORMAT_PCM;
  uint16_t channels = 0;
  uint32_t samples_per_sec = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
  uint16_t extra_size = 0;
};
static_assert(sizeof(WaveFormat) == 20);

}  // namespace platform::audio
