/*
 * Moves binary records between typed values and memory or a file. Typed reads end in read_bytes,
 * which checks the remaining length first and then copies from the caller's memory or from a
 * read-ahead buffer that fill tops up. Writes end in write_bytes, which gathers bytes in out_ and,
 * for a file, hands them over when the buffer would overflow or flush is called. Counts and
 * strings are layered on these, with escape values that lead to wider length fields.
 */
#include "platform/archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <sys/stat.h>

#include "platform/text_codec.h"

namespace platform {
namespace {
constexpr size_t kFileBuffer = 1 << 20;
// Values are copied byte for byte, with no swapping, so the host order must match the stored
// order.
static_assert(std::endian::native == std::endian::little, "archives are little-endian");
}  // namespace

Archive Archive::reader(std::span<const uint8_t> bytes) {
  Archive a;
  a.loading_ = true;
  a.mem_ = bytes.data();
  a.mem_size_ = bytes.size();
  return a;
}

Archive Archive::file_reader(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw ArchiveException(ArchiveException::generic, "cannot open " + path.string());
  struct stat st {};
  // The size taken here bounds the later reads, so things without a fixed length, such as pipes
  // and folders, are refused.
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    throw ArchiveException(ArchiveException::generic, "not a regular file: " + path.string());
  }
  Archive a;
  a.loading_ = true;
  a.file_ = f;
  a.owns_file_ = true;
  a.file_size_ = static_cast<uint64_t>(st.st_size);
  return a;
}

Archive Archive::writer() {
  Archive a;
  a.loading_ = false;
  return a;
}

// The file is not owned, so the archive must be flushed or destroyed before the caller closes it;
// the destructor still writes what is buffered.
Archive Archive::file_writer(std::FILE* file) {
  Archive a;
  a.loading_ = false;
  a.file_ = file;
  a.out_.reserve(kFileBuffer);
  return a;
}

Archive::Archive(Archive&& o) noexcept { *this = std::move(o); }

Archive& Archive::operator=(Archive&& o) noexcept {
  if (this == &o) return *this;
  if (owns_file_ && file_) std::fclose(file_);
  loading_ = o.loading_;
  version_ = o.version_;
  mem_ = o.mem_;
  mem_size_ = o.mem_size_;
  mem_pos_ = o.mem_pos_;
  file_ = o.file_;
  owns_file_ = o.owns_file_;
  file_size_ = o.file_size_;
  file_pos_ = o.file_pos_;
  buf_ = std::move(o.buf_);
  buf_pos_ = o.buf_pos_;
  buf_len_ = o.buf_len_;
  out_ = std::move(o.out_);
  // The moved-from archive must neither flush nor close the handle in its destructor.
  o.file_ = nullptr;
  o.owns_file_ = false;
  return *this;
}

Archive::~Archive() {
  if (!loading_ && file_) {
    try {
      flush();
    } catch (...) {
      // a destructor cannot report; callers that care call flush() first
    }
  }
  if (owns_file_ && file_) std::fclose(file_);
}

void Archive::eof() { throw ArchiveException(ArchiveException::end_of_file, "unexpected end of archive"); }

uint64_t Archive::size() const { return file_ ? file_size_ : mem_size_; }

// When reading a file, the FILE's own offset is ahead of this by the unread part of the buffer.
uint64_t Archive::position() const { return file_ ? file_pos_ + buf_pos_ : mem_pos_; }

uint64_t Archive::remaining() const {
  const uint64_t pos = position(), total = size();
  return pos < total ? total - pos : 0;
}

void Archive::require(uint64_t n) const {
  if (n > remaining()) eof();
}

void Archive::fill(size_t need) {
  // Moves the unread tail to the front and tops the buffer up from the file.
  if (buf_.size() < std::max(kFileBuffer, need)) buf_.resize(std::max(kFileBuffer, need));
  const size_t tail = buf_len_ - buf_pos_;
  if (tail && buf_pos_) std::memmove(buf_.data(), buf_.data() + buf_pos_, tail);
  // Dropping the consumed bytes moves the buffer's start forward, so position() stays the same.
  file_pos_ += buf_pos_;
  buf_pos_ = 0;
  buf_len_ = tail;
  while (buf_len_ < need) {
    const size_t got = std::fread(buf_.data() + buf_len_, 1, buf_.size() - buf_len_, file_);
    if (got == 0) eof();
    buf_len_ += got;
  }
}

