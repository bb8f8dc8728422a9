#pragma once
// A clickable button over the movie: a rectangle or rounded body with a
// caption, or made of images, with colours for its normal, over and down
// states and the actions it runs.
#include <array>
#include <cstdint>
#include <string>

#include "items/event_object.h"
#include "items/font_record.h"
#include "items/shape_objects.h"
#include "items/timeline_object.h"

class FontFace;
class image_cache_entry;
class image_cache;

enum ButtonStyle : uint8_t {
  BUTTON_RECT = 0,
  BUTTON_ROUNDED = 1,
  BUTTON_IMAGES = 10,       // four images chosen by the author
  BUTTON_STOCK_IMAGES = 11, // a stock set under the program's "images" folder
  BUTTON_HOT_AREA = 12,     // an invisible hot area
};

// Button states: 0 normal (up), 1 pointer over, 2 pressed (down).
enum ButtonState : int { BUTTON_STATE_UP = 0, BUTTON_STATE_OVER = 1, BUTTON_STATE_DOWN = 2 };

class button_object : public timeline_object {
 public:
  button_object(uint32_t start_ms, uint32_t end_ms);
  ~button_object() override;
  bool is_unchanged() const override;
  void snapshot() override;
  void serialize(platform::Archive& ar) override;
  // Quality 1 draws the normal look by style: the body through the current
  // vector canvas and the caption (styles below 10), state image 0 (10),
  // state image 0 in three slices (11), a faint red area (12). Quality 0 is
  // the XOR drag rectangle.
  void draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms) override;
  void release() override;
  // Runs the button wizard on a copy; Finish takes the copy's values over
  // and keeps its style as the defaults of new buttons; Cancel changes
  // neither the button nor the profile.
  bool edit_properties(platform::WindowHandle parent) override;
  uint8_t type() const override { return OBJ_BUTTON; }
  ObjectPtr clone() const override;
  // One DefineButton2 with the normal look as its up and hit states, the
  // over and down looks, and the actions under the trigger's condition.
  int export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                 int first_frame) override;

  // --- the button's own operations (slots 15 to 18) ---
  // The caption, centred on one line in the state's text colour.
  virtual void draw_label(QPainter* dc, int x_off, int y_off, double zoom, bool enabled, int state);
  // The body with the state's pen and brush (rectangle or rounded
  // rectangle; the down state moved by the down offset), and the caption.
  virtual void draw_face(QPainter* dc, int x_off, int y_off, double zoom, bool with_caption, int state);
  // A stock picture in three slices: caps of 16 columns scaled to the
  // height, the middle 32 columns stretched between them.
  virtual void draw_image_sliced(QPainter* dc, int x_off, int y_off, double zoom, int unused, int index);
  // A state picture stretched over the button.
  virtual void draw_image(QPainter* dc, int x_off, int y_off, double zoom, int unused, int index);

  // Takes over what the wizard edits from its working copy.
  void take_over(const button_object& edited);
  // Keeps the style as the defaults of new buttons (profile prefix "button").
  void store_defaults() const;

  // The state images of a new button come from the "_item<i>" defaults,
  // looked up in the image cache of the movie the button is inserted into
  // (the insert command calls this; constructors touch no movie).
  void bind_default_state_images(image_cache& cache);
  // The file each state image is found by: the path itself for style 10,
  // program folder + "images/" + name for style 11; empty otherwise.
  std::string state_image_path(int index) const;

  uint8_t style = BUTTON_RECT;
  std::array<image_cache_entry*, 4> state_images{};  // owned by the store
  std::array<std::string, 4> image_names;
  event_object click;
  uint32_t over_text_color = 0x000000FF, down_text_color = 0x000000FF;
  uint32_t over_fill_color = 0x0EBEFFFF, down_fill_color = 0x0EBEFFFF;
  uint32_t over_line_color = 0x000000FF, down_line_color = 0x000000FF;
  uint32_t shadow_color = NO_COLOR;
  int32_t down_dx = 0, down_dy = 0;
  LogFont font;
  double caption_scale = 0;
  std::string caption;
  uint8_t snap_style = 0x9D;  // never a style
  int32_t cache_x_off = 0, cache_y_off = 0;
  double cache_zoom = 0;
  // The height of the canvas the paths were built on (they live in its
  // mirrored coordinates).
  int32_t cache_height = -1;
  SvpPtr fill_path, outline_path;
  uint32_t wizard_done = 0;

 private:
  // The caption's face at a zoom; kept while the font and zoom stay.
  const FontFace* face_at(double zoom);
  void draw_caption(QPainter& dc, const platform::Rect& ordered_view, double zoom, uint32_t text_word);
  std::unique_ptr<FontFace> face_;
  LogFont face_font_;
  bool face_tried_ = false;
};

// The caption of a button in the movie: its glyph outlines joined into one
// path (twips), centred on the rectangle (left, top, width, height in twips)
// and moved up 20 twips. scale receives the factor from the outline size to
// the caption's. Null when the caption shows nothing or the font cannot be
// opened.
std::unique_ptr<SwfPath> button_caption_path(const std::string& caption, const LogFont& font, int32_t left,
                                             int32_t top, int32_t width, int32_t height, double& scale);

// The corner of the rounded body on screen: 3 view pixels, half the page
// height for a button lower than 6 pixels, and never more than half the
// shorter side of the view rectangle (so a tiny button's path cannot cross
// itself).
int button_corner_radius(int page_height, int view_w, int view_h);

// The SWF condition kind of a button trigger: 0 roll over (idle to
// over-up, 9), 2 press (over-up to over-down, 7), otherwise release
// (over-down to over-up, 6).
int button_condition_kind(int trigger);
