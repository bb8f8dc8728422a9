#pragma once
// The AVI export's sound: the PCM samples of a WAV file read piece by piece
// through the platform's WaveReader. Its rules: the chunks within the size
// the RIFF header declares, the last "fmt " before the first "data", PCM
// with 1 to 8 channels of 8, 16, 24 or 32 bits whose values agree, and a
// data chunk longer than the file gives the samples that are there.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/wave_format.h"
#include "platform/audio/wave_reader.h"

namespace platform::video {

// The format record of a WAV file and of an AVI sound stream.
using WaveFormatEx = platform::audio::WaveFormat;
// The 18 bytes of a WAVEFORMATEX as a file stores them.
std::vector<uint8_t> wave_format_bytes(const WaveFormatEx& format);

class WavReader {
 public:
  // False with error() for a missing file or one that is not PCM WAV with
  // 1 to 8 channels of 8, 16, 24 or 32 bits.
  bool open(const std::filesystem::path& path);
  const WaveFormatEx& format() const { return wave_.format(); }
  // Sample frames in the file.
  uint64_t frames() const { return wave_.frames(); }
  // Skips frames (no further than the end).
  void skip(uint64_t frames) { wave_.seek(wave_.position() + frames); }
  // Reads up to `frames` sample frames, appending them to out; the number
  // read (0 at the end or on a read error, see error()).
  uint64_t read(uint64_t frames, std::vector<uint8_t>* out);
  const std::string& error() const { return error_; }

 private:
  platform::audio::WaveReader wave_;
  std::string error_;
};

}  // namespace platform::video
