#pragma once
// The movie's shared pictures: one image_cache_entry per source file, kept
// by the object store and pointed to by image objects and button state
// images; and the image object that shows one.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "items/timeline_object.h"
#include "platform/archive.h"

class image_cache_entry {
 public:
  image_cache_entry() = default;
  ~image_cache_entry() = default;
  image_cache_entry(const image_cache_entry&) = delete;
  image_cache_entry& operator=(const image_cache_entry&) = delete;

  // The entry record: path, image size + image bytes (an encoded frame, kept
  // as stored), then the GIF file length + bytes (read from version 17 on).
  void serialize(platform::Archive& ar);
  std::unique_ptr<image_cache_entry> clone() const;
  bool has_picture() const { return !image_data.empty() || !gif_file.empty(); }

  std::vector<uint8_t> image_data;  // the picture as an encoded frame; empty for a GIF
  std::string path;                 // the source file path; the cache key
  uint32_t use_count = 0;           // in-use mark of the unused-image sweep
  uint32_t swf_bits = 0, swf_width = 0, swf_height = 0, swf_lossless = 0, swf_colour_mode = 0;
  uint8_t lossless_only = 0;
  std::vector<uint8_t> gif_file;  // a complete GIF file, as read from the source or the project
  int32_t gif_frame = 0;
};

// Loads the picture of a file into an entry by its extension (lower-cased):
// .jpg .jpe .jpeg .bmp .tga .png through the image loaders, .gif kept as its
// file. False (entry unchanged) for other extensions or unreadable files.
bool load_image_file(image_cache_entry& entry);
// Paths stored by the program are Windows paths; this is the file to open.
std::filesystem::path stored_path_to_file(const std::string& stored);
// Case-insensitive comparison of two stored paths.
bool same_image_path(const std::string& a, const std::string& b);

class image_object : public timeline_object {
 public:
  image_object(uint32_t start_ms, uint32_t end_ms);
  void serialize(platform::Archive& ar) override;
  void release() override;
  ObjectPtr clone() const override;

  image_cache_entry* entry = nullptr;  // owned by the store
  std::string path;
  int32_t first_user = 0;
};
