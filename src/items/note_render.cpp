// A note style turned into the picture of a note of a given size, and the
// geometry the colourful note asks while it is drawn, resized and while its
// arrow is dragged.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "items/note_style.h"

namespace {

// Render tests both limits on the outer size. The side limit alone would let through 16384 x
// 16384, which is 2^28 pixels, so the area limit is what stops large squares: they end at about
// 5792 a side.
constexpr int64_t kMaxPictureSide = 16384;
// 128 MiB of pixels at most, whatever the sides.
constexpr int64_t kMaxPictureArea = int64_t{1} << 25;

// Geometry is worked out in 64 bits and saturated here on the way back, so extreme rectangles give
// a huge value that Render refuses instead of a wrapped, plausible one.
int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// Absolute, so a rectangle with swapped corners has the same size. Widening before the subtraction
// keeps it from overflowing.
int64_t extent(int32_t a, int32_t b) { return std::abs(int64_t{b} - a); }

// Copies (not blends) w x h pixels of the source's top-left onto the target
// at (x, y), clipped to the target.
void copy_region(QImage& target, int64_t x, int64_t y, const QImage& source, int64_t w, int64_t h) {
  // Limiting to the source first lets the cuts below shrink w and h from a true size, so sx + w
  // never passes the source's width.
  w = std::min<int64_t>(w, source.width());
  h = std::min<int64_t>(h, source.height());
  int64_t sx = 0, sy = 0;
  // The order counts: sx and w need the negative x before it is reset. With x = -5 and w = 20, the
  // copy starts at source column 5, is 15 wide and lands at column 0.
  if (x < 0) sx = -x, w += x, x = 0;
  if (y < 0) sy = -y, h += y, y = 0;
  w = std::min<int64_t>(w, target.width() - x);
  h = std::min<int64_t>(h, target.height() - y);
  // Catches a region wholly outside the target as well as a null source, whose width and height
  // are 0.
  if (w <= 0 || h <= 0) return;
  // Four bytes a pixel are assumed on both sides, so both pictures must be 32-bit. Overlapped
  // pixels are replaced, alpha included.
  for (int64_t row = 0; row < h; ++row)
    std::memcpy(target.scanLine(int(y + row)) + x * 4, source.constScanLine(int(sy + row)) + sx * 4, size_t(w) * 4);
}

// Fills (x1, y1)-(x2, y2) with a part: stretched by nearest pixel (mode 0)
// or tiled from the top-left, the last row and column cut.
void draw_skin_part(QImage& picture, const QImage& part, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int mode) {
  // A body smaller than its two borders gives a strip of zero or negative size. It is left out
  // here, which also keeps the divisions below away from zero.
  const int64_t tw = x2 - x1, th = y2 - y1;
  if (tw <= 0 || th <= 0 || part.isNull() || part.width() == 0 || part.height() == 0) return;
  if (mode != 0) {
    // Tiling starts at the strip's own corner even when that is off the picture, and copy_region
    // does the clipping. A strip 25 wide with a part 10 wide gets tiles of 10, 10 and 5.
    for (int64_t y = y1; y < y2 && y < picture.height(); y += part.height())
      for (int64_t x = x1; x < x2 && x < picture.width(); x += part.width())
        copy_region(picture, x, y, part, std::min<int64_t>(part.width(), x2 - x), std::min<int64_t>(part.height(), y2 - y));
    return;
  }
  // Only the rows and columns that land on the picture are worked out.
  const int64_t cx1 = std::max<int64_t>(x1, 0), cx2 = std::min<int64_t>(x2, picture.width());
  const int64_t cy1 = std::max<int64_t>(y1, 0), cy2 = std::min<int64_t>(y2, picture.height());
  for (int64_t y = cy1; y < cy2; ++y) {
    // Measured from the unclipped y1, so clipping does not shift the image. A part 4 rows high
    // stretched over 10 gives source rows 0 0 0 1 1 2 2 2 3 3; y - y1 stays below th, so the index
    // stays below the part's height.
    const int sy = static_cast<int>((y - y1) * part.height() / th);
    const uint32_t* src = reinterpret_cast<const uint32_t*>(part.constScanLine(sy));
    uint32_t* dst = reinterpret_cast<uint32_t*>(picture.scanLine(int(y)));
    for (int64_t x = cx1; x < cx2; ++x) dst[x] = src[(x - x1) * part.width() / tw];
  }
}

// Each channel, un-premultiplied, goes from v to ((255 - v) dark + v light)
// / 255 and is premultiplied again; alpha stays.
void duotone(QImage& picture, uint32_t dark, uint32_t light) {
  // Memory order of premultiplied ARGB32 here: blue, green, red, alpha.
  const uint32_t dc[3] = {(dark >> 16) & 0xFF, (dark >> 8) & 0xFF, dark & 0xFF};
  // The colours are 0x00BBGGRR, so blue is taken from the top to match index 0 of the pixel.
  const uint32_t lc[3] = {(light >> 16) & 0xFF, (light >> 8) & 0xFF, light & 0xFF};
  for (int y = 0; y < picture.height(); ++y) {
    uint8_t* p = picture.scanLine(y);
    for (int x = 0; x < picture.width(); ++x, p += 4) {
      const uint32_t a = p[3];
      for (int c = 0; c < 3; ++c) {
        // Alpha 0 would divide by zero and has no colour to recover. The cap covers a channel that
        // is larger than its alpha.
        const uint32_t v = a ? std::min<uint32_t>(255, p[c] * 255u / a) : 0;
        // Each division truncates. With alpha 128, a stored 64, dark 0 and light 200: v = 127, t =
        // 99, and 49 is stored.
        const uint32_t t = ((255 - v) * dc[c]) / 255 + (v * lc[c]) / 255;
        p[c] = uint8_t(t * a / 255);
      }
    }
  }
}

}  // namespace

