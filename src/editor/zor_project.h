#pragma once
// One open project: the movie and the editing state kept with it (modified
// flag, view mode, zoom, play-head time, mouse mode, display switches). The
// project window owns it and the editing view shows it, so its logic runs
// and is tested without a widget. No Qt.
#include <cstdint>
#include <list>
#include <memory>
#include <optional>

#include "editor/frame_composer.h"
#include "editor/object_edit.h"

class rect_item;
class vistrel;
struct track_point;

class ZorProject {
 public:
  ZorProject();
  // Clears the undo list before the movie goes: its records release
  // objects into the movie's store.
  ~ZorProject();
  ZorProject(const ZorProject&) = delete;
  ZorProject& operator=(const ZorProject&) = delete;

  // Takes the movie and starts its editing state afresh: not modified, time
  // 0, zoom 100, normal mode, idle mouse, the mouse-track marks as the
  // movie's track has them. A movie held before is deleted. Returns 1; 0 for
  // a null movie, or for a capture area outside 0..9000 pixels either way
  // (that movie stays held but cannot be shown).
  // A movie whose frames are still being checked after loading is shown at
  // once with its opening picture, from the frames already checked; the
  // rest of the screen is built by FinishOpening, or by the first change of
  // the play-head, once the check lets go of the frames.
  int AttachProject(std::unique_ptr<vistrel> movie);
  // Only the opening picture is shown yet (no frame is in force).
  bool OpeningPending() const { return opening_; }
  // Builds the whole screen at the play-head, waiting for the frame check
  // to end; nothing when the opening is not pending.
  void FinishOpening();
  // Hands the movie back without deleting it and forgets the state.
  std::unique_ptr<vistrel> DetachProject();
  vistrel* movie() const { return movie_.get(); }
  // A movie is held and its capture area can be shown.
  bool IsProjectReady() const { return movie_ && ready_; }

  // Returns the previous value.
  int SetModified(int value);
  int IsModified() const { return modified_; }

  int view_mode() const { return view_mode_; }  // 0 normal, 1 loading screen, 2 crop
  // Each mode shows only the objects of its own scene, so a change lets go
  // of the selected objects of another scene (ObjectEditor::SceneChanged).
  void SetViewMode(int mode);
  int zoom() const { return zoom_; }
  // 1..999 percent, and only while the canvas so scaled stays within 9000
  // pixels each way; false (nothing changed) otherwise.
  bool SetZoom(int percent);
  // Play-head time from the movie start.
  uint32_t current_time_ms() const { return current_time_ms_; }
  // Moves the play-head: the recorded screen, the frame and the mouse
  // event in force follow.
  void SetCurrentTime(uint32_t ms);
  // The recorded screen at the play-head (capture size); not ready while
  // no movie is shown.
  const FrameComposer& screen() const { return screen_; }
  // The frame record and the mouse event in force at the play-head; null
  // when the movie has none.
  const rect_item* current_frame() const { return screen_.record(current_frame_); }
  int current_frame_index() const { return current_frame_; }
  // Found afresh at each call, so an edited track never leaves it dangling.
  const track_point* current_event() const;
  // After the movie's frames changed: the coverage is built again and the
  // screen composed at the play-head.
  void RebuildScreen();
  // The same, only when the frames changed since the coverage was built;
  // nothing while the opening is pending (the opening picture stands).
  void RefreshScreen();
  // Movie end - movie start (0 without a movie).
  uint32_t duration_ms() const;
  // Where the navigation commands move the play-head (ms from the movie
  // start). A time selection (either order) bounds Beginning and End.
  struct TimeSelection {
    bool has = false;
    uint32_t a = 0, b = 0;
  };
  uint32_t BeginningTarget(const TimeSelection& sel) const;
  // Nothing (nullopt) unless the movie has a frame and a mouse event.
  std::optional<uint32_t> EndTarget(const TimeSelection& sel) const;
  // The next (or previous) frame or mouse event, whichever is nearer; the
  // movie's end (or start) when there is none.
  uint32_t StepTarget(bool forward) const;
  // Replaces the movie by its crop to the editor's crop rectangle, shown
  // from its start and marked modified; the movie's flags, unsaved-recording
  // mark and file extension carry over. False, with the movie as it was,
  // when the crop yields no movie.
  bool ApplyCrop();
  int mouse_mode() const { return mouse_mode_; }
  void SetMouseMode(int mode) { mouse_mode_ = mode; }
  // The mouse-track marks (drawn while the track's pointer is shown).
  bool show_mouse_track() const { return show_mouse_track_; }
  // The View menu's switch: the track's stored show_pointer flag follows,
  // and the marks with it. True when the project became modified by it
  // (it was not before).
  bool SetShowMouseTrack(bool show);
  // The mouse row's lock: the track's stored locked flag; the same answer.
  bool SetMouseTrackLocked(bool lock);
  bool show_view_rect() const { return show_view_rect_; }
  void SetShowViewRect(bool show) { show_view_rect_ = show; }

  // The selection, the mouse machine, undo and the clipboard format.
  ObjectEditor& edit() { return edit_; }
  const ObjectEditor& edit() const { return edit_; }
  // After saving, merging, splitting or resizing, and on detaching.
  void ClearUndo() { edit_.ClearUndo(); }

 private:
  // First, so it is destroyed last: the selection and the undo records
  // that join later release their objects into its store.
  std::unique_ptr<vistrel> movie_;
  bool ready_ = false;
  bool opening_ = false;
  int modified_ = 0;
  int view_mode_ = 0;
  int zoom_ = 100;
  uint32_t current_time_ms_ = 0;
  int mouse_mode_ = 0;
  bool show_mouse_track_ = false;
  bool show_view_rect_ = false;
  FrameComposer screen_;
  int current_frame_ = -1;
  // After the movie, so it goes first and releases its objects into the
  // movie's store.
  ObjectEditor edit_{*this};
};
