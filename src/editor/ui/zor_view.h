#pragma once
// The editing view of one project window. It shows the ZorProject it is
// given (the project window owns that) and is what the main frame's
// commands reach through g_active_view: the page at the view's zoom on the
// workspace colour, with its shadow, the control-bar preview, the recorded
// screen at the play-head, the objects shown then, the recorded pointer
// and, when asked for, the mouse track. Everything is composed in a back
// buffer (24-bit, the same picture form the exports draw objects into, so
// objects draw through the same code) and copied to the window.
// Mouse and key editing, undo and the clipboard are the project's
// ObjectEditor; the view turns events into its calls and shows the result.
#include <QAbstractScrollArea>
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/object_edit.h"
#include "editor/preview_playback.h"
#include "editor/ui/view_commands.h"
#include "editor/view_geometry.h"
#include "imaging/vector_canvas.h"

class QTimer;
class ZorProject;
class vistrel;
struct track_point;

// The project window's two rulers, told where the view is scrolled and
// where the mouse is.
class ViewRulers {
 public:
  virtual ~ViewRulers() = default;
  virtual void UpdateHorzRuler(int origin_x, int cursor_x) = 0;
  virtual void UpdateVertRuler(int origin_y, int cursor_y) = 0;
};

class CZorView : public QAbstractScrollArea, public ViewCommands, public EditListener {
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
  // A movie still being checked is shown first with its opening picture;
  // after that picture is painted the whole movie is taken here (waiting
  // for the check to let go of the frames). Nothing when not pending.
  void FinishOpening();
  bool IsProjectReady() const;
  // Set by the project window while it is the active one.
  bool IsActive() const { return active_; }
  void SetActive(bool active) {
    if (active && !active_) compose_needed_ = true;
    active_ = active;
  }
  // The play-head time from the movie start; the picture follows.
  void SetCurrentTime(uint32_t ms);
  uint32_t GetCurrentTime() const;
  // The play-head, read from the timeline's strip when there is one.
  uint32_t PlayheadTime() const;
  // Moves the timeline's play-head when there is one, else the view's.
  void MovePlayhead(uint32_t ms);
  // Scroll range for the canvas at the zoom: 32 and 72 pixels of margin.
  void UpdateScrollSizes() override;
  void ScrollToBottom() override;
  // The page's top-left corner in viewport pixels.
  QPoint PageOrigin() const;

  // --- coordinates: the page mapping at the zoom and scroll position
  ViewGeometry Geometry() const;
  ViewPoint GetCanvasOffset() const { return Geometry().CanvasOffset(); }
  ViewPoint ViewToPage(int vx, int vy) const { return Geometry().ViewToPage(vx, vy); }
  ViewPoint PageToView(int x, int y) const { return Geometry().PageToView(x, y); }

  // --- painting
  enum ComposeFlags { kBackground = 1, kFrame = 2, kObjects = 4, kAll = 7 };
  // Composes the area (viewport pixels) of the back buffer.
  void Compose(const QRect& area, int flags);
  // Composes and shows the whole view at once, without the overlays.
  void PaintImmediately();
  // Draws the recorded pointer where it is `t` ms after the movie's start,
  // between two mouse events, into the back buffer: the pixels under the
  // pointer drawn last are put back first (a save-under as large as the
  // pointer), so only the pointer moves. With to_window only the old and
  // the new place are repainted. Until the play-head moves again, the view
  // shows the pointer at that time.
  void DrawInterpolatedPointer(uint32_t t, bool to_window);
  // The changed rectangles of the frame in force outlined in magenta.
  void SetDebugOverlay(bool on);
  bool debug_overlay() const { return debug_overlay_; }
  // The back buffer (viewport size + 24 each way), as last composed.
  const QImage& ViewBuffer() const { return buffer_; }
  // Marks every object's drawing cache stale (after a resize).
  void InvalidateObjectCaches();
  // Repaints the object's place at the zoom, 10 pixels around it.
  void InvalidateObject(timeline_object* object);
  // The objects the last composition drew, top layer last.
  const std::vector<timeline_object*>& DrawnObjects() const { return drawn_objects_; }

  // "Paste text to:" before text from the clipboard is pasted: IDOK with
  // 0 (text box) or 1 (note) in `choice`. Tests put their own.
  std::function<int(int32_t& choice)> ask_paste_target;

