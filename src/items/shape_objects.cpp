#include "items/shape_objects.h"

#include <libart_lgpl/art_svp.h>

#include "items/object_profile.h"
#include "items/property_dialogs.h"

void SvpDeleter::operator()(_ArtSVP* svp) const {
  if (svp) art_svp_free(svp);
}

rect_object::rect_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
  type = OBJ_RECT;
  read_style_defaults("rect", fill_color, line_color, line_width, &corner_kind);
}

bool rect_object::is_unchanged() const {
  return base_unchanged() && corner_kind == snap_corner_kind && corner_radius == snap_corner_radius && fill_path &&
         outline_path;
}

void rect_object::snapshot() {
  base_snapshot();
  snap_corner_kind = corner_kind;
  snap_corner_radius = corner_radius;
}

void rect_object::serialize(platform::Archive& ar) {
  timeline_object::serialize(ar);
  if (ar.is_storing()) {
    ar.write_u32(static_cast<uint32_t>(corner_kind));
    ar.write_u32(static_cast<uint32_t>(corner_radius));
  } else {
    corner_kind = ar.read_i32();
    corner_radius = ar.read_i32();
  }
}

void rect_object::release() {
  fill_path.reset();
  outline_path.reset();
}

void rect_object::copy_rect_fields(rect_object& t) const {
  copy_to(t);
  t.corner_kind = corner_kind;
  t.corner_radius = corner_radius;
}

ObjectPtr rect_object::clone() const {
  auto* copy = new rect_object(0, 0);
  copy_rect_fields(*copy);
  return ObjectPtr(copy);
}

control_bar_object::control_bar_object(uint32_t start, uint32_t end) : rect_object(start, end) {
  type = OBJ_CONTROL_BAR;
}

ObjectPtr control_bar_object::clone() const {
  auto* copy = new control_bar_object(0, 0);
  copy_rect_fields(*copy);
  return ObjectPtr(copy);
}

loading_bar_object::loading_bar_object(uint32_t start, uint32_t end) : rect_object(start, end) {
  type = OBJ_LOADING_BAR;
}

bool loading_bar_object::is_unchanged() const {
  return base_unchanged() && corner_kind == snap_corner_kind && corner_radius == snap_corner_radius &&
         bar_border_color == snap_bar_border_color && bar_fill_color == snap_bar_fill_color &&
         bar_border_width == snap_bar_border_width && fill_path && outline_path;
}

void loading_bar_object::snapshot() {
  rect_object::snapshot();
  snap_bar_border_color = bar_border_color;
  snap_bar_fill_color = bar_fill_color;
  snap_bar_border_width = bar_border_width;
}

void loading_bar_object::serialize(platform::Archive& ar) {
  rect_object::serialize(ar);
  // The record order (fill, border colour, width) differs from the field order.
  if (ar.is_storing()) {
    ar.write_u32(bar_fill_color);
    ar.write_u32(bar_border_color);
    ar.write_u32(static_cast<uint32_t>(bar_border_width));
  } else {
    bar_fill_color = ar.read_u32();
    bar_border_color = ar.read_u32();
    bar_border_width = ar.read_i32();
  }
}

void loading_bar_object::release() {
  rect_object::release();
  bar_path.reset();
  bar_outline_path.reset();
}

ObjectPtr loading_bar_object::clone() const {
  auto* copy = new loading_bar_object(0, 0);
  copy_rect_fields(*copy);
  copy->bar_border_color = bar_border_color;
  copy->bar_fill_color = bar_fill_color;
  copy->bar_border_width = bar_border_width;
  return ObjectPtr(copy);
}

line_object::line_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
  type = OBJ_LINE;
  read_style_defaults("line", fill_color, line_color, line_width, &line_type);
}

bool line_object::is_unchanged() const {
  return base_unchanged() && line_type == snap_line_type && fill_path && outline_path;
}

void line_object::snapshot() {
  base_snapshot();
  snap_line_type = line_type;
}

void line_object::serialize(platform::Archive& ar) {
  timeline_object::serialize(ar);
  if (ar.is_storing())
    ar.write_u32(static_cast<uint32_t>(line_type));
  else
    line_type = ar.read_i32();
}

void line_object::release() {
  fill_path.reset();
  outline_path.reset();
}

