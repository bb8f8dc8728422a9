#pragma once
// Editing the inserted objects of one project: the selection (one selected
// object, a multi-selection, the rubber band), the mouse machine of the
// editing view (select, move, resize by a handle, move several, drawing
// tools, placing a prepared object), the undo list of moves and deletions,
// layer order, group and ungroup, and the private clipboard format
// ("FOFORMAT") that copies objects between projects. Coordinates given to
// the mouse functions are view pixels mapped by the view's ViewGeometry.
// No Qt: the view passes its events and clipboard bytes in.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor/movie_times.h"
#include "editor/view_geometry.h"
#include "items/font_record.h"
#include "items/timeline_object.h"
#include "movie/mouse_sounds.h"
#include "platform/rect.h"

class ZorProject;
class vistrel;
struct track_point;

// What the editing tells the windows around it; every call may be ignored.
class EditListener {
 public:
  virtual ~EditListener() = default;
  // The picture changed: compose again and repaint.
  virtual void EditRepaint() {}
  // Rows of the object tree.
  virtual void ObjectAdded(timeline_object*) {}
  virtual void ObjectRemoved(timeline_object*) {}
  virtual void LayersReordered() {}
  // The single selection changed (colour buttons, the tree's row; null
  // leaves no row selected).
  virtual void SelectionChanged(timeline_object*) {}
  // An object joined the multi-selection: its row is selected beside the
  // others.
  virtual void AddedToMultiSelection(timeline_object*) {}
  virtual void ShowAlignToolbar(bool) {}
  virtual void ModifiedChanged() {}
  // Undo put back the times of frames, track points and objects and the
  // movie's end: the screen, the timeline and the scroll range follow.
  virtual void TimesRestored() {}
};

// Mouse modes of the editing view.
enum MouseMode : int {
  MOUSE_IDLE = 0,
  MOUSE_TRACK_POINT = 1,
  MOUSE_MOVE = 3,
  MOUSE_RESIZE = 4,
  MOUSE_MULTI_MOVE = 8,
  MOUSE_BAND = 9,
  TOOL_LINE = 10,
  TOOL_ELLIPSE = 11,
  TOOL_PLACE_TEXT = 12,
  TOOL_PLACE_NOTE = 13,
  TOOL_PLACE_IMAGE = 14,
  TOOL_PLACE_BUTTON = 15,
  TOOL_SOUND = 16,
  TOOL_RECTANGLE = 17,
  TOOL_CONTROL_BAR = 18,
  TOOL_TEXT_FIELD = 20,
  TOOL_PLACE_OBJECT = 21,
};

struct UndoRecord {
  uint32_t group = 0;
  // 0 deleted (owned holds it), 1 moved by the mouse, 2 the movie's times
  // changed by a marker dragged on the timeline (times holds them as they were)
  uint32_t kind = 0;
  int32_t dx = 0, dy = 0;  // kind 1: the move back, page pixels
  timeline_object* object = nullptr;
  ObjectPtr owned;
  std::unique_ptr<MovieTimes> times;
};

// The clipboard's MIME type; the bytes are those of the private format.
inline constexpr const char* kObjectClipMime = "application/x-orvanto-foformat";
// Records on the clipboard are always in this layout.
inline constexpr uint32_t kClipArchiveVersion = 20;

// The private format: movie start, count, then each object as its type byte
// and its record. Loading and control bars are never put on the clipboard
// (the reader stops at them, which would lose the objects after them).
std::vector<uint8_t> write_object_clip(uint32_t movie_start, const std::vector<timeline_object*>& objects);
struct ObjectClip {
  uint32_t movie_start = 0;
  std::vector<ObjectPtr> objects;
  bool complete = false;  // false: the data ended early or held a fault
};
// Reads what it can: every count and length is checked against the bytes
// there, and on a fault the objects read before it are kept.
ObjectClip read_object_clip(std::span<const uint8_t> bytes);

class ObjectEditor;
// Objects of the editor's movie go through the editor; any other movie's
// are destroyed directly.
class EditorObjectRemover : public ObjectRemover {
 public:
  explicit EditorObjectRemover(ObjectEditor& editor) : editor_(editor) {}
  void RemoveObjects(vistrel& movie, const std::function<bool(const timeline_object&)>& doomed) override;

 private:
  ObjectEditor& editor_;
};

class ObjectEditor {
 public:
  explicit ObjectEditor(ZorProject& project) : project_(project) {}
  ~ObjectEditor();
  ObjectEditor(const ObjectEditor&) = delete;
  ObjectEditor& operator=(const ObjectEditor&) = delete;

