#pragma once
// An AVI file being written: the stand-in for the system's AVI file library.
// Streams are declared first, then chunks are appended; finish() writes the
// indexes, fills in the counts of the headers and only then puts the file
// under its name (it is written beside the target until then), so a failed
// or abandoned file never replaces anything.
//
// The file is RIFF AVI 1.0 with an "idx1" index while it stays below the
// size a first RIFF may reach (1 GiB); beyond it the OpenDML extension
// takes over: further "AVIX" RIFFs, a standard index ("ix00", "ix01") at
// the end of every "movi" list and a super index ("indx") in each stream
// header, written over the space the header kept free for it ("JUNK").
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/safe_file.h"

namespace platform::video {

constexpr uint32_t fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// AVISTREAMHEADER fields the writer is given (the length and the suggested
// buffer size are counted by the writer).
struct AviStreamInfo {
  uint32_t type = 0;     // "vids" or "auds"
  uint32_t handler = 0;  // compressor code, or 0
  uint32_t scale = 1;
  uint32_t rate = 10;
  uint32_t quality = 0xFFFFFFFF;  // the default
  uint32_t sample_size = 0;       // 0: one chunk a sample (video)
  int16_t frame_left = 0, frame_top = 0, frame_right = 0, frame_bottom = 0;
};

class AviFile {
 public:
  // A first RIFF and every "AVIX" RIFF stay below this size.
  static constexpr uint64_t kRiffLimit = uint64_t(1) << 30;
  // Super index entries kept free in each stream header: one per RIFF.
  static constexpr uint32_t kSuperIndexEntries = 256;
  // Microseconds a frame, for the main header (ten frames a second).
  static constexpr uint32_t kDefaultMicroSecPerFrame = 100000;

  AviFile() = default;
  ~AviFile();  // abandons an unfinished file
  AviFile(const AviFile&) = delete;
  AviFile& operator=(const AviFile&) = delete;

  // Opens the temporary file beside the target. False with error().
  bool create(const std::filesystem::path& target);
  // Adds a stream before the first chunk: its header and its format block
  // (a BITMAPINFOHEADER with its colour table, or a WAVEFORMATEX). The
  // first video stream gives the main header its size. Returns the stream
  // number, or -1 once chunks were written or for an empty format.
  int add_stream(const AviStreamInfo& info, std::vector<uint8_t> format);
  void set_micro_sec_per_frame(uint32_t us) { micro_sec_per_frame_ = us; }

  // Appends one chunk to a stream, made of the parts in order. `key` marks
  // a key frame in the indexes; `samples` is what the chunk adds to the
  // stream's length (frames for video, samples for sound). False with
  // error() when writing fails or the file would grow past what its
  // indexes can describe; the file is then unusable.
  bool write(int stream, std::span<const std::span<const uint8_t>> parts, bool key, uint32_t samples);
  bool write(int stream, std::span<const uint8_t> data, bool key, uint32_t samples) {
    const std::span<const uint8_t> parts[1] = {data};
    return write(stream, parts, key, samples);
  }

  // Closes the last RIFF, fills in the headers and renames the file over
  // the target. False with error() (the target is left as it was).
  bool finish();
  // Deletes the temporary file.
  void abandon();

  const std::string& error() const { return error_; }
  bool is_open() const { return file_ != nullptr; }
  uint32_t frames(int stream) const { return streams_.at(size_t(stream)).length; }
  int riff_count() const { return int(riff_starts_.size()); }

  // Lowers the RIFF size limit (tests build OpenDML files of a few MB).
  void set_riff_limit_for_tests(uint64_t bytes) { riff_limit_ = bytes; }

 private:
  struct IndexEntry {
    uint64_t pos;   // absolute position of the chunk's header
    uint32_t size;  // data bytes
    bool key;
    int stream;
  };
  struct SuperEntry {
    uint64_t offset;
    uint32_t size;
    uint32_t duration;
  };
  struct Stream {
    AviStreamInfo info;
    std::vector<uint8_t> format;
    uint32_t chunk_id = 0;
    uint64_t strh_pos = 0;     // where the stream header's body starts
    uint64_t indx_pos = 0;     // where the free space for the super index starts
    uint32_t length = 0;       // in the stream's samples
    uint32_t segment_samples = 0;
    uint32_t largest_chunk = 0;
    uint64_t bytes = 0;
    std::vector<SuperEntry> super;
  };

  bool write_header();
  bool start_movi(bool first);
  bool close_segment(bool more_follow);
  bool write_standard_indexes();
  bool write_idx1();
  bool patch_headers();
  uint64_t segment_index_bytes(size_t extra_chunks) const;

  bool put(const void* data, size_t size);
  bool put_u32(uint32_t v);
  bool put_u16(uint16_t v);
  bool put_u64(uint64_t v);
  bool put_fourcc(uint32_t v) { return put_u32(v); }
  bool patch_u32(uint64_t pos, uint32_t v);
  bool seek(uint64_t pos);
  bool fail(const std::string& why);

  SafeFileWriter writer_;
  std::FILE* file_ = nullptr;
  uint64_t pos_ = 0;  // the end of what was written
  std::vector<Stream> streams_;
  bool header_written_ = false;
  bool failed_ = false;
  uint32_t micro_sec_per_frame_ = kDefaultMicroSecPerFrame;
  uint64_t riff_limit_ = kRiffLimit;
  uint64_t avih_pos_ = 0, dmlh_pos_ = 0;
  std::vector<uint64_t> riff_starts_;  // position of each "RIFF"
  uint64_t movi_pos_ = 0;              // position of the current "LIST" of "movi"
  std::vector<IndexEntry> segment_;    // chunks of the current RIFF
  uint32_t first_riff_frames_ = 0;
  std::string error_;
};

}  // namespace platform::video
