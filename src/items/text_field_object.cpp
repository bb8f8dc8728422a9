// The input text field on screen (its box and text, or asterisks for a
// password) and as an edit text of the SWF movie.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include <mutex>
#include <set>

#include "imaging/vector_canvas.h"
#include "items/button_object.h"
#include "items/group_object.h"
#include "items/object_profile.h"
#include "items/property_dialogs.h"
#include "items/text_objects.h"
#include "platform/qrect_convert.h"
#include "swf/swf_text.h"

void text_field_object::draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t) {
  const platform::Rect r = view_rect(x_off, y_off, zoom);
  if (quality == 0) {
    if (!dc) return;
    draw_xor_outline(*dc, r, [](QPainter& p, const platform::Rect& o) { p.drawRect(platform::to_qrect(o)); });
    return;
  }
  const double f = zoom * 0.01;
  if (VectorCanvas* canvas = current_canvas()) {
    if (!is_unchanged() || f != cache_zoom || x_off != cache_x_off || y_off != cache_y_off ||
        canvas->height() != cache_height_) {
      fill_path.reset();
      outline_path.reset();
      const int ax = view_coord(x_off, x1, zoom), ay = view_coord(y_off, y1, zoom);
      const int bx = view_coord(x_off, x2, zoom), by = view_coord(y_off, y2, zoom);
      const CanvasPoint box[5] = {{ax, ay}, {ax, by}, {bx, by}, {bx, ay}, {ax, ay}};
      ArtVpath* poly = canvas->polyline_vpath(box, 5);
      fill_path.reset(canvas->svp_from_vpath(poly));
      outline_path.reset(canvas->stroke_vpath(poly, std::max(0, line_width)));
      canvas->free(poly);
      snapshot();
      cache_zoom = f;
      cache_x_off = x_off;
      cache_y_off = y_off;
      cache_height_ = canvas->height();
    }
    if (border) {
      canvas->render_svp(fill_path.get(), fill_color);
      canvas->render_svp(outline_path.get(), line_color);
    }
  }
  if (!dc) return;
  const FontFace* face = face_.get(font, zoom);
  if (!face) return;
  // A password shows one asterisk per character, as the movie's field does.
  const std::string shown = password ? std::string(SwfCodePoints(text).size(), '*') : text;
  draw_text_block(*dc, *face, colour_value(text_color), r.left, r.top, r.right, r.bottom, shown, alignment);
}

namespace {

// The field's font size in the movie: the character height in pixels that
// the text is drawn with on screen (a stored height may also be a cell
// height, or 0 for the default size).
int field_font_pixels(const LogFont& font) {
  if (const auto face = FontFace::open(font)) return face->pixel_size();
  const int64_t h = font.height;
  return static_cast<int>(std::clamp<int64_t>(h < 0 ? -h : h == 0 ? 16 : h, 1, 2000));
}

}  // namespace

int text_field_object::export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie,
                                  int depth, int first_frame) {
  // Line feeds end the lines of an edit text; the carriage returns go.
  std::string initial;
  initial.reserve(text.size());
  for (char c : text)
    if (c != '\r') initial += c;
  const platform::Rect r = platform::Rect{x1, y1, x2, y2}.normalized();
  SwfTextField field(swf_twips(r.left, x_origin), swf_twips(r.top, y_origin), swf_twips(r.right, x_origin),
                     swf_twips(r.bottom, y_origin), std::move(initial));
  field.SetFillColor(swf_rgba(fill_color));
  field.SetTextColor(swf_rgba(text_color));
  field.password = password != 0;
  field.multiline = multi_line != 0;
  field.word_wrap = true;  // the editor always wraps, whatever the stored switch says
  field.border = border != 0;
  field.SetEditable(read_only == 0);
  field.SetVariableName(variable_name);
  // The movie's codes are 0 left, 1 right, 2 centre.
  field.align = alignment == 1 ? 2 : alignment == 2 ? 1 : 0;
  field.SetFont(std::make_unique<SwfDefineFont2>(font.face(), 3, font.italic != 0, font.weight == 700));
  field.SetFontHeight(field_font_pixels(font) * 20);
  field.line_width = swf_line_width(line_width);
  // Members of a group show for the span the group gives them; only the
  // loading screen's fields use the loading scene's frames.
  return swf_place_and_remove(timeline, field, depth, swf_object_frames(*this, movie, first_frame, true));
}

