/*
 * Lets the frame be driven without a real editor, with a test setting the state and reading back
 * what happened. The view answers its state queries from public fields, and its command methods
 * count themselves by name, some also keeping their argument or changing the playing state. The
 * window hands that view to the frame, logs the command ids it is offered and accepts those it was
 * told to handle. Neither class owns the movie, selection or view it points to, so a test must
 * keep these alive while the frame can still reach them.
 */
#pragma once
// Stand-ins for the editing view and a project window, recording what the
// frame asks of them.
#include <QLabel>
#include <QMdiSubWindow>

#include <map>
#include <string>
#include <vector>

#include "editor/ui/view_commands.h"
#include "mainframe/project_window.h"

// The fields are independent of each other: Undo() leaves undo as it was, and GoToEnd() does not
// set at_end. A test that needs such a change must make it itself.
class FakeView final : public ViewCommands {
 public:
  // Null stands for a view without a movie, which is what a new FakeView reports until a test sets
  // one.
  vistrel* movie = nullptr;
  int mode = 0, zoom = 100, mouse_mode = 0;
  bool playing = false, ready = true, undo = false, paste = false, modified = false;
  bool track = false, view_rect = false, at_end = false, at_beginning = false;
  timeline_object* selected = nullptr;
  std::vector<timeline_object*> multi;
  // The key is the method's name as a string. A misspelt name reads as 0 calls and raises no
  // error, so take care when expecting zero.
  std::map<std::string, int> calls;
  // Shared by the line, fill and text setters, so look at calls to learn which one ran. The start
  // value -1 tells "never set" from a real alpha of 0.
  int last_alpha = -1;
  // Also shared by three setters, but its start value 0 is the word for the automatic colour too;
  // only calls tells the two apart.
  uint32_t last_colour = 0;
  int last_width = 0;

  void Count(const char* what) { ++calls[what]; }
  // Uses find because operator[] would insert an entry and cannot be used in a const method.
  int Calls(const char* what) const {
    auto it = calls.find(what);
    return it == calls.end() ? 0 : it->second;
  }

