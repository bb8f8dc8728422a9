#pragma once
// Reads the PCM samples of a WAV file piece by piece: the stand-in for the
// system's RIFF file reading. The "fmt " and "data" chunks are found
// wherever they lie in the "WAVE" form; every value is checked before it
// divides or sizes anything, and a data chunk longer than the file gives
// the samples that are there.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/wave_in.h"

namespace platform::video {

// The format record of a WAV file and of an AVI sound stream.
using WaveFormatEx = platform::audio::WaveFormat;
// The 18 bytes of a WAVEFORMATEX as a file stores them.
std::vector<uint8_t> wave_format_bytes(const WaveFormatEx& format);

class WavReader {
 public:
  WavReader() = default;
  ~WavReader();
  WavReader(const WavReader&) = delete;
  WavReader& operator=(const WavReader&) = delete;

  // False with error() for a missing file or one that is not PCM WAV with
  // 1 to 8 channels of 8, 16, 24 or 32 bits.
  bool open(const std::filesystem::path& path);
  const WaveFormatEx& format() const { return format_; }
  // Sample frames in the file.
  uint64_t frames() const { return frames_; }
  // Skips frames (no further than the end).
  void skip(uint64_t frames);
  // Reads up to `frames` sample frames, appending them to out; the number
  // read (0 at the end or on a read error, see error()).
  uint64_t read(uint64_t frames, std::vector<uint8_t>* out);
  const std::string& error() const { return error_; }

 private:
  std::FILE* file_ = nullptr;
  WaveFormatEx format_;
  uint64_t data_pos_ = 0;
  uint64_t frames_ = 0;
  uint64_t next_ = 0;
  std::string error_;
};

}  // namespace platform::video