// The borders are the gaps between BG0 and BG1: with BG0 from 0 to 100 and BG1 from 10 to 80
// across, lb is 10 and rb is 20. CutSkin refuses a BG1 outside BG0, so a skinned style has no
// negative border.
int NoteStyle::lb() const { return clamp32(int64_t{bg1.left} - bg0.left); }
int NoteStyle::tb() const { return clamp32(int64_t{bg1.top} - bg0.top); }
int NoteStyle::rb() const { return clamp32(int64_t{bg0.right} - bg1.right); }
int NoteStyle::bb() const { return clamp32(int64_t{bg0.bottom} - bg1.bottom); }

// The range test comes first because side indexes arrows_. Load sets arrow_pos to 0 when neither
// variant of the side is used.
bool NoteStyle::SideHasArrow(int side) const { return side >= 0 && side <= 3 && arrows_[side].arrow_pos != 0; }

bool NoteStyle::ArrowShown(int side, int variant) const { return SideHasArrow(side) && variant != 3; }

// Variant 2 shares the depth of variant 0. A side without an arrow, a hidden arrow or an
// out-of-range argument gives 0, so the size methods need no checks of their own.
int NoteStyle::ArrowDepth(int side, int variant) const {
  if (!ArrowShown(side, variant) || variant < 0 || variant > 3) return 0;
  return std::max(0, arrows_[side].arrow_place[variant == 2 ? 0 : variant & 1]);
}

// Takes the body's rectangle and adds the depth across the arrow's side: 200 x 100 with a bottom
// arrow 20 deep becomes 200 x 120. Only the size of rect counts; the result starts at 0, 0.
platform::Rect NoteStyle::GetOuterRect(platform::Rect rect, int side, int variant) const {
  const int64_t w = extent(rect.left, rect.right), h = extent(rect.top, rect.bottom);
  const int64_t d = ArrowDepth(side, variant);
  const bool vertical = side == 0 || side == 2;
  return {0, 0, clamp32(w + (vertical ? 0 : d)), clamp32(h + (vertical ? d : 0))};
}

// The reverse of GetOuterRect: takes the outer size and removes the depth, so 200 x 120 gives 200
// x 100 again.
platform::Rect NoteStyle::GetBodySize(platform::Rect rect, int side, int variant) const {
  const int64_t w = extent(rect.left, rect.right), h = extent(rect.top, rect.bottom);
  const int64_t d = ArrowDepth(side, variant);
  const bool vertical = side == 0 || side == 2;
  return {0, 0, clamp32(w - (vertical ? 0 : d)), clamp32(h - (vertical ? d : 0))};
}

