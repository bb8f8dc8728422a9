#pragma once
// The movie's shared pictures: one image_cache_entry per source file, kept
// by the object store and pointed to by image objects and button state
// images; and the image object that shows one.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/gif_reader.h"
#include "items/timeline_object.h"
#include "platform/archive.h"

class SwfBitmapShape;

// One picture of an animated GIF in the form its SWF bitmap takes: the
// colour table (red, green, blue, alpha; the transparent entry all 0), then
// the rows top to bottom, each padded to a multiple of 4 bytes.
struct GifFramePixels {
  uint32_t table_entries = 0;
  std::vector<uint8_t> bytes;
};

class image_cache_entry {
 public:
  image_cache_entry();
  ~image_cache_entry();
  image_cache_entry(const image_cache_entry&) = delete;
  image_cache_entry& operator=(const image_cache_entry&) = delete;

  // The entry record: path, image size + image bytes (an encoded frame, kept
  // as stored), then the GIF file length + bytes (read from version 17 on).
  void serialize(platform::Archive& ar);
  std::unique_ptr<image_cache_entry> clone() const;
  bool has_picture() const { return !image_data.empty() || !gif_file.empty(); }

  // The GIF decoded from gif_file, made on first use; null without a GIF or
  // when the file does not decode. forget_gif() after changing gif_file.
  const GifStream* gif() const;
  void forget_gif();

  // Builds the SWF bitmap shape of a still picture, or one shape per GIF
  // picture, from what EncodeImagesForSwf prepared; the image objects and
  // buttons place them. Shape corners are (-2, -2) to (w * 20 - 2,
  // h * 20 - 2) twips. Nothing is built for an entry the preparation did
  // not finish (false). The shapes live as long as the entry (the JPEG data
  // they point at is the entry's).
  bool export_swf(int stage_x, int stage_y, SwfTimeline& timeline, const SwfMovieTimes& movie);
  SwfBitmapShape* swf_shape() const { return swf_shape_.get(); }
  const std::vector<std::unique_ptr<SwfBitmapShape>>& gif_frame_shapes() const { return gif_frame_shapes_; }

  std::vector<uint8_t> image_data;  // the picture as an encoded frame; empty for a GIF
  std::string path;                 // the source file path; the cache key
  uint32_t use_count = 0;           // in-use mark of the unused-image sweep
  uint32_t swf_bits = 0, swf_width = 0, swf_height = 0, swf_lossless = 0, swf_colour_mode = 0;
  uint8_t lossless_only = 0;
  std::vector<uint8_t> gif_file;  // a complete GIF file, as read from the source or the project
  int32_t gif_frame = 0;
  // Set by EncodeImagesForSwf once image_data holds the SWF form (JPEG or
  // lossless in the SWF layout) or gif_frame_pixels are made.
  bool swf_ready = false;
  std::vector<GifFramePixels> gif_frame_pixels;  // one per picture of gif()

 private:
  mutable std::unique_ptr<GifStream> gif_;
  mutable bool gif_decoded_ = false;
  std::unique_ptr<SwfBitmapShape> swf_shape_;
  std::vector<std::unique_ptr<SwfBitmapShape>> gif_frame_shapes_;
};

// Loads the picture of a file into an entry by its extension (lower-cased):
// .jpg .jpe .jpeg .bmp .tga .png through the image loaders, .gif kept as its
// file. False (entry unchanged) for other extensions or unreadable files.
bool load_image_file(image_cache_entry& entry);
// Paths stored by the program are Windows paths; this is the file to open.
std::filesystem::path stored_path_to_file(const std::string& stored);
// Case-insensitive comparison of two stored paths.
bool same_image_path(const std::string& a, const std::string& b);
// The key under which a stored path finds its cache entry: paths that
// same_image_path calls equal have one key.
std::string image_path_key(const std::string& stored);

class image_object : public timeline_object {
 public:
  image_object(uint32_t start_ms, uint32_t end_ms);
  void serialize(platform::Archive& ar) override;
  void release() override;
  ObjectPtr clone() const override;
  // A still picture is placed from its start to its end; an animated GIF
  // shows its pictures in turn, one depth per placement. Returns the depths
  // used (1 + placements for a GIF).
  int export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                 int first_frame) override;

  image_cache_entry* entry = nullptr;  // owned by the store
  std::string path;
  int32_t first_user = 0;
};
