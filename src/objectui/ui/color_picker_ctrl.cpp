/*
 * Paints five kinds of colour control and turns the mouse and the arrow keys into a new colour.
 * The state is held twice, as a COLORREF in colour_ and as hue, luminance and saturation in h_, l_
 * and s_: SetColor derives the second from the first, while dragging in the field or bar and the
 * arrow keys go the other way. The hexagon cells and the field picture are built when first needed
 * and kept until something drops them. Mouse input passes through TrackPoint, which, like the key
 * handler, ends by asking for a repaint and emitting changed().
 */
#include "objectui/ui/color_picker_ctrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

#include "objectui/ui/colorref.h"

using namespace colours;

// With WA_OpaquePaintEvent Qt does not erase the background, so each Paint method has to cover the
// whole widget itself.
ColorPickerCtrl::ColorPickerCtrl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

// The cached cells and picture belong to the old kind and are dropped; the next paint or Cells()
// call builds what the new kind needs. A preview takes no keyboard focus, as it has nothing to
// step.
void ColorPickerCtrl::SetKind(ColorPickerKind kind) {
  kind_ = kind;
  setFocusPolicy(kind == ColorPickerKind::kPreview ? Qt::NoFocus : Qt::StrongFocus);
  cells_.clear();
  field_ = QImage();
  update();
}

// Emits no changed(), so a handler of that signal can set the colour of other controls without
// starting a loop.
void ColorPickerCtrl::SetColor(uint32_t colorref) {
  colour_ = colorref;
  const Hls hls = rgb_to_hls(colorref);
  h_ = hls.h;
  l_ = hls.l;
  s_ = hls.s;
  update();
}

void ColorPickerCtrl::SetSecondColor(uint32_t colorref) {
  second_colour_ = colorref;
  update();
}

// Leaves colour_ as it was, so GetColor() still gives the earlier colour until SetColor, the mouse
// or a key sets it. With redraw false not even a later repaint is requested.
void ColorPickerCtrl::SetHLS(double h, double l, double s, bool redraw) {
  if (h != -1) h_ = h;
  if (l != -1) l_ = l;
  if (s != -1) s_ = s;
  if (redraw) repaint();
}

// The limit comes from the width at the time of the call: in a control 40 wide, a request for 35
// gives 30. Size the control first.
void ColorPickerCtrl::SetLuminanceBarWidth(int width) { bar_width_ = std::min(width, this->width() * 3 / 4); }

// Kinds without cells get an empty vector. The reference points at the cache itself, so SetKind
// empties what the caller holds.
const std::vector<HexCell>& ColorPickerCtrl::Cells() {
  if (cells_.empty()) {
    if (kind_ == ColorPickerKind::kHoneycomb) cells_ = BuildHoneycomb(width(), height());
    if (kind_ == ColorPickerKind::kGreyRow) cells_ = BuildGreyRow(width(), height());
  }
  return cells_;
}

int ColorPickerCtrl::SelectedCell() {
  const std::vector<HexCell>& cells = Cells();
  // Searching from the end makes the last of several equal cells win: if cells 3 and 9 share the
  // colour, 9 is returned.
  for (int i = static_cast<int>(cells.size()) - 1; i >= 0; --i)
    if (cells[size_t(i)].colour == colour_) return i;
  return -1;
}

// --- drawing

void ColorPickerCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  switch (kind_) {
    case ColorPickerKind::kPreview: PaintPreview(p); break;
    case ColorPickerKind::kLuminanceBar: PaintLuminanceBar(p); break;
    case ColorPickerKind::kField: PaintField(p); break;
    case ColorPickerKind::kHoneycomb:
    case ColorPickerKind::kGreyRow: PaintCells(p); break;
  }
}

void ColorPickerCtrl::PaintPreview(QPainter& p) {
  // The lower half takes the odd row: a height of 25 gives 12 rows above and 13 below.
  const int half = height() / 2;
  p.fillRect(0, 0, width(), half, ColorrefToQColor(colour_));
  p.fillRect(0, half, width(), height() - half, ColorrefToQColor(second_colour_));
  p.setPen(palette().color(QPalette::Shadow));
  p.drawRect(0, 0, width() - 1, height() - 1);
}

