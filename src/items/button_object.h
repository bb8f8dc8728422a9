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

class image_cache_entry;
class object_store;

enum ButtonStyle : uint8_t {
  BUTTON_RECT = 0,
  BUTTON_ROUNDED = 1,
  BUTTON_IMAGES = 10,       // four images chosen by the author
  BUTTON_STOCK_IMAGES = 11, // a stock set under the program's "images" folder
  BUTTON_HOT_AREA = 12,     // an invisible hot area
};

class button_object : public timeline_object {
 public:
  button_object(uint32_t start_ms, uint32_t end_ms);
  bool is_unchanged() const override;
  void snapshot() override;
  void serialize(platform::Archive& ar) override;
  void release() override;
  ObjectPtr clone() const override;

  // The state images of a new button come from the "_item<i>" defaults,
  // looked up in the movie the button is inserted into (the insert command
  // calls this; constructors touch no movie).
  void bind_default_state_images(object_store& store);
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
  SvpPtr fill_path, outline_path;
  uint32_t wizard_done = 0;
};
