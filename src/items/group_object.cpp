/*
 * Makes a list of owned children act as one timeline object, mostly by passing each call on to
 * them and recursing into nested groups. List order carries meaning: drawing, export and image
 * registration walk from back to front, and the last two must agree. Children keep spans of their
 * own until give_span overwrites them during registration or export. Image entries have to be
 * bound before they can be marked as used. The source of the editing view is shared by all groups
 * and guarded by a mutex.
 */
#include "items/group_object.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "items/button_object.h"
#include "items/image_cache.h"
#include "items/object_factory.h"

std::atomic<int> g_group_and_field_counter{0};

namespace {
std::mutex g_edit_view_lock;
GroupEditViewSource g_edit_view;
}  // namespace

GroupEditViewSource set_group_edit_view_source(GroupEditViewSource source) {
  std::lock_guard g(g_edit_view_lock);
  // After the swap the parameter holds the previous source, which the caller can install again
  // later.
  std::swap(g_edit_view, source);
  return source;
}

// Cloning comes through here as well, so copies raise the counter too.
group_object::group_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
  ++g_group_and_field_counter;
}

void group_object::serialize(platform::Archive& ar) { serialize_nested(ar, 0); }

void group_object::serialize_nested(platform::Archive& ar, int depth) {
  timeline_object::serialize(ar);
  if (ar.is_storing()) {
    ar.write_u32(static_cast<uint32_t>(children.size()));
    for (auto& c : children) write_object_element(ar, *c);
    return;
  }
  const uint32_t n = ar.read_u32();
  // Checked before the loop, so a corrupt count fails at once instead of after many reads.
  ar.require(n);  // every child takes at least its type byte
  for (uint32_t i = 0; i < n; ++i) children.push_back(read_object_element(ar, depth + 1));
}

void group_object::release() { children.clear(); }

platform::Rect group_object::get_bound_rect(int x_off, int y_off, double zoom) const {
  platform::Rect u{0, 0, 0, 0};
  bool any = false;
  for (const auto& c : children) {
    const platform::Rect r = c->get_bound_rect(x_off, y_off, zoom);
    if (r.empty()) continue;
    // The first non-empty rectangle replaces the zero one; uniting with it would stretch the
    // result to the origin.
    u = any ? u.united(r) : r;
    any = true;
  }
  // The group's rectangle follows its children, in page pixels at every
  // zoom so that its selection frame and handles sit where it is drawn.
  const double z = zoom > 0 ? zoom * 0.01 : 1.0;
  // Undoes offset and zoom: at zoom 200 with x_off 10, a left edge of 110 gives (110 - 10) / 2 =
  // 50, and x1 becomes 52.
  auto page = [z](int v, int off) { return static_cast<int32_t>(std::trunc((v - off) / z)); };
  // The method is const for its callers, yet it has to refresh the group's own corners, which draw
  // relies on.
  auto* self = const_cast<group_object*>(this);
  self->x1 = page(u.left, x_off) + 2;
  self->y1 = page(u.top, y_off) + 2;
  self->x2 = page(u.right, x_off) - 2;
  self->y2 = page(u.bottom, y_off) - 2;
  return u;
}

// Only the children count, so a click in a gap between them misses the group.
bool group_object::hit_test(int x, int y, int x_off, int y_off, double zoom) const {
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((*it)->hit_test(x, y, x_off, y_off, zoom)) return true;
  return false;
}

void group_object::offset(int dx, int dy) {
  timeline_object::offset(dx, dy);
  // Children hold their own positions, so moving the group's corners alone would leave them
  // behind.
  for (auto& c : children) c->offset(dx, dy);
}

ObjectPtr group_object::clone() const {
  auto* copy = new group_object(start_ms, end_ms);
  copy_to(*copy);
  for (const auto& c : children) copy->children.push_back(c->clone());
  return ObjectPtr(copy);
}

// Null is dropped because the loops over children dereference them unchecked.
void group_object::add_child(ObjectPtr child) {
  if (child) children.push_back(std::move(child));
}

// The caller compares the position with the end of children before each call; an empty group
// throws at once.
timeline_object* group_object::next_child(Position& position) {
  if (position == children.end()) throw std::invalid_argument("next_child past the last child");
  timeline_object* child = position->get();
  ++position;
  return child;
}

// Looks up cache entries by path for images, for the four states of buttons in an image style, and
// for nested groups. Entries left null are skipped by mark_images_used.
void group_object::bind_images(image_cache& cache) {
  for (auto& c : children) {
    if (auto* img = dynamic_cast<image_object*>(c.get())) {
      img->entry = cache.find_image(img->path, true);
    } else if (auto* b = dynamic_cast<button_object*>(c.get())) {
      if (b->style == BUTTON_IMAGES || b->style == BUTTON_STOCK_IMAGES)
        for (int i = 0; i < 4; ++i) b->state_images[i] = cache.find_image(b->state_image_path(i), true);
    } else if (auto* g = dynamic_cast<group_object*>(c.get())) {
      g->bind_images(cache);
    }
  }
}

