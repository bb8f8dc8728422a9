// The colourful note: a callout drawn from a note style, recoloured with the
// note's fill and line colours, with rich text inside; rendered once into a
// picture with alpha that the view blends over the page and the SWF export
// embeds as one lossless bitmap.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "imaging/frame_codec.h"
#include "imaging/image_surface.h"
#include "items/property_dialogs.h"
#include "items/text_objects.h"
#include "items/note_style.h"
#include "items/rich_text.h"
#include "swf/swf_bitmaps.h"

namespace {

// Pictures beyond this side are not made (the style refuses them too).
constexpr int kMaxPlainSide = 16384;

// The note's colour words carry alpha, and it is kept here so that translucent line and fill
// colours reach the painter as they are.
QColor qcolour(uint32_t word) {
  return QColor(colour_red(word), colour_green(word), colour_blue(word), int(colour_alpha(word)));
}

// Narrows a 64-bit result to int, limited to plus or minus 2^29 (536870912). Callers add in 64
// bits first, so extreme coordinates cannot overflow, and two clamped values can still be added
// within an int.
int clamp_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 29), int64_t{1} << 29)); }

// A premultiplied ARGB32 picture in the SWF writer's 32-bit form (bytes
// alpha, red, green, blue, premultiplied as DefineBitsLossless2 wants).
Owned<ImageSurface> swf_surface(const QImage& image) {
  // The surface may fail to be created; null then goes back to export_swf, which places nothing.
  Owned<ImageSurface> s(surface_create(image.width(), image.height(), 32, surface_masks::kSwfRed,
                                       surface_masks::kSwfGreen, surface_masks::kSwfBlue));
  if (!s) return nullptr;
  for (int y = 0; y < image.height(); ++y) {
    const uint8_t* src = image.constScanLine(y);
    uint8_t* dst = s->row(y);
    for (int x = 0; x < image.width(); ++x, src += 4, dst += 4) {
      // The source bytes lie in memory as blue, green, red, alpha, so copying them in reverse
      // gives the wanted order: 30 20 10 FF becomes FF 10 20 30. The colours are already
      // premultiplied and need no arithmetic.
      dst[0] = src[3];
      dst[1] = src[2];
      dst[2] = src[1];
      dst[3] = src[0];
    }
  }
  return s;
}

}  // namespace

void colorful_note_object::find_style() { style = style_name.empty() ? nullptr : note_style_library().FindByFileName(style_name); }

// Works out the note's layout in picture coordinates: the whole picture (outer_rect), the part
// without the arrow (body_rect) and the arrow's place. It reads the style, side, variant and
// position, so it must run again after one of them or the box changes.
void colorful_note_object::update_geometry() {
  const platform::Rect box = platform::Rect{x1, y1, x2, y2}.normalized();
  if (style && style->HasSkin()) {
    outer_rect = style->GetOuterRect(box, arrow_side, arrow_variant);
    body_rect = style->GetBodyRect(box, arrow_side, arrow_variant);
    // The returned rectangle is used as four separate numbers, not as edges: left and top are the
    // arrow's tip, right is where the arrow starts along its side, bottom is its length there.
    const platform::Rect a = style->GetArrowRect(box, arrow_side, arrow_variant, arrow_position);
    arrow_tip_x = a.left, arrow_tip_y = a.top, arrow_start = a.right, arrow_length = a.bottom;
  } else {
    // Without a skin there is no arrow, so the body fills the whole picture and starts at 0, 0.
    outer_rect = body_rect = {0, 0, clamp_int(int64_t{box.right} - box.left), clamp_int(int64_t{box.bottom} - box.top)};
    arrow_tip_x = arrow_tip_y = arrow_start = arrow_length = 0;
  }
  // The shift from the body's corner to the picture's corner. With body_rect.left at 12 the offset
  // is -12, so the picture starts 12 units left of the box and the body lands exactly on it.
  body_offset_x = -body_rect.left;
  body_offset_y = -body_rect.top;
}

