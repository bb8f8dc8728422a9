#pragma once
// Video compressors: the stand-in for the system's installed compressors.
// The program lists them, asks one for the format it makes of the frames,
// its largest output, and has it compress frame after frame. The frames
// are 24-bit pictures, bytes blue, green, red, rows given top-down.
//
// The compressors are ours: Motion JPEG through libjpeg. Frames stored
// uncompressed need none (the AVI export writes their rows itself).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::video {

// "vidc": the type every video compressor has; all bits set (type and
// handler) means no compressor.
inline constexpr uint32_t kCompressorType = 0x63646976;  // "vidc"
inline constexpr uint32_t kNoCompressor = 0xFFFFFFFF;
inline constexpr uint32_t kMotionJpeg = 0x47504A4D;  // "MJPG"

// The 40-byte BITMAPINFOHEADER, as it goes into a file.
struct FrameFormat {
  uint32_t size = 40;
  int32_t width = 0;
  int32_t height = 0;  // positive: rows stored bottom-up
  uint16_t planes = 1;
  uint16_t bit_count = 24;
  uint32_t compression = 0;  // BI_RGB, or the compressor's code
  uint32_t size_image = 0;
  int32_t x_pels_per_meter = 0, y_pels_per_meter = 0;
  uint32_t colors_used = 0, colors_important = 0;

  std::vector<uint8_t> bytes() const;
  // The uncompressed 24-bit format of w x h frames: image size = rows of
  // 3 x w bytes rounded up to 4.
  static FrameFormat rgb24(int width, int height);
};

// One picture handed to a compressor: top-down rows of 3 x width bytes
// (blue, green, red), `stride` bytes apart.
struct FrameView {
  const uint8_t* top_row = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
};

class VideoCompressor {
 public:
  virtual ~VideoCompressor() = default;
  // The format it would make of frames in `input`, or nullopt when it
  // cannot take them (the query and the format request of the system's
  // interface in one).
  virtual std::optional<FrameFormat> output_format(const FrameFormat& input) = 0;
  // Largest output of one frame of the input (0: it cannot take them).
  virtual uint32_t max_compressed_size(const FrameFormat& input) = 0;
  // Starts a run of frames at `fps` frames a second and a quality of 0 to
  // 10000; false when it refuses.
  virtual bool begin(const FrameFormat& input, int fps, int quality) = 0;
  // Compresses one frame into `out`; `key` says whether it came out as a
  // key frame (it may be one without being asked).
  virtual bool compress(const FrameView& frame, bool key_request, uint32_t frame_number,
                        std::vector<uint8_t>* out, bool* key) = 0;
  virtual void end() = 0;
  // Whether it has a settings window or an about box (ours have none).
  virtual bool has_configure() const { return false; }
  virtual bool has_about() const { return false; }
};

struct CompressorInfo {
  uint32_t type = kCompressorType;
  uint32_t handler = 0;
  std::string short_name;   // as the system's information gives it
  std::string description;  // what a list shows
};

// The installed compressors, in a fixed order.
std::vector<CompressorInfo> installed_compressors();
// Opens one for compression, or null when there is no such compressor.
std::unique_ptr<VideoCompressor> open_compressor(uint32_t type, uint32_t handler);

}  // namespace platform::video
