#pragma once
// When each command is enabled, ticked or marked: one rule per command id,
// evaluated over the conditions that the frame gathers once per update pass
// (when a menu opens, on a short timer for the tool bars, after a command).
// Plain C++: no window is needed to state or test a rule.
#include <cstdint>

struct CommandConditions {
  // The letters of the rules.
  bool P = false;  // the frame has a current movie
  bool V = false;  // an active editing view exists
  bool A = false;  // the active view has a movie attached
  bool N = false;  // the active view is in normal mode (view mode 0)
  bool R = false;  // the active view's preview is not playing
  bool Y = false;  // the view is ready to play (movie and back buffer)
  bool T = false;  // the timeline's time ruler strip exists
  bool O = false;  // the object tree exists
  bool S = false;  // the view has a selected object
  bool M = false;  // the view's multi-selection is not empty
  bool D = false;  // no narration is being recorded
  int recorder_state = 100;
  // Other tests the rules make.
  int zoom = 100;
  int mouse_mode = 0;
  bool view_modified = false;
  bool can_undo = false;
  bool can_paste = false;
  bool time_range = false;          // the time ruler has a time-range selection
  int multi_sound_objects = 0;      // sound objects (type 17) in the multi-selection
  bool selected_is_group = false;   // the single selected object is a group (type 21)
  bool project_child_active = false;  // the active MDI child is a project window
  int project_windows = 0;          // entries of the frame's project-window list
  int active_window_entry = -1;     // the window entry (id - 2500) holding the active view
  bool at_end = false, at_beginning = false;
  bool event_at_playhead = false;
  bool movie_has_stop_flags = false;
  bool movie_has_loading_screen = false;
  int control_bar_kind = 0;
  bool standard_bar_visible = false, edit_bar_visible = false, timeline_visible = false,
       status_bar_visible = false;
  bool show_mouse_track = false, show_view_rect = false, object_tips_on = false;
  bool main_window_visible = true;
  int language_entry = 0;           // the checked Language item (id - 4900)
};

struct CommandState {
  bool enabled = true;
  bool checked = false;
  bool radio = false;  // the check is a radio mark (zoom levels)
  bool operator==(const CommandState&) const = default;
};

// The state of a command under the conditions. Ids without a rule are
// always enabled and never checked.
CommandState EvaluateCommand(int id, const CommandConditions& c);

// True when the id has a rule of its own (the rest are "always").
bool HasCommandRule(int id);
