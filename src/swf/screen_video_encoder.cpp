/*
 * Encodes a series of pictures as video frames made of zlib-compressed blocks, sending only blocks
 * that changed, except in key frames. Init comes first, then AddToFrame puts the stream tag into a
 * movie frame; for each picture BlitBlock draws into work_ and EncodeFrame writes the result, and
 * Finish stores the final frame count. Two pictures, last_ and work_, trade places so that new and
 * previous can be compared. The stream tag is reached through stream_ even after a frame has taken
 * ownership, so that tag must live until Finish.
 */
#include "swf/screen_video_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

struct ScreenVideoEncoder::Deflater {
  z_stream zs{};
  bool ready = false;
};

void ScreenVideoEncoder::DeflaterDeleter::operator()(Deflater* d) const {
  // The flag is set only once deflateInit has succeeded, so deflateEnd runs only on a stream that
  // was set up.
  if (d->ready) deflateEnd(&d->zs);
  delete d;
}

void ScreenVideoEncoder::Init(int width, int height, int blockWidth, int blockHeight) {
  // Tested before a member is set, so a refused size leaves the encoder as it was.
  if (width <= 0 || height <= 0 || width > 4095 || height > 4095)
    throw SwfError("video picture must be 1 to 4095 pixels wide and high");
  width_ = width;
  height_ = height;
  block_width_ = blockWidth;
  block_height_ = blockHeight;
  frame_count_ = 0;
  first_frame_ = true;
  last_key_frame_ = 0;
  stream_owned_ = std::make_unique<SwfDefineVideoStream>(0, width, height);
  stream_ = stream_owned_.get();
  using namespace surface_masks;
  last_.reset(surface_create(width, height, 24, kDibRed, kDibGreen, kDibBlue));
  work_.reset(surface_create(width, height, 24, kDibRed, kDibGreen, kDibBlue));
  if (!last_ || !work_) throw SwfError("no memory for the video pictures");
  // Both pictures start out black and equal, so an area that is not drawn later compares as
  // unchanged.
  std::memset(last_->pixels(), 0, last_->pixel_bytes());
  std::memset(work_->pixels(), 0, work_->pixel_bytes());
}

void ScreenVideoEncoder::AddToFrame(SwfFrame& frame, SwfTimeline* timeline) {
  if (!stream_) return;
  stream_->Set(static_cast<uint16_t>(frame_count_), static_cast<uint16_t>(width_), static_cast<uint16_t>(height_));
  character_id_ = stream_->GetCharacterId();
  // Only the first call after Init still owns the tag and adds it; a later call just updates its
  // values.
  if (stream_owned_) frame.AddTag(std::move(stream_owned_));
  if (!not_placed_) Place(frame, timeline);
}

void ScreenVideoEncoder::BlitBlock(SwfFrame&, const ImageSurface* image, int x, int y) {
  surface_blit(work_.get(), x, y, image, 0, 0, image->width, image->height);
  // The first picture goes into both surfaces. Otherwise last_ would still be black when it
  // becomes the drawing surface for the third picture's predecessor state.
  if (first_frame_) surface_blit(last_.get(), x, y, image, 0, 0, image->width, image->height);
}

void ScreenVideoEncoder::EncodeFrame(SwfFrame& frame) {
  const uint32_t number = frame_count_;
  if (first_frame_) {
    // The flag may be cleared only after the build, as EncodeBlock uses it to choose the surface
    // to read.
    BuildVideoFrame(frame, true);
    first_frame_ = false;
  } else {
    std::swap(last_, work_);  // last_ now holds the new picture
    BuildVideoFrame(frame, false);
    // Drawing may touch only parts of a picture, so the next one has to start from a full copy of
    // the current one.
    std::memcpy(work_->pixels(), last_->pixels(), work_->pixel_bytes());
  }
  // The ratio names the video frame to show: the one just written. (Its
  // count would show every picture one frame early and end on frame 0.)
  frame.AddTag(std::make_unique<SwfPlaceObject2>(false, true, false, true, depth_, 0, nullptr, nullptr,
                                                 static_cast<uint16_t>(number), std::nullopt, 0));
}

