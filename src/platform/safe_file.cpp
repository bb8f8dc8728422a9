#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

bool read_file_bytes(const std::filesystem::path& path, std::vector<uint8_t>* out) {
  out->clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return !failed && !out->empty();
}
namespace fs = std::filesystem;

SafeFileWriter::~SafeFileWriter() { abandon(); }

bool SafeFileWriter::open(const fs::path& target) {
  abandon();
  target_ = target;
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    error_ = std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0644);
  temp_ = pattern;
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    error_ = std::strerror(errno);
    ::close(fd);
    std::error_code ec;
    fs::remove(temp_, ec);
    temp_.clear();
    return false;
  }
  return true;
}

bool SafeFileWriter::commit() {
  if (!file_) {
    error_ = "no file open";
    return false;
  }
  bool ok = std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
  if (!ok) error_ = std::strerror(errno);
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    error_ = std::strerror(errno);
  }
  file_ = nullptr;
  if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
    ok = false;
    error_ = std::strerror(errno);
  }
  if (!ok) {
    std::error_code ec;
    fs::remove(temp_, ec);
  }
  temp_.clear();
  return ok;
}

void SafeFileWriter::abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    std::error_code ec;
    fs::remove(temp_, ec);
    temp_.clear();
  }
}

}  // namespace platform
