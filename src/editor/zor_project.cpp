#include "editor/zor_project.h"

#include <algorithm>
#include <cmath>

#include "export/project_crop.h"
#include "movie/mouse_track.h"
#include "movie/vistrel.h"

namespace {

constexpr int kMaxPagePixels = 9000;

// A side of a rectangle from a project file at the zoom (no overflow).
double ScaledLength(int32_t from, int32_t to, int percent) {
  return std::trunc(double(int64_t(to) - int64_t(from)) * percent * 0.01);
}

}  // namespace

ZorProject::ZorProject() = default;

ZorProject::~ZorProject() {
  edit_.Reset();
  screen_.Clear();
  // movie_ goes last, with the members.
}

int ZorProject::AttachProject(std::unique_ptr<vistrel> movie) {
  if (!movie) return 0;
  DetachProject();
  movie_ = std::move(movie);
  modified_ = 0;
  view_mode_ = 0;
  zoom_ = 100;
  current_time_ms_ = 0;
  mouse_mode_ = 0;
  show_mouse_track_ = movie_->track.show_pointer != 0;
  const int64_t w = int64_t(movie_->capture_rect.right) - movie_->capture_rect.left;
  const int64_t h = int64_t(movie_->capture_rect.bottom) - movie_->capture_rect.top;
  // An empty area, or one whose picture cannot be had, is as out of range.
  ready_ = w > 0 && w <= kMaxPagePixels && h > 0 && h <= kMaxPagePixels;
  if (ready_) {
    // Only the frames the check let go of are read here; the check still
    // holds the list, so nothing else of it is touched before it ends.
    movie_->read_first_frames(1, [this](const FrameList& frames, size_t readable) {
      if (readable < frames.size()) opening_ = screen_.ShowOpening(*movie_, frames, readable);
    });
    if (opening_) {
      current_frame_ = -1;
      return 1;
    }
  }
  RebuildScreen();
  if (!screen_.ready()) ready_ = false;
  return ready_ ? 1 : 0;
}

void ZorProject::FinishOpening() {
  if (!opening_) return;
  RebuildScreen();
  if (!screen_.ready()) ready_ = false;
}

std::unique_ptr<vistrel> ZorProject::DetachProject() {
  edit_.Reset();
  ready_ = false;
  opening_ = false;
  screen_.Clear();
  current_frame_ = -1;
  return std::move(movie_);
}

void ZorProject::RebuildScreen() {
  opening_ = false;
  screen_.Clear();
  // Waits here for a running frame check to let go of the frames.
  if (movie_ && ready_) screen_.Build(*movie_);
  SetCurrentTime(current_time_ms_);
}

void ZorProject::RefreshScreen() {
  if (movie_ && ready_ && !opening_ && screen_.Stale()) RebuildScreen();
}

void ZorProject::SetCurrentTime(uint32_t ms) {
  if (!movie_) return;
  if (opening_) {
    current_time_ms_ = ms;
    RebuildScreen();
    return;
  }
  // Frames switched off, moved or cut since: the coverage is out of date.
  if (ready_ && screen_.Stale()) screen_.Build(*movie_);
  current_time_ms_ = ms;
  current_frame_ = screen_.ComposeAt(ms);
}

const track_point* ZorProject::current_event() const {
  if (!movie_) return nullptr;
  ConstTrackLock track(&movie_->track.record);
  const auto at = track_point_at(track->points, movie_->start_ms + current_time_ms_);
  return at == track->points.end() ? nullptr : &*at;
}

int ZorProject::SetModified(int value) {
  const int previous = modified_;
  modified_ = value;
  return previous;
}

void ZorProject::SetViewMode(int mode) {
  if (mode == view_mode_) return;
  view_mode_ = mode;
  edit_.SceneChanged();
}

bool ZorProject::SetZoom(int percent) {
  if (percent < 1 || percent > 999 || !movie_) return false;
  const double w = ScaledLength(movie_->canvas_rect.left, movie_->canvas_rect.right, percent);
  const double h = ScaledLength(movie_->canvas_rect.top, movie_->canvas_rect.bottom, percent);
  if (w < 0 || w > kMaxPagePixels || h < 0 || h > kMaxPagePixels) return false;
  zoom_ = percent;
  return true;
}

bool ZorProject::SetShowMouseTrack(bool show) {
  if (!movie_) return false;
  show_mouse_track_ = show;
  if ((movie_->track.show_pointer != 0) == show) return false;
  movie_->track.show_pointer = show ? 1 : 0;
  return SetModified(1) == 0;
}

bool ZorProject::SetMouseTrackLocked(bool lock) {
  if (!movie_ || (movie_->track.locked != 0) == lock) return false;
  movie_->track.locked = lock ? 1 : 0;
  return SetModified(1) == 0;
}

uint32_t ZorProject::duration_ms() const {
  return movie_ && movie_->end_ms > movie_->start_ms ? movie_->end_ms - movie_->start_ms : 0;
}

uint32_t ZorProject::BeginningTarget(const TimeSelection& sel) const {
  return sel.has ? std::min(sel.a, sel.b) : 0;
}

std::optional<uint32_t> ZorProject::EndTarget(const TimeSelection& sel) const {
  if (!movie_) return std::nullopt;
  {
    ConstFrameLock lists(&movie_->frame_lists);
    if (lists->frames.empty()) return std::nullopt;
  }
  {
    ConstTrackLock track(&movie_->track.record);
    if (track->points.empty()) return std::nullopt;
  }
  if (sel.has) return std::max(sel.a, sel.b);
  return duration_ms();
}

uint32_t ZorProject::StepTarget(bool forward) const {
  if (!movie_) return 0;
  const uint32_t start = movie_->start_ms;
  const uint32_t now = start + current_time_ms_;
  std::optional<uint32_t> frame, event;
  {
    ConstFrameLock lists(&movie_->frame_lists);
    if (forward) {
      for (const auto& r : lists->frames)
        if (r->time_ms > now) { frame = r->time_ms; break; }
    } else {
      for (auto it = lists->frames.rbegin(); it != lists->frames.rend(); ++it)
        if ((*it)->time_ms < now) { frame = (*it)->time_ms; break; }
    }
  }
  {
    ConstTrackLock track(&movie_->track.record);
    if (forward) {
      for (const track_point& p : track->points)
        if (p.time_ms > now) { event = p.time_ms; break; }
    } else {
      for (auto it = track->points.rbegin(); it != track->points.rend(); ++it)
        if (it->time_ms < now) { event = it->time_ms; break; }
    }
  }
  uint32_t target;
  if (frame && event) target = forward ? std::min(*frame, *event) : std::max(*frame, *event);
  else if (frame) target = *frame;
  else if (event) target = *event;
  else target = forward ? movie_->end_ms : start;
  // Times before the movie's start (a frame kept from before a cut) clamp to 0.
  return target > start ? target - start : 0;
}

bool ZorProject::ApplyCrop() {
  if (!movie_) return false;
  const platform::Rect r = edit_.crop_rect();
  std::unique_ptr<vistrel> cropped = CropProjectToRect(r.left, r.top, r.right, r.bottom, movie_.get());
  if (!cropped) return false;
  // What the clone does not copy, but saving needs: the pointer's shadow,
  // the mark that the recording was never saved and the file's extension.
  cropped->flags = movie_->flags;
  cropped->unsaved_recording = movie_->unsaved_recording;
  cropped->extension = movie_->extension;
  const bool show_track = show_mouse_track_;
  AttachProject(std::move(cropped));
  show_mouse_track_ = show_track;
  SetModified(1);
  return true;
}
