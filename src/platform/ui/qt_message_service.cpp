#include "platform/ui/qt_message_service.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QThread>

#include <atomic>

#include "platform/profile.h"
#include "res/private_messages.h"

// The private message numbers are the events' types: they must lie in Qt's
// range for the program's own events, below the numbers QEvent hands out
// from QEvent::MaxUser down.
static_assert(QEvent::User <= kFirstPrivateMessage && kLastPrivateMessage < QEvent::MaxUser);

namespace platform {
namespace {

std::mutex g_targets_lock;
std::set<QObject*> g_targets;
std::atomic<bool> g_quiet{false};  // see QtMessageService::answer_quietly

// The answer of a box nobody is asked: its Cancel, No or OK.
int quiet_answer(unsigned flags) {
  switch (flags & 0xF) {
    case MB_YESNO: return IDNO;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    default: return IDOK;
  }
}

int show_box(const std::string& caption, const std::string& text, unsigned flags) {
  if (g_quiet) {
    log_line("Not shown, the program ends: " + text);
    return quiet_answer(flags);
  }
  // The log keeps what the user was asked or told.
  log_line("Message box: " + text);
  // A box brought to the foreground belongs to no window: it must be seen
  // even when the program's windows are not.
  QMessageBox box((flags & MB_SETFOREGROUND) ? nullptr : QApplication::activeWindow());
  if (flags & MB_SETFOREGROUND) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (flags & 0xF0) {
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    default: box.setIcon(QMessageBox::Warning); break;
  }
  switch (flags & 0xF) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_RETRYCANCEL: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  const int answer = box.exec();
  // closed because the program was asked to end
  if (g_quiet) return quiet_answer(flags);
  switch (answer) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Retry: return IDRETRY;
    default: return IDOK;
  }
}

}  // namespace

QtMessageService::QtMessageService() : previous_(set_message_service(this)), context_(std::make_unique<QObject>()) {}

QtMessageService::~QtMessageService() {
  set_message_service(previous_ == this ? nullptr : previous_);
  // Nothing is lost without a word: what was never shown goes to the
  // service before this one (the log).
  std::lock_guard g(notices_lock_);
  for (const Notice& n : notices_) previous_->message_box_captioned(n.caption, n.text, n.flags);
  notices_.clear();
}

void QtMessageService::set_caption(std::function<std::string()> caption) {
  std::lock_guard g(caption_lock_);
  caption_ = std::move(caption);
}

std::string QtMessageService::caption() const {
  std::lock_guard g(caption_lock_);
  return caption_ ? caption_() : product_name();
}

int QtMessageService::message_box(const std::string& text, unsigned flags) {
  return message_box_captioned(caption(), text, flags);
}

int QtMessageService::message_box_captioned(const std::string& caption, const std::string& text, unsigned flags) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return previous_->message_box_captioned(caption, text, flags);
  if (QThread::currentThread() == app->thread()) return show_box(caption, text, flags);
  int result = IDCANCEL;
  QMetaObject::invokeMethod(app, [&] { result = show_box(caption, text, flags); }, Qt::BlockingQueuedConnection);
  return result;
}

void QtMessageService::notice(const std::string& text, unsigned flags) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    previous_->message_box_captioned(caption(), text, flags);
    return;
  }
  {
    std::lock_guard g(notices_lock_);
    notices_.push_back({caption(), text, flags});
  }
  if (QThread::currentThread() == app->thread())
    show_notices();
  else
    QMetaObject::invokeMethod(context_.get(), [this] { show_notices(); }, Qt::QueuedConnection);
}

void QtMessageService::show_notices() {
  // A notice handed over while one shows waits for it to be closed: the
  // loop below takes it next.
  if (showing_notices_) return;
  showing_notices_ = true;
  for (;;) {
    Notice next;
    {
      std::lock_guard g(notices_lock_);
      if (notices_.empty()) break;
      next = std::move(notices_.front());
      notices_.pop_front();
    }
    show_box(next.caption, next.text, next.flags);
  }
  showing_notices_ = false;
}

void QtMessageService::answer_quietly() {
  g_quiet = true;
  // Boxes and dialogs already up are closed: one shown before the message
  // loop runs (a file named on the command line that cannot be opened)
  // would otherwise keep the program waiting for an answer.
  for (int i = 0; i < 64; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    if (QApplication::activeModalWidget() == modal) modal->hide();
  }
}

void QtMessageService::show_waiting_notices() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) show_notices();
}

void QtMessageService::log_line(const std::string& text) { previous_->log_line(text); }

bool QtMessageService::post_message(WindowHandle target, uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  std::lock_guard g(g_targets_lock);
  auto* object = reinterpret_cast<QObject*>(target);
  if (!g_targets.count(object)) return false;
  QCoreApplication::postEvent(object, new PrivateMessageEvent(msg, wparam, lparam));
  return true;
}

WindowHandle QtMessageService::register_target(QObject* target) {
  std::lock_guard g(g_targets_lock);
  g_targets.insert(target);
  return reinterpret_cast<WindowHandle>(target);
}

void QtMessageService::unregister_target(QObject* target) {
  {
    std::lock_guard g(g_targets_lock);
    g_targets.erase(target);
  }
  QCoreApplication::removePostedEvents(target);
}

}  // namespace platform
