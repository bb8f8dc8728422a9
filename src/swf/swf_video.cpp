/*
 * Writes Screen Video: one tag defines the stream with its size and frame count, and frame tags
 * refer to it by id, each carrying a picture cut into blocks. Blocks are added to a frame before
 * it is written, and keep that order.
 */
#include "swf/swf_video.h"

void SwfDefineVideoStream::Write(SwfStream& stream) {
  SwfStream body;
  body.WriteUI16(id_);
  body.WriteUI16(frames_);
  body.WriteUI16(width_);
  body.WriteUI16(height_);
  body.WriteUI8(5);  // deblocking 2, smoothing on
  body.WriteUI8(3);  // Screen Video
  stream.WriteTagHeader(kSwfDefineVideoStream, body.TotalSize(), &body);
}

SwfVideoFrame::SwfVideoFrame(uint16_t streamId, uint16_t frameNumber, uint16_t blockWidth, uint16_t blockHeight,
                             uint16_t imageWidth, uint16_t imageHeight)
    : stream_id_(streamId),
      frame_number_(frameNumber),
      block_width_(blockWidth),
      block_height_(blockHeight),
      image_width_(imageWidth),
      image_height_(imageHeight) {
  // Write stores block sizes as size / 16 - 1 in 4 bits, so 16 becomes 0 and 256 becomes 15;
  // picture sizes get 12 bits, hence 4095.
  auto blockOk = [](uint16_t b) { return b >= 16 && b <= 256 && b % 16 == 0; };
  if (!blockOk(blockWidth) || !blockOk(blockHeight)) throw SwfError("video block size must be 16 to 256 in steps of 16");
  if (imageWidth > 4095 || imageHeight > 4095) throw SwfError("video picture larger than 4095 pixels");
}

// Size 0 marks a block unchanged since the previous frame; data is then not read.
void SwfVideoFrame::AddBlock(uint16_t size, const uint8_t* data) {
  blocks_.emplace_back(size ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>());
}

void SwfVideoFrame::Write(SwfStream& stream) {
  SwfStream body;
  body.WriteUI16(stream_id_);
  body.WriteUI16(frame_number_);
  // High digit: 1 key frame, 2 inter frame. Low digit: the codec, matching the stream definition.
  body.WriteUI8(key_frame() ? 0x13 : 0x23);
  body.WriteBits(block_width_ / 16 - 1, 4);
  body.WriteBits(image_width_, 12);
  body.WriteBits(block_height_ / 16 - 1, 4);
  body.WriteBits(image_height_, 12);
  for (const auto& b : blocks_) {
    body.WriteBits(static_cast<uint32_t>(b.size()), 16);
    if (!b.empty()) body.AddChunk(b.data(), static_cast<uint32_t>(b.size()));
  }
  stream.WriteTagHeader(kSwfVideoFrame, body.TotalSize(), &body);
}

