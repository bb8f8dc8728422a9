/*
 * Finds the frames in MP3 data and packs them into SWF sound tags, as a stream or as an event
 * sound. ScanMp3Frames lists the frames, and the SwfStreamSound constructor groups them into
 * blocks of about a tenth of a second. Its AddToFrame then writes the stream head once and the
 * block that current_block_ selects. SwfEventSound instead puts the whole MP3 into one
 * SwfDefineSound and starts it by character id.
 */
#include "swf/swf_sound.h"

#include <cstring>

namespace {
// Indexed by the header's version bits, then its rate bits. Version 1 is reserved, and
// ParseMp3FrameHeader rejects it before its zero rates could reach the division.
const int kRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
const int kBitratesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
const int kBitratesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
}  // namespace

// Reads four bytes, so the caller must have that many; h is filled only when the result is true.
bool ParseMp3FrameHeader(const uint8_t* p, Mp3FrameHeader* h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int v = (p[1] >> 3) & 3;
  const int layer = (p[1] >> 1) & 3;
  const int b = p[2] >> 4, s = (p[2] >> 2) & 3;
  if (v == 1 || layer != 1 || b == 0 || b == 15 || s == 3) return false;
  h->version = v;
  h->sample_rate = kRates[v][s];
  h->bitrate = v == 3 ? kBitratesV1[b] : kBitratesV2[b];
  h->padding = (p[2] >> 1) & 1;
  h->channel_mode = p[3] >> 6;
  // The factor is the samples per frame divided by 8, and the division rounds down. 128 kbit/s at
  // 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, or 418 with padding.
  h->length = static_cast<uint32_t>((v == 3 ? 144 : 72) * h->bitrate * 1000 / h->sample_rate + h->padding);
  h->samples = v == 3 ? 1152 : 576;
  return true;
}

std::vector<Mp3Frame> ScanMp3Frames(const uint8_t* data, size_t size) {
  std::vector<Mp3Frame> frames;
  size_t pos = 0;
  if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) {
    // Syncsafe size: four 7-bit bytes, plus a footer when flagged.
    const size_t tag = (size_t(data[6] & 0x7F) << 21) | (size_t(data[7] & 0x7F) << 14) |
                       (size_t(data[8] & 0x7F) << 7) | size_t(data[9] & 0x7F);
    // Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so without a footer the scan starts at 267,
    // past the 10-byte header and the tag.
    pos = 10 + tag + ((data[5] & 0x10) ? 10 : 0);
  }
  while (pos + 4 <= size) {
    // A trailing tag ends the scan, so its bytes are not searched for frame headers.
    if (std::memcmp(data + pos, "TAG", 3) == 0 || (pos + 8 <= size && std::memcmp(data + pos, "APETAGEX", 8) == 0))
      break;
    Mp3FrameHeader h;
    if (!ParseMp3FrameHeader(data + pos, &h)) {
      ++pos;  // not a frame: look for the next header
      continue;
    }
    if (pos + h.length > size) break;  // truncated last frame
    frames.push_back({pos, h});
    pos += h.length;
  }
  return frames;
}

// ---- tags ------------------------------------------------------------------------

void SwfSoundStreamHead::Write(SwfStream& stream) {
  SwfStream body;
  body.WriteUI8(playback_);
  body.WriteBits(compression_, 4);
  body.WriteBits(rate_, 2);
  body.WriteBits(size_, 1);
  body.WriteBits(type_, 1);
  body.WriteUI16(samples_);
  if (compression_ == 2) body.WriteUI16(0);  // latency seek of MP3 streams
  stream.WriteTagHeader(kSwfSoundStreamHead, body.TotalSize(), &body);
}

void SwfSoundStreamBlock::Write(SwfStream& stream) {
  SwfStream body;
  body.AddChunk(data_, size_);
  stream.WriteTagHeader(kSwfSoundStreamBlock, body.TotalSize(), &body);
}

SwfDefineSound::SwfDefineSound(uint8_t rateCode, uint8_t sizeFlag, uint8_t typeFlag, uint32_t sampleCount,
                               const uint8_t* mp3, uint32_t size)
    : id_(NextCharacterId()), rate_(rateCode), size_(sizeFlag), type_(typeFlag), samples_(sampleCount) {
  // MP3 data in this tag starts with a 16-bit count of samples to skip, here 0.
  data_.assign(2, 0);
  data_.insert(data_.end(), mp3, mp3 + size);
}

void SwfDefineSound::Write(SwfStream& stream) {
  SwfStream body;
  body.WriteUI16(id_);
  body.WriteBits(2, 4);  // MP3
  body.WriteBits(rate_, 2);
  body.WriteBits(size_, 1);
  body.WriteBits(type_, 1);
  body.WriteUI32(samples_);
  body.AddChunk(data_.data(), static_cast<uint32_t>(data_.size()));
  stream.WriteTagHeader(kSwfDefineSound, body.TotalSize(), &body);
}

