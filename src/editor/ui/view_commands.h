#pragma once
// What the main frame calls on the editing view, the timeline's time ruler
// strip and the object tree. The view, strip and tree implement these; the
// frame reaches them through the program-wide pointers of
// editor_pointers.h and does nothing while a pointer is null. The names are
// the view's own operations.
#include <cstdint>
#include <string>
#include <vector>

#include <optional>

#include "items/group_object.h"
#include "items/timeline_object.h"

class vistrel;
class rect_item;
class ObjectRemover;

class ViewCommands {
 public:
  virtual ~ViewCommands() = default;
  // State the command rules read.
  virtual vistrel* GetMovie() const = 0;  // the attached movie, or null
  virtual int GetViewMode() const = 0;    // 0 normal, 1 loading screen, 2 crop
  virtual void SetViewMode(int mode) = 0;
  virtual bool IsPlaying() const = 0;
  virtual bool IsReadyToPlay() const = 0;
  virtual timeline_object* GetSelectedObject() const = 0;
  virtual std::vector<timeline_object*> GetMultiSelection() const = 0;
  virtual bool CanUndo() const = 0;
  virtual bool CanPaste() const = 0;
  virtual bool IsModified() const = 0;
  // Returns the previous value.
  virtual int SetModified(int value) = 0;
  virtual int GetZoom() const = 0;
  virtual void SetZoom(int percent) = 0;
  virtual int GetMouseMode() const = 0;
  virtual void SetMouseMode(int mode) = 0;
  virtual bool IsAtEnd() const = 0;
  virtual bool IsAtBeginning() const = 0;
  virtual bool GetShowMouseTrack() const = 0;
  virtual void SetShowMouseTrack(bool show) = 0;
  virtual void SetMouseTrackLocked(bool /*lock*/) {}
  virtual bool GetShowViewRect() const = 0;
  // Where a group looks for the child its Properties edits: the play-head,
  // the drawing offsets and zoom, the last mouse point. None without a
  // movie or a time strip.
  virtual std::optional<GroupEditView> GroupEditViewNow() const { return std::nullopt; }
  virtual void SetShowViewRect(bool show) = 0;
  // Editing.
  virtual void Undo() = 0;
  virtual void CutSelection() = 0;
  virtual void CopySelection() = 0;
  virtual void Paste() = 0;
  virtual void MoveSelectedUp() = 0;
  virtual void MoveSelectedDown() = 0;
  virtual void MoveSelectedToTop() = 0;
  virtual void MoveSelectedToBottom() = 0;
  virtual void GroupSelection() = 0;
  virtual void UngroupSelection() = 0;
  virtual void ClearMultiSelection() = 0;
  virtual void RecalcSelectionBounds() = 0;
  virtual void SetLineColor(uint32_t word) = 0;
  virtual void SetFillColor(uint32_t word) = 0;
  virtual void SetTextColor(uint32_t word) = 0;
  virtual void SetLineWidth(int width) = 0;
  virtual void SetLineAlpha(int alpha) = 0;
  virtual void SetFillAlpha(int alpha) = 0;
  virtual void SetTextAlpha(int alpha) = 0;
  virtual void CopyFrameToClipboard() = 0;
  // Deletes the selected objects (with an undo record when asked); moves
  // them by page pixels (the arrow keys).
  virtual void DeleteSelection(bool /*with_undo*/) {}
  virtual void NudgeSelection(int /*dx*/, int /*dy*/) {}
  // Removes objects of the view's movie so that its selection, tips and
  // undo steps let go of them; null where the view has none.
  virtual ObjectRemover* GetObjectRemover() { return nullptr; }
  // Tools.
  virtual void SetSelectTool() = 0;
  virtual void SetLineTool() = 0;
  virtual void SetRectangleTool() = 0;
  virtual void SetEllipseTool() = 0;
  virtual void SetTextFieldTool() = 0;
  virtual void SetControlBarTool() = 0;
  virtual void InsertNote() = 0;
  virtual void InsertButton() = 0;
  virtual void InsertText() = 0;
  virtual void InsertSound() = 0;
  virtual void InsertImage() = 0;
  virtual void InsertColorfulNote() = 0;
  // A dropped file: false when the view does not take it.
  virtual bool InsertDroppedImage(const std::string& /*path*/) { return false; }
  virtual void InsertLoadingScreen() {}
  // Places the object at the next click (a group from the library).
  virtual void BeginPlaceObject(ObjectPtr /*object*/) {}
  // The frame at the play-head as a 24-bit .bmp file: 1 written, else 0.
  virtual int SaveFrameImage(const std::string& /*path*/) { return 0; }
  // Playing: Play starts the preview unless it stands at the end.
  virtual void TogglePlayback() {}
  virtual void StopPlayback() = 0;
  virtual void GoToBeginning() = 0;
  virtual void GoToEnd() = 0;
  virtual void StepForward() = 0;
  virtual void StepBackward() = 0;
  // Crop mode.
  virtual void BeginCrop() = 0;
  virtual void ApplyCrop() = 0;
  virtual void CancelCrop() = 0;
  // Repainting.
  virtual void Repaint() = 0;
  // Recorded frames were switched off or on: the shown picture is composed
  // again from the frames now active, and repainted.
  virtual void FramesChanged() { Repaint(); }
  virtual void UpdateScrollSizes() = 0;
  // Scrolls to the left edge and the bottom, where the control bar is drawn;
  // nothing when the view has no vertical scroll bar.
  virtual void ScrollToBottom() {}
};

