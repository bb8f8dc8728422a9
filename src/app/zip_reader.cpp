/*
 * Lists the members of a zip archive and unpacks one member at a time. ReadZipDirectory finds the
 * end record at the back of the file and walks the central directory it points to. ZipMemberReader
 * starts at the file's current position, which must be a member's local header, then decodes the
 * data and checks its length and CRC. Lengths found in the archive are held against the real file
 * length or a fixed limit before memory is set aside for them. Failures return no value and put a
 * reason in error when one is given.
 */
#include "app/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/le_bytes.h"

namespace {

using platform::le16;
using platform::le32;
// The signatures are compared after a little-endian read, so 0x04034b50 stands in the file as the
// bytes 50 4B 03 04.
constexpr uint32_t kLocalHeaderSig = 0x04034b50;
constexpr uint32_t kCentralHeaderSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
// These sizes cover the fixed part of each record; names, extra fields and comments of varying
// length follow it.
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndSize = 22;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;


// Callers write "return fail(...), std::nullopt": the comma operator drops the false and returns
// the empty optional.
bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Size of an open file, leaving its position unchanged; -1 when unknown.
int64_t file_size(std::FILE* f) {
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return end;
}

bool read_exact(std::FILE* f, void* out, size_t n) { return std::fread(out, 1, n, f) == n; }

}  // namespace

// Refuses names that start at a root, carry a drive letter or have a part that is exactly "..":
// "/x", "C:x" and "a/../b" fail, while "a/b..c" passes.
bool IsSafeMemberName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  // C string calls would stop at the NUL and so use a different name from the one checked here.
  if (name.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  // start may equal the size: after "a/" the last part is empty, and substr still accepts that
  // position. The next start is then past the size, which ends the loop.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::vector<ZipMember>> ReadZipDirectory(const std::filesystem::path& archive, std::string* error) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(archive.c_str(), "rb"));
  if (!f) return fail(error, "cannot open the archive"), std::nullopt;
  return ReadZipDirectory(f.get(), error);
}

