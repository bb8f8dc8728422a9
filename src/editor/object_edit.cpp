/*
 * Turns mouse input in the movie view and the edit commands into changes of the movie's objects,
 * track points and crop rectangle, with undo and clipboard bytes. ButtonDown chooses a mouse mode
 * in project_, MouseMove acts by it and ButtonUp finishes it. An object being inserted waits in
 * pending_ or prepared_ until a press places it and the release hands it to the movie through
 * AddObject. The movie's list owns the objects, or an undo record after an undoable deletion; the
 * selection and the undo records also point at them plainly, so code that destroys an object must
 * clear those pointers.
 */
#include "editor/object_edit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <filesystem>
#include <unordered_set>

#include "editor/zor_project.h"
#include "editor/frame_composer.h"
#include "items/button_object.h"
#include "items/group_object.h"
#include "items/image_cache.h"
#include "items/object_factory.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "items/text_objects.h"
#include "movie/mouse_track.h"
#include "movie/vistrel.h"
#include "platform/archive.h"

namespace {

// trunc(delta * 100 / zoom): a mouse distance in page pixels.
int PageDelta(int delta, int zoom) { return static_cast<int>(std::trunc(delta * 100.0 / (zoom > 0 ? zoom : 100))); }

// read_object_clip stops at the same two types by their codes, so the two tests have to change
// together.
bool OnClipboard(const timeline_object& o) { return o.type() != OBJ_LOADING_BAR && o.type() != OBJ_CONTROL_BAR; }

// A stock picture name that would lead out of the program's folder.
bool UnsafeStockName(const std::string& name) {
  // Two dots count anywhere in the name, so a..b.bmp is caught as well as ..\b.bmp.
  return name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
         name.find("..") != std::string::npos;
}

}  // namespace

// The layout is the movie's start, the number of objects, then the objects one after another. The
// count stands before them and has to be exact, because the reader takes it as the number to
// expect; so the counting loop and the writing loop use the same test, null pointers included.
std::vector<uint8_t> write_object_clip(uint32_t movie_start, const std::vector<timeline_object*>& objects) {
  platform::Archive ar = platform::Archive::writer();
  uint32_t count = 0;
  for (timeline_object* o : objects)
    if (o && OnClipboard(*o)) ++count;
  ar.write_u32(movie_start);
  ar.write_u32(count);
  for (timeline_object* o : objects)
    if (o && OnClipboard(*o)) write_object_element(ar, *o);
  return ar.written();
}

// Reads back the layout of write_object_clip. Broken data ends the reading early instead of
// throwing an archive error at the caller: complete is set only once the announced number of
// objects has been read, and objects holds those finished until then.
ObjectClip read_object_clip(std::span<const uint8_t> bytes) {
  ObjectClip clip;
  platform::Archive ar = platform::Archive::reader(bytes);
  ar.set_version(kClipArchiveVersion);
  try {
    clip.movie_start = ar.read_u32();
    const uint32_t count = ar.read_u32();
    for (uint32_t i = 0; i < count; ++i) {
      if (ar.remaining() == 0) return clip;  // a count larger than the data
      const uint8_t code = ar.read_u8();
      // Only the pasteable classes; anything else ends the reading.
      if (code < OBJ_RECT || code > OBJ_COLORFUL_NOTE || code == OBJ_LOADING_BAR || code == OBJ_CONTROL_BAR)
        return clip;
      ObjectPtr object = make_object(code);
      if (auto* group = dynamic_cast<group_object*>(object.get()))
        group->serialize_nested(ar, 0);
      else
        object->serialize(ar);
      // An object joins the clip only after its whole body was read; one cut short by an exception
      // is destroyed with the local pointer.
      clip.objects.push_back(std::move(object));
    }
    clip.complete = true;
  } catch (const platform::ArchiveException&) {
    // What was read before the fault is kept.
  } catch (const std::length_error&) {
  } catch (const std::bad_alloc&) {
  }
  return clip;
}

ObjectEditor::~ObjectEditor() { Reset(); }

// Lets go of everything that points into the movie and of the objects held here, deleting an
// unplaced pasted picture's file through DropPending. The destructor runs this too, and a marked
// track point makes it call the listener, so a listener still set must be alive then.
void ObjectEditor::Reset() {
  ClearSelectedPoint();
  selected_ = nullptr;
  anchor_ = nullptr;
  multi_.clear();
  DropPending();
  drawing_ = false;
  ClearUndo();
}

vistrel* ObjectEditor::movie() const { return project_.movie(); }

// The play-head counts from the movie's start while objects and track points carry absolute times:
// with a start of 5000 and the play-head at 1200 this gives 6200.
uint32_t ObjectEditor::Now() const {
  vistrel* m = movie();
  return m ? m->start_ms + project_.current_time_ms() : 0;
}

// Both ends of the span count: an object from 1000 to 2000 is still there at 2000, together with
// one that starts at 2000. The object's scene must also equal the view mode.
bool ObjectEditor::VisibleNow(const timeline_object& o, uint32_t now) const {
  return o.start_ms <= now && now <= o.end_ms && o.scene == static_cast<uint32_t>(project_.view_mode());
}

void ObjectEditor::Modified() {
  if (project_.SetModified(1) == 0 && listener_) listener_->ModifiedChanged();
}

void ObjectEditor::Repaint() {
  if (listener_) listener_->EditRepaint();
}

// --- selection

void ObjectEditor::SelectObject(timeline_object* object, bool tell_tree) {
  (void)tell_tree;
  // The anchor follows the object passed in even when the checks below leave the selection
  // unchanged; null keeps the old anchor.
  if (object) anchor_ = object;
  if (!movie()) return;
  if (object == selected_) return;
  // While a multi-selection stands, only its members can become the single selection. Anything
  // else, null included, just empties selected_, and the listener is not told.
  if (!multi_.empty() && std::find(multi_.begin(), multi_.end(), object) == multi_.end()) {
    selected_ = nullptr;
    return;
  }
  selected_ = object;
  if (listener_) listener_->SelectionChanged(object);
  Repaint();
}

// Adding a member twice does nothing. The first addition also takes in the singly selected object,
// so that selecting A and then adding B gives A and B, in that order.
void ObjectEditor::AddToMultiSelection(timeline_object* object) {
  if (!object || std::find(multi_.begin(), multi_.end(), object) != multi_.end()) return;
  if (multi_.empty()) {
    if (selected_ && selected_ != object) {
      // The old selection has to be in multi_ before SelectObject(nullptr) runs: that call then
      // empties selected_ without sending SelectionChanged, which would otherwise follow the row
      // just added.
      multi_.push_back(selected_);
      if (listener_) listener_->AddedToMultiSelection(selected_);
      SelectObject(nullptr, true);
    } else if (!selected_ && listener_) {
      // Begun with nothing selected: the rows show the members only (not
      // the Mouse or Graphics row picked before).
      listener_->SelectionChanged(nullptr);
    }
  }
  // If the object was already the single selection it now stands in both selected_ and multi_;
  // DeleteSelection and CopySelection take it out of multi_ so that it is handled once.
  multi_.push_back(object);
  if (listener_) listener_->AddedToMultiSelection(object);
  Repaint();
}

