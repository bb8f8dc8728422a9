#pragma once
// A PCM sound in memory (format and sample frames) and its WAV file form:
// the canonical 44-byte header ("RIFF", "WAVEfmt " with a 16-byte format
// chunk, "data") followed by the samples.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/audio/wave_in.h"

namespace platform {
class Archive;
}

// A file that is not a WAV file this reader accepts; names the file.
class WaveFileException : public std::runtime_error {
 public:
  WaveFileException(const std::string& file, const std::string& why)
      : std::runtime_error(file + ": " + why), file_(file) {}
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

// Sample frames of one element size, in one owned block.
class WaveSampleBuffer {
 public:
  WaveSampleBuffer() = default;
  WaveSampleBuffer(const WaveSampleBuffer&) = delete;
  WaveSampleBuffer& operator=(const WaveSampleBuffer&) = delete;

  // A new block of count elements (contents undefined).
  void SetSize(uint32_t count, uint32_t element_size);
  // A copy of count elements of element_size bytes from source.
  void SetData(const void* source, uint32_t count, uint32_t element_size);
  // Takes the block itself (count elements of element_size bytes).
  void Adopt(std::unique_ptr<uint8_t[]> block, uint32_t count, uint32_t element_size);
  void Clear(uint32_t element_size);

  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  uint32_t count() const { return count_; }
  uint32_t element_size() const { return element_size_; }
  uint64_t bytes() const { return static_cast<uint64_t>(count_) * element_size_; }

 private:
  uint32_t element_size_ = 0;
  std::unique_ptr<uint8_t[]> data_;
  uint32_t count_ = 0;
};

class CWave {
 public:
  // The largest data chunk a WAV file can describe (its RIFF size is 32 bits).
  static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

  CWave() = default;
  CWave(const CWave& other);
  CWave& operator=(const CWave& other);
  ~CWave() = default;

  // PCM tag; block align and bytes per second from the arguments; no samples.
  void SetFormat(uint16_t channels, uint32_t rate, uint16_t bits);
  platform::audio::WaveFormat GetFormat() const;
  // A copy of frames frames (block align bytes each) from data.
  void SetSamples(const void* data, uint32_t frames);
  // Takes the block of frames frames without copying.
  void SetSamples(std::unique_ptr<uint8_t[]> block, uint32_t frames);

  // Writes the WAV form; throws platform::ArchiveException when writing fails
  // and WaveFileException when the samples are too many for a WAV file.
  void Write(platform::Archive& ar) const;
  // Reads the WAV form; throws WaveFileException naming file and then
  // leaves the wave as it was.
  void Read(platform::Archive& ar, const std::string& file);
  void Read(const std::filesystem::path& path);
  void Serialize(platform::Archive& ar);
  // 1 when the file was written, 0 when it could not be (nothing replaced).
  int Save(const std::filesystem::path& path) const;

  uint16_t format_tag() const { return format_tag_; }
  uint16_t channels() const { return channels_; }
  uint32_t samples_per_sec() const { return samples_per_sec_; }
  uint32_t avg_bytes_per_sec() const { return avg_bytes_per_sec_; }
  uint16_t block_align() const { return block_align_; }
  uint16_t bits_per_sample() const { return bits_per_sample_; }
  uint32_t frames() const { return samples_.count(); }
  uint64_t data_bytes() const { return samples_.bytes(); }
  const uint8_t* data() const { return samples_.data(); }

 private:
  WaveSampleBuffer samples_;
  uint16_t format_tag_ = platform::audio::WAVE_FORMAT_PCM;
  uint16_t channels_ = 0;
  uint32_t samples_per_sec_ = 0;
  uint32_t avg_bytes_per_sec_ = 0;
  uint16_t block_align_ = 0;
  uint16_t bits_per_sample_ = 0;
  uint16_t extra_size_ = 0;
};

// The editor view's player record: a format wave, block size 4096 and the
// wave mapper. It is never opened; it exists for the view that holds it.
struct WaveOutPlayer {
  CWave format;
  uint32_t block_size = 4096;
  uint32_t device = platform::audio::WAVE_MAPPER;
};
