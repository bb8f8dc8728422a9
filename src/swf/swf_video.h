#pragma once
// Screen Video (codec 3): the stream definition and one frame tag per frame.
#include <cstdint>
#include <vector>

#include "swf/swf_tags.h"

class SwfDefineVideoStream final : public SwfCharacterTag {
 public:
  SwfDefineVideoStream(uint16_t frames, uint16_t width, uint16_t height)
      : id_(NextCharacterId()), frames_(frames), width_(width), height_(height) {}
  void Set(uint16_t frames, uint16_t width, uint16_t height) {
    frames_ = frames;
    width_ = width;
    height_ = height;
  }
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfDefineVideoStream; }
  uint16_t GetCharacterId() const override { return id_; }
  uint16_t frames() const { return frames_; }

 private:
  uint16_t id_, frames_, width_, height_;
};

class SwfVideoFrame final : public SwfCharacterTag {
 public:
  // Block sizes are multiples of 16 from 16 to 256; image sizes fit 12 bits.
  SwfVideoFrame(uint16_t streamId, uint16_t frameNumber, uint16_t blockWidth, uint16_t blockHeight,
                uint16_t imageWidth, uint16_t imageHeight);
  void SetKeyFrame(bool flag) { key_frame_ = flag; }
  // A copy of size bytes of zlib data; size 0 marks an unchanged block.
  void AddBlock(uint16_t size, const uint8_t* data);
  void Write(SwfStream& stream) override;
  uint16_t GetTagCode() const override { return kSwfVideoFrame; }
  uint16_t GetCharacterId() const override { return stream_id_; }
  bool key_frame() const { return key_frame_ || frame_number_ == 0; }
  uint16_t frame_number() const { return frame_number_; }

 private:
  uint16_t stream_id_, frame_number_, block_width_, block_height_, image_width_, image_height_;
  bool key_frame_ = false;
  std::vector<std::vector<uint8_t>> blocks_;
};
