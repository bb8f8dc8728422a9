/*
 * Runs the real program in a private folder and watches it from outside. ProgramFolder lays out
 * the files and builds an environment pointing into them, which a test hands to Process to start
 * the program. Process owns its child until it has been reaped, and kills it if the test ends
 * first. The free functions poll for a condition or read a process's state from /proc and the
 * profile.
 */
#include "program_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/running_instance.h"
#include "platform/profile.h"

extern char** environ;

namespace programtest {
namespace fs = std::filesystem;

ProgramFolder::ProgramFolder() {
  bin_ = dir_ / "bin";
  config_ = dir_ / "config";
  data_ = dir_ / "data";
  runtime_ = dir_ / "run";
  for (const fs::path& p : {bin_, config_, data_, runtime_}) fs::create_directories(p);
  ::chmod(runtime_.c_str(), 0700);
  const fs::path from = ORV_BIN_DIR;
  // Only the executable is linked: tests write their own data files (the
  // build file), which must not reach the build's program folder.
  std::error_code ec;
  // A hard link fails across file systems, for one; the error code keeps that from throwing, and a
  // copy is made instead.
  fs::create_hard_link(from / "orvanto", bin_ / "orvanto", ec);
  if (ec) fs::copy_file(from / "orvanto", bin_ / "orvanto");
  for (const char* name : {"Orvanto.build", "splash.jpg", "lang.txt", "language.res", "images", "ui"})
    fs::copy(from / name, bin_ / name, fs::copy_options::recursive);
}

// Variables set here replace inherited ones of the same name. Appending alone would leave
// duplicates, and a lookup usually finds the first, which would be the user's own folder.
std::vector<std::string> ProgramFolder::environment(const std::vector<std::string>& extra) const {
  std::vector<std::string> env;
  std::vector<std::string> mine = {"XDG_CONFIG_HOME=" + config_.string(), "XDG_DATA_HOME=" + data_.string(),
                                   "XDG_RUNTIME_DIR=" + runtime_.string()};
  mine.insert(mine.end(), extra.begin(), extra.end());
  auto key = [](const std::string& s) { return s.substr(0, s.find('=')); };
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& m : mine) replaced = replaced || key(m) == key(entry);
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), mine.begin(), mine.end());
  return env;
}

// The argument and environment arrays are built before the fork, so the child just makes system
// calls. They borrow the callers' strings, which outlive the constructor.
Process::Process(const fs::path& exe, const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_ = ::fork();
  // If the program cannot be started, the child leaves with status 127 and does not run on as a
  // second copy of the test.
  if (pid_ == 0) {
    // Qt's warnings on the offscreen platform are noise here.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
}

// A failed fork leaves -1 in pid_, and kill(-1) would signal every process it may reach, hence the
// test for a positive id. Once reaped, the id may belong to another process.
Process::~Process() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Gives the raw waitpid status, to be taken apart with WIFEXITED and its like. Nothing comes back
// when the time runs out, and the child can then be waited for again, or when it was reaped
// before.
std::optional<int> Process::wait(std::chrono::milliseconds limit) {
  if (reaped_ || pid_ <= 0) return std::nullopt;
  std::optional<int> result;
  wait_until(
      [&] {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) result = status;
        return result.has_value();
      },
      limit);
  if (result) reaped_ = true;
  return result;
}

void Process::signal(int sig) {
  if (pid_ > 0 && !reaped_) ::kill(pid_, sig);
}

// The condition is tested before the clock, so it runs at least once even with a limit of zero.
// The wait can overrun the limit by one pause and one test.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    // A process that has ended since the folder was read gives an empty text and is skipped below.
    const std::string stat = file_text(fs::path("/proc") / e->d_name / "stat");
    // The program's name stands in parentheses and may itself contain blanks and parentheses, so
    // the fields are counted from the last one: "12 (a) b) S 7" gives state S and parent 7.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == pid) found.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
  }
  ::closedir(proc);
  return found;
}

// The kernel ends each argument with a zero byte, so empty arguments are kept. A process that is
// gone gives an empty list.
std::vector<std::string> command_line_of(pid_t pid) {
  const std::string raw = file_text("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t i = 0; i < raw.size(); ++i)
    if (raw[i] == '\0') {
      args.push_back(raw.substr(start, i - start));
      start = i + 1;
    }
  return args;
}

bool catches_signal(pid_t pid, int sig) {
  std::istringstream status(file_text("/proc/" + std::to_string(pid) + "/status"));
  // The line holds a hex mask with signal n at bit n - 1: SIGTERM, 15, is bit 14, or 0x4000.
  // stoull skips the tab after the colon.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
  return false;
}

// Returns 0 when the profile holds no readable record.
uint32_t recorded_instance(const fs::path& profile) {
  platform::Profile p(profile);
  const auto record = ReadRunningInstanceRecord(p);
  return record ? record->process_id : 0;
}

// A file that cannot be opened gives an empty text, the same as an empty file.
std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace programtest
