/*
 * Draws the ruler afresh at each paint. Picture makes an image at least one pixel each way, fills
 * it with the button face colour, lets DrawScale put the band, lines, ticks and numbers on it, and
 * DrawGuide inverts one line last. LayoutRuler decides where marks and numbers go; the code here
 * only paints them, swapping the axes for the vertical ruler. The setters just store the origin
 * and guide, so new values show at the next paint.
 */
#include "editor/ui/ruler_wnd.h"

#include <QPainter>
#include <QPainterPath>

#include "editor/blend_colors.h"
#include "editor/ruler_layout.h"
#include "editor/sys_colors.h"

namespace {

// Red sits in the lowest byte and blue in the third, so 0x0000FF gives pure red.
QColor FromColorref(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

RulerWnd::RulerWnd(QWidget* parent, bool horizontal) : QWidget(parent), horizontal_(horizontal) {
  setObjectName(QString::number(kControlId));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void RulerWnd::DrawScale(QImage& picture) const {
  const int w = picture.width(), h = picture.height();
  const QColor band = FromColorref(BlendColors(kButtonFaceColour, 0xF5F7FA /* RGB(250, 247, 245) */, 30));
  const QColor line = FromColorref(Darken(kButtonFaceColour, 70));
  const QColor ink = FromColorref(Darken(kButtonFaceColour, 50));
  QPainter p(&picture);
  p.setPen(QPen(line, 1));
  p.setBrush(band);
  // GDI rectangles: the outline inside (left, top) .. (right - 1, bottom - 1).
  auto rectangle = [&](int l, int t, int r, int b) { p.drawRect(QRect(QPoint(l, t), QPoint(r - 1, b - 1))); };
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(horizontal_ ? 14 : 12);
  font.setWeight(QFont::Normal);
  p.setFont(font);
  if (horizontal_) {
    // Starting at -2 and ending at w + 2 pushes the outline's top and right edges outside the
    // picture; its bottom edge stays visible at h - 1.
    rectangle(h, -2, w + 2, h);
    rectangle(-2, -2, h + 1, h);
    // The corner square over the left ruler stays as it is.
    p.setClipRegion(QRegion(0, 0, w, h) - QRegion(0, 0, h, h));
  } else {
    rectangle(-2, -2, w, h + 2);
  }
  const RulerLayout layout = LayoutRuler(horizontal_, origin_, horizontal_ ? w : h, horizontal_ ? h : w);
  for (const RulerMark& m : layout.lines) {
    if (horizontal_) p.drawLine(m.pos, m.from, m.pos, m.to - 1);
    else p.drawLine(m.from, m.pos, m.to - 1, m.pos);
  }
  for (const RulerMark& m : layout.ticks) {
    if (horizontal_) p.drawLine(m.pos, m.from, m.pos, m.to - 1);
    else p.drawLine(m.from, m.pos, m.to - 1, m.pos);
  }
  p.setPen(ink);
  const QFontMetrics metrics(font);
  for (const RulerNumber& n : layout.numbers) {
    const QString text = QString::number(n.value);
    if (horizontal_) {
      p.drawText(n.pos + 2, metrics.ascent(), text);
    } else {
      // Reading upwards, ending 2 pixels after the line.
      p.save();
      p.translate(metrics.ascent(), n.pos + metrics.horizontalAdvance(text) + 2);
      p.rotate(-90);
      p.drawText(0, 0, text);
      p.restore();
    }
  }
}

void RulerWnd::DrawGuide(QImage& picture) const {
  QPainter p(&picture);
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  // The guide's column is the view's mouse position as given; one outside the picture draws
  // nothing.
  if (horizontal_) p.fillRect(QRect(guide_, 0, 1, picture.height()), Qt::black);
  else p.fillRect(QRect(0, guide_, picture.width(), 1), Qt::black);
}

QImage RulerWnd::Picture() const {
  QImage picture(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  picture.fill(FromColorref(kButtonFaceColour));
  DrawScale(picture);
  DrawGuide(picture);
  return picture;
}

void RulerWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Picture());
}
