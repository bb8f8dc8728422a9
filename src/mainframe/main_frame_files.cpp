// Project windows and the file commands: New, Open, Save, Save As, Close,
// the recent files, dropped files, the file a second instance hands over,
// the question when a modified project closes, and the project's
// Properties.
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QUrl>

#include <cstdio>
#include <filesystem>

#include "app/special_folder.h"
#include "app/translation.h"
#include "editor/ui/editor_pointers.h"
#include "editor/ui/zor_view.h"
#include "editor/zor_project.h"
#include "items/timeline_object.h"
#include "mainframe/bk_color_dlg.h"
#include "mainframe/main_frame.h"
#include "mainframe/mdi_zor_child.h"
#include "mainframe/my_status_bar.h"
#include "mainframe/new_project_sheet.h"
#include "mainframe/project_files.h"
#include "mainframe/save_as_dlg.h"
#include "mainframe/tray_notify_icon.h"
#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "platform/message_service.h"
#include "platform/profile.h"
#include "res/commands.h"

namespace fs = std::filesystem;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The file filter of the Open dialog, kept in the form the language files
// know, turned into the dialog's own.
QString OpenDialogFilter() {
  const QString mfc = Q(TranslateText("Orvanto files (*.mvq)|*.mvq|All Files (*.*)|*.*||"));
  const QStringList parts = mfc.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    // "*.*" means every file here too.
    name.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    filters << name;
  }
  return filters.join(QStringLiteral(";;"));
}

}  // namespace

void CMainFrame::RegisterFileHandlers() {
  RegisterHandler(cmd::kNew, &CMainFrame::OnFileNew);
  RegisterHandler(cmd::kOpen, &CMainFrame::OnFileOpen);
  RegisterHandler(cmd::kSave, &CMainFrame::OnFileSave);
  RegisterHandler(cmd::kSaveAs, &CMainFrame::OnFileSaveAs);
  RegisterHandler(cmd::kClose, &CMainFrame::OnFileClose);
  RegisterHandler(cmd::kProperties, &CMainFrame::OnEditProperties);
  RegisterRangeHandler(cmd::kFirstRecent, cmd::kLastRecent, [this](int id) {
    const size_t n = static_cast<size_t>(id - cmd::kFirstRecent);
    if (n < recent_.entries().size()) OpenProjectFile(std::string(recent_.entries()[n]));
  });
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    // Null when the program lost the focus: the current window stays.
    OnSubWindowActivated(w ? w : mdi_->currentSubWindow());
    ShowFrameTitle();
  });
}

// --- project windows

CMDIZorChild* CMainFrame::ChildOfView(const ViewCommands* view) const {
  if (!view) return nullptr;
  for (ProjectWindow* w : project_windows_)
    if (auto* child = dynamic_cast<CMDIZorChild*>(w); child && child->ZorView() == view) return child;
  return nullptr;
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window) {
  CMDIZorChild* next = dynamic_cast<CMDIZorChild*>(window);
  if (next && std::find(project_windows_.begin(), project_windows_.end(), next) == project_windows_.end())
    next = nullptr;
  if (next == activated_child_) return;
  if (activated_child_) activated_child_->OnMDIActivate(false);
  activated_child_ = next;
  if (next) next->OnMDIActivate(true);
  UpdateCommands();
}

void CMainFrame::ProjectWindowClosing(CMDIZorChild* window) {
  if (activated_child_ == window) {
    window->OnMDIActivate(false);
    activated_child_ = nullptr;
  }
  if (g_active_view == window->ZorView()) {
    g_active_view = nullptr;
    current_movie_ = nullptr;
  }
  if (window->Tab()) status_bar_->RemoveTab(window->Tab());
  window->SetTab(nullptr);
  if (std::find(project_windows_.begin(), project_windows_.end(), window) != project_windows_.end())
    RemoveProjectWindow(window);
  if (project_windows_.empty()) ForgetLastProject();
}

void CMainFrame::ForgetLastProject() {
  // Nothing open: no project's name in the title, none on the timeline.
  SetFrameTitle({});
  saved_title.clear();
  if (g_object_tree) g_object_tree->MovieChanged();
  if (timeline_)
    for (QWidget* w : timeline_->findChildren<QWidget*>()) w->update();
}

