/*
 * Keeps the object list and the image cache consistent while a project is loaded, saved, copied,
 * split or shortened. Objects point at cache entries they do not own, so loading, copying and
 * splitting end with relink, which finds the entries again by path. Edits that write new sound
 * files leave the old ones on disk and note paths in two lists; commit_saved_files or
 * delete_discard_files later settles which files go.
 */
#include "items/object_store.h"

#include <filesystem>
#include <system_error>

#include "items/button_object.h"
#include "items/group_object.h"
#include "items/object_factory.h"
#include "items/shape_objects.h"
#include "items/sound_file_cut.h"
#include "items/sound_object.h"
#include "items/text_objects.h"

// The two file lists are merely forgotten here. Deleting files takes a call to commit_saved_files
// or delete_discard_files before the store dies.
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
      // Ownership moves out before the node is erased; otherwise erasing would destroy the object
      // the caller asked for.
      ObjectPtr taken = std::move(*it);
      objects_.erase(it);
      return taken;
    }
  }
  return nullptr;
}

ImageList::iterator object_store::find_image_position(const image_cache_entry* entry) {
  return cache_.find_position(entry);
}

image_cache_entry* object_store::find_image(const std::string& path, bool keep,
                                            std::unique_ptr<image_cache_entry>* owned) {
  return cache_.find_image(path, keep, owned);
}

void object_store::delete_all() {
  objects_.clear();  // the deleter releases each object first
  cache_.entries().clear();
}

namespace {
// use_count serves as a flag here: it becomes 1 however many objects share the entry.
// drop_unused_images sets all flags to 0, marks from the objects and then removes what is still 0.
void mark_used(timeline_object& o, image_cache& cache) {
  if (auto* img = dynamic_cast<image_object*>(&o)) {
    if (img->entry) img->entry->use_count = 1;
  } else if (auto* b = dynamic_cast<button_object*>(&o)) {
    for (image_cache_entry* e : b->state_images)
      if (e) e->use_count = 1;
  } else if (auto* g = dynamic_cast<group_object*>(&o)) {
    g->mark_images_used(cache);
  }
}
}  // namespace

void object_store::drop_unused_images() {
  for (auto& e : cache_.entries()) e->use_count = 0;
  for (auto& o : objects_) mark_used(*o, cache_);
  cache_.entries().remove_if([](const std::unique_ptr<image_cache_entry>& e) { return e->use_count == 0; });
}

void object_store::serialize(platform::Archive& ar) {
  if (ar.is_storing()) {
    // The count goes ahead of the elements, so this loop must skip exactly what the writing loop
    // skips, or the reader would lose its place in the section.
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
    // Sweeping comes before the size is written, so that the count matches the entries that follow
    // and images without a user stay out of the file.
    drop_unused_images();
    ar.write_u32(static_cast<uint32_t>(cache_.entries().size()));
    for (auto& e : cache_.entries()) e->serialize(ar);
    return;
  }
  try {
    const uint32_t n = ar.read_u32();
    // Each element has at least its type byte, so n bytes is the least the object list can take.
    ar.require(n);
    for (uint32_t i = 0; i < n; ++i) objects_.push_back(read_object_element(ar, 0));
    const uint32_t m = ar.read_u32();
    // The product is formed in 64 bits: m = 0x40000000 gives 5368709120, which would wrap to
    // 1073741824 in 32 bits.
    ar.require(static_cast<uint64_t>(m) * 5);  // path length byte and image size at least
    for (uint32_t i = 0; i < m; ++i) {
      auto e = std::make_unique<image_cache_entry>();
      e->serialize(ar);
      cache_.entries().push_back(std::move(e));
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
      g->rebind_images(cache_);
    }
  }
}

// Adds to what the store holds: clones go below the present objects, and the source's entries are
// appended without being matched against those already cached. The source's file lists are not
// taken over.
void object_store::copy_from(const object_store& source) {
  drop_unused_images();
  for (const auto& o : source.objects_) objects_.push_back(o->clone());
  for (const auto& e : source.cache_.entries()) cache_.entries().push_back(e->clone());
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
    // Pasted copies and click sounds share files: one still in use stays.
    const std::string file = stored_path_to_file(p).filename().string();
    bool used = false;
    for (const auto& o : objects_)
      if (auto* s = dynamic_cast<const sound_object*>(o.get()); s && s->wav_name == file) used = true;
    if (used) continue;
    std::error_code ec;
    std::filesystem::remove(stored_path_to_file(p), ec);
  }
  delete_on_save_.clear();
  // The new files belong to the saved project from now on, so a later discard must not delete
  // them.
  delete_on_discard_.clear();
}

namespace {
// An absolute name would replace the folder under the path operator, which is why callers ask
// is_plain_file_name before they cut a joined path.
std::string join_folder(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}
}  // namespace

