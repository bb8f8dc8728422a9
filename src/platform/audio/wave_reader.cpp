/*
 * Finds the PCM samples in a RIFF WAVE image and hands them out as raw bytes or as decoded int16
 * or float frames. A source answers reads at absolute offsets; the chunk walk over it gives
 * locate_pcm the format and the data range, which set_samples turns into a data offset and a frame
 * count. Raw and decoded reads then advance one shared frame position, so they can be mixed. The
 * order is open, then locate_pcm or set_samples, then reads; opening again or closing drops all of
 * it.
 */
#include "platform/audio/wave_reader.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/le_bytes.h"

namespace platform::audio {

namespace {

class FileSource : public WaveSource {
 public:
  // Takes over the open file and closes it on destruction; size is the length measured at opening
  // and bounds every later read.
  FileSource(std::FILE* file, uint64_t size) : file_(file), size_(size) {}
  ~FileSource() override { std::fclose(file_); }
  uint64_t size() const override { return size_; }
  bool read(uint64_t at, void* out, size_t n) override {
    // Subtracting only after at is known to be within the size keeps at + n from wrapping on huge
    // values.
    if (at > size_ || n > size_ - at) return false;
    auto* p = static_cast<uint8_t*>(out);
    while (n > 0) {
      // pread may return fewer bytes than asked, hence the loop. Zero means the file has shrunk
      // since opening; the read then fails as a whole, though out may be partly filled.
      const ssize_t got = ::pread(fileno(file_), p, n, off_t(at));
      if (got <= 0) return false;
      p += got;
      at += uint64_t(got);
      n -= size_t(got);
    }
    return true;
  }