// Replaces the whole selection by the objects of the current scene and time that the band reaches.
// The band is in view pixels, so each object's bounds are asked for at the current origin and
// zoom.
void ObjectEditor::SelectInRect(const platform::Rect& band, bool touch, const ViewGeometry& g) {
  multi_.clear();
  selected_ = nullptr;
  vistrel* m = movie();
  if (!m) return;
  // Nothing selected singly now; the rows start empty too.
  if (listener_) listener_->SelectionChanged(nullptr);
  const uint32_t now = Now();
  for (auto& o : m->objects.objects()) {
    if (!VisibleNow(*o, now)) continue;
    const platform::Rect b = o->get_bound_rect(g.OriginX(), g.OriginY(), g.zoom);
    // With touch, any overlap is enough; without it, the object has to lie wholly inside the band.
    const bool hit = touch ? !b.intersected(band).empty() : band.contains(b);
    if (!hit) continue;
    multi_.push_back(o.get());
    if (listener_) listener_->AddedToMultiSelection(o.get());
  }
  // A single hit becomes an ordinary selection. The list is emptied first so that the object does
  // not stand in both places.
  if (multi_.size() == 1) {
    timeline_object* only = multi_.front();
    multi_.clear();
    SelectObject(only, true);
  }
  Repaint();
}

// Only a repaint follows: selected_ stays as it is and no SelectionChanged goes out.
void ObjectEditor::ClearMultiSelection() {
  if (!movie() || multi_.empty()) return;
  multi_.clear();
  Repaint();
}

// Drops the selected objects that belong to another scene than the one now shown. The listener
// hears of it only when the single selection goes, and the view is repainted only when something
// was dropped; a lost anchor alone changes nothing on screen.
void ObjectEditor::SceneChanged() {
  const auto scene = static_cast<uint32_t>(project_.view_mode());
  auto elsewhere = [&](const timeline_object* o) { return o && o->scene != scene; };
  const size_t before = multi_.size();
  std::erase_if(multi_, elsewhere);
  if (elsewhere(anchor_)) anchor_ = nullptr;
  const bool drop = elsewhere(selected_);
  if (drop) {
    selected_ = nullptr;
    if (listener_) listener_->SelectionChanged(nullptr);
  }
  if (drop || multi_.size() != before) Repaint();
}

// Rebuilds multi_ from the movie's own list, bottom layer first, whatever order the objects were
// picked in. Pointers are only compared, so one that is no longer in the list drops out without
// being read.
void ObjectEditor::SortSelectionByZOrder() {
  vistrel* m = movie();
  if (!m) return;
  std::vector<timeline_object*> sorted;
  // From the tail (bottom layer) to the head.
  auto& list = m->objects.objects();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (std::find(multi_.begin(), multi_.end(), it->get()) != multi_.end()) sorted.push_back(it->get());
  multi_ = std::move(sorted);
}

platform::Rect ObjectEditor::SelectionBounds(const ViewGeometry& g) const {
  platform::Rect bounds;
  // The first object's rectangle starts the union, so the default rectangle at the origin never
  // stretches the bounds. With nothing in multi_ that default is the result.
  bool first = true;
  for (timeline_object* o : multi_) {
    const platform::Rect b = o->get_bound_rect(g.OriginX(), g.OriginY(), g.zoom);
    bounds = first ? b : bounds.united(b);
    first = false;
  }
  return bounds;
}

// The list runs from the top layer down, so the first hit is the object the user sees uppermost.
// Locked objects are found too; the callers decide what may be done with them.
timeline_object* ObjectEditor::HitTestObject(int x, int y, const ViewGeometry& g) const {
  vistrel* m = movie();
  if (!m) return nullptr;
  const uint32_t now = Now();
  for (auto& o : m->objects.objects())
    if (o->visible && VisibleNow(*o, now) && o->hit_test(x, y, g.OriginX(), g.OriginY(), g.zoom)) return o.get();
  return nullptr;
}

// --- mouse-track points

track_point* ObjectEditor::HitTestTrackPoint(int x, int y, const ViewGeometry& g) const {
  vistrel* m = movie();
  if (!m || !project_.show_mouse_track()) return nullptr;
  TrackLock track(&m->track.record);
  auto at = track_point_at(track->points, Now());
  if (at == track->points.end()) return nullptr;
  // The search covers the point in force and those up to 125 ms after it, counted from that
  // point's own time and not from the play-head: with a point in force at 1000, one at 1125 can be
  // hit and one at 1126 cannot.
  const uint32_t limit = at->time_ms + 125;
  const int half = g.Scaled(3);
  for (; at != track->points.end() && at->time_ms <= limit; ++at) {
    const ViewPoint v = g.PageToView(at->x, at->y);
    // The list is the movie's own, held here without const.
    if (x >= v.x - half && x <= v.x + half && y >= v.y - half && y <= v.y + half)
      return const_cast<track_point*>(&*at);
  }
  return nullptr;
}

// The stored pointer may outlive its point, so it is looked up by address among the current points
// and never read before it is found. Code that wants to use selected_point_ asks here first.
const track_point* ObjectEditor::selected_point() const {
  vistrel* m = movie();
  if (!m || !selected_point_) return nullptr;
  ConstTrackLock track(&m->track.record);
  for (const track_point& p : track->points)
    if (&p == selected_point_) return &p;
  return nullptr;  // the track changed since
}

// The copied neighbours and the drag position belong to the marked point and go with it. Without a
// marked point there is no repaint.
void ObjectEditor::ClearSelectedPoint() {
  if (!selected_point_) return;
  selected_point_ = nullptr;
  point_before_.reset();
  point_after_.reset();
  point_drag_.reset();
  Repaint();
}

// Gives the line to draw while a point is dragged: previous point, mouse position, next point. The
// neighbours are kept in page pixels and converted here, while the drag position is in view pixels
// already. The first or last point of the track has one neighbour, so the line is shorter.
std::vector<ViewPoint> ObjectEditor::TrackDragLine(const ViewGeometry& g) const {
  std::vector<ViewPoint> line;
  if (project_.mouse_mode() != MOUSE_TRACK_POINT || !point_drag_) return line;
  if (point_before_) line.push_back(g.PageToView(point_before_->x, point_before_->y));
  line.push_back(*point_drag_);
  if (point_after_) line.push_back(g.PageToView(point_after_->x, point_after_->y));
  return line;
}

// --- crop edges

void ObjectEditor::BeginCrop() {
  vistrel* m = movie();
  if (!m) return;
  // The crop rectangle counts from the canvas corner, not from the page: a canvas from 100 to 740
  // gives 0 to 640. The crop starts as the whole canvas.
  crop_rect_ = {0, 0, m->canvas_rect.right - m->canvas_rect.left, m->canvas_rect.bottom - m->canvas_rect.top};
  crop_edge_ = 0;
  Repaint();
}

// Returns 1 for the top edge, 2 for the bottom, 3 for the left, 4 for the right and 0 for none;
// ButtonUp switches on the same numbers.
int ObjectEditor::HitTestCropEdge(int x, int y, const ViewGeometry& g) const {
  const platform::Rect c = g.CanvasRect();
  const int top = c.top + g.Scaled(crop_rect_.top), bottom = c.top + g.Scaled(crop_rect_.bottom);
  const int left = c.left + g.Scaled(crop_rect_.left), right = c.left + g.Scaled(crop_rect_.right);
  // Each edge can be caught two view pixels to either side, along its whole line across the view,
  // since the other coordinate is not looked at. At a corner the top or bottom edge wins because
  // it is tested first.
  if (y >= top - 2 && y <= top + 2) return 1;
  if (y >= bottom - 2 && y <= bottom + 2) return 2;
  if (x >= left - 2 && x <= left + 2) return 3;
  if (x >= right - 2 && x <= right + 2) return 4;
  return 0;
}