void object_store::split(const std::string& folder, object_store& source, uint32_t T, bool take_earlier) {
  drop_unused_images();
  ObjectList& from = source.objects_;
  for (auto it = from.begin(); it != from.end();) {
    timeline_object& o = **it;
    auto* sound = dynamic_cast<sound_object*>(&o);
    if (sound && sound->generated) {  // made again from the track
      it = from.erase(it);
      continue;
    }
    // One rule for both sides: what starts before T and ends by T is
    // earlier, what starts at or after T is later, the rest is cut.
    bool earlier = o.start_ms < T && o.end_ms <= T;
    // With T = 3000, an object from 1000 to 3000 is earlier, one from 3000 to 5000 is later, and
    // one from 1000 to 5000 is cut into 1000-3000 and 3000-5000.
    bool cut = o.start_ms < T && o.end_ms > T;
    // A sound that starts before T is decided by its file and not by the stored end: an empty tail
    // makes it wholly earlier even when end_ms lies past T.
    if (sound && o.start_ms < T) {
      std::string head = join_folder(folder, sound->wav_name);
      // head goes in as the full path and is used afterwards as the name of the new head file, so
      // the original path is kept here for the delete list.
      const std::string old_path = head;
      const std::string tail =
          is_plain_file_name(sound->wav_name) ? split_wav_file(head, sound->start_ms, T) : std::string();
      if (tail.empty()) {
        earlier = true;  // the sound ends before T (or its file cannot be cut)
        cut = false;
      } else {
        ObjectPtr copy = sound->clone();
        // The source keeps its own object and this store gets the clone, so take_earlier decides
        // which of the two plays the head.
        auto* early = static_cast<sound_object*>(take_earlier ? copy.get() : sound);
        auto* late = static_cast<sound_object*>(take_earlier ? sound : copy.get());
        early->wav_name = head;
        early->end_ms = T;  // the head file lasts exactly until T
        late->wav_name = tail;
        late->start_ms = T;
        // Once the source is saved it needs neither the original file nor the half handed to this
        // store. If its changes are discarded, both halves go and the original stays.
        source.delete_on_save_.push_back(old_path);
        source.delete_on_save_.push_back(join_folder(folder, take_earlier ? head : tail));
        source.delete_on_discard_.push_back(join_folder(folder, head));
        source.delete_on_discard_.push_back(join_folder(folder, tail));
        objects_.push_back(std::move(copy));
        ++it;
        continue;
      }
    }
    const bool later = !earlier && !cut;
    if ((take_earlier && earlier) || (!take_earlier && later)) {
      // The object itself changes hands, without a clone. Appending in the order of the walk keeps
      // the layers as they were.
      objects_.push_back(std::move(*it));
      it = from.erase(it);
      continue;
    }
    if (cut) {
      ObjectPtr copy = o.clone();
      if (take_earlier) {
        copy->end_ms = T;
        o.start_ms = T;
      } else {
        copy->start_ms = T;
        o.end_ms = T;
      }
      objects_.push_back(std::move(copy));
    }
    ++it;
  }
  // Objects moved over still point at the source's entries at this point; relink binds them to the
  // copies in this store, which must therefore be in the cache first.
  for (const auto& e : source.cache_.entries()) cache_.entries().push_back(e->clone());
  relink();
}

void object_store::delete_time_range(const std::string& folder, uint32_t from_ms, uint32_t to_ms,
                                     uint32_t movie_start) {
  if (to_ms < from_ms) return;
  // With movie_start 1000, from_ms 2000 and to_ms 5000, F is 3000, T is 6000 and span is 3000. The
  // test above keeps the unsigned span from wrapping.
  const uint32_t F = movie_start + from_ms, T = movie_start + to_ms, span = to_ms - from_ms;
  for (auto it = objects_.begin(); it != objects_.end();) {
    timeline_object& o = **it;
    auto* sound = dynamic_cast<sound_object*>(&o);
    if (sound && sound->generated) {  // made again from the shifted track
      ++it;
      continue;
    }
    const bool plain_file = sound && is_plain_file_name(sound->wav_name);
    const std::string path = sound ? join_folder(folder, sound->wav_name) : std::string();
    // A sound's extent is what its file plays, whatever the stored end says.
    if (sound) sound->end_ms = sound->start_ms + static_cast<uint32_t>(plain_file ? wav_duration_ms(path) : 1000);
    if (o.start_ms >= F && o.end_ms <= T) {
      it = objects_.erase(it);  // released and freed by the deleter
      continue;
    }
    // Sounds clear of the span leave here, ahead of the cutting step: later ones slide left by
    // span, earlier ones stay, and neither gets a new file.
    if (sound && o.start_ms >= T) {
      o.start_ms -= span;
      o.end_ms -= span;
      ++it;
      continue;
    }
    if (sound && o.end_ms <= F) {
      ++it;
      continue;
    }
    if (sound && plain_file) {
      const bool starts_inside = o.start_ms > F;
      // For F = 3000 and T = 6000, a sound from 2000 to 8000 loses 3000 ms at offset 1000 and one
      // from 4000 to 8000 loses its first 2000 ms. The length may reach past the end of the sound.
      const uint32_t offset = starts_inside ? 0 : F - o.start_ms;
      const uint32_t length = starts_inside ? T - o.start_ms : span;
      std::string name;
      const int64_t duration = cut_wav_range(path, offset, length, &name);
      // On -1 the sound keeps its file and falls through to the plain time adjustment below.
      if (duration != -1) {
        sound->wav_name = name;
        delete_on_save_.push_back(path);
        delete_on_discard_.push_back(join_folder(folder, name));
        // A sound that lost its head starts where the span was.
        if (starts_inside) o.start_ms = F;
        o.end_ms = o.start_ms + static_cast<uint32_t>(duration);
        ++it;
        continue;
      }
    }
    // Both ends follow one rule: at or after T they move left by span, inside the span they drop
    // to F. For F = 3000 and T = 6000, 4000-8000 becomes 3000-5000 and 1000-4000 becomes
    // 1000-3000.
    if (o.end_ms >= T)
      o.end_ms -= span;
    else if (o.end_ms > F)
      o.end_ms = F;
    if (o.start_ms >= T)
      o.start_ms -= span;
    else if (o.start_ms > F)
      o.start_ms = F;
    ++it;
  }
}
