#include "items/button_object.h"

#include "items/image_cache.h"
#include "items/object_profile.h"
#include "items/object_store.h"
#include "platform/app_folder.h"

button_object::button_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
  type = OBJ_BUTTON;
  font = load_font_defaults("button");
  constexpr std::string_view p = "button";
  over_text_color = profile_word(p, "_tcolor", over_text_color);
  down_text_color = profile_word(p, "_tocolor", down_text_color);
  over_fill_color = profile_word(p, "_fcolor", over_fill_color);
  down_fill_color = profile_word(p, "_focolor", down_fill_color);
  over_line_color = profile_word(p, "_lcolor", over_line_color);
  down_line_color = profile_word(p, "_locolor", down_line_color);
  shadow_color = profile_word(p, "_shadowcolor", shadow_color);
  down_dx = profile_int(p, "_offx", down_dx);
  down_dy = profile_int(p, "_offy", down_dy);
  style = static_cast<uint8_t>(profile_int(p, "_type", style));
  fill_color = profile_word(p, "_fillcolor", fill_color);
  line_color = profile_word(p, "_linecolor", line_color);
  text_color = profile_word(p, "_color", text_color);
  line_width = profile_int(p, "_width", line_width);
  for (int i = 0; i < 4; ++i) image_names[i] = profile_text(p, "_name" + std::to_string(i), "");
}

void button_object::bind_default_state_images(object_store& store) {
  for (int i = 0; i < 4; ++i) {
    const std::string path = profile_text("button", "_item" + std::to_string(i), "");
    if (!path.empty()) state_images[i] = store.find_image(path, true);
  }
}

std::string button_object::state_image_path(int i) const {
  if (i < 0 || i > 3) return {};
  if (style == BUTTON_IMAGES) return image_names[i];
  if (style == BUTTON_STOCK_IMAGES) return (platform::GetAppFolder() / "images" / image_names[i]).string();
  return {};
}

bool button_object::is_unchanged() const { return base_unchanged() && style == snap_style && fill_path && outline_path; }

void button_object::snapshot() {
  base_snapshot();
  snap_style = style;
}

void button_object::serialize(platform::Archive& ar) {
  timeline_object::serialize(ar);
  if (ar.is_storing()) {
    ar.write_string(caption);
    for (const auto& n : image_names) ar.write_string(n);
    ar.write_u32(over_text_color);
    ar.write_u32(down_text_color);
    ar.write_u32(over_fill_color);
    ar.write_u32(down_fill_color);
    ar.write_u32(over_line_color);
    ar.write_u32(down_line_color);
    ar.write_u32(shadow_color);
    ar.write_u8(style);
    ar.write_u16(static_cast<uint16_t>(click.key_code));
    ar.write_u16(static_cast<uint16_t>(click.trigger));
    ar.write_i32(down_dx);
    ar.write_i32(down_dy);
    font.write(ar);
    write_action_list(ar, click.actions);
    return;
  }
  caption = ar.read_string();
  for (auto& n : image_names) n = ar.read_string();
  over_text_color = ar.read_u32();
  down_text_color = ar.read_u32();
  over_fill_color = ar.read_u32();
  down_fill_color = ar.read_u32();
  over_line_color = ar.read_u32();
  down_line_color = ar.read_u32();
  if (ar.version() >= 2) shadow_color = ar.read_u32();
  style = ar.read_u8();
  if (ar.version() >= 7) {
    click.key_code = static_cast<int16_t>(ar.read_u16());
    click.trigger = static_cast<int16_t>(ar.read_u16());
  }
  down_dx = ar.read_i32();
  down_dy = ar.read_i32();
  font.read(ar);
  click.actions.clear();
  read_action_list(ar, click.actions, 7);
}

void button_object::release() {
  fill_path.reset();
  outline_path.reset();
  click.actions.clear();
}

ObjectPtr button_object::clone() const {
  auto* copy = new button_object(0, 0);
  copy_to(*copy);
  copy->style = style;
  copy->caption = caption;
  copy->image_names = image_names;
  copy->state_images = state_images;
  for (image_cache_entry* e : state_images)
    if (e) ++e->use_count;
  copy->down_dx = down_dx;
  copy->down_dy = down_dy;
  copy->click.trigger = click.trigger;
  copy->click.key_code = click.key_code;
  copy->over_text_color = over_text_color;
  copy->down_text_color = down_text_color;
  copy->over_fill_color = over_fill_color;
  copy->down_fill_color = down_fill_color;
  copy->over_line_color = over_line_color;
  copy->down_line_color = down_line_color;
  copy->shadow_color = shadow_color;
  copy->font = font;
  copy_actions(click.actions, copy->click.actions);
  return ObjectPtr(copy);
}
