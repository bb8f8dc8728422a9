#pragma once
// The text-bearing objects: a text box, the built-in callout note and the
// input text field of the exported movie; and the colourful note drawn from
// a style template with rich text.
#include <QImage>

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "items/event_object.h"
#include "items/font_record.h"
#include "items/text_layout.h"
#include "items/shape_objects.h"
#include "items/timeline_object.h"

class NoteStyle;
class SwfFont;

class text_object : public timeline_object {
 public:
  text_object(uint32_t start_ms, uint32_t end_ms);
  void serialize(platform::Archive& ar) override;
  void draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms) override;
  void release() override;
  bool edit_properties(platform::WindowHandle parent) override;
  uint8_t type() const override { return OBJ_TEXT; }
  ObjectPtr clone() const override;
  int export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                 int first_frame) override;
  // The embedded font of the text (see build_swf_font); sets swf_text_scale.
  std::unique_ptr<SwfFont> build_swf_font(const std::string& face_name);

  std::string text;  // carriage returns separate paragraphs
  LogFont font;
  double swf_text_scale = 0;
  uint8_t alignment = 0;  // 0 left, 1 centre, 2 right
  int32_t cache_x_off = 0, cache_y_off = 0;
  double cache_zoom = 0;
  SvpPtr fill_path, outline_path;

 private:
  ZoomedFace face_;
  // The box paths live in the mirrored coordinates of the canvas they were
  // built for, so a canvas of another height needs them anew.
  int32_t cache_height_ = -1;
};

class note_object : public timeline_object {
 public:
  note_object(uint32_t start_ms, uint32_t end_ms);
  bool is_unchanged() const override;
  void snapshot() override;
  void serialize(platform::Archive& ar) override;
  void draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms) override;
  void release() override;
  // Grown to take in the tip with 20 pixels around it.
  platform::Rect get_bound_rect(int x_off, int y_off, double zoom) const override;
  void draw_handles(QPainter* dc, int x_off, int y_off, double zoom) override;
  // Inside the body as last drawn (the tail included); false before the
  // first quality drawing and for the shapes drawn without a body.
  bool hit_test(int x, int y, int x_off, int y_off, double zoom) const override;
  void offset(int dx, int dy) override;
  // The eight handles of the box, then the tip's square (handle 9).
  bool hit_handle(int reserved, int x, int y, int x_off, int y_off, double zoom) override;
  bool resize_by_handle(int reserved, int x, int y, int a = 0, int b = 0, int c = 0) override;
  // "Note Properties"; on OK the choices are also the next note's defaults.
  bool edit_properties(platform::WindowHandle parent) override;
  uint8_t type() const override { return OBJ_NOTE; }
  ObjectPtr clone() const override;
  int export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                 int first_frame) override;
  // The embedded font of the note's text; sets swf_text_scale.
  std::unique_ptr<SwfFont> build_swf_font(const std::string& face_name);

  int32_t tip_x = 0, tip_y = 0;
  int32_t last_tip_x = 0, last_tip_y = 0;  // of the drag outline on screen (view pixels)
  // 0 rectangle callout, 1 rounded callout; 2 and 3 (never offered, but
  // found in files) show only the text on screen and export rounded.
  int32_t shape = 0;
  std::string text;
  LogFont font;
  double swf_text_scale = 0;
  int32_t alignment = 0;
  float margin_x = 10.0f, margin_y = 10.0f;
  int32_t snap_shape = SNAP_NEVER;
  int32_t cache_x_off = 0, cache_y_off = 0;
  double cache_zoom = 0;
  int32_t snap_tip_x = SNAP_NEVER, snap_tip_y = SNAP_NEVER;
  SvpPtr fill_path, outline_path;

 private:
  void build_paths(VectorCanvas& canvas, int x_off, int y_off, double zoom);
  ZoomedFace face_;
  // The paths live in the mirrored coordinates of the canvas they were
  // built for, and are cut to its size, so another canvas needs them anew.
  int32_t cache_height_ = -1, cache_width_ = -1;
};

class text_field_object : public timeline_object {
 public:
  text_field_object(uint32_t start_ms, uint32_t end_ms);
  bool is_unchanged() const override;
  void serialize(platform::Archive& ar) override;
  void draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms) override;
  void release() override;
  // "Text Field Properties"; a new variable name is carried into the
  // buttons and events of the movie the active view shows, and the choices
  // (but the text colour and alignment) are the next field's defaults.
  bool edit_properties(platform::WindowHandle parent) override;
  uint8_t type() const override { return OBJ_TEXT_FIELD; }
  ObjectPtr clone() const override;
  int export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                 int first_frame) override;

  std::string text = "Text field";
  LogFont font;
  uint8_t alignment = 0;
  int32_t cache_x_off = 0, cache_y_off = 0;
  double cache_zoom = 0;
  SvpPtr fill_path, outline_path;
  int32_t password = 0, border = 1, word_wrap = 0, multi_line = 0, read_only = 0;
  std::string variable_name;

 private:
  ZoomedFace face_;
  int32_t cache_height_ = -1;  // of the canvas the box paths were built for
};