ViewPoint ObjectEditor::ClampToCanvas(int x, int y, const ViewGeometry& g) const {
  const platform::Rect c = g.CanvasRect();
  // std::clamp needs its lower bound not to exceed the upper one, so a canvas whose right or
  // bottom lies before its left or top is narrowed to a single position.
  return {std::clamp(x, c.left, std::max(c.left, c.right)), std::clamp(y, c.top, std::max(c.top, c.bottom))};
}

// --- the mouse machine

void ObjectEditor::ButtonDown(int x, int y, bool ctrl, const ViewGeometry& g) {
  // Decides what the press begins; the first match wins: a crop edge, the active drawing tool, the
  // multi-selection, ctrl on an object, a track point, the resize handle, an object, and last a
  // selection band. The later mouse messages rely on the mode and start position set here.
  if (!movie()) return;
  if (project_.view_mode() == 2) {
    crop_edge_ = HitTestCropEdge(x, y, g);
    if (crop_edge_) {
      guide_ = ClampToCanvas(x, y, g);
      Repaint();
      return;
    }
  }
  const int mode = project_.mouse_mode();
  if (mode >= TOOL_LINE) {
    ToolDown(x, y, g);
    return;
  }
  // Every drag below measures from this start, and MoveBy adds only what applied_x_ and applied_y_
  // do not yet hold, so both are reset for each press.
  start_x_ = last_x_ = x;
  start_y_ = last_y_ = y;
  applied_x_ = applied_y_ = 0;
  // The box around all members counts, so a press in a gap between them moves them as well. This
  // comes before the ctrl test, so ctrl adds objects only outside that box.
  if (!multi_.empty() && SelectionBounds(g).contains(x, y)) {
    project_.SetMouseMode(MOUSE_MULTI_MOVE);
    return;
  }
  if (ctrl) {
    if (timeline_object* hit = HitTestObject(x, y, g)) {
      AddToMultiSelection(hit);
      if (listener_) listener_->ShowAlignToolbar(multi_.size() >= 2);
      return;
    }
  }
  // Taken before selected_point_ is overwritten: whether a point was marked until now decides
  // below if this press only takes the mark away.
  const track_point* previous = selected_point();
  selected_point_ = HitTestTrackPoint(x, y, g);
  point_before_.reset();
  point_after_.reset();
  point_drag_.reset();
  if (selected_point_) {
    // The neighbours are copied in page pixels while the track is locked, so that drawing the drag
    // line later needs no access to the list.
    ConstTrackLock track(&movie()->track.record);
    const auto& list = track->points;
    auto at = std::find_if(list.begin(), list.end(), [&](const track_point& p) { return &p == selected_point_; });
    if (at != list.end()) {
      if (at != list.begin()) point_before_ = ViewPoint{std::prev(at)->x, std::prev(at)->y};
      if (std::next(at) != list.end()) point_after_ = ViewPoint{std::next(at)->x, std::next(at)->y};
    }
  }
  if (selected_point_ && !movie()->track.locked) {
    project_.SetMouseMode(MOUSE_TRACK_POINT);
    Repaint();
    return;
  }
  if (previous) {
    // A point hit on a locked track stays marked but cannot be dragged.
    if (!selected_point_) SelectObject(nullptr, true);
    Repaint();
    return;
  }
  // The handle is tried before the objects, so the selected object can be resized even where
  // another one lies over its handle.
  if (selected_ && !selected_->locked && selected_->visible &&
      selected_->hit_handle(0, x, y, g.OriginX(), g.OriginY(), g.zoom)) {
    selected_->outline = {0, 0, OUTLINE_NONE, OUTLINE_NONE};
    project_.SetMouseMode(MOUSE_RESIZE);
    return;
  }
  timeline_object* hit = HitTestObject(x, y, g);
  // With a multi-selection standing, SelectObject refuses an object outside it and leaves
  // selected_ null, so the test below fails and a band begins; the release then replaces the old
  // selection.
  SelectObject(hit, true);
  if (hit && selected_ == hit && !hit->locked && hit->visible) {
    hit->outline = {0, 0, OUTLINE_NONE, OUTLINE_NONE};
    project_.SetMouseMode(MOUSE_MOVE);
  } else {
    project_.SetMouseMode(MOUSE_BAND);
  }
}

// Moves the objects so that they stand trunc((point - start) * 100 / zoom)
// page pixels from where the drag began. Keeping what was already applied
// means slow drags at high zoom lose nothing and Undo returns exactly.
void ObjectEditor::MoveBy(const std::vector<timeline_object*>& objects, int x, int y, const ViewGeometry& g) {
  // The total is worked out from the start each time. At zoom 200, mouse positions 1, 2 and 3
  // pixels from the start give totals of 0, 1 and 1, so the objects are offset by 0, 1 and 0.
  // Truncating each small step by itself would lose the whole movement.
  const int tx = PageDelta(x - start_x_, g.zoom);
  const int ty = PageDelta(y - start_y_, g.zoom);
  const int dx = tx - applied_x_, dy = ty - applied_y_;
  if (dx || dy)
    for (timeline_object* o : objects) o->offset(dx, dy);
  applied_x_ = tx;
  applied_y_ = ty;
  last_x_ = x;
  last_y_ = y;
}

void ObjectEditor::MouseMove(int x, int y, const ViewGeometry& g) {
  if (!movie()) return;
  // During a crop drag only the guide moves; crop_rect_ changes at the release.
  if (project_.view_mode() == 2 && crop_edge_) {
    guide_ = ClampToCanvas(x, y, g);
    Repaint();
    return;
  }
  switch (project_.mouse_mode()) {
    case MOUSE_MOVE:
      if (!selected_) return;
      MoveBy({selected_}, x, y, g);
      Modified();
      Repaint();
      return;
    case MOUSE_RESIZE: {
      if (!selected_) return;
      // A resize follows the mouse's page position itself, not a distance from the start, so
      // nothing has to be accumulated as in MoveBy.
      const ViewPoint p = g.ViewToPage(x, y);
      selected_->resize_by_handle(0, p.x, p.y);
      Modified();
      Repaint();
      return;
    }
    case MOUSE_MULTI_MOVE:
      MoveBy(multi_, x, y, g);
      Modified();
      Repaint();
      return;
    case MOUSE_BAND:
      last_x_ = x;
      last_y_ = y;
      Repaint();
      return;
    case MOUSE_TRACK_POINT:
      // Only the preview moves. The track keeps its old position until ButtonUp stores the new
      // one.
      point_drag_ = ViewPoint{x, y};
      Repaint();
      return;
    default:
      if (project_.mouse_mode() >= TOOL_LINE) ToolDrag(x, y, g);
      return;
  }
}

