// Draws the tool bar pictures and the program's icons into <out>/ui/: one
// strip of 24 x 24 pictures per tool bar, in the order of its buttons, PNG
// or 32-bit TGA with alpha. Every picture is drawn here from lines and
// shapes; nothing is taken from elsewhere.
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "control_bar_look.h"
#include "res/commands.h"

namespace {

using Draw = std::function<void(QPainter&)>;

// Shared colours for the drawing code. Colours needed in one picture are written in place, so
// changing a value here alters several toolbar pictures and, for some colours, the icons too.
const QColor kInk(40, 40, 48), kBlue(40, 100, 200), kRed(200, 50, 40), kGreen(40, 150, 60), kYellow(240, 200, 40),
    kPaper(250, 250, 245), kGrey(150, 150, 160), kOrange(230, 130, 30);

// The round cap runs half the width past each end, so a 2-wide line reaches 1 pixel beyond its end
// points. It also turns a single point into a round dot, which the help picture relies on.
QPen Pen(const QColor& c, double w = 1.6) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Draws a sheet with its upper right corner cut off by 4 pixels, so r must be wider and taller
// than that. It leaves its own pen and brush set on the painter: a caller that draws on afterwards
// has to set them again.
void Page(QPainter& p, QRectF r = QRectF(5.5, 3.5, 13, 17)) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 4, r.top());
  path.lineTo(r.right(), r.top() + 4);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(Pen(kInk, 1.2));
  p.setBrush(kPaper);
  p.drawPath(path);
}

// The shaft ends at to, but the head reaches 1.5 pixels past it, so leave room at the picture's
// edge. The two points must differ, because their distance is a divisor.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c) {
  p.setPen(Pen(c, 2));
  p.drawLine(from, to);
  // d is the unit vector along the shaft and n the one across it. From (11,14) to (21,14) gives d
  // = (1,0) and n = (0,1), so the head's corners are (22.5,14), (17,17.5) and (17,10.5).
  const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
  const QPointF n(-d.y(), d.x());
  p.setBrush(c);
  p.drawPolygon(QPolygonF({to + d * 1.5, to - d * 4 + n * 3.5, to - d * 4 - n * 3.5}));
}

// x is the left edge whichever way the tip points. The shape is 11 wide and runs from y 5 to 19,
// centred on the 24-pixel height.
void Triangle(QPainter& p, bool right, double x, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  if (right) p.drawPolygon(QPolygonF({QPointF(x, 5), QPointF(x + 11, 12), QPointF(x, 19)}));
  else p.drawPolygon(QPolygonF({QPointF(x + 11, 5), QPointF(x, 12), QPointF(x + 11, 19)}));
}

// Same top and bottom as Triangle, so the two line up when placed side by side.
void Bar(QPainter& p, double x, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRect(QRectF(x, 5, 3, 14));
}

// Index 0 is the uppermost layer and 3 the lowest. A value outside 0 to 3 highlights none.
void Stack(QPainter& p, int highlight) {  // four layers, one highlighted
  for (int i = 0; i < 4; ++i) {
    p.setPen(Pen(kInk, 1));
    p.setBrush(i == highlight ? kBlue : kPaper);
    // Each box is 5 high but only 4 lower than the one before, so neighbours overlap by a pixel,
    // and the later, lower one is painted over the earlier.
    p.drawRect(QRectF(4.5 + i * 2, 3.5 + i * 4, 12, 5));
  }
}

void Boxes(QPainter& p, const std::vector<QRectF>& boxes) {
  p.setPen(Pen(kInk, 1));
  p.setBrush(QColor(120, 170, 230));
  for (const QRectF& r : boxes) p.drawRect(r);
}

// Called after Boxes in the align pictures, so that the dashed line lies on top of the boxes.
void Guide(QPainter& p, QLineF l) {
  p.setPen(QPen(kRed, 1.2, Qt::DashLine));
  p.drawLine(l);
}