void Archive::read_bytes(void* dst, size_t n) {
  if (!loading_) throw ArchiveException(ArchiveException::generic, "archive is not for reading");
  // Checked before anything is copied, so a read that is too long leaves the position where it
  // was.
  require(n);
  if (!file_) {
    if (n) std::memcpy(dst, mem_ + mem_pos_, n);
    mem_pos_ += n;
    return;
  }
  // memcpy must not see the null data of a buffer not yet filled, even for
  // no bytes: the first read of every file would start with one.
  auto* out = static_cast<uint8_t*>(dst);
  const size_t have = buf_len_ - buf_pos_;
  if (n <= have) {
    if (n) std::memcpy(out, buf_.data() + buf_pos_, n);
    buf_pos_ += n;
    return;
  }
  // Large blocks go straight from the file into the destination.
  if (have) std::memcpy(out, buf_.data() + buf_pos_, have);
  // The buffer is used up, so its start moves to the file's real offset. With the first 1048576
  // bytes buffered and 6 of them unread, a 10-byte read takes the 6, sets file_pos_ to 1048576,
  // fills in at least 4 more and ends at position 1048580.
  file_pos_ += buf_len_;
  buf_pos_ = buf_len_ = 0;
  size_t done = have;
  if (n - done >= kFileBuffer) {
    const size_t got = std::fread(out + done, 1, n - done, file_);
    file_pos_ += got;
    done += got;
    if (done < n) eof();
    return;
  }
  fill(n - done);
  std::memcpy(out + done, buf_.data(), n - done);
  buf_pos_ = n - done;
}

std::vector<uint8_t> Archive::read_block(uint64_t n) {
  require(n);
  std::vector<uint8_t> v(static_cast<size_t>(n));
  read_bytes(v.data(), v.size());
  return v;
}

void Archive::skip(uint64_t n) {
  require(n);
  if (!file_) {
    mem_pos_ += n;
    return;
  }
  const size_t have = buf_len_ - buf_pos_;
  if (n <= have) {
    buf_pos_ += n;
    return;
  }
  // The seek is absolute because the file has been read ahead of the archive's position.
  const uint64_t target = file_pos_ + buf_pos_ + n;
  if (fseeko(file_, static_cast<off_t>(target), SEEK_SET) != 0) eof();
  file_pos_ = target;
  buf_pos_ = buf_len_ = 0;
}

uint8_t Archive::read_u8() {
  uint8_t v;
  read_bytes(&v, 1);
  return v;
}
uint16_t Archive::read_u16() {
  uint16_t v;
  read_bytes(&v, 2);
  return v;
}
uint32_t Archive::read_u32() {
  uint32_t v;
  read_bytes(&v, 4);
  return v;
}
uint64_t Archive::read_u64() {
  uint64_t v;
  read_bytes(&v, 8);
  return v;
}
float Archive::read_f32() {
  float v;
  read_bytes(&v, 4);
  return v;
}
double Archive::read_f64() {
  double v;
  read_bytes(&v, 8);
  return v;
}

uint64_t Archive::read_count(uint64_t element_size) {
  uint64_t n = read_u16();
  if (n == 0xFFFF) {
    n = read_u32();
    if (n == 0xFFFFFFFFu) n = read_u64();
  }
  // Dividing avoids the overflow that count times size could give: with 10 bytes left and 4-byte
  // elements, a count of 2 passes and 3 throws. Size 0 turns the check off.
  if (element_size && n > remaining() / element_size) eof();
  return n;
}

void Archive::write_bytes(const void* src, size_t n) {
  if (loading_) throw ArchiveException(ArchiveException::generic, "archive is not for writing");
  const auto* p = static_cast<const uint8_t*>(src);
  if (file_ && out_.size() + n > kFileBuffer) {
    // Earlier bytes go out first to keep the order; a block of a full buffer or more then bypasses
    // out_ altogether.
    flush();
    if (n >= kFileBuffer) {
      if (std::fwrite(p, 1, n, file_) != n)
        throw ArchiveException(ArchiveException::write_failed, "write failed");
      return;
    }
  }
  out_.insert(out_.end(), p, p + n);
}

void Archive::flush() {
  if (loading_ || !file_) return;
  if (!out_.empty() && std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size())
    throw ArchiveException(ArchiveException::write_failed, "write failed");
  out_.clear();
  // The C library has a buffer of its own, so some write errors surface only here.
  if (std::fflush(file_) != 0) throw ArchiveException(ArchiveException::write_failed, "write failed");
}

