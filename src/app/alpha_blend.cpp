/*
 * Cuts the wanted source rectangle into an image of its own, so that its pixel format can decide
 * whether its alpha counts; one drawImage call then scales and mixes it.
 */
#include "app/alpha_blend.h"

#include <QImage>
#include <QPainter>

void AlphaBlendOrStretch(QPainter& destination, int x, int y, int width, int height, const QImage& source, int sx,
                         int sy, int sw, int sh, const BlendFunction& blend) {
  if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0 || source.isNull()) return;
  QImage piece = source.copy(sx, sy, sw, sh);
  piece = (blend.alpha_format & kAcSrcAlpha) ? piece.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                             : piece.convertToFormat(QImage::Format_RGB32);
  destination.save();
  destination.setCompositionMode(QPainter::CompositionMode_SourceOver);
  destination.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // The 0 to 255 alpha becomes Qt's 0 to 1: 128 gives about 0.5.
  destination.setOpacity(blend.source_constant_alpha / 255.0);
  destination.drawImage(QRect(x, y, width, height), piece);
  destination.restore();
}
