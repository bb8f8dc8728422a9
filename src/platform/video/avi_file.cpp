/*
 * Writes an AVI file front to back, then goes back to fill in what could not be known earlier.
 * create() opens the temporary file, add_stream() collects the streams, and the first write() puts
 * out the headers, which fixes the set of streams. Each chunk is appended through put() and noted
 * in segment_, from which close_segment() builds the indexes of that RIFF. finish() closes the
 * last segment, patches the headers at positions remembered while writing them, and commits the
 * file. The first failure sets failed_, which blocks later puts and seeks and makes finish() give
 * the file up.
 */
#include "platform/video/avi_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::video {

namespace {

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAvifIsInterleaved = 0x100;
constexpr uint32_t kAviifKeyFrame = 0x10;
constexpr uint32_t kMainHeaderSize = 56;
constexpr uint32_t kStreamHeaderSize = 56;
constexpr uint32_t kDmlhSize = 248;
// "indx" body: wLongsPerEntry, bIndexSubType, bIndexType, nEntriesInUse,
// dwChunkId, dwReserved[3], then 16 bytes an entry.
constexpr uint32_t kSuperIndexHeader = 24;
// 24 + 16 * 256 = 4120 bytes in each stream header. The "JUNK" chunk and the "indx" chunk that may
// replace it share this size, so the swap moves nothing behind them.
constexpr uint32_t kSuperIndexBody = kSuperIndexHeader + 16 * AviFile::kSuperIndexEntries;
// "ix##" body before its entries: the same first fields, qwBaseOffset and
// dwReserved3.
constexpr uint32_t kStandardIndexHeader = 24;

// RIFF chunks start at even offsets: 5 bytes take 6, 6 stay 6. A chunk's own size field holds the
// unpadded size; the enclosing lists count the pad byte too.
constexpr uint32_t padded(uint64_t size) { return uint32_t(size + (size & 1)); }

// The first character goes into the lowest byte. Stream 1 with sound gives "01wb", stream 0 with
// uncompressed video "00db". Two digits mean that number must stay below 100.
uint32_t stream_chunk_id(int number, const AviStreamInfo& info, const std::vector<uint8_t>& format) {
  const char d0 = char('0' + number / 10), d1 = char('0' + number % 10);
  char tail[2] = {'w', 'b'};
  if (info.type == fourcc("vids")) {
    // Uncompressed DIB frames are "db", anything a compressor made "dc".
    uint32_t compression = 0;
    // The compression code lies at byte 16 of a BITMAPINFOHEADER. A block too short to hold it
    // leaves 0 and counts as uncompressed.
    if (format.size() >= 20) std::memcpy(&compression, format.data() + 16, 4);
    tail[0] = 'd';
    tail[1] = compression == 0 ? 'b' : 'c';
  }
  return uint32_t(uint8_t(d0)) | uint32_t(uint8_t(d1)) << 8 | uint32_t(uint8_t(tail[0])) << 16 |
         uint32_t(uint8_t(tail[1])) << 24;
}

// Here the digits come last: the mask keeps "ix" in the low two bytes, and stream 1 gives "ix01".
uint32_t index_chunk_id(int number) {
  return (fourcc("ix00") & 0x0000FFFF) | uint32_t(uint8_t('0' + number / 10)) << 16 |
         uint32_t(uint8_t('0' + number % 10)) << 24;
}

}  // namespace

AviFile::~AviFile() { abandon(); }

// Keeps the first reason, as later failures may only follow from it. Even a wrong stream number
// given to write() ends here and makes the file unusable until the next create().
bool AviFile::fail(const std::string& why) {
  if (!failed_) error_ = why;
  failed_ = true;
  return false;
}