// Finishes what ButtonDown began. The position of the release is applied once more, because it can
// differ from that of the last MouseMove.
void ObjectEditor::ButtonUp(int x, int y, bool ctrl, const ViewGeometry& g) {
  if (!movie()) return;
  if (project_.view_mode() == 2 && crop_edge_) {
    guide_ = ClampToCanvas(x, y, g);
    const platform::Rect c = g.CanvasRect();
    const int cx = g.DeltaToPage(guide_.x - c.left), cy = g.DeltaToPage(guide_.y - c.top);
    // Edges stay at least a pixel apart, so a crop always keeps a picture.
    platform::Rect& r = crop_rect_;
    // Each edge stops at its opposite one: with the bottom at 480, a top edge dropped at 500
    // becomes 479.
    switch (crop_edge_) {
      case 1: r.top = std::min(cy, r.bottom - 1); break;
      case 2: r.bottom = std::max(cy, r.top + 1); break;
      case 3: r.left = std::min(cx, r.right - 1); break;
      case 4: r.right = std::max(cx, r.left + 1); break;
    }
    crop_edge_ = 0;
    Repaint();
    return;
  }
  const int mode = project_.mouse_mode();
  switch (mode) {
    case MOUSE_MOVE:
    case MOUSE_MULTI_MOVE: {
      std::vector<timeline_object*> moved = mode == MOUSE_MOVE ? std::vector<timeline_object*>{selected_} : multi_;
      // The selected object may have gone during the drag, which leaves a null pointer in the
      // list.
      moved.erase(std::remove(moved.begin(), moved.end(), nullptr), moved.end());
      MoveBy(moved, x, y, g);
      // The records hold the opposite of the whole movement: a drag by (12, -3) stores (-12, 3).
      // All objects share one group number, so one Undo takes them all back. A click, or a drag
      // that ends where it began, leaves no record.
      if (applied_x_ || applied_y_) {
        ++undo_group_;
        for (timeline_object* o : moved) undo_.push_back({undo_group_, 1, -applied_x_, -applied_y_, o, nullptr});
      }
      for (timeline_object* o : moved) o->end_drag();
      project_.SetMouseMode(MOUSE_IDLE);
      Repaint();
      return;
    }
    case MOUSE_TRACK_POINT: {
      project_.SetMouseMode(MOUSE_IDLE);
      point_drag_.reset();
      // The track may have changed during the drag, so the point is looked up again before it is
      // written to. The lookup takes the track lock by itself and has released it before the one
      // below is taken.
      if (!selected_point()) return;
      // Stored as 16-bit values: kept within their range, never wrapped.
      const ViewPoint p = g.ViewToPage(x, y);
      {
        TrackLock track(&movie()->track.record);
        selected_point_->x = static_cast<int16_t>(std::clamp(p.x, -32768, 32767));
        selected_point_->y = static_cast<int16_t>(std::clamp(p.y, -32768, 32767));
      }
      Modified();
      Repaint();
      return;
    }
    case MOUSE_RESIZE:
      if (selected_) selected_->end_drag(x, y, g.OriginX(), g.OriginY(), g.zoom);
      project_.SetMouseMode(MOUSE_IDLE);
      Repaint();
      return;
    case MOUSE_BAND: {
      last_x_ = x;
      last_y_ = y;
      project_.SetMouseMode(MOUSE_IDLE);
      // Ctrl at the release widens the band's reach from objects wholly inside it to those it
      // merely touches.
      SelectInRect(Band(), ctrl, g);
      if (listener_) listener_->ShowAlignToolbar(multi_.size() >= 2);
      return;
    }
    default:
      break;
  }
  if (mode >= TOOL_LINE) {
    // Nothing was begun, so the tool stays chosen for the next press.
    if (!pending_) return;
    drawing_ = false;
    pending_->end_drag();
    pending_file_.clear();  // placed: the file is the object's now
    timeline_object* added = AddObject(std::move(pending_));
    project_.SetMouseMode(MOUSE_IDLE);
    SelectObject(added, true);
    Repaint();
    return;
  }
  project_.SetMouseMode(MOUSE_IDLE);
}

bool ObjectEditor::BandActive() const { return project_.mouse_mode() == MOUSE_BAND; }

platform::Rect ObjectEditor::Band() const { return platform::Rect{start_x_, start_y_, last_x_, last_y_}.normalized(); }

// Makes the object of the current tool, or takes the one already prepared, and puts its first
// corner at the press. It stays in pending_, outside the movie, until ButtonUp adds it. New shapes
// last one second from the play-head.
void ObjectEditor::ToolDown(int x, int y, const ViewGeometry& g) {
  const uint32_t start = Now(), end = start + 1000;
  const ViewPoint p = g.ViewToPage(x, y);
  const int mode = project_.mouse_mode();
  ObjectPtr made;
  switch (mode) {
    case TOOL_LINE: made.reset(new line_object(start, end)); break;
    case TOOL_ELLIPSE: made.reset(new ellipse_object(start, end)); break;
    case TOOL_RECTANGLE: made.reset(new rect_object(start, end)); break;
    case TOOL_CONTROL_BAR: made.reset(new control_bar_object(start, end)); break;
    case TOOL_TEXT_FIELD: made.reset(new text_field_object(start, end)); break;
    case TOOL_PLACE_OBJECT:
      if (!prepared_) return;
      // The prepared object can be placed once: after this move a further press finds prepared_
      // empty and does nothing.
      pending_ = std::move(prepared_);
      pending_->start_ms = start;
      pending_->end_ms = end;
      pending_->scene = static_cast<uint32_t>(project_.view_mode());
      if (auto* group = dynamic_cast<group_object*>(pending_.get()); group && !group->children.empty()) {
        for (auto& c : group->children) {
          c->scene = pending_->scene;
          c->start_ms = start;
          c->end_ms = end;
        }
        // The group is shifted as a whole so that its first child's corner lands on the press: a
        // child at (30, 40) and a press at (100, 100) shift every child by (70, 60), which keeps
        // their arrangement.
        const timeline_object& first = *group->children.front();
        group->offset(p.x - first.x1, p.y - first.y1);
      } else {
        // Other objects keep their width and height and only change place.
        const int w = pending_->x2 - pending_->x1, h = pending_->y2 - pending_->y1;
        pending_->x1 = p.x;
        pending_->y1 = p.y;
        pending_->x2 = p.x + w;
        pending_->y2 = p.y + h;
      }
      drawing_ = true;
      return;
    case TOOL_PLACE_IMAGE: {
      if (!pending_) return;
      auto* img = dynamic_cast<image_object*>(pending_.get());
      const auto [w, h] = img && img->entry ? img->entry->size() : std::pair<int, int>{0, 0};
      // The picture's size is scaled to view pixels, added to the press and turned back into page
      // pixels. Without a picture the size is 0 by 0 and both corners coincide.
      const ViewPoint far = g.ViewToPage(x + g.Scaled(w), y + g.Scaled(h));
      pending_->x1 = p.x;
      pending_->y1 = p.y;
      pending_->x2 = far.x;
      pending_->y2 = far.y;
      drawing_ = true;
      return;
    }
    case TOOL_PLACE_BUTTON: {
      if (!pending_) return;
      // Drawn buttons are dragged out; picture buttons start at their first
      // picture's size (the stock set only at its height, then dragged wide).
      auto* button = dynamic_cast<button_object*>(pending_.get());
      pending_->x1 = pending_->x2 = p.x;
      pending_->y1 = pending_->y2 = p.y;
      const int style = button ? button->style : 0;
      image_cache_entry* first = button && (style == BUTTON_IMAGES || style == BUTTON_STOCK_IMAGES)
                                     ? button->state_images[0]
                                     : nullptr;
      // A button without a first picture keeps zero size here and gets its extent from ToolDrag.
      if (first) {
        const auto [w, h] = first->size();
        const ViewPoint far = g.ViewToPage(x + g.Scaled(w), y + g.Scaled(h));
        if (style == BUTTON_IMAGES) pending_->x2 = far.x;
        pending_->y2 = far.y;
      }
      drawing_ = true;
      return;
    }
    case TOOL_PLACE_TEXT:
    case TOOL_PLACE_NOTE:
      if (!pending_) return;
      pending_->x1 = pending_->x2 = p.x;
      pending_->y1 = pending_->y2 = p.y;
      SetNoteTip();  // a click placed without a move points below it too
      drawing_ = true;
      return;
    default:
      return;  // sound and others need no placing
  }
  // Only the newly made shapes get here; the placing tools have returned above. The shape starts
  // with zero size at the press and grows in ToolDrag.
  made->scene = static_cast<uint32_t>(project_.view_mode());
  made->x1 = made->x2 = p.x;
  made->y1 = made->y2 = p.y;
  pending_ = std::move(made);
  drawing_ = true;
}

