#include "platform/audio/wave.h"

#include <algorithm>
#include <cstring>

#include "platform/archive.h"
#include "platform/audio/wave_reader.h"
#include "platform/le_bytes.h"
#include "platform/safe_file.h"

void WaveSampleBuffer::SetSize(uint32_t count, uint32_t element_size) {
  data_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(count) * element_size);
  count_ = count;
  element_size_ = element_size;
}

void WaveSampleBuffer::SetData(const void* source, uint32_t count, uint32_t element_size) {
  // A kept block of another size would be overrun or leave frames out, so
  // the block always takes the size of what is copied.
  if (!data_ || count != count_ || element_size != element_size_) SetSize(count, element_size);
  if (count && element_size) std::memcpy(data_.get(), source, static_cast<size_t>(count) * element_size);
}

void WaveSampleBuffer::Adopt(std::unique_ptr<uint8_t[]> block, uint32_t count, uint32_t element_size) {
  data_ = std::move(block);
  count_ = data_ ? count : 0;
  element_size_ = element_size;
}

void WaveSampleBuffer::Clear(uint32_t element_size) {
  data_.reset();
  count_ = 0;
  element_size_ = element_size;
}

CWave::CWave(const CWave& other) { *this = other; }

CWave& CWave::operator=(const CWave& other) {
  if (this == &other) return *this;
  format_tag_ = other.format_tag_;
  channels_ = other.channels_;
  samples_per_sec_ = other.samples_per_sec_;
  avg_bytes_per_sec_ = other.avg_bytes_per_sec_;
  block_align_ = other.block_align_;
  bits_per_sample_ = other.bits_per_sample_;
  extra_size_ = other.extra_size_;
  if (other.samples_.data() && other.samples_.count())
    samples_.SetData(other.samples_.data(), other.samples_.count(), other.samples_.element_size());
  else
    samples_.Clear(other.samples_.element_size());
  return *this;
}

void CWave::SetFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
  format_tag_ = platform::audio::WAVE_FORMAT_PCM;
  channels_ = channels;
  samples_per_sec_ = rate;
  block_align_ = static_cast<uint16_t>(channels * bits / 8);
  avg_bytes_per_sec_ = static_cast<uint32_t>(static_cast<uint64_t>(channels) * bits * rate / 8);
  bits_per_sample_ = bits;
  samples_.Clear(block_align_);
}

platform::audio::WaveFormat CWave::GetFormat() const {
  platform::audio::WaveFormat f;
  f.format_tag = format_tag_;
  f.channels = channels_;
  f.samples_per_sec = samples_per_sec_;
  f.avg_bytes_per_sec = avg_bytes_per_sec_;
  f.block_align = block_align_;
  f.bits_per_sample = bits_per_sample_;
  f.extra_size = extra_size_;
  return f;
}

void CWave::SetSamples(const void* data, uint32_t frames) { samples_.SetData(data, frames, block_align_); }

void CWave::SetSamples(std::unique_ptr<uint8_t[]> block, uint32_t frames) {
  samples_.Adopt(std::move(block), frames, block_align_);
}

void CWave::Write(platform::Archive& ar) const {
  const uint64_t bytes = static_cast<uint64_t>(block_align_) * samples_.count();
  if (bytes > kMaxDataBytes) throw WaveFileException("wave", "too many samples for a WAV file");
  const auto data_bytes = static_cast<uint32_t>(bytes);
  ar.write_bytes("RIFF", 4);
  ar.write_u32(data_bytes + 36);
  ar.write_bytes("WAVEfmt ", 8);
  ar.write_u32(16);
  ar.write_u16(format_tag_);
  ar.write_u16(channels_);
  ar.write_u32(samples_per_sec_);
  ar.write_u32(avg_bytes_per_sec_);
  ar.write_u16(block_align_);
  ar.write_u16(bits_per_sample_);
  ar.write_bytes("data", 4);
  ar.write_u32(data_bytes);
  if (data_bytes) ar.write_bytes(samples_.data(), data_bytes);
}