  void SetListener(EditListener* listener) { listener_ = listener; }
  // Forgets the selection, the pending object and the undo list (before the
  // movie goes).
  void Reset();

  // --- selection
  timeline_object* GetSelectedObject() const { return selected_; }
  const std::vector<timeline_object*>& GetMultiSelection() const { return multi_; }
  bool HasMultiSelection() const { return !multi_.empty(); }
  timeline_object* anchor() const { return anchor_; }
  void SelectObject(timeline_object* object, bool tell_tree = true);
  void AddToMultiSelection(timeline_object* object);
  // Selects what lies wholly inside the band (view pixels), or with `touch`
  // what meets it at all.
  void SelectInRect(const platform::Rect& band, bool touch, const ViewGeometry& g);
  void ClearMultiSelection();
  // The view now shows another scene (the loading screen, the movie, the
  // crop): selected objects of other scenes are let go of, as they are
  // neither shown nor meant to be edited there.
  void SceneChanged();
  // The multi-selection ordered from the bottom layer to the top.
  void SortSelectionByZOrder();
  // The union of the multi-selected objects' bounding rectangles (view).
  platform::Rect SelectionBounds(const ViewGeometry& g) const;
  // The topmost object shown at the play-head under the view point.
  timeline_object* HitTestObject(int x, int y, const ViewGeometry& g) const;
  // The mouse-track point under the view point, when the track's marks are
  // shown: one of those within 125 ms after the event in force.
  track_point* HitTestTrackPoint(int x, int y, const ViewGeometry& g) const;
  // The point clicked last (marked), or null.
  const track_point* selected_point() const;
  // Unmarks the selected point (the play-head moved to another time).
  void ClearSelectedPoint();
  // While a track point is dragged: the line from the point before it
  // through the mouse to the point after it (view pixels; a missing
  // neighbour drops its segment). Empty before the first move.
  std::vector<ViewPoint> TrackDragLine(const ViewGeometry& g) const;
  // Play-head time on the recording clock.
  uint32_t Now() const;

  // --- the mouse machine (view pixels)
  void ButtonDown(int x, int y, bool ctrl, const ViewGeometry& g);
  void MouseMove(int x, int y, const ViewGeometry& g);
  void ButtonUp(int x, int y, bool ctrl, const ViewGeometry& g);
  // The rubber band (normalised, view pixels) while one is dragged.
  bool BandActive() const;
  platform::Rect Band() const;
  // The object being drawn or placed (not yet in the movie).
  timeline_object* pending() const { return pending_.get(); }
  // Leaves every tool and drops the pending object.
  void SetSelectTool();
  // One of the drawing tools (line, ellipse, rectangle, control bar, text
  // field); one-shot.
  void SetTool(int mode);
  // Places the object at the next click (a prepared group or any object
  // an insert command made).
  void BeginPlaceObject(ObjectPtr object, int mode = TOOL_PLACE_OBJECT);
  // --- crop mode (view mode 2): the crop rectangle in canvas pixels from
  // the canvas's corner, its edges dragged by the mouse.
  void BeginCrop();
  const platform::Rect& crop_rect() const { return crop_rect_; }
  void SetCropRect(const platform::Rect& r) { crop_rect_ = r; }
  // 1 top, 2 bottom, 3 left, 4 right: the point within 2 pixels of it; 0.
  int HitTestCropEdge(int x, int y, const ViewGeometry& g) const;
  // The edge being dragged (0 none) and its guide point (view pixels).
  int crop_edge() const { return crop_edge_; }
  ViewPoint crop_guide() const { return guide_; }
  // Arrow keys: one page pixel; no undo.
  void Nudge(int dx, int dy);

  // --- commands
  // Puts the object on the top layer and returns it.
  timeline_object* AddObject(ObjectPtr object);
  void DeleteSelection(bool with_undo);
  void MoveSelectedUp();
  void MoveSelectedDown();
  void MoveSelectedToTop();
  void MoveSelectedToBottom();
  timeline_object* GroupSelection();
  void UngroupSelection();
  void SetFillColor(uint32_t word);
  void SetLineColor(uint32_t word);
  void SetTextColor(uint32_t word);
  void SetFillAlpha(int alpha);
  void SetLineAlpha(int alpha);
  void SetTextAlpha(int alpha);
  void SetLineWidth(int width);

