#pragma once
// The "Building movie" dialog: runs one worker job on its own thread while
// it is on screen, shows the job's progress, and closes when the job ends
// (IDOK) or when the user cancels (IDCANCEL).
#include <QDialog>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/message_service.h"
#include "platform/mutex_data_pair.h"
#include "platform/progress_sink.h"

class QLabel;
class QProgressBar;
class QPushButton;

class BuildProgressDlg : public QDialog, public ProgressSink {
  Q_OBJECT

 public:
  using Job = std::function<void(ProgressSink& sink)>;

  explicit BuildProgressDlg(QWidget* owner = nullptr);
  ~BuildProgressDlg() override;  // waits for the worker to leave its step

  // The worker; it starts when the dialog is on screen. Job done is posted
  // for it when the job returns, whatever the job did, so the dialog never
  // stays open after its worker ended.
  void SetWorker(Job job) { job_ = std::move(job); }
  // The caption to use instead of "Building movie"; empty keeps it.
  void SetCaption(const std::string& caption) { caption_ = caption; }
  platform::WindowHandle handle() const { return handle_; }
  // platform::IDOK when the job ended, platform::IDCANCEL when cancelled.
  int DoModal();

  // ProgressSink, called from the worker thread.
  void SetTitle(const std::string& text) override;
  void SetTextFormat(const char* format) override;
  void SetRange(int32_t total) override;
  void SetPos(int32_t position) override;
  void Complete() override;
  bool IsCancelled() const override { return cancelled_.load(); }

  // What the text line shows now (tests).
  QString progressText() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  void reject() override;

 private:
  void report(int32_t position);
  void refresh();

  Job job_;
  std::string caption_;
  std::thread worker_;
  bool started_ = false;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> refresh_pending_{false};
  platform::WindowHandle handle_ = 0;

  // Written by the worker, shown by the dialog's thread.
  struct Shown {
    std::string format;
    std::string text;
    int32_t total = 0, position = 0;
  };
  using ShownLock = platform::MutexDataPair<Shown>::Lock;
  platform::MutexDataPair<Shown> shown_;

  QLabel* first_line_;
  QLabel* progress_text_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};
