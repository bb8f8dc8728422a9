#pragma once
// How core code (any thread) reaches the user: message boxes, log lines and
// the program's private window messages. The user interface installs a
// service that shows boxes on its own thread and turns posted messages into
// events; tests install one that records what was asked.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Message-box flags and results, with the values of the system they stand for.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_SETFOREGROUND = 0x10000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };

// A window that receives posted messages: the main frame, a progress dialog.
using WindowHandle = uintptr_t;

class MessageService {
 public:
  virtual ~MessageService() = default;
  // Shows a box and waits for the answer; callable from any thread.
  virtual int message_box(const std::string& text, unsigned flags) = 0;
  // The same with a caption of its own instead of the product name.
  virtual int message_box_captioned(const std::string& caption, const std::string& text, unsigned flags) {
    (void)caption;
    return message_box(text, flags);
  }
  // An OK-only box nobody waits for: callable from any thread, it returns
  // without waiting for the user. Workers that a user-interface thread may
  // be joining use it, since a box that waits for that thread could never
  // be shown. Notices keep their order. Services without a thread of their
  // own for boxes show it as a box.
  virtual void notice(const std::string& text, unsigned flags) { message_box(text, flags); }
  // One line for the message log; callable from any thread.
  virtual void log_line(const std::string& text) = 0;
  // Posts a private message to a window; never waits. False when the window
  // is gone.
  virtual bool post_message(WindowHandle target, uint32_t msg, uintptr_t wparam, intptr_t lparam) = 0;
};

// Installs the service (the previous one is returned); null restores the
// default, which logs to stderr, answers every box with its default button
// (Cancel for Retry/Cancel, so that nothing retries for ever) and drops
// posted messages.
MessageService* set_message_service(MessageService* service);
MessageService& message_service();

// A receiver of every log line besides the service: the program installs
// its message log here, so platform code never depends on the program's.
// Null removes it; the previous one is returned. Thread-safe.
using LogSink = void (*)(std::string_view line);
LogSink set_log_sink(LogSink sink);

// Shorthands used by core code.
int show_message(std::string_view text, unsigned flags = MB_OK | MB_ICONWARNING);
int show_message_captioned(std::string_view caption, std::string_view text, unsigned flags);
// A box with other buttons than OK is asked as with show_message.
void show_notice(std::string_view text, unsigned flags = MB_OK | MB_ICONWARNING);
void log_line(std::string_view text);
bool post_message(WindowHandle target, uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0);

}  // namespace platform
