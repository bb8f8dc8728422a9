#pragma once
// The one WAV file reader of the program: under the recorder's CWave, the
// sound-file edits, the AVI export's sound and the sound player.
//
// A file is opened from a path, from an image in memory or from any source
// of bytes (an archive read front to back). The reader walks the RIFF chunk
// headers by the rules its caller names and reads any bytes within the
// file; the caller picks the "fmt " and "data" chunks (locate_pcm does it
// by the usual rules) and then reads sample frames, as stored or decoded by
// libsndfile into 16-bit or float samples. Nothing is read or allocated
// past the file's end, whatever its headers claim.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/wave_format.h"

namespace platform::audio {

// Where the bytes of a WAV file come from.
class WaveSource {
 public:
  virtual ~WaveSource() = default;
  // Bytes in the source.
  virtual uint64_t size() const = 0;
  // n bytes from `at`; false when they are not all there or cannot be read.
  virtual bool read(uint64_t at, void* out, size_t n) = 0;
};

// True for linear PCM whose fields agree: at least one channel of 8, 16, 24
// or 32 bits, a rate, block align = channels x bytes per sample and bytes
// per second = rate x block align. The tag is not looked at.
bool pcm_format_is_consistent(const WaveFormat& format);

class WaveReader {
 public:
  // One chunk as its header says.
  struct Chunk {
    std::array<char, 4> id{};
    uint64_t offset = 0;  // of the chunk's body; its header is the 8 bytes before
    uint32_t size = 0;    // of the body, as declared (it may reach past the file)
    bool is(const char (&four)[5]) const;
  };
  // How chunk headers are walked, from byte 12 on, each chunk padded to an
  // even size. A walk always ends at the file's end.
  struct Walk {
    // ... and at the end the RIFF header declares.
    bool within_riff_size = false;
    // A chunk whose declared size has its top bit set is the last one walked.
    bool stop_after_huge_size = false;
  };
  // Why locate_pcm refused a file.
  enum class Refusal {
    none,
    not_riff_wave,        // no "RIFF" ... "WAVE" header
    format_too_short,     // a "fmt " chunk of fewer than 16 bytes
    file_too_short,       // a "fmt " chunk cut by the file's end
    data_before_format,   // "data" before any "fmt "
    not_pcm,              // a format tag other than PCM
    inconsistent_format,  // see pcm_format_is_consistent
    no_data_chunk,
    no_format_chunk,
  };

  WaveReader();
  ~WaveReader();
  WaveReader(const WaveReader&) = delete;
  WaveReader& operator=(const WaveReader&) = delete;

  // False with error() when the file cannot be opened or sized.
  bool open(const std::filesystem::path& path);
  // An image the caller keeps alive while the reader reads it.
  bool open(std::span<const uint8_t> image);
  bool open(std::unique_ptr<WaveSource> source);
  void close();
  bool is_open() const { return source_ != nullptr; }
  uint64_t file_size() const;

  // "RIFF" and "WAVE" in the first 12 bytes.
  bool is_riff_wave();
  // The chunk headers in file order.
  std::vector<Chunk> chunks(Walk walk);
  // Any n bytes of the file; false when they are not all there.
  bool read_bytes(uint64_t at, void* out, size_t n);
  // The 16 bytes of a "fmt " chunk's body from `at` (extra_size 0); false
  // when they are not all there.
  bool read_format(uint64_t at, WaveFormat* out);

  // The usual reading of a PCM WAV file: the last "fmt " before the first
  // "data", PCM and consistent; then the samples are that data chunk's.
  Refusal locate_pcm(Walk walk);
  Refusal locate_pcm();  // walking to the file's end
  // The samples: `declared` bytes from `offset` in `format`, of which the
  // whole frames the file holds are read.
  void set_samples(const WaveFormat& format, uint64_t offset, uint64_t declared);

  const WaveFormat& format() const { return format_; }
  uint64_t data_offset() const { return data_offset_; }
  // Whole sample frames in the file.
  uint64_t frames() const { return frames_; }
  uint64_t data_bytes() const { return frames_ * format_.block_align; }
  // The next frame read; seek goes no further than the end.
  uint64_t position() const { return next_; }
  void seek(uint64_t frame);

  // Up to `frames` frames as stored; the number read, 0 at the end or when
  // the source fails (error() says so; the rest counts as read).
  uint64_t read_raw(uint64_t frames, void* out);
  // The same, appended to out.
  uint64_t read_raw(uint64_t frames, std::vector<uint8_t>* out);
  // Up to `frames` frames decoded into interleaved samples (libsndfile's
  // scaling: full scale is 32767 or 1.0); PCM of 8, 16, 24 or 32 bits only.
  uint64_t read_frames(int16_t* out, uint64_t frames);
  uint64_t read_frames(float* out, uint64_t frames);

  const std::string& error() const { return error_; }

 private:
  struct Decoder;
  bool start_decoder();
  template <class Sample>
  uint64_t decode(Sample* out, uint64_t frames);

  std::unique_ptr<WaveSource> source_;
  WaveFormat format_;
  uint64_t data_offset_ = 0;
  uint64_t frames_ = 0;
  uint64_t next_ = 0;
  std::unique_ptr<Decoder> decoder_;
  std::string error_;
};

}  // namespace platform::audio