// Moves the second corner to the mouse. Objects that come with their own size ignore the drag, and
// a stock picture button changes only its width, as its height is that of its picture.
void ObjectEditor::ToolDrag(int x, int y, const ViewGeometry& g) {
  if (!pending_ || !drawing_) return;
  const int mode = project_.mouse_mode();
  if (mode == TOOL_PLACE_OBJECT || mode == TOOL_PLACE_IMAGE) return;  // keep their size
  const auto* button = mode == TOOL_PLACE_BUTTON ? dynamic_cast<const button_object*>(pending_.get()) : nullptr;
  if (button && button->style == BUTTON_IMAGES) return;
  const ViewPoint p = g.ViewToPage(x, y);
  pending_->x2 = p.x;
  if (!button || button->style != BUTTON_STOCK_IMAGES) pending_->y2 = p.y;
  SetNoteTip();
  Repaint();
}

// Runs after every change of the note's corners, because the tip depends on them: a left edge at
// 20 and a bottom at 60 put it at (20, 110).
void ObjectEditor::SetNoteTip() {
  if (project_.mouse_mode() != TOOL_PLACE_NOTE) return;
  // The tail points from the note's left edge to 50 pixels below it.
  if (auto* note = dynamic_cast<note_object*>(pending_.get())) {
    note->tip_x = note->x1;
    note->tip_y = note->y2 + 50;
  }
}

// Abandons an insertion that was not finished. A pasted picture's file goes too, since no object
// will refer to it; once placed, ButtonUp has cleared pending_file_ and the file stays.
void ObjectEditor::DropPending() {
  pending_.reset();
  prepared_.reset();
  if (!pending_file_.empty()) {
    std::error_code ec;
    // The error code form is used so that a file that cannot be removed does not throw; the name
    // is forgotten either way.
    std::filesystem::remove(pending_file_, ec);
    pending_file_.clear();
  }
}

void ObjectEditor::SetSelectTool() {
  DropPending();
  drawing_ = false;
  project_.SetMouseMode(MOUSE_IDLE);
  Repaint();
}

// Whatever the previous tool had waiting is dropped first, otherwise the new tool's release could
// place it.
void ObjectEditor::SetTool(int mode) {
  DropPending();
  drawing_ = false;
  project_.SetMouseMode(mode);
}

void ObjectEditor::BeginPlaceObject(ObjectPtr object, int mode) {
  if (!object) return;
  // DropPending also empties prepared_, so it has to run before the new object is stored there.
  DropPending();
  prepared_ = std::move(object);
  project_.SetMouseMode(mode);
}

// Moves the multi-selection if there is one, otherwise the single selected object. The distance is
// in page pixels and does not depend on the zoom.
void ObjectEditor::Nudge(int dx, int dy) {
  std::vector<timeline_object*> moved = multi_;
  if (moved.empty() && selected_) moved.push_back(selected_);
  if (moved.empty()) return;
  for (timeline_object* o : moved) o->offset(dx, dy);
  Modified();
  Repaint();
}

// --- commands

timeline_object* ObjectEditor::AddObject(ObjectPtr object) {
  vistrel* m = movie();
  if (!m || !object) return nullptr;
  // The movie owns the object from the next line on; the plain pointer is what the listener and
  // the callers keep. Without a movie the object is destroyed and null returned.
  timeline_object* raw = object.get();
  m->objects.add_object(std::move(object));
  if (listener_) listener_->ObjectAdded(raw);
  Modified();
  return raw;
}

// Clears the editor's own pointers only; telling the listener is left to the caller.
void ObjectEditor::RemoveFromSelection(timeline_object* object) {
  multi_.erase(std::remove(multi_.begin(), multi_.end(), object), multi_.end());
  if (selected_ == object) selected_ = nullptr;
  if (anchor_ == object) anchor_ = nullptr;
}

// Takes the object out of the movie and hands its ownership to the caller, who destroys it by
// letting the result go. While the listener hears of the removal the object still exists, held by
// owned.
ObjectPtr ObjectEditor::Unlink(timeline_object* object) {
  vistrel* m = movie();
  if (!m) return nullptr;
  ObjectPtr owned = m->objects.remove_object(object);
  if (owned && listener_) listener_->ObjectRemoved(object);
  return owned;
}

// Removes the multi-selection and the single selection together. With undo their records share one
// group, so one Undo brings them all back, and each record owns its object, which keeps the
// pointers in older move records usable. Without undo the objects are destroyed and their records
// have to go too.
void ObjectEditor::DeleteSelection(bool with_undo) {
  if (!movie()) return;
  if (selected_ && selected_->type() == OBJ_LOADING_BAR) return;  // it has its own command
  if (with_undo) ++undo_group_;
  if (selected_) multi_.erase(std::remove(multi_.begin(), multi_.end(), selected_), multi_.end());
  // Worked through as a copy, with multi_ already empty, so a listener called from Unlink finds no
  // removed object in the selection.
  const std::vector<timeline_object*> doomed = multi_;
  multi_.clear();
  for (timeline_object* o : doomed) {
    ObjectPtr owned = Unlink(o);
    if (anchor_ == o) anchor_ = nullptr;
    if (with_undo && owned)
      undo_.push_back({undo_group_, 0, 0, 0, o, std::move(owned)});
    else
      ForgetRecords(o);
  }
  if (!doomed.empty()) Modified();
  if (timeline_object* o = selected_) {
    selected_ = nullptr;
    if (anchor_ == o) anchor_ = nullptr;
    ObjectPtr owned = Unlink(o);
    if (with_undo && owned)
      undo_.push_back({undo_group_, 0, 0, 0, o, std::move(owned)});
    else
      ForgetRecords(o);
    Modified();
    if (listener_) listener_->SelectionChanged(nullptr);
  }
  Repaint();
}

// Swaps the object with its neighbour nearer the head of the list: B in A, B, C becomes B, A, C.
// Nothing happens when that neighbour is not showing at this time and scene.
void ObjectEditor::MoveSelectedUp() {
  vistrel* m = movie();
  if (!m || !selected_) return;
  auto& list = m->objects.objects();
  auto it = std::find_if(list.begin(), list.end(), [&](auto& o) { return o.get() == selected_; });
  if (it == list.end() || it == list.begin()) return;
  auto before = std::prev(it);
  if (!VisibleNow(**before, Now())) return;
  // Splicing moves the list node itself, so the object keeps its address and the pointers held
  // elsewhere stay good.
  list.splice(before, list, it);
  if (listener_) listener_->LayersReordered();
  Modified();
  Repaint();
}

void ObjectEditor::MoveSelectedDown() {
  vistrel* m = movie();
  if (!m || !selected_) return;
  auto& list = m->objects.objects();
  auto it = std::find_if(list.begin(), list.end(), [&](auto& o) { return o.get() == selected_; });
  if (it == list.end()) return;
  auto after = std::next(it);
  if (after == list.end() || !VisibleNow(**after, Now())) return;
  // A list is spliced in front of a position, so going below the neighbour means the position
  // after it, which may be the end.
  list.splice(std::next(after), list, it);
  if (listener_) listener_->LayersReordered();
  Modified();
  Repaint();
}

