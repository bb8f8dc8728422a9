#pragma once
// The movie's shared pictures: one image_cache_entry per source file, kept
// in the image_cache of the object store and pointed to by image objects and
// button state images; and the image object that shows one.
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/gif_reader.h"
#include "items/timeline_object.h"
#include "platform/archive.h"

class QImage;
class QPainter;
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

  // --- drawing (the editing view, the GIF and AVI exports, the dialogs) ---
  // The picture's size: the encoded picture's, or the GIF's screen when a GIF
  // is present; (0, 0) when there is neither.
  std::pair<int, int> size() const;
  // Builds the drawing picture when it is missing: the decoded picture at its
  // own size (32-bit pictures premultiplied ARGB, others 24-bit), or for a
  // GIF a transparent screen with picture 0 composed into it.
  void make_bitmap();
  // Null until made.
  const QImage* bitmap() const { return bitmap_.get(); }
  // The copy of a picture without alpha resampled to the size last drawn;
  // null when there is none.
  const QImage* scaled_bitmap() const { return scaled_.get(); }
  // Forgets both pictures (after the image data or the GIF changed).
  void forget_bitmaps();
  // Draws the picture into the rectangle (x, y, w, h) of the painter's
  // device: pictures with alpha are blended over what is there, others
  // copied; both stretched without smoothing. Nothing for an empty
  // rectangle or an entry without a picture.
  void draw(QPainter& dc, int x, int y, int w, int h);

  // GIF picture selection; each composes the chosen picture into the
  // drawing picture. All return false without a GIF.
  bool next_frame();
  bool set_frame(int n);
  // The picture shown t ms into the animation (looping); false also for a
  // GIF of one picture.
  bool set_frame_at_time(uint32_t t);
  int frame_count() const;   // 1 without a GIF
  int frame_index() const;   // 0 without a GIF
  // delay x 10 + 10 ms of the current picture; 0 without a GIF.
  uint32_t frame_duration();

 private:
  // Renders picture `frame` and composes it into the drawing picture.
  void compose_frame(int frame);

  mutable std::unique_ptr<GifStream> gif_;
  mutable bool gif_decoded_ = false;
  std::unique_ptr<SwfBitmapShape> swf_shape_;
  std::vector<std::unique_ptr<SwfBitmapShape>> gif_frame_shapes_;
  std::unique_ptr<QImage> bitmap_;  // the drawing picture
  std::unique_ptr<QImage> scaled_;  // a picture without alpha resampled to the size last drawn
};

// One GIF picture as a 32-bit premultiplied image of its own size: colours
// from its map (black for an index past the map), the transparent index all
// 0. Null when there is no such picture, no colour map or no pixels.
QImage gif_frame_to_dib(const GifStream& stream, int index);
// Copies a picture into dest at (left, top): every pixel, or with
// opaque_only only those whose alpha is not 0. Both must be 32-bit images
// and the picture must lie inside dest; otherwise nothing is done (false).
bool gif_compose_frame(QImage& dest, int left, int top, const QImage& frame, bool opaque_only);

using ImageList = std::list<std::unique_ptr<image_cache_entry>>;

// The pictures of one movie, one entry per source file. The object store
// keeps it; image objects and buttons find their pictures in it.
class image_cache {
 public:
  // The entry for a path (compared without case); a missing one is loaded
  // from the file and, with keep, added to the cache. With keep false the
  // caller owns a new entry (returned through `owned`).
  image_cache_entry* find_image(const std::string& path, bool keep,
                                std::unique_ptr<image_cache_entry>* owned = nullptr);
  ImageList::iterator find_position(const image_cache_entry* entry);

  ImageList& entries() { return entries_; }
  const ImageList& entries() const { return entries_; }

 private:
  ImageList entries_;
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
  // Quality 0: the XOR drag outline; 1: the picture (a GIF at the picture
  // due time_ms - start) in the object's rectangle, ordered.
  void draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms) override;
  void release() override;
  uint8_t type() const override { return OBJ_IMAGE; }
  ObjectPtr clone() const override;
  // The "Image" dialog over the movie's pictures: on OK the path as chosen
  // (its case kept, so the file is found again) and the cache entry found or
  // loaded for it (none when the file failed to load).
  bool edit_properties(platform::WindowHandle parent) override;
  // A still picture is placed from its start to its end; an animated GIF
  // shows its pictures in turn, one depth per placement. Returns the depths
  // used (1 + placements for a GIF).
  int export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                 int first_frame) override;

  image_cache_entry* entry = nullptr;  // owned by the store
  std::string path;
  int32_t first_user = 0;
};
