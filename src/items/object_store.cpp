#include "items/object_store.h"

#include <filesystem>
#include <system_error>

#include "items/button_object.h"
#include "items/group_object.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "items/text_objects.h"

ObjectPtr make_object(unsigned type) {
  switch (type) {
    case OBJ_RECT: return ObjectPtr(new rect_object(0, 0));
    case OBJ_LINE: return ObjectPtr(new line_object(0, 0));
    case OBJ_ELLIPSE: return ObjectPtr(new ellipse_object(0, 0));
    case OBJ_TEXT: return ObjectPtr(new text_object(0, 0));
    case OBJ_IMAGE: return ObjectPtr(new image_object(0, 0));
    case OBJ_NOTE: return ObjectPtr(new note_object(0, 0));
    case OBJ_BUTTON: return ObjectPtr(new button_object(0, 0));
    case OBJ_SOUND: return ObjectPtr(new sound_object(0, 0));
    case OBJ_LOADING_BAR: return ObjectPtr(new loading_bar_object(0, 0));
    case OBJ_CONTROL_BAR: return ObjectPtr(new control_bar_object(0, 0));
    case OBJ_TEXT_FIELD: return ObjectPtr(new text_field_object(0, 0));
    case OBJ_GROUP: return ObjectPtr(new group_object(0, 0));
    case OBJ_COLORFUL_NOTE: return ObjectPtr(new colorful_note_object(0, 0));
    default: return nullptr;
  }
}

ObjectPtr read_object_element(platform::Archive& ar, int depth) {
  using platform::ArchiveException;
  const uint64_t at = ar.position();
  const uint8_t code = ar.read_u8();
  if (depth > max_group_depth)
    throw ArchiveException(ArchiveException::bad_data,
                           "groups nested deeper than " + std::to_string(max_group_depth) + " at byte " +
                               std::to_string(at));
  ObjectPtr object = make_object(code);
  if (!object)
    throw ArchiveException(ArchiveException::bad_data,
                           "unknown object type code " + std::to_string(code) + " at byte " + std::to_string(at));
  if (auto* group = dynamic_cast<group_object*>(object.get()))
    group->serialize_nested(ar, depth);
  else
    object->serialize(ar);
  return object;
}

void write_object_element(platform::Archive& ar, timeline_object& object) {
  ar.write_u8(object.type);
  object.serialize(ar);
}

object_store::~object_store() {
  delete_all();
  delete_on_save_.clear();
  delete_on_discard_.clear();
}

void object_store::add_object(ObjectPtr object) {
  if (object) objects_.push_front(std::move(object));
}

void object_store::append_object(ObjectPtr object) {
  if (object) objects_.push_back(std::move(object));
}

ObjectPtr object_store::remove_object(const timeline_object* object) {
  for (auto it = objects_.begin(); it != objects_.end(); ++it) {
    if (it->get() == object) {
      ObjectPtr taken = std::move(*it);
      objects_.erase(it);
      return taken;
    }
  }
  return nullptr;
}

ImageList::iterator object_store::find_image_position(const image_cache_entry* entry) {
  for (auto it = images_.begin(); it != images_.end(); ++it)
    if (it->get() == entry) return it;
  return images_.end();
}

image_cache_entry* object_store::find_image(const std::string& path, bool keep,
                                            std::unique_ptr<image_cache_entry>* owned) {
  for (auto& e : images_)
    if (same_image_path(e->path, path)) return e.get();
  if (path.empty()) return nullptr;
  auto entry = std::make_unique<image_cache_entry>();
  entry->path = path;
  if (!load_image_file(*entry)) return nullptr;
  image_cache_entry* raw = entry.get();
  if (keep)
    images_.push_back(std::move(entry));
  else if (owned)
    *owned = std::move(entry);
  else
    return nullptr;  // nobody would own it
  return raw;
}

void object_store::delete_all() {
  objects_.clear();  // the deleter releases each object first
  images_.clear();
}

namespace {
void mark_used(timeline_object& o, object_store& store) {
  if (auto* img = dynamic_cast<image_object*>(&o)) {
    if (img->entry) img->entry->use_count = 1;
  } else if (auto* b = dynamic_cast<button_object*>(&o)) {
    for (image_cache_entry* e : b->state_images)
      if (e) e->use_count = 1;
  } else if (auto* g = dynamic_cast<group_object*>(&o)) {
    g->mark_images_used(store);
  }
}
}  // namespace

void object_store::drop_unused_images() {
  for (auto& e : images_) e->use_count = 0;
  for (auto& o : objects_) mark_used(*o, *this);
  images_.remove_if([](const std::unique_ptr<image_cache_entry>& e) { return e->use_count == 0; });
}

void object_store::serialize(platform::Archive& ar) {
  if (ar.is_storing()) {
    uint32_t n = 0;
    for (auto& o : objects_) {
      auto* s = dynamic_cast<sound_object*>(o.get());
      if (!s || !s->generated) ++n;
    }
    ar.write_u32(n);
    for (auto& o : objects_) {
      auto* s = dynamic_cast<sound_object*>(o.get());
      if (s && s->generated) continue;  // the movie makes click sounds again on load
      write_object_element(ar, *o);
    }
    drop_unused_images();
    ar.write_u32(static_cast<uint32_t>(images_.size()));
    for (auto& e : images_) e->serialize(ar);
    return;
  }
  try {
    const uint32_t n = ar.read_u32();
    ar.require(n);
    for (uint32_t i = 0; i < n; ++i) objects_.push_back(read_object_element(ar, 0));
    const uint32_t m = ar.read_u32();
    ar.require(static_cast<uint64_t>(m) * 5);  // path length byte and image size at least
    for (uint32_t i = 0; i < m; ++i) {
      auto e = std::make_unique<image_cache_entry>();
      e->serialize(ar);
      images_.push_back(std::move(e));
    }
  } catch (...) {
    relink();  // what was read stays usable
    throw;
  }
  relink();
}

void object_store::relink() {
  for (auto& o : objects_) {
    if (auto* img = dynamic_cast<image_object*>(o.get())) {
      img->entry = find_image(img->path, true);
    } else if (auto* b = dynamic_cast<button_object*>(o.get())) {
      if (b->style == BUTTON_IMAGES || b->style == BUTTON_STOCK_IMAGES)
        for (int i = 0; i < 4; ++i) b->state_images[i] = find_image(b->state_image_path(i), true);
    } else if (auto* g = dynamic_cast<group_object*>(o.get())) {
      g->rebind_images(*this);
    }
  }
}

void object_store::copy_from(const object_store& source) {
  drop_unused_images();
  for (const auto& o : source.objects_) objects_.push_back(o->clone());
  for (const auto& e : source.images_) images_.push_back(e->clone());
  relink();
}

void object_store::delete_discard_files() {
  for (const std::string& p : delete_on_discard_) {
    std::error_code ec;
    std::filesystem::remove(stored_path_to_file(p), ec);  // a file that cannot go is skipped
  }
  delete_on_discard_.clear();
}

void object_store::commit_saved_files() {
  for (const std::string& p : delete_on_save_) {
    std::error_code ec;
    std::filesystem::remove(stored_path_to_file(p), ec);
  }
  delete_on_save_.clear();
  delete_on_discard_.clear();
}