void Archive::write_u8(uint8_t v) { write_bytes(&v, 1); }
void Archive::write_u16(uint16_t v) { write_bytes(&v, 2); }
void Archive::write_u32(uint32_t v) { write_bytes(&v, 4); }
void Archive::write_u64(uint64_t v) { write_bytes(&v, 8); }
void Archive::write_f32(float v) { write_bytes(&v, 4); }
void Archive::write_f64(double v) { write_bytes(&v, 8); }

void Archive::write_count(uint64_t n) {
  // 65534 is the largest two-byte count; 65535 is itself the escape, so it takes 6 bytes: 0xFFFF
  // and then the value.
  if (n < 0xFFFF) {
    write_u16(static_cast<uint16_t>(n));
  } else {
    write_u16(0xFFFF);
    if (n < 0xFFFFFFFFu) {
      write_u32(static_cast<uint32_t>(n));
    } else {
      write_u32(0xFFFFFFFFu);
      write_u64(n);
    }
  }
}

// --- archive strings ---

namespace {

// Reads one length prefix; sets wide when the 0xFFFE marker is met.
uint64_t read_string_length(Archive& ar, bool& wide) {
  wide = false;
  // After the marker the length starts afresh from one byte: FF FE FF 03 means three 16-bit units,
  // while FF 2C 01 means 300 8-bit characters.
  for (;;) {
    const uint8_t b = ar.read_u8();
    if (b < 0xFF) return b;
    const uint16_t m = ar.read_u16();
    if (m == 0xFFFE) {
      if (wide) throw ArchiveException(ArchiveException::generic, "repeated wide-string marker");
      wide = true;
      continue;
    }
    if (m < 0xFFFE) return m;
    const uint32_t d = ar.read_u32();
    if (d != 0xFFFFFFFFu) return d;
    const uint64_t q = ar.read_u64();
    if (q >= (uint64_t{1} << 31)) throw ArchiveException(ArchiveException::generic, "string too long");
    return q;
  }
}

// The limits leave out the values the reader takes as escapes. 254 is the single byte FE, 255
// becomes FF FF 00, and 65534 goes to the 7-byte form because its two-byte value would be read as
// the wide marker.
void write_string_length(Archive& ar, uint64_t n) {
  if (n < 0xFF) {
    ar.write_u8(static_cast<uint8_t>(n));
  } else if (n < 0xFFFE) {
    ar.write_u8(0xFF);
    ar.write_u16(static_cast<uint16_t>(n));
  } else {
    ar.write_u8(0xFF);
    ar.write_u16(0xFFFF);
    ar.write_u32(static_cast<uint32_t>(n));
  }
}

}  // namespace

Archive& ArchiveReadString(Archive& ar, std::string& s) {
  bool wide = false;
  const uint64_t n = read_string_length(ar, wide);
  const uint64_t bytes = wide ? n * 2 : n;
  ar.require(bytes);  // before any allocation: a hostile length is an end-of-file
  if (!wide) {
    std::string raw(static_cast<size_t>(n), '\0');
    ar.read_bytes(raw.data(), raw.size());
    // The framework assigns a C string: text stops at an embedded NUL.
    raw.resize(std::strlen(raw.c_str()));
    s = cp1252_to_utf8(raw);
  } else {
    std::u16string raw(static_cast<size_t>(n), u'\0');
    ar.read_bytes(raw.data(), bytes);
    // Passing a C string ends the text at the first NUL unit, as in the narrow case.
    CStringAssignWide(s, raw.c_str());
  }
  return ar;
}

Archive& ArchiveWriteString(Archive& ar, const std::string& s) {
  std::string narrow;
  if (utf8_to_cp1252(s, narrow)) {
    write_string_length(ar, narrow.size());
    ar.write_bytes(narrow.data(), narrow.size());
  } else {
    const std::u16string wide = utf8_to_utf16(s);
    ar.write_u8(0xFF);
    ar.write_u16(0xFFFE);
    // The length counts 16-bit units, not characters, so a character stored as a surrogate pair
    // counts as two.
    write_string_length(ar, wide.size());
    ar.write_bytes(wide.data(), wide.size() * 2);
  }
  return ar;
}

std::string& CStringAssignWide(std::string& s, const char16_t* text) {
  if (!text) {
    s.clear();
    return s;
  }
  s = utf16_to_utf8(std::u16string_view(text));
  return s;
}

std::string Archive::read_string() {
  std::string s;
  ArchiveReadString(*this, s);
  return s;
}

void Archive::write_string(const std::string& s) { ArchiveWriteString(*this, s); }

}  // namespace platform
