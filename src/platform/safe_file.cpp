#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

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

namespace {

std::atomic<bool> g_unnamed_allowed{true};

constexpr std::string_view kTempSuffix = ".orvpart";
constexpr size_t kRandomLetters = 6;
constexpr int kMaxLinkHops = 40;
// A named temporary file is created before it is locked; one this young may
// still be in that moment, so it is never taken for a leftover.
constexpr time_t kLeftoverAgeSeconds = 10;

std::string random_letters() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 rng{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32) ^
                                   static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  std::string s(kRandomLetters, 'x');
  for (char& c : s) c = kLetters[rng() % (sizeof kLetters - 1)];
  return s;
}

std::string temp_name_for(const fs::path& target) {
  std::string base = target.filename().string();
  if (base.size() > 200) base.resize(200);  // room for the rest within the 255 bytes of a name
  return "." + base + "." + random_letters() + std::string(kTempSuffix);
}

// Follows symbolic links at the target itself (links among its folders the
// system follows anyway). A link to a missing file resolves to that file.
int resolve_links(fs::path path, fs::path* out) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *out = path;
      return 0;
    }
    std::error_code ec;
    const fs::path link = fs::read_symlink(path, ec);
    if (ec) return ec.value();
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return ELOOP;
}

// Removes the temporary files of writes that died in this folder: names of
// our pattern, owned by this user, not young, and locked by nobody.
void clear_leftovers(const fs::path& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  const int dfd = ::dirfd(d);
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(d)) {
    const char* name = entry->d_name;
    if (!SafeFileWriter::is_temp_file_name(name)) continue;
    const int fd = ::openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        now - st.st_mtime >= kLeftoverAgeSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dfd, name, 0);
    ::close(fd);
  }
  ::closedir(d);
}

void sync_folder(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

fs::path folder_of(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

}  // namespace

void SafeFileWriter::set_unnamed_temp_files(bool allowed) { g_unnamed_allowed = allowed; }

bool SafeFileWriter::is_temp_file_name(const std::string& name) {
  const size_t tail = 1 + kRandomLetters + kTempSuffix.size();  // ".XXXXXX.orvpart"
  if (name.size() < 2 + tail || name[0] != '.') return false;
  if (name.compare(name.size() - kTempSuffix.size(), kTempSuffix.size(), kTempSuffix) != 0) return false;
  const size_t letters = name.size() - kTempSuffix.size() - kRandomLetters;
  if (name[letters - 1] != '.') return false;
  for (size_t i = letters; i < letters + kRandomLetters; ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

SafeFileWriter::~SafeFileWriter() { abandon(); }

bool SafeFileWriter::fail(int error) {
  error_ = std::strerror(error);
  return false;
}

bool SafeFileWriter::open_named(const fs::path& dir) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = dir / temp_name_for(target_);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      lock_fd_ = fd;
      temp_ = name;
      return true;
    }
    if (errno != EEXIST) return fail(errno);
  }
  return fail(EEXIST);
}

bool SafeFileWriter::open(const fs::path& target) {
  abandon();
  error_.clear();
  if (const int error = resolve_links(target, &target_)) return fail(error);
  const fs::path dir = folder_of(target_);
  clear_leftovers(dir);

  struct stat old {};
  const bool replacing = ::stat(target_.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return fail(EISDIR);

  // Created 0666 less the umask, as any program creates a file. An unnamed
  // file is used only where it can be given its name at the end: through
  // /proc for everyone, or directly by root.
  unnamed_ = false;
  if (g_unnamed_allowed && (::access("/proc/self/fd", F_OK) == 0 || ::geteuid() == 0)) {
    lock_fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    unnamed_ = lock_fd_ >= 0;
  }
  if (!unnamed_ && !open_named(dir)) return false;
  // held until the end, so no other write takes this file for a leftover
  ::flock(lock_fd_, LOCK_EX);
  if (replacing) {
    struct stat now {};
    if (::fstat(lock_fd_, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
      (void)::fchown(lock_fd_, old.st_uid, old.st_gid);  // allowed to root, or for a group of the user
    ::fchmod(lock_fd_, old.st_mode & 07777);
  }
  const int fd = ::dup(lock_fd_);
  if (fd >= 0) file_ = ::fdopen(fd, "wb");
  if (!file_) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    abandon();
    return fail(error);
  }
  return true;
}

bool SafeFileWriter::link_unnamed() {
  const fs::path dir = folder_of(target_);
  const std::string by_proc = "/proc/self/fd/" + std::to_string(lock_fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = dir / temp_name_for(target_);
    // a descriptor is linked directly only with CAP_DAC_READ_SEARCH; the
    // /proc form works for everyone where /proc is mounted
    if (::linkat(lock_fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
        (errno != EEXIST && ::linkat(AT_FDCWD, by_proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
      temp_ = name;
      return true;
    }
    if (errno != EEXIST) return fail(errno);
  }
  return fail(EEXIST);
}

bool SafeFileWriter::commit() {
  if (!file_) {
    error_ = "no file open";
    return false;
  }
  bool ok = std::fflush(file_) == 0 && ::fsync(fileno(file_)) == 0;
  if (!ok) fail(errno);
  if (std::fclose(file_) != 0 && ok) ok = fail(errno);
  file_ = nullptr;
  if (ok && unnamed_) ok = link_unnamed();
  if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) ok = fail(errno);
  if (ok) {
    temp_.clear();
    sync_folder(folder_of(target_));
  }
  abandon();
  return ok;
}

void SafeFileWriter::abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
  }
  unnamed_ = false;
}

}  // namespace platform
