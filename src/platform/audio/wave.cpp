#include "platform/audio/wave.h"

#include <algorithm>
#include <cstring>

#include "platform/archive.h"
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

void CWave::Read(platform::Archive& ar, const std::string& file) {
  auto mark = [&](const char* expected, size_t n) {
    char got[8] = {};
    ar.read_bytes(got, n);
    if (std::memcmp(got, expected, n) != 0)
      throw WaveFileException(file, std::string("no \"") + expected + "\" mark");
  };
  try {
    mark("RIFF", 4);
    ar.skip(4);
    mark("WAVEfmt ", 8);
    ar.skip(4);  // the format chunk's size: only the 16-byte form is read
    const uint16_t tag = ar.read_u16();
    const uint16_t channels = ar.read_u16();
    const uint32_t rate = ar.read_u32();
    const uint32_t bytes_per_sec = ar.read_u32();
    const uint16_t block_align = ar.read_u16();
    const uint16_t bits = ar.read_u16();
    mark("data", 4);
    const uint32_t size = ar.read_u32();

    // Every value is checked before it divides or sizes anything.
    if (tag != platform::audio::WAVE_FORMAT_PCM) throw WaveFileException(file, "not PCM");
    if (channels == 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
        block_align != channels * bits / 8 || rate == 0 ||
        bytes_per_sec != static_cast<uint64_t>(channels) * bits * rate / 8)
      throw WaveFileException(file, "inconsistent format");
    // a data size beyond the end of the file (a cut or still-growing file)
    // gives the frames that are there
    const uint64_t present = std::min<uint64_t>(size, ar.remaining());
    const auto frames = static_cast<uint32_t>(present / block_align);

    // read first, so that a failure leaves the wave as it was
    auto block = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(frames) * block_align);
    if (frames) ar.read_bytes(block.get(), static_cast<size_t>(frames) * block_align);
    format_tag_ = tag;
    channels_ = channels;
    samples_per_sec_ = rate;
    avg_bytes_per_sec_ = bytes_per_sec;
    block_align_ = block_align;
    bits_per_sample_ = bits;
    extra_size_ = 0;
    samples_.Adopt(std::move(block), frames, block_align);
  } catch (const platform::ArchiveException&) {
    throw WaveFileException(file, "file too short");
  }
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
