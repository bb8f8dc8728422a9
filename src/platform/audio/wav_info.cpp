#include "platform/audio/wav_info.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/audio/wave_reader.h"
#include "platform/le_bytes.h"
#include "platform/message_service.h"

using platform::le32;

snd_wav_info_t snd_get_wav_info(const std::string& name, const uint8_t* image, size_t size) {
  using Chunk = platform::audio::WaveReader::Chunk;
  snd_wav_info_t info;
  platform::audio::WaveReader wave;
  if (!image || !wave.open(std::span(image, size)) || !wave.is_riff_wave()) {
    platform::log_line("Missing RIFF/WAVE chunks\n");
    return {};
  }
  // The walk ends at the image's end and after a chunk whose size has its
  // top bit set; the first chunk of each kind counts.
  const std::vector<Chunk> chunks = wave.chunks({.stop_after_huge_size = true});
  auto first = [&](const char(&id)[5], size_t from) -> const Chunk* {
    for (size_t i = from; i < chunks.size(); ++i)
      if (chunks[i].is(id)) return &chunks[i];
    return nullptr;
  };
  // Only the 16-byte form of the format is read, whatever its chunk declares.
  platform::audio::WaveFormat format;
  const Chunk* fmt = first("fmt ", 0);
  if (!fmt || !wave.read_format(fmt->offset, &format)) {
    platform::log_line("Missing fmt chunk\n");
    return {};
  }
  if (format.format_tag != 1) {
    platform::log_line("Microsoft PCM format only\n");
    return {};
  }
  info.channels = format.channels;
  info.rate = static_cast<int>(std::min<uint32_t>(format.samples_per_sec, 0x7FFFFFFF));
  const int bits = format.bits_per_sample;
  info.width = bits / 8 ? bits / 8 : 1;
  // A loop: the first cue point's sample offset, and a length from the
  // "mark" text of the first list after the cue chunk.
  int64_t loop_end = -1;
  uint8_t field[8];
  if (const Chunk* cue = first("cue ", 0); cue && wave.read_bytes(cue->offset + 24, field, 4)) {
    info.loop_start = static_cast<int>(std::min<uint32_t>(le32(field), 0x7FFFFFFF));
    const Chunk* list = first("LIST", static_cast<size_t>(cue - chunks.data()));
    if (list && wave.read_bytes(list->offset + 16, field, 8) && std::memcmp(field + 4, "mark", 4) == 0)
      loop_end = int64_t(info.loop_start) + le32(field);
  }
  const Chunk* data = first("data", 0);
  if (!data) {
    platform::log_line("Missing data chunk\n");
    info.data_offset = 0;
    info.samples = 0;
    return info;
  }
  info.data_offset = static_cast<int>(data->offset);
  // A chunk may claim more than the file holds: count only what is there.
  const uint64_t present = std::min<uint64_t>(data->size, size - data->offset);
  int64_t samples = static_cast<int64_t>(present / info.width);
  if (loop_end >= 0) {
    if (loop_end > samples) platform::log_line("Sound " + name + " has a bad loop length");
    samples = std::min(samples, loop_end);
  }
  info.samples = static_cast<int>(std::min<int64_t>(samples, 0x7FFFFFFF));
  if (info.channels == 0 || info.rate == 0) return {};
  return info;
}

bool snd_decode_wav_samples(const snd_wav_info_t& info, const uint8_t* image, size_t size,
                            std::vector<int16_t>* samples) {
  samples->clear();
  if (!image || info.channels <= 0 || info.rate <= 0 || info.width <= 0 || info.samples <= 0) return false;
  // Only 8 to 32-bit PCM decodes, and a frame must fit the format's 16-bit
  // block size: checked before anything is allocated, so the samples never
  // take more room than the bytes the image holds.
  if (info.width > 4 || int64_t(info.width) * info.channels > 0xFFFF) return false;
  platform::audio::WaveFormat format;
  format.channels = static_cast<uint16_t>(info.channels);
  format.samples_per_sec = static_cast<uint32_t>(info.rate);
  format.bits_per_sample = static_cast<uint16_t>(info.width * 8);
  format.block_align = static_cast<uint16_t>(info.width * info.channels);
  format.avg_bytes_per_sec = format.samples_per_sec * format.block_align;
  platform::audio::WaveReader reader;
  if (!reader.open(std::span<const uint8_t>(image, size))) return false;
  reader.set_samples(format, static_cast<uint64_t>(info.data_offset),
                     static_cast<uint64_t>(info.samples) * static_cast<uint64_t>(info.width));
  const uint64_t frames = reader.frames();
  samples->resize(static_cast<size_t>(frames * format.channels));
  if (!frames || reader.read_frames(samples->data(), frames) != frames) {
    samples->clear();
    return false;
  }
  return true;
}