void colorful_note_object::render() {
  // Dropping the old picture first means that a failed or refused render leaves a null bitmap,
  // which draw and export_swf test for, and not a stale one.
  bitmap = QImage();
  if (!style) find_style();
  update_geometry();
  const platform::Rect box = platform::Rect{x1, y1, x2, y2}.normalized();
  if (style && style->HasSkin()) {
    bitmap = style->Render(box, arrow_side, arrow_variant, arrow_position, colour_value(line_color),
                           colour_value(fill_color));
    if (bitmap.isNull()) return;
    QPainter p(&bitmap);
    DrawRtfText(p, style->GetTextRect(box, arrow_side, arrow_variant), rich_text.data(), rich_text.size());
    return;
  }
  // No usable style: the note still shows, as a box in its own colours
  // with its text, so nothing the author wrote disappears.
  const int w = outer_rect.right, h = outer_rect.bottom;
  // Refuses empty boxes and pictures above 2^25 pixels, which is 128 MiB at four bytes each. 8192
  // by 4096 is just allowed; 8192 by 4097 is not.
  if (w <= 0 || h <= 0 || w > kMaxPlainSide || h > kMaxPlainSide || int64_t{w} * h > (int64_t{1} << 25)) return;
  bitmap = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  if (bitmap.isNull()) return;
  // A new QImage has undefined pixels, and a translucent line colour would blend with them.
  bitmap.fill(0);
  QPainter p(&bitmap);
  // At most half the shorter side, so the inner rectangle never gets a negative size: a 40 by 10
  // box with line width 8 uses 5, leaving an inner height of 0.
  const int lw = std::clamp(line_width, 0, std::min(w, h) / 2);
  p.fillRect(0, 0, w, h, qcolour(line_color));
  // The box is first filled with the line colour and its inside then replaced. Source mode
  // overwrites the pixels; with normal blending the line colour would show through a translucent
  // fill.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(lw, lw, w - 2 * lw, h - 2 * lw, qcolour(fill_color));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const int m = lw + 4;
  DrawRtfText(p, {m, m, w - m, h - m}, rich_text.data(), rich_text.size());
}

// Quality 0 draws the inverting drag outline and leaves the picture alone. Other qualities bring
// the cached picture up to date and blend it at the scaled position.
void colorful_note_object::draw(QPainter* dc, int x_off, int y_off, double zoom, int quality, uint32_t) {
  const double f = zoom * 0.01;
  if (quality == 0) {
    if (!dc) return;
    const platform::Rect r = view_rect(x_off, y_off, zoom);
    dc->save();
    // Drawing the same inverted line twice restores the page. That needs whole pixels, so
    // antialiasing is off.
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setCompositionMode(QPainter::RasterOp_NotDestination);
    dc->setBrush(Qt::NoBrush);
    QPen pen(Qt::black, 0);
    pen.setCosmetic(true);
    dc->setPen(pen);
    auto polygon = [](const std::vector<std::pair<int, int>>& pts) {
      QPolygon poly;
      for (const auto& [x, y] : pts) poly << QPoint(x, y);
      return poly;
    };
    // Erases the previous outline by inverting it again. A temporary note carries the arrow and
    // rectangles as they were then, because the drag may have changed this note's own values
    // since.
    if (outline_on_screen()) {
      // The outline last drawn, from its own copies of the geometry.
      colorful_note_object old(0, 0);
      old.style = style;
      old.arrow_start = last_arrow_start, old.arrow_length = last_arrow_length;
      old.arrow_side = last_side, old.arrow_variant = last_variant, old.arrow_position = last_position;
      old.outer_rect = last_outer, old.body_rect = last_body;
      dc->drawPolyline(polygon(old.outline_polygon(outline)));
    }
    // Records exactly what is drawn next; the following call needs these values to erase it. A new
    // input to outline_polygon that can change during a drag must be saved here as well.
    outline = r;
    last_arrow_start = arrow_start, last_arrow_length = arrow_length;
    last_side = arrow_side, last_variant = arrow_variant, last_position = arrow_position;
    last_outer = outer_rect, last_body = body_rect;
    dc->drawPolyline(polygon(outline_polygon(r)));
    dc->restore();
    return;
  }
  // This comes before the test of dc, so a call without a painter still refreshes the picture and
  // its snapshot.
  if (!is_unchanged()) {
    render();
    snapshot();
    cache_zoom = f;
    cache_x_off = x_off;
    cache_y_off = y_off;
  }
  if (!dc || bitmap.isNull()) return;
  const platform::Rect box = platform::Rect{x1, y1, x2, y2}.normalized();
  // Only the position is scaled; the picture is drawn at its own size. With x_off 10, box.left
  // 100, body_offset_x -12 and zoom 50, x is 10 + 88 * 0.5 = 54.
  const int x = clamp_int(static_cast<int64_t>(std::trunc(x_off + (double(box.left) + body_offset_x) * f)));
  const int y = clamp_int(static_cast<int64_t>(std::trunc(y_off + (double(box.top) + body_offset_y) * f)));
  dc->save();
  dc->setCompositionMode(QPainter::CompositionMode_SourceOver);
  dc->drawImage(QPoint(x, y), bitmap);
  dc->restore();
}