// Builds the table from command id to drawing function; nothing is painted until Picture calls an
// entry. Each function works in 24 x 24 coordinates on a fresh painter, so it must set the pen and
// brush it needs and need not put them back. Assigning the same id twice would silently keep the
// later picture.
std::map<int, Draw> Pictures() {
  std::map<int, Draw> d;
  using namespace cmd;
  d[kNew] = [](QPainter& p) { Page(p); p.setPen(Pen(kYellow, 2)); p.drawLine(QPointF(17, 2), QPointF(21, 6)); p.drawLine(QPointF(21, 2), QPointF(17, 6)); };
  d[kOpen] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kYellow);
    p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(9, 6), QPointF(11, 8), QPointF(20, 8), QPointF(20, 19), QPointF(3, 19)}));
    p.setBrush(QColor(250, 225, 110));
    // The front flap shares the bottom corners (3,19) and (20,19) with the back and must come
    // second to cover its lower part.
    p.drawPolygon(QPolygonF({QPointF(3, 19), QPointF(7, 11), QPointF(23, 11), QPointF(20, 19)}));
  };
  d[kSave] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(7.5, 3.5, 9, 6));
    p.drawRect(QRectF(6.5, 13.5, 11, 7));
  };
  // The arrow starts inside the page, whose right edge is at 15.5, and its head ends at 22.5. With
  // half of the 2-wide pen added that is 23.5, just within the picture.
  d[kExportSwf] = [](QPainter& p) { Page(p, QRectF(3.5, 3.5, 12, 17)); Arrow(p, QPointF(11, 14), QPointF(21, 14), kRed); };
  d[kCut] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.6));
    p.drawLine(QPointF(8, 3), QPointF(15, 15));
    p.drawLine(QPointF(16, 3), QPointF(9, 15));
    p.setBrush(Qt::NoBrush);
    p.setPen(Pen(kRed, 1.8));
    p.drawEllipse(QPointF(7, 18), 3, 3);
    p.drawEllipse(QPointF(17, 18), 3, 3);
  };
  // The second page is painted over the first, 6 pixels right and 5 down, leaving the first one's
  // top and left edges showing.
  d[kCopy] = [](QPainter& p) { Page(p, QRectF(3.5, 2.5, 11, 14)); Page(p, QRectF(9.5, 7.5, 11, 14)); };
  d[kPaste] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(QColor(190, 140, 80));
    p.drawRoundedRect(QRectF(4.5, 4.5, 13, 16), 2, 2);
    p.setBrush(kGrey);
    p.drawRect(QRectF(8.5, 2.5, 5, 4));
    Page(p, QRectF(10.5, 9.5, 10, 12));
  };
  d[kDelete] = [](QPainter& p) { p.setPen(Pen(kRed, 3)); p.drawLine(QPointF(6, 6), QPointF(18, 18)); p.drawLine(QPointF(18, 6), QPointF(6, 18)); };
  d[kUndo] = [](QPainter& p) {
    p.setPen(Pen(kBlue, 2.2));
    // Without this, drawPath would fill the area between the curve and the straight line joining
    // its ends with whatever brush is set.
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(7, 10);
    path.cubicTo(12, 5, 21, 7, 19, 15);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(10, 5), QPointF(9, 13)}));
  };
  // Shared by both zoom pictures: the level stroke makes the minus, and plus adds the upright one.
  // The two entries capture it by value because they are called after Pictures has returned, when
  // a reference to this local would no longer be valid.
  auto magnifier = [](QPainter& p, bool plus) {
    p.setPen(Pen(kInk, 2));
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(10, 10), 6, 6);
    p.setPen(Pen(kInk, 3));
    p.drawLine(QPointF(15, 15), QPointF(20, 20));
    p.setPen(Pen(kBlue, 1.8));
    p.drawLine(QPointF(7, 10), QPointF(13, 10));
    if (plus) p.drawLine(QPointF(10, 7), QPointF(10, 13));
  };
  d[kZoomIn] = [magnifier](QPainter& p) { magnifier(p, true); };
  d[kZoomOut] = [magnifier](QPainter& p) { magnifier(p, false); };
  // The bar covers x 5 to 8 and the triangle 8 to 19, so they touch without a gap. The picture for
  // kEnd mirrors this with 5 to 16 and 16 to 19.
  d[kBeginning] = [](QPainter& p) { Bar(p, 5, kInk); Triangle(p, false, 8, kInk); };
  d[kPlay] = [](QPainter& p) { Triangle(p, true, 7, kGreen); };
  d[kPause] = [](QPainter& p) { Bar(p, 7, kBlue); Bar(p, 14, kBlue); };
  d[kEnd] = [](QPainter& p) { Triangle(p, true, 5, kInk); Bar(p, 16, kInk); };
  d[kLineColour] = [](QPainter& p) { p.setPen(Pen(kInk, 2)); p.drawLine(QPointF(4, 15), QPointF(19, 4)); };
  d[kFillColour] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kGrey);
    p.drawPolygon(QPolygonF({QPointF(5, 9), QPointF(12, 3), QPointF(19, 10), QPointF(12, 16)}));
  };
  d[kTextColour] = [](QPainter& p) {
    p.setPen(Pen(kInk, 2.2));
    p.drawLine(QPointF(6, 16), QPointF(12, 3));
    p.drawLine(QPointF(12, 3), QPointF(18, 16));
    p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
  };
  // Bars 1, 2, 3 and 4 pixels high with 3 empty rows between them. With no pen and whole
  // coordinates they fill complete pixels, so antialiasing does not blur even the thinnest.
  d[kLineWidth] = [](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(4, 4, 16, 1));
    p.drawRect(QRectF(4, 8, 16, 2));
    p.drawRect(QRectF(4, 13, 16, 3));
    p.drawRect(QRectF(4, 19, 16, 4));
  };
  d[kDub] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.4));
    p.setBrush(kGrey);
    p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 180 and going on for 180 draws the lower half, whose lowest point (12,18) is where the
    // stand begins.
    p.drawArc(QRectF(6, 6, 12, 12), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12, 18), QPointF(12, 21));
    p.drawLine(QPointF(8, 21), QPointF(16, 21));
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(19, 5), 2.5, 2.5);
  };
  d[kProperties] = [](QPainter& p) {
    Page(p);
    p.setPen(Pen(kBlue, 1.4));
    for (int y : {9, 12, 15}) p.drawLine(QPointF(8, y), QPointF(16, y));
  };
  // Object tools
  d[kSelectTool] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(6, 19), QPointF(10, 15), QPointF(13, 21), QPointF(15, 20),
                             QPointF(12, 14), QPointF(17, 14)}));
  };
  d[kNote] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(QColor(255, 240, 150));
    p.drawPolygon(QPolygonF({QPointF(3, 4), QPointF(21, 4), QPointF(21, 15), QPointF(11, 15), QPointF(6, 20),
                             QPointF(7, 15), QPointF(3, 15)}));
  };
  d[kColorfulNote] = [](QPainter& p) {
    // The gradient is fixed in picture coordinates, from corner to corner of the bubble, so the
    // tail drawn afterwards with the same brush continues its colours instead of starting again.
    QLinearGradient g(3, 4, 21, 15);
    g.setColorAt(0, QColor(255, 120, 120));
    g.setColorAt(0.5, QColor(255, 230, 110));
    g.setColorAt(1, QColor(110, 200, 255));
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(3, 4, 18, 11), 4, 4);
    p.drawPolygon(QPolygonF({QPointF(8, 15), QPointF(6, 20), QPointF(12, 15)}));
  };
  d[kButton] = [](QPainter& p) {
    QLinearGradient g(0, 6, 0, 18);
    g.setColorAt(0, QColor(235, 240, 250));
    g.setColorAt(1, QColor(150, 170, 210));
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2.5, 6.5, 19, 11), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRect(QRectF(7, 11, 10, 2));
  };
  d[kLine] = [](QPainter& p) { p.setPen(Pen(kBlue, 2.2)); p.drawLine(QPointF(4, 20), QPointF(20, 4)); };
  d[kRectangle] = [](QPainter& p) { p.setPen(Pen(kBlue, 2)); p.setBrush(QColor(200, 220, 250)); p.drawRect(QRectF(4, 6, 16, 12)); };
  d[kEllipse] = [](QPainter& p) { p.setPen(Pen(kBlue, 2)); p.setBrush(QColor(200, 220, 250)); p.drawEllipse(QRectF(3, 6, 18, 12)); };
  d[kText] = [](QPainter& p) {
    p.setPen(Pen(kInk, 2.4));
    p.drawLine(QPointF(5, 5), QPointF(19, 5));
    p.drawLine(QPointF(12, 5), QPointF(12, 20));
    p.drawLine(QPointF(9, 20), QPointF(15, 20));
  };
  d[kSound] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kGrey);
    p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(7, 9), QPointF(12, 4), QPointF(12, 20), QPointF(7, 15), QPointF(3, 15)}));
    p.setBrush(Qt::NoBrush);
    p.setPen(Pen(kBlue, 1.6));
    // From -60 through 0 to +60 degrees, the right-hand side of each ellipse. The arcs cross y 12
    // at x 17 and x 21.
    p.drawArc(QRectF(9, 7, 8, 10), -60 * 16, 120 * 16);
    p.drawArc(QRectF(8, 4, 13, 16), -60 * 16, 120 * 16);
  };
  d[kImages] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(QColor(180, 220, 250));
    p.drawRect(QRectF(3.5, 5.5, 17, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({QPointF(4, 18), QPointF(10, 10), QPointF(15, 16), QPointF(17, 13), QPointF(20, 18)}));
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(16, 9), 2, 2);
  };
  d[kTextField] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 7.5, 19, 9));
    p.setPen(Pen(kInk, 1.4));
    p.drawLine(QPointF(6, 9.5), QPointF(6, 14.5));
  };
  // Layer tool bar
  d[kLayerTop] = [](QPainter& p) { Stack(p, 0); };
  d[kLayerBottom] = [](QPainter& p) { Stack(p, 3); };
  d[kLayerUp] = [](QPainter& p) { Stack(p, 1); Arrow(p, QPointF(20, 18), QPointF(20, 6), kGreen); };
  d[kLayerDown] = [](QPainter& p) { Stack(p, 2); Arrow(p, QPointF(20, 6), QPointF(20, 18), kRed); };
  // The triangles are 11 wide but set 7 apart, so they overlap by 4 and form one shape 18 pixels
  // wide. Having no outline lets them merge cleanly.
  d[kStepBackward] = [](QPainter& p) { Triangle(p, false, 4, kInk); Triangle(p, false, 11, kInk); };
  d[kStepForward] = [](QPainter& p) { Triangle(p, true, 2, kInk); Triangle(p, true, 9, kInk); };
  d[kExportAvi] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kInk);
    p.drawRect(QRectF(3.5, 5.5, 17, 13));
    p.setBrush(kPaper);
    // Gives x = 5, 9, 13 and 17: four holes in each of the two rows.
    for (int x = 5; x < 20; x += 4) {
      p.drawRect(QRectF(x, 6.5, 2, 2));
      p.drawRect(QRectF(x, 15.5, 2, 2));
    }
    p.setBrush(QColor(180, 220, 250));
    p.drawRect(QRectF(6.5, 9.5, 11, 5));
  };
  d[kToggleTimelineHeight] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 9.5, 17, 10));
    Arrow(p, QPointF(12, 9), QPointF(12, 2.5), kBlue);
  };
  // Align tool bar
  d[kAlignLeft] = [](QPainter& p) { Boxes(p, {QRectF(5, 5, 14, 5), QRectF(5, 13, 9, 5)}); Guide(p, QLineF(4, 2, 4, 22)); };
  d[kAlignCentre] = [](QPainter& p) { Boxes(p, {QRectF(5, 5, 14, 5), QRectF(7.5, 13, 9, 5)}); Guide(p, QLineF(12, 2, 12, 22)); };
  d[kAlignRight] = [](QPainter& p) { Boxes(p, {QRectF(5, 5, 14, 5), QRectF(10, 13, 9, 5)}); Guide(p, QLineF(20, 2, 20, 22)); };
  d[kAlignTop] = [](QPainter& p) { Boxes(p, {QRectF(5, 5, 5, 14), QRectF(13, 5, 5, 9)}); Guide(p, QLineF(2, 4, 22, 4)); };
  d[kAlignMiddle] = [](QPainter& p) { Boxes(p, {QRectF(5, 5, 5, 14), QRectF(13, 7.5, 5, 9)}); Guide(p, QLineF(2, 12, 22, 12)); };
  d[kAlignBottom] = [](QPainter& p) { Boxes(p, {QRectF(5, 5, 5, 14), QRectF(13, 10, 5, 9)}); Guide(p, QLineF(2, 20, 22, 20)); };
  // Boxes 4 wide at 2, 10 and 18 leave equal gaps of 4 and a margin of 2 at each side.
  d[kDistributeAcross] = [](QPainter& p) { Boxes(p, {QRectF(2, 8, 4, 8), QRectF(10, 8, 4, 8), QRectF(18, 8, 4, 8)}); };
  d[kDistributeDown] = [](QPainter& p) { Boxes(p, {QRectF(8, 2, 8, 4), QRectF(8, 10, 8, 4), QRectF(8, 18, 8, 4)}); };
  // Crop and loading-screen tool bars
  d[kCropApply] = [](QPainter& p) { p.setPen(Pen(kGreen, 3)); p.drawPolyline(QPolygonF({QPointF(4, 12), QPointF(10, 18), QPointF(20, 5)})); };
  d[kCropCancel] = [](QPainter& p) { p.setPen(Pen(kRed, 3)); p.drawLine(QPointF(6, 6), QPointF(18, 18)); p.drawLine(QPointF(18, 6), QPointF(6, 18)); };
  d[kLoadingScreenDlg] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 5.5, 19, 13));
    p.setBrush(kGreen);
    p.drawRect(QRectF(5.5, 11.5, 8, 3));
    // The full-width frame goes over the green part, so it has to be unfilled or it would hide the
    // 8 of 13 pixels already painted.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5.5, 11.5, 13, 3));
  };
  d[kLeaveLoadingScreen] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 5.5, 14, 13));
    Arrow(p, QPointF(10, 12), QPointF(21, 12), kBlue);
  };
  // Window tool bar
  d[kCascade] = [](QPainter& p) {
    // Each window is 4 pixels further right and down and covers part of the one before. The blue
    // strip starts half a pixel in, at 4 for the first window, because its 1-wide outline covers 3
    // to 4.
    for (int i = 0; i < 3; ++i) {
      p.setPen(Pen(kInk, 1));
      p.setBrush(kPaper);
      p.drawRect(QRectF(3.5 + i * 4, 3.5 + i * 4, 11, 9));
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      p.drawRect(QRectF(4 + i * 4, 4 + i * 4, 10.5, 2));
    }
  };
  d[kTile] = [](QPainter& p) {
    for (int i = 0; i < 2; ++i) {
      p.setPen(Pen(kInk, 1));
      p.setBrush(kPaper);
      p.drawRect(QRectF(3.5, 3.5 + i * 9, 17, 8));
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      p.drawRect(QRectF(4, 4 + i * 9, 16.5, 2));
    }
  };
  d[kCloseAll] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 3.5, 17, 17));
    p.setPen(Pen(kRed, 2.4));
    p.drawLine(QPointF(8, 8), QPointF(16, 16));
    p.drawLine(QPointF(16, 8), QPointF(8, 16));
  };
  d[kHelp] = [](QPainter& p) {
    p.setPen(Pen(kBlue, 1.6));
    p.setBrush(QColor(220, 235, 255));
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.setPen(Pen(kBlue, 2.2));
    p.setBrush(Qt::NoBrush);
    // Starts at the bottom, (12,13), runs anticlockwise over the right side and the top, and ends
    // at the left. The short stem below starts from that same bottom point.
    p.drawArc(QRectF(8.5, 6, 7, 7), -90 * 16, 270 * 16);
    p.drawLine(QPointF(12, 13), QPointF(12, 14.5));
    p.drawPoint(QPointF(12, 17.5));
  };
  d[kOptions] = [](QPainter& p) {
    p.setPen(Pen(kInk, 1.2));
    p.setBrush(kGrey);
    p.save();
    // Moving the origin to the centre lets rotate turn about the middle of the picture. The turns
    // add up: eight steps of 45 degrees put the teeth evenly all the way round.
    p.translate(12, 12);
    for (int i = 0; i < 8; ++i) {
      p.drawRect(QRectF(-1.8, -10, 3.6, 5));
      p.rotate(45);
    }
    // Painted after the teeth, which reach in to 5 from the centre, so this disc of radius 6.5
    // hides their inner ends.
    p.drawEllipse(QPointF(0, 0), 6.5, 6.5);
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(0, 0), 2.5, 2.5);
    p.restore();
  };
  return d;
}

