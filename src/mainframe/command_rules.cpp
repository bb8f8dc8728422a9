/*
 * Works out the enabled, ticked and radio state of a command from its id and a set of conditions
 * that the caller has already gathered. EvaluateCommand starts from the default state and lets
 * Rule overwrite it; HasCommandRule runs the same Rule and keeps only its answer. Rule tries
 * single ids in a switch first and then three ranges of consecutive ids. Nothing is kept between
 * calls, so the same conditions give the same state.
 */
#include "mainframe/command_rules.h"

#include "res/commands.h"

using namespace cmd;

namespace {

// The braces fill CommandState in the order its fields are declared: enabled, checked, radio.
// Reordering the struct would change what these three helpers return without a compile error.
CommandState E(bool enabled) { return {enabled, false, false}; }
CommandState EK(bool enabled, bool checked) { return {enabled, checked, false}; }
CommandState ER(bool enabled, bool marked) { return {enabled, marked, true}; }

// The zoom levels of the radio items.
int ZoomOfItem(int id) {
  switch (id) {
    case kZoom25: return 25;
    case kZoom50: return 50;
    case kZoom75: return 75;
    case kZoom100: return 100;
    case kZoom200: return 200;
    case kZoom400: return 400;
  }
  // No zoom level is 0, so an id outside the six would not match a real zoom.
  return 0;
}

// Returns true when the id has a rule and then has written *out; on false *out is untouched, which
// is how the caller's defaults survive. The return value depends on the id alone, never on the
// conditions. `out` must not be null.
bool Rule(int id, const CommandConditions& c, CommandState* out) {
  const bool P = c.P, V = c.V, A = c.A, N = c.N, R = c.R, Y = c.Y, T = c.T, O = c.O, S = c.S, M = c.M, D = c.D;
  // The default recorder_state is 100, so the commands that test `open` stay disabled until the
  // caller fills in 104.
  const bool open = c.recorder_state == 104;
  switch (id) {
    // File
    case kSave: *out = E(V && open && P && c.view_modified && N); return true;
    case kSaveAs: *out = E(V && open && P && N); return true;
    case kClose: *out = E(c.project_child_active); return true;
    case kDocProperties: *out = E(V && P); return true;
    case kExportSwf: *out = E(V && open && P); return true;
    case kExportAvi: *out = E(open && P); return true;
    case kExportGif: *out = E(V && open && P); return true;
    // Edit
    case kUndo: *out = E(P && V && c.can_undo); return true;
    case kCut: *out = E(P && V && (S || M)); return true;
    case kCopy: *out = E(P && V); return true;
    case kPaste: *out = E(P && V && c.can_paste); return true;
    case kDelete: *out = E(P && V && T && (S || M || c.time_range)); return true;
    // Mixing needs at least two sound objects, hence more than 1.
    case kMixAudio: *out = E(V && A && c.multi_sound_objects > 1); return true;
    case kLayerUp:
    case kLayerDown:
    case kLayerTop:
    case kLayerBottom: *out = E(P && V && S); return true;
    case kGroup: *out = E(P && V && M); return true;
    // Needs one selected group and an empty multi-selection: with M set the command is off even if
    // the single selection is a group.
    case kUngroup: *out = E(P && V && !M && S && c.selected_is_group); return true;
    case kScreenShot: *out = E(P); return true;
    case kMoveToFrame: *out = E(P && V && (S || M)); return true;
    case kProperties: *out = E(P && V && O); return true;
    // View
    case kViewStandardBar: *out = EK(true, c.standard_bar_visible); return true;
    case kViewEditBar: *out = EK(true, c.edit_bar_visible); return true;
    case kViewTimeline: *out = EK(true, c.timeline_visible); return true;
    case kViewStatusBar: *out = EK(true, c.status_bar_visible); return true;
    // The tick follows the setting even while the item is greyed, as the two arguments are
    // independent.
    case kViewMouseTrack: *out = EK(V && A, c.show_mouse_track); return true;
    case kViewObjectTips: *out = EK(true, c.object_tips_on); return true;
    case kViewRectangle: *out = EK(V && A, c.show_view_rect); return true;
    // Insert and tools
    case kSelectTool: *out = EK(V && A, c.mouse_mode < 10); return true;
    case kNote: *out = EK(V && A && N, c.mouse_mode == 13); return true;
    case kButton: *out = EK(V && A && N, c.mouse_mode == 15); return true;
    case kLine: *out = EK(V && A, c.mouse_mode == 10); return true;
    case kRectangle: *out = EK(V && A, c.mouse_mode == 17); return true;
    case kEllipse: *out = EK(V && A, c.mouse_mode == 11); return true;
    case kText: *out = EK(V && A, c.mouse_mode == 12); return true;
    case kSound: *out = EK(V && A && N, c.mouse_mode == 16); return true;
    case kImages: *out = EK(V && A && N, c.mouse_mode == 14); return true;
    case kTextField: *out = EK(V && A && N, c.mouse_mode == 20); return true;
    // Shares mode 13 with kNote, so both are ticked together.
    case kColorfulNote: *out = EK(V && A && N, c.mouse_mode == 13); return true;
    case kControlBarTool: *out = EK(V && A && N, c.mouse_mode == 18); return true;
    // Control
    case kPlay: *out = E(V && D && Y && N); return true;
    // R means that the preview is not playing, so !R offers Pause only during playback.
    case kPause: *out = E(V && D && !R && Y); return true;
    case kBeginning:
    case kEnd: *out = E(V && D && R && Y && N); return true;
    case kStepForward: *out = E(V && D && R && Y && !c.at_end && N); return true;
    case kStepBackward: *out = E(V && D && R && Y && !c.at_beginning); return true;
    case kStepForwardKey:
    case kStepBackwardKey: *out = E(V && R && Y && N); return true;
    // While a narration is being recorded (D false) this stays enabled even if the preview plays;
    // otherwise the preview must be stopped.
    case kDub: *out = E(V && A && (!D || R)); return true;
    // Zoom
    case kZoomIn: *out = E(P && V && c.zoom != 400); return true;
    case kZoomOut: *out = E(P && V && c.zoom != 25); return true;
    case kZoom25:
    case kZoom50:
    case kZoom75:
    case kZoom100:
    case kZoom200:
    // With zoom 200 only kZoom200 is marked; a zoom that is none of the six levels marks nothing.
    case kZoom400: *out = ER(P && V, c.zoom == ZoomOfItem(id)); return true;
    // Colours and width
    case kLineColour:
    case kFillColour:
    case kTextColour:
    case kLineWidth: *out = E(P && V && S); return true;
    // Markers
    case kInsertStopFlag:
    case kDeleteFlag:
    case kRemoveAllFlags: *out = E(P); return true;
    case kInsertAction: *out = E(P && T && !c.event_at_playhead); return true;
    // The opposite test to kInsertAction: with P and T set, exactly one of the two is enabled.
    case kModifyAction: *out = E(P && T && c.event_at_playhead); return true;
    case kInsertFrameLabel:
    case kRenameFrameLabel: *out = E(P && T); return true;
    case kNextFlag:
    case kPrevFlag: *out = E(V && P && T && A && c.movie_has_stop_flags); return true;
    // Tools
    case kPlayControlBar: *out = E(P && V && N); return true;
    case kCropMovie: *out = E(V && A && R && N); return true;
    case kCanvasSize:
    case kMovieSize:
    case kSplitMovie:
    case kMergeMovie:
    case kCompressMovie:
    case kLoadingScreen:
    case kMouseSound:
    case kShowAllFrames: *out = E(P && V && N); return true;
    case kRemoveLoadingScreen: *out = E(P && V && c.movie_has_loading_screen && N); return true;
    // Offered whenever the movie shows a control bar: the bar does not
    // depend on the loading screen, and greyed it could not be removed.
    case kRemoveControlBar: *out = E(P && V && N && c.control_bar_kind != 0); return true;
    // Window
    case kCloseAll:
    case kCascade:
    case kTile:
    case kArrangeIcons: *out = E(c.project_windows > 0); return true;
    // Recorder
    case kStartRecord: *out = E(c.recorder_state == 101); return true;
    // State 102 offers Pause and Stop together, while 103 offers Resume alone of the four recorder
    // commands.
    case kPauseRecord: *out = E(c.recorder_state == 102); return true;
    case kResumeRecord: *out = E(c.recorder_state == 103); return true;
    case kStopRecord: *out = E(c.recorder_state == 102); return true;
    case kPopup: *out = E(!c.main_window_visible); return true;
    // Others
    case kHideFrame:
    case kShowFrame: *out = E(O); return true;
    case kSaveGroup: *out = E(P && V && T && (M || c.selected_is_group)); return true;
    case kGroupLibrary: *out = E(P && V && T); return true;
    case kCopyFrame: *out = E(P); return true;
  }
  // Relies on the align, distribute and size ids being consecutive; an id inserted between the two
  // ends would take this rule too.
  if (id >= kAlignLeft && id <= kSameSize) {
    *out = E(V && P && M);
    return true;
  }
  // An entry of -1 ticks no window, since the difference is never below 0 here.
  if (id >= kFirstWindow && id <= kLastWindow) {
    *out = EK(true, id - kFirstWindow == c.active_window_entry);
    return true;
  }
  if (id >= kFirstLanguage && id <= kLastLanguage) {
    *out = EK(true, id - kFirstLanguage == c.language_entry);
    return true;
  }
  return false;
}

}  // namespace

// Rule's answer can be ignored: without a rule the state keeps its defaults, enabled and not
// checked.
CommandState EvaluateCommand(int id, const CommandConditions& c) {
  CommandState state;
  Rule(id, c, &state);
  return state;
}

// Default conditions are enough, as only the id decides whether a rule is found.
bool HasCommandRule(int id) {
  CommandState state;
  return Rule(id, CommandConditions{}, &state);
}
