#pragma once
// Several objects bound into one: the group owns its children (the first is
// topmost), draws, hit-tests, moves, stores and exports them as one.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>

#include "items/timeline_object.h"

class image_cache;
class image_object;

// Program-wide count of the groups and text fields created; text fields
// name their variable from it.
extern std::atomic<int> g_group_and_field_counter;

// What a group needs of the active editing view to find the child under the
// mouse: the play-head time (movie start added), the view's drawing offsets
// and zoom, and its last mouse position. The editor installs the source;
// without one, or without an active view, there is nothing to edit.
struct GroupEditView {
  uint32_t time_ms = 0;
  int x_off = 0, y_off = 0;
  double zoom = 100;
  int mouse_x = 0, mouse_y = 0;
};
using GroupEditViewSource = std::function<std::optional<GroupEditView>()>;
// Installs the source (an empty function removes it); returns the previous one.
GroupEditViewSource set_group_edit_view_source(GroupEditViewSource source);

class group_object : public timeline_object {
 public:
  using ChildList = std::list<ObjectPtr>;
  using Position = ChildList::iterator;

  group_object(uint32_t start_ms, uint32_t end_ms);
  bool is_unchanged() const override { return true; }
  void snapshot() override {}
  void serialize(platform::Archive& ar) override;
  void draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms) override;
  void release() override;
  platform::Rect get_bound_rect(int x_off, int y_off, double zoom) const override;
  bool hit_test(int x, int y, int x_off, int y_off, double zoom) const override;
  void offset(int dx, int dy) override;
  // The children drew their own drag outlines; each forgets its own.
  int end_drag(int a = 0, int b = 0, int c = 0, int d = 0, int e = 0, int f = 0) override;
  bool edit_properties(platform::WindowHandle parent) override;
  uint8_t type() const override { return OBJ_GROUP; }
  ObjectPtr clone() const override;
  // Exports every child, last to first, with the group's span; returns the
  // depths all children used.
  int export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                 int first_frame) override;

  // Loading with the nesting depth of this group (its children are one
  // deeper); deeper than max_group_depth is refused as corrupt.
  void serialize_nested(platform::Archive& ar, int depth);

  void add_child(ObjectPtr child);
  Position first_child() { return children.begin(); }
  // The child at the position; the position moves on. Past the end it
  // throws std::invalid_argument.
  timeline_object* next_child(Position& position);

  // Image bookkeeping for the store (slots 15 to 18).
  void bind_images(image_cache& cache);
  void mark_images_used(image_cache& cache);
  // Registers the image children by file path so that the image object
  // exported first defines the bitmap. The children are exported with the
  // group's span, so they are given it here (the exporter works on a copy)
  // and compared by it, in the order the export visits them; a hidden group
  // exports nothing and registers nothing. `start_frame` turns a start time
  // into the exporter's frame (starts in one frame count as equal, and the
  // first one visited keeps the definition); without it times are compared.
  using StartFrame = std::function<int64_t(const timeline_object&)>;
  void collect_image_paths(int unused, std::map<std::string, image_object*>& first_users,
                           const StartFrame& start_frame = {});
  void rebind_images(image_cache& cache) { bind_images(cache); }

  ChildList children;

 private:
  void collect_nested(std::map<std::string, image_object*>& first_users, const StartFrame& start_frame);
  void give_span(timeline_object& child) const;
};