// A top or left arrow lies before the body and pushes it away from the origin by the depth. Bottom
// and right arrows lie after it, so the body stays at 0, 0.
platform::Rect NoteStyle::GetBodyRect(platform::Rect rect, int side, int variant) const {
  const int64_t w = extent(rect.left, rect.right), h = extent(rect.top, rect.bottom);
  const int64_t d = ArrowDepth(side, variant);
  if (side == 2) return {0, clamp32(d), clamp32(w), clamp32(h + d)};
  if (side == 1) return {clamp32(d), 0, clamp32(w + d), clamp32(h)};
  return {0, 0, clamp32(w), clamp32(h)};
}

// The offsets are added to all four edges, so a positive right or bottom offset widens the text
// area while a positive left or top one narrows it.
platform::Rect NoteStyle::GetTextRect(platform::Rect rect, int side, int variant) const {
  const platform::Rect b = GetBodyRect(rect, side, variant);
  return {clamp32(int64_t{b.left} + lb() + text_off.left), clamp32(int64_t{b.top} + tb() + text_off.top),
          clamp32(int64_t{b.right} - rb() + text_off.right), clamp32(int64_t{b.bottom} - bb() + text_off.bottom)};
}

platform::Rect NoteStyle::GetArrowRect(platform::Rect rect, int side, int variant, int position) const {
  if (variant == 3 || side < 0 || side > 3 || variant < 0 || variant > 3) return {};
  const int64_t w = extent(rect.left, rect.right), h = extent(rect.top, rect.bottom);
  const NoteArrowSet& set = arrows_[side];
  const int vv = variant == 2 ? 0 : variant;
  const platform::Rect& ar = set.arrow_rect[vv];
  const int64_t d = std::max(0, set.arrow_place[vv]);
  const int64_t aw = extent(ar.left, ar.right), ah = extent(ar.top, ar.bottom);
  const bool vertical = side == 0 || side == 2;
  // The free length along the edge between the two borders once the arrow is placed.
  const int64_t room = vertical ? w - lb() - rb() - aw : h - tb() - bb() - ah;
  int64_t p = position;
  // The lower limit comes last, so a note too short for its arrow, where room is negative, ends at
  // position 0.
  if (p > room) p = room;
  if (p < 0) p = 0;
  if (vertical) {
    // Positions count from the right border leftwards. With w = 200, rb = 10, p = 30 and aw = 40,
    // the arrow starts at 120.
    const int64_t start = w - rb() - p - aw;
    const int64_t ext = int64_t{ar.right} - ar.left;
    const int64_t tip_y = side == 0 ? h + d : 0;
    // Picks the end of the arrow that holds the tip. In that example a bottom arrow has its tip at
    // x = 120 for variant 0 and at 160 for 1 and 2; a top arrow has it the other way round.
    const bool at_start = side == 0 ? variant == 0 : variant != 0;
    return {clamp32(at_start ? start : start + aw), clamp32(tip_y), clamp32(start), clamp32(ext)};
  }
  // On the left and right sides positions count from the bottom border upwards.
  const int64_t start = h - bb() - p - ah;
  const int64_t ext = int64_t{ar.bottom} - ar.top;
  const int64_t tip_x = side == 1 ? 0 : w + d;
  const bool at_start = side == 1 ? variant == 0 : variant != 0;
  return {clamp32(tip_x), clamp32(at_start ? start : start + ah), clamp32(start), clamp32(ext)};
}

// Undoes GetArrowRect for a tip's distance from the note's right edge. Tip 120 in a width of 200
// is a distance of 80, and 80 - 10 - 40 gives position 30 back. The result is not limited to the
// edge; GetArrowRect does that when it is used.
int NoteStyle::ArrowPosFromX(int side, int variant, int distance) const {
  const int vv = variant == 2 ? 0 : (variant & 1);
  const int s = side == 0 ? 0 : 2;
  const platform::Rect& ar = arrows_[s].arrow_rect[vv];
  const int64_t aw = extent(ar.left, ar.right);
  // Must stay the same rule as at_start in GetArrowRect, or a dragged arrow would jump by its own
  // width.
  const bool with_width = side == 0 ? variant == 0 : variant != 0;
  return clamp32(int64_t{distance} - rb() - (with_width ? aw : 0));
}

// The same for the left and right sides, with the distance measured from the bottom edge and the
// arrow's height in place of its width.
int NoteStyle::ArrowPosFromY(int side, int variant, int distance) const {
  const int vv = variant == 2 ? 0 : (variant & 1);
  const int s = side == 1 ? 1 : 3;
  const platform::Rect& ar = arrows_[s].arrow_rect[vv];
  const int64_t ah = extent(ar.top, ar.bottom);
  const bool with_height = side == 1 ? variant == 0 : variant != 0;
  return clamp32(int64_t{distance} - bb() - (with_height ? ah : 0));
}

