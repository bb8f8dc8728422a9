#pragma once
// The AVI export of a project: ten frames a second of the recorded screen
// with the project's objects and, on request, the mouse pointer drawn over
// it, stored uncompressed or through a video compressor, with the
// synchronised sound as a second stream.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/avi_file.h"
#include "platform/video/video_compressor.h"
#include "platform/video/wav_reader.h"

class vistrel;
class ProgressSink;

// After everything a project holds its picture stays still; an AVI file
// shows that still picture up to the project's end, for at most this long.
inline constexpr uint32_t kAviLongestStillEndMs = 60000;

// No project runs this long: the writer stores no frame past it, whatever
// times a project holds, so that nothing can make an export fill the disk
// with copies of one picture.
inline constexpr uint32_t kAviLongestMovieHours = 24;

struct AviExportSettings {
  std::filesystem::path path;
  const vistrel* project = nullptr;
  int quality = 100;  // percent
  ProgressSink* sink = nullptr;
  // "vidc" and the compressor's code, or both all bits set for frames
  // stored uncompressed.
  uint32_t compressor_type = platform::video::kNoCompressor;
  uint32_t compressor_handler = platform::video::kNoCompressor;
  int largest_width = 0;
  int largest_height = 0;
  uint8_t width_multiple_of_4 = 0;
  uint8_t height_multiple_of_4 = 0;
  uint8_t pointer = 0;
  uint8_t sound = 0;
  // Tests lower the size of one RIFF to reach the OpenDML form; 0 keeps it.
  uint64_t riff_limit_for_tests = 0;
  // Tests lower the writer's longest movie (in frames); 0 keeps it.
  uint32_t frame_limit_for_tests = 0;
};

// The frame size the export writes for a capture of w x h: fitted into the
// largest size with the capture's aspect, then cut down to multiples of 4
// where the compressor asks for them (Cinepak always). `scaled` says
// whether the picture must be scaled down (it did not fit) rather than
// only cut by the rounding.
struct AviFrameSize {
  int width = 0;
  int height = 0;
  bool scaled = false;
};
AviFrameSize AviOutputSize(int capture_width, int capture_height, const AviExportSettings& settings);

// The writer: one video stream at ten frames a second, stored as 24-bit
// DIB rows or through a compressor, and optionally one PCM sound stream,
// interleaved a second at a time.
class AviWriter {
 public:
  AviWriter();
  ~AviWriter();  // an unclosed file is abandoned
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Creates the file (beside the path until Close) and its video stream;
  // quality 0..10000. False with error().
  bool Open(const std::filesystem::path& path, const platform::video::FrameFormat& input, uint32_t type,
            uint32_t handler, int quality);
  // Adds the sound stream, before the first frame: the WAV file's samples,
  // shifted by `lead_ms` (later: silence first; earlier: its beginning is
  // cut). False with error() when the file cannot be used.
  bool AddAudio(const std::filesystem::path& wav, int64_t lead_ms);
  // Appends one frame (top-down 24-bit rows of the input format's size).
  // Refused past kAviLongestMovieHours.
  bool WriteFrame(const platform::video::FrameView& frame);
  // Writes what is left of the sound, the indexes and the headers and puts
  // the file under its name. False with error() (nothing is left then).
  bool Close();
  void Abandon();

  const std::string& error() const { return error_; }
  uint32_t frame_count() const { return frame_count_; }
  void set_riff_limit_for_tests(uint64_t bytes) { file_.set_riff_limit_for_tests(bytes); }
  void set_frame_limit_for_tests(uint32_t frames) { frame_limit_ = frames; }

 private:
  bool CreateVideoStream(const platform::video::FrameFormat& input);
  // Writes sound chunks of a second until the sound reaches `ms`.
  bool WriteAudioUpTo(uint64_t ms);
  bool Fail(const std::string& why);

  platform::video::AviFile file_;
  std::unique_ptr<platform::video::VideoCompressor> compressor_;
  uint32_t type_ = platform::video::kNoCompressor, handler_ = platform::video::kNoCompressor;
  int quality_ = 10000;
  platform::video::FrameFormat input_;
  int video_stream_ = -1;
  int audio_stream_ = -1;
  std::unique_ptr<platform::video::WavReader> wav_;
  uint64_t silence_frames_ = 0;  // still to write before the file's samples
  uint64_t audio_frames_ = 0;    // written so far
  uint64_t audio_total_ = 0;
  uint32_t frame_count_ = 0;
  uint32_t frame_limit_;  // the longest movie, in frames
  std::vector<uint8_t> buffer_;
  std::string error_;
};

// Renders the project and writes the file: true when it was written. On
// false nothing new is under the path: a missing project or a largest size
// of 0 does nothing; a file that cannot be written or a frame that cannot
// be stored ends the export with a message; a cancel ends it quietly.
bool ExportAviFile(const AviExportSettings& settings);
