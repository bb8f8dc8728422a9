// Enable, tick and radio rules over a set of view states: each row says,
// for one command, in which states it is enabled.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "mainframe/command_rules.h"
#include "res/commands.h"

namespace {

// The states, in the order of the rows' columns.
enum State { kNothing, kIdle, kSelected, kMulti, kPlaying, kCrop, kDubbing, kRich, kStates };

// Builds each column's input from a default CommandConditions. kNothing returns it untouched, and
// the other states share one project baseline that the switch changes by a few fields. A change to
// the baseline therefore moves seven columns of kRows at once.
CommandConditions Conditions(State s) {
  CommandConditions c;
  if (s == kNothing) return c;
  // S and M are not set here, so idle has no selection. kSelected adds only S and kMulti only M,
  // which is why the Cut row reads "00110000".
  c.P = c.V = c.A = c.N = c.R = c.Y = c.T = c.O = c.D = true;
  // 104 is a value for which RecorderCommandsFollowTheRecorderState expects all four recorder
  // commands disabled, so the kStartRecord row stays all zeros.
  c.recorder_state = 104;
  c.project_windows = 1;
  c.project_child_active = true;
  // Any kind from 1 to 3 would keep kRemoveControlBar offered; 0 would turn its whole row off.
  c.control_bar_kind = 2;
  switch (s) {
    case kSelected: c.S = true; break;
    case kMulti: c.M = true; break;
    // Clearing R marks playback. Against idle, kPause goes from 0 to 1 and kBeginning from 1 to 0,
    // while kPlay stays enabled.
    case kPlaying: c.R = false; break;
    // With N cleared, kSaveAs drops to 0 in this column. kStepBackward and kStepBackwardKey also
    // part here: the first stays enabled, the second does not.
    case kCrop: c.N = false; break;
    // R is cleared as in kPlaying, so D is what tells the two states apart. kPause is 1 while
    // playing but 0 here, and kDub is 0 while playing but 1 here.
    case kDubbing: c.D = false; c.R = false; break;
    case kRich:  // everything a project can offer besides a selection
      // S and M stay unset, so Cut remains 0 in this column although Delete, Undo, Paste and Save
      // are 1.
      c.view_modified = c.can_undo = c.can_paste = c.time_range = true;
      // In this column kInsertAction is 0 and kModifyAction is 1, the reverse of the other project
      // states.
      c.movie_has_stop_flags = c.movie_has_loading_screen = c.event_at_playhead = true;
      break;
    default: break;
  }
  return c;
}

// The position in the string is the State value, so a new state needs an enumerator before kStates
// and one more character in every row. For example, "00001000" for kPause has its 1 at index 4,
// kPlaying.
struct Row {
  int id;
  const char* enabled;  // one '0' or '1' per state
};

// Read off the rules' table: nothing, idle, selected, multi, playing, crop,
// dubbing, rich.
const Row kRows[] = {
    {cmd::kNew, "11111111"},         {cmd::kSave, "00000001"},        {cmd::kSaveAs, "01111011"},
    {cmd::kClose, "01111111"},       {cmd::kDocProperties, "01111111"}, {cmd::kExportSwf, "01111111"},
    {cmd::kExportAvi, "01111111"},   {cmd::kExit, "11111111"},        {cmd::kUndo, "00000001"},
    {cmd::kCut, "00110000"},         {cmd::kCopy, "01111111"},        {cmd::kPaste, "00000001"},
    {cmd::kDelete, "00110001"},      {cmd::kMixAudio, "00000000"},    {cmd::kLayerUp, "00100000"},
    {cmd::kLayerBottom, "00100000"}, {cmd::kGroup, "00010000"},       {cmd::kUngroup, "00000000"},
    {cmd::kScreenShot, "01111111"},  {cmd::kMoveToFrame, "00110000"}, {cmd::kProperties, "01111111"},
    {cmd::kViewMouseTrack, "01111111"}, {cmd::kViewObjectTips, "11111111"},
    {cmd::kSelectTool, "01111111"},  {cmd::kNote, "01111011"},        {cmd::kLine, "01111111"},
    {cmd::kText, "01111111"},        {cmd::kSound, "01111011"},       {cmd::kTextField, "01111011"},
    {cmd::kControlBarTool, "01111011"},
    {cmd::kPlay, "01111001"},        {cmd::kPause, "00001000"},       {cmd::kBeginning, "01110001"},
    {cmd::kEnd, "01110001"},         {cmd::kStepForward, "01110001"}, {cmd::kStepBackward, "01110101"},
    {cmd::kStepForwardKey, "01110001"}, {cmd::kStepBackwardKey, "01110001"}, {cmd::kDub, "01110111"},
    {cmd::kZoomIn, "01111111"},      {cmd::kZoom50, "01111111"},      {cmd::kLineColour, "00100000"},
    {cmd::kLineWidth, "00100000"},   {cmd::kInsertStopFlag, "01111111"}, {cmd::kInsertAction, "01111110"},
    {cmd::kModifyAction, "00000001"}, {cmd::kInsertFrameLabel, "01111111"}, {cmd::kNextFlag, "00000001"},
    {cmd::kPrevFlag, "00000001"},    {cmd::kToggleTimelineHeight, "11111111"}, {cmd::kOptions, "11111111"},
    {cmd::kPlayControlBar, "01111011"}, {cmd::kCropMovie, "01110001"}, {cmd::kCropApply, "11111111"},
    {cmd::kCanvasSize, "01111011"},  {cmd::kCompressMovie, "01111011"}, {cmd::kLoadingScreenDlg, "11111111"},
    {cmd::kRemoveLoadingScreen, "00000001"}, {cmd::kRemoveControlBar, "01111011"},
    {cmd::kCloseAll, "01111111"},    {cmd::kTile, "01111111"},        {cmd::kStartRecord, "00000000"},
    {cmd::kAbout, "11111111"},       {cmd::kClearMultiSelection, "11111111"}, {cmd::kMouseSound, "01111011"},
    {cmd::kAlignLeft, "00010000"},   {cmd::kSameSize, "00010000"},    {cmd::kShowAllFrames, "01111011"},
    {cmd::kHideFrame, "01111111"},   {cmd::kSaveGroup, "00010000"},   {cmd::kGroupLibrary, "01111111"},
    {cmd::kCopyFrame, "01111111"},   {cmd::kVectorTest, "11111111"},  {cmd::kSwfToExe, "11111111"},
};

TEST(CommandRules, EnabledStateOfEachCommandInEachViewState) {
  for (const Row& row : kRows) {
    // Must come before the indexing below, since a short string would be read past its end. As an
    // ASSERT it ends the whole test at the first row of the wrong length.
    ASSERT_EQ(std::string(row.enabled).size(), size_t(kStates)) << row.id;
    for (int s = 0; s < kStates; ++s) {
      const bool want = row.enabled[s] == '1';
      // EXPECT lets the remaining states and rows run after a mismatch. The state is printed as
      // its number, so "state 5" means kCrop.
      EXPECT_EQ(EvaluateCommand(row.id, Conditions(State(s))).enabled, want)
          << "command " << row.id << " in state " << s;
    }
  }
}

// Remove control bar is offered whenever the movie shows a control bar,
// whether or not it has a loading screen, and only then.
TEST(CommandRules, RemoveControlBarIsOfferedWhileTheMovieHasAControlBar) {
  const struct {
    int kind;
    bool loading_screen;
    bool enabled;
  } rows[] = {{1, false, true}, {2, false, true}, {3, false, true}, {2, true, true}, {0, false, false}, {0, true, false}};
  for (const auto& r : rows) {
    // Starting from idle leaves only the two fields set below to vary between rows.
    CommandConditions c = Conditions(kIdle);
    c.control_bar_kind = r.kind;
    c.movie_has_loading_screen = r.loading_screen;
    EXPECT_EQ(EvaluateCommand(cmd::kRemoveControlBar, c).enabled, r.enabled)
        << "kind " << r.kind << ", loading screen " << r.loading_screen;
  }
}

TEST(CommandRules, RecorderCommandsFollowTheRecorderState) {
  // state: 154 start, 155 pause, 156 resume, 32790 stop
  const struct {
    int state;
    // Columns follow the order of ids below: start, pause, resume, stop. In state 102, "0101"
    // means that pause and stop are enabled together.
    const char* enabled;
  } rows[] = {{100, "0000"}, {101, "1000"}, {102, "0101"}, {103, "0010"}, {104, "0000"}};
  const int ids[] = {cmd::kStartRecord, cmd::kPauseRecord, cmd::kResumeRecord, cmd::kStopRecord};
  for (const auto& r : rows) {
    // Default conditions, not Conditions(kIdle): the recorder commands have to follow
    // recorder_state even with no project flags set.
    CommandConditions c;
    c.recorder_state = r.state;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(EvaluateCommand(ids[i], c).enabled, r.enabled[i] == '1') << r.state;
  }
  CommandConditions c;
  // With default conditions kPopup is disabled, and hiding the main window is the single change
  // that enables it.
  EXPECT_FALSE(EvaluateCommand(cmd::kPopup, c).enabled);
  c.main_window_visible = false;
  EXPECT_TRUE(EvaluateCommand(cmd::kPopup, c).enabled);
}

TEST(CommandRules, ToolButtonTickedByMouseMode) {
  const struct {
    int mode;
    int ticked;
  } rows[] = {{0, cmd::kSelectTool}, {9, cmd::kSelectTool}, {10, cmd::kLine},   {11, cmd::kEllipse},
              {12, cmd::kText},      {14, cmd::kImages},     {15, cmd::kButton}, {16, cmd::kSound},
              {17, cmd::kRectangle}, {18, cmd::kControlBarTool}, {20, cmd::kTextField}};
  // Every tool is checked in every mode, so a row also proves that the other eleven buttons are
  // unticked. Both note buttons are listed here and must stay unticked in all modes of the table.
  const int tools[] = {cmd::kSelectTool, cmd::kNote,  cmd::kButton, cmd::kLine,  cmd::kRectangle,
                       cmd::kEllipse,    cmd::kText,  cmd::kSound,  cmd::kImages, cmd::kTextField,
                       cmd::kColorfulNote, cmd::kControlBarTool};
  CommandConditions c = Conditions(kIdle);
  for (const auto& r : rows) {
    c.mouse_mode = r.mode;
    for (int id : tools) EXPECT_EQ(EvaluateCommand(id, c).checked, id == r.ticked) << r.mode << " " << id;
  }
  // Mode 13 is kept out of the table because a row can name only one ticked button.
  c.mouse_mode = 13;  // both note buttons show the note tool
  EXPECT_TRUE(EvaluateCommand(cmd::kNote, c).checked);
  EXPECT_TRUE(EvaluateCommand(cmd::kColorfulNote, c).checked);
}

TEST(CommandRules, ZoomLimitsAndRadioMarks) {
  CommandConditions c = Conditions(kIdle);
  const int items[] = {cmd::kZoom25, cmd::kZoom50, cmd::kZoom75, cmd::kZoom100, cmd::kZoom200, cmd::kZoom400};
  // Runs parallel to items: levels[i] is the zoom at which items[i] is marked.
  const int levels[] = {25, 50, 75, 100, 200, 400};
  // 33 matches none of the levels, so no item is marked, yet zooming in and out are both enabled
  // because only the exact end values 400 and 25 disable them.
  for (int zoom : {25, 50, 75, 100, 200, 400, 33}) {
    c.zoom = zoom;
    EXPECT_EQ(EvaluateCommand(cmd::kZoomIn, c).enabled, zoom != 400);
    EXPECT_EQ(EvaluateCommand(cmd::kZoomOut, c).enabled, zoom != 25);
    for (int i = 0; i < 6; ++i) {
      const CommandState s = EvaluateCommand(items[i], c);
      // The radio flag is expected on unmarked items too; it does not depend on the current zoom.
      EXPECT_TRUE(s.radio);
      EXPECT_EQ(s.checked, levels[i] == zoom) << zoom;
    }
  }
}

TEST(CommandRules, ChecksOfBarsWindowsLanguagesAndSounds) {
  // This one object is carried through the whole test, so each later step builds on the fields set
  // before it.
  CommandConditions c = Conditions(kIdle);
  c.standard_bar_visible = true;
  c.timeline_visible = false;
  EXPECT_TRUE(EvaluateCommand(cmd::kViewStandardBar, c).checked);
  EXPECT_FALSE(EvaluateCommand(cmd::kViewTimeline, c).checked);
  // The entry counts from zero: 1 marks kFirstWindow + 1 and leaves kFirstWindow unmarked.
  c.active_window_entry = 1;
  EXPECT_FALSE(EvaluateCommand(cmd::kFirstWindow, c).checked);
  EXPECT_TRUE(EvaluateCommand(cmd::kFirstWindow + 1, c).checked);
  c.language_entry = 0;
  EXPECT_TRUE(EvaluateCommand(cmd::kFirstLanguage, c).checked);
  // The fourth language is enabled while the first is the current one.
  EXPECT_TRUE(EvaluateCommand(cmd::kFirstLanguage + 3, c).enabled);
  // Mixing needs more than one sound object in the multi-selection.
  c.M = true;
  // One sound object is just below the limit and two just reach it; M stays true for both, so the
  // count alone decides.
  c.multi_sound_objects = 1;
  EXPECT_FALSE(EvaluateCommand(cmd::kMixAudio, c).enabled);
  c.multi_sound_objects = 2;
  EXPECT_TRUE(EvaluateCommand(cmd::kMixAudio, c).enabled);
  // Ungroup: a single selected group and no multi-selection.
  c.M = false;
  c.S = true;
  c.selected_is_group = true;
  EXPECT_TRUE(EvaluateCommand(cmd::kUngroup, c).enabled);
  // A single selected group is enough for kSaveGroup here, whereas in the kRows table plain S
  // without selected_is_group leaves it disabled.
  EXPECT_TRUE(EvaluateCommand(cmd::kSaveGroup, c).enabled);
  // S and selected_is_group are still true, so this shows that a multi-selection alone turns
  // kUngroup off.
  c.M = true;
  EXPECT_FALSE(EvaluateCommand(cmd::kUngroup, c).enabled);
}

// Guards against a command being added to CommandRows() without a decision on its state: it needs
// either a rule or an entry in the list below.
TEST(CommandRules, EveryCommandRowIsEitherRuledOrAlwaysEnabled) {
  // A command without a rule must be one the tables call "always".
  const int always[] = {cmd::kNew, cmd::kOpen, cmd::kSwfToExe, cmd::kExit, cmd::kClearMultiSelection,
                        cmd::kConsole, cmd::kModifDim, cmd::kTranslate, cmd::kPortfolio, cmd::kVectorTest,
                        cmd::kLessons, cmd::kNoEffect, cmd::kAbout, cmd::kOptions, cmd::kCropApply,
                        cmd::kCropCancel, cmd::kLoadingScreenDlg, cmd::kLeaveLoadingScreen,
                        cmd::kToggleTimelineHeight, cmd::kHelp, cmd::kTraining, cmd::kServices,
                        cmd::kNudgeUp, cmd::kNudgeDown, cmd::kNudgeLeft, cmd::kNudgeRight,
                        32927, 32928, 32929, 32931, 32932, 364, 365, 366, 367};
  for (const CommandRow& row : CommandRows()) {
    // The check runs one way only. A listed id that does have a rule is skipped here and causes no
    // failure.
    if (HasCommandRule(row.id)) continue;
    EXPECT_NE(std::find(std::begin(always), std::end(always), row.id), std::end(always))
        << "command " << row.id << " has no rule";
    // Compares the complete CommandState, so an unruled command must come back with default tick
    // and radio marks as well as the default enabled state.
    EXPECT_EQ(EvaluateCommand(row.id, CommandConditions{}), CommandState{});
  }
}

}  // namespace