void ColorPickerCtrl::PaintLuminanceBar(QPainter& p) {
  p.fillRect(rect(), palette().color(QPalette::Button));
  const LuminanceBar bar{height()};
  // One line per pixel row, with hue and saturation fixed, so the bar shows the luminance that a
  // click on that row would set.
  for (int y = bar.top(); y <= bar.bottom(); ++y) {
    p.setPen(ColorrefToQColor(hls_to_rgb_unit(h_, bar.LuminanceAt(y), s_)));
    if (bar_width_ > 0) p.drawLine(0, y, bar_width_ - 1, y);
  }
  // A triangle pointing left at the marker, in a 9 x 9 square around it.
  const int x = bar_width_ + 6, y = bar.MarkerY(l_);
  // With a bar width of 20, x is 26: the tip lies at 22, two pixels clear of the bar, and the base
  // at 30.
  const QPolygon triangle({QPoint(x - 4, y), QPoint(x + 4, y - 4), QPoint(x + 4, y + 4)});
  p.setPen(palette().color(QPalette::ButtonText));
  p.setBrush(hasFocus() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Dark));
  p.drawPolygon(triangle);
}

QPoint ColorPickerCtrl::FieldMarker() const {
  const Point m = ColourField{width(), height()}.Marker(h_, s_);
  return {m.x, m.y};
}

void ColorPickerCtrl::PaintField(QPainter& p) {
  const int w = width(), h = height();
  // The picture depends on the size alone, since it is drawn at luminance 0.5 whatever l_ is. A
  // null image has size 0 x 0 and so is rebuilt here too.
  if (field_.size() != size()) {
    field_ = QImage(size(), QImage::Format_RGB32);
    const ColourField field{w, h};
    // Rows are filled from the bottom, where saturation is 0. The top row gets (h - 1) / h, so at
    // a height of 200 it reaches 0.995 and not 1.
    for (int i = 0; i < h; ++i) {
      const int y = h - 1 - i;
      const double s = double(i) / h;
      auto* row = reinterpret_cast<QRgb*>(field_.scanLine(y));
      for (int x = 0; x < w; ++x) {
        const uint32_t c = hls_to_rgb_unit(field.HueAt(x), 0.5, s);
        row[x] = qRgb(Red(c), Green(c), Blue(c));
      }
    }
  }
  p.drawImage(0, 0, field_);
  // The marker: four bars round the point, the middles of a 19 x 19 square.
  const QPoint m = FieldMarker();
  const QColor ink = hasFocus() ? Qt::black : Qt::white;
  // The bars cover offsets 5 to 9 from the point on each side, which leaves the colour at the
  // point itself visible.
  p.fillRect(m.x() - 1, m.y() - 9, 3, 5, ink);
  p.fillRect(m.x() - 1, m.y() + 5, 3, 5, ink);
  p.fillRect(m.x() - 9, m.y() - 1, 5, 3, ink);
  p.fillRect(m.x() + 5, m.y() - 1, 5, 3, ink);
  p.setPen(palette().color(QPalette::Shadow));
  p.drawLine(0, 0, w - 1, 0);
  p.drawLine(0, 0, 0, h - 1);
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(w - 1, 0, w - 1, h - 1);
  p.drawLine(0, h - 1, w - 1, h - 1);
}

namespace {

QPolygon HexPolygon(int x, int y, int size) {
  QPolygon poly;
  for (const Point& pt : HexCell::Points(x, y, size)) poly << QPoint(pt.x, pt.y);
  return poly;
}

}  // namespace

void ColorPickerCtrl::PaintCells(QPainter& p) {
  p.fillRect(rect(), palette().color(QPalette::Button));
  for (const HexCell& c : Cells()) {
    const QColor colour = ColorrefToQColor(c.colour);
    p.setPen(colour);
    p.setBrush(colour);
    p.drawPolygon(HexPolygon(c.x, c.y, c.size));
  }
  // The outline is drawn after all the cells, otherwise the neighbours would paint over the part
  // that reaches beyond the selected one.
  const int selected = SelectedCell();
  if (selected < 0) return;
  const HexCell& c = cells_[size_t(selected)];
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 2));
  p.drawPolygon(HexPolygon(c.x, c.y - 1, c.size + 2));
  p.setPen(QPen(Qt::black, 1));
  p.drawPolygon(HexPolygon(c.x, c.y, c.size + 2));
  p.drawPolygon(HexPolygon(c.x, c.y, c.size - 1));
}