class TimeStripCommands {
 public:
  virtual ~TimeStripCommands() = default;
  virtual uint32_t GetPlayheadTime() const = 0;  // from the movie start
  virtual void SetPlayheadTime(uint32_t ms) = 0;
  virtual bool HasTimeRange() const = 0;
  // The time selection's two ends (ms from the movie start, either order);
  // false when there is none.
  virtual bool GetTimeSelection(uint32_t& /*a*/, uint32_t& /*b*/) const { return false; }
  // The range and the Ctrl+click anchor go (after the range was cut out).
  virtual void ClearTimeSelection() {}
  virtual bool EventAtPlayhead() const = 0;
  virtual void InsertStopFlag() = 0;
  virtual void InsertAction() = 0;
  virtual void ModifyAction() = 0;
  virtual void InsertFrameLabel() = 0;
  virtual void RenameFrameLabel() = 0;
  virtual void DeleteFlag() = 0;
  virtual void RemoveAllFlags() = 0;
  virtual void ToggleTimelineHeight() = 0;
};

class ObjectTreeCommands {
 public:
  virtual ~ObjectTreeCommands() = default;
  virtual void MixAudioLayers() = 0;
  // The frame picked on the tree's frame row, or null.
  virtual rect_item* GetPickedFrame() const = 0;
  // After the movie changed: rows of objects that are gone go, new ones come.
  virtual void Repaint() = 0;
  // The active view's edits: an object's row comes or goes with it, rows
  // follow the layer order and the view's selected object.
  virtual void ObjectAdded(timeline_object*) { Repaint(); }
  virtual void ObjectRemoved(timeline_object*) { Repaint(); }
  virtual void LayersReordered() { Repaint(); }
  virtual void SelectionChanged(timeline_object*) { Repaint(); }
  // An object joined the view's multi-selection: its row is selected too,
  // the rows selected before stay so.
  virtual void AddRowToSelection(timeline_object*) { Repaint(); }
  // A view was given another movie, or lost it: the rows are built again.
  virtual void MovieChanged() { Repaint(); }
  // The "Mouse" row is the selected row: Properties then means the movie's
  // pointer settings rather than an object's.
  virtual bool IsMouseRowSelected() const { return false; }
};
