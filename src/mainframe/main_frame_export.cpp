// The export commands: "Export SWF", "Export GIF" and "Export AVI". Each
// shows its options dialog, runs the export behind "Building movie" (the
// user may cancel; the file under the target name is replaced only when
// the new one is complete), and after a finished export shows the result:
// the preview page of an SWF or GIF in a window of the project area, an
// AVI in the desktop's player.
#include <QMdiArea>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <ctime>
#include <filesystem>

#include "app/translation.h"
#include "editor/ui/editor_pointers.h"
#include "export/avi_export.h"
#include "export/export_options.h"
#include "export/gif_export.h"
#include "export/swf_export.h"
#include "export/ui/build_progress_dlg.h"
#include "export/ui/swf2exe.h"
#include "mainframe/main_frame.h"
#include "mainframe/mdi_flash_child.h"
#include "mainframe/my_status_bar.h"
#include "mainframe/preview_pages.h"
#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "platform/message_service.h"
#include "platform/profile.h"
#include "res/commands.h"

namespace fs = std::filesystem;

namespace {

// The default output: the project's own folder and name.
std::string DefaultOutput(const vistrel& movie, const char* extension) {
  return (fs::path(movie.folder) / (movie.name + extension)).string();
}

}  // namespace

void CMainFrame::RegisterExportHandlers() {
  RegisterHandler(cmd::kExportSwf, &CMainFrame::OnExportSwf);
  RegisterHandler(cmd::kExportGif, &CMainFrame::OnExportGif);
  RegisterHandler(cmd::kExportAvi, &CMainFrame::OnExportAvi);
  RegisterHandler(cmd::kSwfToExe, &CMainFrame::OnSwfToExe);
  // A preview that is left for another window stops playing.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    if (auto* preview = dynamic_cast<CMDIFlashChild*>(preview_window_.data()); preview && w && w != preview)
      preview->StopIfPlaying();
    // The preview's tab is selected while it is the active window.
    if (w && w == preview_window_.data() && preview_tab_) status_bar_->ActivateTab(preview_tab_);
  });
}

QMdiSubWindow* CMainFrame::PreviewWindow() const { return preview_window_.data(); }

bool CMainFrame::RunExportWorker(const std::function<int(ProgressSink&)>& job) {
  std::atomic<int> result{0};
  int answer = platform::IDCANCEL;
  {
    BuildProgressDlg progress(this);
    progress.SetTextFormat(TranslateText("Generating frame (%d/%d)").c_str());
    progress.SetWorker([&result, &job](ProgressSink& sink) { result = job(sink); });
    answer = progress.DoModal();
  }  // the worker has left when the dialog is gone
  // A cancel that came as the movie was being put in place is too late: the
  // new file is there, so it counts as made.
  if (answer != platform::IDOK && result != 1) {
    last_export_ = ExportResult::kCancelled;
    statusBar()->showMessage(QString::fromStdString(TranslateText("The export was cancelled.")), 10000);
    return false;
  }
  // A failed export has said why in its own message.
  last_export_ = result == 1 ? ExportResult::kDone : ExportResult::kFailed;
  return result == 1;
}

void CMainFrame::OnExportSwf() {
  vistrel* movie = current_movie_;
  if (!movie) return;
  ExportSwfDlgData data;
  data.path = DefaultOutput(*movie, ".swf");
  data.smooth = static_cast<int>(movie->swf_smooth_track);
  data.bar_top = static_cast<int>(movie->swf_bar_top);
  data.low_sound = movie->swf_low_sound;
  data.auto_stop = profile_.get_int("config", "swf_auto", 0);
  last_export_ = ExportResult::kNone;
  if (dialogs_->RunExportSwfDlg(data, movie) != platform::IDOK) return;
  movie->swf_low_sound = data.low_sound;
  profile_.write_int("config", "swf_auto", data.auto_stop);
  movie->swf_smooth_track = static_cast<uint32_t>(data.smooth);
  movie->swf_bar_top = static_cast<uint32_t>(data.bar_top);
  movie->swf_compress = static_cast<uint32_t>(data.compress);
  const int level = data.graphics_quality == 1 ? 1 : 3;
  const fs::path output = data.path;
  const bool auto_stop = data.auto_stop != 0;
  const int compressor = data.compressor;
  const bool done = RunExportWorker([movie, output, level, compressor, auto_stop](ProgressSink& sink) {
    return ExportProjectAsSwf(*movie, output, level, &sink, compressor, auto_stop);
  });
  if (done) ShowExportPreview(data.path, data.graphics_quality, true);
}

void CMainFrame::OnExportGif() {
  vistrel* movie = current_movie_;
  if (!movie) return;
  ExportGifDlgData data;
  data.path = DefaultOutput(*movie, ".gif");
  last_export_ = ExportResult::kNone;
  if (dialogs_->RunExportGifDlg(data) != platform::IDOK) return;
  const fs::path output = data.path;
  const int pointer = data.pointer;
  const bool done = RunExportWorker(
      [movie, output, pointer](ProgressSink& sink) { return ExportProjectAsGif(*movie, output, &sink, pointer); });
  if (done) ShowExportPreview(data.path, kGifPageQuality, false);
}

