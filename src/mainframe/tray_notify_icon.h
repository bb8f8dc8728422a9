#pragma once
// The icon in the desktop's notification area: its menu (resource 143), an
// animation of three pictures while a recording runs, and balloon messages.
// Activations are posted to the owner as message 1944 (icon id, mouse
// message) and answered by OnTrayNotification. Where the desktop has no
// notification area the icon is simply not added.
#include <QIcon>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/message_service.h"

class QMenu;
class QSystemTrayIcon;
class QTimer;

class CTrayNotifyIcon : public QObject {
 public:
  // Mouse messages the notification carries in lParam.
  enum : intptr_t { kLButtonDblClk = 0x203, kRButtonUp = 0x205 };
  static constexpr int kMaxTip = 127, kMaxBalloonTitle = 63, kMaxBalloonText = 255;

  CTrayNotifyIcon();
  ~CTrayNotifyIcon() override;

  // Adds the icon; true when it is in the notification area.
  bool Create(platform::WindowHandle notify, int icon_id, const QString& tip, const QIcon& icon,
              uint32_t callback_message);
  // The same with pictures cycled every `delay_ms` while animating.
  bool CreateAnimated(platform::WindowHandle notify, int icon_id, const QString& tip,
                      const std::vector<QIcon>& icons, int delay_ms, uint32_t callback_message);
  void StartAnimation() { running_ = true; }
  void StopAnimation() { running_ = false; }
  bool IsAnimating() const { return running_; }
  int AnimationIndex() const { return index_; }
  // One animation step, as the timer makes it.
  void AnimationTick();
  bool ShowBalloon(const QString& title, const QString& text, int timeout_ms);
  // The owner's answer to message 1944: the menu on a right click, its first
  // item's command on a double click. True when handled.
  bool OnTrayNotification(uintptr_t wparam, intptr_t lparam);
  // The tray menu (built by the owner and routed through its commands).
  void SetMenu(QMenu* menu);
  QMenu* Menu() const { return menu_; }
  bool added() const { return added_; }
  QString tip() const { return tip_; }
  int icon_id() const { return icon_id_; }

 private:
  std::unique_ptr<QSystemTrayIcon> icon_;
  QTimer* timer_ = nullptr;
  std::vector<QIcon> icons_;
  QMenu* menu_ = nullptr;
  QString tip_;
  platform::WindowHandle notify_ = 0;
  int icon_id_ = 0;
  uint32_t callback_ = 0;
  int index_ = 0;
  std::atomic<bool> running_{true};
  bool added_ = false;
};
