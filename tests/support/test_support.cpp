/*
 * Gives test programs their scratch folders, a recording message service, a freeze guard,
 * mount-restricted child processes, shell commands and byte mutation. The scratch folder, the
 * recorder and the guard do their work in constructor and destructor, so scope decides when each
 * ends. Both mount helpers pass their own mount step to one routine that forks, isolates the child
 * and turns its exit status into 1, 0 or -1. Environment variables are read at each call that uses
 * them, and decide whether folders and artefacts are kept and how long fuzz loops run.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {
// ImageMagick's threads would only fight the other tests for the cores.
[[maybe_unused]] const bool magick_one_thread = (::setenv("MAGICK_THREAD_LIMIT", "1", 0), true);
}  // namespace

namespace testsupport {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "orvtest.XXXXXX").string();
  // mkdtemp replaces the X characters inside this buffer, so `pattern` holds the real folder name
  // only after the call.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (const char* keep = std::getenv("ORV_KEEP_TEMP"); keep && *keep) {
    std::string name = path_.filename().string();
    // Outside a running test there is no test info, and the random folder name is used.
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
      name = std::string(info->test_suite_name()) + "." + info->name();
    fs::path target = fs::path(keep) / name;
    // A second folder from the same test gets a number: Suite.Name, then Suite.Name.2, then
    // Suite.Name.3.
    for (int n = 2; fs::exists(target); ++n) target = fs::path(keep) / (name + "." + std::to_string(n));
    // Parameterized tests have slashes in their names, so the target can lie deeper than the keep
    // folder itself.
    fs::create_directories(target.parent_path(), ec);
    fs::rename(path_, target, ec);
    // Only a successful move returns here; after a failed one the folder is removed as usual.
    if (!ec) return;
  }
  fs::remove_all(path_, ec);
}

void keep_artefact(const fs::path& file, const std::string& stable_name) {
  const char* dir = std::getenv("ORV_TEST_ARTEFACTS");
  if (!dir || !*dir) return;
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::copy_file(file, fs::path(dir) / stable_name, fs::copy_options::overwrite_existing, ec);
}

Watchdog::Watchdog(std::chrono::seconds bound, std::string what)
    : what_(std::move(what)), thread_([this, bound] {
        std::unique_lock<std::mutex> g(lock_);
        // The predicate makes spurious wakeups harmless: wait_for returns false only when the
        // bound has passed with done_ still unset.
        if (!wake_.wait_for(g, bound, [this] { return done_; })) {
          std::fprintf(stderr, "FAILED: froze: %s\n", what_.c_str());
          // _Exit runs no destructors or exit handlers, which could block on whatever the frozen
          // thread holds.
          std::_Exit(1);
        }
      }) {}

Watchdog::~Watchdog() {
  {
    // Setting the flag under the lock keeps the notification from falling between the thread's
    // check of done_ and its sleep. The lock must be released before join, because the thread
    // needs it to wake up.
    std::lock_guard<std::mutex> g(lock_);
    done_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void keep_artefact_bytes(const std::vector<uint8_t>& bytes, const std::string& stable_name) {
  const char* dir = std::getenv("ORV_TEST_ARTEFACTS");
  if (!dir || !*dir) return;
  std::error_code ec;
  fs::create_directories(dir, ec);
  write_file(fs::path(dir) / stable_name, bytes);
}

// Each recorder remembers the service it replaced, so nested recorders must be destroyed in
// reverse order of construction.
RecordingMessages::RecordingMessages() : previous_(platform::set_message_service(this)) {}
RecordingMessages::~RecordingMessages() { platform::set_message_service(previous_); }

int RecordingMessages::message_box(const std::string& text, unsigned flags) {
  return message_box_captioned("", text, flags);
}
int RecordingMessages::message_box_captioned(const std::string& caption, const std::string& text, unsigned flags) {
  // One lock covers all three appends, so index i names the same box in boxes(), captions() and
  // box_flags().
  std::lock_guard g(lock_);
  boxes_.push_back(text);
  captions_.push_back(caption);
  flags_.push_back(flags);
  return answer;
}
void RecordingMessages::log_line(const std::string& text) {
  std::lock_guard g(lock_);
  logs_.push_back(text);
}
bool RecordingMessages::post_message(platform::WindowHandle target, uint32_t msg, uintptr_t w, intptr_t l) {
  std::lock_guard g(lock_);
  // The message is only stored, not delivered, and the sender is told it succeeded.
  posted_.push_back({target, msg, w, l});
  return true;
}
std::vector<std::string> RecordingMessages::boxes() const {
  std::lock_guard g(lock_);
  return boxes_;
}
std::vector<std::string> RecordingMessages::captions() const {
  std::lock_guard g(lock_);
  return captions_;
}
std::vector<unsigned> RecordingMessages::box_flags() const {
  std::lock_guard g(lock_);
  return flags_;
}
std::vector<std::string> RecordingMessages::logs() const {
  std::lock_guard g(lock_);
  return logs_;
}
std::vector<RecordingMessages::Posted> RecordingMessages::posted() const {
  std::lock_guard g(lock_);
  return posted_;
}

std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// An exit status apart from the 0 and 1 that report the check's result, so the parent can tell "no
// mount" from "check failed".
constexpr int kNoMount = 77;

bool write_proc(const char* file, const std::string& text) {
  const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The text must go in with a single write: the kernel takes an id map whole and only once per
  // namespace.
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// In a forked child: a private mount namespace, then `mount`, then check.
int in_own_mount(const std::function<bool()>& mount, const std::function<bool()>& check) {
  // Output still buffered at the fork would exist in both processes and be printed twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) {
      // The ids are read before the user namespace is entered, since inside it they show as the
      // overflow id until a map is written. For uid 1000 the map is "0 1000 1": root inside stands
      // for 1000 outside.
      const uid_t uid = ::geteuid();
      const gid_t gid = ::getegid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(kNoMount);
      // Without privileges the kernel accepts a gid_map only after setgroups is denied. The result
      // is not checked here, because a refusal shows up in the gid_map write.
      write_proc("/proc/self/setgroups", "deny");
      if (!write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        ::_exit(kNoMount);
    }
    // nothing mounted here may reach the rest of the system
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !mount()) ::_exit(kNoMount);
    const bool ok = check();
    // _exit skips stdio's flush along with the test program's exit handlers, so the check's output
    // is flushed by hand.
    std::fflush(nullptr);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoMount) return -1;
  // A child killed by a signal has not exited normally and counts as 0, a failed check.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

}  // namespace

int in_read_only_folder(const fs::path& folder, const std::function<bool()>& check) {
  return in_own_mount(
      [&] {
        struct statvfs vfs {};
        if (::statvfs(folder.c_str(), &vfs) != 0) return false;
        // a remount in a user namespace must keep the flags the mount has
        unsigned long flags = MS_BIND | MS_REMOUNT | MS_RDONLY;
        if (vfs.f_flag & ST_NOSUID) flags |= MS_NOSUID;
        if (vfs.f_flag & ST_NODEV) flags |= MS_NODEV;
        if (vfs.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
        if (vfs.f_flag & ST_NOATIME) flags |= MS_NOATIME;
        if (vfs.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
        if (vfs.f_flag & ST_RELATIME) flags |= MS_RELATIME;
        // Two calls are needed: the first bind ignores the read-only flag, and only the remount of
        // that bind applies it.
        return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               ::mount(nullptr, folder.c_str(), nullptr, flags, nullptr) == 0;
      },
      check);
}

int in_small_folder(const fs::path& folder, size_t bytes, const std::function<bool()>& check) {
  return in_own_mount(
      [&] {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        return ::mount("orvtest", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
      },
      check);
}

int run(const std::string& command, std::string* out) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buf;
  size_t n;
  // The pipe is drained even when `out` is null, so a command with much output neither blocks nor
  // dies on a closed pipe.
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
    if (out) out->append(buf.data(), n);
  const int status = ::pclose(pipe);
  // A shell ended by a signal gives -1, as does a failed popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have_tool(const std::string& name) { return run("command -v " + name + " >/dev/null 2>&1") == 0; }

int fuzz_iterations(int def) {
  const char* v = std::getenv("ORV_FUZZ_ITERS");
  // At least one iteration runs: "0", a negative number or text that is no number all give 1.
  return v && *v ? std::max(1, std::atoi(v)) : def;
}

std::vector<uint8_t> mutate(const std::vector<uint8_t>& in, std::mt19937& rng) {
  std::vector<uint8_t> b = in;
  // Gives an index from 0 to n - 1, and 0 for n = 0, which is why the cases that index into `b`
  // check its size first.
  auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
  const int rounds = 1 + static_cast<int>(pick(4));
  for (int r = 0; r < rounds; ++r) {
    switch (pick(6)) {
      case 0:
        if (!b.empty()) b[pick(b.size())] ^= static_cast<uint8_t>(1u << pick(8));
        break;
      case 1:
        if (!b.empty()) b[pick(b.size())] = static_cast<uint8_t>(rng());
        break;
      case 2:  // interesting values: lengths and counts
        if (b.size() >= 4) {
          static const uint32_t kVals[] = {0, 1, 0x7F, 0xFF, 0xFFFF, 0xFFFE, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000};
          const uint32_t v = kVals[pick(std::size(kVals))];
          // Four bytes must fit from `at` on: with 6 bytes, pick(3) gives 0, 1 or 2, and the last
          // write ends at index 5.
          const size_t at = pick(b.size() - 3);
          // Written low byte first: 0xFFFE becomes FE FF 00 00.
          for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
        }
        break;
      case 3:
        // The extra position lets the new byte land at the very end, and makes insertion work on
        // an empty input.
        b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), static_cast<uint8_t>(rng()));
        break;
      case 4:
        if (!b.empty()) b.erase(b.begin() + static_cast<long>(pick(b.size())));
        break;
      default:
        // The new length runs from 0 to the present size, so this never grows the data and may
        // leave it unchanged.
        b.resize(pick(b.size() + 1));
        break;
    }
  }
  return b;
}

fs::path source_dir() { return fs::path(ORV_SOURCE_DIR); }

}  // namespace testsupport
