#pragma once
// The program's commands: every id beside its number, one row per command
// (caption, key, tool tip) and the tool bars and accelerator keys that carry
// them. Menus are in res/menus.h. Plain data: no Qt.
#include <cstdint>
#include <span>

namespace cmd {
// File
inline constexpr int kNew = 57600, kOpen = 57601, kClose = 57602, kSave = 57603, kSaveAs = 337,
                     kDocProperties = 287, kExportSwf = 32772, kExportAvi = 116, kExportGif = 32942,
                     kSwfToExe = 32913, kExit = 57665;
inline constexpr int kFirstRecent = 104, kLastRecent = 109;
// Edit
inline constexpr int kUndo = 57643, kCut = 57635, kCopy = 57634, kPaste = 57637, kDelete = 206,
                     kMixAudio = 32976, kLayerUp = 195, kLayerDown = 196, kLayerTop = 197, kLayerBottom = 198,
                     kGroup = 32919, kUngroup = 32920, kScreenShot = 32914, kMoveToFrame = 292,
                     kProperties = 207;
// View
inline constexpr int kViewStandardBar = 32973, kViewEditBar = 251, kViewTimeline = 347, kViewStatusBar = 59393,
                     kViewMouseTrack = 268, kViewObjectTips = 32923, kViewRectangle = 298;
// Insert and tools of the view
inline constexpr int kSelectTool = 32795, kNote = 32796, kButton = 32797, kLine = 32798, kRectangle = 32801,
                     kEllipse = 32800, kText = 32803, kSound = 32804, kImages = 32806, kTextField = 32900,
                     kColorfulNote = 32981, kControlBarTool = 32807;
// Control
inline constexpr int kPlay = 32776, kPause = 32777, kBeginning = 32779, kEnd = 32780, kStepForward = 32781,
                     kStepBackward = 32782, kStepForwardKey = 32936, kStepBackwardKey = 32935, kDub = 800;
// Zoom
inline constexpr int kZoomIn = 160, kZoomOut = 161, kZoom25 = 189, kZoom50 = 360, kZoom75 = 190, kZoom100 = 361,
                     kZoom200 = 362, kZoom400 = 188;
// Colour and width buttons of the main tool bar
inline constexpr int kLineColour = 32818, kFillColour = 32819, kTextColour = 32820, kLineWidth = 32821;
// Timeline markers
inline constexpr int kInsertStopFlag = 240, kInsertAction = 32905, kModifyAction = 32908,
                     kInsertFrameLabel = 32924, kRenameFrameLabel = 32925, kDeleteFlag = 241, kNextFlag = 282,
                     kPrevFlag = 283, kRemoveAllFlags = 242, kToggleTimelineHeight = 32872;
// Tools
inline constexpr int kOptions = 291, kPlayControlBar = 330, kCropMovie = 300, kCropApply = 118, kCropCancel = 119,
                     kCanvasSize = 304, kMovieSize = 32894, kSplitMovie = 311, kMergeMovie = 312,
                     kCompressMovie = 289, kLoadingScreenDlg = 32887, kLeaveLoadingScreen = 32886,
                     kLoadingScreen = 324, kRemoveLoadingScreen = 327, kRemoveControlBar = 331;
// Window
inline constexpr int kCloseAll = 343, kCascade = 344, kTile = 345, kArrangeIcons = 346;
inline constexpr int kFirstWindow = 2500, kLastWindow = 2600;
// Recorder (tray menu)
inline constexpr int kStartRecord = 154, kPauseRecord = 155, kResumeRecord = 156, kStopRecord = 32790,
                     kPopup = 32791, kAbout = 57664;
// Help
inline constexpr int kHelp = 363, kTraining = 32898, kServices = 32899, kTranslate = 32893;
// Reached by key or identifier only
inline constexpr int kClearMultiSelection = 32874, kConsole = 32912, kModifDim = 32984, kMouseSound = 236,
                     kAlignLeft = 32826, kAlignCentre = 32827, kAlignRight = 32828, kAlignTop = 32829,
                     kAlignMiddle = 32830, kAlignBottom = 32831, kDistributeAcross = 32832,
                     kDistributeDown = 32833, kSameWidth = 32834, kSameHeight = 32835, kSameSize = 32836,
                     kShowAllFrames = 294, kHideFrame = 296, kShowFrame = 297, kPortfolio = 32937,
                     kSaveGroup = 32938, kGroupLibrary = 32939, kCopyFrame = 32955, kVectorTest = 32966,
                     kLessons = 951, kNoEffect = 950, kNudgeUp = 32915, kNudgeDown = 32916,
                     kNudgeLeft = 32917, kNudgeRight = 32918;
inline constexpr int kNoEffectIds[] = {32927, 32928, 32929, 32931, 32932};
inline constexpr int kFirstLanguage = 4900, kLastLanguage = 4932;
inline constexpr int kFirstSample = 364, kLastSample = 367;

// Tool bar resources and their control ids.
inline constexpr int kMainBar = 128, kObjectBar = 147, kLayerBar = 212, kRecorderBar = 218, kAlignBar = 284,
                     kCropBar = 301, kLoadingBar = 325, kWindowBar = 341;
// Menu resources.
inline constexpr int kMainMenu = 128, kTrayMenu = 143, kEditMenu = 191, kMarkerMenu = 239, kViewRectMenu = 295,
                     kTabMenu = 445;
}  // namespace cmd

// One command: its default caption (the menu text, "\t" before the key's
// text), and a short tool tip for buttons that carry no menu text. The key
// itself is in the accelerator table.
struct CommandRow {
  int id;
  const char* caption;  // may be empty: a button or key only
  const char* tip;      // tool tip of its button; empty: taken from the caption
};

// Every fixed command (not the numbered ranges), sorted by nothing.
std::span<const CommandRow> CommandRows();
const CommandRow* FindCommandRow(int id);
// True for the ids a numbered range makes (recent files, windows, languages).
bool IsRangeCommand(int id);

// A tool bar: resource id, control id, its image file under the program
// folder's "ui/", and its buttons in order (0 = separator). Each button that
// is not a separator takes the next 24 x 24 picture of the image strip.
struct ToolbarDef {
  int resource;
  int control_id;
  const char* image_file;
  std::span<const int> buttons;
};
std::span<const ToolbarDef> Toolbars();  // the seven the frame creates, in creation order
const ToolbarDef* FindToolbar(int resource);
// The recorder tool bar 218: its buttons are listed but the frame makes no
// bar of it.
std::span<const int> RecorderToolbarButtons();

// Accelerator table 128 in its order: where two rows share a key, the first
// one wins. Keys are in the portable form of key sequences ("Ctrl+N").
struct AccelRow {
  const char* key;
  int id;
  bool bare;  // no Ctrl: bound to the project area so text fields keep the key
};
std::span<const AccelRow> Accelerators();
// The id the accelerator table gives a key (first row wins), or 0.
int AcceleratorCommand(const char* key);

// Other image files the frame registers for the timeline and the dialogs
// (resource id -> file under "ui/").
struct ImageFileDef {
  int resource;
  const char* file;
};
std::span<const ImageFileDef> ToolbarImageFiles();  // all ten, in registration order