// Returns one finished 24 x 24 picture. An id with no entry gives an empty, transparent picture
// and a message on stderr, so the other buttons keep their places in the strip; it does not change
// the program's exit code.
QImage Picture(const std::map<int, Draw>& pictures, int id) {
  QImage image(24, 24, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it has to be cleared before anything is painted.
  image.fill(Qt::transparent);
  auto it = pictures.find(id);
  if (it != pictures.end()) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    it->second(p);
  } else {
    std::fprintf(stderr, "make_toolbar_images: no picture for %d\n", id);
  }
  return image;
}

// Writes an uncompressed true-colour TGA. The image must be in a 32-bit ARGB format, because its
// rows are read directly as QRgb values. Width and height are each stored in two bytes, low byte
// first: a strip of 20 pictures is 480 wide and gives 224 and 1.
bool WriteTga(const QImage& image, const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const int w = image.width(), h = image.height();
  unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(w & 0xFF),
                              static_cast<unsigned char>(w >> 8), static_cast<unsigned char>(h & 0xFF),
                              static_cast<unsigned char>(h >> 8), 32, 8};  // bottom-up rows, 8 alpha bits
  f.write(reinterpret_cast<const char*>(header), 18);
  // The last row goes first, to match the bottom-up order that the header declares.
  for (int y = h - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      // TGA stores blue, green, red, alpha. Taking the bytes out one by one keeps that order
      // whatever the machine's byte order.
      const char px[4] = {static_cast<char>(qBlue(row[x])), static_cast<char>(qGreen(row[x])),
                          static_cast<char>(qRed(row[x])), static_cast<char>(qAlpha(row[x]))};
      f.write(px, 4);
    }
  }
  return f.error() == QFile::NoError;
}