void CMainFrame::OnExportAvi() {
  vistrel* movie = current_movie_;
  if (!movie) return;
  ExportAviDlgData data;
  data.path = DefaultOutput(*movie, ".avi");
  last_export_ = ExportResult::kNone;
  if (dialogs_->RunExportAviDlg(data) != platform::IDOK) return;
  AviExportSettings settings;
  settings.path = data.path;
  settings.project = movie;
  settings.quality = std::clamp(data.quality, 0, 100);
  settings.compressor_type = data.compressor.type;
  settings.compressor_handler = data.compressor.handler;
  settings.largest_width = data.compressor.largest_width;
  settings.largest_height = data.compressor.largest_height;
  settings.width_multiple_of_4 = data.compressor.width_multiple_of_4;
  settings.height_multiple_of_4 = data.compressor.height_multiple_of_4;
  settings.pointer = data.pointer != 0 ? 1 : 0;
  settings.sound = data.sound != 0 ? 1 : 0;
  const bool done = RunExportWorker([settings](ProgressSink& sink) mutable {
    // The export reads its own copy: it holds the movie's locks for as long
    // as it runs, and the view must keep painting (and Cancel keep working)
    // meanwhile.
    std::unique_ptr<vistrel> copy = settings.project->clone();
    if (!copy) return 0;
    settings.project = copy.get();
    settings.sink = &sink;
    return ExportAviFile(settings) ? 1 : 0;
  });
  // Only a finished movie goes to the desktop's player.
  if (done) OpenInBrowser(fs::absolute(data.path).string());
}

std::string CMainFrame::WritePreviewPage(const std::string& output_file, const std::string& page_path,
                                         const std::string& template_name, int quality) {
  const vistrel* movie = current_movie_;
  if (!movie) return {};
  const fs::path app = platform::GetAppFolder();
  const PageKind kind = fs::path(template_name).extension() == ".js" ? PageKind::kScript : PageKind::kHtml;
  const std::string page =
      MakePreviewPage(app / template_name, FillPreviewMap(*movie, output_file, quality, std::time(nullptr)), kind);
  if (page.empty()) {
    platform::log_line("No preview page: \"" + template_name + "\" is missing or empty");
    return {};
  }
  // Beside the movie, never over a file of the author's own.
  switch (WritePreviewFile(page_path, page)) {
    case PageWrite::kAuthorsFile:
      platform::log_line("Preview page not written, a file of that name is there: " + page_path);
      break;
    case PageWrite::kFailed: platform::log_line("Preview page could not be written: " + page_path); break;
    default: break;
  }
  return page;
}

std::string CMainFrame::WriteGifPreviewPage(const std::string& gif_path, const std::string& page_path) {
  return WritePreviewPage(gif_path, page_path, "preview_gif.htm", kGifPageQuality);
}

void CMainFrame::ShowExportPreview(const std::string& output_text, int quality, bool swf) {
  if (!current_movie_) return;
  const fs::path output = fs::absolute(output_text);
  PreviewShow show{output.string(), {}, {}};
  if (swf) {
    show.html = WritePreviewPage(show.movie, PreviewPagePath(output).string(), "preview_swf.htm", quality);
    show.script = WritePreviewPage(show.movie, PreviewScriptPath(output).string(), "preview_swf.js", quality);
    CopyPlayerBeside(output, platform::GetAppFolder() / "player");
  } else {
    show.html = WriteGifPreviewPage(show.movie, PreviewPagePath(output).string());
  }
  if (!show.html.empty()) OpenPreviewPage(show);
}

void CMainFrame::OpenPreviewPage(const PreviewShow& show) {
  if (preview_shower_) {
    preview_shower_(show);
    return;
  }
  if (preview_window_) preview_window_->close();
  auto* child = new CMDIFlashChild;
  mdi_->addSubWindow(child);
  const fs::path movie = show.movie;
  CMDIFlashChild::Page page{movie, QByteArray::fromStdString(show.html), QByteArray::fromStdString(show.script),
                            platform::GetAppFolder() / "player"};
  if (!child->Open(page)) {
    delete child;
    platform::show_message(TranslateText("The preview could not be shown."), platform::MB_OK | platform::MB_ICONWARNING);
    return;
  }
  if (const vistrel* m = current_movie_) {
    const int width = m->canvas_rect.right - m->canvas_rect.left, height = m->canvas_rect.bottom - m->canvas_rect.top;
    child->resize(QSize(std::max(width, 160), std::max(height, 120)) + QSize(60, 160));
  }
  child->show();
  preview_window_ = child;
  // Like a project window, the preview has its tab and its Window entry
  // for as long as it is open.
  preview_tab_ = status_bar_->AddTab(child->windowTitle(), [this] {
    if (preview_window_) mdi_->setActiveSubWindow(preview_window_.data());
  });
  connect(child, &QObject::destroyed, this, [this, tab = preview_tab_] {
    if (destroyed_) return;
    if (status_bar_) status_bar_->RemoveTab(tab);
    if (preview_tab_ == tab) preview_tab_ = nullptr;
    // Once the window is gone for good (the pointer to it is cleared).
    QTimer::singleShot(0, this, [this] { RebuildWindowMenu(); });
  });
  RebuildWindowMenu();
}

// "Convert swf to exe...": any SWF file, with or without a project open.
void CMainFrame::OnSwfToExe() {
  CSwf2exe dlg(profile_, this);
  dlg.DoModal();
}
