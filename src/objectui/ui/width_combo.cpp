/*
 * Draws a line-width picker whose entries are pictures of the lines. The popup rows, painted by
 * the delegate, and the closed box, painted in paintEvent, share DrawWidthRow, so both look alike.
 * The constructor stores the width as user data for painting, while SetWidth relies on row order:
 * the index is the width minus one.
 */
#include "objectui/ui/width_combo.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "items/dialog_values.h"

namespace {

void DrawWidthRow(QPainter& p, const QRect& r, int width, bool selected, const QPalette& pal) {
  p.fillRect(r, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
  QPen pen(selected ? Qt::white : Qt::black);
  pen.setWidth(width);
  // Flat caps end the line at the 2-pixel margin; a square cap at width 6 would reach 3 pixels
  // further.
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
  const int y = r.top() + r.height() / 2;
  p.drawLine(r.left() + 2, y, r.right() - 2, y);
}

class WidthRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), 16};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    DrawWidthRow(*p, option.rect, index.data(Qt::UserRole).toInt(), option.state & QStyle::State_Selected,
                 option.palette);
  }
};

}  // namespace

CWidthCombo::CWidthCombo(int id, QWidget* parent) : QComboBox(parent) {
  setObjectName(QString::number(id));
  setItemDelegate(new WidthRowDelegate(this));
  for (int w = 1; w <= 6; ++w) addItem(QString::number(w), w);
  setMinimumWidth(80);
}

void CWidthCombo::SetWidth(int32_t width) { setCurrentIndex(clamp_line_width(width) - 1); }

void CWidthCombo::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText.clear();
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  // With no current row the data converts to 0, which Qt draws as a one-pixel line.
  DrawWidthRow(p, field, currentData(Qt::UserRole).toInt(), hasFocus(), palette());
}
