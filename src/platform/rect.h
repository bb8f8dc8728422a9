#pragma once
// The program's one rectangle: left, top, right and bottom as Windows keeps
// them, in whatever pixels its owner says. As an area, right and bottom are
// exclusive. Nothing here normalises a rectangle behind the caller's back;
// stored rectangles are written field by field, never as a block.
#include <algorithm>
#include <cstdint>

namespace platform {

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;

  bool operator==(const Rect&) const = default;

  constexpr int32_t width() const { return right - left; }
  constexpr int32_t height() const { return bottom - top; }
  // Holds no pixel; also true of a rectangle whose corners are swapped.
  constexpr bool empty() const { return left >= right || top >= bottom; }
  // Half-open: a point on the right or bottom edge is outside.
  constexpr bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  constexpr bool contains(const Rect& inner) const {
    return inner.left >= left && inner.top >= top && inner.right <= right && inner.bottom <= bottom;
  }
  // The same rectangle with left <= right and top <= bottom.
  constexpr Rect normalized() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  }
  // The common part, corner by corner; empty() when the two do not meet
  // (its corners may then be swapped).
  constexpr Rect intersected(const Rect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
  // The smallest rectangle around both; callers leave out empty ones first.
  constexpr Rect united(const Rect& o) const {
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
  }
  // Moves the rectangle by (dx, dy).
  constexpr void offset(int32_t dx, int32_t dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
};

// Screen and page rectangles read from a file keep their corners within
// +-kCoordinateLimit: far beyond any screen, yet the difference of two
// corners, in twips (x 20) too, still fits in 32 bits.
inline constexpr int32_t kCoordinateLimit = 1 << 25;
constexpr Rect within_coordinate_limit(const Rect& r) {
  auto c = [](int32_t v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); };
  return {c(r.left), c(r.top), c(r.right), c(r.bottom)};
}

}  // namespace platform