std::optional<std::vector<ZipMember>> ReadZipDirectory(std::FILE* archive, std::string* error) {
  if (!archive) return fail(error, "no archive"), std::nullopt;
  std::FILE* const f = archive;
  std::fseek(f, 0, SEEK_SET);
  const int64_t size = file_size(f);
  // An archive without members is just the 22-byte end record, so nothing shorter can be one.
  if (size < static_cast<int64_t>(kEndSize)) return fail(error, "too short for an archive"), std::nullopt;
  if (size > 0xFFFFFFFFll) return fail(error, "archive larger than 4 GB"), std::nullopt;

  // The end record sits in the last 22 + 65535 (comment) bytes.
  const int64_t tail_len = std::min<int64_t>(size, kEndSize + 0xFFFF);
  std::vector<uint8_t> tail(static_cast<size_t>(tail_len));
  if (std::fseek(f, static_cast<long>(size - tail_len), SEEK_SET) != 0 ||
      !read_exact(f, tail.data(), tail.size()))
    return fail(error, "cannot read the archive's end"), std::nullopt;
  int64_t end_at = -1;
  // The signature could also occur inside the comment, so a match counts only if its comment
  // length reaches exactly to the end of the file. In a 100-byte file with a 5-byte comment the
  // record is at 73, as 73 + 22 + 5 = 100.
  for (int64_t i = tail_len - static_cast<int64_t>(kEndSize); i >= 0; --i) {
    if (le32(&tail[i]) == kEndSig && i + kEndSize + le16(&tail[i + 20]) == static_cast<size_t>(tail_len)) {
      end_at = i;
      break;
    }
  }
  if (end_at < 0) return fail(error, "no end of central directory"), std::nullopt;
  const uint8_t* e = &tail[end_at];
  const uint16_t count = le16(e + 10);
  const uint32_t dir_size = le32(e + 12);
  const uint32_t dir_offset = le32(e + 16);
  const int64_t end_pos = size - tail_len + end_at;
  if (le16(e + 4) != 0 || le16(e + 6) != 0 || le16(e + 8) != count)
    return fail(error, "multi-disk archives are not read"), std::nullopt;
  // The sum is taken in 64 bits, so two large 32-bit values cannot wrap round and pass.
  if (static_cast<int64_t>(dir_offset) + dir_size > end_pos)
    return fail(error, "central directory past the end"), std::nullopt;

  std::vector<uint8_t> dir(dir_size);
  if (std::fseek(f, static_cast<long>(dir_offset), SEEK_SET) != 0 || !read_exact(f, dir.data(), dir.size()))
    return fail(error, "cannot read the central directory"), std::nullopt;

  std::vector<ZipMember> members;
  size_t pos = 0;
  for (unsigned i = 0; i < count; ++i) {
    // pos never exceeds dir.size(), because the length check below runs before pos moves on; the
    // unsigned subtraction therefore cannot wrap.
    if (dir.size() - pos < kCentralHeaderSize || le32(&dir[pos]) != kCentralHeaderSig)
      return fail(error, "damaged central directory"), std::nullopt;
    const uint8_t* h = &dir[pos];
    const size_t name_len = le16(h + 28), extra_len = le16(h + 30), comment_len = le16(h + 32);
    if (dir.size() - pos - kCentralHeaderSize < name_len + extra_len + comment_len)
      return fail(error, "central directory entry past its end"), std::nullopt;
    ZipMember m;
    m.flags = le16(h + 8);
    m.method = le16(h + 10);
    m.crc32 = le32(h + 16);
    m.compressed_size = le32(h + 20);
    m.size = le32(h + 24);
    m.header_offset = le32(h + 42);
    m.name.assign(reinterpret_cast<const char*>(h + kCentralHeaderSize), name_len);
    // Moves on before the entry is judged, so the continue below steps over a skipped entry
    // instead of reading it again.
    pos += kCentralHeaderSize + name_len + extra_len + comment_len;
    // Folders hold no data; names that climb out are never offered.
    if (m.name.empty() || m.name.back() == '/' || !IsSafeMemberName(m.name)) continue;
    members.push_back(std::move(m));
  }
  return members;
}