 private:
  std::FILE* file_;
  uint64_t size_;
};

class MemorySource : public WaveSource {
 public:
  // Keeps a view, not a copy: the bytes must outlive the reader's use of them.
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t size() const override { return bytes_.size(); }
  bool read(uint64_t at, void* out, size_t n) override {
    if (at > bytes_.size() || n > bytes_.size() - at) return false;
    if (n) std::memcpy(out, bytes_.data() + at, n);
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace

// For 44100 Hz, 2 channels and 16 bits, block align must be 4 and bytes per second 176400. The
// last product is taken in 64 bits, so a large rate cannot wrap into a match.
bool pcm_format_is_consistent(const WaveFormat& f) {
  return f.channels >= 1 &&
         (f.bits_per_sample == 8 || f.bits_per_sample == 16 || f.bits_per_sample == 24 || f.bits_per_sample == 32) &&
         f.block_align == f.channels * f.bits_per_sample / 8 && f.samples_per_sec != 0 &&
         f.avg_bytes_per_sec == uint64_t(f.samples_per_sec) * f.block_align;
}

// The array of five is four characters plus the terminator, which is not compared; "fmt " needs
// its trailing space.
bool WaveReader::Chunk::is(const char (&four)[5]) const { return std::memcmp(id.data(), four, 4) == 0; }

// libsndfile decodes the data chunk as headerless PCM through its virtual
// I/O: the chunk layout is the reader's, the sample formats libsndfile's.
struct WaveReader::Decoder {
  WaveReader* reader = nullptr;
  uint64_t length = 0;  // bytes of whole frames
  // Byte position counted from the start of the sample data, not of the file.
  sf_count_t at = 0;
  SNDFILE* file = nullptr;
  ~Decoder() {
    if (file) sf_close(file);
  }

  static Decoder& of(void* user) { return *static_cast<Decoder*>(user); }
  static sf_count_t get_length(void* user) { return sf_count_t(of(user).length); }
  static sf_count_t seek(sf_count_t offset, int whence, void* user) {
    Decoder& d = of(user);
    const sf_count_t base = whence == SEEK_CUR ? d.at : whence == SEEK_END ? sf_count_t(d.length) : 0;
    // Clamped to the data: with length 1000, SEEK_END with -4 gives 996 and with +10 gives 1000.
    // read relies on this, as length minus at must not be negative.
    d.at = std::clamp<sf_count_t>(base + offset, 0, sf_count_t(d.length));
    return d.at;
  }
  static sf_count_t read(void* out, sf_count_t count, void* user) {
    Decoder& d = of(user);
    const auto n = size_t(std::clamp<sf_count_t>(count, 0, sf_count_t(d.length) - d.at));
    // A failed source read looks like the end of the data to libsndfile; decode notices it by the
    // short frame count.
    if (n == 0 || !d.reader->source_->read(d.reader->data_offset_ + uint64_t(d.at), out, n)) return 0;
    d.at += sf_count_t(n);
    return sf_count_t(n);
  }
  static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t tell(void* user) { return of(user).at; }
};

WaveReader::WaveReader() = default;
WaveReader::~WaveReader() = default;

bool WaveReader::open(const std::filesystem::path& path) {
  // The previous source goes even if this open fails. It must come before error_ is set, since
  // close clears the message.
  close();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error_ = "cannot be opened";
    return false;
  }
  struct stat st {};
  if (::fstat(fileno(file), &st) != 0) {
    std::fclose(file);
    error_ = "cannot be read";
    return false;
  }
  source_ = std::make_unique<FileSource>(file, uint64_t(st.st_size));
  return true;
}

bool WaveReader::open(std::span<const uint8_t> image) { return open(std::make_unique<MemorySource>(image)); }

bool WaveReader::open(std::unique_ptr<WaveSource> source) {
  close();
  if (!source) {
    error_ = "cannot be opened";
    return false;
  }
  source_ = std::move(source);
  return true;
}

void WaveReader::close() {
  // The decoder goes before the source its callbacks read through.
  decoder_.reset();
  source_.reset();
  format_ = {};
  data_offset_ = frames_ = next_ = 0;
  error_.clear();
}

uint64_t WaveReader::file_size() const { return source_ ? source_->size() : 0; }

bool WaveReader::read_bytes(uint64_t at, void* out, size_t n) { return source_ && source_->read(at, out, n); }

bool WaveReader::is_riff_wave() {
  uint8_t head[12];
  return read_bytes(0, head, 12) && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

// Lists chunks in file order with their sizes as declared, even where these run past the end of
// the file; set_samples cuts them to what is there. An unreadable header ends the walk and keeps
// the chunks found so far.
std::vector<WaveReader::Chunk> WaveReader::chunks(Walk walk) {
  std::vector<Chunk> out;
  uint8_t head[8];
  if (!read_bytes(4, head, 4)) return out;
  uint64_t end = file_size();
  // The RIFF size does not count its own 8-byte header: a declared 36 ends the walk at 44.
  if (walk.within_riff_size) end = std::min<uint64_t>(end, 8 + uint64_t(le32(head)));
  for (uint64_t pos = 12; pos + 8 <= end;) {
    if (!read_bytes(pos, head, 8)) break;
    Chunk c;
    std::memcpy(c.id.data(), head, 4);
    c.offset = pos + 8;
    c.size = le32(head + 4);
    out.push_back(c);
    if (walk.stop_after_huge_size && (c.size & 0x80000000u)) break;
    // Odd-sized chunks are followed by a pad byte: size 5 at position 12 leads to 12 + 8 + 5 + 1 =
    // 26. In 64 bits the position always grows, so the loop ends.
    pos += 8 + uint64_t(c.size) + (c.size & 1);
  }
  return out;
}

bool WaveReader::read_format(uint64_t at, WaveFormat* out) {
  uint8_t f[16];
  if (!read_bytes(at, f, 16)) return false;
  out->format_tag = le16(f);
  out->channels = le16(f + 2);
  out->samples_per_sec = le32(f + 4);
  out->avg_bytes_per_sec = le32(f + 8);
  out->block_align = le16(f + 12);
  out->bits_per_sample = le16(f + 14);
  out->extra_size = 0;
  return true;
}

// The first data chunk decides, using the last format chunk before it. A refusal leaves the format
// and samples set earlier untouched.
WaveReader::Refusal WaveReader::locate_pcm(Walk walk) {
  if (!is_riff_wave()) return Refusal::not_riff_wave;
  WaveFormat format;
  bool have_format = false;
  for (const Chunk& c : chunks(walk)) {
    if (c.is("fmt ")) {
      if (c.size < 16) return Refusal::format_too_short;
      if (!read_format(c.offset, &format)) return Refusal::file_too_short;
      have_format = true;
    } else if (c.is("data")) {
      if (!have_format) return Refusal::data_before_format;
      if (format.format_tag != WAVE_FORMAT_PCM) return Refusal::not_pcm;
      if (!pcm_format_is_consistent(format)) return Refusal::inconsistent_format;
      set_samples(format, c.offset, c.size);
      return Refusal::none;
    }
  }
  return have_format ? Refusal::no_data_chunk : Refusal::no_format_chunk;
}

WaveReader::Refusal WaveReader::locate_pcm() { return locate_pcm(Walk{}); }

void WaveReader::set_samples(const WaveFormat& format, uint64_t offset, uint64_t declared) {
  decoder_.reset();
  format_ = format;
  data_offset_ = offset;
  const uint64_t size = file_size();
  // With 1000 bytes declared at offset 44 in a 644-byte file, 600 are present, or 150 frames of 4
  // bytes. A trailing partial frame is dropped, and an offset past the end gives no frames.
  const uint64_t present = std::min(declared, size > offset ? size - offset : 0);
  frames_ = format.block_align ? present / format.block_align : 0;
  next_ = 0;
}

// Keeping next_ at or below frames_ is what lets the reads subtract the two unsigned values.
void WaveReader::seek(uint64_t frame) { next_ = std::min(frame, frames_); }

uint64_t WaveReader::read_raw(uint64_t frames, void* out) {
  frames = std::min(frames, frames_ - next_);
  if (!frames) return 0;
  if (!read_bytes(data_offset_ + next_ * format_.block_align, out, size_t(frames * format_.block_align))) {
    error_ = "the samples could not be read";
    // Moving to the end makes a caller that loops until 0 stop; error_ tells failure from a normal
    // end.
    next_ = frames_;
    return 0;
  }
  next_ += frames;
  return frames;
}

uint64_t WaveReader::read_raw(uint64_t frames, std::vector<uint8_t>* out) {
  // Limited before the resize, so a huge request allocates no more than what remains. The samples
  // are appended, and a failed read shrinks the vector back to its old length.
  frames = std::min(frames, frames_ - next_);
  const size_t at = out->size();
  out->resize(at + size_t(frames * format_.block_align));
  const uint64_t got = read_raw(frames, out->data() + at);
  out->resize(at + size_t(got * format_.block_align));
  return got;
}

// Created on the first decoded read and kept until set_samples or close, because its length
// belongs to one data range.
bool WaveReader::start_decoder() {
  if (decoder_) return true;
  int subtype = 0;
  switch (format_.bits_per_sample) {
    case 8: subtype = SF_FORMAT_PCM_U8; break;
    case 16: subtype = SF_FORMAT_PCM_16; break;
    case 24: subtype = SF_FORMAT_PCM_24; break;
    case 32: subtype = SF_FORMAT_PCM_32; break;
  }
  if (!source_ || format_.format_tag != WAVE_FORMAT_PCM || !subtype || !pcm_format_is_consistent(format_)) {
    error_ = "samples of this format cannot be decoded";
    return false;
  }
  auto d = std::make_unique<Decoder>();
  d->reader = this;
  d->length = data_bytes();
  SF_VIRTUAL_IO io{&Decoder::get_length, &Decoder::seek, &Decoder::read, &Decoder::write, &Decoder::tell};
  SF_INFO info{};
  info.samplerate = int(std::min<uint32_t>(format_.samples_per_sec, INT32_MAX));
  info.channels = format_.channels;
  info.format = SF_FORMAT_RAW | subtype | SF_ENDIAN_LITTLE;
  // libsndfile keeps this pointer for its callbacks; moving the unique_ptr below does not change
  // the address.
  d->file = sf_open_virtual(&io, SFM_READ, &info, d.get());
  if (!d->file) {
    error_ = sf_strerror(nullptr);
    return false;
  }
  decoder_ = std::move(d);
  return true;
}

template <class Sample>
uint64_t WaveReader::decode(Sample* out, uint64_t frames) {
  frames = std::min(frames, frames_ - next_);
  if (!frames || !start_decoder()) return 0;
  // Sought on every call, because seek and read_raw move next_ without telling the decoder.
  if (sf_seek(decoder_->file, sf_count_t(next_), SEEK_SET) != sf_count_t(next_)) {
    error_ = "the samples could not be read";
    return 0;
  }
  sf_count_t got;
  if constexpr (std::is_same_v<Sample, int16_t>)
    got = sf_readf_short(decoder_->file, out, sf_count_t(frames));
  else
    got = sf_readf_float(decoder_->file, out, sf_count_t(frames));
  // The request was already cut to the frames left, so a short count means a failed read, and none
  // of it is reported as delivered.
  if (got < sf_count_t(frames)) {
    error_ = "the samples could not be read";
    next_ = frames_;
    return 0;
  }
  next_ += frames;
  return frames;
}

uint64_t WaveReader::read_frames(int16_t* out, uint64_t frames) { return decode(out, frames); }
uint64_t WaveReader::read_frames(float* out, uint64_t frames) { return decode(out, frames); }

}  // namespace platform::audio