  // The project window's rulers (may be null).
  void SetRulers(ViewRulers* rulers) { rulers_ = rulers; }
  // Tells the rulers the scroll origin and the mouse point (viewport pixels).
  void UpdateRulers(int x, int y);

  // --- ViewCommands
  vistrel* GetMovie() const override;
  int GetViewMode() const override;
  void SetViewMode(int mode) override;
  bool IsPlaying() const override { return playing_; }
  bool IsReadyToPlay() const override { return IsProjectReady(); }
  timeline_object* GetSelectedObject() const override;
  ObjectRemover* GetObjectRemover() override { return remover_.get(); }
  std::vector<timeline_object*> GetMultiSelection() const override;
  bool CanUndo() const override;
  bool CanPaste() const override;
  bool IsModified() const override;
  // Returns the previous value; a change updates the window's "*" mark.
  int SetModified(int value) override;
  int GetZoom() const override;
  void SetZoom(int percent) override;
  int GetMouseMode() const override;
  void SetMouseMode(int mode) override;
  bool IsAtEnd() const override;
  bool IsAtBeginning() const override;
  // The View menu's mouse-track switch: whether the recorded pointer and
  // its marks are shown, kept in the movie (so the project becomes
  // modified when it changes).
  bool GetShowMouseTrack() const override;
  void SetShowMouseTrack(bool show) override;
  // The mouse row's lock: a locked track's points cannot be dragged.
  void SetMouseTrackLocked(bool lock) override;
  bool GetShowViewRect() const override;
  std::optional<GroupEditView> GroupEditViewNow() const override;
  void SetShowViewRect(bool show) override;
  void Undo() override;
  void CutSelection() override;
  void CopySelection() override;
  void Paste() override;
  void MoveSelectedUp() override;
  void MoveSelectedDown() override;
  void MoveSelectedToTop() override;
  void MoveSelectedToBottom() override;
  void GroupSelection() override;
  void UngroupSelection() override;
  void ClearMultiSelection() override;
  void RecalcSelectionBounds() override { Recompose(); }
  void SetLineColor(uint32_t word) override;
  void SetFillColor(uint32_t word) override;
  void SetTextColor(uint32_t word) override;
  void SetLineWidth(int width) override;
  void SetLineAlpha(int alpha) override;
  void SetFillAlpha(int alpha) override;
  void SetTextAlpha(int alpha) override;
  // The picture at the play-head at 100 %, objects and pointer included,
  // without touching the recorded picture.
  void CopyFrameToClipboard() override;
  QImage FramePicture();
  void DeleteSelection(bool with_undo) override;
  void NudgeSelection(int dx, int dy) override;
  void SetSelectTool() override;
  void SetLineTool() override;
  void SetRectangleTool() override;
  void SetEllipseTool() override;
  void SetTextFieldTool() override;
  void SetControlBarTool() override;
  // Places the object at the next click.
  void BeginPlaceObject(ObjectPtr object) override;
  // Each opens the new object's property dialog; see ObjectEditor::InsertObject.
  void InsertNote() override;
  void InsertButton() override;
  void InsertText() override;
  void InsertSound() override;
  void InsertImage() override;
  void InsertColorfulNote() override;
  // A file dropped on the window: false when it is not a picture the view
  // takes (the main frame then handles the file otherwise).
  bool InsertDroppedImage(const std::string& path) override;
  // The loading bar and its "Loading..." text, centred on the canvas.
  void InsertLoadingScreen() override;
  // The picture at the play-head, as CopyFrameToClipboard makes it, written
  // as a 24-bit .bmp file: 1 when written, else 0.
  int SaveFrameImage(const std::string& path) override;
  // Play: from the play-head to the next stop flag, the end of the time
  // selection or the movie's end, with the movie's sounds (unless the
  // sound preview is off); while playing, stops. Nothing at the end.
  void TogglePlayback() override;
  // Ends the preview where it stands, every sound silenced.
  void StopPlayback() override;
  // One step of the preview (the timer's): the time from the clock, the
  // sounds that are due, the stop rules, then the picture: composed afresh
  // only when a frame or mouse event was reached, the visible objects
  // changed or the view scrolled; otherwise only the pointer moves.
  void PreviewTick();
  // Whether Play starts the movie's sounds (the narration plays without).
  void SetSoundPreview(bool on) { sound_preview_ = on; }
  // Tests put their own clock and sound output in; null restores the
  // program's.
  void SetPreviewClock(PreviewClock* clock);
  void SetPreviewSound(PreviewSound* sound);
  // How many times the whole view was composed.
  int Compositions() const { return compositions_; }
  // The four move the timeline's play-head (and so the view).
  void GoToBeginning() override;
  void GoToEnd() override;
  void StepForward() override;
  void StepBackward() override;
  // The crop rectangle starts as the whole canvas.
  void BeginCrop() override;
  // Replaces the movie by its crop; a crop that yields no movie leaves it
  // as it was. Either way crop mode's overlay goes.
  void ApplyCrop() override;
  void CancelCrop() override;
  // Crop mode's marks over the composed view: the parts cut away tinted
  // red, the crop's edges across the view, and the sizes of the recorded
  // frame and of the canvas in navy.
  void DrawCropOverlay(QPainter& p);
  // A size mark from a to b along the line `at` (horizontal or vertical),
  // the length written in its middle, with ticks `tick` pixels long.
  void DrawDimension(QPainter& p, int a, int b, int at, int tick, bool horizontal, const QColor& colour);
  // The crop rectangle in viewport pixels.
  QRect CropRectInView() const;
  void Repaint() override;
  void FramesChanged() override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