// The object can be used again: an unfinished file is dropped and the streams must be added anew,
// but the frame time and the RIFF limit stay as set.
bool AviFile::create(const std::filesystem::path& target) {
  abandon();
  failed_ = false;
  error_.clear();
  streams_.clear();
  segment_.clear();
  riff_starts_.clear();
  header_written_ = false;
  pos_ = 0;
  first_riff_frames_ = 0;
  if (!writer_.open(target)) return fail(writer_.error());
  file_ = writer_.file();
  return true;
}

void AviFile::abandon() {
  writer_.abandon();
  file_ = nullptr;
}

// A refusal returns -1 without fail(), so the file itself remains usable. The cap of 99 keeps
// stream numbers within the two digits of a chunk id.
int AviFile::add_stream(const AviStreamInfo& info, std::vector<uint8_t> format) {
  if (!file_ || header_written_ || format.empty() || streams_.size() >= 99) return -1;
  Stream s;
  s.info = info;
  s.chunk_id = stream_chunk_id(int(streams_.size()), info, format);
  s.format = std::move(format);
  streams_.push_back(std::move(s));
  return int(streams_.size()) - 1;
}

// pos_ is counted here instead of being asked from the file, so output and moves must go through
// put() and seek(), or the recorded positions go wrong. A short write may leave errno at 0; EIO
// then supplies the text.
bool AviFile::put(const void* data, size_t size) {
  if (failed_) return false;
  if (size && std::fwrite(data, 1, size, file_) != size) return fail(std::strerror(errno ? errno : EIO));
  pos_ += size;
  return true;
}

bool AviFile::put_u16(uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  return put(b, 2);
}

// Splitting by hand, low byte first, gives the little-endian order of RIFF whatever the machine's
// own order is.
bool AviFile::put_u32(uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return put(b, 4);
}

bool AviFile::put_u64(uint64_t v) { return put_u32(uint32_t(v)) && put_u32(uint32_t(v >> 32)); }

bool AviFile::seek(uint64_t pos) {
  if (failed_) return false;
  if (::fseeko(file_, off_t(pos), SEEK_SET) != 0) return fail(std::strerror(errno));
  pos_ = pos;
  return true;
}

// Goes back to the old end afterwards, so that appending continues there and pos_ again measures
// the file.
bool AviFile::patch_u32(uint64_t pos, uint32_t v) {
  const uint64_t end = pos_;
  return seek(pos) && put_u32(v) && seek(end);
}