namespace {

// Calls visit for every object of the list and, depth first, of its groups.
template <class List, class Visit>
void each_object(List& objects, const Visit& visit) {
  for (auto& o : objects) {
    visit(*o);
    if (auto* g = dynamic_cast<group_object*>(o.get())) each_object(g->children, visit);
  }
}

int rename_in(ActionList& actions, const std::string& from, const std::string& to) {
  int changed = 0;
  for (auto& a : actions)
    if ((a->kind == ACTION_IF || a->kind == ACTION_SET_VARIABLE) && a->variable == from) {
      a->variable = to;
      ++changed;
    }
  return changed;
}

}  // namespace

void give_free_variable_name(text_field_object& field, const std::list<ObjectPtr>& objects) {
  std::set<std::string> used;
  each_object(objects, [&](const timeline_object& o) {
    if (auto* f = dynamic_cast<const text_field_object*>(&o); f && f != &field) used.insert(f->variable_name);
  });
  while (used.count(field.variable_name))
    field.variable_name = "edit" + std::to_string(g_group_and_field_counter++);
}

int rename_field_variable(std::list<ObjectPtr>& objects, EventList& events, const std::string& from,
                          const std::string& to) {
  if (from == to) return 0;
  int changed = 0;
  each_object(objects, [&](timeline_object& o) {
    if (auto* b = dynamic_cast<button_object*>(&o)) changed += rename_in(b->click.actions, from, to);
  });
  for (auto& e : events) changed += rename_in(e->actions, from, to);
  return changed;
}

namespace {
std::mutex g_rename_lock;
FieldRenameSource g_rename_source;
}  // namespace

FieldRenameSource set_field_rename_source(FieldRenameSource source) {
  std::lock_guard g(g_rename_lock);
  std::swap(g_rename_source, source);
  return source;
}

bool text_field_object::edit_properties(platform::WindowHandle parent) {
  TextFieldDlgData d;
  d.text_colour = colour_value(text_color);
  d.fill_colour = colour_value(fill_color);
  d.password = password != 0;
  d.no_border = border == 0;
  d.word_wrap = word_wrap != 0;
  d.read_only = read_only != 0;
  d.multi_line = multi_line != 0;
  d.variable_name = variable_name;
  d.text = text;
  d.font = font;
  d.alignment = alignment;
  if (property_dialogs().RunTextFieldDlg(d, parent) != platform::IDOK) return false;
  text = d.text;
  // The dialog's colours are opaque.
  text_color = make_colour_word(d.text_colour & 0xFFFFFF, 255);
  fill_color = make_colour_word(d.fill_colour & 0xFFFFFF, 255);
  password = d.password != 0;
  read_only = d.read_only != 0;
  alignment = static_cast<uint8_t>(std::clamp(d.alignment, 0, 2));
  word_wrap = d.word_wrap != 0;
  multi_line = d.multi_line != 0;
  border = d.no_border == 0;
  font = d.font;
  if (d.variable_name != variable_name) {
    FieldRenameSource source;
    {
      std::lock_guard g(g_rename_lock);
      source = g_rename_source;
    }
    if (const std::optional<FieldRenameScope> scope = source ? source() : std::nullopt;
        scope && scope->objects && scope->events)
      rename_field_variable(*scope->objects, *scope->events, variable_name, d.variable_name);
    variable_name = d.variable_name;
  }
  // The next new field takes these choices; its text colour and alignment
  // stay the defaults.
  save_font_defaults(font, "edit");
  write_profile_word("edit", "_fcolor", fill_color);
  write_profile_word("edit", "_lcolor", line_color);
  write_profile_int("edit", "_width", line_width);
  write_profile_int("edit", "_pwd", password);
  write_profile_int("edit", "_border", border);
  write_profile_int("edit", "_wordwarp", word_wrap);
  write_profile_int("edit", "_multiline", multi_line);
  write_profile_int("edit", "_readonly", read_only);
  return true;
}