namespace {

// The archive from where the wave starts, read front to back: the samples
// are read where they lie, so the archive stands after them afterwards.
class ArchiveSource : public platform::audio::WaveSource {
 public:
  explicit ArchiveSource(platform::Archive& ar) : ar_(ar), size_(ar.remaining()) {}
  uint64_t size() const override { return size_; }
  bool read(uint64_t at, void* out, size_t n) override {
    if (at < done_) return false;
    try {
      ar_.skip(at - done_);
      done_ = at;
      ar_.read_bytes(out, n);
      done_ += n;
      return true;
    } catch (const platform::ArchiveException&) {
      return false;
    }
  }

 private:
  platform::Archive& ar_;
  uint64_t size_;
  uint64_t done_ = 0;
};

}  // namespace

void CWave::Read(platform::Archive& ar, const std::string& file) {
  // Only the canonical layout is read: the marks at their places and the
  // 16-byte format whatever size its chunk declares.
  platform::audio::WaveReader wave;
  wave.open(std::make_unique<ArchiveSource>(ar));
  uint64_t at = 0;
  auto next = [&](void* out, size_t n) {
    if (!wave.read_bytes(at, out, n)) throw WaveFileException(file, "file too short");
    at += n;
  };
  auto mark = [&](const char* expected, size_t n) {
    char got[8] = {};
    next(got, n);
    if (std::memcmp(got, expected, n) != 0)
      throw WaveFileException(file, std::string("no \"") + expected + "\" mark");
  };
  mark("RIFF", 4);
  at += 4;
  mark("WAVEfmt ", 8);
  at += 4;  // the format chunk's size
  platform::audio::WaveFormat f;
  if (!wave.read_format(at, &f)) throw WaveFileException(file, "file too short");
  at += 16;
  mark("data", 4);
  uint8_t size[4];
  next(size, 4);

  // Every value is checked before it divides or sizes anything.
  if (f.format_tag != platform::audio::WAVE_FORMAT_PCM) throw WaveFileException(file, "not PCM");
  if (!platform::audio::pcm_format_is_consistent(f)) throw WaveFileException(file, "inconsistent format");
  // a data size beyond the end of the file (a cut or still-growing file)
  // gives the frames that are there
  wave.set_samples(f, at, platform::le32(size));
  const auto frames = static_cast<uint32_t>(wave.frames());

  // read first, so that a failure leaves the wave as it was
  auto block = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(frames) * f.block_align);
  if (frames && wave.read_raw(frames, block.get()) != frames) throw WaveFileException(file, "file too short");
  format_tag_ = f.format_tag;
  channels_ = f.channels;
  samples_per_sec_ = f.samples_per_sec;
  avg_bytes_per_sec_ = f.avg_bytes_per_sec;
  block_align_ = f.block_align;
  bits_per_sample_ = f.bits_per_sample;
  extra_size_ = 0;
  samples_.Adopt(std::move(block), frames, f.block_align);
}

void CWave::Read(const std::filesystem::path& path) {
  try {
    platform::Archive ar = platform::Archive::file_reader(path);
    Read(ar, path.string());
  } catch (const platform::ArchiveException& e) {
    throw WaveFileException(path.string(), e.what());
  }
}

void CWave::Serialize(platform::Archive& ar) {
  // The wave's bytes go through the archive itself, so they land where the
  // archive is, whatever it has buffered.
  if (ar.is_loading())
    Read(ar, "archive");
  else
    Write(ar);
}

int CWave::Save(const std::filesystem::path& path) const {
  platform::SafeFileWriter out;
  if (!out.open(path)) return 0;
  try {
    {
      platform::Archive ar = platform::Archive::file_writer(out.file());
      Write(ar);
      ar.flush();
    }
    return out.commit() ? 1 : 0;
  } catch (const std::exception&) {
    out.abandon();
    return 0;
  }
}