bool AviFile::write_header() {
  const Stream* video = nullptr;
  for (const Stream& s : streams_)
    if (s.info.type == fourcc("vids")) {
      video = &s;
      break;
    }
  int32_t width = 0, height = 0;
  if (video && video->format.size() >= 12) {
    std::memcpy(&width, video->format.data() + 4, 4);
    std::memcpy(&height, video->format.data() + 8, 4);
    // A negative height marks a DIB stored top row first. Only the main header gets the positive
    // value; the format block keeps its sign.
    if (height < 0) height = -height;
  }

  // The header list: main header, one "strl" a stream, the OpenDML list.
  uint32_t hdrl = 4 + 8 + kMainHeaderSize;
  // These list sizes are not patched later, so the sums must match the puts below byte for byte.
  // One stream with a 40-byte format takes 4252 bytes, and the whole list 68 + 4252 + 268 = 4588.
  for (const Stream& s : streams_)
    hdrl += 8 + 4 + 8 + kStreamHeaderSize + 8 + padded(s.format.size()) + 8 + kSuperIndexBody;
  hdrl += 8 + 4 + 8 + kDmlhSize;

  riff_starts_.push_back(pos_);
  bool ok = put_fourcc(fourcc("RIFF")) && put_u32(0) && put_fourcc(fourcc("AVI ")) &&
            put_fourcc(fourcc("LIST")) && put_u32(hdrl) && put_fourcc(fourcc("hdrl"));
  ok = ok && put_fourcc(fourcc("avih")) && put_u32(kMainHeaderSize);
  avih_pos_ = pos_;
  uint32_t flags = kAvifHasIndex;
  if (streams_.size() > 1) flags |= kAvifIsInterleaved;
  // patch_headers() finds its fields by their distance from avih_pos_, so a field added or moved
  // here changes those offsets too. The same holds for the stream header and strh_pos.
  ok = ok && put_u32(micro_sec_per_frame_) && put_u32(0) /* max bytes a second */ && put_u32(0) &&
       put_u32(flags) && put_u32(0) /* total frames */ && put_u32(0) && put_u32(uint32_t(streams_.size())) &&
       put_u32(0) /* suggested buffer */ && put_u32(uint32_t(width)) && put_u32(uint32_t(height)) &&
       put_u32(0) && put_u32(0) && put_u32(0) && put_u32(0);
  for (Stream& s : streams_) {
    const uint32_t strl = 4 + 8 + kStreamHeaderSize + 8 + padded(s.format.size()) + 8 + kSuperIndexBody;
    ok = ok && put_fourcc(fourcc("LIST")) && put_u32(strl) && put_fourcc(fourcc("strl"));
    ok = ok && put_fourcc(fourcc("strh")) && put_u32(kStreamHeaderSize);
    s.strh_pos = pos_;
    const AviStreamInfo& i = s.info;
    ok = ok && put_fourcc(i.type) && put_fourcc(i.handler) && put_u32(0) /* flags */ && put_u16(0) &&
         put_u16(0) && put_u32(0) /* initial frames */ && put_u32(i.scale) && put_u32(i.rate) && put_u32(0) &&
         put_u32(0) /* length */ && put_u32(0) /* suggested buffer */ && put_u32(i.quality) &&
         put_u32(i.sample_size) && put_u16(uint16_t(i.frame_left)) && put_u16(uint16_t(i.frame_top)) &&
         put_u16(uint16_t(i.frame_right)) && put_u16(uint16_t(i.frame_bottom));
    ok = ok && put_fourcc(fourcc("strf")) && put_u32(uint32_t(s.format.size())) && put(s.format.data(), s.format.size());
    if (s.format.size() & 1) ok = ok && put("", 1);
    // Room for the super index, should the file need OpenDML.
    ok = ok && put_fourcc(fourcc("JUNK")) && put_u32(kSuperIndexBody);
    // This is the position after the chunk's 8-byte header; patch_headers() steps back over it to
    // rename the chunk.
    s.indx_pos = pos_;
    const std::vector<uint8_t> zeros(kSuperIndexBody, 0);
    ok = ok && put(zeros.data(), zeros.size());
  }
  ok = ok && put_fourcc(fourcc("LIST")) && put_u32(4 + 8 + kDmlhSize) && put_fourcc(fourcc("odml")) &&
       put_fourcc(fourcc("dmlh")) && put_u32(kDmlhSize);
  dmlh_pos_ = pos_;
  const std::vector<uint8_t> zeros(kDmlhSize, 0);
  ok = ok && put(zeros.data(), zeros.size());
  header_written_ = true;
  return ok && start_movi(true);
}

bool AviFile::start_movi(bool first) {
  if (!first) {
    riff_starts_.push_back(pos_);
    if (!(put_fourcc(fourcc("RIFF")) && put_u32(0) && put_fourcc(fourcc("AVIX")))) return false;
  }
  // Marks the "LIST" tag: the size follows at +4, "movi" at +8 and the first chunk at +12.
  movi_pos_ = pos_;
  for (Stream& s : streams_) s.segment_samples = 0;
  return put_fourcc(fourcc("LIST")) && put_u32(0) && put_fourcc(fourcc("movi"));
}

// What closing the RIFF would still add, with extra_chunks not yet in segment_. Two streams and 10
// chunks in the first RIFF give 2 * 32 + 10 * 8 + 8 + 10 * 16 = 312 bytes. The standard indexes
// count there too, since the first RIFF needs them as soon as a second follows.
uint64_t AviFile::segment_index_bytes(size_t extra_chunks) const {
  const uint64_t chunks = segment_.size() + extra_chunks;
  uint64_t bytes = streams_.size() * uint64_t(8 + kStandardIndexHeader) + chunks * 8;
  if (riff_starts_.size() == 1) bytes += 8 + chunks * 16;  // "idx1"
  return bytes;
}

