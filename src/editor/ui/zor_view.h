#pragma once
// The editing view of one project window. It shows the ZorProject it is
// given (the project window owns that) and is what the main frame's
// commands reach through g_active_view. It shows the page plainly: the
// canvas in its colour with the recorded screen at the play-head over it.
// Composing objects, the pointer and the control bar, and the editing by
// mouse, arrive with the painting and editing work; until then those
// commands do nothing here.
#include <QAbstractScrollArea>
#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/ui/view_commands.h"

class ZorProject;
class vistrel;

class CZorView : public QAbstractScrollArea, public ViewCommands {
 public:
  // The project must outlive the view.
  explicit CZorView(ZorProject* project, QWidget* parent = nullptr);
  ~CZorView() override;

  ZorProject* project() const { return project_; }
  // Hands the movie to the project (which owns it from now on) and shows it
  // from its start, not modified. 1 on success; 0 for a null movie or a
  // capture area that cannot be shown (the movie is held all the same).
  int AttachProject(std::unique_ptr<vistrel> movie);
  // Forgets the movie without deleting it and shows an empty view.
  std::unique_ptr<vistrel> DetachProject();
  bool IsProjectReady() const;
  // Set by the project window while it is the active one.
  bool IsActive() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  // The play-head time from the movie start; the picture follows.
  void SetCurrentTime(uint32_t ms);
  uint32_t GetCurrentTime() const;
  // Scroll range for the canvas at the zoom: 32 and 72 pixels of margin.
  void UpdateScrollSizes() override;
  // The canvas's top-left corner in viewport pixels.
  QPoint PageOrigin() const;

  // --- ViewCommands
  vistrel* GetMovie() const override;
  int GetViewMode() const override;
  void SetViewMode(int mode) override;
  bool IsPlaying() const override { return false; }
  bool IsReadyToPlay() const override { return IsProjectReady(); }
  timeline_object* GetSelectedObject() const override { return nullptr; }
  std::vector<timeline_object*> GetMultiSelection() const override { return {}; }
  bool CanUndo() const override { return false; }
  bool CanPaste() const override { return false; }
  bool IsModified() const override;
  // Returns the previous value; a change updates the window's "*" mark.
  int SetModified(int value) override;
  int GetZoom() const override;
  void SetZoom(int percent) override;
  int GetMouseMode() const override;
  void SetMouseMode(int mode) override;
  bool IsAtEnd() const override;
  bool IsAtBeginning() const override;
  bool GetShowMouseTrack() const override;
  void SetShowMouseTrack(bool show) override;
  bool GetShowViewRect() const override;
  void SetShowViewRect(bool show) override;
  void Undo() override {}
  void CutSelection() override {}
  void CopySelection() override {}
  void Paste() override {}
  void MoveSelectedUp() override {}
  void MoveSelectedDown() override {}
  void MoveSelectedToTop() override {}
  void MoveSelectedToBottom() override {}
  void GroupSelection() override {}
  void UngroupSelection() override {}
  void ClearMultiSelection() override {}
  void RecalcSelectionBounds() override {}
  void SetLineColor(uint32_t) override {}
  void SetFillColor(uint32_t) override {}
  void SetTextColor(uint32_t) override {}
  void SetLineWidth(int) override {}
  void SetLineAlpha(int) override {}
  void SetFillAlpha(int) override {}
  void SetTextAlpha(int) override {}
  void CopyFrameToClipboard() override {}
  void SetSelectTool() override {}
  void SetLineTool() override {}
  void SetRectangleTool() override {}
  void SetEllipseTool() override {}
  void SetTextFieldTool() override {}
  void SetControlBarTool() override {}
  void InsertNote() override {}
  void InsertButton() override {}
  void InsertText() override {}
  void InsertSound() override {}
  void InsertImage() override {}
  void InsertColorfulNote() override {}
  void StopPlayback() override {}
  void GoToBeginning() override;
  void GoToEnd() override;
  void StepForward() override {}
  void StepBackward() override {}
  void BeginCrop() override {}
  void ApplyCrop() override {}
  void CancelCrop() override {}
  void Repaint() override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // The recorded screen at the play-head, capture size, canvas colour below.
  void RecomposeScreen();

  ZorProject* project_;
  bool active_ = false;
  QImage screen_;
};