// Puts the object just above the uppermost other one that shows now: with X not showing, A, X, S
// becomes S, A, X for a selected S. When no other object is showing, nothing changes.
void ObjectEditor::MoveSelectedToTop() {
  vistrel* m = movie();
  if (!m || !selected_) return;
  auto& list = m->objects.objects();
  auto it = std::find_if(list.begin(), list.end(), [&](auto& o) { return o.get() == selected_; });
  if (it == list.end()) return;
  const uint32_t now = Now();
  for (auto other = list.begin(); other != list.end(); ++other) {
    if (other == it) continue;
    if (VisibleNow(**other, now)) {
      list.splice(other, list, it);
      if (listener_) listener_->LayersReordered();
      Modified();
      Repaint();
      return;
    }
  }
}

// The mirror of MoveSelectedToTop: the object goes right behind the lowest other one that shows
// now, so S, A, X with X not showing becomes A, S, X.
void ObjectEditor::MoveSelectedToBottom() {
  vistrel* m = movie();
  if (!m || !selected_) return;
  auto& list = m->objects.objects();
  auto it = std::find_if(list.begin(), list.end(), [&](auto& o) { return o.get() == selected_; });
  if (it == list.end()) return;
  const uint32_t now = Now();
  for (auto other = list.end(); other != list.begin();) {
    // Stepping back comes first because the scan starts at end(), which holds no object.
    --other;
    if (other == it) continue;
    if (VisibleNow(**other, now)) {
      list.splice(std::next(other), list, it);
      if (listener_) listener_->LayersReordered();
      Modified();
      Repaint();
      return;
    }
  }
}

timeline_object* ObjectEditor::GroupSelection() {
  vistrel* m = movie();
  if (!m) return nullptr;
  auto eligible = [](const timeline_object* o) { return o->type() != OBJ_SOUND && o->type() != OBJ_CONTROL_BAR; };
  if (multi_.empty()) return nullptr;
  // The group spans all its members: 1000 to 2000 and 1500 to 4000 make 1000 to 4000.
  uint32_t start = 0xFFFFFFFF, end = 0;
  for (timeline_object* o : multi_)
    if (eligible(o)) {
      start = std::min(start, o->start_ms);
      end = std::max(end, o->end_ms);
    }
  // Sounds and control bars stay outside; of those alone the group is empty.
  ObjectPtr owned(new group_object(start, end));
  auto* raw = static_cast<group_object*>(owned.get());
  raw->scene = static_cast<uint32_t>(project_.view_mode());
  // Members are collected before any is unlinked, since unlinking changes the list being walked.
  // They follow the movie's layer order, not the order of picking.
  std::vector<timeline_object*> members;
  for (auto& o : m->objects.objects())
    if (std::find(multi_.begin(), multi_.end(), o.get()) != multi_.end() && eligible(o.get()))
      members.push_back(o.get());
  for (timeline_object* o : members) {
    if (ObjectPtr child = Unlink(o)) raw->add_child(std::move(child));
    if (anchor_ == o) anchor_ = nullptr;
  }
  // multi_ has to be empty before SelectObject below, which would otherwise refuse the group
  // because it is not a member.
  multi_.clear();
  selected_ = nullptr;
  AddObject(std::move(owned));
  SelectObject(raw, true);
  Repaint();
  return raw;
}

// Works on a single selected group only. Its children go back to the movie as objects of their
// own, each with the group's time span.
void ObjectEditor::UngroupSelection() {
  vistrel* m = movie();
  if (!m || !multi_.empty()) return;
  auto* group = dynamic_cast<group_object*>(selected_);
  if (!group) return;
  // The first child is taken before the list is emptied.
  timeline_object* first = group->children.empty() ? nullptr : group->children.front().get();
  while (!group->children.empty()) {
    ObjectPtr child = std::move(group->children.back());
    group->children.pop_back();
    child->start_ms = group->start_ms;
    child->end_ms = group->end_ms;
    timeline_object* raw = child.get();
    m->objects.add_object(std::move(child));
    if (listener_) listener_->ObjectAdded(raw);
  }
  Modified();
  // The group is still selected_ and multi_ is empty, so this removes just the group, by now
  // without children, and leaves a record that owns it.
  DeleteSelection(true);
  SelectObject(first, true);
  Repaint();
}

// This and the colour setters below act on the single selected object, not on a multi-selection.
void ObjectEditor::SetFillColor(uint32_t word) {
  if (!selected_) return;
  selected_->fill_color = word;
  Modified();
  Repaint();
}
void ObjectEditor::SetLineColor(uint32_t word) {
  if (!selected_) return;
  selected_->line_color = word;
  Modified();
  Repaint();
}
void ObjectEditor::SetTextColor(uint32_t word) {
  if (!selected_) return;
  selected_->text_color = word;
  Modified();
  Repaint();
}
void ObjectEditor::SetFillAlpha(int alpha) {
  if (!selected_) return;
  // The lowest byte of a colour word is its alpha and the other three stay: 0x11223344 with alpha
  // 0x80 becomes 0x11223380. Only the low eight bits of the argument are used.
  selected_->fill_color = (selected_->fill_color & ~0xFFu) | (static_cast<uint32_t>(alpha) & 0xFF);
  Modified();
  Repaint();
}
void ObjectEditor::SetLineAlpha(int alpha) {
  if (!selected_) return;
  selected_->line_color = (selected_->line_color & ~0xFFu) | (static_cast<uint32_t>(alpha) & 0xFF);
  Modified();
  Repaint();
}
void ObjectEditor::SetTextAlpha(int alpha) {
  if (!selected_) return;
  selected_->text_color = (selected_->text_color & ~0xFFu) | (static_cast<uint32_t>(alpha) & 0xFF);
  Modified();
  Repaint();
}
void ObjectEditor::SetLineWidth(int width) {
  if (!selected_) return;
  selected_->line_width = width;
  Modified();
  Repaint();
}

// --- undo

void ObjectEditor::Undo() {
  vistrel* m = movie();
  if (!m || undo_.empty()) return;
  // One step covers the records at the end of the list that share group and kind: kind 0 puts a
  // deleted object back, 1 shifts an object, 2 restores movie times. They are undone last first.
  const uint32_t group = undo_.back().group, kind = undo_.back().kind;
  bool times = false;
  while (!undo_.empty() && undo_.back().group == group && undo_.back().kind == kind) {
    UndoRecord r = std::move(undo_.back());
    undo_.pop_back();
    if (r.kind == 1) {
      // The record already holds the opposite distance, so it is applied as it stands.
      r.object->offset(r.dx, r.dy);
    } else if (r.kind == 2) {
      if (r.times) {
        RestoreMovieTimes(*m, *r.times);
        times = true;
        Modified();
      }
    } else if (r.owned) {
      // Ungroup's empty group comes back too; its children stay where they are.
      timeline_object* raw = r.owned.get();
      // Ownership goes back from the record to the movie; the object keeps its address, so older
      // records that point at it still apply.
      m->objects.add_object(std::move(r.owned));
      if (listener_) listener_->ObjectAdded(raw);
      Modified();
    }
  }
  if (times) {
    // The click sounds may have been made anew: nothing may hold the old ones.
    Revalidate();
    if (listener_) listener_->TimesRestored();
  }
  Repaint();
}

// Deleted objects held by the records are destroyed here for good.
void ObjectEditor::ClearUndo() { undo_.clear(); }

// Takes the times from before the change, in a group of their own, so that one Undo restores just
// this change.
void ObjectEditor::RecordTimes(MovieTimes before) {
  if (!movie()) return;
  UndoRecord r;
  r.group = ++undo_group_;
  r.kind = 2;
  r.times = std::make_unique<MovieTimes>(std::move(before));
  undo_.push_back(std::move(r));
}