bool AviFile::write(int stream, std::span<const std::span<const uint8_t>> parts, bool key, uint32_t samples) {
  if (!file_) return fail("the file is not open");
  if (stream < 0 || size_t(stream) >= streams_.size()) return fail("no such stream");
  if (failed_) return false;
  if (!header_written_ && !write_header()) return false;
  uint64_t size = 0;
  for (const auto& p : parts) size += p.size();
  // Bit 31 of a size must stay free: the standard index uses it to mark chunks that are not key
  // frames.
  if (size > 0x7FFFFFFF) return fail("a frame too large for an AVI file");
  const uint64_t needed = 8 + padded(size);
  const uint64_t riff_start = riff_starts_.back();
  // An empty segment takes a chunk of whatever size; otherwise one above the limit would leave an
  // empty RIFF before it.
  if (!segment_.empty() && pos_ + needed + segment_index_bytes(1) - riff_start > riff_limit_) {
    if (riff_starts_.size() >= kSuperIndexEntries) return fail("the AVI file would be too large");
    if (!close_segment(true) || !start_movi(false)) return false;
  }
  Stream& s = streams_[size_t(stream)];
  // Noted before the puts move pos_, since the indexes need the position of the chunk's header.
  segment_.push_back(IndexEntry{pos_, uint32_t(size), key, stream});
  if (!(put_fourcc(s.chunk_id) && put_u32(uint32_t(size)))) return false;
  for (const auto& p : parts)
    if (!put(p.data(), p.size())) return false;
  if (size & 1) put("", 1);
  s.length += samples;
  s.segment_samples += samples;
  s.largest_chunk = std::max(s.largest_chunk, uint32_t(size));
  s.bytes += size;
  if (riff_starts_.size() == 1 && s.info.type == fourcc("vids") && &s == &streams_.front()) first_riff_frames_ += samples;
  return !failed_;
}

// Runs while the "movi" list is still open, so the indexes lie inside it. A stream without chunks
// in this RIFF still gets an empty index, which keeps one super index entry per RIFF.
bool AviFile::write_standard_indexes() {
  for (size_t n = 0; n < streams_.size(); ++n) {
    Stream& s = streams_[n];
    uint32_t count = 0;
    for (const IndexEntry& e : segment_) count += e.stream == int(n);
    const uint64_t at = pos_;
    const uint64_t base = movi_pos_ + 8;  // the "movi" mark
    bool ok = put_fourcc(index_chunk_id(int(n))) && put_u32(kStandardIndexHeader + 8 * count) && put_u16(2) &&
              put(&"\0"[0], 1) && put("\x01", 1) && put_u32(count) && put_fourcc(s.chunk_id) && put_u64(base) &&
              put_u32(0);
    for (const IndexEntry& e : segment_) {
      if (e.stream != int(n)) continue;
      // Offsets here point at the data, behind the 8-byte chunk header: 12 for the first chunk of
      // the list. write_idx1() points at the header itself and gives 4 for the same chunk.
      ok = ok && put_u32(uint32_t(e.pos + 8 - base)) && put_u32(e.size | (e.key ? 0 : 0x80000000u));
    }
    if (!ok) return false;
    s.super.push_back(SuperEntry{at, uint32_t(pos_ - at), s.segment_samples});
  }
  return true;
}

bool AviFile::write_idx1() {
  if (!(put_fourcc(fourcc("idx1")) && put_u32(uint32_t(segment_.size() * 16)))) return false;
  const uint64_t base = movi_pos_ + 8;
  for (const IndexEntry& e : segment_) {
    if (!(put_fourcc(streams_[size_t(e.stream)].chunk_id) && put_u32(e.key ? kAviifKeyFrame : 0) &&
          put_u32(uint32_t(e.pos - base)) && put_u32(e.size)))
      return false;
  }
  return true;
}

