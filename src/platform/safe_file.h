#pragma once
// Writes a file so that a failure never destroys the previous one: the bytes
// go to a temporary file in the same folder, which replaces the target only
// after it was flushed and synced.
//
// The temporary file has no name while it is written (O_TMPFILE), so a
// process killed half way leaves nothing behind; it gets a name only for
// the moment of the final rename. Where the file system has no unnamed
// files, it is named ".<target>.<6 letters>.orvpart" and locked while it is
// written; later writes into the folder remove such files that nobody holds
// any more (and no other files).
//
// A target that exists keeps its permission bits (and, where allowed, its
// owner and group); a new one gets the process's default (0666 less the
// umask). A symbolic link at the target is followed: its final target is
// written, the link stays.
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
  // The system's reason for the last failure.
  const std::string& error() const { return error_; }
  // The file that commit() replaces: the target with links followed.
  const std::filesystem::path& resolved_target() const { return target_; }

  // Tests turn unnamed temporary files off to try the named form.
  static void set_unnamed_temp_files(bool allowed);
  // The temporary-file names of this writer: ".<name>.XXXXXX.orvpart".
  static bool is_temp_file_name(const std::string& file_name);

 private:
  bool fail(int error);
  bool open_named(const std::filesystem::path& dir);
  bool link_unnamed();

  std::filesystem::path target_, temp_;
  std::FILE* file_ = nullptr;
  int lock_fd_ = -1;  // the temporary file, locked while this writer holds it
  bool unnamed_ = false;
  std::string error_;
};

}  // namespace platform