// --- mouse and keys

void ColorPickerCtrl::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  tracking_ = true;
  setFocus(Qt::MouseFocusReason);
  TrackPoint(e->position().toPoint(), e->modifiers());
}

void ColorPickerCtrl::mouseMoveEvent(QMouseEvent* e) {
  // While the button is down Qt keeps sending moves from outside the widget; TrackPoint clamps
  // them to the edge.
  if (tracking_) TrackPoint(e->position().toPoint(), e->modifiers());
}

void ColorPickerCtrl::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) tracking_ = false;
}

void ColorPickerCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
  // Relies on the order of the enum: the field, the honeycomb and the grey row report double
  // clicks, the preview and the bar do not.
  if (e->button() == Qt::LeftButton && kind_ >= ColorPickerKind::kField) emit doubleClicked();
}

void ColorPickerCtrl::TrackPoint(QPoint p, Qt::KeyboardModifiers modifiers) {
  // std::clamp needs its upper bound to be no less than its lower one, which a control without
  // area would break.
  if (width() <= 0 || height() <= 0) return;
  int x = std::clamp(p.x(), 0, width() - 1), y = std::clamp(p.y(), 0, height() - 1);
  switch (kind_) {
    case ColorPickerKind::kPreview: return;
    case ColorPickerKind::kLuminanceBar:
      l_ = LuminanceBar{height()}.LuminanceAt(y);
      colour_ = hls_to_rgb_unit(h_, l_, s_);
      break;
    case ColorPickerKind::kField: {
      // Ctrl holds the hue and Shift the saturation by putting the marker's coordinate in place of
      // the mouse's. The marker has to be read before h_ and s_ change.
      const QPoint m = FieldMarker();
      if (modifiers & Qt::ControlModifier) x = m.x();
      if (modifiers & Qt::ShiftModifier) y = m.y();
      const ColourField field{width(), height()};
      h_ = field.HueAt(x);
      s_ = field.SaturationAt(y);
      // Uses the control's own luminance, so the result can be darker or lighter than the picture,
      // which is drawn at 0.5.
      colour_ = hls_to_rgb_unit(h_, l_, s_);
      break;
    }
    case ColorPickerKind::kHoneycomb:
    case ColorPickerKind::kGreyRow: {
      const int cell = FindCell(Cells(), x, y);
      if (cell < 0) return;  // between the hexagons: nothing at all
      SetColor(cells_[size_t(cell)].colour);
      break;
    }
  }
  update();
  emit changed();
}

void ColorPickerCtrl::keyPressEvent(QKeyEvent* e) {
  // The step is made on copies so that a key press that changes nothing can be told apart below
  // and emits no signal.
  double h = h_, l = l_, s = s_;
  const int key = e->key();
  if (kind_ == ColorPickerKind::kLuminanceBar && (key == Qt::Key_Up || key == Qt::Key_Down)) {
    l = StepUnit(l, key == Qt::Key_Up ? 1 : -1);
  } else if (kind_ == ColorPickerKind::kField &&
             (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)) {
    if (key == Qt::Key_Left || key == Qt::Key_Right) h = StepUnit(h, key == Qt::Key_Right ? 1 : -1);
    if (key == Qt::Key_Up || key == Qt::Key_Down) s = StepUnit(s, key == Qt::Key_Up ? 1 : -1);
  } else {
    // Other keys go to the base class, which ignores them, so they travel on to the parent dialog.
    return QWidget::keyPressEvent(e);
  }
  if (h == h_ && l == l_ && s == s_) return;
  h_ = h;
  l_ = l;
  s_ = s;
  colour_ = hls_to_rgb_unit(h_, l_, s_);
  update();
  emit changed();
}

// The marker and the triangle are drawn differently with focus, so both focus events need a
// repaint.
void ColorPickerCtrl::focusInEvent(QFocusEvent*) { update(); }
void ColorPickerCtrl::focusOutEvent(QFocusEvent*) { update(); }

void ColorPickerCtrl::resizeEvent(QResizeEvent*) {
  field_ = QImage();
  update();
}