// The order matters: standard indexes first, then the size of "movi", which includes them, then
// "idx1" behind the list, and last the size of the RIFF around it all. segment_ is cleared only
// after both index writers have read it.
bool AviFile::close_segment(bool more_follow) {
  const bool first = riff_starts_.size() == 1;
  // A file of one RIFF stays plain AVI 1.0; once a second one is needed,
  // every RIFF carries its standard index.
  if (more_follow || !first) {
    if (!write_standard_indexes()) return false;
  }
  if (!patch_u32(movi_pos_ + 4, uint32_t(pos_ - movi_pos_ - 8))) return false;
  if (first && !write_idx1()) return false;
  segment_.clear();
  return patch_u32(riff_starts_.back() + 4, uint32_t(pos_ - riff_starts_.back() - 8));
}

bool AviFile::patch_headers() {
  const uint64_t end = pos_;
  const bool opendml = riff_starts_.size() > 1;
  uint32_t total_frames = 0, largest = 0, per_second = 0;
  const Stream* video = nullptr;
  for (const Stream& s : streams_) {
    largest = std::max(largest, s.largest_chunk);
    if (s.info.type == fourcc("vids") && !video) {
      video = &s;
      total_frames = s.length;
    }
    // Bytes a second: what a stream's largest chunk and rate amount to.
    if (s.info.sample_size)
      per_second += uint32_t(std::min<uint64_t>(uint64_t(s.info.rate) / std::max(1u, s.info.scale) * s.info.sample_size,
                                                0xFFFFFFFFu));
    else if (s.info.scale)
      per_second += uint32_t(std::min<uint64_t>(uint64_t(s.largest_chunk) * s.info.rate / s.info.scale, 0xFFFFFFFFu));
  }
  bool ok = seek(avih_pos_ + 4) && put_u32(per_second) && seek(avih_pos_ + 16) &&
            put_u32(opendml ? first_riff_frames_ : total_frames) && seek(avih_pos_ + 28) && put_u32(largest);
  for (size_t n = 0; n < streams_.size() && ok; ++n) {
    const Stream& s = streams_[n];
    ok = seek(s.strh_pos + 32) && put_u32(s.length) && put_u32(s.largest_chunk);
    if (ok && opendml) {
      // Overwrites the "JUNK" header and the start of its space. Entries not needed stay zero, and
      // a file of one RIFF keeps its "JUNK".
      ok = seek(s.indx_pos - 8) && put_fourcc(fourcc("indx")) && put_u32(kSuperIndexBody) && put_u16(4) &&
           put(&"\0"[0], 1) && put(&"\0"[0], 1) && put_u32(uint32_t(s.super.size())) && put_fourcc(s.chunk_id) &&
           put_u32(0) && put_u32(0) && put_u32(0);
      for (const SuperEntry& e : s.super) ok = ok && put_u64(e.offset) && put_u32(e.size) && put_u32(e.duration);
    }
  }
  // This field takes the frames of the whole file, across its RIFFs.
  ok = ok && seek(dmlh_pos_) && put_u32(total_frames);
  return ok && seek(end);
}

bool AviFile::finish() {
  if (!file_) return fail("the file is not open");
  if (failed_) {
    abandon();
    return false;
  }
  // Without a single chunk the headers are still due, and the result is a file with an empty
  // "movi" list. The headers are patched last because closing the segment adds the final super
  // index entries.
  bool ok = (header_written_ || write_header()) && close_segment(false) && patch_headers();
  file_ = nullptr;
  if (!ok) {
    writer_.abandon();
    return false;
  }
  if (!writer_.commit()) return fail(writer_.error());
  return true;
}

}  // namespace platform::video
