#pragma once
// What the image dialog keeps while it runs, without its window: the list of
// the movie's pictures, the picture previewed (one of the movie's cache or a
// file browsed to, which the dialog owns until it lets it go), the time of
// its last picture change and the result. The dialog's widget fills its
// controls from it and forwards the clicks, the timer and the painting.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class image_cache_entry;
class object_store;

class ImageDlgState {
 public:
  // `store` is the movie's, or null without a movie (the dialog then stays
  // empty and OK gives nothing).
  explicit ImageDlgState(object_store* store);
  ~ImageDlgState();
  ImageDlgState(const ImageDlgState&) = delete;
  ImageDlgState& operator=(const ImageDlgState&) = delete;

  object_store* store() const { return store_; }
  // The paths of the movie's pictures in the list's order (sorted without
  // regard to case).
  std::vector<std::string> ListPaths() const;
  // The list row the dialog opens on for a path: the picture whose path
  // equals it without regard to case, else the picture added last; -1 with
  // an empty list.
  int InitialRow(const std::string& path) const;

  // A list row was chosen: the movie's picture of that path is previewed.
  void Select(const std::string& path, uint64_t now_ms);
  // A file was browsed to: previewed from the movie's cache when it is
  // there, else loaded on its own (nothing when it cannot be loaded).
  void Browse(const std::string& path, uint64_t now_ms);
  // OK: the movie's picture of the path, loaded into the cache when it is
  // not there (null when it cannot be loaded or there is no movie).
  image_cache_entry* Ok(const std::string& path);
  // Cancel: only the picture browsed to is let go.
  void Cancel();

  // One timer tick: an animated preview whose current picture has been up
  // longer than its duration steps to the next. True when it stepped.
  bool Tick(uint64_t now_ms);

  image_cache_entry* preview() const { return preview_; }
  // True while the preview is a picture browsed to, not the movie's.
  bool preview_is_own() const { return own_ != nullptr; }
  image_cache_entry* result() const { return result_; }

  // The checkerboard of 16-pixel squares over the area, then the preview
  // fitted into it (see fit_preview); a picture without size shows only the
  // checkerboard.
  void Draw(QPainter& dc, int area_w, int area_h) const;

 private:
  // Sets the preview, letting go of a previous one of our own.
  void SetPreview(image_cache_entry* entry, std::unique_ptr<image_cache_entry> own, uint64_t now_ms);

  object_store* store_;
  image_cache_entry* preview_ = nullptr;
  std::unique_ptr<image_cache_entry> own_;
  image_cache_entry* result_ = nullptr;
  uint64_t changed_ms_ = 0;
};
