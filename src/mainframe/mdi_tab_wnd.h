#pragma once
// The strip of tabs in the status bar that names the open project windows:
// a click on a tab runs its action (activating its window), two arrow
// buttons at the right end scroll a row too long for the strip (held down,
// every 100 ms), and a right click on the selected tab opens the tab menu.
// The arithmetic lives in TabStripLayout.
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "mainframe/tab_strip_layout.h"

class QMenu;
class QTimer;

class CMdiTabWnd : public QWidget {
 public:
  struct Tab {
    QString label;
    int width = 0;
    std::function<void()> action;
    QRect drawn;  // where it was last painted; hits are tested there
  };

  explicit CMdiTabWnd(QWidget* parent);
  ~CMdiTabWnd() override;

  // Appends a tab, selected, as wide as its label in the strip's font + 16.
  Tab* AddTab(const QString& label, std::function<void()> action);
  // Nothing for a tab not in the strip.
  void RemoveTab(Tab* tab);
  void ActivateTab(Tab* tab);
  // A project saved under another name keeps its tab.
  void SetTabLabel(Tab* tab, const QString& label);
  Tab* SelectedTab() const { return selected_; }
  int TabCount() const { return static_cast<int>(tabs_.size()); }
  Tab* TabAt(int index) const;
  const TabStripLayout& Layout() const { return layout_; }
  // The buttons' actions.
  void ScrollLeft();
  void ScrollRight();
  // Where the left (0) and right (1) scroll buttons are painted.
  QRect ButtonRect(int which) const;
  // The tab menu (Close, Save, Close all) for a right click; made by the
  // frame, which routes its commands.
  void SetMenuFactory(std::function<QMenu*(QWidget* parent)> factory) { menu_factory_ = std::move(factory); }

  // Its colours, from the palette as the system colours they stand for.
  QColor BackgroundColour() const;
  QColor SelectedColour() const;
  QColor LineColour() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  struct ScrollButton {
    char direction;   // 'l' or 'r'
    bool pressed = false;
    bool hot = false;
    QRect drawn;
  };
  void Relayout();
  bool Disabled(const ScrollButton& b) const;
  void RunButton(ScrollButton& b);
  void OnRepeat();
  void PaintButton(class QPainter& p, const ScrollButton& b, int x, int y);

  std::vector<std::unique_ptr<Tab>> tabs_;
  Tab* selected_ = nullptr;
  TabStripLayout layout_;
  QFont font_;
  ScrollButton left_{'l', false, false, {}}, right_{'r', false, false, {}};
  QTimer* repeat_ = nullptr;
  std::function<QMenu*(QWidget*)> menu_factory_;
};
