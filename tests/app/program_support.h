#pragma once
// Running the program itself in tests: a program folder of its own (the
// executable and its data files, so that the log and crash reports it
// writes there are the test's), a private profile, data and runtime
// folder, and child processes with their own environment.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hang.h"
#include "test_support.h"

namespace programtest {

class ProgramFolder {
 public:
  ProgramFolder();
  const std::filesystem::path& bin() const { return bin_; }
  std::filesystem::path exe() const { return bin_ / "orvanto"; }
  std::filesystem::path profile() const { return config_ / "Belmaric" / "Orvanto.ini"; }
  std::filesystem::path runtime() const { return runtime_; }
  // The environment of a run: the caller's, with the folders above and the
  // extra variables ("NAME=value") replacing any of the same name.
  std::vector<std::string> environment(const std::vector<std::string>& extra) const;

 private:
  testsupport::TempDir dir_;
  std::filesystem::path bin_, config_, data_, runtime_;
};

class Process {
 public:
  Process(const std::filesystem::path& exe, const std::vector<std::string>& args, const std::vector<std::string>& env);
  ~Process();  // kills a process still running
  pid_t pid() const { return pid_; }
  // Waits up to the time; the wait status, or nothing when it still runs.
  std::optional<int> wait(std::chrono::milliseconds limit);
  void signal(int sig);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Polls the condition until it holds or the time is up (by default only a
// hang reaches the bound).
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = testsupport::kHang);

// The process ids whose parent is pid.
std::vector<pid_t> children_of(pid_t pid);
// The arguments a process was started with.
std::vector<std::string> command_line_of(pid_t pid);
// True when the process has a handler for the signal installed.
bool catches_signal(pid_t pid, int sig);
// "application"/"one" of the profile file: the process id it names, or 0.
uint32_t recorded_instance(const std::filesystem::path& profile);
std::string file_text(const std::filesystem::path& file);

}  // namespace programtest
