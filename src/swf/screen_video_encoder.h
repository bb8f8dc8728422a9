#pragma once
// Turns a sequence of pictures into one Screen Video stream: a grid of
// blocks, only the changed ones sent, a key frame at the start and whenever
// more than 600 frames passed since the last one.
#include <cstdint>
#include <memory>

#include "imaging/image_surface.h"
#include "swf/swf_shapes.h"
#include "swf/swf_video.h"

class ScreenVideoEncoder : public SwfPlaceable {
 public:
  static constexpr uint32_t kKeyFrameInterval = 600;

  ScreenVideoEncoder() = default;
  // Pictures of width x height pixels (at most 4095 each), blocks of a
  // multiple of 16 pixels.
  void Init(int width, int height, int blockWidth, int blockHeight);
  // Puts the stream definition into the frame and places the video.
  void AddToFrame(SwfFrame& frame, SwfTimeline* timeline) override;
  // Draws an image into the working picture (into both pictures before the
  // first frame is encoded).
  void BlitBlock(SwfFrame& frame, const ImageSurface* image, int x, int y);
  // The working picture as the next video frame of the frame.
  void EncodeFrame(SwfFrame& frame);
  void Finish();

  ImageSurface* working_picture() { return work_.get(); }
  uint32_t frame_count() const { return frame_count_; }

 private:
  void BuildVideoFrame(SwfFrame& frame, bool forced);
  bool BlockChanged(int x, int y, int w, int h) const;
  void EncodeBlock(SwfVideoFrame& video, int x, int y, int w, int h, bool send);

  bool first_frame_ = true;
  int width_ = 0, height_ = 0, block_width_ = 32, block_height_ = 32;
  uint32_t frame_count_ = 0;
  uint32_t last_key_frame_ = 0;
  SwfDefineVideoStream* stream_ = nullptr;  // owned by the frame it went into
  std::unique_ptr<SwfDefineVideoStream> stream_owned_;
  Owned<ImageSurface> last_, work_;
  std::vector<uint8_t> raw_, packed_;
  // One deflate state for every block: setting it up per block costs more
  // than compressing a small block.
  struct Deflater;
  struct DeflaterDeleter {
    void operator()(Deflater* d) const;
  };
  std::unique_ptr<Deflater, DeflaterDeleter> deflater_;
};