ObjectPtr line_object::clone() const {
  auto* copy = new line_object(0, 0);
  copy_to(*copy);
  copy->line_type = line_type;
  return ObjectPtr(copy);
}

ellipse_object::ellipse_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
  type = OBJ_ELLIPSE;
  read_style_defaults("ellips", fill_color, line_color, line_width, nullptr);
}

bool ellipse_object::is_unchanged() const { return base_unchanged() && fill_path && outline_path; }

void ellipse_object::serialize(platform::Archive& ar) { timeline_object::serialize(ar); }

void ellipse_object::release() {
  fill_path.reset();
  outline_path.reset();
}

ObjectPtr ellipse_object::clone() const {
  auto* copy = new ellipse_object(0, 0);
  copy_to(*copy);
  return ObjectPtr(copy);
}

namespace {

// The style dialogs of the shapes exchange each colour word as a colour
// value and an alpha, and the line width; `kind_field` is the class's kind.
bool edit_shape_style(timeline_object& o, std::string_view dialog, std::string_view prefix, int32_t* kind,
                      std::string_view kind_field, platform::WindowHandle parent) {
  DialogFields f{{"fill_color", int64_t{colour_value(o.fill_color)}},
                 {"fill_alpha", int64_t{colour_alpha(o.fill_color)}},
                 {"line_color", int64_t{colour_value(o.line_color)}},
                 {"line_alpha", int64_t{colour_alpha(o.line_color)}},
                 {"line_width", int64_t{o.line_width}}};
  if (kind) f[std::string(kind_field)] = int64_t{*kind};
  if (run_property_dialog(dialog, f, parent) != platform::IDOK) return false;
  o.fill_color = make_colour_word(static_cast<uint32_t>(dialog_int(f, "fill_color")),
                                  static_cast<uint32_t>(dialog_int(f, "fill_alpha")));
  o.line_color = make_colour_word(static_cast<uint32_t>(dialog_int(f, "line_color")),
                                  static_cast<uint32_t>(dialog_int(f, "line_alpha")));
  o.line_width = static_cast<int32_t>(dialog_int(f, "line_width", o.line_width));
  if (kind) *kind = static_cast<int32_t>(dialog_int(f, kind_field, *kind));
  // The next new object of the class takes the style just chosen.
  write_profile_word(prefix, "_fcolor", o.fill_color);
  write_profile_word(prefix, "_lcolor", o.line_color);
  write_profile_int(prefix, "_width", o.line_width);
  if (kind) write_profile_int(prefix, "_type", *kind);
  return true;
}

}  // namespace

bool rect_object::edit_properties(platform::WindowHandle parent) {
  return edit_shape_style(*this, "CRectDlg", "rect", &corner_kind, "corner_kind", parent);
}

bool line_object::edit_properties(platform::WindowHandle parent) {
  return edit_shape_style(*this, "CLineDlg", "line", &line_type, "line_type", parent);
}

bool ellipse_object::edit_properties(platform::WindowHandle parent) {
  return edit_shape_style(*this, "CEllipsDlg", "ellips", nullptr, {}, parent);
}

bool loading_bar_object::edit_properties(platform::WindowHandle parent) {
  // Colours without alpha; every word comes back opaque and no default is kept.
  DialogFields f{{"line_width", int64_t{line_width}},
                 {"fill_color", int64_t{colour_value(fill_color)}},
                 {"line_color", int64_t{colour_value(line_color)}},
                 {"bar_border_width", int64_t{bar_border_width}},
                 {"bar_fill_color", int64_t{colour_value(bar_fill_color)}},
                 {"bar_border_color", int64_t{colour_value(bar_border_color)}}};
  if (run_property_dialog("CLoadingBarDlg", f, parent) != platform::IDOK) return false;
  line_width = static_cast<int32_t>(dialog_int(f, "line_width", line_width));
  fill_color = make_colour_word(static_cast<uint32_t>(dialog_int(f, "fill_color")), 255);
  line_color = make_colour_word(static_cast<uint32_t>(dialog_int(f, "line_color")), 255);
  bar_border_width = static_cast<int32_t>(dialog_int(f, "bar_border_width", bar_border_width));
  bar_fill_color = make_colour_word(static_cast<uint32_t>(dialog_int(f, "bar_fill_color")), 255);
  bar_border_color = make_colour_word(static_cast<uint32_t>(dialog_int(f, "bar_border_color")), 255);
  return true;
}
