// Command routing, the private messages, the message box, the message
// window, the browser and the help commands.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QUrl>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "editor/ui/editor_pointers.h"
#include "mainframe/command_table.h"
#include "mainframe/frame_algorithms.h"
#include "mainframe/main_frame.h"
#include "mainframe/mdi_zor_child.h"
#include "mainframe/project_window.h"
#include "mainframe/tray_notify_icon.h"
#include "movie/vistrel.h"
#include "platform/profile.h"
#include "platform/ui/qt_message_service.h"
#include "recorder/hook_input.h"
#include "res/commands.h"
#include "res/private_messages.h"

namespace {

// The maker's pages; a language file may give others (http, https and
// mailto only).
constexpr const char* kHelpAddress = "https://orvanto.example/help/";
constexpr const char* kTrainingAddress = "https://orvanto.example/training/";
constexpr const char* kServicesAddress = "https://orvanto.example/services/";

bool PreviewKeepsPlaying(int id) {
  switch (id) {
    case cmd::kPlay:
    case cmd::kPause:
    case cmd::kBeginning:
    case cmd::kEnd:
    case cmd::kStepForward:
    case cmd::kStepBackward: return true;
  }
  return false;
}

}  // namespace

void CMainFrame::RegisterRoutingHandlers() {
  RegisterHandler(cmd::kHelp, &CMainFrame::OnHelp);
  RegisterHandler(cmd::kTraining, &CMainFrame::OnTraining);
  RegisterHandler(cmd::kServices, &CMainFrame::OnServices);
  RegisterHandler(cmd::kTranslate, &CMainFrame::OnTranslate);
  RegisterHandler(cmd::kAbout, &CMainFrame::OnAbout);
  RegisterHandler(cmd::kExit, &CMainFrame::OnExit);
  RegisterHandler(cmd::kNoEffect, &CMainFrame::OnNoEffect);
  for (int id : cmd::kNoEffectIds) RegisterHandler(id, &CMainFrame::OnNoEffect);
}

void CMainFrame::RegisterRangeHandler(int first, int last, RangeHandler handler) {
  range_handlers_.push_back({first, last, std::move(handler)});
}

void CMainFrame::StopPreviewUnlessExempt(int id) {
  if (!g_active_view || PreviewKeepsPlaying(id)) return;
  try {
    if (g_active_view->IsPlaying()) g_active_view->StopPlayback();
  } catch (const std::exception& e) {
    platform::log_line(std::string("StopPlayback: ") + e.what());
  }
}

void CMainFrame::OnCommand(int id) {
  StopPreviewUnlessExempt(id);
  // The active project window sees the command first.
  if (ProjectWindow* child = ActiveProjectWindow(); child && child->OnCmdMsg(id)) {
    UpdateCommands();
    return;
  }
  if (auto h = handlers_.find(id); h != handlers_.end()) {
    (this->*h->second)();
  } else if (auto h2 = id_handlers_.find(id); h2 != id_handlers_.end()) {
    (this->*h2->second)(id);
  } else {
    OnRangeCommand(id);
  }
  if (!destroyed_) UpdateCommands();
}

void CMainFrame::OnRangeCommand(int id) {
  if (id >= cmd::kFirstWindow && id <= cmd::kLastWindow) {
    // Only windows that hold a view have entries, in list order.
    int n = id - cmd::kFirstWindow;
    for (ProjectWindow* w : project_windows_) {
      if (!w->View()) continue;
      if (n-- == 0) {
        mdi_->setActiveSubWindow(w->SubWindow());
        return;
      }
    }
    // The entry after the projects is the movie preview's.
    if (n == 0 && preview_window_) mdi_->setActiveSubWindow(preview_window_.data());
    return;
  }
  // As with single ids, a later registration replaces an earlier one.
  for (auto r = range_handlers_.rbegin(); r != range_handlers_.rend(); ++r)
    if (id >= r->first && id <= r->last) {
      r->handler(id);
      return;
    }
}

bool CMainFrame::event(QEvent* e) {
  const auto type = static_cast<uint32_t>(e->type());
  if (type >= kFirstPrivateMessage && type <= kLastPrivateMessage) {
    if (auto* m = dynamic_cast<platform::PrivateMessageEvent*>(e)) {
      OnPrivateMessage(m->message(), m->wparam(), m->lparam());
      return true;
    }
  }
  return QMainWindow::event(e);
}