void ScreenVideoEncoder::Finish() {
  if (stream_) stream_->Set(static_cast<uint16_t>(frame_count_), static_cast<uint16_t>(width_), static_cast<uint16_t>(height_));
}

bool ScreenVideoEncoder::BlockChanged(int x, int y, int w, int h) const {
  // After the swap, last_ is the new picture and work_ the previous one.
  for (int r = y; r < y + h; ++r)
    if (std::memcmp(last_->row(r) + x * 3, work_->row(r) + x * 3, size_t(w) * 3) != 0) return true;
  return false;
}

void ScreenVideoEncoder::BuildVideoFrame(SwfFrame& frame, bool forced) {
  if (frame_count_ > 0xFFFF) throw SwfError("more than 65535 video frames");
  auto video = std::make_unique<SwfVideoFrame>(stream_->GetCharacterId(), static_cast<uint16_t>(frame_count_),
                                               block_width_, block_height_, width_, height_);
  // The distance must exceed the interval: with the last key frame at 0, the first one forced by
  // it is number kKeyFrameInterval + 1.
  const bool key = forced || (frame_count_ - last_key_frame_) > kKeyFrameInterval;
  bool allChanged = true;
  for (int r = 0; r < height_; r += block_height_) {
    for (int x = 0; x < width_; x += block_width_) {
      const int w = std::min(block_width_, width_ - x), h = std::min(block_height_, height_ - r);
      // Blocks run from the last rows towards row 0, so a short block ends up at row 0. With
      // height 100 and blocks of 32, r = 0 gives y = 68, and r = 96 gives h = 4 and y = 0.
      const int y = height_ - h - r;
      const bool changed = forced || BlockChanged(x, y, w, h);
      if (!changed) allChanged = false;
      EncodeBlock(*video, x, y, w, h, key || changed);
    }
  }
  // A frame in which every block changed carries the whole picture anyway, so it counts as a key
  // frame and restarts the interval.
  if (key || allChanged) last_key_frame_ = frame_count_;
  video->SetKeyFrame(key || allChanged);
  frame.AddTag(std::move(video));
  ++frame_count_;
}

void ScreenVideoEncoder::EncodeBlock(SwfVideoFrame& video, int x, int y, int w, int h, bool send) {
  // An empty block tells the player to keep what it shows there.
  if (!send) {
    video.AddBlock(0, nullptr);
    return;
  }
  // The picture being encoded: the working one before the first frame,
  // afterwards the one swapped into last_.
  const ImageSurface* pic = first_frame_ ? work_.get() : last_.get();
  const size_t n = size_t(w) * h * 3;
  raw_.resize(n);
  // Rows are copied in reverse, the block's last row first, and packed without the padding a
  // surface row may have.
  for (int i = 0; i < h; ++i) std::memcpy(raw_.data() + size_t(i) * w * 3, pic->row(y + h - 1 - i) + x * 3, size_t(w) * 3);
  if (!deflater_) {
    deflater_.reset(new Deflater);
    // The same stream compress2 makes at level 9.
    if (deflateInit(&deflater_->zs, 9) != Z_OK) throw SwfError("could not compress a video block");
    deflater_->ready = true;
  } else {
    deflateReset(&deflater_->zs);
  }
  z_stream& zs = deflater_->zs;
  // The bound leaves room for the worst case, so one deflate call with Z_FINISH can complete the
  // block.
  packed_.resize(deflateBound(&zs, static_cast<uLong>(n)));
  zs.next_in = raw_.data();
  zs.avail_in = static_cast<uInt>(n);
  zs.next_out = packed_.data();
  zs.avail_out = static_cast<uInt>(packed_.size());
  // The block size is stored in 16 bits, so a larger result is refused instead of being cut short.
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END || zs.total_out > 0xFFFF) throw SwfError("could not compress a video block");
  video.AddBlock(static_cast<uint16_t>(zs.total_out), packed_.data());
}
