#pragma once
// What the editor asks of the main frame, so that editor code never
// includes the frame: the frame implements this interface and the editor
// reaches it through g_main_frame (editor_pointers.h).
#include <cstdint>
#include <string>

class timeline_object;

// A pop-up that goes away when the mouse leaves it or a button is pressed
// anywhere in the program (tips, drop-down panels).
class PopupDismissEntry {
 public:
  virtual ~PopupDismissEntry() = default;
  virtual void Dismiss() = 0;
  enum : uint32_t { kOnMoveOutside = 1, kOnButton = 2 };
  uint32_t flags = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // screen pixels; right, bottom exclusive
};

class FrameServices {
 public:
  virtual ~FrameServices() = default;
  // The active project window's title shows "*" while modified.
  virtual void SetModifiedMark(bool modified) = 0;
  // The colour buttons show the object's colours (nothing for null).
  virtual void SyncColorButtons(const timeline_object* object) = 0;
  virtual void ShowAlignToolbar(bool show) = 0;
  // Play or pause picture and menu text from the view's playing state.
  virtual void UpdatePlayButton() = 0;
  // The crop and loading-screen bars follow the active view's mode.
  virtual void SyncModeBars() = 0;
  virtual void AddPopupDismiss(PopupDismissEntry* entry) = 0;
  virtual void RemovePopupDismiss(PopupDismissEntry* entry) = 0;
  virtual void SetActiveViewModified(int flag) = 0;
  virtual int IsActiveViewModified() const = 0;
  // Evaluates every command's rule again (after a change the user sees).
  virtual void UpdateCommands() = 0;
  virtual int GetRecorderState() const = 0;
  // The Properties command: the selected object's dialog.
  virtual void OpenProperties() {}
  // The Properties command of the timeline's Mouse row: the mouse sheet.
  virtual void OpenMouseSheet() {}
  // A pop-up menu of the program's menus at a screen point; its commands
  // go through the frame.
  virtual void ShowPopupMenu(int /*resource*/, int /*screen_x*/, int /*screen_y*/) {}
  // The modeless message window while a long step runs (text already
  // translated), and its end.
  virtual void ShowMessageWindow(const std::string& /*text*/) {}
  virtual void CloseMessageWindow() {}
  // The preview ended (by itself or stopped): the frame hears of it later,
  // on its own turn of the event loop.
  virtual void PostPlayStateChanged() {}
};