void group_object::mark_images_used(image_cache& cache) {
  for (auto& c : children) {
    if (auto* img = dynamic_cast<image_object*>(c.get())) {
      // Set rather than incremented, so several users of one entry, or a second pass, still leave
      // 1.
      if (img->entry) img->entry->use_count = 1;
    } else if (auto* b = dynamic_cast<button_object*>(c.get())) {
      for (image_cache_entry* e : b->state_images)
        if (e) e->use_count = 1;
    } else if (auto* g = dynamic_cast<group_object*>(c.get())) {
      g->mark_images_used(cache);
    }
  }
}

namespace {
// Clears the flags down through nested groups, so none set by an earlier pass survives in a hidden
// group.
void clear_image_flags(group_object& group) {
  for (auto& c : group.children) {
    if (auto* img = dynamic_cast<image_object*>(c.get()))
      img->first_user = 0;
    else if (auto* g = dynamic_cast<group_object*>(c.get()))
      clear_image_flags(*g);
  }
}
}  // namespace

// Visibility is passed on too, which is how a nested group takes over the state of its parent.
void group_object::give_span(timeline_object& child) const {
  child.start_ms = start_ms;
  child.end_ms = end_ms;
  child.visible = visible;
  child.scene = scene;
  child.locked = locked;
}

void group_object::collect_image_paths(int, std::map<std::string, image_object*>& first_users,
                                       const StartFrame& start_frame) {
  if (!visible) {
    clear_image_flags(*this);
    return;
  }
  collect_nested(first_users, start_frame);
}

void group_object::collect_nested(std::map<std::string, image_object*>& first_users, const StartFrame& start_frame) {
  auto start_of = [&](const timeline_object& o) { return start_frame ? start_frame(o) : int64_t{o.start_ms}; };
  // Last to first, as export_swf visits them.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    timeline_object* c = it->get();
    // Has to come before start_of, which would otherwise compare the child's old start time.
    give_span(*c);
    if (auto* img = dynamic_cast<image_object*>(c)) {
      img->first_user = 0;
      // Paths that name one cache entry share one bitmap definition.
      const std::string key = image_path_key(img->path);
      auto found = first_users.find(key);
      if (found == first_users.end()) {
        img->first_user = 1;
        // The map holds the current definer of each key. If it starts at 2000 and this image at
        // 1000, the branch below moves the flag here and clears the old one, so a key has one
        // definer; on a tie the earlier visited image stays.
        first_users[key] = img;
      } else if (start_of(*found->second) > start_of(*img)) {
        found->second->first_user = 0;
        img->first_user = 1;
        found->second = img;
      }
    } else if (auto* g = dynamic_cast<group_object*>(c)) {
      // Goes straight to collect_nested: give_span has just made the nested group as visible as
      // this one, so there is nothing left to test.
      g->collect_nested(first_users, start_frame);
    }
  }
}

void group_object::draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t) {
  // Called for its side effect of updating x1 to y2; the returned rectangle is not needed.
  get_bound_rect(x_off, y_off, zoom);
  // A new, cloned or loaded group has each child render afresh, once.
  if (snap_width == SNAP_NEVER) {
    snap_width = 1;
    for (auto& c : children) c->snap_width = SNAP_NEVER;
  }
  // Last to first, so the first child ends on top.
  for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->draw(dc, x_off, y_off, zoom, quality, 0);
}

int group_object::end_drag(int a, int b, int c, int d, int e, int f) {
  for (auto& child : children) child->end_drag(a, b, c, d, e, f);
  return timeline_object::end_drag(a, b, c, d, e, f);
}

bool group_object::edit_properties(platform::WindowHandle parent) {
  GroupEditViewSource source;
  {
    std::lock_guard g(g_edit_view_lock);
    // Copied under the lock and called after it is released, so a source that installs another one
    // cannot deadlock.
    source = g_edit_view;
  }
  if (!source) return false;
  const std::optional<GroupEditView> view = source();
  // Both ends of the span are inclusive: a group from 1000 to 2000 can still be edited at 2000.
  if (!view || view->time_ms < start_ms || view->time_ms > end_ms) return false;
  // Front to back, so where children overlap the topmost one under the mouse is edited.
  for (auto& c : children)
    if (c->hit_test(view->mouse_x, view->mouse_y, view->x_off, view->y_off, view->zoom))
      return c->edit_properties(parent);
  return false;
}

int group_object::export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                             int first_frame) {
  int used = 0;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    give_span(**it);  // on the exporter's copy of the movie
    // Each child starts above the depths already taken: from depth 5, if the last child uses 2,
    // the one before it starts at 7. Higher depths cover lower ones, which puts the first child on
    // top.
    used += (*it)->export_swf(x_origin, y_origin, timeline, movie, depth + used, first_frame);
  }
  return used;
}