// Drops the selection pointers, undo records and time spans whose objects no longer exist. Living
// objects are those in the movie, those owned by undo records and, recursively, the children of
// groups among both. Needed after objects were removed without going through the editor's own
// commands.
void ObjectEditor::Revalidate() {
  vistrel* m = movie();
  if (!m) return;
  std::unordered_set<const timeline_object*> alive;
  std::function<void(const timeline_object*)> add = [&](const timeline_object* o) {
    alive.insert(o);
    if (auto* g = dynamic_cast<const group_object*>(o))
      for (auto& c : g->children) add(c.get());
  };
  for (auto& o : m->objects.objects()) add(o.get());
  for (auto& r : undo_)
    if (r.owned) add(r.owned.get());
  // The pointer is only compared with the living ones, never followed. Null does not count as
  // gone, so records without an object stay.
  auto gone = [&](const timeline_object* o) { return o && !alive.count(o); };
  if (gone(selected_)) selected_ = nullptr;
  if (gone(anchor_)) anchor_ = nullptr;
  std::erase_if(multi_, gone);
  std::erase_if(undo_, [&](const UndoRecord& r) { return gone(r.object); });
  for (UndoRecord& r : undo_)
    if (r.times) std::erase_if(r.times->objects, [&](const MovieTimes::Span& s) { return gone(s.object); });
}

// Destroys the objects the test picks, without undo, and returns how many. Only the movie's own
// list is tested, not the children inside groups. They are picked first because unlinking changes
// the list.
int ObjectEditor::RemoveObjects(const std::function<bool(const timeline_object&)>& doomed) {
  vistrel* m = movie();
  if (!m) return 0;
  std::vector<timeline_object*> picked;
  for (auto& o : m->objects.objects())
    if (doomed(*o)) picked.push_back(o.get());
  const bool was_selected = selected_ && std::find(picked.begin(), picked.end(), selected_) != picked.end();
  for (timeline_object* o : picked) {
    RemoveFromSelection(o);
    // owned keeps the object alive until the end of this round, after its undo records are gone.
    ObjectPtr owned = Unlink(o);
    ForgetRecords(o);
  }
  if (was_selected && listener_) listener_->SelectionChanged(nullptr);
  if (!picked.empty()) Repaint();
  return static_cast<int>(picked.size());
}

// The movie open in the editor is handled by the editor, so that its selection and undo records
// drop the destroyed objects; for any other movie the base class does the removal.
void EditorObjectRemover::RemoveObjects(vistrel& movie, const std::function<bool(const timeline_object&)>& doomed) {
  if (editor_.movie_is(&movie))
    editor_.RemoveObjects(doomed);
  else
    ObjectRemover::RemoveObjects(movie, doomed);
}

// Has to run whenever an object is destroyed, or a later Undo would use a dead pointer. Records of
// other objects keep their place, and saved movie times lose just the span of this object.
void ObjectEditor::ForgetRecords(const timeline_object* object) {
  undo_.erase(std::remove_if(undo_.begin(), undo_.end(), [&](const UndoRecord& r) { return r.object == object; }),
              undo_.end());
  for (UndoRecord& r : undo_)
    if (r.times) std::erase_if(r.times->objects, [&](const MovieTimes::Span& s) { return s.object == object; });
}

// --- clipboard

std::vector<uint8_t> ObjectEditor::CopySelection() {
  vistrel* m = movie();
  if (!m || (!selected_ && multi_.empty())) return {};
  // An object in both places would otherwise be written twice.
  if (selected_) multi_.erase(std::remove(multi_.begin(), multi_.end(), selected_), multi_.end());
  // Written from the bottom layer up, with the single selection last, as Paste adds the objects in
  // the order they are read.
  SortSelectionByZOrder();
  std::vector<timeline_object*> objects = multi_;
  if (selected_) objects.push_back(selected_);
  return write_object_clip(m->start_ms, objects);
}

// Connects an object read from the clipboard with its pictures, since it carries only their names.
// Groups pass the work on to their children at any depth.
void ObjectEditor::LinkImages(timeline_object& object) {
  vistrel* m = movie();
  if (auto* img = dynamic_cast<image_object*>(&object)) {
    img->entry = m->objects.find_image(img->path, true);
  } else if (auto* b = dynamic_cast<button_object*>(&object)) {
    // Such names are emptied before state_image_path makes file paths of them in the loop below.
    if (b->style == BUTTON_STOCK_IMAGES)
      for (auto& name : b->image_names)
        if (UnsafeStockName(name)) name.clear();
    if (b->style == BUTTON_IMAGES || b->style == BUTTON_STOCK_IMAGES)
      for (int i = 0; i < 4; ++i) b->state_images[i] = m->objects.find_image(b->state_image_path(i), true);
  } else if (auto* g = dynamic_cast<group_object*>(&object)) {
    for (auto& c : g->children) LinkImages(*c);
  }
}

// Returns the first unused name from DIB1000.bmp to DIB99999.bmp in the movie's folder, or an
// empty string when all are taken. The file is not created, so a second call before it is written
// gives the same name.
std::string ObjectEditor::NextPictureFile() const {
  vistrel* m = movie();
  if (!m) return {};
  for (int n = 1000; n < 100000; ++n) {
    const std::filesystem::path file = std::filesystem::path(m->folder) / ("DIB" + std::to_string(n) + ".bmp");
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return file.string();
  }
  return {};
}

bool ObjectEditor::PastePicture(const std::string& bmp_path, platform::WindowHandle parent) {
  vistrel* m = movie();
  if (!m) return false;
  // Runs before the new file is noted, as it deletes the file noted earlier. From the next line on
  // the picture file belongs to this insertion, and cancelling it deletes the file.
  DropPending();
  pending_file_ = bmp_path;
  const uint32_t now = Now();
  auto* img = new image_object(now, now + 1000);
  pending_.reset(img);
  pending_->scene = static_cast<uint32_t>(project_.view_mode());
  img->path = bmp_path;
  img->entry = m->objects.find_image(bmp_path, true);
  // A dialog not there yet, Cancel, or no picture: nothing is inserted.
  if (!img->edit_properties(parent) || !img->entry || !img->entry->has_picture()) {
    DropPending();
    return false;
  }
  project_.SetMouseMode(TOOL_PLACE_IMAGE);
  return true;
}

bool ObjectEditor::PasteText(const std::string& text, bool as_note, platform::WindowHandle parent) {
  if (!movie()) return false;
  DropPending();
  drawing_ = false;
  project_.SetMouseMode(MOUSE_IDLE);
  const uint32_t now = Now();
  ObjectPtr object;
  // Points at the text inside the object, so that the same code fills it for both kinds and, after
  // the dialog, sees what the user left there.
  std::string* written = nullptr;
  if (as_note) {
    auto* note = new note_object(now, now + 1000);
    object.reset(note);
    written = &note->text;
  } else {
    auto* box = new text_object(now, now + 1000);
    object.reset(box);
    written = &box->text;
  }
  // The objects keep their paragraphs apart with CR LF, as the clipboard's
  // text did where it came from.
  written->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a bare line feed gets a carriage return: "a\nb" becomes "a\r\nb", while "a\r\nb" stays
    // as it is.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) *written += '\r';
    *written += text[i];
  }
  object->scene = static_cast<uint32_t>(project_.view_mode());
  if (!object->edit_properties(parent) || written->empty()) return false;
  pending_ = std::move(object);
  project_.SetMouseMode(as_note ? TOOL_PLACE_NOTE : TOOL_PLACE_TEXT);
  return true;
}