class colorful_note_object : public timeline_object {
 public:
  colorful_note_object(uint32_t start_ms, uint32_t end_ms);
  bool is_unchanged() const override;
  void snapshot() override;
  void serialize(platform::Archive& ar) override;
  // Quality 1 blends the rendered picture at its own size (only its place
  // follows the zoom); quality 0 is the XOR outline of body and arrow.
  void draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t time_ms) override;
  void release() override;
  // The base rectangle grown by the arrow's depth on its side, and around
  // the picture where the zoom draws it beyond that.
  platform::Rect get_bound_rect(int x_off, int y_off, double zoom) const override;
  void draw_handles(QPainter* dc, int x_off, int y_off, double zoom) override;
  // The eight handles, then the arrow tip's square (handle 9).
  bool hit_handle(int reserved, int x, int y, int x_off, int y_off, double zoom) override;
  // Handles 0-7 keep the style's minimum size; handle 9 moves the arrow
  // along its side, to another side the style allows, and picks the variant
  // by the drag direction.
  bool resize_by_handle(int reserved, int x, int y, int a = 0, int b = 0, int c = 0) override;
  // "Colorful Note Properties": rich text, style and the arrow switch.
  bool edit_properties(platform::WindowHandle parent) override;
  uint8_t type() const override { return OBJ_COLORFUL_NOTE; }
  // Renders at once, so that an export worker's clone has its picture.
  ObjectPtr clone() const override;
  // One lossless bitmap with alpha; 0 when the picture cannot be made.
  int export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie, int depth,
                 int first_frame) override;

  // Builds the picture: the style's skin in the note's colours with the
  // rich text in its text rectangle, or, when the style is missing or has
  // no skin, a plain box in the note's colours with its text.
  void render();
  // Finds the style by its file name in the loaded styles.
  void find_style();
  // The outline of the body with the arrow's box on its side, closed.
  std::vector<std::pair<int, int>> outline_polygon(const platform::Rect& r) const;

  std::vector<uint8_t> rich_text;  // RTF bytes
  uint32_t reserved = 0;
  std::string style_name;  // the .dim file of the note style
  const NoteStyle* style = nullptr;
  int32_t cache_x_off = 0, cache_y_off = 0;
  double cache_zoom = 0;
  std::string snap_style_name;
  int32_t rendered = 1;
  int32_t arrow_side = 0, snap_side = 0;
  int32_t arrow_variant = 1, snap_variant = 0;
  int32_t arrow_position = 0, snap_position = 0;
  uint32_t snap_fill_color = 0, snap_line_color = 0, snap_text_color = 0;
  int32_t body_offset_x = 0, body_offset_y = 0;
  int32_t arrow_tip_x = 0, arrow_tip_y = 0;
  platform::Rect body_rect, outer_rect;
  int32_t arrow_start = 0, arrow_length = 0;
  int32_t last_drag_x = -99, last_drag_y = -99;
  int32_t saved_variant = 1, saved_side = 0;
  QImage bitmap;  // the rendered note, premultiplied ARGB32
  // The drag outline last drawn: arrow start and length, side, variant,
  // position, outer and body rectangles.
  int32_t last_arrow_start = 0, last_arrow_length = 0, last_side = 0, last_variant = 0, last_position = 0;
  platform::Rect last_outer, last_body;

 private:
  // Recomputes the picture's geometry from the style (no picture made).
  void update_geometry();
};

// A new field of a movie is named from the program-wide counter ("edit%d");
// the counter restarts with the program, so names a text field of the movie
// (groups included) already uses are skipped. The insert command calls it.
void give_free_variable_name(text_field_object& field, const std::list<ObjectPtr>& objects);
// Carries a renamed field variable into the IF and Set-variable actions of
// every button (groups included) and every event that use the old name
// (compared case-sensitively); returns the number of actions changed.
int rename_field_variable(std::list<ObjectPtr>& objects, EventList& events, const std::string& from,
                          const std::string& to);
// The movie a field's dialog renames in: the objects and events of the
// movie the active editing view shows. The editor installs the source;
// without one (or without an active view) only the field is renamed.
struct FieldRenameScope {
  std::list<ObjectPtr>* objects = nullptr;
  EventList* events = nullptr;
};
using FieldRenameSource = std::function<std::optional<FieldRenameScope>()>;
// Installs the source (an empty function removes it); returns the previous one.
FieldRenameSource set_field_rename_source(FieldRenameSource source);

// The length-prefixed string of the colourful note's record: u32 length,
// then the bytes without terminator, kept as they are.
void ArchiveWriteStdString(platform::Archive& ar, const std::string& s);
void ArchiveReadStdString(platform::Archive& ar, std::string& s);