void SwfSoundInfo::Write(SwfStream& stream) const {
  stream.WriteBits(flags4, 4);
  stream.WriteBits(has_envelope, 1);
  stream.WriteBits(has_loops, 1);
  stream.WriteBits(has_out_point, 1);
  stream.WriteBits(has_in_point, 1);
  // The optional fields follow in the reverse order of their flags, as the format requires.
  if (has_in_point) stream.WriteUI32(in_point);
  if (has_out_point) stream.WriteUI32(out_point);
  if (has_loops) stream.WriteUI16(loop_count);
  if (has_envelope) {
    stream.WriteUI8(envelope_points);
    stream.WriteUI32(envelope_position);
    stream.WriteUI16(envelope_left);
    stream.WriteUI16(envelope_right);
  }
}

void SwfStartSound::Write(SwfStream& stream) {
  SwfStream body;
  body.WriteUI16(id_);
  info_.Write(body);
  stream.WriteTagHeader(kSwfStartSound, body.TotalSize(), &body);
}

// ---- sound objects --------------------------------------------------------------

SwfStreamSound::SwfStreamSound(uint8_t rateCode, uint8_t sizeFlag, uint8_t typeFlag, int, uint32_t mp3Size,
                               const uint8_t* mp3Data)
    : rate_code_(rateCode), size_flag_(sizeFlag), type_flag_(typeFlag) {
  const std::vector<Mp3Frame> frames = ScanMp3Frames(mp3Data, mp3Size);
  if (frames.empty()) return;
  // Samples in a tenth of a second, the same step as the 100 in block.time: 4410 at 44100 Hz.
  const int64_t F = frames[0].header.sample_rate / 10;
  samples_per_frame_ = static_cast<uint32_t>(F);
  int64_t S = 0;  // seek carried from block to block
  size_t i = 0;
  while (i < frames.size()) {
    Block block;
    int64_t T = 0;
    const size_t first = i;
    for (;;) {
      T += frames[i].header.samples;
      ++i;
      const int64_t N = i < frames.size() ? frames[i].header.samples : frames[i - 1].header.samples;
      // The last frames make a block of their own even when it is short:
      // otherwise the end of every streamed sound would be lost.
      if (i >= frames.size() || F < T + N - S) break;
    }
    // Each block starts with its sample count and then the seek, both 16 bits with the low byte
    // first.
    block.data = {static_cast<uint8_t>(T), static_cast<uint8_t>(T >> 8), static_cast<uint8_t>(S),
                  static_cast<uint8_t>(S >> 8)};
    // Frame by frame, leaving out any bytes between frames that are no frame.
    for (size_t k = first; k < i; ++k)
      block.data.insert(block.data.end(), mp3Data + frames[k].offset,
                        mp3Data + frames[k].offset + frames[k].header.length);
    block.size = static_cast<uint32_t>(block.data.size());
    block.sample_count = static_cast<uint16_t>(T);
    block.time = static_cast<uint32_t>(100 * blocks_.size());
    blocks_.push_back(std::move(block));
    // Carries over how far the blocks fall short of the movie's time, so the gap does not grow. At
    // 44100 Hz with 1152-sample frames the first block takes 3 frames (3456) and leaves 954; the
    // second can then take 4 (4608) and leaves 756.
    S = S + F - T;
  }
}

// Reads current_block_ without advancing it, so it has to be moved on between frames; past the
// last block nothing is written.
void SwfStreamSound::AddToFrame(SwfFrame& frame, SwfTimeline*) {
  if (blocks_.empty() || current_block_ >= blocks_.size()) return;
  // The head goes with the first block written, which is block 0 unless
  // the exporter skips the sound's beginning.
  if (!head_written_) {
    head_written_ = true;
    frame.AddTag(std::make_unique<SwfSoundStreamHead>(6, 2, rate_code_, size_flag_, type_flag_,
                                                      static_cast<uint16_t>(samples_per_frame_)));
  }
  const Block& b = blocks_[current_block_];
  if (b.size != 0) frame.AddTag(std::make_unique<SwfSoundStreamBlock>(b.size, b.data.data()));
}

SwfEventSound::SwfEventSound(uint8_t rateCode, uint8_t sizeFlag, uint8_t typeFlag, uint32_t sampleCount,
                             uint32_t mp3Size, const uint8_t* mp3Data)
    : define_(std::make_unique<SwfDefineSound>(rateCode, sizeFlag, typeFlag, sampleCount, mp3Data, mp3Size)) {
  character_id_ = define_->GetCharacterId();
}

void SwfEventSound::AddToFrame(SwfFrame& frame, SwfTimeline*) {
  // The definition is written once, whatever the flag is set back to.
  if (!defined_ && define_) frame.AddTag(std::move(define_));
  // Each call adds a SwfStartSound. character_id_ was saved in the constructor, so it is still
  // known once define_ has moved into a frame.
  defined_ = true;
  SwfSoundInfo info;
  info.flags4 = 1;
  frame.AddTag(std::make_unique<SwfStartSound>(character_id_, info));
}
