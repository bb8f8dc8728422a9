#include "export/swf_video_writer.h"

#include <algorithm>
#include <memory>

#include "export/export_cancel.h"
#include "export/export_options.h"
#include "export/swf_writer_passes.h"
#include "imaging/frame_codec.h"
#include "imaging/image_loaders.h"
#include "imaging/image_surface.h"
#include "movie/shown_frames.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"
#include "swf/screen_video_encoder.h"

namespace {

// Longest movie written as video: its length in milliseconds / 10. Every
// video frame stays in memory until the file is written.
constexpr uint32_t kLongestVideoMovie = 15999;
// The largest picture a Screen Video stream can describe.
constexpr int kLargestVideoSide = 4095;
constexpr int kVideoBlockSize = 32;

// The video placed where the capture area lies on the canvas, so that it
// lines up with the pointer and the objects as the bitmap blocks do.
class PlacedVideo final : public ScreenVideoEncoder {
 public:
  void SetOffset(int32_t x_twips, int32_t y_twips) {
    x_ = x_twips;
    y_ = y_twips;
  }
  bool HasTransform() const override { return x_ != 0 || y_ != 0; }
  std::unique_ptr<SwfMatrix> BuildMatrix() const override {
    return std::make_unique<SwfMatrix>(SwfMatrix::Translation(x_, y_));
  }

 private:
  int32_t x_ = 0, y_ = 0;
};

// The recorded picture as one Screen Video stream: one video frame per SWF
// frame that receives recorded frames.
class VideoWriter final : public SwfWriterPasses {
 public:
  using SwfWriterPasses::SwfWriterPasses;

 private:
  void RecordedFrames() override;
  uint8_t LongMovieVariant() const override { return 1; }
  int32_t FirstDepthWithoutBar() const override { return 1; }
  // Draws a record's rectangles into the video's working picture.
  void Draw(const rect_item& record, SwfFrame& frame);

  std::unique_ptr<PlacedVideo> video_;
};

void VideoWriter::RecordedFrames() {
  const platform::Rect& capture = movie_.capture_rect;
  const platform::Rect& canvas = movie_.canvas_rect;
  video_ = std::make_unique<PlacedVideo>();
  video_->Init(capture.right - capture.left, capture.bottom - capture.top, kVideoBlockSize, kVideoBlockSize);
  video_->SetOffset((capture.left - canvas.left) * 20, (capture.top - canvas.top) * 20);
  video_->SetDepth(TakeDepth());
  timeline_.GetFrame(offset_).AddObject(*video_);

  FrameLock lists(&movie_.frame_lists);
  FrameList& records = lists->frames;
  bool first_record = true;
  for (auto it = records.begin(); it != records.end();) {
    ThrowIfCancelled(sink_);
    Step();
    const rect_item& record = **it++;
    const int32_t index = ShownFrameOf(record, first_record);
    first_record = false;
    if (index < 0) continue;
    SwfFrame& frame = timeline_.GetFrame(index + offset_);
    Draw(record, frame);
    // The records that fall into the same SWF frame (or an earlier one) join
    // this video frame, so that each SWF frame shows one video frame.
    while (it != records.end()) {
      const rect_item& next = **it;
      // A record that is not shown (one from before the start) is passed
      // over, which keeps the records around it in one video frame.
      const int64_t next_index = record_shown_from_frame(next, false, movie_.start_ms, speed_factor_);
      if (next_index > index) break;
      if (next_index >= 0) {
        ThrowIfCancelled(sink_);
        Draw(next, frame);
      }
      ++it;
    }
    video_->EncodeFrame(frame);
  }
  video_->Finish();
  video_.reset();  // the tags it made stay in their frames; its pictures go
}

void VideoWriter::Draw(const rect_item& record, SwfFrame& frame) {
  if (record.is_switched_off()) return;
  const platform::Rect& capture = movie_.capture_rect;
  const int entries = std::min<int>(record.count, kFrameSlots);
  for (int slot = 0; slot < entries; ++slot) {
    const uint8_t* data = record.images[slot];
    const uint32_t size = record.sizes[slot];
    if (!data || size == 0) continue;
    Owned<ImageSurface> image;
    if (record.entry_kind[slot] == ENTRY_JPEG)
      image.reset(jpeg_decode_surface(data, size));
    else if (record.entry_kind[slot] == ENTRY_ENCODED)
      image.reset(lossless_decode(data, size));
    // A block that cannot be decoded leaves the picture there as it was.
    if (!image) continue;
    const platform::Rect& r = record.rects[slot];
    video_->BlitBlock(frame, image.get(), r.left - capture.left, r.top - capture.top);
  }
}

}  // namespace

int SwfVideoWriter(const std::filesystem::path& output, vistrel* movie, ProgressSink* sink) {
  return RunSwfWriter(output, movie, sink, [](vistrel& m, ProgressSink* s) -> std::unique_ptr<SwfWriterPasses> {
    return std::make_unique<VideoWriter>(m, s);
  });
}

bool UseSwfVideoWriter(const vistrel& movie, int compressor) {
  if (compressor != kSwfCompressorScreenVideo) return false;
  if ((movie.end_ms - movie.start_ms) / 10 > kLongestVideoMovie) {
    platform::log_line("The movie is longer than Screen video allows; it is written as bitmap frames");
    return false;
  }
  const platform::Rect& capture = movie.capture_rect;
  const int width = capture.right - capture.left, height = capture.bottom - capture.top;
  if (width < 1 || height < 1 || width > kLargestVideoSide || height > kLargestVideoSide) {
    platform::log_line("The recorded area does not fit a Screen video picture; it is written as bitmap frames");
    return false;
  }
  return true;
}
