#pragma once
// Every conversion between the program's rectangle and Qt's. A QRect's
// right() and bottom() are inclusive (right() == x + width - 1), ours are
// exclusive, and QPainter outlines a QRect one pixel wider and taller than
// GDI outlines the same rectangle; each conversion says which it keeps.
// Only Qt Core is needed, so core code that paints may use it too.
#include <QRect>

#include <algorithm>
#include <cstdint>

#include "platform/rect.h"

namespace platform {

// The same pixels: width right - left, height bottom - top, as they come.
inline QRect to_qrect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// For QPainter's outlines (drawRect, drawEllipse, drawRoundedRect): the
// normalised rectangle one pixel narrower and shorter, so that the outline
// covers the pixels a GDI outline leaves in, never less than a point.
inline QRect to_outline_qrect(const Rect& r) {
  const Rect n = r.normalized();
  return QRect(n.left, n.top, std::max(0, n.right - n.left - 1), std::max(0, n.bottom - n.top - 1));
}

// For a clip: the size reckoned without overflow and kept in 0..INT32_MAX,
// so swapped or far-apart corners clip everything or nothing.
inline QRect to_clip_qrect(const Rect& r) {
  auto span = [](int32_t a, int32_t b) { return static_cast<int>(std::clamp<int64_t>(int64_t{b} - a, 0, INT32_MAX)); };
  return QRect(r.left, r.top, span(r.left, r.right), span(r.top, r.bottom));
}

// Back from Qt: right and bottom one past QRect's inclusive edges.
inline Rect from_qrect(const QRect& q) { return {q.left(), q.top(), q.right() + 1, q.bottom() + 1}; }

}  // namespace platform
