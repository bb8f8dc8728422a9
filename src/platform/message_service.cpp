/*
 * Routes message boxes, notices, posts and log lines to whichever service an atomic pointer holds
 * at that moment, starting with a fallback that writes to stderr. The pointer is never null,
 * because installing null stores the fallback's address instead, so callers dereference it without
 * a check. Services are not owned here: whoever replaces one must keep the old object alive until
 * calls already running in it have returned.
 */
#include "platform/message_service.h"

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

class DefaultService final : public MessageService {
 public:
  int message_box(const std::string& text, unsigned flags) override {
    std::fprintf(stderr, "[message] %s\n", text.c_str());
    // The low four bits hold the button set; icon bits are masked off, so MB_YESNO |
    // MB_ICONQUESTION (0x24) still answers IDYES.
    switch (flags & 0xF) {
      case MB_YESNO:
      case MB_YESNOCANCEL:
        return IDYES;
      case MB_RETRYCANCEL:
        return IDCANCEL;
      default:
        return IDOK;
    }
  }
  void log_line(const std::string& text) override { std::fprintf(stderr, "[log] %s\n", text.c_str()); }
  bool post_message(WindowHandle, uint32_t, uintptr_t, intptr_t) override { return false; }
};

DefaultService g_default;
std::atomic<MessageService*> g_service{&g_default};
std::atomic<LogSink> g_log_sink{nullptr};

}  // namespace

MessageService* set_message_service(MessageService* service) {
  return g_service.exchange(service ? service : &g_default);
}

MessageService& message_service() { return *g_service.load(); }

int show_message(std::string_view text, unsigned flags) {
  return message_service().message_box(std::string(text), flags);
}

int show_message_captioned(std::string_view caption, std::string_view text, unsigned flags) {
  return message_service().message_box_captioned(std::string(caption), std::string(text), flags);
}

void show_notice(std::string_view text, unsigned flags) {
  // an answer other than OK needs someone waiting for it
  if ((flags & 0xF) != MB_OK) {
    message_service().message_box(std::string(text), flags);
    return;
  }
  message_service().notice(std::string(text), flags);
}

LogSink set_log_sink(LogSink sink) { return g_log_sink.exchange(sink); }

void log_line(std::string_view text) {
  // One load serves both test and call, so a sink removed in between cannot turn into a null call.
  if (LogSink sink = g_log_sink.load()) sink(text);
  message_service().log_line(std::string(text));
}

bool post_message(WindowHandle target, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  return message_service().post_message(target, msg, wparam, lparam);
}

}  // namespace platform
