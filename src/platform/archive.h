#pragma once
// The serialisation archive every stored record goes through: little-endian
// integers, the framework's element counts, archive strings and raw blocks.
// Reading is checked against the bytes that remain: a short or absurd input
// throws ArchiveException (end_of_file or generic), which the loaders catch.
// The archive carries the record version that record readers consult, so
// two archives on two threads never disturb each other.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

class ArchiveException : public std::runtime_error {
 public:
  enum Cause { generic = 1, end_of_file = 3, bad_index = 2, write_failed = 4, bad_data = 5 };
  ArchiveException(Cause cause, const std::string& what) : std::runtime_error(what), cause_(cause) {}
  Cause cause() const { return cause_; }

 private:
  Cause cause_;
};

class Archive {
 public:
  // A reader over bytes the caller keeps alive for the archive's lifetime.
  static Archive reader(std::span<const uint8_t> bytes);
  // A reader over a file; throws ArchiveException(generic) if it cannot open.
  static Archive file_reader(const std::filesystem::path& path);
  // A writer into memory (see written()).
  static Archive writer();
  // A writer into an open file the caller owns and closes.
  static Archive file_writer(std::FILE* file);

  Archive(Archive&&) noexcept;
  Archive& operator=(Archive&&) noexcept;
  ~Archive();

  bool is_loading() const { return loading_; }
  bool is_storing() const { return !loading_; }

  // The record version of the stream (the project file's header version).
  uint32_t version() const { return version_; }
  void set_version(uint32_t v) { version_ = v; }

  // --- reading (throws ArchiveException) ---
  uint8_t read_u8();
  uint16_t read_u16();
  uint32_t read_u32();
  uint64_t read_u64();
  int8_t read_i8() { return static_cast<int8_t>(read_u8()); }
  int16_t read_i16() { return static_cast<int16_t>(read_u16()); }
  int32_t read_i32() { return static_cast<int32_t>(read_u32()); }
  int64_t read_i64() { return static_cast<int64_t>(read_u64()); }
  float read_f32();
  double read_f64();
  void read_bytes(void* dst, size_t n);
  std::vector<uint8_t> read_block(uint64_t n);  // n checked against remaining()
  void skip(uint64_t n);
  // The framework's element count: u16, 0xFFFF then u32, 0xFFFFFFFF then u64.
  // element_size > 0 checks count * element_size against the bytes left, so
  // a hostile count fails before anything is allocated for it.
  uint64_t read_count(uint64_t element_size = 1);
  // Throws end_of_file unless n more bytes are there.
  void require(uint64_t n) const;
  uint64_t remaining() const;
  uint64_t position() const;
  uint64_t size() const;

  // --- writing (throws ArchiveException(write_failed) when a file write fails) ---
  void write_u8(uint8_t v);
  void write_u16(uint16_t v);
  void write_u32(uint32_t v);
  void write_u64(uint64_t v);
  void write_i8(int8_t v) { write_u8(static_cast<uint8_t>(v)); }
  void write_i16(int16_t v) { write_u16(static_cast<uint16_t>(v)); }
  void write_i32(int32_t v) { write_u32(static_cast<uint32_t>(v)); }
  void write_i64(int64_t v) { write_u64(static_cast<uint64_t>(v)); }
  void write_f32(float v);
  void write_f64(double v);
  void write_bytes(const void* src, size_t n);
  void write_bytes(std::span<const uint8_t> bytes) { write_bytes(bytes.data(), bytes.size()); }
  void write_count(uint64_t n);
  // Pushes buffered bytes to the file (no-op for memory).
  void flush();
  // The bytes a memory writer holds.
  const std::vector<uint8_t>& written() const { return out_; }
  std::vector<uint8_t> take_written() { return std::move(out_); }

  // Archive strings, UTF-8 in memory (see ArchiveReadString).
  std::string read_string();
  void write_string(const std::string& s);

  // MFC-style streaming for arithmetic types.
  template <class T>
    requires std::is_arithmetic_v<T>
  Archive& operator<<(T v) {
    if constexpr (std::is_same_v<T, float>) write_f32(v);
    else if constexpr (std::is_same_v<T, double>) write_f64(v);
    else if constexpr (sizeof(T) == 1) write_u8(static_cast<uint8_t>(v));
    else if constexpr (sizeof(T) == 2) write_u16(static_cast<uint16_t>(v));
    else if constexpr (sizeof(T) == 4) write_u32(static_cast<uint32_t>(v));
    else write_u64(static_cast<uint64_t>(v));
    return *this;
  }
  template <class T>
    requires std::is_arithmetic_v<T>
  Archive& operator>>(T& v) {
    if constexpr (std::is_same_v<T, float>) v = read_f32();
    else if constexpr (std::is_same_v<T, double>) v = read_f64();
    else if constexpr (std::is_same_v<T, bool>) v = read_u8() != 0;
    else if constexpr (sizeof(T) == 1) v = static_cast<T>(read_u8());
    else if constexpr (sizeof(T) == 2) v = static_cast<T>(read_u16());
    else if constexpr (sizeof(T) == 4) v = static_cast<T>(read_u32());
    else v = static_cast<T>(read_u64());
    return *this;
  }
  Archive& operator<<(const std::string& s) {
    write_string(s);
    return *this;
  }
  Archive& operator>>(std::string& s) {
    s = read_string();
    return *this;
  }

 private:
  Archive() = default;
  void fill(size_t need);  // file reader: makes need bytes available in buf_
  [[noreturn]] static void eof();

  bool loading_ = true;
  uint32_t version_ = 20;
  // memory reader
  const uint8_t* mem_ = nullptr;
  uint64_t mem_size_ = 0;
  uint64_t mem_pos_ = 0;
  // file reader / writer
  std::FILE* file_ = nullptr;
  bool owns_file_ = false;
  uint64_t file_size_ = 0;
  uint64_t file_pos_ = 0;  // position of buf_[0] in the file (reader)
  std::vector<uint8_t> buf_;
  size_t buf_pos_ = 0, buf_len_ = 0;
  // memory writer, or the write buffer of a file writer
  std::vector<uint8_t> out_;
};

// The archive string encoding: a 1, 3, 7 or 15-byte length prefix, then
// 8-bit characters (Windows-1252 on disk) or, after the 0xFFFE marker,
// 16-bit characters. A string that Windows-1252 cannot hold is written in
// the 16-bit form so that no character is lost.
Archive& ArchiveReadString(Archive& ar, std::string& s);
Archive& ArchiveWriteString(Archive& ar, const std::string& s);
// NUL-terminated 16-bit text to our UTF-8 string; null gives "".
std::string& CStringAssignWide(std::string& s, const char16_t* text);

}  // namespace platform
