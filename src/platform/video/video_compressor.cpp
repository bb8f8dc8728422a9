/*
 * Turns raw 24-bit frames into Motion JPEG through libjpeg and lays out the 40-byte format block
 * that describes a frame. A caller gets a compressor from open_compressor(), calls begin() to fix
 * the frame size and quality, then compress() for each frame. No state passes from one frame to
 * the next.
 */
#include "platform/video/video_compressor.h"

#include <cstdio>
// clang-format off: jpeglib.h needs the standard declarations first
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace platform::video {

namespace {

void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// libjpeg reports fatal errors through error_exit, whose default ends the
// program: ours jumps back to the compress call, which fails.
struct JpegError {
  // Must stay the first member: jpeg_error_exit() casts libjpeg's pointer to it back to the whole
  // JpegError to reach the jump buffer.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void jpeg_error_exit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }
// Replaces the default handler, which prints to stderr.
void jpeg_quiet(j_common_ptr) {}

// Motion JPEG: every frame one baseline JPEG picture, every frame a key
// frame. The quality 0..10000 becomes the JPEG quality 1..100.
class MotionJpegCompressor final : public VideoCompressor {
 public:
  std::optional<FrameFormat> output_format(const FrameFormat& input) override {
    if (!Accepts(input)) return std::nullopt;
    FrameFormat out = input;
    out.compression = kMotionJpeg;
    out.bit_count = 24;
    out.size_image = uint32_t(input.width) * uint32_t(input.height) * 3;
    return out;
  }
  uint32_t max_compressed_size(const FrameFormat& input) override {
    if (!Accepts(input)) return 0;
    // Pictures of noise at quality 100 can outgrow the raw pixels a little.
    return uint32_t(input.width) * uint32_t(input.height) * 4 + 65536;
  }
  bool begin(const FrameFormat& input, int, int quality) override {
    if (!Accepts(input)) return false;
    width_ = input.width;
    height_ = input.height;
    // 7500 becomes 75. Values below 200 give 1, since the division drops the remainder and 0 is
    // raised to 1.
    quality_ = std::clamp(quality / 100, 1, 100);
    return true;
  }
  bool compress(const FrameView& frame, bool, uint32_t, std::vector<uint8_t>* out, bool* key) override {
    // The frame must have the size given to begin(); key is left untouched when it does not.
    if (!frame.top_row || frame.width != width_ || frame.height != height_) return false;
    *key = true;
    return Encode(frame, out);
  }
  void end() override {}

 private:
  static bool Accepts(const FrameFormat& f) {
    // 65500 is the longest side libjpeg accepts.
    return f.compression == 0 && f.bit_count == 24 && f.width > 0 && f.height > 0 && f.width <= 65500 &&
           f.height <= 65500;
  }

  bool Encode(const FrameView& frame, std::vector<uint8_t>* out) {
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpeg_error_exit;
    err.pub.output_message = jpeg_quiet;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
      jpeg_destroy_compress(&cinfo);
      std::free(buffer);
      return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(frame.width);
    cinfo.image_height = JDIMENSION(frame.height);
    cinfo.input_components = 3;
    // The blue, green, red order of a 24-bit DIB goes in as it is. The colour space must be set
    // before jpeg_set_defaults(), which derives its choices from it, and the quality after, as the
    // defaults would overwrite it.
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality_, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      // Rows are found by the stride, so padding at their ends is not encoded. The cast only
      // satisfies libjpeg's type; the row is read, not changed.
      JSAMPROW row = const_cast<JSAMPROW>(frame.top_row + size_t(cinfo.next_scanline) * frame.stride);
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Copied only after jpeg_finish_compress(), which settles buffer and size. A failed frame
    // therefore leaves out as it was.
    out->assign(buffer, buffer + size);
    std::free(buffer);
    return true;
  }

  int width_ = 0, height_ = 0, quality_ = 100;
};

}  // namespace

// The layout is a BITMAPINFOHEADER, low bytes first. AviFile reads the width at 4, the height at 8
// and the compression at 16 from such a block.
std::vector<uint8_t> FrameFormat::bytes() const {
  std::vector<uint8_t> b(40);
  put32(&b[0], size);
  put32(&b[4], uint32_t(width));
  put32(&b[8], uint32_t(height));
  b[12] = uint8_t(planes);
  b[13] = uint8_t(planes >> 8);
  b[14] = uint8_t(bit_count);
  b[15] = uint8_t(bit_count >> 8);
  put32(&b[16], compression);
  put32(&b[20], size_image);
  put32(&b[24], uint32_t(x_pels_per_meter));
  put32(&b[28], uint32_t(y_pels_per_meter));
  put32(&b[32], colors_used);
  put32(&b[36], colors_important);
  return b;
}

FrameFormat FrameFormat::rgb24(int width, int height) {
  FrameFormat f;
  f.width = width;
  f.height = height;
  // DIB rows are rounded up to 4 bytes: width 5 needs 15 and takes 16, so 10 rows make 160.
  f.size_image = uint32_t(height) * ((uint32_t(width) * 3 + 3) & ~3u);
  return f;
}

// An entry here needs its branch in open_compressor().
std::vector<CompressorInfo> installed_compressors() {
  return {CompressorInfo{kCompressorType, kMotionJpeg, "MJPEG", "Motion JPEG"}};
}

std::unique_ptr<VideoCompressor> open_compressor(uint32_t type, uint32_t handler) {
  if (type != kCompressorType) return nullptr;
  // Handler codes compare without case, as the system's do.
  const uint32_t upper = handler & ~0x20202020u;
  if (upper == kMotionJpeg) return std::make_unique<MotionJpegCompressor>();
  return nullptr;
}

}  // namespace platform::video
