/*
 * Offers line widths in a drop-down panel that is built anew each time the menu is about to show.
 * A release over a row stores its width in the button, closes the menu and triggers the command.
 * Rows and widths are parallel lists, so a row's index leads to its width. Closing the menu gives
 * up the panel, so the click handler works from a local copy of the button pointer.
 */
#include "objectui/ui/bcg_line_type_menu_button.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

#include "objectui/colour_drop_down.h"
#include "platform/qrect_convert.h"

namespace {

QColor Blend(const QColor& first, const QColor& second, int p) {
  return QColor((p * first.red() + (100 - p) * second.red()) / 100,
                (p * first.green() + (100 - p) * second.green()) / 100,
                (p * first.blue() + (100 - p) * second.blue()) / 100);
}

}  // namespace

CLinePopupBar::CLinePopupBar(CBCGLineTypeMenuButton* button, QWidget* parent) : QWidget(parent), button_(button) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(colours::kLineBarSize.width, colours::kLineBarSize.height);
  cells_ = colours::ArrangeLineCells(colours::kLineBarSize.width);
  // Row i stands for width i + 1. paintEvent reads widths_ with the index of cells_, so the two
  // lists must stay equally long.
  for (int w = 1; w <= colours::kLineCellCount; ++w) widths_.push_back(w);
}

int CLinePopupBar::CellAt(QPoint p) const {
  for (size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i].contains(p.x(), p.y())) return static_cast<int>(i);
  return -1;
}

void CLinePopupBar::OnCellClicked(int cell) {
  CBCGLineTypeMenuButton* button = button_;
  if (!button) return;
  // Cell 2 stores width 3. The width is set before trigger(), so a directly connected handler
  // already reads the new one.
  button->width_ = cell >= 0 && cell < static_cast<int>(widths_.size()) ? widths_[size_t(cell)] : 0;
  button->popup()->close();
  button->command_->trigger();
}

void CLinePopupBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Blend(palette().color(QPalette::Button), Qt::white, 50));
  const QColor window = palette().color(QPalette::Base);
  for (size_t i = 0; i < cells_.size(); ++i) {
    const QRect r = platform::to_qrect(cells_[i]);
    p.fillRect(r, window);
    if (static_cast<int>(i) == highlighted_ || static_cast<int>(i) == pressed_) {
      p.fillRect(r, Blend(window, Qt::black, 95));
      p.setPen(palette().color(QPalette::Dark));
      p.setBrush(Qt::NoBrush);
      p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    const int width = widths_[i];
    if (width <= 0) continue;
    const int middle = cells_[i].top + cells_[i].height() / 2;
    // The round caps reach half the pen width past each end, 3 pixels for width 6, and so stay
    // within the 6 pixel margins.
    p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(cells_[i].left + 6, middle, cells_[i].right - 6, middle);
  }
}

void CLinePopupBar::mouseMoveEvent(QMouseEvent* e) {
  const int cell = CellAt(e->position().toPoint());
  if (cell != highlighted_) {
    highlighted_ = cell;
    update();
  }
}

void CLinePopupBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Only marks the row for drawing; the row under the release is the one picked.
  pressed_ = CellAt(e->position().toPoint());
  update();
}

void CLinePopupBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = -1;
  const int cell = CellAt(e->position().toPoint());
  if (cell >= 0)
    OnCellClicked(cell);
  else
    update();
}

void CLinePopupBar::leaveEvent(QEvent*) {
  highlighted_ = -1;
  update();
}

CLinePopup::CLinePopup(CBCGLineTypeMenuButton* button) : QMenu(button), button_(button) {
  connect(this, &QMenu::aboutToShow, this, [this] {
    // Deleting the action also deletes the panel it owns, so an earlier panel cannot pile up in
    // the menu.
    if (holder_) delete holder_;
    bar_ = button_->MakePopup();
    holder_ = new QWidgetAction(this);
    holder_->setDefaultWidget(bar_);
    addAction(holder_);
  });
  connect(this, &QMenu::aboutToHide, this, [this] {
    // Deferred, because a click inside this very panel may be what is closing the menu.
    if (holder_) holder_->deleteLater();
    holder_ = nullptr;
    bar_ = nullptr;
  });
}

CBCGLineTypeMenuButton::CBCGLineTypeMenuButton(QAction* command, const QString& text, QWidget* parent)
    : QToolButton(parent), command_(command), text_(text) {
  setDefaultAction(command);
  setObjectName(QString::number(command->data().toInt()));
  popup_ = new CLinePopup(this);
  setMenu(popup_);
  setPopupMode(QToolButton::MenuButtonPopup);
}

CLinePopupBar* CBCGLineTypeMenuButton::MakePopup() { return new CLinePopupBar(this); }

void CBCGLineTypeMenuButton::ShowDropDown() { popup_->popup(mapToGlobal(QPoint(0, height()))); }
