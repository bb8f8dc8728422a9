#pragma once
// Sound in movies: MPEG audio frame headers, the streaming sound cut into
// one block per SWF frame, event sounds and the four sound tags.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/swf_shapes.h"

// One MPEG Layer III frame header.
struct Mp3FrameHeader {
  int version = 0;       // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int sample_rate = 0;   // Hz
  int bitrate = 0;       // kbit/s
  int padding = 0;
  int channel_mode = 0;  // 3 single channel
  uint32_t length = 0;   // bytes of the whole frame
  uint32_t samples = 0;  // 1152 or 576
};

// Parses the four header bytes at p; false for anything that is not a
// usable Layer III header (no sync, reserved version, other layers,
// free-format or bad bit rate, reserved sample rate).
bool ParseMp3FrameHeader(const uint8_t* p, Mp3FrameHeader* header);

struct Mp3Frame {
  size_t offset;
  Mp3FrameHeader header;
};
// The whole frames of a buffer: an ID3v2 tag at the start is skipped, bytes
// that are no frame are passed over to the next header, and a truncated last
// frame or a trailing ID3v1/APE tag ends the walk.
std::vector<Mp3Frame> ScanMp3Frames(const uint8_t* data, size_t size);

// The four SWF sound fields of a sound.
struct SwfSoundFields {
  uint8_t rate_code = 3;  // 0 5.5, 1 11, 2 22, 3 44 kHz
  uint8_t is_16bit = 1;
  uint8_t stereo = 0;
  uint32_t sample_count = 0;
};

class SwfSoundStreamHead final : public SwfCharacterTag {
 public:
  SwfSoundStreamHead(uint8_t playback, uint8_t compression, uint8_t rateCode, uint8_t sizeFlag, uint8_t typeFlag,
                     uint16_t sampleCount)
      : playback_(playback), compression_(compression), rate_(rateCode), size_(sizeFlag), type_(typeFlag),
        samples_(sampleCount) {}
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfSoundStreamHead; }

 private:
  uint8_t playback_, compression_, rate_, size_, type_;
  uint16_t samples_;
};

// The block's bytes stay with the stream sound that made them.
class SwfSoundStreamBlock final : public SwfCharacterTag {
 public:
  SwfSoundStreamBlock(uint32_t size, const uint8_t* data) : size_(size), data_(data) {}
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfSoundStreamBlock; }

 private:
  uint32_t size_;
  const uint8_t* data_;
};

class SwfDefineSound final : public SwfCharacterTag {
 public:
  // The MP3 data is copied behind two bytes of seek samples (0).
  SwfDefineSound(uint8_t rateCode, uint8_t sizeFlag, uint8_t typeFlag, uint32_t sampleCount, const uint8_t* mp3,
                 uint32_t size);
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfDefineSound; }
  uint16_t GetCharacterId() const override { return id_; }

 private:
  uint16_t id_;
  uint8_t rate_, size_, type_;
  uint32_t samples_;
  std::vector<uint8_t> data_;
};

struct SwfSoundInfo {
  uint8_t flags4 = 0;  // reserved 2 bits, sync-stop, sync-no-multiple
  bool has_envelope = false, has_loops = false, has_out_point = false, has_in_point = false;
  uint32_t in_point = 0, out_point = 0;
  uint16_t loop_count = 0;
  uint8_t envelope_points = 0;
  uint32_t envelope_position = 0;
  uint16_t envelope_left = 0, envelope_right = 0;
  void Write(SwfStream& stream) const;
};

class SwfStartSound final : public SwfTag {
 public:
  SwfStartSound(uint16_t soundId, const SwfSoundInfo& info) : id_(soundId), info_(info) {}
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfStartSound; }
  uint16_t GetCharacterId() const override { return id_; }

 private:
  uint16_t id_;
  SwfSoundInfo info_;
};

// A sound kept in step with the picture: a SoundStreamHead, then one block
// of whole MP3 frames per SWF frame (the writers run at 10 frames a second).
// Must outlive the file write: the block tags point into its table.
class SwfStreamSound : public SwfPlaceable {
 public:
  struct Block {
    uint32_t size = 0;  // 0 for an empty entry
    std::vector<uint8_t> data;
    uint16_t sample_count = 0;
    uint32_t time = 0;  // milliseconds
  };

  SwfStreamSound(uint8_t rateCode, uint8_t sizeFlag, uint8_t typeFlag, int unused, uint32_t mp3Size,
                 const uint8_t* mp3Data);
  void AddToFrame(SwfFrame& frame, SwfTimeline* timeline) override;

  void SetCurrentBlock(size_t index) { current_block_ = index; }
  size_t block_count() const { return blocks_.size(); }
  const std::vector<Block>& blocks() const { return blocks_; }
  uint32_t samples_per_frame() const { return samples_per_frame_; }

 private:
  uint8_t rate_code_, size_flag_, type_flag_;
  uint32_t samples_per_frame_ = 0;
  size_t current_block_ = 0;
  bool head_written_ = false;
  std::vector<Block> blocks_;
};

class SwfEventSound : public SwfPlaceable {
 public:
  SwfEventSound(uint8_t rateCode, uint8_t sizeFlag, uint8_t typeFlag, uint32_t sampleCount, uint32_t mp3Size,
                const uint8_t* mp3Data);
  // The DefineSound the first time, then a StartSound that does not start
  // the sound again while it plays.
  void AddToFrame(SwfFrame& frame, SwfTimeline* timeline) override;

  // SWF frames per 100 ms of movie time (1 / play speed); the sound objects
  // that start this sound read it.
  double speed_factor = 1.0;

 private:
  std::unique_ptr<SwfDefineSound> define_;
};
