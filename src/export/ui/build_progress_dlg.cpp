#include "export/ui/build_progress_dlg.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/crash_handler.h"
#include "app/ui/translate_window.h"
#include "export/progress_format.h"
#include "platform/ui/qt_message_service.h"
#include "res/private_messages.h"

BuildProgressDlg::BuildProgressDlg(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Building movie");
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  first_line_ = new QLabel(this);
  progress_text_ = new QLabel(this);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  cancel_ = new QPushButton("&Cancel", this);
  auto* cancel = cancel_;
  connect(cancel, &QPushButton::clicked, this, &BuildProgressDlg::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(first_line_);
  layout->addWidget(progress_text_);
  layout->addWidget(bar_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  setMinimumWidth(360);
  TranslateWindow(this);
  handle_ = platform::QtMessageService::register_target(this);
}

BuildProgressDlg::~BuildProgressDlg() {
  cancelled_ = true;
  platform::QtMessageService::unregister_target(this);
  if (worker_.joinable()) worker_.join();
}

int BuildProgressDlg::DoModal() { return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL; }

void BuildProgressDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!caption_.empty()) setWindowTitle(QString::fromStdString(caption_));
  if (started_ || !job_) return;
  started_ = true;
  worker_ = std::thread([this] {
    InstallThreadCrashHandler();
    job_(*this);
    finished_ = true;
    // Posted directly: the dialog outlives its worker (its destructor joins).
    QCoreApplication::postEvent(this, new platform::PrivateMessageEvent(kMsgJobDone, 0, 0));
  });
}

bool BuildProgressDlg::event(QEvent* e) {
  switch (static_cast<uint32_t>(e->type())) {
    case kMsgProgressRefresh:
      refresh_pending_ = false;
      // After Cancel nothing the worker reported may show any more.
      if (!cancelled_) refresh();
      return true;
    case kMsgJobDone:
      if (cancelled_)
        done(QDialog::Rejected);
      else
        accept();
      return true;
    default:
      return QDialog::event(e);
  }
}

void BuildProgressDlg::reject() {
  // The worker sees the flag at its next step and reports nothing more.
  cancelled_ = true;
  // The dialog closes when the worker has left that step: the caller may
  // touch the movie again only then, and meanwhile the window keeps
  // answering instead of waiting in the destructor.
  if (started_ && !finished_) {
    cancel_->setEnabled(false);
    return;
  }
  QDialog::reject();
}

void BuildProgressDlg::SetTitle(const std::string& text) {
  if (cancelled_) return;
  QMetaObject::invokeMethod(this, [this, t = QString::fromStdString(text)] { setWindowTitle(t); },
                            Qt::QueuedConnection);
}

void BuildProgressDlg::SetTextFormat(const char* format) {
  ShownLock(&shown_)->format = format ? format : "";
}

void BuildProgressDlg::report(int32_t position) {
  if (cancelled_) return;
  {
    ShownLock shown(&shown_);
    shown->position = position;
    shown->text = FormatProgress(shown->format, position, shown->total);
  }
  // One refresh waits at a time: a fast worker would otherwise flood the
  // queue and hold back the user's Cancel behind its refreshes.
  if (!refresh_pending_.exchange(true))
    QCoreApplication::postEvent(this, new platform::PrivateMessageEvent(kMsgProgressRefresh, 0, 0));
}

void BuildProgressDlg::SetRange(int32_t total) {
  ShownLock(&shown_)->total = total;
  report(0);
}

void BuildProgressDlg::SetPos(int32_t position) { report(position); }

void BuildProgressDlg::Complete() {
  const int32_t total = ShownLock(&shown_)->total;
  report(total);
}

void BuildProgressDlg::refresh() {
  ShownLock shown(&shown_);
  bar_->setRange(0, std::max(shown->total, 0));
  bar_->setValue(std::clamp(shown->position, 0, std::max(shown->total, 0)));
  progress_text_->setText(QString::fromStdString(shown->text));
}

QString BuildProgressDlg::progressText() const { return progress_text_->text(); }