// Adds the clip's objects at the play-head, 10 pixels right and down, and leaves them as the
// multi-selection, even when there is only one. Objects read before a fault in the bytes are
// pasted too. Returns how many were added.
int ObjectEditor::Paste(std::span<const uint8_t> bytes) {
  vistrel* m = movie();
  if (!m) return 0;
  ObjectClip clip = read_object_clip(bytes);
  multi_.clear();
  selected_ = nullptr;
  const uint32_t now = Now();
  std::vector<timeline_object*> pasted;
  for (ObjectPtr& o : clip.objects) {
    // The length is kept only if the clip came from a movie with the same start: 5000 to 7000
    // pasted at 9000 then becomes 9000 to 11000, otherwise 9000 to 9100.
    const uint32_t length = clip.movie_start == m->start_ms ? o->end_ms - o->start_ms : 100;
    // Children of a group follow its span.
    if (auto* g = dynamic_cast<group_object*>(o.get()))
      for (auto& c : g->children) {
        c->start_ms = now;
        c->end_ms = now + length;
      }
    o->start_ms = now;
    o->end_ms = now + length;
    LinkImages(*o);
    // Through offset, so that a group's children and a note's tip move too.
    o->offset(10, 10);
    pasted.push_back(AddObject(std::move(o)));
  }
  // Each added row took the rows' selection: they show the pasted ones only.
  if (listener_) listener_->SelectionChanged(nullptr);
  for (timeline_object* o : pasted) AddToMultiSelection(o);
  Repaint();
  return static_cast<int>(pasted.size());
}

// Makes the object, lets its dialog fill it and then checks whether it holds anything worth
// keeping. A sound goes into the movie at once; the others wait in pending_ until the user places
// them in the view. False means nothing was inserted.
bool ObjectEditor::InsertObject(InsertKind kind, platform::WindowHandle parent) {
  vistrel* m = movie();
  if (!m) return false;
  DropPending();
  drawing_ = false;
  project_.SetMouseMode(MOUSE_IDLE);
  const uint32_t now = Now();
  ObjectPtr object;
  switch (kind) {
    case INSERT_NOTE: object.reset(new note_object(now, now + 1000)); break;
    case INSERT_BUTTON: {
      auto* b = new button_object(now, now + 1000);
      // Cleared before the dialog, because a value other than 0 afterwards is what marks the
      // button as finished.
      b->wizard_done = 0;
      // The pictures the last button used, so that accepting its style as
      // it stands gives a button with pictures.
      b->bind_default_state_images(movie()->objects.cache());
      object.reset(b);
      break;
    }
    case INSERT_TEXT: object.reset(new text_object(now, now + 1000)); break;
    case INSERT_SOUND: object.reset(new sound_object(now, now + 1000)); break;
    case INSERT_IMAGE: object.reset(new image_object(now, now + 1000)); break;
    case INSERT_COLORFUL_NOTE: object.reset(new colorful_note_object(now, now + 1000)); break;
  }
  if (!object) return false;
  object->scene = static_cast<uint32_t>(project_.view_mode());
  const bool ok = object->edit_properties(parent);
  bool kept = false;
  int mode = MOUSE_IDLE;
  switch (kind) {
    case INSERT_NOTE:
      kept = !static_cast<note_object*>(object.get())->text.empty();
      mode = TOOL_PLACE_NOTE;
      break;
    case INSERT_BUTTON:
      kept = static_cast<button_object*>(object.get())->wizard_done != 0;
      mode = TOOL_PLACE_BUTTON;
      break;
    case INSERT_TEXT:
      kept = !static_cast<text_object*>(object.get())->text.empty();
      mode = TOOL_PLACE_TEXT;
      break;
    // The mode stays idle, since a sound has no place in the view.
    case INSERT_SOUND: kept = !static_cast<sound_object*>(object.get())->wav_name.empty(); break;
    case INSERT_IMAGE: {
      auto* img = static_cast<image_object*>(object.get());
      kept = img->entry && img->entry->has_picture();
      mode = TOOL_PLACE_IMAGE;
      break;
    }
    case INSERT_COLORFUL_NOTE:
      kept = !static_cast<colorful_note_object*>(object.get())->rich_text.empty();
      // Placed as text is, so SetNoteTip leaves it alone.
      mode = TOOL_PLACE_TEXT;
      break;
  }
  // Cancel counts as nothing written, whatever the fields hold.
  if (!ok || !kept) return false;
  if (kind == INSERT_SOUND) {
    object->x1 = object->y1 = 0;
    AddObject(std::move(object));
    Modified();
    Repaint();
    return true;
  }
  pending_ = std::move(object);
  project_.SetMouseMode(mode);
  return true;
}

bool ObjectEditor::InsertDroppedImage(const std::string& path, platform::WindowHandle parent) {
  vistrel* m = movie();
  if (!m) return false;
  // Checked before DropPending, so that dropping a file that is no picture leaves the current tool
  // and its waiting object untouched.
  image_cache_entry* entry = m->objects.find_image(path, true);
  if (!entry || !entry->has_picture()) return false;
  DropPending();
  drawing_ = false;
  const uint32_t now = Now();
  auto* img = new image_object(now, now + 1000);
  ObjectPtr object(img);
  img->scene = static_cast<uint32_t>(project_.view_mode());
  // The dropped file is not noted in pending_file_: it is the user's own, and DropPending must not
  // delete it.
  img->path = path;
  img->entry = entry;
  // The dialog may have changed the picture, so it is checked again.
  if (!img->edit_properties(parent) || !img->entry || !img->entry->has_picture()) {
    project_.SetMouseMode(MOUSE_IDLE);
    return false;
  }
  pending_ = std::move(object);
  project_.SetMouseMode(TOOL_PLACE_IMAGE);
  return true;
}

// Adds a loading bar in the middle of the canvas and a text above it, both for one second from the
// play-head. A movie that already has such a bar, at whatever time or scene, gets no second one
// and false is returned.
bool ObjectEditor::InsertLoadingScreen(const std::function<ViewPoint(const std::string&, const LogFont&)>& measure) {
  vistrel* m = movie();
  if (!m) return false;
  for (auto& o : m->objects.objects())
    if (o->type() == OBJ_LOADING_BAR) return false;
  const uint32_t now = Now();
  const platform::Rect& c = m->canvas_rect;
  const int cx = c.left + (c.right - c.left) / 2, cy = c.top + (c.bottom - c.top) / 2;
  const auto scene = static_cast<uint32_t>(project_.view_mode());
  auto* bar = new loading_bar_object(now, now + 1000);
  bar->scene = scene;
  // The bar is 160 by 16 pixels: on a canvas of 640 by 480 at the origin it runs from (240, 232)
  // to (400, 248).
  bar->x1 = cx - 80, bar->y1 = cy - 8, bar->x2 = cx + 80, bar->y2 = cy + 8;
  AddObject(ObjectPtr(bar));
  auto* text = new text_object(now, now + 1000);
  text->scene = scene;
  text->text = "Loading...";
  text->fill_color = 0;
  text->line_color = 0;
  // Only the alpha byte is set, which makes the text opaque, while the fill and line words above
  // have alpha 0.
  text->text_color = 0x000000FF;
  text->font.weight = 1200;
  const ViewPoint size = measure ? measure(text->text, text->font) : ViewPoint{};
  // The text starts at the bar's left edge and ends 4 pixels above its top: with the centre at 240
  // and a measured height of 20 it runs from 208 to 228. Without a measure function its size is
  // zero.
  text->x1 = cx - 80, text->y1 = cy - size.y - 12, text->x2 = cx - 80 + size.x, text->y2 = cy - 12;
  AddObject(ObjectPtr(text));
  Modified();
  Repaint();
  return true;
}
