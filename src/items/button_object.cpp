/*
 * Holds a button on the timeline: its saved look, its editing, its drawing in the editor and its
 * export as an SWF button. Drawing by style goes one of two ways: picture styles blit a cached
 * image, while drawn shapes become libart paths on the thread's current canvas, with the caption
 * painted afterwards through QPainter. Those paths are kept between draws and rebuilt when
 * geometry, view or canvas height changes. Export does not use them; it builds fresh SWF shapes
 * for the up, over and down looks, in twips, and places the finished button.
 */
#include "items/button_object.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/vector_canvas.h"
#include "items/event_swf.h"
#include "items/image_cache.h"
#include "items/object_profile.h"
#include "items/property_dialogs.h"
#include "items/text_layout.h"
#include "platform/qrect_convert.h"
#include "platform/app_folder.h"
#include "swf/swf_bitmaps.h"
#include "swf/swf_buttons.h"
#include "swf/swf_text.h"

// A new button starts with the look last stored by store_defaults, so the key suffixes here and
// there must stay in step. Each lookup is handed the member's present value along with the key.
// Caption and click actions are not part of the stored look.
button_object::button_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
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

button_object::~button_object() = default;

// Separate from the constructor because it needs the image cache. A slot without a stored path
// keeps whatever entry it already has.
void button_object::bind_default_state_images(image_cache& cache) {
  for (int i = 0; i < 4; ++i) {
    const std::string path = profile_text("button", "_item" + std::to_string(i), "");
    if (!path.empty()) state_images[i] = cache.find_image(path, true);
  }
}

// The same name field means two things: a path used as it stands for BUTTON_IMAGES, but a name
// inside the application's images folder for BUTTON_STOCK_IMAGES. Other styles and indexes outside
// 0 to 3 give an empty path.
std::string button_object::state_image_path(int i) const {
  if (i < 0 || i > 3) return {};
  if (style == BUTTON_IMAGES) return image_names[i];
  if (style == BUTTON_STOCK_IMAGES) return (platform::GetAppFolder() / "images" / image_names[i]).string();
  return {};
}

// Both paths must exist as well, so a button that was never drawn, or whose paths release dropped,
// counts as changed and is rebuilt by the next draw.
bool button_object::is_unchanged() const { return base_unchanged() && style == snap_style && fill_path && outline_path; }

void button_object::snapshot() {
  base_snapshot();
  snap_style = style;
}

// The order of the writes is the file format, and the reading half repeats it field by field. A
// new field needs a version test on the reading side, or older files are read out of step.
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
    // Key code and trigger pass through 16 unsigned bits and are read back through int16_t, so -1
    // is stored as 65535 and returns as -1.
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
  // Files below version 2 hold no shadow colour; nothing is consumed and the value set by the
  // constructor stays.
  if (ar.version() >= 2) shadow_color = ar.read_u32();
  style = ar.read_u8();
  // Below version 7 the key code and trigger are absent, and the offsets follow the style byte
  // directly.
  if (ar.version() >= 7) {
    click.key_code = static_cast<int16_t>(ar.read_u16());
    click.trigger = static_cast<int16_t>(ar.read_u16());
  }
  down_dx = ar.read_i32();
  down_dy = ar.read_i32();
  font.read(ar);
  // Emptied before reading, so the list ends up with what comes from the file and no earlier
  // actions.
  click.actions.clear();
  read_action_list(ar, click.actions, 7);
}

// Dropping the paths also makes is_unchanged false, so a later draw builds them again instead of
// using freed ones.
void button_object::release() {
  fill_path.reset();
  outline_path.reset();
  click.actions.clear();
}