  // --- EditListener
  void EditRepaint() override { Recompose(); }
  void ObjectAdded(timeline_object*) override;
  void ObjectRemoved(timeline_object*) override;
  void LayersReordered() override;
  void SelectionChanged(timeline_object* object) override;
  void AddedToMultiSelection(timeline_object* object) override;
  void ShowAlignToolbar(bool show) override;
  void ModifiedChanged() override;
  void TimesRestored() override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  // The next paint composes the buffer afresh.
  void Recompose();
  void ResizeViewBuffer(int cx, int cy);
  void DrawPageBackground(const QRect& area);
  void DrawPageShadow(const platform::Rect& page);
  void FillCanvasMargin(const QRect& area);
  void DrawControlBar(const platform::Rect& bar);
  void DrawFrame(const QRect& area);
  void DrawObjects();
  // The time objects and the pointer are shown at: the preview's while it
  // plays, else the play-head.
  uint32_t ShownTime() const;
  // Composes the whole view at the preview's time t and shows it.
  void PaintPreviewFrame(uint32_t t);
  // The objects shown at the preview's time differ from those drawn last.
  bool HasVisibleSetChanged() const;
  // The preview's end: by itself (at a stop flag, the selection's or the
  // movie's end) or stopped (kNone).
  void EndPreview(PreviewRun::End why);
  // Gives the sound output the sounds due by clock `now`.
  void HandOutSounds(uint32_t now);
  void DrawMouseTrackMarks();
  void DrawChangedRectangles();
  // The cursor for the mouse at p (viewport pixels).
  void UpdateCursor(const QPoint& p);
  // The recorded pointer of a mouse event with its hot spot at page (x, y).
  void DrawMousePointer(const track_point* point, int x, int y);
  // The object a tool is drawing or placing, not yet in the movie.
  void DrawPendingObject();

  ZorProject* project_;
  std::unique_ptr<EditorObjectRemover> remover_;
  bool active_ = false;
  QImage buffer_;  // 24-bit, top row first
  QSize last_client_{-1, -1};
  VectorCanvas canvas_;
  QImage bar_picture_;
  int bar_kind_loaded_ = -1;
  std::vector<timeline_object*> drawn_objects_;
  ViewRulers* rulers_ = nullptr;
  QPoint last_mouse_;
  bool compose_needed_ = true;
  bool opening_queued_ = false;  // FinishOpening follows the first paint
  bool debug_overlay_ = false;
  // The interpolated pointer: its time, and the pixels it covers.
  bool interpolating_ = false;
  uint32_t pointer_time_ = 0;
  QImage save_under_;
  QRect save_under_rect_;
  // The preview.
  QTimer* preview_timer_ = nullptr;
  PreviewClock* clock_;
  PreviewSound* sound_;
  std::optional<PreviewRun> run_;
  bool playing_ = false;
  bool sound_preview_ = true;
  uint32_t preview_time_ = 0;
  int compositions_ = 0;
  // The right-hand Ctrl and Shift keys, told apart by their key codes.
  bool right_ctrl_ = false, right_shift_ = false;
};