void CMainFrame::ProjectWindowDestroyed(CMDIZorChild* window) {
  if (activated_child_ == window) activated_child_ = nullptr;
  if (window->Tab()) status_bar_->RemoveTab(window->Tab());
  window->SetTab(nullptr);
  if (std::find(project_windows_.begin(), project_windows_.end(), window) != project_windows_.end())
    RemoveProjectWindow(window);
  if (current_movie_ && !ChildOfView(g_active_view)) current_movie_ = nullptr;
}

void CMainFrame::DestroyProjectWindows() {
  if (!mdi_) return;
  // The windows go without asking and without activating one another.
  disconnect(mdi_, nullptr, this, nullptr);
  std::vector<CMDIZorChild*> children;
  for (QMdiSubWindow* w : mdi_->subWindowList())
    if (auto* child = dynamic_cast<CMDIZorChild*>(w)) {
      child->ForgetFrame();
      children.push_back(child);
    }
  project_windows_.clear();
  activated_child_ = nullptr;
  g_active_view = nullptr;
  current_movie_ = nullptr;
  for (CMDIZorChild* child : children) delete child;
}

// --- opening

void CMainFrame::OpenProjectFile(const std::string& path) {
  platform::log_line("Open \"" + path + "\"");
  // Already open: the same file, however it is named.
  for (ProjectWindow* w : project_windows_) {
    auto* child = dynamic_cast<CMDIZorChild*>(w);
    const vistrel* movie = child ? child->ZorView()->GetMovie() : nullptr;
    if (!movie) continue;
    if (SameFile(path, movie->project_path())) {
      mdi_->setActiveSubWindow(child);
      return;
    }
  }
  project_folder = movie_folder_of(path);
  project_name = fs::path(path).stem().string();
  if (OpenProjectWindow(path, false)) {
    AddRecentFile(path);
    recorder_state = 104;
  } else {
    project_name.clear();
    project_folder.clear();
    ShowMessage(TranslateText("Open file error!"));
  }
  UpdateCommands();
}

int CMainFrame::OpenProjectWindow(const std::string& path, bool fresh_recording) {
  auto movie = std::make_unique<vistrel>();
  const int result = movie->load(path);
  if (!result) return 0;
  movie->unsaved_recording = fresh_recording ? 1 : 0;
  if (fresh_recording && presentation_recording == 1 && profile_.get_int("config", "ppt_hidemouse", 1) == 1)
    movie->track.show_pointer = 0;
  vistrel* shown = movie.get();

  auto* child = new CMDIZorChild(this);
  child->setWindowIcon(windowIcon());
  mdi_->addSubWindow(child);
  AddProjectWindow(child);
  child->SetTab(status_bar_->AddTab(Q(shown->name), [this, child] { mdi_->setActiveSubWindow(child); }));
  child->ZorView()->AttachProject(std::move(movie));
  if (child->ZorView()->GetMovie()) {
    child->SetStoredTitle(Q(project_name));
    child->setWindowTitle(Q(project_name));
  }
  // Shown maximised it becomes the active window: its view and movie are
  // then the ones commands work on.
  child->showMaximized();
  mdi_->setActiveSubWindow(child);
  OnSubWindowActivated(child);
  if (child->ZorView()->GetMovie()) {
    // The maximised window adds its project's name to the frame's own title;
    // a "[name]" left from the recording would show it twice.
    SetFrameTitle({});
    saved_title.clear();
    g_active_view = child->ZorView();
    current_movie_ = shown;
    if (g_time_strip) g_time_strip->SetPlayheadTime(child->ZorView()->GetCurrentTime());
    RebuildWindowMenu();
    SyncModeBars();
  }
  return result;
}

// --- commands

