// The text box on screen, in its property dialog and in the SWF movie.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "imaging/vector_canvas.h"
#include "items/object_profile.h"
#include "items/property_dialogs.h"
#include "items/text_objects.h"
#include "platform/qrect_convert.h"
#include "swf/swf_text.h"

void text_object::draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t) {
  if (!dc) return;
  const platform::Rect r = view_rect(x_off, y_off, zoom);
  if (quality == 0) {
    draw_xor_outline(*dc, r, [](QPainter& p, const platform::Rect& o) { p.drawRect(platform::to_qrect(o)); });
    return;
  }
  const double f = zoom * 0.01;
  if (VectorCanvas* canvas = current_canvas()) {
    if (!is_unchanged() || !fill_path || !outline_path || f != cache_zoom || x_off != cache_x_off ||
        y_off != cache_y_off || canvas->height() != cache_height_) {
      fill_path.reset();
      outline_path.reset();
      const int ax = view_coord(x_off, x1, zoom), ay = view_coord(y_off, y1, zoom);
      const int bx = view_coord(x_off, x2, zoom), by = view_coord(y_off, y2, zoom);
      const CanvasPoint box[5] = {{ax, ay}, {ax, by}, {bx, by}, {bx, ay}, {ax, ay}};
      ArtVpath* poly = canvas->polyline_vpath(box, 5);
      fill_path.reset(canvas->svp_from_vpath(poly));
      outline_path.reset(canvas->stroke_vpath(poly, line_width));
      canvas->free(poly);
      snapshot();
      cache_zoom = f;
      cache_x_off = x_off;
      cache_y_off = y_off;
      cache_height_ = canvas->height();
    }
    canvas->render_svp(fill_path.get(), fill_color);
    canvas->render_svp(outline_path.get(), line_color);
  }
  const FontFace* face = face_.get(font, zoom);
  if (!face) return;
  draw_text_block(*dc, *face, colour_value(text_color), r.left, r.top, r.right, r.bottom, text, alignment);
}

bool text_object::edit_properties(platform::WindowHandle parent) {
  DialogFields f{{"text", text},
                 {"text_color", int64_t{colour_value(text_color)}},
                 {"alignment", int64_t{alignment}},
                 {"font_face", font.face()},
                 {"font_height", int64_t{font.height}},
                 {"font_width", int64_t{font.width}},
                 {"font_weight", int64_t{font.weight}},
                 {"font_italic", int64_t{font.italic}},
                 {"font_underline", int64_t{font.underline}},
                 {"font_strike_out", int64_t{font.strike_out}},
                 {"font_char_set", int64_t{font.char_set}}};
  if (run_property_dialog("CTextDlg", f, parent) != platform::IDOK) return false;
  text = dialog_text(f, "text");
  alignment = static_cast<uint8_t>(dialog_int(f, "alignment", alignment));
  // The text's alpha is not used on screen; it is always stored opaque.
  text_color = make_colour_word(static_cast<uint32_t>(dialog_int(f, "text_color")) & 0xFFFFFF, 255);
  LogFont chosen = font;
  chosen.set_face(dialog_text(f, "font_face"));
  chosen.height = static_cast<int32_t>(dialog_int(f, "font_height", font.height));
  chosen.width = static_cast<int32_t>(dialog_int(f, "font_width", font.width));
  chosen.weight = static_cast<int32_t>(dialog_int(f, "font_weight", font.weight));
  chosen.italic = static_cast<uint8_t>(dialog_int(f, "font_italic", font.italic));
  chosen.underline = static_cast<uint8_t>(dialog_int(f, "font_underline", font.underline));
  chosen.strike_out = static_cast<uint8_t>(dialog_int(f, "font_strike_out", font.strike_out));
  chosen.char_set = static_cast<uint8_t>(dialog_int(f, "font_char_set", font.char_set));
  font = chosen;
  save_font_defaults(font, "text");
  write_profile_int("text", "", alignment);
  write_profile_word("text", "_color", text_color);
  write_profile_word("text", "_fcolor", fill_color);
  write_profile_word("text", "_lcolor", line_color);
  write_profile_int("text", "_width", line_width);
  return true;
}

std::unique_ptr<SwfFont> text_object::build_swf_font(const std::string& face_name) {
  return ::build_swf_font(face_name, font, text, swf_text_scale);
}

std::unique_ptr<SwfFont> note_object::build_swf_font(const std::string& face_name) {
  return ::build_swf_font(face_name, font, text, swf_text_scale);
}

int text_object::export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                            int first_frame) {
  // Members of a group show for the span the group gives them; only the
  // loading screen's objects use the frames of the loading scene.
  const SwfObjectFrames frames = swf_object_frames(*this, movie, first_frame, true);
  const platform::Rect r = platform::Rect{x1, y1, x2, y2}.normalized();
  {
    SwfRectangle box(swf_twips(r.left, x_origin), swf_twips(r.top, y_origin), swf_twips(r.right, x_origin),
                     swf_twips(r.bottom, y_origin));
    box.SetFillColor(swf_rgba(fill_color));
    box.SetLineColor(swf_rgba(line_color));
    box.line_width = swf_line_width(line_width);
    swf_place_and_remove(timeline, box, depth, frames);
  }
  const std::unique_ptr<SwfFont> swf_font = build_swf_font("qorm");
  if (!swf_font) return 1;
  const std::unique_ptr<FontFace> face = FontFace::open(font);
  if (!face) return 1;
  // The text sits 4 pixels below the top of its box.
  std::vector<std::unique_ptr<SwfStaticText>> list;
  swf_text_block(*face, list, swf_pixels(r.left, x_origin), swf_pixels(r.top, y_origin, 4),
                 swf_pixels(r.right, x_origin), swf_pixels(r.bottom, y_origin, 4), text, text_color, swf_font.get(),
                 swf_text_scale, alignment);
  int used = 1;
  for (auto& item : list) used += swf_place_and_remove(timeline, *item, depth + used, frames);
  return used;
}
