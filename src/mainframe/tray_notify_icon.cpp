/*
 * Shows a tray icon and turns its activations into posted messages, which the owner hands back to
 * OnTrayNotification to open the menu or run its first command. The menu may be set before or
 * after Create, since both pass it to the icon. Without a notification area no icon object is
 * made, and the methods that use it check for that.
 */
#include "mainframe/tray_notify_icon.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

CTrayNotifyIcon::CTrayNotifyIcon() = default;

CTrayNotifyIcon::~CTrayNotifyIcon() {
  if (icon_) icon_->hide();
  added_ = false;
}

bool CTrayNotifyIcon::Create(platform::WindowHandle notify, int icon_id, const QString& tip, const QIcon& icon,
                             uint32_t callback_message) {
  notify_ = notify;
  icon_id_ = icon_id;
  callback_ = callback_message;
  // The tip is cut to 127 characters, and tip() returns the shortened text.
  tip_ = tip.left(kMaxTip);
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return added_ = false;
  icon_ = std::make_unique<QSystemTrayIcon>(icon);
  icon_->setToolTip(tip_);
  if (menu_) icon_->setContextMenu(menu_);
  connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Hosts that speak StatusNotifierItem deliver a single activation where
    // others deliver a double click: both stand for the double click.
    intptr_t mouse = 0;
    switch (reason) {
      case QSystemTrayIcon::DoubleClick:
      case QSystemTrayIcon::Trigger: mouse = kLButtonDblClk; break;
      case QSystemTrayIcon::Context:
        // The desktop shows the menu set on the icon itself.
        if (menu_) return;
        mouse = kRButtonUp;
        break;
      default: return;
    }
    // Posted, not handled here, so the menu or command runs from the owner's message handling and
    // not inside the icon's signal.
    platform::post_message(notify_, callback_, static_cast<uintptr_t>(icon_id_), mouse);
  });
  icon_->show();
  added_ = icon_->isVisible();
  return added_;
}

bool CTrayNotifyIcon::CreateAnimated(platform::WindowHandle notify, int icon_id, const QString& tip,
                                     const std::vector<QIcon>& icons, int delay_ms, uint32_t callback_message) {
  if (icons.empty()) return false;
  icons_ = icons;
  index_ = 0;
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &CTrayNotifyIcon::AnimationTick);
  // The timer starts before the icon exists and also runs when Create fails; AnimationTick allows
  // for both.
  timer_->start(delay_ms);
  return Create(notify, icon_id, tip, icons_.front(), callback_message);
}

void CTrayNotifyIcon::AnimationTick() {
  // StopAnimation only clears the flag: the timer goes on, but its ticks change nothing, so a
  // restart continues from the picture last shown.
  if (!running_ || icons_.empty()) return;
  // Three pictures give the indexes 0, 1, 2, 0.
  index_ = (index_ + 1) % static_cast<int>(icons_.size());
  if (icon_) icon_->setIcon(icons_[index_]);
}

bool CTrayNotifyIcon::ShowBalloon(const QString& title, const QString& text, int timeout_ms) {
  if (!added_ || !icon_) return false;
  icon_->showMessage(title.left(kMaxBalloonTitle), text.left(kMaxBalloonText), QSystemTrayIcon::Information,
                     timeout_ms);
  return true;
}

void CTrayNotifyIcon::SetMenu(QMenu* menu) {
  menu_ = menu;
  // The first item (About) is the default, shown bold.
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) {
      menu->setDefaultAction(a);
      break;
    }
  if (icon_) icon_->setContextMenu(menu);
}

bool CTrayNotifyIcon::OnTrayNotification(uintptr_t wparam, intptr_t lparam) {
  // An id of another icon is reported as not handled, so the owner can pass the message on.
  if (static_cast<int>(wparam) != icon_id_) return false;
  if (!menu_ || menu_->actions().isEmpty()) return false;
  // Separators can't be triggered, so the first real item is looked up afresh each time, in case
  // the menu has changed.
  QAction* first = nullptr;
  for (QAction* a : menu_->actions())
    if (!a->isSeparator()) {
      first = a;
      break;
    }
  if (lparam == kRButtonUp) {
    if (first) menu_->setDefaultAction(first);
    menu_->popup(QCursor::pos());
  } else if (lparam == kLButtonDblClk) {
    if (first) first->trigger();
  }
  // Other mouse messages for this icon count as handled too, though nothing is done for them.
  return true;
}
