/*
 * Shows translated messages in a status bar and keeps a tab strip over its right end. An empty
 * permanent widget reserves the room there, while the strip is a free child that resizeEvent lays
 * over it. Status tips sent to the window are caught by an event filter and go through
 * SetPaneText, so they are translated like any other text.
 */
#include "mainframe/my_status_bar.h"

#include <QEvent>
#include <QStatusTipEvent>

#include "app/translation.h"
#include "mainframe/tab_strip_layout.h"

CMyStatusBar::CMyStatusBar(QWidget* window) : QStatusBar(window) {
  setObjectName(QStringLiteral("59393"));
  setMinimumHeight(24);
  tab_pane_ = new QWidget(this);
  tab_pane_->setObjectName(QStringLiteral("129"));
  addPermanentWidget(tab_pane_);
  tabs_ = new CMdiTabWnd(this);
  tabs_->setGeometry(0, 0, 240, 32);
  if (window) window->installEventFilter(this);
}

CMdiTabWnd::Tab* CMyStatusBar::AddTab(const QString& title, std::function<void()> action) {
  return tabs_ ? tabs_->AddTab(title, std::move(action)) : nullptr;
}

void CMyStatusBar::RemoveTab(CMdiTabWnd::Tab* tab) {
  if (tabs_) tabs_->RemoveTab(tab);
}

void CMyStatusBar::ActivateTab(CMdiTabWnd::Tab* tab) {
  if (tabs_) tabs_->ActivateTab(tab);
}

void CMyStatusBar::SetPaneText(const QString& text, bool user_text) {
  const std::string utf8 = text.toStdString();
  showMessage(QString::fromStdString(user_text ? TranslateKnownText(utf8) : TranslateText(utf8)));
}

void CMyStatusBar::resizeEvent(QResizeEvent* e) {
  QStatusBar::resizeEvent(e);
  const int cx = width(), cy = height();
  const int w = StatusBarTabWidth(cx);
  // If StatusBarTabWidth gives 200 for a bar 800 wide, the pane is fixed at 174 and the strip
  // covers x 600 to 774, which leaves the last 26 pixels uncovered.
  tab_pane_->setFixedWidth(std::max(0, w - 26));
  if (tabs_) {
    tabs_->setGeometry(cx - w, 2, std::max(0, w - 26), std::max(0, cy - 2));
    tabs_->raise();
  }
}

bool CMyStatusBar::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::StatusTip && watched == parent()) {
    const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
    if (tip.isEmpty()) clearMessage();
    else SetPaneText(tip);
    // True ends the event here, so the window does not handle the same tip again.
    return true;
  }
  return QStatusBar::eventFilter(watched, e);
}