// The suffix picks the format, and the test is case-sensitive. Any other name gets PNG data,
// whatever its extension.
bool Write(const QImage& image, const QString& path) {
  return path.endsWith(QLatin1String(".tga")) ? WriteTga(image, path) : image.save(path, "PNG");
}

QImage Icon(int frame) {  // the program's icon; frames 1-3 animate the tray while recording
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(QColor(40, 90, 170));
  p.drawRoundedRect(QRectF(2, 6, 28, 20), 4, 4);
  p.setBrush(kPaper);
  p.drawRect(QRectF(5, 9, 22, 14));
  p.setPen(Qt::NoPen);
  // Frame 0 is a green dot of radius 5. Frames 1, 2 and 3 are red, orange and red with radii 4, 5
  // and 6, so the dot grows as its colour alternates.
  p.setBrush(frame == 0 ? kGreen : (frame % 2 ? kRed : kOrange));
  p.drawEllipse(QPointF(16, 16), frame == 0 ? 5.0 : 3.0 + frame, frame == 0 ? 5.0 : 3.0 + frame);
  return image;
}

// The control-bar previews the editing view draws below (or above) the
// page, by bar kind 1-3 (resources 334, 335, 406), in the look the bar
// movies share (control_bar_look.h): the left piece, a 10-pixel column at
// x = left that stretches over the middle, and the right piece.
QImage ControlBar(int kind) {
  // Kinds count from 1 and the table from 0, so kind must not be 0.
  const controlbar::Look& look = controlbar::kLooks[kind - 1];
  auto colour = [](const controlbar::Rgb& c) { return QColor(c.r, c.g, c.b); };
  const int l = look.left, r = look.right;
  // The three pieces lie side by side in one image: the left piece, then the 10-pixel column, then
  // the right piece, which starts at left + 10. There is no alpha channel; the face colour fills
  // the whole background.
  QImage image(l + 10 + r, controlbar::kHeight, QImage::Format_RGB32);
  image.fill(colour(look.face));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour(look.mark));
  // Play, pause and stop, then the start of the progress groove.
  const auto& play = controlbar::kPlay;
  p.drawPolygon(QPolygonF({QPointF(play[0][0], play[0][1]), QPointF(play[1][0], play[1][1]),
                           QPointF(play[2][0], play[2][1])}));
  for (const auto& bar : controlbar::kPauseBars) p.drawRect(QRectF(bar[0], bar[1], bar[2], bar[3]));
  const auto& stop = controlbar::kStop;
  p.drawRect(QRectF(stop[0], stop[1], stop[2], stop[3]));
  // The groove is a plain rectangle on whole pixels and needs no smoothing. Antialiasing is
  // switched on again for the wedge's sloping side.
  p.setRenderHint(QPainter::Antialiasing, false);
  const int groove_top = controlbar::kGrooveTop, groove_h = controlbar::kGrooveHeight;
  // Runs on through the whole 10-pixel column up to the right piece. As that column is stretched,
  // it should hold nothing that changes from left to right.
  p.fillRect(QRect(controlbar::kGrooveLeft, groove_top, l + 10 - controlbar::kGrooveLeft, groove_h),
             colour(look.groove));
  // The right piece: the end of the groove and a loudness wedge.
  const int x = l + 10;
  // Begins exactly where the first part of the groove ended, so the two join without a seam.
  p.fillRect(QRect(x, groove_top, controlbar::kGrooveIntoRight, groove_h), colour(look.groove));
  p.setRenderHint(QPainter::Antialiasing);
  // The x values are measured back from the image's right edge, x + r. The upright side stands at
  // kWedgeTo and the slope falls to the bottom at kWedgeFrom. fillRect did not touch the brush, so
  // this is still in the mark colour.
  p.drawPolygon(QPolygonF({QPointF(x + r - controlbar::kWedgeFrom, controlbar::kWedgeBottom),
                           QPointF(x + r - controlbar::kWedgeTo, controlbar::kWedgeBottom),
                           QPointF(x + r - controlbar::kWedgeTo, controlbar::kWedgeTop)}));
  return image;
}

}  // namespace

