// The blending copy on plain images: constant alpha, the source's own alpha
// and stretching by nearest pixel.
#include "app/alpha_blend.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// The number is stored as the raw pixel, so for the premultiplied format a caller passes red,
// green and blue already multiplied by alpha.
QImage filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_RGB32) {
  QImage image(w, h, format);
  image.fill(colour);
  return image;
}

TEST(AlphaBlend, ConstantAlphaSourceAlphaAndStretch) {
  // With constant alpha 128, red 200 over black becomes 200 * 128 / 255, about 100. The last two
  // rows store a premultiplied red of 100 with alpha 128: used as it is, over black, it stays 100,
  // while ignoring the alpha brings back the full colour, 100 * 255 / 128, about 199. The
  // tolerance of 2 absorbs such rounding.
  struct Row {
    const char* name;
    QRgb source;
    QImage::Format format;
    BlendFunction blend;
    QRgb expected;
  } rows[] = {
      {"opaque copy", qRgb(200, 100, 50), QImage::Format_RGB32, {0, 0, 255, 0}, qRgb(200, 100, 50)},
      {"half constant alpha", qRgb(200, 100, 50), QImage::Format_RGB32, {0, 0, 128, 0}, qRgb(100, 50, 25)},
      {"source alpha used", qRgba(100, 0, 0, 128), QImage::Format_ARGB32_Premultiplied, {0, 0, 255, kAcSrcAlpha},
       qRgb(100, 0, 0)},
      {"source alpha ignored", qRgba(100, 0, 0, 128), QImage::Format_ARGB32_Premultiplied, {0, 0, 255, 0},
       qRgb(200, 0, 0)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QImage target = filled(8, 8, qRgb(0, 0, 0));
    {
      // The inner scope ends the painter before the target's pixels are read.
      QPainter p(&target);
      AlphaBlendOrStretch(p, 2, 2, 4, 4, filled(2, 2, r.source, r.format), 0, 0, 2, 2, r.blend);
    }
    const QRgb got = target.pixel(3, 3);
    EXPECT_NEAR(qRed(got), qRed(r.expected), 2);
    EXPECT_NEAR(qGreen(got), qGreen(r.expected), 2);
    EXPECT_NEAR(qBlue(got), qBlue(r.expected), 2);
    // The rectangle covers pixels 2 to 5 both ways, so these two touch its corners from outside.
    EXPECT_EQ(target.pixel(1, 1), qRgb(0, 0, 0));  // outside the rectangle
    EXPECT_EQ(target.pixel(6, 6), qRgb(0, 0, 0));
  }
  // Stretching picks whole source pixels: a 2 x 1 source onto 4 x 1.
  QImage source(2, 1, QImage::Format_RGB32);
  source.setPixel(0, 0, qRgb(255, 0, 0));
  source.setPixel(1, 0, qRgb(0, 0, 255));
  QImage target = filled(4, 1, qRgb(0, 0, 0));
  {
    QPainter p(&target);
    // Each source pixel covers two target pixels. Pixels 1 and 2 meet at the colour change, where
    // smoothing would mix red and blue.
    AlphaBlendOrStretch(p, 0, 0, 4, 1, source, 0, 0, 2, 1, BlendFunction{});
  }
  EXPECT_EQ(target.pixel(1, 0), qRgb(255, 0, 0));
  EXPECT_EQ(target.pixel(2, 0), qRgb(0, 0, 255));
}

}  // namespace
