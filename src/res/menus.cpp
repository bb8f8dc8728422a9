/*
 * Builds six menus as trees of MenuNode and finds them by resource number. Small helpers make the
 * nodes, one builder per menu nests them, and captions come from the command table unless a menu
 * needs its own wording. MenuResource runs all the builders on its first call, keeps the trees in
 * static storage and from then on only looks them up.
 */
#include "res/menus.h"

#include "res/commands.h"

using namespace cmd;

namespace {

// The node stores the caption pointer and not a copy, so the text has to outlive the menu. String
// literals do.
MenuNode Item(int id, const char* caption) { return MenuNode{id, caption, {}}; }
// Id 0 with a null caption is exactly what MenuNode::separator() tests for.
MenuNode Sep() { return MenuNode{}; }
MenuNode Popup(const char* caption, std::vector<MenuNode> items) { return MenuNode{0, caption, std::move(items)}; }
// An item with its command's default caption.
MenuNode Cmd(int id) {
  // An id without a row becomes an item with an empty caption. As its id is not 0, it is still
  // taken as a command, not as a separator or popup.
  const CommandRow* row = FindCommandRow(id);
  return Item(id, row ? row->caption : "");
}

std::vector<MenuNode> MainMenu() {
  // The language item has its caption here because commands.h leaves the numbered ranges out of
  // the rows. The four samples, 364 to 367, do take theirs from the table.
  return {
      Popup("&File", {Cmd(kNew), Cmd(kOpen), Cmd(kSave), Cmd(kSaveAs), Cmd(kClose), Sep(), Cmd(kDocProperties),
                      Sep(), Cmd(kExportSwf), Cmd(kExportAvi), Cmd(kExportGif), Sep(), Cmd(kSwfToExe), Sep(),
                      Cmd(kExit)}),
      Popup("&Edit", {Cmd(kUndo), Sep(), Cmd(kCut), Cmd(kCopy), Cmd(kPaste), Cmd(kDelete), Sep(), Cmd(kLayerUp),
                      Cmd(kLayerDown), Cmd(kLayerTop), Cmd(kLayerBottom), Sep(), Cmd(kGroup), Cmd(kUngroup),
                      Cmd(kSaveGroup), Cmd(kGroupLibrary), Sep(), Cmd(kMixAudio), Cmd(kScreenShot), Cmd(kCopyFrame), Sep(), Cmd(kProperties)}),
      Popup("&View", {Cmd(kViewStandardBar), Cmd(kViewEditBar), Cmd(kViewTimeline), Cmd(kViewStatusBar), Sep(),
                      Cmd(kViewMouseTrack), Cmd(kViewObjectTips), Sep(),
                      Popup("&Zoom", {Cmd(kZoom25), Cmd(kZoom50), Cmd(kZoom75), Cmd(kZoom100), Cmd(kZoom200),
                                      Cmd(kZoom400)}),
                      Cmd(kShowAllFrames)}),
      Popup("&Insert", {Cmd(kNote), Cmd(kButton), Cmd(kLine), Cmd(kRectangle), Cmd(kEllipse), Cmd(kText),
                        Cmd(kSound), Cmd(kImages), Cmd(kTextField), Cmd(kColorfulNote)}),
      Popup("&Control", {Cmd(kPlay), Cmd(kPause), Cmd(kBeginning), Cmd(kEnd)}),
      Popup("&Tools", {Cmd(kCropMovie), Cmd(kCanvasSize), Cmd(kMovieSize), Sep(), Cmd(kSplitMovie),
                       Cmd(kMergeMovie), Cmd(kCompressMovie), Sep(), Cmd(kPlayControlBar), Cmd(kLoadingScreen),
                       Cmd(kRemoveLoadingScreen), Cmd(kRemoveControlBar), Sep(), Cmd(kOptions)}),
      Popup("&Language", {Item(kFirstLanguage, "&English")}),
      Popup("&Window", {Cmd(kCloseAll), Sep(), Cmd(kCascade), Cmd(kTile), Cmd(kArrangeIcons)}),
      Popup("&Help", {Cmd(kHelp), Sep(),
                      Popup("&Samples", {Cmd(kFirstSample), Cmd(kFirstSample + 1), Cmd(kFirstSample + 2), Cmd(kLastSample)}),
                      Sep(), Cmd(kLessons), Cmd(kPortfolio), Sep(), Cmd(kAbout)}),
  };
}

std::vector<MenuNode> TrayMenu() {
  // The items hang under one popup, so a caller goes down one level to reach them.
  return {Popup("Tray", {Cmd(kAbout), Sep(), Cmd(kStartRecord), Cmd(kPauseRecord), Cmd(kResumeRecord),
                         Cmd(kStopRecord), Sep(), Cmd(kPopup), Sep(), Cmd(kExit)})};
}

std::vector<MenuNode> EditMenu() {
  // Cut, Paste and Properties are worded here, so a new caption in the command table reaches the
  // main menu but not these three.
  return {Popup("Edit", {Cmd(kUndo), Sep(), Item(kCut, "C&ut\tCtrl+X"), Cmd(kCopy), Item(kPaste, "P&aste\tCtrl+V"),
                         Cmd(kDelete), Sep(), Cmd(kMixAudio),
                         Popup("Layer", {Cmd(kLayerUp), Cmd(kLayerDown), Cmd(kLayerTop), Cmd(kLayerBottom)}), Sep(),
                         Cmd(kGroup), Cmd(kUngroup), Cmd(kSaveGroup), Cmd(kGroupLibrary), Cmd(kMoveToFrame), Sep(),
                         Item(kProperties, "&Properties...\tCtrl+P")})};
}

std::vector<MenuNode> MarkerMenu() {
  return {Popup("Flag", {Cmd(kInsertStopFlag), Cmd(kInsertAction), Cmd(kModifyAction), Cmd(kInsertFrameLabel),
                         Cmd(kRenameFrameLabel), Cmd(kDeleteFlag), Cmd(kNextFlag), Cmd(kPrevFlag),
                         Cmd(kRemoveAllFlags)})};
}

std::vector<MenuNode> ViewRectMenu() { return {Popup("View", {Cmd(kViewRectangle)})}; }

std::vector<MenuNode> TabMenu() {
  // Save and Close all have captions without a key text, unlike rows that put one after a tab.
  return {Popup("Tab", {Cmd(kClose), Item(kSave, "&Save"), Item(kCloseAll, "Close all")})};
}

}  // namespace

const std::vector<MenuNode>* MenuResource(int id) {
  // All six trees are built together, once, at the first call with any id. The returned pointers
  // stay valid until the program ends.
  static const std::vector<MenuNode> main = MainMenu(), tray = TrayMenu(), edit = EditMenu(),
                                     marker = MarkerMenu(), view_rect = ViewRectMenu(), tab = TabMenu();
  // The number is a menu id only: 128 is also kMainBar, so ids of menus and tool bars must not be
  // mixed.
  switch (id) {
    case kMainMenu: return &main;
    case kTrayMenu: return &tray;
    case kEditMenu: return &edit;
    case kMarkerMenu: return &marker;
    case kViewRectMenu: return &view_rect;
    case kTabMenu: return &tab;
  }
  return nullptr;
}
