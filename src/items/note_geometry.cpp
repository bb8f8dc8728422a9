#include "items/note_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

CalloutBox CalloutBox::normalized() const {
  return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

int note_tip_zone(const CalloutBox& b, CalloutPoint tip) {
  const CalloutBox n = b.normalized();
  const int64_t x = tip.x, y = tip.y;
  const int64_t mid_x = n.left + (n.right - n.left) / 2;
  const int64_t mid_y = n.top + (n.bottom - n.top) / 2;
  if (x > n.right) {
    if (y < n.top) return std::llabs(x - n.right) > std::llabs(y - n.top) ? 3 : 2;
    if (y > n.bottom) return std::llabs(x - n.right) <= std::llabs(y - n.bottom) ? 5 : 4;
    return y > mid_y ? 4 : 3;
  }
  if (x < n.left) {
    if (y < n.top) return std::llabs(x - n.left) <= std::llabs(y - n.top) ? 1 : 8;
    if (y > n.bottom) return std::llabs(x - n.left) > std::llabs(y - n.bottom) ? 7 : 6;
    return y <= mid_y ? 8 : 7;
  }
  if (x > mid_x) {
    if (y < n.top) return 2;
    if (y > n.bottom) return 5;
    return y > mid_y ? 4 : 3;
  }
  if (y < n.top) return 1;
  if (y > n.bottom) return 6;
  return y <= mid_y ? 8 : 7;
}

namespace {

// start + length x k, truncated toward zero, with the length and the
// fraction in single precision as the callout has always been measured.
int64_t along(int64_t start, int64_t length, float k) {
  return static_cast<int64_t>(std::trunc(static_cast<double>(start) + static_cast<double>(static_cast<float>(length) * k)));
}

// The tail's two base points along an edge, from its left or top end, as
// offsets: the fractions of (length) with `extra` added to the larger one.
struct Bases {
  float small, large;
};
Bases zone_fractions(int zone) {
  switch (zone) {
    case 1: case 3: case 6: case 8: return {0.15f, 0.4f};
    default: return {0.6f, 0.85f};
  }
}

std::vector<CalloutPoint> callout(const CalloutBox& n, CalloutPoint tip, int zone, int64_t shrink, int64_t extra) {
  if (zone < 1 || zone > 8) return {};
  const int64_t L = n.left, T = n.top, R = n.right, B = n.bottom;
  const int64_t W = R - L - shrink, H = B - T - shrink;
  const Bases f = zone_fractions(zone);
  const int64_t xs = along(L, W, f.small), xl = along(L, W, f.large) + extra;
  const int64_t ys = along(T, H, f.small), yl = along(T, H, f.large) + extra;
  switch (zone) {
    case 1: case 2: return {{L, T}, {xs, T}, tip, {xl, T}, {R, T}, {R, B}, {L, B}};
    case 3: case 4: return {{L, T}, {R, T}, {R, ys}, tip, {R, yl}, {R, B}, {L, B}};
    case 5: case 6: return {{L, T}, {R, T}, {R, B}, {xl, B}, tip, {xs, B}, {L, B}};
    default: return {{L, T}, {R, T}, {R, B}, {L, B}, {L, yl}, tip, {L, ys}};
  }
}

}  // namespace

std::vector<CalloutPoint> note_callout_polygon(const CalloutBox& box, CalloutPoint tip, int zone) {
  return callout(box.normalized(), tip, zone, 0, 0);
}

std::vector<CalloutPoint> note_frame_polygon(const CalloutBox& box, CalloutPoint tip) {
  const CalloutBox n = box.normalized();
  const CalloutBox grown{n.left - 3, n.top - 3, n.right + 3, n.bottom + 3};
  std::vector<CalloutPoint> pts = callout(grown, tip, note_tip_zone(grown, tip), 6, 6);
  if (!pts.empty()) pts.push_back(pts.front());
  return pts;
}

OutlinePath note_rounded_callout_path(const CalloutBox& box, CalloutPoint tip, int zone) {
  if (zone < 1 || zone > 8) return {};
  const CalloutBox n = box.normalized();
  const int64_t L = n.left, T = n.top, R = n.right, B = n.bottom;
  constexpr int64_t k = 16;  // how far a rounded corner reaches along each edge
  // The tail's base points as offsets from the left or top end of its edge.
  const bool horizontal = zone <= 2 || zone == 5 || zone == 6;
  const int64_t length = horizontal ? R - L : B - T;
  const bool first_half = zone == 1 || zone == 3 || zone == 6 || zone == 8;
  int64_t a = length * (first_half ? 15 : 60) / 100;
  int64_t b = length * (first_half ? 40 : 85) / 100;
  if (a < 17) a = k;
  // The point nearer the right or bottom corner stays clear of its curve.
  if (length - b < k) b = length - k;

  OutlinePath path;
  auto add = [&path](int32_t kind, int64_t cx, int64_t cy, int64_t x, int64_t y) {
    OutlineElement e;
    e.kind = kind;
    e.p[1][0] = static_cast<double>(cx);
    e.p[1][1] = static_cast<double>(cy);
    e.p[2][0] = static_cast<double>(x);
    e.p[2][1] = static_cast<double>(y);
    path.push_back(e);
  };
  auto move = [&](int64_t x, int64_t y) { add(OutlineElement::kMove, 0, 0, x, y); };
  auto line = [&](int64_t x, int64_t y) { add(OutlineElement::kLine, 0, 0, x, y); };
  auto curve = [&](int64_t cx, int64_t cy, int64_t x, int64_t y) { add(OutlineElement::kCurve, cx, cy, x, y); };
  auto tail = [&] { line(tip.x, tip.y); };
  // The four corners, each entered from the edge before it, clockwise.
  auto top_right = [&] { line(R - k, T); curve(R, T, R, T + k); };
  auto bottom_right = [&] { line(R, B - k); curve(R, B, R - k, B); };
  auto bottom_left = [&] { line(L + k, B); curve(L, B, L, B - k); };
  auto top_left = [&] { line(L, T + k); curve(L, T, L + k, T); };
  switch ((zone + 1) / 2) {
    case 1:  // top edge, left to right
      move(L + k, T), line(L + a, T), tail(), line(L + b, T);
      top_right(), bottom_right(), bottom_left(), top_left();
      break;
    case 2:  // right edge, top to bottom
      move(R, T + k), line(R, T + a), tail(), line(R, T + b);
      bottom_right(), bottom_left(), top_left(), top_right();
      break;
    case 3:  // bottom edge, right to left: the larger offset comes first
      move(R - k, B), line(L + b, B), tail(), line(L + a, B);
      bottom_left(), top_left(), top_right(), bottom_right();
      break;
    default:  // left edge, bottom to top
      move(L, B - k), line(L, T + b), tail(), line(L, T + a);
      top_left(), top_right(), bottom_right(), bottom_left();
      break;
  }
  path.push_back(OutlineElement{});
  return path;
}