// The copy shares the cached images but gets its own action list. Vector paths and the opened font
// face are not handed over here; the copy makes its own when it is first drawn.
ObjectPtr button_object::clone() const {
  auto* copy = new button_object(0, 0);
  copy_to(*copy);
  copy->style = style;
  copy->caption = caption;
  copy->image_names = image_names;
  // Only pointers are copied, so the loop below counts the copy as one more user of each entry; a
  // null slot has nothing to count.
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

// ---- editing ------------------------------------------------------------------------

void button_object::take_over(const button_object& e) {
  // The base part comes first, then the button's own fields. The paths are left alone: draw
  // notices a changed shape through is_unchanged.
  e.copy_to(*this);
  style = e.style;
  caption = e.caption;
  image_names = e.image_names;
  state_images = e.state_images;
  down_dx = e.down_dx;
  down_dy = e.down_dy;
  click.trigger = e.click.trigger;
  click.key_code = e.click.key_code;
  text_color = e.text_color;
  over_text_color = e.over_text_color;
  down_text_color = e.down_text_color;
  over_fill_color = e.over_fill_color;
  down_fill_color = e.down_fill_color;
  over_line_color = e.over_line_color;
  down_line_color = e.down_line_color;
  shadow_color = e.shadow_color;
  font = e.font;
  click.actions.clear();
  copy_actions(e.click.actions, click.actions);
}

// Writes the keys the constructor reads, so the next new button starts with this one's look.
void button_object::store_defaults() const {
  constexpr std::string_view p = "button";
  save_font_defaults(font, p);
  write_profile_word(p, "_tcolor", over_text_color);
  write_profile_word(p, "_tocolor", down_text_color);
  write_profile_word(p, "_fcolor", over_fill_color);
  write_profile_word(p, "_focolor", down_fill_color);
  write_profile_word(p, "_lcolor", over_line_color);
  write_profile_word(p, "_locolor", down_line_color);
  write_profile_word(p, "_shadowcolor", shadow_color);
  write_profile_int(p, "_offx", down_dx);
  write_profile_int(p, "_offy", down_dy);
  write_profile_int(p, "_type", style);
  write_profile_word(p, "_fillcolor", fill_color);
  write_profile_word(p, "_linecolor", line_color);
  write_profile_word(p, "_color", text_color);
  write_profile_int(p, "_width", line_width);
  for (int i = 0; i < 4; ++i) {
    write_profile_text(p, "_name" + std::to_string(i), image_names[i]);
    // The image path comes from the cache entry, so an empty slot writes nothing and an earlier
    // stored path for it remains.
    if (state_images[i]) write_profile_text(p, "_item" + std::to_string(i), state_images[i]->path);
  }
}

// Returns true only when the wizard was finished; wizard_done records the same answer as 1 or 0.
bool button_object::edit_properties(platform::WindowHandle parent) {
  // The wizard works on a copy, so Cancel leaves this button as it was.
  ObjectPtr copy = clone();
  ButtonDlgData data;
  data.button = static_cast<button_object*>(copy.get());
  // Any result other than WIZARD_FINISH leaves before take_over, and the edited copy is destroyed
  // with its ObjectPtr.
  if (property_dialogs().RunButtonSheet(data, parent) != PropertyDialogs::WIZARD_FINISH) {
    wizard_done = 0;
    return false;
  }
  take_over(*data.button);
  store_defaults();
  wizard_done = 1;
  return true;
}

// ---- drawing ------------------------------------------------------------------------

namespace {

// Clamped before the cast, because converting a double outside the int range is undefined.
// Fractions are cut toward zero: 2.7 gives 2 and -2.7 gives -2.
int whole(double v) { return static_cast<int>(std::trunc(std::clamp(v, -1e9, 1e9))); }

// Red is the lowest byte of the colour value: 0x804020 gives red 32, green 64 and blue 128.
QColor colour_of(uint32_t word) {
  const uint32_t c = colour_value(word);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The caption as one line: line breaks and other control bytes show nothing.
std::string single_line(const std::string& text) {
  std::string out;
  // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be negative
  // and fail the test. "OK", a line break and "Go" become "OKGo", with no space put in.
  for (char c : text)
    if (static_cast<uint8_t>(c) >= 32) out += c;
  return out;
}

}  // namespace

// The starting radius follows the page height, not the zoomed one: half the height below 6 pixels,
// otherwise 3, so 5 gives 2 and 40 gives 3. The view size is then used to turn it into the radius
// drawn. Widening to 64 bits first keeps the absolute value of the smallest int in range.
int button_corner_radius(int page_height, int view_w, int view_h) {
  const int64_t h = std::llabs(int64_t{page_height});
  const int k = h < 6 ? static_cast<int>(h / 2) : 3;
  return rounded_corner_radius(k, view_w, view_h);
}

// A cache of one face, keyed by the scaled font. The object keeps ownership, so the returned
// pointer holds only until a call with another font or zoom replaces the face; null means the font
// could not be opened.
const FontFace* button_object::face_at(double zoom) {
  LogFont shown = font;
  if (zoom != 100) {
    // The caption grows and shrinks with the view, as the movie shows it.
    const double f = zoom * 0.01;
    auto scaled = [f](int32_t v) { return static_cast<int32_t>(std::clamp(std::trunc(v * f), -2e9, 2e9)); };
    shown.height = scaled(font.height);
    shown.width = scaled(font.width);
    // A height of 0 asks for the default size, so a small caption would suddenly grow when zoomed
    // out. At 5 percent, -12 becomes -0.6, is cut to 0 and is set to -1 here.
    if (shown.height == 0 && font.height != 0) shown.height = font.height < 0 ? -1 : 1;
  }
  // face_tried_ is set even when opening fails, so a font that cannot be opened is not looked up
  // again on each draw.
  if (!face_tried_ || !(face_font_ == shown)) {
    face_ = FontFace::open(shown);
    face_font_ = shown;
    face_tried_ = true;
  }
  return face_.get();
}

// The rectangle must already be in view pixels, since the face is scaled by the same zoom. An
// empty line or an unreadable font draws nothing.
void button_object::draw_caption(QPainter& dc, const platform::Rect& r, double zoom, uint32_t text_word) {
  const std::string line = single_line(caption);
  if (line.empty()) return;
  const FontFace* face = face_at(zoom);
  if (!face) return;
  // Centred both ways; a caption wider than the button is cut at its edges.
  const double x = r.left + (double(r.right) - r.left - face->text_width(line)) / 2;
  const double y = r.top + (double(r.bottom) - r.top - face->line_height()) / 2;
  dc.save();
  // A rectangle with reversed edges gives an empty clip rather than one of negative size, so no
  // text shows.
  const QRect clip(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
  // A clip set by the caller is narrowed, not replaced, or the caption could paint outside the
  // area being redrawn.
  dc.setClipRect(clip, dc.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  dc.setRenderHint(QPainter::Antialiasing, true);
  dc.setPen(Qt::NoPen);
  dc.setBrush(colour_of(text_word));
  face->draw_text(dc, std::trunc(x), std::trunc(y), line);
  dc.restore();
}

// Only the text colour depends on the state, and any value other than over or down uses the normal
// one. The pressed offset is not applied here; draw_face does that.
void button_object::draw_label(QPainter* dc, int x_off, int y_off, double zoom, bool enabled, int state) {
  if (!dc || !enabled) return;
  const uint32_t word = state == BUTTON_STATE_OVER ? over_text_color
                        : state == BUTTON_STATE_DOWN ? down_text_color
                                                     : text_color;
  draw_caption(*dc, view_rect(x_off, y_off, zoom), zoom, word);
}

// Paints one state straight through QPainter, without canvas or cached paths. Picture styles get
// no body here, only the caption when it is asked for.
void button_object::draw_face(QPainter* dc, int x_off, int y_off, double zoom, bool with_caption, int state) {
  if (!dc) return;
  auto by_state = [state](uint32_t normal, uint32_t over, uint32_t down) {
    return state == BUTTON_STATE_OVER ? over : state == BUTTON_STATE_DOWN ? down : normal;
  };
  int dx = 0, dy = 0;
  if (state == BUTTON_STATE_DOWN) dx = down_dx, dy = down_dy;
  // The pressed offset is added after zooming, so it stays the same number of view pixels at each
  // zoom. Adding in double keeps an extreme offset from overflowing int before whole limits it.
  const platform::Rect moved{whole(double(view_coord(x_off, x1, zoom)) + dx), whole(double(view_coord(y_off, y1, zoom)) + dy),
                      whole(double(view_coord(x_off, x2, zoom)) + dx), whole(double(view_coord(y_off, y2, zoom)) + dy)};
  const platform::Rect n = moved.normalized();
  dc->save();
  dc->setRenderHint(QPainter::Antialiasing, false);
  // A Qt pen of width 0 still draws a one-pixel line, so width 0 needs NoPen. The test looks at
  // the normal colour alone: without it the over and down states have no outline either.
  if (line_color == NO_COLOR || line_width == 0)
    dc->setPen(Qt::NoPen);
  else
    dc->setPen(QPen(colour_of(by_state(line_color, over_line_color, down_line_color)), std::clamp(line_width, 0, 1000)));
  // As with the outline, a missing normal fill leaves all states unfilled, whatever their own
  // colours are.
  if (fill_color == NO_COLOR)
    dc->setBrush(Qt::NoBrush);
  else
    dc->setBrush(colour_of(by_state(fill_color, over_fill_color, down_fill_color)));
  // GDI rectangles leave out their right and bottom edge.
  const QRect body(n.left, n.top, std::max(0, n.right - n.left - 1), std::max(0, n.bottom - n.top - 1));
  if (style == BUTTON_RECT)
    dc->drawRect(body);
  else if (style == BUTTON_ROUNDED)
    dc->drawRoundedRect(body, 5, 5);  // a 10 x 10 corner ellipse
  dc->restore();
  // Uses the moved rectangle, so the caption shifts together with the pressed body.
  if (with_caption) draw_caption(*dc, n, zoom, by_state(text_color, over_text_color, down_text_color));
}

namespace {

// The picture of a state image, made when missing; null without one.
const QImage* state_picture(image_cache_entry* entry) {
  if (!entry) return nullptr;
  entry->make_bitmap();
  return entry->bitmap();
}

// Stretches the source part over the target, picking nearest pixels, and lets alpha show what lies
// beneath. Empty parts are skipped; slicing produces one when the two caps take up the whole
// width.
void blit(QPainter& dc, const QRect& target, const QImage& picture, const QRect& source) {
  if (target.width() <= 0 || target.height() <= 0 || source.width() <= 0 || source.height() <= 0) return;
  dc.save();
  dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
  dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
  dc.drawImage(target, picture, source);
  dc.restore();
}

}  // namespace

// Fills the whole button rectangle, so the picture's proportions are not kept. A slot without a
// picture draws nothing.
void button_object::draw_image(QPainter* dc, int x_off, int y_off, double zoom, int, int index) {
  if (!dc || index < 0 || index > 3) return;
  const QImage* picture = state_picture(state_images[index]);
  if (!picture) return;
  const platform::Rect r = view_rect(x_off, y_off, zoom);
  blit(*dc, platform::to_qrect(r), *picture, picture->rect());
}

void button_object::draw_image_sliced(QPainter* dc, int x_off, int y_off, double zoom, int unused, int index) {
  if (!dc || index < 0 || index > 3) return;
  const QImage* picture = state_picture(state_images[index]);
  if (!picture) return;
  // Caps and middle are cut from a picture 64 columns wide: a narrower one,
  // or one without alpha, is drawn whole.
  if (!picture->hasAlphaChannel() || picture->width() < 64) {
    draw_image(dc, x_off, y_off, zoom, unused, index);
    return;
  }
  const platform::Rect r = view_rect(x_off, y_off, zoom);
  const int width = r.right - r.left, height = r.bottom - r.top;
  // Caps as wide as 16 / 24 of the height, but a button narrower than its
  // two caps shows half of each and no middle.
  const int cap = std::min(whole(double(height) * 16 / 24), width / 2);
  const int h = picture->height();
  // With height 24 and width 100 the caps are 16 wide and the middle 68. With width 20 they are
  // min(16, 10) = 10 and the middle is 0. The source columns are fixed at 16, 32 and 16.
  blit(*dc, QRect(r.left, r.top, cap, height), *picture, QRect(0, 0, 16, h));
  // The middle takes exactly what the caps leave, so the pieces meet without a gap: width 21 with
  // caps of 10 leaves one column.
  blit(*dc, QRect(r.left + cap, r.top, width - 2 * cap, height), *picture, QRect(16, 0, 32, h));
  blit(*dc, QRect(r.right - cap, r.top, cap, height), *picture, QRect(48, 0, 16, h));
}

// Always shows the up look. Without a current canvas the drawn styles get their caption but no
// body.
void button_object::draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t) {
  // Quality 0 is an outline of the rectangle only: no picture, no caption, and the cached paths
  // stay untouched.
  if (quality == 0) {
    if (!dc) return;
    const platform::Rect view{view_coord(x_off, x1, zoom), view_coord(y_off, y1, zoom), view_coord(x_off, x2, zoom),
                       view_coord(y_off, y2, zoom)};
    draw_xor_outline(*dc, view, [](QPainter& p, const platform::Rect& o) {
      // The corners may be stored in either order, so they are sorted before the outline is drawn.
      const platform::Rect n = o.normalized();
      p.drawRect(platform::to_outline_qrect(n));
    });
    return;
  }
  if (style == BUTTON_IMAGES) {
    draw_image(dc, x_off, y_off, zoom, 1, 0);
    return;
  }
  if (style == BUTTON_STOCK_IMAGES) {
    draw_image_sliced(dc, x_off, y_off, zoom, 1, 0);
    // The movie shows the caption over the picture with its shadow one
    // pixel right and down; so does the editor.
    if (!dc) return;
    const platform::Rect r = view_rect(x_off, y_off, zoom);
    // The shadow goes first so that the caption lies over it.
    if (shadow_color != NO_COLOR) {
      // The shadow distance grows with the view but never falls below one pixel: 250 percent gives
      // 2, and 50 percent gives 0 raised to 1.
      const int s = std::max(1, whole(zoom * 0.01));
      draw_caption(*dc, platform::Rect{r.left + s, r.top + s, r.right + s, r.bottom + s}, zoom, shadow_color);
    }
    draw_caption(*dc, r, zoom, text_color);
    return;
  }
  // The style is read from a file as a plain byte; values beyond the last style draw nothing. This
  // relies on BUTTON_HOT_AREA having the highest number.
  if (style > BUTTON_HOT_AREA) return;
  if (VectorCanvas* c = current_canvas()) {
    const double z = zoom * 0.01;
    // The paths hold finished view coordinates with y mirrored against the canvas height, so zoom,
    // both offsets and that height belong to the key. Colours do not, as they are passed in at
    // rendering.
    if (!is_unchanged() || cache_zoom != z || cache_x_off != x_off || cache_y_off != y_off ||
        cache_height != c->height()) {
      fill_path.reset();
      outline_path.reset();
      const double X1 = x_off + z * x1, Y1 = y_off + z * y1, X2 = x_off + z * x2, Y2 = y_off + z * y2;
      ArtVpath* path = nullptr;
      if (style == BUTTON_RECT || style == BUTTON_HOT_AREA) {
        // Straight edges are put on whole pixels, while the rounded shape below keeps its
        // fractions. The fifth point repeats the first to close the outline.
        const int a = whole(X1), b = whole(Y1), cx = whole(X2), d = whole(Y2);
        const CanvasPoint pts[5] = {{a, b}, {a, d}, {cx, d}, {cx, b}, {a, b}};
        path = c->polyline_vpath(pts, 5);
      } else if (style == BUTTON_ROUNDED) {
        // Corners are sorted because the arcs and the radius need a positive width and height.
        const double l = std::min(X1, X2), r = std::max(X1, X2), t = std::min(Y1, Y2), b = std::max(Y1, Y2);
        path = rounded_rect_vpath(*c, l, t, r, b, button_corner_radius(whole(double(y2) - y1), whole(r - l), whole(b - t)));
      }
      if (path) {
        // Fill and stroke are both made from the same flat path, so it may be freed only after the
        // second call. The members own the results.
        fill_path.reset(c->svp_from_vpath(path));
        outline_path.reset(c->stroke_vpath(path, std::max(0, line_width)));
        c->free(path);
      }
      // Recorded after the rebuild, or each draw would build the paths again. If a path could not
      // be made, is_unchanged stays false and the next draw tries once more.
      snapshot();
      cache_zoom = z;
      cache_x_off = x_off;
      cache_y_off = y_off;
      cache_height = c->height();
    }
    // The invisible area is tinted in the editor: as 0xBBGGRRAA words these are pure red with
    // alpha 0x12 (18 of 255) for the fill and 0x24 (36 of 255) for the outline.
    if (style == BUTTON_HOT_AREA) {
      if (fill_path) c->render_svp(fill_path.get(), 0x0000FF12);
      if (line_width >= 1 && outline_path) c->render_svp(outline_path.get(), 0x0000FF24);
      return;
    }
    // The outline is rendered after the fill, so its inner half covers the fill's edge.
    if (fill_path && fill_color != NO_COLOR) c->render_svp(fill_path.get(), fill_color);
    if (line_width > 0 && outline_path && line_color != NO_COLOR) c->render_svp(outline_path.get(), line_color);
  }
  // Reached by a hot area only when there is no canvas; it has no caption in either case.
  if (style == BUTTON_HOT_AREA) return;
  draw_label(dc, x_off, y_off, zoom, true, BUTTON_STATE_UP);
}

// ---- SWF export ---------------------------------------------------------------------

int button_condition_kind(int trigger) {
  if (trigger == 0) return 9;  // idle to over-up: the pointer rolls over
  if (trigger == 2) return 7;  // over-up to over-down: a press
  // Any trigger other than 0 and 2, negative ones included, counts as a release.
  return 6;                    // over-down to over-up: a release
}

// Position and size are in twips. Returns null when the caption has no visible character, the font
// cannot be opened or no glyph gives an outline.
std::unique_ptr<SwfPath> button_caption_path(const std::string& caption, const LogFont& font, int32_t left,
                                             int32_t top, int32_t width, int32_t height, double& scale) {
  // Cleared first, so the caller sees 0 when the text or the font fails. Once both faces are open
  // it holds the factor from large outlines to twips, even if no outline follows.
  scale = 0;
  const std::string line = single_line(caption);
  const std::vector<uint32_t> codes = SwfCodePoints(line);
  // Code 32 is the space, so a caption of spaces alone makes no shape.
  if (std::none_of(codes.begin(), codes.end(), [](uint32_t c) { return c >= 33; })) return nullptr;
  const std::unique_ptr<FontFace> face = FontFace::open(font);
  if (!face) return nullptr;
  // The outlines are taken at 20 times the first size (20 to 99 pixels)
  // whose font box is taller than 51 pixels, fine enough for twips.
  int h = 100;
  // If even 99 pixels is not tall enough, h keeps its starting value of 100.
  for (int n = 20; n < 100; ++n)
    if (face->font_box_height_at(n) > 51) {
      h = n;
      break;
    }
  // Negative means character height in pixels: h = 40 asks for an 800-pixel face.
  LogFont big_font = font;
  big_font.height = -20 * h;
  const std::unique_ptr<FontFace> big = FontFace::open(big_font);
  if (!big) return nullptr;
  // The character height the editor draws the caption with, for negative,
  // positive (cell) and zero font heights alike.
  scale = (1.0 + face->pixel_size()) / (h + 1.0);

  // Each character moves on by its own advance, a space too, so the
  // outlines are as wide as the width measured for centring.
  OutlinePath joined, glyph;
  double pen = 0;
  for (uint32_t code : codes) {
    int advance = 0;
    // The outline call must come first in the test: it also fills in the advance, which a space
    // needs even though its outline is not used.
    if (big->glyph_outline(code, glyph, advance) && code >= 33)
      for (OutlineElement e : glyph) {
        // Each glyph's own end marker is dropped, since the joined path would otherwise end after
        // the first character.
        if (e.kind == OutlineElement::kEnd) continue;
        e.p[1][0] += pen;
        e.p[2][0] += pen;
        joined.push_back(e);
      }
    pen += advance;
  }
  if (joined.empty()) return nullptr;
  double low = 1e300, high = -1e300;
  // Turns pixels of the large face into twips. With a pixel size of 16 and h = 40 the scale is 17
  // / 41, about 0.415, so 800 becomes about 332 twips, or 16.6 pixels.
  for (OutlineElement& e : joined)
    for (int k = 1; k < 3; ++k) {
      e.p[k][0] *= scale;
      e.p[k][1] *= scale;
    }
  for (const OutlineElement& e : joined) {
    low = std::min(low, e.p[2][1]);
    high = std::max(high, e.p[2][1]);
  }
  // Centred across by the measured width (a caption wider than the button
  // too), and on its own outline bounds upwards, then 20 twips higher.
  const double text_width = big->text_width(line) * scale;
  // With left 100, width 2000 and text 1200 wide the text starts at 500; a text 2400 wide starts
  // at -100, before the button's edge.
  const double dx = left + (double(width) - text_width) / 2;
  // Subtracting low moves the outline's smallest y to the start of the centred band. With top 0,
  // height 600, low -200 and high 40, dy is 180 + 200 - 20 = 360, so the text spans 160 to 400.
  const double dy = top + (double(height) - (high - low)) / 2 - low - 20;
  for (OutlineElement& e : joined)
    for (int k = 1; k < 3; ++k) {
      e.p[k][0] = std::clamp(e.p[k][0] + dx, -1e9, 1e9);
      e.p[k][1] = std::clamp(e.p[k][1] + dy, -1e9, 1e9);
    }
  // One closing element replaces the markers dropped from the glyphs.
  joined.push_back(OutlineElement{});
  return outline_to_swf_path(joined);
}

namespace {

// Page pixels relative to the origin, in twips, kept well inside the range
// of SWF coordinates.
int32_t twips(int64_t page, int origin) {
  // Page 110 with origin 10 gives 2000. The limit of 2^29 leaves room to subtract two results: a
  // width is at most 2^30 and still fits 32 bits.
  return static_cast<int32_t>(std::clamp<int64_t>((page - origin) * 20, -(int64_t{1} << 29), int64_t{1} << 29));
}

// 16.16 scale of source to target, at most 16384 (the matrix is built in
// single precision, where INT32_MAX would round past the 32-bit range).
int32_t scale16(int64_t target, int64_t source) {
  // An empty source gives scale 1 instead of a division by zero. For a normal one, 2000 twips over
  // a 64-pixel picture (1280 twips) give 2000 * 65536 / 1280 = 102400, which is 1.5625.
  if (source <= 0) return 0x10000;
  return static_cast<int32_t>(std::clamp<int64_t>(target * 65536 / source, 0, int64_t{1} << 30));
}

// The part of a picture as an SWF lossless bitmap shape (32-bit,
// premultiplied, with alpha when the picture has it), whose corners are
// (-2, -2) and (w * 20 - 2, h * 20 - 2).
std::unique_ptr<SwfBitmapShape> bitmap_shape(const QImage& picture, const QRect& part) {
  const QImage cut = picture.copy(part).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (cut.isNull()) return nullptr;
  const int w = cut.width(), h = cut.height();
  std::vector<uint8_t> argb(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(cut.constScanLine(y));
    uint8_t* out = argb.data() + size_t(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      // The pixel is one 32-bit word in the machine's byte order; taking it apart by shifts gives
      // alpha, red, green, blue on any processor.
      const uint32_t p = row[x];
      out[4 * x] = uint8_t(p >> 24), out[4 * x + 1] = uint8_t(p >> 16);
      out[4 * x + 2] = uint8_t(p >> 8), out[4 * x + 3] = uint8_t(p);
    }
  }
  // Alpha is asked of the original picture, because the converted copy has an alpha channel in
  // every case.
  return std::make_unique<SwfBitmapShape>(-2, -2, w * 20 - 2, h * 20 - 2, uint8_t(5), w, h, 0u,
                                          picture.hasAlphaChannel(), argb.data(), nullptr, nullptr);
}

}  // namespace

// Returns 1 when no button can be made, otherwise the result of placing it. The caller's frame and
// depth are used only at the end, so a failure on the way puts nothing on the timeline.
int button_object::export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie,
                              int depth, int first_frame) {
  const platform::Rect r = platform::Rect{x1, y1, x2, y2}.normalized();
  const int32_t l = twips(r.left, x_origin), t = twips(r.top, y_origin);
  const int32_t w = twips(r.right, x_origin) - l, h = twips(r.bottom, y_origin) - t;
  // The state objects only have to live until the button is written into
  // its first frame.
  std::vector<std::unique_ptr<SwfPlaceable>> keep;
  // Moves a shape into the keep list and returns a plain pointer for the button to use; null
  // passes through without being stored.
  auto kept = [&keep](auto object) {
    auto* raw = object.get();
    if (raw) keep.push_back(std::move(object));
    return raw;
  };
  // Declared after the keep list, so it is destroyed before the shapes it was built from.
  std::unique_ptr<SwfButton> button;
  try {
    if (style < BUTTON_IMAGES) {
      SwfPlaceable* bodies[3] = {};
      SwfPlaceable* captions[3] = {};
      // The index is the state: up, over, down. The arrays inside must keep that order.
      for (int s = 0; s < 3; ++s) {
        // Page pixels to twips. The limit of 100000 gives at most 2000000 twips, which can be
        // added to a position of up to 2^29 without overflow.
        const int32_t dx = s == BUTTON_STATE_DOWN ? int32_t(std::clamp(down_dx, -100000, 100000)) * 20 : 0;
        const int32_t dy = s == BUTTON_STATE_DOWN ? int32_t(std::clamp(down_dy, -100000, 100000)) * 20 : 0;
        const uint32_t fill[3] = {fill_color, over_fill_color, down_fill_color};
        const uint32_t line[3] = {line_color, over_line_color, down_line_color};
        const uint32_t text[3] = {text_color, over_text_color, down_text_color};
        std::unique_ptr<SwfPath> body;
        if (style == BUTTON_RECT) {
          const SwfPath::Point corners[4] = {{l + dx, t + dy}, {l + dx + w, t + dy}, {l + dx + w, t + dy + h},
                                             {l + dx, t + dy + h}};
          body = std::make_unique<SwfPath>(corners, 4);
        } else if (style == BUTTON_ROUNDED) {
          body = swf_rounded_rect_path(l + dx, t + dy, w, h, 200);
        }
        if (body) {
          body->SetFillColor(swf_rgba(fill[s]));
          body->SetLineColor(swf_rgba(line[s]));
          body->line_width = swf_line_width(line_width);
          bodies[s] = kept(std::move(body));
        }
        // Receives the same offset as the body, so both move together when pressed.
        if (auto glyphs = button_caption_path(caption, font, l + dx, t + dy, w, h, caption_scale)) {
          glyphs->SetFillColor(swf_rgba(text[s]));
          glyphs->line_width = 0;
          captions[s] = kept(std::move(glyphs));
        }
      }
      // Checking the first state is enough, since style, text and font are common to all three.
      // The last pair is the hit area: it repeats the up shapes, so the clickable area does not
      // move with the pressed offset. With neither body nor caption no button is made.
      if (bodies[0] && captions[0])
        button = std::make_unique<SwfButton>(bodies[0], captions[0], bodies[1], captions[1], bodies[2], captions[2],
                                             bodies[0], captions[0]);
      else if (SwfPlaceable** only = bodies[0] ? bodies : captions[0] ? captions : nullptr)
        button = std::make_unique<SwfButton>(only[0], only[1], only[2], only[0]);
    } else if (style == BUTTON_IMAGES || style == BUTTON_STOCK_IMAGES) {
      const QImage* pictures[3] = {};
      for (int s = 0; s < 3; ++s)
        if (!(pictures[s] = state_picture(state_images[s]))) return 1;  // all three looks are needed
      if (style == BUTTON_IMAGES) {
        SwfPlaceable* looks[3] = {};
        for (int s = 0; s < 3; ++s) {
          auto shape = bitmap_shape(*pictures[s], pictures[s]->rect());
          if (!shape) return 1;
          shape->translate_x = l;
          shape->translate_y = t;
          // The shape is 20 twips per picture pixel, so the scale is the button's size over that:
          // a picture 50 pixels wide on a button of 2000 twips gets 2000 / 1000, or 131072 in
          // 16.16.
          shape->scale_x = scale16(w, int64_t(pictures[s]->width()) * 20);
          shape->scale_y = scale16(h, int64_t(pictures[s]->height()) * 20);
          looks[s] = kept(std::move(shape));
        }
        button = std::make_unique<SwfButton>(looks[0], looks[1], looks[2], looks[0]);
      } else {
        // Caps and middle are cut from pictures 64 columns wide with alpha;
        // otherwise each picture is stretched whole.
        const bool sliced = std::all_of(pictures, pictures + 3, [](const QImage* p) {
          return p->hasAlphaChannel() && p->width() >= 64;
        });
        // The editor's cap rule in twips: a height of 480 gives caps of 320, unless half the width
        // is less.
        const int32_t cap = std::min<int32_t>(int32_t(int64_t(h) * 16 / 24), w / 2);
        std::vector<SwfPlaceable*> states[3];
        for (int s = 0; s < 3; ++s) {
          const uint32_t text[3] = {text_color, over_text_color, down_text_color};
          // Built anew for each state, since the colour is part of the shape.
          if (auto glyphs = button_caption_path(caption, font, l, t, w, h, caption_scale)) {
            glyphs->SetFillColor(swf_rgba(text[s]));
            glyphs->line_width = 0;
            states[s].push_back(kept(std::move(glyphs)));
            auto shadow = button_caption_path(caption, font, l + 20, t + 20, w, h, caption_scale);
            shadow->SetFillColor(swf_rgba(shadow_color));
            shadow->line_width = 0;
            states[s].push_back(kept(std::move(shadow)));
          }
          const QImage& p = *pictures[s];
          // A part without width counts as done and adds nothing; false means the picture could
          // not be cut. Width and caps are the same for all states, so a missing middle is missing
          // in each of them.
          auto piece = [&](const QRect& part, int32_t left, int32_t width) {
            if (width <= 0) return true;
            auto shape = bitmap_shape(p, part);
            if (!shape) return false;
            shape->translate_x = left;
            shape->translate_y = t;
            shape->scale_x = scale16(width, int64_t(part.width()) * 20);
            shape->scale_y = scale16(h, int64_t(part.height()) * 20);
            states[s].push_back(kept(std::move(shape)));
            return true;
          };
          const bool made = sliced ? piece(QRect(0, 0, 16, p.height()), l, cap) &&
                                         piece(QRect(16, 0, 32, p.height()), l + cap, w - 2 * cap) &&
                                         piece(QRect(48, 0, 16, p.height()), l + w - cap, cap)
                                   : piece(p.rect(), l, w);
          if (!made) return 1;
        }
        // A caption, its shadow and three slices make 5 shapes per state. One count is passed for
        // all the lists, so lists of different length end the export.
        const size_t n = states[0].size();
        if (n == 0 || n > size_t(SwfButton::kMaxPerState) || states[1].size() != n || states[2].size() != n)
          return 1;
        button = std::make_unique<SwfButton>(states[0].data(), states[1].data(), states[2].data(), int(n));
      }
    } else if (style == BUTTON_HOT_AREA) {
      const SwfPath::Point corners[4] = {{l, t}, {l + w, t}, {l + w, t + h}, {l, t + h}};
      // Fully transparent and without a line, so it shows nothing in the movie. One shape serves
      // as up, over, down and hit area.
      auto area = std::make_unique<SwfPath>(corners, 4);
      area->SetFillColor(SwfRgba{0, 0, 0, 0});
      area->line_width = 0;
      SwfPlaceable* a = kept(std::move(area));
      button = std::make_unique<SwfButton>(a, a, a, a);
    }
  } catch (const SwfError&) {
    return 1;  // a picture the format cannot hold: no button
  }
  // Also reached with an unknown style, or with a button that has neither body nor caption.
  if (!button) return 1;
  // The same kind sets the button's condition and goes with each action below, so the key press
  // and the actions belong to one event.
  const int kind = button_condition_kind(click.trigger);
  button->cond_action().SetCondition(kind);
  // The format's key field has 7 bits; other codes trigger nothing.
  button->cond_action().SetKeyPress(click.key_code);
  for (auto& source : make_action_sources(click.actions, movie.play_speed)) button->AddAction(*source, kind);
  // The shapes in the keep list are still alive here, as writing the button into its frame
  // requires.
  return swf_place_and_remove(timeline, *button, depth, swf_object_frames(*this, movie, first_frame, false));
}
