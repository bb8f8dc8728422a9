#include "app/message_log.h"

#include <cstdio>

#include "platform/app_folder.h"
#include "platform/message_service.h"
#include "platform/safe_file.h"

namespace {

// Cuts to at most max bytes without splitting a UTF-8 sequence.
size_t utf8_cut(std::string_view s, size_t max) {
  if (s.size() <= max) return s.size();
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

void MessageLog::add(std::string_view line) {
  std::string copy;
  if (line.size() > kMaxLineBytes) {
    // A cut line keeps its line end, so the next line does not join it.
    const bool ends_line = line.back() == '\n';
    copy.assign(line.substr(0, utf8_cut(line, kMaxLineBytes - (ends_line ? 1 : 0))));
    if (ends_line) copy += '\n';
  } else {
    copy.assign(line);
  }
  std::lock_guard g(lock_);
  if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin(), lines_.begin() + (lines_.size() - kMaxLines + 1));
  lines_.push_back(std::move(copy));
}

std::vector<std::string> MessageLog::lines() const {
  std::lock_guard g(lock_);
  return {lines_.rbegin(), lines_.rend()};
}

size_t MessageLog::count() const {
  std::lock_guard g(lock_);
  return lines_.size();
}

bool MessageLog::save(const std::filesystem::path& path) const {
  std::string text;
  {
    std::lock_guard g(lock_);
    for (const std::string& line : lines_) {
      for (size_t i = 0; i < line.size(); ++i) {
        // "\n" becomes CR LF; a CR LF already there stays as it is.
        if (line[i] == '\n' && (i == 0 || line[i - 1] != '\r')) text += '\r';
        text += line[i];
      }
    }
  }
  platform::SafeFileWriter out;
  if (!out.open(path)) return false;
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out.file()) != text.size()) return false;
  return out.commit();
}

void MessageLog::clear() {
  std::lock_guard g(lock_);
  lines_.clear();
}

MessageLog& message_log() {
  static MessageLog log;
  return log;
}

void LogMessageV(const char* format, va_list args) {
  char buffer[MessageLog::kMaxLineBytes + 1];
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
  va_end(copy);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buffer) {
    message_log().add(std::string_view(buffer, n));
    return;
  }
  // Too long for the buffer: format in full, and let add() cut it so the
  // line end survives.
  std::string full(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(full.data(), full.size(), format, args);
  full.pop_back();
  message_log().add(full);
}

void LogMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogMessageV(format, args);
  va_end(args);
}

int SaveMessageLog(const std::filesystem::path& path) { return message_log().save(path) ? 1 : 0; }

void FreeMessageLog() { message_log().clear(); }

std::filesystem::path MessageLogPath() { return platform::writable_data_file("orvanto.log"); }

void InstallMessageLogSink() {
  platform::set_log_sink([](std::string_view line) {
    if (!line.empty() && line.back() == '\n') {
      message_log().add(line);
    } else {
      std::string with_end(line);
      with_end += '\n';
      message_log().add(with_end);
    }
  });
}
