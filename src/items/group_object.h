#pragma once
// Several objects bound into one: the group owns its children (the first is
// topmost), draws, hit-tests, moves, stores and exports them as one.
#include <atomic>
#include <list>
#include <map>
#include <string>

#include "items/timeline_object.h"

class object_store;
class image_object;

// Program-wide count of the groups and text fields created; text fields
// name their variable from it.
extern std::atomic<int> g_group_and_field_counter;

class group_object : public timeline_object {
 public:
  using ChildList = std::list<ObjectPtr>;
  using Position = ChildList::iterator;

  group_object(uint32_t start_ms, uint32_t end_ms);
  bool is_unchanged() const override { return true; }
  void snapshot() override {}
  void serialize(platform::Archive& ar) override;
  void release() override;
  IntRect get_bound_rect(int x_off, int y_off, double zoom) const override;
  bool hit_test(int x, int y, int x_off, int y_off, double zoom) const override;
  void offset(int dx, int dy) override;
  ObjectPtr clone() const override;

  // Loading with the nesting depth of this group (its children are one
  // deeper); deeper than max_group_depth is refused as corrupt.
  void serialize_nested(platform::Archive& ar, int depth);

  void add_child(ObjectPtr child);
  Position first_child() { return children.begin(); }
  // The child at the position; the position moves on. Past the end it
  // throws std::invalid_argument.
  timeline_object* next_child(Position& position);

  // Image bookkeeping for the store (slots 15 to 18).
  void bind_images(object_store& store);
  void mark_images_used(object_store& store);
  void collect_image_paths(int unused, std::map<std::string, image_object*>& first_users);
  void rebind_images(object_store& store) { bind_images(store); }

  ChildList children;
};