  vistrel* GetMovie() const override { return movie; }
  int GetViewMode() const override { return mode; }
  void SetViewMode(int m) override { mode = m; }
  bool IsPlaying() const override { return playing; }
  bool IsReadyToPlay() const override { return ready; }
  timeline_object* GetSelectedObject() const override { return selected; }
  std::vector<timeline_object*> GetMultiSelection() const override { return multi; }
  bool CanUndo() const override { return undo; }
  bool CanPaste() const override { return paste; }
  bool IsModified() const override { return modified; }
  // Returns the state before the call as 0 or 1, so a caller can restore it. Any non-zero value
  // counts as modified: on a clean view SetModified(5) returns 0, and a following SetModified(0)
  // returns 1.
  int SetModified(int v) override {
    const int previous = modified ? 1 : 0;
    modified = v != 0;
    return previous;
  }
  int GetZoom() const override { return zoom; }
  void SetZoom(int z) override { zoom = z; }
  int GetMouseMode() const override { return mouse_mode; }
  void SetMouseMode(int m) override { mouse_mode = m; }
  bool IsAtEnd() const override { return at_end; }
  bool IsAtBeginning() const override { return at_beginning; }
  bool GetShowMouseTrack() const override { return track; }
  void SetShowMouseTrack(bool s) override { track = s; }
  bool GetShowViewRect() const override { return view_rect; }
  void SetShowViewRect(bool s) override { view_rect = s; }
  void Undo() override { Count("Undo"); }
  void CutSelection() override { Count("CutSelection"); }
  void CopySelection() override { Count("CopySelection"); }
  void Paste() override { Count("Paste"); }
  void MoveSelectedUp() override { Count("MoveSelectedUp"); }
  void MoveSelectedDown() override { Count("MoveSelectedDown"); }
  void MoveSelectedToTop() override { Count("MoveSelectedToTop"); }
  void MoveSelectedToBottom() override { Count("MoveSelectedToBottom"); }
  void GroupSelection() override { Count("GroupSelection"); }
  void UngroupSelection() override { Count("UngroupSelection"); }
  void ClearMultiSelection() override { Count("ClearMultiSelection"); }
  void RecalcSelectionBounds() override { Count("RecalcSelectionBounds"); }
  void SetLineColor(uint32_t w) override { Count("SetLineColor"); last_colour = w; }
  void SetFillColor(uint32_t w) override { Count("SetFillColor"); last_colour = w; }
  void SetTextColor(uint32_t w) override { Count("SetTextColor"); last_colour = w; }
  void SetLineWidth(int w) override { Count("SetLineWidth"); last_width = w; }
  void SetLineAlpha(int a) override { Count("SetLineAlpha"); last_alpha = a; }
  void SetFillAlpha(int a) override { Count("SetFillAlpha"); last_alpha = a; }
  void SetTextAlpha(int a) override { Count("SetTextAlpha"); last_alpha = a; }
  void CopyFrameToClipboard() override { Count("CopyFrameToClipboard"); }
  void SetSelectTool() override { Count("SetSelectTool"); }
  void SetLineTool() override { Count("SetLineTool"); }
  void SetRectangleTool() override { Count("SetRectangleTool"); }
  void SetEllipseTool() override { Count("SetEllipseTool"); }
  void SetTextFieldTool() override { Count("SetTextFieldTool"); }
  void SetControlBarTool() override { Count("SetControlBarTool"); }
  void InsertNote() override { Count("InsertNote"); }
  void InsertButton() override { Count("InsertButton"); }
  void InsertText() override { Count("InsertText"); }
  void InsertSound() override { Count("InsertSound"); }
  void InsertImage() override { Count("InsertImage"); }
  void InsertColorfulNote() override { Count("InsertColorfulNote"); }
  // Flips playing as well as counting, so the frame sees the new state when it next asks
  // IsPlaying().
  void TogglePlayback() override {
    Count("TogglePlayback");
    playing = !playing;
  }
  // Counts even when nothing is playing, so a count of 1 does not prove that playback was running.
  void StopPlayback() override {
    Count("StopPlayback");
    playing = false;
  }
  void InsertLoadingScreen() override { Count("InsertLoadingScreen"); }
  // Reports success without creating a file; the path is kept in saved_frame for the test to
  // check.
  int SaveFrameImage(const std::string& path) override {
    Count("SaveFrameImage");
    saved_frame = path;
    return 1;
  }
  std::string saved_frame;
  void GoToBeginning() override { Count("GoToBeginning"); }
  void GoToEnd() override { Count("GoToEnd"); }
  void StepForward() override { Count("StepForward"); }
  void StepBackward() override { Count("StepBackward"); }
  void BeginCrop() override { Count("BeginCrop"); }
  void ApplyCrop() override { Count("ApplyCrop"); }
  void CancelCrop() override { Count("CancelCrop"); }
  void Repaint() override { Count("Repaint"); }
  void UpdateScrollSizes() override { Count("UpdateScrollSizes"); }
  // Takes ownership of the object. A later call replaces it, and with it the previous one, so
  // pointers taken from placed do not outlast the next placement.
  void BeginPlaceObject(ObjectPtr object) override {
    Count("BeginPlaceObject");
    placed = std::move(object);
  }
  ObjectPtr placed;  // the object the last BeginPlaceObject gave
};

// A project window that records the commands offered to it and handles
// those in `handles`.
class FakeProjectWindow final : public QMdiSubWindow, public ProjectWindow {
 public:
  explicit FakeProjectWindow(ViewCommands* view, const QString& title) : view_(view), title_(title) {
    auto* body = new QLabel(title, this);
    // A QLabel takes no keyboard focus by default; with this policy the window has a body that can
    // be focused by click or Tab.
    body->setFocusPolicy(Qt::StrongFocus);
    setWidget(body);
    setWindowTitle(title);
  }
  // The sub window and the ProjectWindow are one object, so when Qt deletes the sub window,
  // pointers to the ProjectWindow become invalid as well.
  QMdiSubWindow* SubWindow() override { return this; }
  // The id is logged before the answer is worked out, so offered also holds refused commands,
  // repeats included. With handles empty, as at the start, every command is refused.
  bool OnCmdMsg(int id) override {
    offered.push_back(id);
    return std::find(handles.begin(), handles.end(), id) != handles.end();
  }
  QString StoredTitle() const override { return title_; }
  // Changes the stored title alone; the caption set in the constructor stays, so the two can
  // differ.
  void SetStoredTitle(const QString& t) override { title_ = t; }
  ViewCommands* View() override { return view_; }

  std::vector<int> offered;
  std::vector<int> handles;

 private:
  // Borrowed from the test and not deleted here.
  ViewCommands* view_;
  QString title_;
};
