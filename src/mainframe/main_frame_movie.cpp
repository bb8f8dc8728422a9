// The commands that change the whole movie of the active project: "Compress
// movie" and "Movie Size" (workers behind a progress dialog, on a copy that
// replaces the project only when the worker finished), "Split Movie" and
// "Merge Movie" (behind the wait window), the narration ("Dub") and the
// sample projects of the Help menu. After every change the view is given
// the movie again, so its caches, rows and ruler are rebuilt.
#include <QToolBar>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/translation.h"
#include "editor/ui/editor_pointers.h"
#include "editor/zor_project.h"
#include "export/movie_jobs.h"
#include "export/ui/build_progress_dlg.h"
#include "items/sound_object.h"
#include "mainframe/main_frame.h"
#include "mainframe/mdi_zor_child.h"
#include "mainframe/movie_commands.h"
#include "movie/vistrel.h"
#include "platform/app_folder.h"
#include "platform/message_service.h"
#include "platform/profile.h"
#include "recorder/audio_capture.h"
#include "recorder/capture_state.h"
#include "res/commands.h"
#include "res/private_messages.h"

namespace fs = std::filesystem;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

void CMainFrame::RegisterMovieHandlers() {
  RegisterHandler(cmd::kCompressMovie, &CMainFrame::OnCompressMovie);
  RegisterHandler(cmd::kMovieSize, &CMainFrame::OnMovieSize);
  RegisterHandler(cmd::kSplitMovie, &CMainFrame::OnSplitMovie);
  RegisterHandler(cmd::kMergeMovie, &CMainFrame::OnMergeMovie);
  RegisterHandler(cmd::kDub, &CMainFrame::OnDub);
  RegisterMessageHandler(kMsgCompressDone, [this](uintptr_t done, intptr_t) {
    OnCompressDone(done != 0 && current_movie_, compress_size_before_, compress_size_after_);
  });
  RegisterRangeHandler(cmd::kFirstSample, cmd::kLastSample, [this](int id) { OnSample(id); });
  RegisterRangeHandler(cmd::kFirstLanguage, cmd::kLastLanguage, [this](int id) { OnLanguage(id); });
}

// The movie is the active view's own: a command that replaced it (a crop)
// leaves nothing stale behind.
CMDIZorChild* CMainFrame::ActiveZorChild() const {
  CMDIZorChild* child = ChildOfView(g_active_view);
  return child && child->ZorView()->GetMovie() ? child : nullptr;
}

uint32_t CMainFrame::PlayheadTime() const {
  if (g_time_strip) return g_time_strip->GetPlayheadTime();
  CMDIZorChild* child = ActiveZorChild();
  return child ? child->ZorView()->GetCurrentTime() : 0;
}

void CMainFrame::ReattachMovie(CMDIZorChild* child, std::unique_ptr<vistrel> movie, bool modified) {
  CZorView* view = child->ZorView();
  view->AttachProject(std::move(movie));
  if (g_active_view == view) current_movie_ = view->GetMovie();
  if (g_object_tree) g_object_tree->Repaint();
  // A time range chosen on the old movie means nothing on the new one.
  if (g_time_strip) {
    g_time_strip->ClearTimeSelection();
    g_time_strip->SetPlayheadTime(0);
  }
  view->SetCurrentTime(0);
  if (modified) SetActiveViewModified(1);
  else view->SetModified(0);
}

int CMainFrame::RunMovieWorker(const std::string& caption, const std::string& format,
                               const std::function<void(ProgressSink&)>& job) {
  BuildProgressDlg progress(this);
  progress.SetCaption(TranslateText(caption));
  progress.SetTextFormat(TranslateText(format).c_str());
  progress.SetWorker(job);
  return progress.DoModal();  // the worker has left when the dialog is gone
}

