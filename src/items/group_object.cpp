#include "items/group_object.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "items/button_object.h"
#include "items/image_cache.h"
#include "items/object_store.h"

std::atomic<int> g_group_and_field_counter{0};

group_object::group_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
  type = OBJ_GROUP;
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
  ar.require(n);  // every child takes at least its type byte
  for (uint32_t i = 0; i < n; ++i) children.push_back(read_object_element(ar, depth + 1));
}

void group_object::release() { children.clear(); }

IntRect group_object::get_bound_rect(int x_off, int y_off, double zoom) const {
  IntRect u{0, 0, 0, 0};
  bool any = false;
  for (const auto& c : children) {
    const IntRect r = c->get_bound_rect(x_off, y_off, zoom);
    if (r.empty()) continue;
    if (!any) {
      u = r;
      any = true;
    } else {
      u = {std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right), std::max(u.bottom, r.bottom)};
    }
  }
  // The group's rectangle follows its children, in page pixels at every
  // zoom so that its selection frame and handles sit where it is drawn.
  const double z = zoom > 0 ? zoom * 0.01 : 1.0;
  auto page = [z](int v, int off) { return static_cast<int32_t>(std::trunc((v - off) / z)); };
  auto* self = const_cast<group_object*>(this);
  self->x1 = page(u.left, x_off) + 2;
  self->y1 = page(u.top, y_off) + 2;
  self->x2 = page(u.right, x_off) - 2;
  self->y2 = page(u.bottom, y_off) - 2;
  return u;
}

bool group_object::hit_test(int x, int y, int x_off, int y_off, double zoom) const {
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((*it)->hit_test(x, y, x_off, y_off, zoom)) return true;
  return false;
}

void group_object::offset(int dx, int dy) {
  timeline_object::offset(dx, dy);
  for (auto& c : children) c->offset(dx, dy);
}

ObjectPtr group_object::clone() const {
  auto* copy = new group_object(start_ms, end_ms);
  copy_to(*copy);
  for (const auto& c : children) copy->children.push_back(c->clone());
  return ObjectPtr(copy);
}

void group_object::add_child(ObjectPtr child) {
  if (child) children.push_back(std::move(child));
}

timeline_object* group_object::next_child(Position& position) {
  if (position == children.end()) throw std::invalid_argument("next_child past the last child");
  timeline_object* child = position->get();
  ++position;
  return child;
}

void group_object::bind_images(object_store& store) {
  for (auto& c : children) {
    if (auto* img = dynamic_cast<image_object*>(c.get())) {
      img->entry = store.find_image(img->path, true);
    } else if (auto* b = dynamic_cast<button_object*>(c.get())) {
      if (b->style == BUTTON_IMAGES || b->style == BUTTON_STOCK_IMAGES)
        for (int i = 0; i < 4; ++i) b->state_images[i] = store.find_image(b->state_image_path(i), true);
    } else if (auto* g = dynamic_cast<group_object*>(c.get())) {
      g->bind_images(store);
    }
  }
}

void group_object::mark_images_used(object_store& store) {
  for (auto& c : children) {
    if (auto* img = dynamic_cast<image_object*>(c.get())) {
      if (img->entry) img->entry->use_count = 1;
    } else if (auto* b = dynamic_cast<button_object*>(c.get())) {
      for (image_cache_entry* e : b->state_images)
        if (e) e->use_count = 1;
    } else if (auto* g = dynamic_cast<group_object*>(c.get())) {
      g->mark_images_used(store);
    }
  }
}

void group_object::collect_image_paths(int unused, std::map<std::string, image_object*>& first_users) {
  for (auto& c : children) {
    if (auto* img = dynamic_cast<image_object*>(c.get())) {
      img->first_user = 0;
      // Paths that name one cache entry share one bitmap definition.
      const std::string key = image_path_key(img->path);
      auto it = first_users.find(key);
      if (it == first_users.end()) {
        img->first_user = 1;
        first_users[key] = img;
      } else if (it->second->start_ms > img->start_ms) {
        it->second->first_user = 0;
        img->first_user = 1;
        it->second = img;
      }
    } else if (auto* g = dynamic_cast<group_object*>(c.get())) {
      g->collect_image_paths(unused, first_users);
    }
  }
}
