#pragma once
// The note button of the tool bar: a click sends its command; held down for
// 250 ms it opens its menu (note, colourful note) instead, and the release
// then sends nothing by itself.
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include "objectui/colour_drop_down.h"

class QMenu;

class CSwitchButton : public QToolButton {
 public:
  CSwitchButton(QAction* command, const QString& text, QWidget* parent = nullptr);
  // The menu the hold opens; the button does not own it.
  void SetDropDown(QMenu* menu) { menu_ = menu; }
  QMenu* DropDown() const { return menu_; }
  bool HoldArmed() const { return hold_.armed; }
  bool OpenedByHold() const { return hold_.opened_by_hold; }
  // The hold timer runs (it fires once after every press).
  bool HoldPending() const { return hold_timer_.isActive(); }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void OnHoldTimer();
  QPointer<QMenu> menu_;
  QTimer hold_timer_;
  colours::SwitchHold hold_;
};
