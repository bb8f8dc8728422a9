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

// Quality 0 draws only the XOR outline and touches no cache. Otherwise the box comes from two
// cached canvas paths and the text goes over it. With no current canvas the box is skipped, but
// the text is still drawn.
void text_object::draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t) {
  if (!dc) return;
  const platform::Rect r = view_rect(x_off, y_off, zoom);
  if (quality == 0) {
    draw_xor_outline(*dc, r, [](QPainter& p, const platform::Rect& o) { p.drawRect(platform::to_qrect(o)); });
    return;
  }
  const double f = zoom * 0.01;
  if (VectorCanvas* canvas = current_canvas()) {
    // The paths hold view coordinates, so a change of zoom, offset or canvas height makes them
    // stale even when the object itself did not change. The null checks cover the first drawing
    // and the one after release(). cache_zoom holds the factor, not the percentage: a zoom of 150
    // is kept as 1.5.
    if (!is_unchanged() || !fill_path || !outline_path || f != cache_zoom || x_off != cache_x_off ||
        y_off != cache_y_off || canvas->height() != cache_height_) {
      fill_path.reset();
      outline_path.reset();
      const int ax = view_coord(x_off, x1, zoom), ay = view_coord(y_off, y1, zoom);
      const int bx = view_coord(x_off, x2, zoom), by = view_coord(y_off, y2, zoom);
      // The fifth point repeats the first, which closes the outline for both the fill and the
      // stroke.
      const CanvasPoint box[5] = {{ax, ay}, {ax, by}, {bx, by}, {bx, ay}, {ax, ay}};
      ArtVpath* poly = canvas->polyline_vpath(box, 5);
      fill_path.reset(canvas->svp_from_vpath(poly));
      outline_path.reset(canvas->stroke_vpath(poly, line_width));
      // The polygon is freed only after both paths have been derived from it.
      canvas->free(poly);
      // Taken after the rebuild, so that is_unchanged() compares later drawings with the state
      // these paths were built from.
      snapshot();
      cache_zoom = f;
      cache_x_off = x_off;
      cache_y_off = y_off;
      cache_height_ = canvas->height();
    }
    canvas->render_svp(fill_path.get(), fill_color);
    canvas->render_svp(outline_path.get(), line_color);
  }
  // The face has its own cache keyed by font and zoom, so a new font or text needs no new box
  // paths. If the face cannot be opened, the box stays without text.
  const FontFace* face = face_.get(font, zoom);
  if (!face) return;
  draw_text_block(*dc, *face, colour_value(text_color), r.left, r.top, r.right, r.bottom, text, alignment);
}

// The dialog edits a copy, so cancelling leaves the object and the stored defaults untouched.
bool text_object::edit_properties(platform::WindowHandle parent) {
  TextDlgData d;
  d.text_colour = colour_value(text_color);
  d.text = text;
  d.font = font;
  d.alignment = alignment;
  if (property_dialogs().RunTextDlg(d, parent) != platform::IDOK) return false;
  text = d.text;
  alignment = static_cast<uint8_t>(d.alignment);
  // The text's alpha is not used on screen; it is always stored opaque.
  text_color = make_colour_word(d.text_colour & 0xFFFFFF, 255);
  font = d.font;
  save_font_defaults(font, "text");
  // "text" is what new text boxes read; "text_ag" is kept beside it.
  write_profile_int("text", "", alignment);
  write_profile_int("text", "_ag", alignment);
  write_profile_word("text", "_color", text_color);
  // The fill, line colour and line width are not changed by this method; the values this box
  // already has become the defaults for the next one.
  write_profile_word("text", "_fcolor", fill_color);
  write_profile_word("text", "_lcolor", line_color);
  write_profile_int("text", "_width", line_width);
  return true;
}

// The leading :: is needed because the member of the same name hides the free function. The call
// also fills swf_text_scale, so it has to come before the layout in export_swf().
std::unique_ptr<SwfFont> text_object::build_swf_font(const std::string& face_name) {
  return ::build_swf_font(face_name, font, text, swf_text_scale);
}

std::unique_ptr<SwfFont> note_object::build_swf_font(const std::string& face_name) {
  return ::build_swf_font(face_name, font, text, swf_text_scale);
}

// Returns the number of depths used, so that the caller can place the next object above them. The
// box takes depth itself and the texts follow from depth + 1.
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
  // From here on a failure returns 1, not 0, because the box is already placed and occupies its
  // depth. The font is declared before the list of texts that point to it, so it is destroyed
  // after them.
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
  // used is both the count and the next free offset. If each of three texts takes one depth, they
  // go to depth + 1, + 2 and + 3, and 4 is returned.
  for (auto& item : list) used += swf_place_and_remove(timeline, *item, depth + used, frames);
  return used;
}