void CMainFrame::OnCompressMovie() {
  CMDIZorChild* child = ActiveZorChild();
  vistrel* movie = child ? child->ZorView()->GetMovie() : nullptr;
  if (!child || !movie) return;
  CompressJob job;
  job.movie = movie;
  job.copy = movie->clone();
  if (!job.copy) {
    ShowMessage(TranslateText("Not enough memory to compress the movie."));
    return;
  }
  const int answer = RunMovieWorker("Compressing movie", "Compressing frame %d/%d", [&job](ProgressSink& sink) {
    job.sink = &sink;
    CompressThreadProc(job);
    job.sink = nullptr;
  });
  // Cancelled: the project was never touched and nothing is said.
  if (answer != platform::IDOK) return;
  const bool done = job.result == 1 && job.compressed;
  if (done) {
    child->Project().ClearUndo();
    std::unique_ptr<vistrel> old = child->ZorView()->DetachProject();
    TakeOverFromReplaced(*old, *job.compressed);
    old.reset();
    ReattachMovie(child, std::move(job.compressed), true);
  }
  compress_size_before_ = job.size_before;
  compress_size_after_ = job.size_after;
  OnPrivateMessage(kMsgCompressDone, done ? 1 : 0, 0);
}

void CMainFrame::OnCompressDone(bool done, uint64_t size_before, uint64_t size_after) {
  ShowMessage(CompressDoneText(done, size_before, size_after,
                               TranslateText("Movie size before compress: %.2fKB\nCurrent movie size: %.2fKB"),
                               TranslateText("Movie cannot be further compressed.\nCurrent movie size: %.2fKB")),
              platform::MB_OK | platform::MB_ICONINFORMATION);
}

void CMainFrame::OnMovieSize() {
  CMDIZorChild* child = ActiveZorChild();
  vistrel* movie = child ? child->ZorView()->GetMovie() : nullptr;
  if (!child || !movie) return;
  ScaleData data;
  if (dialogs_->RunScaleDlg(data, movie) != platform::IDOK) return;
  ResizeJob job;
  job.clone = movie->clone();
  if (!job.clone) {
    ShowMessage(TranslateText("Not enough memory to scale the movie."));
    return;
  }
  job.width = data.width;
  job.height = data.height;
  job.smooth = data.smooth;
  child->Project().ClearUndo();
  const int answer = RunMovieWorker("Scaling movie", "Scaling frame %d/%d", [&job](ProgressSink& sink) {
    job.sink = &sink;
    ResizeThreadProc(job);
    job.sink = nullptr;
  });
  if (answer == platform::IDOK && job.result == 1) {
    std::unique_ptr<vistrel> old = child->ZorView()->DetachProject();
    TakeOverFromReplaced(*old, *job.clone);
    old.reset();
    ReattachMovie(child, std::move(job.clone), true);
    return;
  }
  // Cancelled or refused: the old movie stays; the copy goes without the
  // cursor pictures it shares.
  DisownCursors(*job.clone);
  job.clone.reset();
}

void CMainFrame::OnSplitMovie() {
  CMDIZorChild* child = ActiveZorChild();
  if (!child) return;
  CZorView* view = child->ZorView();
  vistrel* movie = view->GetMovie();
  if (!movie) return;
  // The movie is cut at the play-head; at its very start or end there would
  // be nothing to cut off, which is said before anything is asked.
  const uint32_t at = PlayheadTime() + movie->start_ms;
  if (at <= movie->start_ms || at >= movie->end_ms) {
    ShowMessage(TranslateText("The movie is split at the play-head. Move the play-head between the start and the end "
                              "of the movie first."));
    return;
  }
  SplitData data;
  if (dialogs_->RunSplitDlg(data) != platform::IDOK) return;
  ShowMessageDlg(Q(TranslateText("Waiting for split...")));
  const bool was_modified = view->IsModified();
  DeleteMp3Companions(*movie);
  child->Project().ClearUndo();
  std::unique_ptr<vistrel> current = view->DetachProject();
  std::unique_ptr<vistrel> cut = current->split(at, data.which_part == 1);
  if (!cut) {
    CloseMessageDlg();
    ReattachMovie(child, std::move(current), was_modified);
    return;
  }
  if (data.disposal == 1) {
    const SplitTarget target = SplitSaveTarget(data.path);
    cut->folder = target.folder;
    cut->name = target.name;
    cut->extension.clear();
    std::error_code ec;
    fs::create_directories(target.folder, ec);
    // save() says why it could not write; the sounds then stay where they are.
    if (cut->save() && MoveSplitSounds(*cut, *current, current->folder) != 0)
      ShowMessage(TranslateText("Some sound files could not be copied into the new project's folder."));
  }
  cut->remove_all();
  cut.reset();
  ReattachMovie(child, std::move(current), true);
  CloseMessageDlg();
}

