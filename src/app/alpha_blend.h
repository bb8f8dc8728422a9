#pragma once
// The blending copy that object and view drawing use: a source rectangle
// stretched onto a destination rectangle, mixed with what is there by a
// constant alpha and, when asked, by the source's own alpha.
#include <cstdint>

class QImage;
class QPainter;

// The system's blend description: op AC_SRC_OVER (0), flags 0, a constant
// alpha applied to every source pixel, and AC_SRC_ALPHA (1) in alpha_format
// when the source carries its own (premultiplied) alpha.
struct BlendFunction {
  uint8_t blend_op = 0;
  uint8_t blend_flags = 0;
  uint8_t source_constant_alpha = 255;
  uint8_t alpha_format = 0;
};
inline constexpr uint8_t kAcSrcAlpha = 1;

// Draws source (sx, sy, sw, sh) onto the painter's (x, y, width, height),
// scaled by nearest pixel. Without AC_SRC_ALPHA the source's alpha channel
// is ignored (its pixels count as opaque).
void AlphaBlendOrStretch(QPainter& destination, int x, int y, int width, int height, const QImage& source, int sx,
                         int sy, int sw, int sh, const BlendFunction& blend);