void CMainFrame::OnFileNew() {
  CNewProjectSheet sheet(profile_, this, CNewProjectSheet::kProjectPage, this);
  const int result = sheet.DoModal();
  // The capture pages hide the window while a window or area is picked; the
  // end of the wizard brings it back, but a recording armed by Finish takes
  // it straight from hidden to its recording state: shown first, it would
  // still be on its way to the screen when asked to go, and the window
  // manager could leave it standing over what is recorded.
  // Modes 2 to 4 (window, area, full screen) have something to record.
  const bool arms = result == CNewProjectSheet::kIdWizFinish && sheet.record.capture_mode >= 2 &&
                    sheet.record.capture_mode <= 4;
  if (!arms) show();
  if (result != CNewProjectSheet::kIdWizFinish) return;
  project_name = sheet.record.project_name;
  project_folder = sheet.record.project_folder;
  capture_mode = sheet.record.capture_mode;
  capture_window = sheet.record.capture_window;
  capture_rect = sheet.record.capture_rect;
  hotkeys_armed = 1;
  started_by_hotkey = 0;
  std::error_code ec;
  fs::create_directories(project_folder, ec);
  SetFrameTitle(project_name);
  if (!arms) {
    SyncRecordHotKeys();  // nothing to record: the finish page's grab goes
    return;
  }
  // Armed: the start key begins the recording.
  recorder_state = 101;
  SyncRecordHotKeys();
  char armed[160];
  std::snprintf(armed, sizeof armed, "Recorder armed: mode %d, window %lX, rectangle [%d,%d] - [%d,%d]", capture_mode,
                static_cast<unsigned long>(capture_window), capture_rect.left, capture_rect.top, capture_rect.right,
                capture_rect.bottom);
  platform::log_line(armed);
  HideForRecording();
}

void CMainFrame::OnFileOpen() {
  const std::string start =
      profile_.get_string("application", "default_project_dir", GetSpecialFolder(kCsidlPersonal, false).string());
  std::string chosen;
  if (open_file_chooser_) {
    chosen = open_file_chooser_(start);
  } else {
    chosen = QFileDialog::getOpenFileName(this, QString(), Q(start), OpenDialogFilter()).toStdString();
  }
  if (chosen.empty()) return;
  profile_.write_string("application", "default_project_dir", RememberedOpenFolder(chosen));
  OpenProjectFile(chosen);
}

void CMainFrame::OnFileSave() { SaveActiveProject(); }

bool CMainFrame::SaveActiveProject() {
  CMDIZorChild* child = ChildOfView(g_active_view);
  if (!child || !g_active_view->IsModified()) return false;
  return SaveProjectOf(child);
}

bool CMainFrame::SaveProjectOf(CMDIZorChild* window) {
  ZorProject& project = window->Project();
  vistrel* movie = project.movie();
  if (!movie) return false;
  project.ClearUndo();
  const bool fresh = movie->unsaved_recording != 0;
  // A failed save has said why; the project stays modified.
  if (!movie->save()) return false;
  if (fresh) AddRecentFile(movie->project_path().string());
  window->ZorView()->SetModified(0);
  return true;
}

void CMainFrame::OnFileSaveAs() {
  CMDIZorChild* child = ChildOfView(g_active_view);
  if (!child || !current_movie_) return;
  CSaveAsDlg dlg(profile_, this);
  if (dlg.DoModal() == platform::IDOK) SaveProjectAs(child, dlg.FolderText().toStdString());
  if (current_movie_) AddRecentFile(current_movie_->project_path().string());
}

bool CMainFrame::SaveProjectAs(CMDIZorChild* window, const std::string& folder_text) {
  ZorProject& project = window->Project();
  vistrel* movie = project.movie();
  if (!movie || folder_text.empty()) return false;
  std::string folder = folder_text;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string name = fs::path(folder).filename().string();
  if (name.empty()) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);

  const std::string old_folder = movie->folder, old_name = movie->name, old_extension = movie->extension;
  // The files the last edits replaced still belong to the project left
  // behind: this save must not delete them.
  std::list<std::string> replaced, discarded;
  replaced.swap(movie->objects.files_to_delete_on_save());
  discarded.swap(movie->objects.files_to_delete_on_discard());
  movie->folder = folder;
  movie->name = name;
  movie->extension.clear();
  project.ClearUndo();
  if (!movie->save()) {
    movie->folder = old_folder;
    movie->name = old_name;
    movie->extension = old_extension;
    movie->objects.files_to_delete_on_save().swap(replaced);
    movie->objects.files_to_delete_on_discard().swap(discarded);
    return false;
  }
  CopySoundFiles(*movie, old_folder, false);
  for (ProjectWindow* w : project_windows_)
    if (auto* child = dynamic_cast<CMDIZorChild*>(w); child && child->ZorView()->GetMovie() == movie) {
      child->SetStoredTitle(Q(name));
      child->setWindowTitle(Q(name));
      if (child->Tab()) status_bar_->TabStrip()->SetTabLabel(child->Tab(), Q(name));
    }
  ShowFrameTitle();
  window->ZorView()->SetModified(0);
  RebuildWindowMenu();
  return true;
}

