#pragma once
// The part of the movie record that owns the inserted objects (in layer
// order, the first is topmost) and the cache of the images they share, reads
// and writes them as one section of the project file, and keeps the sound
// files that a save or a discard must delete.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "items/image_cache.h"
#include "items/timeline_object.h"
#include "platform/archive.h"

using ObjectList = std::list<ObjectPtr>;

class object_store {
 public:
  object_store() = default;
  ~object_store();
  object_store(const object_store&) = delete;
  object_store& operator=(const object_store&) = delete;

  // Puts the object on top; null is ignored.
  void add_object(ObjectPtr object);
  // Unlinks the object and hands it back (null when it is not in the list).
  ObjectPtr remove_object(const timeline_object* object);
  // Appends at the bottom (the order a project is read in).
  void append_object(ObjectPtr object);

  // The store's image cache answers these (see image_cache).
  ImageList::iterator find_image_position(const image_cache_entry* entry);
  image_cache_entry* find_image(const std::string& path, bool keep,
                                std::unique_ptr<image_cache_entry>* owned = nullptr);

  void delete_all();
  void drop_unused_images();
  // Stores or loads the section. Loading keeps the objects and images read
  // before an error and rethrows it.
  void serialize(platform::Archive& ar);
  void copy_from(const object_store& source);
  // Points image objects and button state images (also inside groups) at
  // the entries of this store.
  void relink();
  // Fills this (new, empty) store with the source's share of a split at
  // split_ms: the earlier side (take_earlier) or the later one. Objects
  // across the split are cut in two, sound files too (beside the old ones in
  // `folder`). Generated click sounds are dropped from the source: the movie
  // makes them again from its track.
  void split(const std::string& folder, object_store& source, uint32_t split_ms, bool take_earlier);
  // Removes [movie_start + from_ms, movie_start + to_ms] from every object;
  // sound files that overlap it are rewritten without the span. Generated
  // click sounds are left for the movie to make again.
  void delete_time_range(const std::string& folder, uint32_t from_ms, uint32_t to_ms, uint32_t movie_start);
  void delete_discard_files();
  // After the project was saved completely to its own file: deletes the
  // sound files the save replaced and forgets both lists. (Not done inside
  // serialize, so a failed save or a save to another folder deletes nothing.)
  // A file that a sound object of the store still plays is kept.
  void commit_saved_files();

  ObjectList& objects() { return objects_; }
  const ObjectList& objects() const { return objects_; }
  image_cache& cache() { return cache_; }
  ImageList& images() { return cache_.entries(); }
  const ImageList& images() const { return cache_.entries(); }
  std::list<std::string>& files_to_delete_on_save() { return delete_on_save_; }
  std::list<std::string>& files_to_delete_on_discard() { return delete_on_discard_; }

 private:
  ObjectList objects_;
  image_cache cache_;
  std::list<std::string> delete_on_save_;
  std::list<std::string> delete_on_discard_;
};