// Builds a closed outline around r, repeating the first point at the end. Sides are 0 bottom, 1
// left, 2 top, 3 right, and variant 3 means no arrow. The arrow appears as a box from a to b along
// its side, d deep; these three are not scaled by the zoom.
std::vector<std::pair<int, int>> colorful_note_object::outline_polygon(const platform::Rect& r) const {
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  const int a = arrow_start, b = clamp_int(int64_t{arrow_start} + arrow_length);
  const bool arrow = style && arrow_variant != 3 && style->SideHasArrow(arrow_side);
  switch (arrow ? arrow_side : -1) {
    case 0: {
      // For r = (0, 0, 200, 100), arrow_start 40, arrow_length 30 and a depth of 20, the box runs
      // through (70, 100), (70, 120), (40, 120) and (40, 100).
      const int d = outer_rect.bottom - body_rect.bottom;
      return {{L, T}, {R, T}, {R, B}, {L + b, B}, {L + b, B + d}, {L + a, B + d}, {L + a, B}, {L, B}, {L, T}};
    }
    case 1: {
      const int d = body_rect.left;
      return {{L, T}, {R, T}, {R, B}, {L, B}, {L, T + b}, {L - d, T + b}, {L - d, T + a}, {L, T + a}, {L, T}};
    }
    case 2: {
      const int d = body_rect.top;
      return {{L, T}, {L + a, T}, {L + a, T - d}, {L + b, T - d}, {L + b, T}, {R, T}, {R, B}, {L, B}, {L, T}};
    }
    case 3: {
      const int d = outer_rect.right - body_rect.right;
      return {{L, T}, {R, T}, {R, T + a}, {R + d, T + a}, {R + d, T + b}, {R, T + b}, {R, B}, {L, B}, {L, T}};
    }
    default: return {{L, T}, {R, T}, {R, B}, {L, B}, {L, T}};
  }
}

platform::Rect colorful_note_object::get_bound_rect(int x_off, int y_off, double zoom) const {
  const platform::Rect r = view_rect(x_off, y_off, zoom);
  // The margin leaves room for the selection marks, which lie partly outside the rectangle: the
  // dotted outline alone is 3 pixels out.
  platform::Rect b{r.left - 10, r.top - 10, r.right + 10, r.bottom + 10};
  if (style && arrow_variant != 3 && style->SideHasArrow(arrow_side)) {
    const int d = style->ArrowDepth(arrow_side, arrow_variant);
    switch (arrow_side) {
      case 0: b.bottom += d; break;
      case 1: b.left -= d; break;
      case 2: b.top -= d; break;
      case 3: b.right += d; break;
      default: break;
    }
  }
  // The picture keeps its size at every zoom: where it reaches past the
  // scaled rectangle it must be redrawn too.
  if (!bitmap.isNull()) {
    const platform::Rect box = platform::Rect{x1, y1, x2, y2}.normalized();
    const int x = view_coord(x_off, box.left, zoom) + static_cast<int>(std::trunc(body_offset_x * zoom * 0.01));
    const int y = view_coord(y_off, box.top, zoom) + static_cast<int>(std::trunc(body_offset_y * zoom * 0.01));
    // The position is summed here from two separately converted parts, while draw truncates one
    // sum, so the two can land a pixel apart; the extra pixel on each side covers that.
    b = b.united({x - 1, y - 1, x + bitmap.width() + 1, y + bitmap.height() + 1});
  }
  return b;
}