void CMainFrame::OnMergeMovie() {
  CMDIZorChild* child = ActiveZorChild();
  if (!child) return;
  MergeData data;
  if (dialogs_->RunMergeDlg(data) != platform::IDOK) return;
  auto chosen = std::make_unique<vistrel>();
  if (!chosen->load(data.file)) {
    ShowMessage(TranslateText("Open file error!"));
    return;
  }
  chosen->wait_frames_checked();
  CZorView* view = child->ZorView();
  ShowMessageDlg(Q(TranslateText("Waiting for merge...")));
  DeleteMp3Companions(*view->GetMovie());
  child->Project().ClearUndo();
  std::unique_ptr<vistrel> current = view->DetachProject();
  const int alignment = std::clamp(data.alignment, 0, 8);
  // The other project's sounds come into this project's folder first, under
  // names of their own where a file of the name is there already.
  const int failures = CopyMergedSounds(*chosen, current->folder);
  std::unique_ptr<vistrel> merged;
  if (data.insert_at == 1) {
    const uint32_t first_length = current->end_ms - current->start_ms;
    current->merge(*chosen, alignment);
    join_merged_sound_tracks(*current, first_length);
    chosen.reset();
    merged = std::move(current);
  } else {
    const uint32_t first_length = chosen->end_ms - chosen->start_ms;
    chosen->merge(*current, alignment);
    chosen->folder = current->folder;
    chosen->name = current->name;
    chosen->extension = current->extension;
    chosen->author = current->author;
    chosen->description = current->description;
    chosen->unsaved_recording = current->unsaved_recording;
    join_merged_sound_tracks(*chosen, first_length);
    current.reset();
    merged = std::move(chosen);
  }
  ReattachMovie(child, std::move(merged), true);
  CloseMessageDlg();
  if (failures) ShowMessage(TranslateText("Some sound files of the merged movie could not be copied."));
}

void CMainFrame::OnDub() {
  CMDIZorChild* child = ActiveZorChild();
  vistrel* movie = child ? child->ZorView()->GetMovie() : nullptr;
  if (!child || !movie) return;
  CZorView* view = child->ZorView();
  if (!narration_running) {
    narration_path_ = fs::path(movie->folder) / NarrationFileName(movie->folder, movie->name);
    narration_ = narration_factory_ ? narration_factory_() : std::make_unique<audio_capture_holder<audio_capture>>();
    const int started = narration_ && narration_->start(recording_format.source,
                                                        static_cast<uint16_t>(recording_format.channels),
                                                        static_cast<uint32_t>(recording_format.sample_rate),
                                                        static_cast<uint16_t>(recording_format.bits)) == 1;
    if (!started) {
      std::string why;
      if (auto* own = dynamic_cast<audio_capture_holder<audio_capture>*>(narration_.get()))
        why = own->capture.error_text();
      narration_.reset();
      ShowMessage(TranslateText("The narration cannot be recorded: the sound device did not start.") +
                  (why.empty() ? std::string() : "\n" + why));
      return;
    }
    narration_start_ = PlayheadTime() + movie->start_ms;
    narration_running = 1;
    narration_child_ = child;
    // The movie plays from the play-head while the speaker talks over it,
    // without its own sounds, so they do not end up in the recording.
    view->SetSoundPreview(false);
    view->TogglePlayback();
    view->SetSoundPreview(true);
    UpdatePlayButton();
    UpdateCommands();
    return;
  }
  EndNarration(child);
}