void CMainFrame::OnFileClose() {
  ProjectWindow* w = ActiveProjectWindow();
  if (w && w->View() && w->View() == g_active_view) w->SubWindow()->close();
}

bool CMainFrame::QueryCloseProjectWindow(CMDIZorChild* window) {
  ZorProject& project = window->Project();
  vistrel* movie = project.movie();
  // A narration made for this project ends into it first, so the question
  // below covers it too.
  if (movie && narration_running && narration_path_.parent_path() == std::filesystem::path(movie->folder))
    EndNarration(window);
  if (!movie || !project.IsModified()) return true;
  QString title = window->StoredTitle();
  if (title.endsWith(QLatin1Char('*'))) title.chop(1);
  // No on a recording never saved deletes it with its folder: the question
  // says so, where the usual words would read as "not now".
  const std::string question =
      movie->unsaved_recording
          ? FormatTranslated("Save the new recording \"%s\" before closing?\nNo deletes the recording and its "
                             "folder %s.",
                             movie->name.c_str(), movie->folder.c_str())
          : FormatTranslated("Save changes to Orvanto document \"%s\" before closing?", title.toStdString().c_str());
  switch (ShowMessage(question, platform::MB_YESNOCANCEL | platform::MB_ICONWARNING)) {
    case platform::IDYES:
      if (!SaveProjectOf(window)) {
        // Not saved: closing now would lose the changes.
        close_answer = 2;
        return false;
      }
      AddRecentFile(movie->project_path().string());
      return true;
    case platform::IDNO:
      if (movie->unsaved_recording) DiscardRecording(*movie);
      else movie->objects.delete_discard_files();
      return true;
    default:
      close_answer = 2;
      return false;
  }
}

void CMainFrame::OnEditProperties() {
  ViewCommands* view = g_active_view;
  if (!view || !current_movie_) return;
  if (timeline_object* selected = view->GetSelectedObject()) {
    // Cancel leaves the object, and the movie, as they were.
    if (selected->edit_properties(handle_)) view->SetModified(1);
  } else if (g_object_tree && g_object_tree->IsMouseRowSelected()) {
    // The Mouse row stands for the recorded pointer: its pictures and sounds.
    OpenMouseSheet();
  } else {
    CBKColorDlg dlg(current_movie_, this);
    dlg.speed = current_movie_->play_speed;
    if (dlg.DoModal() == platform::IDOK) {
      current_movie_->play_speed = dlg.speed;
      SetActiveViewModified(1);
    }
  }
  if (g_active_view) g_active_view->Repaint();
}

// --- a request to end

std::filesystem::path CMainFrame::UnsavedProjectsFolder() { return platform::user_data_folder() / "unsaved"; }

std::vector<std::string> CMainFrame::KeepUnsavedProjects() {
  std::vector<std::string> kept;
  for (ProjectWindow* w : std::vector<ProjectWindow*>(project_windows_)) {
    auto* child = dynamic_cast<CMDIZorChild*>(w);
    vistrel* movie = child ? child->ZorView()->GetMovie() : nullptr;
    if (!movie || !child->Project().IsModified()) continue;
    // A folder of its own per copy, never over an earlier one.
    const fs::path base = UnsavedProjectsFolder();
    std::string name = movie->name.empty() ? std::string("project") : movie->name;
    fs::path folder = base / name;
    for (int n = 2; fs::exists(folder); ++n) folder = base / (name + "-" + std::to_string(n));
    const std::string from = movie->project_path().string();
    if (!SaveProjectAs(child, folder.string())) {
      platform::log_line("The unsaved changes of \"" + from + "\" could not be kept in " + folder.string());
      continue;
    }
    const std::string path = movie->project_path().string();
    AddRecentFile(path);
    kept.push_back(path);
    const std::string line = "The unsaved changes of \"" + from + "\" are kept in \"" + path + "\"";
    platform::log_line(line);
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  return kept;
}

// --- files dropped on the window

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e) {
  const QList<QUrl> urls = e->mimeData()->urls();
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  e->acceptProposedAction();
  // Only the first file; the active view takes a picture as an image to
  // place, anything else is opened as a project.
  const std::string path = urls.front().toLocalFile().toStdString();
  if (g_active_view && g_active_view->InsertDroppedImage(path)) return;
  OpenProjectFile(path);
}
