/*
 * Holds the program's commands as constant tables and answers lookups in them. The numeric command
 * id ties the tables together: a row in kRows, a button in a toolbar list and a key in kAccels
 * name the same command by the same number, and nothing here checks that they agree. Lookups scan
 * from the top and return the first match. The spans and pointers handed out refer to the static
 * tables themselves, so they stay valid while the program runs and nobody frees them.
 */
#include "res/commands.h"

#include <algorithm>
#include <string_view>

using namespace cmd;

namespace {

// Each row pairs an id with its menu text and a short plain name. In the menu text & marks the
// mnemonic and the tab sets off the shortcut; that is only label text, the key itself being listed
// in kAccels. A changed shortcut therefore needs both places, and the spelling can differ: the
// labels say Enter and Delete where kAccels has Return and Del. Keep ids unique, because
// FindCommandRow stops at the first match. The last rows use bare numbers in place of named
// constants.
const CommandRow kRows[] = {
    // File
    {kNew, "&New...\tCtrl+N", "New project"},
    {kOpen, "&Open...\tCtrl+O", "Open project"},
    {kSave, "&Save...\tCtrl+S", "Save project"},
    {kSaveAs, "Save &as...", ""},
    {kClose, "&Close", ""},
    {kDocProperties, "&Document Properties...", ""},
    {kExportSwf, "Export S&WF...\tCtrl+E", "Export SWF"},
    {kExportAvi, "Export A&VI...", "Export AVI"},
    {kExportGif, "Export G&IF...", ""},
    {kSwfToExe, "Convert swf to exe...", ""},
    {kExit, "E&xit", ""},
    // Edit
    {kUndo, "&Undo\tCtrl+Z", "Undo"},
    {kCut, "Cu&t\tCtrl+X", "Cut"},
    {kCopy, "&Copy\tCtrl+C", "Copy"},
    {kPaste, "&Paste\tCtrl+V", "Paste"},
    {kDelete, "&Delete\tDelete", "Delete"},
    {kMixAudio, "&Mix audio layers\tCtrl+M", ""},
    {kLayerUp, "&Up\tCtrl+U", "Up"},
    {kLayerDown, "Do&wn\tCtrl+D", "Down"},
    {kLayerTop, "&Top\tCtrl+T", "Top"},
    {kLayerBottom, "&Bottom\tCtrl+B", "Bottom"},
    {kGroup, "Group", ""},
    {kUngroup, "Ungroup", ""},
    {kScreenShot, "ScreenShot...", ""},
    {kMoveToFrame, "Moving to a frame...", ""},
    {kProperties, "Proper&ties...\tCtrl+P", "Properties"},
    // View
    {kViewStandardBar, "Standard &Toolbar", ""},
    {kViewEditBar, "&Edit Toolbar", ""},
    {kViewTimeline, "Time&line", ""},
    {kViewStatusBar, "&Status Bar", ""},
    {kViewMouseTrack, "&Mouse track", ""},
    {kViewObjectTips, "Object Tips", ""},
    {kViewRectangle, "&View rectangle", ""},
    // Insert
    {kSelectTool, "", "Select"},
    {kNote, "&Note...\tCtrl+1", "Note"},
    {kButton, "&Button...\tCtrl+2", "Button"},
    {kLine, "&Line\tCtrl+3", "Line"},
    {kRectangle, "&Rectangle\tCtrl+4", "Rectangle"},
    {kEllipse, "&Ellipse\tCtrl+5", "Ellipse"},
    {kText, "&Text...\tCtrl+6", "Text"},
    {kSound, "&Sound...\tCtrl+7", "Sound"},
    {kImages, "&Images...\tCtrl+8", "Images"},
    {kTextField, "Text Field\tCtrl+9", "Text Field"},
    {kColorfulNote, "Colorful Note...\tCtrl+0", "Colorful note"},
    {kControlBarTool, "", "Control bar"},
    // Control
    {kPlay, "&Play\tEnter", "Play"},
    {kPause, "Pa&use", "Pause"},
    {kBeginning, "&Beginning", "Beginning"},
    {kEnd, "&End", "End"},
    {kStepForward, "", "Next frame"},
    {kStepBackward, "", "Previous frame"},
    {kStepForwardKey, "", ""},
    {kStepBackwardKey, "", ""},
    {kDub, "", "Dub"},
    // Zoom
    {kZoomIn, "", "Zoom in"},
    {kZoomOut, "", "Zoom out"},
    {kZoom25, "25%", ""},
    {kZoom50, "50%", ""},
    {kZoom75, "75%", ""},
    {kZoom100, "100%", ""},
    {kZoom200, "200%", ""},
    {kZoom400, "400%", ""},
    // Colours
    {kLineColour, "", "Line colour"},
    {kFillColour, "", "Fill colour"},
    {kTextColour, "", "Text colour"},
    {kLineWidth, "", "Line width"},
    // Markers
    {kInsertStopFlag, "&Insert stop flag\tCtrl+I", ""},
    {kInsertAction, "Insert &action...\tCtrl+A", ""},
    {kModifyAction, "Modify action...", ""},
    {kInsertFrameLabel, "Insert frame label...", ""},
    {kRenameFrameLabel, "Rename frame label...", ""},
    {kDeleteFlag, "&Delete flag\tCtrl+W", ""},
    {kNextFlag, "Next flag\tCtrl+L", ""},
    {kPrevFlag, "Prev flag\tCtrl+K", ""},
    {kRemoveAllFlags, "&Remove All flag", ""},
    {kToggleTimelineHeight, "", "Time line height"},
    // Tools
    {kOptions, "Options...", "Options"},
    {kPlayControlBar, "&Play Control Bar...", ""},
    {kCropMovie, "&Crop Movie...", ""},
    {kCropApply, "", "Crop"},
    {kCropCancel, "", "Cancel crop"},
    {kCanvasSize, "Can&vas Size...", ""},
    {kMovieSize, "Movie Size...", ""},
    {kSplitMovie, "&Split Movie...", ""},
    {kMergeMovie, "&Merge Movie...", ""},
    {kCompressMovie, "C&ompress Movie...", ""},
    {kLoadingScreenDlg, "", "Loading screen settings"},
    {kLeaveLoadingScreen, "", "Close loading screen"},
    {kLoadingScreen, "&Loading screen", ""},
    {kRemoveLoadingScreen, "&Remove loading screen", ""},
    {kRemoveControlBar, "Remove control &bar", ""},
    // Window
    {kCloseAll, "Close &all Windows", "Close all"},
    {kCascade, "&Cascade", "Cascade"},
    {kTile, "&Tile", "Tile"},
    {kArrangeIcons, "&Arrange Icons", ""},
    // Recorder
    {kStartRecord, "&Start record", "Start record"},
    {kPauseRecord, "Pa&use", "Pause"},
    {kResumeRecord, "&Resume", "Resume"},
    {kStopRecord, "S&top record", "Stop record"},
    {kPopup, "&Popup Orvanto", ""},
    {kAbout, "&About Orvanto...", ""},
    // Help
    {kHelp, "&Help\tF1", "Help"},
    {kTraining, "", ""},
    {kServices, "", ""},
    {kTranslate, "", ""},
    // Key or identifier only
    {kClearMultiSelection, "", ""},
    {kConsole, "", ""},
    {kModifDim, "", ""},
    {kMouseSound, "", ""},
    {kAlignLeft, "", "Align left"},
    {kAlignCentre, "", "Align centre"},
    {kAlignRight, "", "Align right"},
    {kAlignTop, "", "Align top"},
    {kAlignMiddle, "", "Align middle"},
    {kAlignBottom, "", "Align bottom"},
    {kDistributeAcross, "", "Distribute across"},
    {kDistributeDown, "", "Distribute down"},
    {kSameWidth, "", "Same width"},
    {kSameHeight, "", "Same height"},
    {kSameSize, "", "Same size"},
    {kShowAllFrames, "Show all &frames", ""},
    {kHideFrame, "", ""},
    {kShowFrame, "", ""},
    {kPortfolio, "&Review my learning portfolio", ""},
    {kSaveGroup, "Add to &group library...", ""},
    {kGroupLibrary, "Insert from group &library...", ""},
    {kCopyFrame, "Copy &frame picture", ""},
    {kVectorTest, "", ""},
    {kLessons, "Lessons...", ""},
    {kNoEffect, "", ""},
    {kNudgeUp, "", ""},
    {kNudgeDown, "", ""},
    {kNudgeLeft, "", ""},
    {kNudgeRight, "", ""},
    {32927, "", ""},
    {32928, "", ""},
    {32929, "", ""},
    {32931, "", ""},
    {32932, "", ""},
    {364, "GameMine", ""},
    {365, "record", ""},
    {366, "Mask", ""},
    {367, "Alpha", ""},
};

// The ids are not in numeric order: 57635 (Ctrl+X in kAccels) comes before 57634 (Ctrl+C).
// AcceleratorCommand uses 0 for no command, so the zeros here divide groups of ids and should not
// be looked up as commands.
const int kMainButtons[] = {57600, 57601, 57603, 32772, 0,     57635, 57634, 57637, 206,
                            57643, 0,     160,   161,   0,     32779, 32776, 32777, 32780,
                            0,     32818, 32819, 32820, 32821, 800,   207};
// After 32795 the ids follow the keys Ctrl+1 to Ctrl+9 and then Ctrl+0 in kAccels, so 32801
// (Ctrl+4) stands before 32800 (Ctrl+5).
const int kObjectButtons[] = {32795, 32796, 32797, 32798, 32801, 32800, 32803, 32804, 32806, 32900, 32981};
// In kAccels the first four have the keys Ctrl+T, Ctrl+B, Ctrl+U and Ctrl+D: top, bottom, up,
// down.
const int kLayerButtons[] = {197, 198, 195, 196, 0, 32782, 32781, 116, 32872};
// Has no row in kToolbars, so FindToolbar cannot reach it; RecorderToolbarButtons hands it out.
const int kRecorderButtons[] = {154, 155, 156, 32790, 32791};
const int kAlignButtons[] = {32826, 32827, 32828, 32829, 32830, 32831, 0, 32832, 32833};
const int kCropButtons[] = {118, 119};
const int kLoadingButtons[] = {32887, 32886};
const int kWindowButtons[] = {344, 345, 343, 363, 291};

// Each row refers to one of the arrays above. The image names occur again in kImageFiles under
// other numbers (main_toolbar_NEW.png is with 133 here and 128 there), so renaming a file means
// changing both tables.
const ToolbarDef kToolbars[] = {
    {kMainBar, 133, "main_toolbar_NEW.png", kMainButtons},
    {kObjectBar, 134, "object_toolbar_NEW.png", kObjectButtons},
    {kLayerBar, 135, "layer_toolbar.tga", kLayerButtons},
    {kAlignBar, 137, "align_toolbar.tga", kAlignButtons},
    {kCropBar, 138, "crop_toolbar.tga", kCropButtons},
    {kLoadingBar, 139, "loading_toolbar.tga", kLoadingButtons},
    {kWindowBar, 140, "window_menu_NEW.png", kWindowButtons},
};

// Ctrl+Alt with the plus and minus keys: on most layouts "+" shares the "="
// key, so both forms are listed.
const AccelRow kAccels[] = {
    {"Ctrl+9", 32900, false},     {"Ctrl+9", 32807, false},      {"Ctrl+0", 32981, false},
    {"Ctrl+W", 241, false},       {"Ctrl+A", 32905, false},      {"Ctrl+I", 240, false},
    {"Ctrl+M", 32976, false},     {"Ctrl+Alt+Shift+F2", 32984, false}, {"Ctrl+F1", 57664, false},
    {"Ctrl+Tab", 32912, false},   {"Ctrl+C", 57634, false},      {"Ctrl+X", 57635, false},
    {"Del", 206, true},           {"Ctrl+V", 57637, false},      {"Ctrl+P", 207, false},
    {"Ctrl+Z", 57643, false},     {"Esc", 32874, true},          {"Esc", 32795, true},
    {"Ctrl+E", 32772, false},     {"Ctrl+N", 57600, false},      {"Ctrl+O", 57601, false},
    {"Ctrl+S", 57603, false},     {"F1", 363, true},             {"Down", 32916, true},
    {"Left", 32917, true},        {"Right", 32918, true},        {"Up", 32915, true},
    {"Ctrl+L", 282, false},       {"Ctrl+B", 198, false},        {"Ctrl+D", 196, false},
    {"Ctrl+T", 197, false},       {"Ctrl+U", 195, false},        {"Return", 32776, true},
    {"Ctrl+K", 283, false},       {"Tab", 32872, true},          {"Ctrl+6", 32803, false},
    {"Ctrl+2", 32797, false},     {"Ctrl+1", 32796, false},      {"Ctrl+5", 32800, false},
    {"Ctrl+8", 32806, false},     {"Ctrl+3", 32798, false},      {"Ctrl+4", 32801, false},
    {"Ctrl+Alt+Shift+U", 32894, false}, {"Ctrl+7", 32804, false}, {"Ctrl+Shift+M", 236, false},
    {"Ctrl+Alt+Shift+F1", 32893, false}, {"Ctrl+Alt+=", 160, false}, {"Ctrl+Alt++", 160, false},
    {"Ctrl+Alt+-", 161, false},
};

// Besides the seven toolbar images this lists three that no row of kToolbars uses:
// object_list_NEW.png, visible_locked.tga and insert_sound.tga.
const ImageFileDef kImageFiles[] = {
    {128, "main_toolbar_NEW.png"}, {147, "object_toolbar_NEW.png"}, {284, "align_toolbar.tga"},
    {301, "crop_toolbar.tga"},     {341, "window_menu_NEW.png"},    {325, "loading_toolbar.tga"},
    {212, "layer_toolbar.tga"},    {267, "object_list_NEW.png"},    {182, "visible_locked.tga"},
    {266, "insert_sound.tga"},
};

}  // namespace