void CMainFrame::EndNarration(CMDIZorChild* child) {
  if (!narration_running) return;
  CZorView* view = child->ZorView();
  vistrel* movie = view->GetMovie();
  view->StopPlayback();
  UpdatePlayButton();
  narration_running = 0;
  narration_child_ = nullptr;
  if (!narration_) return;
  narration_->stop();
  const int saved = narration_->save(narration_path_);
  narration_.reset();
  if (!saved) {
    ShowMessage(TranslateText("The narration could not be saved:") + " " + narration_path_.string());
    return;
  }
  // Another project than the one narrated is active: the recording stays
  // where it was saved, beside the project it was made for.
  if (!movie || narration_path_.parent_path() != fs::path(movie->folder)) {
    ShowMessage(TranslateText("The narration was saved as") + " " + narration_path_.string());
    return;
  }
  auto* sound = new sound_object(narration_start_, narration_start_ + 1000);
  sound->scene = static_cast<uint32_t>(view->GetViewMode());
  sound->x1 = sound->y1 = 0;
  sound->wav_name = narration_path_.filename().string();
  timeline_object* added = child->Project().edit().AddObject(ObjectPtr(sound));
  if (added) child->Project().edit().SelectObject(added);
  view->SetModified(1);
  view->Repaint();
  if (g_object_tree) g_object_tree->Repaint();
}

void CMainFrame::OnSample(int id) {
  if (id < cmd::kFirstSample || id > cmd::kLastSample) return;
  OpenProjectFile((platform::GetAppFolder() / kSampleProjects[id - cmd::kFirstSample]).string());
}

void CMainFrame::OnLanguage(int id) {
  // Applied at the next start: the language file is read once.
  if (id == cmd::kFirstLanguage) {
    profile_.write_int("config", "lang", -1);
  } else {
    const size_t n = static_cast<size_t>(id - cmd::kFirstLanguage - 1);
    if (n >= languages_.size()) return;
    profile_.write_int("config", "lang", languages_[n].primary == 255 ? -1 : languages_[n].primary);
    profile_.write_int("config", "sub_lang", languages_[n].sub == 255 ? -1 : languages_[n].sub);
  }
  profile_.sync();
  ShowMessage(TranslateText("Please reset Orvanto to activate your setting."), platform::MB_OK);
}

void CMainFrame::DeleteSelectedTimeRange() {
  CMDIZorChild* child = ActiveZorChild();
  uint32_t a = 0, b = 0;
  if (!child || !g_time_strip || !g_time_strip->GetTimeSelection(a, b)) return;
  CZorView* view = child->ZorView();
  if (view->IsPlaying()) return;
  if (ShowMessage(TranslateText("Are you sure to delete this part of movie?"), platform::MB_YESNO) != platform::IDYES)
    return;
  child->Project().ClearUndo();
  std::unique_ptr<vistrel> movie = view->DetachProject();
  // A range dragged past the end covers no more than the movie: taking its
  // whole length off would cut what lies before the range too.
  const uint32_t length = movie->end_ms >= movie->start_ms ? movie->end_ms - movie->start_ms : 0;
  const uint32_t from = std::min({a, b, length}), to = std::min(std::max(a, b), length);
  // Whether a frame lies inside the range and one after it: the cut then
  // gives the first frame after it what changed over the range.
  std::vector<const rect_item*> at_range, after_range;
  {
    ConstFrameLock lists(&movie->frame_lists);
    const uint32_t first = movie->start_ms + from, last = movie->start_ms + to;
    for (const auto& f : lists->frames) {
      if (at_range.empty() && f->time_ms >= first && f->time_ms <= last) at_range.push_back(f.get());
      if (f->time_ms > last) {
        after_range.push_back(f.get());
        break;
      }
    }
  }
  movie->delete_time_range(from, to, at_range, after_range);
  ReattachMovie(child, std::move(movie), true);
  // The range went with the time it covered (the reattach cleared it); the
  // play-head stands where it began, which the shortened movie still has.
  if (g_time_strip) g_time_strip->SetPlayheadTime(from);
  view->SetCurrentTime(from);
}