  // --- undo
  bool CanUndo() const { return !undo_.empty(); }
  void Undo();
  void ClearUndo();
  // A drag on the timeline changed the movie's times from `before`: one
  // step of its own in the undo list.
  void RecordTimes(MovieTimes before);
  // An object freed elsewhere: its move records go.
  void ForgetRecords(const timeline_object* object);
  // After the movie's objects changed outside the editing (time ranges cut,
  // click sounds made again): the selection and the move records let go of
  // objects that are no longer there.
  void Revalidate();
  // Removes and destroys the movie's top-level objects the test picks, as a
  // delete without undo does: the selection, the tree and the move records
  // let go of each. Returns how many went.
  int RemoveObjects(const std::function<bool(const timeline_object&)>& doomed);
  bool movie_is(const vistrel* m) const { return m && movie() == m; }
  const std::vector<UndoRecord>& undo_list() const { return undo_; }

  // --- clipboard bytes
  // The selection in the private format; empty when nothing is selected.
  std::vector<uint8_t> CopySelection();
  // A picture from the clipboard, already written as a 24-bit BMP file in
  // the project's folder: an image object of it is prepared and its
  // property dialog shown; after OK with a picture the next click places
  // it. Otherwise, and whenever the prepared object is dropped, the file is
  // removed. True when it waits to be placed.
  bool PastePicture(const std::string& bmp_path, platform::WindowHandle parent);
  // Text from the clipboard as a new note (`as_note`) or text box holding
  // it: its property dialog runs, and when the text is then not empty the
  // next click places it. Nothing is kept after Cancel or with the text
  // emptied. True when it waits to be placed.
  bool PasteText(const std::string& text, bool as_note, platform::WindowHandle parent);
  // The first "DIB%d.bmp" from 1000 up not in the project's folder.
  std::string NextPictureFile() const;
  // --- insert commands
  enum InsertKind { INSERT_NOTE, INSERT_BUTTON, INSERT_TEXT, INSERT_SOUND, INSERT_IMAGE, INSERT_COLORFUL_NOTE };
  // Creates the object at the play-head for a second, in the view mode's
  // scene, and runs its property dialog. A note, text or colourful note
  // with something written, a finished button wizard or a loaded picture
  // then waits for the click that places it; a sound with a file is added
  // at once. Anything else (Cancel, no dialog, nothing written or chosen)
  // inserts nothing. True when something was kept.
  bool InsertObject(InsertKind kind, platform::WindowHandle parent);
  // A file dropped on the view: false (nothing prepared) when the image
  // cache cannot load it or its dialog does not end with a picture.
  bool InsertDroppedImage(const std::string& path, platform::WindowHandle parent);
  // The loading bar centred on the canvas and "Loading..." above its left
  // end, both in the view mode's scene; nothing when the movie already has
  // a loading bar. `measure` gives the text's extent in its font. True when
  // added.
  bool InsertLoadingScreen(const std::function<ViewPoint(const std::string&, const LogFont&)>& measure);
  // Pastes the objects of the private format 10 pixels right of and below
  // where they were, from the play-head, multi-selected. Returns how many.
  int Paste(std::span<const uint8_t> bytes);

 private:
  vistrel* movie() const;
  bool VisibleNow(const timeline_object& o, uint32_t now) const;
  void Modified();
  void Repaint();
  void RemoveFromSelection(timeline_object* object);
  ObjectPtr Unlink(timeline_object* object);
  void LinkImages(timeline_object& object);
  void MoveBy(const std::vector<timeline_object*>& objects, int x, int y, const ViewGeometry& g);
  void ToolDown(int x, int y, const ViewGeometry& g);
  void ToolDrag(int x, int y, const ViewGeometry& g);
  void SetNoteTip();
  void DropPending();

  ZorProject& project_;
  EditListener* listener_ = nullptr;
  timeline_object* selected_ = nullptr;
  timeline_object* anchor_ = nullptr;
  std::vector<timeline_object*> multi_;
  std::vector<UndoRecord> undo_;
  uint32_t undo_group_ = 0;
  // The drag.
  int start_x_ = 0, start_y_ = 0, last_x_ = 0, last_y_ = 0;
  int applied_x_ = 0, applied_y_ = 0;  // page pixels already moved
  bool drawing_ = false;
  track_point* selected_point_ = nullptr;
  // The selected point's neighbours as they were when it was hit (page
  // pixels), and the mouse while it is dragged (view pixels).
  std::optional<ViewPoint> point_before_, point_after_;
  std::optional<ViewPoint> point_drag_;
  platform::Rect crop_rect_;
  int crop_edge_ = 0;
  ViewPoint guide_;
  ViewPoint ClampToCanvas(int x, int y, const ViewGeometry& g) const;  // checked against the track at each use
  ObjectPtr pending_;
  ObjectPtr prepared_;
  std::string pending_file_;  // a pasted picture's file, removed unless placed
};
