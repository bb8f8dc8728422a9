#pragma once
// The main frame's status bar: its message pane shows every text in the
// current language, and the pane at its right end holds the tab strip of
// the project windows.
#include <QStatusBar>

#include <functional>

#include "mainframe/mdi_tab_wnd.h"

class CMyStatusBar : public QStatusBar {
 public:
  // Status tips of the window's menus and bars reach the bar translated.
  explicit CMyStatusBar(QWidget* window);

  CMdiTabWnd* TabStrip() const { return tabs_; }
  // Forwards to the strip; null / nothing while there is none.
  CMdiTabWnd::Tab* AddTab(const QString& title, std::function<void()> action);
  void RemoveTab(CMdiTabWnd::Tab* tab);
  void ActivateTab(CMdiTabWnd::Tab* tab);
  // The message pane's text, translated (a text with the user's data in it
  // is shown as it is and not learned).
  void SetPaneText(const QString& text, bool user_text = false);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  CMdiTabWnd* tabs_ = nullptr;
  QWidget* tab_pane_ = nullptr;  // indicator 129: keeps the message out of the strip's place
};