// Borders plus the width of the left arrow and the height of the bottom one, both variant 0,
// whichever side the note uses.
platform::Rect NoteStyle::GetMinimumSize() const {
  const platform::Rect& l = arrows_[1].arrow_rect[0];
  const platform::Rect& b = arrows_[0].arrow_rect[0];
  return {0, 0, clamp32(int64_t{lb()} + rb() + extent(l.left, l.right)),
          clamp32(int64_t{tb()} + bb() + extent(b.top, b.bottom))};
}

void NoteStyle::DrawBody(QImage& picture, int l, int t, int r, int b) const {
  const int64_t L = l, T = t, R = r, B = b;
  const int64_t LB = lb(), TB = tb(), RB = rb(), BB = bb();
  // Corners keep their own size. Everything is copied, so where a small body makes parts overlap,
  // the later one wins.
  copy_region(picture, L, T, parts_[0], parts_[0].width(), parts_[0].height());
  copy_region(picture, R - RB, T, parts_[2], parts_[2].width(), parts_[2].height());
  copy_region(picture, L, B - BB, parts_[6], parts_[6].width(), parts_[6].height());
  copy_region(picture, R - RB, B - BB, parts_[8], parts_[8].width(), parts_[8].height());
  draw_skin_part(picture, parts_[1], L + LB, T, R - RB, T + TB, border_mode);
  draw_skin_part(picture, parts_[3], L, T + TB, L + LB, B - BB, border_mode);
  draw_skin_part(picture, parts_[5], R - RB, T + TB, R, B - BB, border_mode);
  draw_skin_part(picture, parts_[7], L + LB, B - BB, R - RB, B, border_mode);
  draw_skin_part(picture, parts_[4], L + LB, T + TB, R - RB, B - BB, area_mode);
}

QImage NoteStyle::Render(platform::Rect rect, int side, int variant, int position, uint32_t dark,
                         uint32_t light) const {
  if (side < 0 || side > 3 || variant < 0 || variant > 3) return {};
  // Has to come before skinned_ is read, since the first render is what may load the skin.
  EnsureCut();
  if (!skinned_) return {};
  const int64_t w = extent(rect.left, rect.right), h = extent(rect.top, rect.bottom);
  const platform::Rect outer = GetOuterRect(rect, side, variant);
  const platform::Rect body = GetBodyRect(rect, side, variant);
  if (outer.right <= 0 || outer.bottom <= 0 || outer.right > kMaxPictureSide || outer.bottom > kMaxPictureSide ||
      int64_t{outer.right} * outer.bottom > kMaxPictureArea)
    return {};
  QImage picture(outer.right, outer.bottom, QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) return {};
  // A new QImage holds undefined pixels. The clearing also leaves the strip beside the arrow
  // transparent.
  picture.fill(0);
  DrawBody(picture, body.left, body.top, clamp32(body.left + w), clamp32(body.top + h));
  if (ArrowShown(side, variant)) {
    const int vv = variant == 2 ? 0 : variant;
    const QImage& arrow = arrow_images_[side][vv];
    const platform::Rect a = GetArrowRect(rect, side, variant, position);
    // An unused variant adds its depth but draws nothing.
    if (!arrow.isNull()) {
      const bool vertical = side == 0 || side == 2;
      int64_t x = 0, y = 0;
      if (vertical) {
        x = a.right;  // the arrow's left
        // The arrow is set against the outer edge, not the body. A picture 25 high with a depth of
        // 20 in an outer height of 120 starts at row 95 and replaces the body's last 5 rows.
        y = side == 0 ? int64_t{outer.bottom} - arrow.height() : 0;
      } else {
        y = a.right;  // the arrow's top
        x = side == 1 ? 0 : int64_t{outer.right} - arrow.width();
      }
      copy_region(picture, x, y, arrow, arrow.width(), arrow.height());
    }
  }
  // Black to black and white to white is skipped, as the rounding would not return the same
  // pixels: 64 at alpha 128 would come back as 63.
  if (dark != 0 || (light & 0xFFFFFF) != 0xFFFFFF) duotone(picture, dark, light);
  return picture;
}