void colorful_note_object::draw_handles(QPainter* dc, int x_off, int y_off, double zoom) {
  if (!dc) return;
  const platform::Rect r = view_rect(x_off, y_off, zoom);
  draw_dotted_polygon(*dc, outline_polygon({r.left - 3, r.top - 3, r.right + 3, r.bottom + 3}));
  const uint32_t rgb = handle_color();
  const QColor c((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  for (const platform::Rect& s : handle_squares(r)) dc->fillRect(s.left, s.top, 6, 6, c);
  if (arrow_variant == 3) return;
  const platform::Rect box = platform::Rect{x1, y1, x2, y2}.normalized();
  // The tip is stored relative to the picture's corner, so body_offset_x is added to reach page
  // coordinates before scaling: box.left 100, offset -12 and tip 5 give 93.
  const int tx = view_coord(x_off, clamp_int(int64_t{box.left} + body_offset_x + arrow_tip_x), zoom);
  const int ty = view_coord(y_off, clamp_int(int64_t{box.top} + body_offset_y + arrow_tip_y), zoom);
  dc->fillRect(tx - 3, ty - 3, 6, 6, c);
}

bool colorful_note_object::hit_handle(int reserved, int x, int y, int x_off, int y_off, double zoom) {
  // The ordinary handles are tried first and win where the tip's square overlaps one of them.
  if (timeline_object::hit_handle(reserved, x, y, x_off, y_off, zoom)) return true;
  if (arrow_variant == 3) return false;
  const platform::Rect box = platform::Rect{x1, y1, x2, y2}.normalized();
  // Must stay the same calculation as in draw_handles, or the tip would react away from its
  // visible square.
  const int tx = view_coord(x_off, clamp_int(int64_t{box.left} + body_offset_x + arrow_tip_x), zoom);
  const int ty = view_coord(y_off, clamp_int(int64_t{box.top} + body_offset_y + arrow_tip_y), zoom);
  if (!platform::Rect{tx - 3, ty - 3, tx + 3, ty + 3}.contains(x, y)) return false;
  // Marks the tip as the grabbed handle, which sends resize_by_handle into its arrow branch.
  active_handle = HANDLE_TIP;
  screen_handle = HANDLE_TIP;
  return true;
}

bool colorful_note_object::resize_by_handle(int reserved, int x, int y, int a, int b, int c) {
  if (active_handle != HANDLE_TIP) {
    // The edges before the move show afterwards which of them the base class changed.
    const int32_t ox1 = x1, oy1 = y1, ox2 = x2, oy2 = y2;
    if (!timeline_object::resize_by_handle(reserved, x, y, a, b, c)) return false;
    if (style && style->HasSkin()) {
      const platform::Rect min = style->GetMinimumSize();
      // A moved edge stops where the note would get smaller than the style allows.
      auto keep = [](int32_t& moved, int32_t old_moved, int32_t fixed, int32_t minimum) {
        if (moved == old_moved) return;
        // The old position tells which side of the fixed edge the moved one belongs to, so boxes
        // with swapped corners work too. With x2 fixed at 300 and a minimum of 80, dragging x1 to
        // 260 stops it at 220.
        if (old_moved <= fixed) moved = std::min<int64_t>(moved, int64_t{fixed} - minimum);
        else moved = std::max<int64_t>(moved, int64_t{fixed} + minimum);
      };
      keep(x1, ox1, ox2, min.right);
      keep(x2, ox2, ox1, min.right);
      keep(y1, oy1, oy2, min.bottom);
      keep(y2, oy2, oy1, min.bottom);
    }
    if (style) update_geometry();
    last_drag_x = x, last_drag_y = y;
    return true;
  }
  if (style && style->HasSkin()) {
    const platform::Rect box = platform::Rect{x1, y1, x2, y2}.normalized();
    // The box divides the page into a 3 by 3 grid, and the pointer's cell picks the arrow's side:
    // above gives 2, left 1, right 3, below 0. Corners and the inside keep the present side, as
    // does a side for which the style has no arrow.
    const int col = x < box.left ? 0 : x < box.right ? 1 : 2;
    const int row = y < box.top ? 0 : y < box.bottom ? 1 : 2;
    const int cell = row * 3 + col;
    const int wanted = cell == 1 ? 2 : cell == 3 ? 1 : cell == 5 ? 3 : cell == 7 ? 0 : arrow_side;
    if (style->SideHasArrow(wanted)) arrow_side = wanted;
    // The drag direction since the last point chooses between variants 0 and 1; the first point
    // has nothing to compare with. Below the note a move to the right gives 1, above it gives 0.
    // No movement along the side changes nothing.
    if (last_drag_x != OUTLINE_NONE || last_drag_y != OUTLINE_NONE) {
      const int dx = x - last_drag_x, dy = y - last_drag_y;
      switch (arrow_side) {
        case 0: if (dx) arrow_variant = dx > 0 ? 1 : 0; break;
        case 1: if (dy) arrow_variant = dy > 0 ? 1 : 0; break;
        case 2: if (dx) arrow_variant = dx > 0 ? 0 : 1; break;
        case 3: if (dy) arrow_variant = dy > 0 ? 0 : 1; break;
        default: break;
      }
    }
    // The style expects the distance from the bottom or right edge, not a page coordinate:
    // box.right 300 and x 240 pass 60.
    if (arrow_side == 1 || arrow_side == 3)
      arrow_position = style->ArrowPosFromY(arrow_side, arrow_variant, clamp_int(int64_t{box.bottom} - y));
    else
      arrow_position = style->ArrowPosFromX(arrow_side, arrow_variant, clamp_int(int64_t{box.right} - x));
    update_geometry();
  }
  last_drag_x = x, last_drag_y = y;
  return true;
}

bool colorful_note_object::edit_properties(platform::WindowHandle parent) {
  // The dialog edits this separate data, so leaving it without OK changes nothing in the note.
  ColorfulNoteDlgData d;
  d.rich_text = rich_text;
  d.style_name = style_name;
  d.arrow = arrow_variant != 3 ? 1 : 0;
  if (property_dialogs().RunColorfulNoteDlg(d, parent) != platform::IDOK) return false;
  rich_text = d.rich_text;
  style_name = d.style_name;
  find_style();
  rendered = 0;
  if (style) {
    auto first_side = [this] {
      for (int s = 0; s < 4; ++s)
        if (style->SideHasArrow(s)) return s;
      return 0;
    };
    // Switching the arrow on brings back the variant kept when it was switched off, and moves it
    // to the first side the style supports if the present one has none. Without a style the arrow
    // fields stay untouched.
    if (d.arrow) {
      if (arrow_variant == 3) arrow_variant = saved_variant;
      if (!style->SideHasArrow(arrow_side)) arrow_side = first_side();
    } else if (arrow_variant != 3) {
      saved_variant = arrow_variant;
      saved_side = arrow_side;
      arrow_variant = 3;
    }
  }
  return true;
}

ObjectPtr colorful_note_object::clone() const {
  auto* copy = new colorful_note_object(0, 0);
  copy_to(*copy);
  copy->rich_text = rich_text;
  copy->reserved = reserved;
  copy->style_name = style_name;
  copy->arrow_side = arrow_side;
  copy->arrow_position = arrow_position;
  copy->arrow_variant = arrow_variant;
  copy->saved_variant = saved_variant;
  copy->saved_side = saved_side;
  // The style and picture are made anew from the copied fields, so these calls must follow the
  // assignments above. The snapshot comes last, to record the state the picture was rendered from.
  copy->find_style();
  copy->render();
  copy->snapshot();
  return ObjectPtr(copy);
}

// The text goes along with the picture, so rendering again after this gives a note without its
// text.
void colorful_note_object::release() {
  rich_text.clear();
  bitmap = QImage();
}

int colorful_note_object::export_swf(int x_origin, int y_origin, SwfTimeline& timeline, const SwfMovieTimes& movie,
                                     int depth, int first_frame) {
  // An export may come before any drawing or after a change, so a stale or missing picture is
  // rendered first. Each failure below returns 0 and places nothing.
  if (!is_unchanged() || bitmap.isNull()) {
    render();
    snapshot();
  }
  if (bitmap.isNull()) return 0;
  Owned<ImageSurface> image = swf_surface(bitmap);
  if (!image) return 0;
  uint32_t length = 0;
  Owned<EncodedFrame> encoded(lossless_encode(image.get(), &length, kMethodZlib9));
  // The encoded length includes a fixed overhead that is not passed on to the shape; a result no
  // longer than that holds no picture data, and the subtraction below would not be usable.
  if (!encoded || length <= kEncodedFrameOverhead) return 0;
  const int w = image->width, h = image->height;
  SwfBitmapShape shape(-2, -2, w * 20 - 2, h * 20 - 2, uint8_t(5), w, h, image->palette_entries, true,
                       encoded->data(), length - kEncodedFrameOverhead);
  const platform::Rect box = platform::Rect{x1, y1, x2, y2}.normalized();
  // Subtracting the body's corner gives the picture's corner, as in draw: box.left 100 and
  // body_rect.left 12 place it at 88, so the body and not the arrow lines up with the box.
  shape.translate_x = swf_twips(int64_t{box.left} - body_rect.left, x_origin) - 2;
  shape.translate_y = swf_twips(int64_t{box.top} - body_rect.top, y_origin) - 2;
  shape.SetDefined(false);
  return swf_place_and_remove(timeline, shape, depth, swf_object_frames(*this, movie, first_frame, false));
}