std::span<const CommandRow> CommandRows() { return kRows; }

// Gives null for an id without a row, so callers must test the result before reading it.
const CommandRow* FindCommandRow(int id) {
  auto it = std::find_if(std::begin(kRows), std::end(kRows), [id](const CommandRow& r) { return r.id == id; });
  return it == std::end(kRows) ? nullptr : &*it;
}

// Tests three blocks of ids, both ends included, without looking at kRows. The answer does not
// tell which block matched, so a caller that needs the entry has to compare with the kFirst
// constants itself.
bool IsRangeCommand(int id) {
  return (id >= kFirstRecent && id <= kLastRecent) || (id >= kFirstWindow && id <= kLastWindow) ||
         (id >= kFirstLanguage && id <= kLastLanguage);
}

std::span<const ToolbarDef> Toolbars() { return kToolbars; }

// Gives null when no row has the resource number. The loop variable must stay a reference: with a
// copy, the returned address would dangle.
const ToolbarDef* FindToolbar(int resource) {
  for (const ToolbarDef& t : kToolbars)
    if (t.resource == resource) return &t;
  return nullptr;
}

std::span<const int> RecorderToolbarButtons() { return kRecorderButtons; }

// One key may stand in several rows (Ctrl+9 and Esc have two each) and one command may have
// several keys (160 has two), so callers must not assume a one-to-one table. The flag is true for
// the keys listed without Ctrl and false for the rest.
std::span<const AccelRow> Accelerators() { return kAccels; }

// The first row wins when a key is listed twice: Ctrl+9 gives 32900, not 32807, and Esc gives
// 32874, not 32795, so the order of kAccels matters. The name must match exactly, case included;
// Enter gives 0 because the table says Return. key must not be null, since the comparison reads it
// as a string.
int AcceleratorCommand(const char* key) {
  for (const AccelRow& a : kAccels)
    if (std::string_view(a.key) == key) return a.id;
  return 0;
}

std::span<const ImageFileDef> ToolbarImageFiles() { return kImageFiles; }
