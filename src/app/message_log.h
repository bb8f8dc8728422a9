#pragma once
// The program's diagnostic log: the newest lines that any thread reported,
// kept in memory and written to "orvanto.log" when the program exits.
#include <cstdarg>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class MessageLog {
 public:
  static constexpr size_t kMaxLines = 511;
  // One formatted message holds at most this many bytes.
  static constexpr size_t kMaxLineBytes = 1023;

  // Inserts a line as the newest; the oldest drops out past kMaxLines.
  // Longer lines are cut (keeping their final line end). Thread-safe.
  void add(std::string_view line);
  // Newest first. Thread-safe.
  std::vector<std::string> lines() const;
  size_t count() const;
  // Writes every line, oldest first, as stored but with CR LF line ends.
  // False when the file cannot be written (the previous file then stays).
  // Thread-safe.
  bool save(const std::filesystem::path& path) const;
  void clear();

 private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;  // oldest first, so adding is cheap
};

// The program's one log.
MessageLog& message_log();

// printf-style; messages carry their own "\n".
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogMessageV(const char* format, va_list args);
// 1 when written, 0 when the file cannot be written.
int SaveMessageLog(const std::filesystem::path& path);
void FreeMessageLog();

// Where the exit sequence writes the log: "orvanto.log" in the program
// folder, or in the user's data folder when the program folder is read-only.
std::filesystem::path MessageLogPath();
// Makes the log the receiver of platform::log_line (lines get a "\n").
void InstallMessageLogSink();
