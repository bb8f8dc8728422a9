#include "objectui/ui/switch_button.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

CSwitchButton::CSwitchButton(QAction* command, const QString& text, QWidget* parent) : QToolButton(parent) {
  setDefaultAction(command);
  setObjectName(QString::number(command->data().toInt()));
  if (!text.isEmpty()) setText(text);
  hold_timer_.setSingleShot(true);
  hold_timer_.setInterval(colours::SwitchHold::kHoldMs);
  connect(&hold_timer_, &QTimer::timeout, this, [this] { OnHoldTimer(); });
}

void CSwitchButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    hold_.Press();
    if (parentWidget()) hold_timer_.start();
  }
  QToolButton::mousePressEvent(e);
}

void CSwitchButton::OnHoldTimer() {
  if (!hold_.HoldTimer() || !menu_) return;
  // The menu takes over the mouse; the button no longer counts as pressed,
  // so the release cannot click it.
  setDown(false);
  menu_->popup(mapToGlobal(QPoint(0, height())));
}

void CSwitchButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && hold_.Release()) {
    setDown(false);
    e->accept();
    return;
  }
  QToolButton::mouseReleaseEvent(e);
}

void CSwitchButton::paintEvent(QPaintEvent* e) {
  QToolButton::paintEvent(e);
  // A small arrow in the lower right corner says the button has a menu.
  constexpr int kArrowWidth = 7, kArrowHeight = 4;
  const int left = width() - kArrowWidth - 1, top = height() - kArrowHeight - 1;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  p.drawPolygon(QPolygon({QPoint(left, top), QPoint(left + kArrowWidth - 1, top),
                          QPoint(left + (kArrowWidth - 1) / 2, top + kArrowHeight - 1)}));
}
