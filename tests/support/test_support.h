#pragma once
// Helpers every test program shares: temporary folders, a message service
// that records, outside tools, and the bounded fuzz loop.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_service.h"

namespace testsupport {

// A fresh folder removed at destruction. With ORV_KEEP_TEMP naming a folder,
// it is moved there instead (under the running test's name), so that the
// files two builds make can be compared byte for byte.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Records boxes, log lines and posted messages; answers boxes with `answer`.
class RecordingMessages final : public platform::MessageService {
 public:
  struct Posted {
    platform::WindowHandle target;
    uint32_t msg;
    uintptr_t wparam;
    intptr_t lparam;
  };
  RecordingMessages();
  ~RecordingMessages() override;  // restores the previous service
  int message_box(const std::string& text, unsigned flags) override;
  int message_box_captioned(const std::string& caption, const std::string& text, unsigned flags) override;
  void log_line(const std::string& text) override;
  bool post_message(platform::WindowHandle target, uint32_t msg, uintptr_t wparam, intptr_t lparam) override;

  std::vector<std::string> boxes() const;
  // The caption of each box ("" for the product name), and its flags.
  std::vector<std::string> captions() const;
  std::vector<unsigned> box_flags() const;
  std::vector<std::string> logs() const;
  std::vector<Posted> posted() const;
  int answer = platform::IDOK;

 private:
  mutable std::mutex lock_;
  std::vector<std::string> boxes_, captions_, logs_;
  std::vector<unsigned> flags_;
  std::vector<Posted> posted_;
  platform::MessageService* previous_;
};

// Guards a step that could freeze the calling thread: a frozen thread
// cannot report its own failure, so past the bound the test program ends
// with a failure naming `what` instead of holding up the run.
class Watchdog {
 public:
  Watchdog(std::chrono::seconds bound, std::string what);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool done_ = false;
  std::string what_;
  std::thread thread_;  // last: it uses the members above
};

std::vector<uint8_t> read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);

// Runs a shell command; returns its exit status and fills out with stdout.
int run(const std::string& command, std::string* out = nullptr);
// True when the program is on PATH.
bool have_tool(const std::string& name);
// Skips the test (GTEST_SKIP) from the caller when a tool is missing.
#define ORV_REQUIRE_TOOL(name) \
  do { if (!::testsupport::have_tool(name)) GTEST_SKIP() << name << " not installed"; } while (0)

// Iterations for mutation tests: ORV_FUZZ_ITERS when set, else def.
int fuzz_iterations(int def);
// One random mutation (flip, overwrite, insert, delete, truncate) of bytes.
std::vector<uint8_t> mutate(const std::vector<uint8_t>& bytes, std::mt19937& rng);

// Copies a file a person would look at (a picture, a movie) into the folder
// ORV_TEST_ARTEFACTS names, under a stable name; does nothing when unset.
void keep_artefact(const std::filesystem::path& file, const std::string& stable_name);
void keep_artefact_bytes(const std::vector<uint8_t>& bytes, const std::string& stable_name);

// Runs `check` in a child process that sees `folder` through a mount of its
// own, in a private mount namespace (made directly with the right to, else
// inside a user namespace), so even root meets a read-only or a full file
// system there. The result: 1 when check returned true, 0 when it returned
// false or the child died, -1 when no such mount can be made on this system
// (the caller skips). The check runs in a forked copy of the test: it reports
// through its result and stderr, not through gtest assertions.
//   in_read_only_folder: the folder as it is, read-only.
//   in_small_folder: an empty tmpfs of `bytes` bytes over the folder.
int in_read_only_folder(const std::filesystem::path& folder, const std::function<bool()>& check);
int in_small_folder(const std::filesystem::path& folder, size_t bytes, const std::function<bool()>& check);

// The source tree (data/ and tools/ live there).
std::filesystem::path source_dir();

}  // namespace testsupport