bool CMainFrame::OnPrivateMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (auto h = message_handlers_.find(msg); h != message_handlers_.end()) {
    h->second(wparam, lparam);
    return true;
  }
  switch (msg) {
    case kMsgTray: return tray_ && tray_->OnTrayNotification(wparam, lparam);
    case kMsgHookMouse:
    case kMsgInput1:
    case kMsgHookKey:
    case kMsgInput4: OnInputMessage(msg, wparam, lparam); return true;
    case kMsgColourAlpha: OnColourAlpha(wparam, lparam); return true;
    // From a second instance, or (1960) from this one started hidden.
    case kMsgOpenFile: OnOpenHandedOverFile(); return true;
    case kMsgEndPresentation: OnEndPresentation(); return true;
    case kMsgBeginPresentation: OnBeginPresentation(); return true;
    case kMsgPlayState:
      // A narration lasts while its movie plays: where the movie stopped by
      // itself (its end, a stop flag, the end of the chosen time range) the
      // narration ends too, rather than running on over a still picture.
      if (narration_running && narration_child_ && !narration_child_->ZorView()->IsPlaying())
        EndNarration(narration_child_);
      // The menu's text too: a preview that ended by itself would leave
      // "Pause" on the Control menu while nothing plays.
      UpdatePlayButton();
      // The commands refused while the preview played are offered again.
      UpdateCommands();
      return true;
    default: return true;  // accepted, no effect (1956, 2014, and those not yet served)
  }
}

void CMainFrame::OnInputMessage(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (recorder_state == kRecorderPaused || !cursor_source_) return;
  InputEvent ev;
  if (input_event_from_message(msg, wparam, lparam, *cursor_source_, &ev)) recorder_->OnInputEvent(ev);
}

void CMainFrame::OnColourAlpha(uintptr_t wparam, intptr_t lparam) {
  if (!g_active_view) return;
  const int alpha = static_cast<int>(lparam);
  switch (static_cast<int>(wparam)) {
    case cmd::kLineColour: g_active_view->SetLineAlpha(alpha); break;
    case cmd::kFillColour: g_active_view->SetFillAlpha(alpha); break;
    case cmd::kTextColour: g_active_view->SetTextAlpha(alpha); break;
    default: return;
  }
  SyncColorButtons(g_active_view->GetSelectedObject());
}

void CMainFrame::OnOpenHandedOverFile() {
  const std::string path = profile_.get_string("application", "ddefilename");
  if (!path.empty()) OpenProjectFile(path);
}

int CMainFrame::ShowMessage(const std::string& text, unsigned flags) {
  return platform::message_service().message_box(text, MessageBoxFlags(flags));
}

void CMainFrame::ShowMessageDlg(const QString& text) {
  if (!message_dlg_) message_dlg_ = new CMSGDlg(this);
  message_dlg_->message->setText(text);
  message_dlg_->adjustSize();
  message_dlg_->move(geometry().center() - message_dlg_->rect().center());
  message_dlg_->show();
  message_dlg_->raise();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CMainFrame::CloseMessageDlg() {
  if (message_dlg_) {
    delete message_dlg_;
    message_dlg_ = nullptr;
  }
  raise();
  activateWindow();
}

void CMainFrame::SetUrlOpener(std::function<bool(const QUrl&)> opener) { url_opener_ = std::move(opener); }

bool CMainFrame::OpenInBrowser(const std::string& path_or_address) {
  // No shell and no command line: a local file becomes a file URL, an
  // address is opened only for the schemes a browser should see.
  QUrl url;
  const QString text = QString::fromStdString(path_or_address);
  if (!SafeBrowserAddress(path_or_address, "").empty()) url = QUrl(text, QUrl::StrictMode);
  else if (text.startsWith(QLatin1Char('/')))
    url = QUrl::fromLocalFile(text);
  if (!url.isValid()) return false;
  return url_opener_ ? url_opener_(url) : QDesktopServices::openUrl(url);
}

void CMainFrame::OnHelp() { OpenInBrowser(SafeBrowserAddress(TranslateText(kHelpAddress), kHelpAddress)); }

void CMainFrame::OnTraining() {
  OpenInBrowser(SafeBrowserAddress(TranslateText(kTrainingAddress), kTrainingAddress));
}

void CMainFrame::OnServices() {
  OpenInBrowser(SafeBrowserAddress(TranslateText(kServicesAddress), kServicesAddress));
}

void CMainFrame::OnTranslate() {
  if (!dialogs_->RunTranslateDlg()) return;
  SetTranslationLearningPaused(1);
  ShowFrameTitle();
  TranslateToolbar(menuBar());
  SetTranslationLearningPaused(0);
  menuBar()->update();
}

void CMainFrame::OnAbout() { dialogs_->RunAboutDlg(); }

void CMainFrame::OnExit() { close(); }
