#pragma once
// The main frame as the editor's views see it, doing nothing: a check
// derives from it and records only the calls it looks at.
#include "editor/ui/frame_services.h"

class StubFrame : public FrameServices {
 public:
  void SetModifiedMark(bool) override {}
  void SyncColorButtons(const timeline_object*) override {}
  void ShowAlignToolbar(bool) override {}
  void UpdatePlayButton() override {}
  void SyncModeBars() override {}
  void AddPopupDismiss(PopupDismissEntry*) override {}
  void RemovePopupDismiss(PopupDismissEntry*) override {}
  void SetActiveViewModified(int) override {}
  int IsActiveViewModified() const override { return 0; }
  void UpdateCommands() override {}
  int GetRecorderState() const override { return 104; }
};
