#pragma once
// Anti-aliased vector shapes drawn into a 24-bit picture through libart:
// vector and Bezier paths, sorted vector paths, dashing, stroking, affine
// transforms and point-in-path tests, plus two things of our own: a text
// turned into a Bezier path from its glyph outlines (FreeType, faces found
// through fontconfig) and an ellipse made of four Bezier arcs.
//
// Canvas coordinates have y growing downwards from the top of the picture;
// the canvas mirrors y (y' = height - y) where it meets the bottom-up buffer,
// so every sorted vector path it hands out lives in mirrored coordinates.
#include <libart_lgpl/art_bpath.h>
#include <libart_lgpl/art_svp.h>
#include <libart_lgpl/art_vpath.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rect.h"

struct CanvasPoint {
  int x = 0, y = 0;
};
// What the canvas needs of a font to find its glyph outlines: the face name
// and the stored height (negative: character height in pixels; positive:
// cell height; 0: the 12-point default), weight and italic switch.
struct CanvasFont {
  std::string face;
  int height = 0;
  int weight = 400;
  bool italic = false;
};

class VectorCanvas {
 public:
  VectorCanvas() = default;
  // pixels: the bottom row of a 24-bit picture (bytes blue, green, red);
  // stride: bytes from one row to the one above it. A top-down image is
  // attached with its last row and a negative stride. Clears the clip.
  void Attach(uint8_t* pixels, int width, int height, int stride);
  // Forgets the picture; leaves the clip.
  void Detach();
  // An optional clip rectangle (canvas coordinates), owned by the caller;
  // null for none.
  void set_clip(const platform::Rect* clip) { clip_ = clip; }
  const platform::Rect* clip() const { return clip_; }
  uint8_t* pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }

  // --- the operations, in the order of their table slots ---
  void* alloc(size_t size);                            // 0
  void free_svp(ArtSVP* svp);                          // 1
  void free(void* block);                              // 2
  // Mirrors y, keeps each subpath's winding, and resolves self-crossings and
  // orientation (non-zero rule), so a fill drawn either way round covers its
  // inside the same.
  ArtSVP* svp_from_vpath(const ArtVpath* vpath);       // 3
  ArtVpath* bpath_to_vpath(const ArtBpath* bpath, double flatness);  // 4
  // The outlines of a text (UTF-8) as a Bezier path; mode 1 or more gives
  // straight edges only. Null when the font or a glyph cannot be read.
  ArtBpath* text_to_bpath(std::string_view text, double x, double y, const CanvasFont& font, double spacing,
                          int mode);                    // 5
  // Dash patterns by line type: 0 solid, 1 {10w, 2w, 2w, 2w}, 2 {5w, 5w},
  // 3 {10w, 2w, 10w}; others solid. The result is a new path.
  ArtVpath* dash_vpath(const ArtVpath* vpath, double width, int line_type);  // 6
  // Miter joins, square caps; mirrored like svp_from_vpath so that outlines
  // render where their fills do.
  ArtSVP* stroke_vpath(const ArtVpath* vpath, double width);  // 7
  ArtVpath* ellipse_vpath(int cx, int cy, int rx, int ry, double flatness);  // 8
  ArtVpath* polyline_vpath(const CanvasPoint* points, int n);  // 9
  ArtVpath* polybezier_vpath(const CanvasPoint* points, int n, double flatness);  // 10
  // rgba: 0xRRGGBBAA for libart, which writes the top byte first; an object
  // colour word 0xBBGGRRAA passed as it is lands right in blue-green-red.
  void render_svp_in_rect(const ArtSVP* svp, uint32_t rgba, platform::Rect rect);  // 11
  void render_svp(const ArtSVP* svp, uint32_t rgba);   // 12
  // The path's bounding box turned outward to integers, in canvas
  // coordinates (y downwards), ready for render_svp_in_rect.
  platform::Rect svp_bounds(const ArtSVP* svp) const;   // 13
  void nothing(int, int) {}                             // 14
  static void affine_identity(double affine[6]);        // 15
  static void affine_scale(double affine[6], double sx, double sy);  // 16
  static void affine_rotate(double affine[6], double degrees);       // 17
  static void affine_multiply(double dst[6], const double a[6], const double b[6]);  // 18
  ArtVpath* transform_vpath(const ArtVpath* vpath, const double affine[6]);  // 19
  // 1 when the winding number of the canvas point is not 0.
  int hit_test(const ArtSVP* svp, double x, double y) const;  // 20
  ArtSVP* uncross_svp(const ArtSVP* svp);               // 21

  // The copy with y mirrored and every subpath's points in reverse order.
  static ArtVpath* FlipVpath(const ArtVpath* vpath, int height);

 private:
  uint8_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0, stride_ = 0;
  const platform::Rect* clip_ = nullptr;
};

// The canvas that quality drawing of objects uses, per thread (the UI
// thread, the preview thread and an export worker each draw into their own).
VectorCanvas* current_canvas();
// Sets it and returns the previous one.
VectorCanvas* set_current_canvas(VectorCanvas* canvas);
// Makes a canvas current for a scope and puts the previous one back.
class CurrentCanvasScope {
 public:
  explicit CurrentCanvasScope(VectorCanvas* canvas) : previous_(set_current_canvas(canvas)) {}
  ~CurrentCanvasScope() { set_current_canvas(previous_); }
  CurrentCanvasScope(const CurrentCanvasScope&) = delete;
  CurrentCanvasScope& operator=(const CurrentCanvasScope&) = delete;

 private:
  VectorCanvas* previous_;
};
