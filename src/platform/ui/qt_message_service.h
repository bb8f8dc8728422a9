#pragma once
// The message service of the running program: boxes are shown by the
// user-interface thread (a worker waits for the answer, except for a
// notice), posted messages become events of the program's own numbers on
// the target's thread.
#include <QEvent>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/message_service.h"

namespace platform {

// A posted private message, delivered as an event whose type is the
// message number.
class PrivateMessageEvent : public QEvent {
 public:
  PrivateMessageEvent(uint32_t msg, uintptr_t wparam, intptr_t lparam)
      : QEvent(static_cast<QEvent::Type>(msg)), wparam_(wparam), lparam_(lparam) {}
  uint32_t message() const { return static_cast<uint32_t>(type()); }
  uintptr_t wparam() const { return wparam_; }
  intptr_t lparam() const { return lparam_; }

 private:
  uintptr_t wparam_;
  intptr_t lparam_;
};

class QtMessageService final : public MessageService {
 public:
  // Installs itself; the previous service keeps receiving log lines.
  QtMessageService();
  ~QtMessageService() override;

  int message_box(const std::string& text, unsigned flags) override;
  int message_box_captioned(const std::string& caption, const std::string& text, unsigned flags) override;
  // Queued for the user-interface thread, which shows the notices one
  // after the other; on that thread itself it is shown at once (after the
  // notices before it), unless a notice is showing already.
  void notice(const std::string& text, unsigned flags) override;
  void log_line(const std::string& text) override;
  bool post_message(WindowHandle target, uint32_t msg, uintptr_t wparam, intptr_t lparam) override;

  // A window that may receive posted messages; it unregisters before it dies.
  // The handle of a registered object is its address.
  static WindowHandle register_target(QObject* target);
  static void unregister_target(QObject* target);

  // After the program was asked to end (log-out, kill), nobody may be there
  // to answer: boxes already up are closed, later ones are not shown. Each
  // is logged and answered as by its Cancel, No or OK button.
  void answer_quietly();
  // The caption of the program's boxes (the product name until the program
  // gives its translated title); any thread may ask for it.
  void set_caption(std::function<std::string()> caption);

  // Shows the notices still waiting. The program calls it when its windows
  // are gone and its message loop has ended, so that what a worker said on
  // the way out (where a recording went) is still seen.
  void show_waiting_notices();

 private:
  struct Notice {
    std::string caption, text;
    unsigned flags;
  };
  void show_notices();

  MessageService* previous_;
  // Receives the queued calls; with it, calls still queued when the
  // service goes are dropped.
  std::unique_ptr<QObject> context_;
  std::mutex notices_lock_;
  mutable std::mutex caption_lock_;
  std::function<std::string()> caption_;
  std::string caption() const;
  std::deque<Notice> notices_;
  bool showing_notices_ = false;  // user-interface thread only
};

}  // namespace platform
