#include "platform/video/wav_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/le_bytes.h"

namespace platform::video {

std::vector<uint8_t> wave_format_bytes(const WaveFormatEx& f) {
  std::vector<uint8_t> b(18);
  auto p16 = [&](size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  };
  auto p32 = [&](size_t at, uint32_t v) {
    p16(at, uint16_t(v));
    p16(at + 2, uint16_t(v >> 16));
  };
  p16(0, f.format_tag);
  p16(2, f.channels);
  p32(4, f.samples_per_sec);
  p32(8, f.avg_bytes_per_sec);
  p16(12, f.block_align);
  p16(14, f.bits_per_sample);
  p16(16, f.extra_size);
  return b;
}

WavReader::~WavReader() {
  if (file_) std::fclose(file_);
}

bool WavReader::open(const std::filesystem::path& path) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "rb");
  frames_ = next_ = 0;
  if (!file_) {
    error_ = path.string() + ": cannot be opened";
    return false;
  }
  auto refuse = [&](const std::string& why) {
    error_ = path.string() + ": " + why;
    std::fclose(file_);
    file_ = nullptr;
    return false;
  };
  struct stat st {};
  if (::fstat(fileno(file_), &st) != 0) return refuse("cannot be read");
  const uint64_t file_size = uint64_t(st.st_size);
  uint8_t head[12];
  if (std::fread(head, 1, 12, file_) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return refuse("not a WAV file");
  const uint64_t riff_end = std::min<uint64_t>(file_size, 8 + uint64_t(le32(head + 4)));
  uint64_t pos = 12;
  bool have_format = false;
  while (pos + 8 <= riff_end) {
    uint8_t chunk[8];
    if (::fseeko(file_, off_t(pos), SEEK_SET) != 0 || std::fread(chunk, 1, 8, file_) != 8) break;
    const uint64_t size = le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return refuse("format chunk too short");
      uint8_t f[16];
      if (std::fread(f, 1, 16, file_) != 16) return refuse("file too short");
      format_.format_tag = le16(f);
      format_.channels = le16(f + 2);
      format_.samples_per_sec = le32(f + 4);
      format_.avg_bytes_per_sec = le32(f + 8);
      format_.block_align = le16(f + 12);
      format_.bits_per_sample = le16(f + 14);
      format_.extra_size = 0;
      have_format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) return refuse("data before the format");
      const WaveFormatEx& f = format_;
      if (f.format_tag != 1) return refuse("not PCM");
      if (f.channels < 1 || f.channels > 8 ||
          (f.bits_per_sample != 8 && f.bits_per_sample != 16 && f.bits_per_sample != 24 && f.bits_per_sample != 32) ||
          f.block_align != f.channels * f.bits_per_sample / 8 || f.samples_per_sec == 0 ||
          f.avg_bytes_per_sec != uint64_t(f.samples_per_sec) * f.block_align)
        return refuse("inconsistent format");
      data_pos_ = pos + 8;
      const uint64_t present = std::min<uint64_t>(size, file_size > data_pos_ ? file_size - data_pos_ : 0);
      frames_ = present / f.block_align;
      return true;
    }
    pos += 8 + size + (size & 1);
  }
  return refuse(have_format ? "no data chunk" : "no format chunk");
}

void WavReader::skip(uint64_t frames) { next_ = std::min(frames_, next_ + frames); }

uint64_t WavReader::read(uint64_t frames, std::vector<uint8_t>* out) {
  if (!file_) return 0;
  frames = std::min(frames, frames_ - next_);
  if (!frames) return 0;
  const size_t bytes = size_t(frames) * format_.block_align;
  const size_t at = out->size();
  out->resize(at + bytes);
  if (::fseeko(file_, off_t(data_pos_ + next_ * format_.block_align), SEEK_SET) != 0 ||
      std::fread(out->data() + at, 1, bytes, file_) != bytes) {
    out->resize(at);
    error_ = "the sound file could not be read";
    next_ = frames_;
    return 0;
  }
  next_ += frames;
  return frames;
}

}  // namespace platform::video