// Exit codes: 2 for wrong arguments, 1 if at least one file could not be written, 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_toolbar_images <program folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/ui");
  // Creates missing parent folders too and is content if the folder is already there. Its result
  // is not looked at; if the folder cannot be made, the writes below fail and are counted.
  QDir().mkpath(folder);
  const std::map<int, Draw> pictures = Pictures();
  bool ok = true;
  for (const ToolbarDef& bar : Toolbars()) {
    std::vector<int> ids;
    // Zero entries in the button list get no picture and no space. A bar with a button, a zero and
    // another button gives a strip 48 wide, with the second picture at x = 24.
    for (int id : bar.buttons)
      if (id) ids.push_back(id);
    QImage strip(24 * static_cast<int>(ids.size()), 24, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (size_t i = 0; i < ids.size(); ++i) p.drawImage(static_cast<int>(i) * 24, 0, Picture(pictures, ids[i]));
    // Ends painting before the strip is read and written out.
    p.end();
    // With &= the right-hand side runs even when ok is already false, so one failed file does not
    // stop the others from being written.
    ok &= Write(strip, folder + QLatin1Char('/') + QString::fromLatin1(bar.image_file));
  }
  ok &= Icon(0).save(folder + QStringLiteral("/icon128.png"), "PNG");
  // Indexed by kind - 1: kind 1 is saved as controlbar334.png, 2 as controlbar335.png and 3 as
  // controlbar406.png.
  const int bar_ids[3] = {334, 335, 406};
  for (int kind = 1; kind <= 3; ++kind)
    ok &= ControlBar(kind).save(folder + QStringLiteral("/controlbar%1.png").arg(bar_ids[kind - 1]), "PNG");
  // Frames 1 to 3 become icon305.png to icon307.png.
  for (int i = 1; i <= 3; ++i) ok &= Icon(i).save(folder + QStringLiteral("/icon%1.png").arg(304 + i), "PNG");
  return ok ? 0 : 1;
}
