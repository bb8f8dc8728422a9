/*
 * Serializes a wave format record to its 18 file bytes and puts a WAV reader over the platform's
 * WaveReader. A successful open() leaves wave_ placed for the format, skip and read calls; a
 * refused one leaves it closed with a reason in error_.
 */
#include "platform/video/wav_reader.h"

namespace platform::video {

std::vector<uint8_t> wave_format_bytes(const WaveFormatEx& f) {
  std::vector<uint8_t> b(18);
  // Low byte first whatever the host's byte order: 44100 (0xAC44) through p32 becomes 44 AC 00 00.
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

bool WavReader::open(const std::filesystem::path& path) {
  using Refusal = platform::audio::WaveReader::Refusal;
  // The message is built before the close, as `why` may refer to text that wave_ holds.
  auto refuse = [&](const std::string& why) {
    error_ = path.string() + ": " + why;
    wave_.close();
    return false;
  };
  if (!wave_.open(path)) return refuse(wave_.error());
  switch (wave_.locate_pcm({.within_riff_size = true})) {
    case Refusal::none: break;
    case Refusal::not_riff_wave: return refuse("not a WAV file");
    case Refusal::format_too_short: return refuse("format chunk too short");
    case Refusal::file_too_short: return refuse("file too short");
    case Refusal::data_before_format: return refuse("data before the format");
    case Refusal::not_pcm: return refuse("not PCM");
    case Refusal::inconsistent_format: return refuse("inconsistent format");
    case Refusal::no_data_chunk: return refuse("no data chunk");
    case Refusal::no_format_chunk: return refuse("no format chunk");
  }
  if (wave_.format().channels > 8) return refuse("inconsistent format");
  return true;
}

uint64_t WavReader::read(uint64_t frames, std::vector<uint8_t>* out) {
  const uint64_t got = wave_.read_raw(frames, out);
  // Zero frames with no error text is the plain end of the samples, so error_ stays as it was.
  if (!got && !wave_.error().empty()) error_ = "the sound file could not be read";
  return got;
}

}  // namespace platform::video