// With a directory entry in central, the local header has to agree with it. Without one, the local
// header must hold the sizes and CRC itself.
std::optional<std::vector<uint8_t>> ZipMemberReader(std::FILE* archive, const ZipMember* central,
                                                    std::string* error) {
  if (!archive) return fail(error, "no archive"), std::nullopt;
  const long start = std::ftell(archive);
  const int64_t file_len = file_size(archive);
  if (start < 0 || file_len < 0) return fail(error, "cannot seek in the archive"), std::nullopt;

  uint8_t h[kLocalHeaderSize];
  if (!read_exact(archive, h, sizeof h) || le32(h) != kLocalHeaderSig)
    return fail(error, "no local file header"), std::nullopt;
  const uint16_t flags = le16(h + 6);
  const uint16_t method = le16(h + 8);
  uint32_t crc = le32(h + 14);
  uint32_t compressed = le32(h + 18);
  uint32_t size = le32(h + 22);
  const uint32_t name_len = le16(h + 26), extra_len = le16(h + 28);

  if (flags & kFlagEncrypted) return fail(error, "encrypted member"), std::nullopt;
  if (method != 0 && method != 8) return fail(error, "unsupported compression method"), std::nullopt;
  if (central) {
    if (central->method != method) return fail(error, "local header disagrees with the directory"), std::nullopt;
    if (flags & kFlagDataDescriptor) {
      // Sizes and CRC follow the data; the directory has them.
      crc = central->crc32;
      compressed = central->compressed_size;
      size = central->size;
    } else if (central->crc32 != crc || central->compressed_size != compressed || central->size != size) {
      return fail(error, "local header disagrees with the directory"), std::nullopt;
    }
  } else if (flags & kFlagDataDescriptor) {
    return fail(error, "member sizes unknown without the directory"), std::nullopt;
  }

  // Uses the name and extra lengths of this header, as the directory's extra field may have
  // another length. A header at 100 with a 5-byte name and no extra field puts the data at 135.
  const int64_t data_at = static_cast<int64_t>(start) + kLocalHeaderSize + name_len + extra_len;
  if (data_at + compressed > file_len) return fail(error, "member data past the end of the archive"), std::nullopt;
  if (size > kZipMaxMemberSize) return fail(error, "member too large"), std::nullopt;
  if (method == 0 && compressed != size) return fail(error, "stored member with two sizes"), std::nullopt;
  // Turns away a size the compressed bytes could not yield, with 64 bytes of slack, before any
  // decoding. The product is taken in 64 bits so that it cannot wrap.
  if (method == 8 && size > static_cast<uint64_t>(compressed) * kZipMaxRatio + 64)
    return fail(error, "declared size impossible for the data"), std::nullopt;
  if (std::fseek(archive, static_cast<long>(data_at), SEEK_SET) != 0)
    return fail(error, "cannot seek to the member data"), std::nullopt;

  std::vector<uint8_t> out;
  if (method == 0) {
    out.resize(size);  // no larger than the file, checked above
    if (size && !read_exact(archive, out.data(), size)) return fail(error, "member data cut short"), std::nullopt;
  } else {
    z_stream z{};
    // Negative window bits select raw deflate data, as zip members carry no zlib header or
    // checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail(error, "inflate failed to start"), std::nullopt;
    // The extra byte keeps the buffer from being empty when compressed is 0; reads fill at most
    // in.size() - 1 bytes.
    std::vector<uint8_t> in(std::min<uint32_t>(compressed, 64 * 1024) + 1);
    uint32_t left = compressed;
    // The output grows as data really decodes, so a declared size that the
    // data does not back costs no memory.
    out.resize(std::min<uint32_t>(size, 256 * 1024));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // Output is bounded by the declared size. Once it is full, decoding goes
    // on into a one-byte probe only to see the stream end: a byte there
    // means the data is longer than declared.
    uint8_t probe = 0;
    bool probing = false;
    int rc = Z_OK;
    for (;;) {
      if (z.avail_in == 0 && left > 0) {
        const uint32_t n = std::min<uint32_t>(left, static_cast<uint32_t>(in.size() - 1));
        // A short read leaves rc at Z_OK, which is not the stream's end, so the member is refused
        // below.
        if (!read_exact(archive, in.data(), n)) break;
        left -= n;
        z.next_in = in.data();
        z.avail_in = n;
      }
      // Doubles up to the declared size: 1,000,000 bytes go through 262,144 and 524,288 to
      // 1,000,000. The resize may move the buffer, so next_out is set anew.
      if (z.avail_out == 0 && !probing && out.size() < size) {
        const size_t done = out.size();
        out.resize(std::min<size_t>(size, done * 2));
        z.next_out = out.data() + done;
        z.avail_out = static_cast<uInt>(out.size() - done);
      }
      // A declared size of 0 comes here on the first round and goes straight to the probe.
      if (z.avail_out == 0) {
        if (probing) break;
        probing = true;
        z.next_out = &probe;
        z.avail_out = 1;
      }
      // Z_BUF_ERROR: no progress possible, the data ended before the stream.
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK) break;
    }
    // Reaching the stream's end is not enough: a filled probe means one byte too many, even if the
    // stream ended with it.
    const bool ended = rc == Z_STREAM_END && !(probing && z.avail_out == 0);
    // The results are noted before inflateEnd, which has to run on each way out of the loop, and
    // are judged only after it.
    const uLong produced = z.total_out;
    inflateEnd(&z);
    if (!ended) return fail(error, "deflated data damaged or longer than declared"), std::nullopt;
    if (produced != size) return fail(error, "deflated data shorter than declared"), std::nullopt;
  }
  // An empty member gives a CRC of 0, also when data() is null.
  const uint32_t got = static_cast<uint32_t>(::crc32(0L, out.data(), static_cast<uInt>(out.size())));
  if (got != crc) return fail(error, "CRC mismatch"), std::nullopt;
  return out;
}
