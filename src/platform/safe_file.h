#pragma once
// Writes a file so that a failure never destroys the previous one: the bytes
// go to a temporary file in the same folder, which replaces the target only
// after it was flushed and synced.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// The whole file; false for a missing, unreadable or empty one.
bool read_file_bytes(const std::filesystem::path& path, std::vector<uint8_t>* out);

class SafeFileWriter {
 public:
  SafeFileWriter() = default;
  ~SafeFileWriter();  // abandons an uncommitted temporary file
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // Opens the temporary file; false (with error()) when it cannot.
  bool open(const std::filesystem::path& target);
  std::FILE* file() const { return file_; }
  // Flushes, syncs, closes and renames over the target.
  bool commit();
  // Closes and deletes the temporary file.
  void abandon();
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path target_, temp_;
  std::FILE* file_ = nullptr;
  std::string error_;
};

}  // namespace platform
