/*
 * Keeps a row of tabs with measured widths, lets the layout object turn those widths into a scroll
 * offset, and paints from that offset. Painting also records where each tab and arrow button
 * landed, and the mouse handlers test hits against these rectangles, so input follows what was
 * last drawn. Changes to the tabs, their labels or the strip's width must pass through a new
 * layout before the next paint. A held arrow button is served by a timer, a short click by the
 * release.
 */
#include "mainframe/mdi_tab_wnd.h"

#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "app/ui/translate_window.h"
#include "editor/blend_colors.h"

namespace {

constexpr int kRepeatMs = 100;
constexpr int kButtonSize = 16;

// Packs red into the lowest byte and blue into the third: red 1, green 2, blue 3 give 0x030201.
// FromColorref unpacks in the same order, so the two must change together.
uint32_t ToColorref(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
         static_cast<uint32_t>(c.blue()) << 16;
}
QColor FromColorref(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

CMdiTabWnd::CMdiTabWnd(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tab_strip"));
  font_ = QFont(QStringLiteral("Arial"));
  font_.setPixelSize(14);
  font_.setWeight(QFont::Normal);
  setMouseTracking(true);
  setCursor(Qt::ArrowCursor);
  repeat_ = new QTimer(this);
  repeat_->setInterval(kRepeatMs);
  connect(repeat_, &QTimer::timeout, this, &CMdiTabWnd::OnRepeat);
}

CMdiTabWnd::~CMdiTabWnd() { repeat_->stop(); }

QColor CMdiTabWnd::BackgroundColour() const {
  // The system's window colour is the base of edit fields.
  return FromColorref(BlendColors(ToColorref(palette().color(QPalette::Base)), 0, 95));
}
QColor CMdiTabWnd::SelectedColour() const { return palette().color(QPalette::Button); }
QColor CMdiTabWnd::LineColour() const { return palette().color(QPalette::Shadow); }

CMdiTabWnd::Tab* CMdiTabWnd::AddTab(const QString& label, std::function<void()> action) {
  auto tab = std::make_unique<Tab>();
  tab->label = label;
  // Measured with the font that paintEvent draws with. Layout, painting and hit tests all use this
  // stored width, so a change of font means measuring every tab again.
  tab->width = QFontMetrics(font_).horizontalAdvance(label) + TabStripLayout::kLabelRoom;
  tab->action = std::move(action);
  selected_ = tab.get();
  tabs_.push_back(std::move(tab));
  Relayout();
  update();
  return selected_;
}

void CMdiTabWnd::RemoveTab(Tab* tab) {
  // The pointer is only compared until a match is found, so a tab already removed is simply
  // ignored. Erasing destroys the tab, which is why the selection is cleared first; no neighbour
  // is selected in its place.
  auto it = std::find_if(tabs_.begin(), tabs_.end(), [tab](const auto& t) { return t.get() == tab; });
  if (it == tabs_.end()) return;
  if (selected_ == tab) selected_ = nullptr;
  tabs_.erase(it);
  Relayout();
  update();
  // Without tabs the strip paints nothing: the bar below shows again.
  if (tabs_.empty() && parentWidget()) parentWidget()->update();
}

void CMdiTabWnd::ActivateTab(Tab* tab) {
  if (std::none_of(tabs_.begin(), tabs_.end(), [tab](const auto& t) { return t.get() == tab; })) return;
  selected_ = tab;
  Relayout();
  update();
}

void CMdiTabWnd::SetTabLabel(Tab* tab, const QString& label) {
  for (const auto& t : tabs_)
    if (t.get() == tab) {
      t->label = label;
      t->width = QFontMetrics(font_).horizontalAdvance(label) + TabStripLayout::kLabelRoom;
      Relayout();
      update();
    }
}

CMdiTabWnd::Tab* CMdiTabWnd::TabAt(int index) const {
  return index >= 0 && index < TabCount() ? tabs_[static_cast<size_t>(index)].get() : nullptr;
}

// The layout works on its own list of widths, in tab order, so the list is refilled from the tabs
// before each calculation.
void CMdiTabWnd::Relayout() {
  layout_.widths.clear();
  for (const auto& t : tabs_) layout_.widths.push_back(t->width);
  layout_.Layout(width());
}

void CMdiTabWnd::ScrollLeft() {
  layout_.widths.clear();
  for (const auto& t : tabs_) layout_.widths.push_back(t->width);
  layout_.ScrollLeft(width());
  update();
}

void CMdiTabWnd::ScrollRight() {
  layout_.widths.clear();
  for (const auto& t : tabs_) layout_.widths.push_back(t->width);
  layout_.ScrollRight(width());
  update();
}

// Repeats the positions paintEvent passes to PaintButton: the left button starts a full
// kButtonsWidth from the right end, the right one half of it. Change both places together.
QRect CMdiTabWnd::ButtonRect(int which) const {
  return QRect(width() - (which == 0 ? TabStripLayout::kButtonsWidth : TabStripLayout::kButtonsWidth / 2), 2,
               kButtonSize, kButtonSize);
}

bool CMdiTabWnd::Disabled(const ScrollButton& b) const {
  return b.direction == 'l' ? layout_.left_disabled : layout_.right_disabled;
}

void CMdiTabWnd::RunButton(ScrollButton& b) {
  if (b.direction == 'l') ScrollLeft();
  else ScrollRight();
}

void CMdiTabWnd::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Relayout();
}

void CMdiTabWnd::paintEvent(QPaintEvent*) {
  if (tabs_.empty()) return;
  const QColor background = BackgroundColour(), line = LineColour(), chosen = SelectedColour();
  const QColor chosen_text = palette().color(QPalette::ButtonText);
  QPainter p(this);
  const int w = width(), h = height();
  p.fillRect(rect(), background);
  p.setPen(line);
  p.drawLine(0, 0, w - 1, 0);
  p.setFont(font_);
  // Runs along the row as the left edge of the next tab. The offset moves all tabs together, so
  // tabs scrolled out of view are still drawn and clipped by the widget.
  int x = layout_.offset + TabStripLayout::kFirstTabX;
  for (size_t i = 0; i < tabs_.size(); ++i) {
    Tab& tab = *tabs_[i];
    const bool is_selected = &tab == selected_;
    // The selected tab starts at row 0 and covers the line along the top, so it looks joined to
    // what lies above; the others start at row 1 and leave the line visible.
    const QRect r(x, is_selected ? 0 : 1, tab.width, TabStripLayout::kTabHeight - (is_selected ? 0 : 1));
    p.fillRect(r, is_selected ? chosen : background);
    p.setPen(is_selected ? chosen_text : line);
    p.drawText(QRect(x + 8, 2, tab.width, TabStripLayout::kTabHeight - 2), Qt::AlignLeft | Qt::AlignTop,
               tab.label);
    // A tab that has not been painted yet has an empty rectangle and cannot be hit.
    tab.drawn = QRect(x + 1, 0, tab.width, TabStripLayout::kTabHeight);
    p.setPen(line);
    // The selected tab gets a full right and bottom edge. Any other tab gets a short separator on
    // its left, except the first, which has no neighbour there.
    if (is_selected) {
      p.drawLine(x + tab.width - 1, 0, x + tab.width - 1, TabStripLayout::kTabHeight - 1);
      p.drawLine(x, TabStripLayout::kTabHeight - 1, x + tab.width - 1, TabStripLayout::kTabHeight - 1);
    } else if (i > 0) {
      p.drawLine(x - 1, 2, x - 1, TabStripLayout::kTabHeight - 3);
    }
    x += tab.width;
  }
  // The buttons' end of the strip covers tabs that run under it.
  p.fillRect(QRect(w - TabStripLayout::kButtonsWidth, 1, TabStripLayout::kButtonsWidth, h - 1), background);
  p.setPen(line);
  p.drawLine(w - TabStripLayout::kButtonsWidth, 0, w - 1, 0);
  PaintButton(p, left_, w - TabStripLayout::kButtonsWidth, 2);
  PaintButton(p, right_, w - TabStripLayout::kButtonsWidth / 2, 2);
}

void CMdiTabWnd::PaintButton(QPainter& p, const ScrollButton& b, int x, int y) {
  // Painting is where the button's hit rectangle becomes known, so it is stored here although the
  // button is passed as const.
  const_cast<ScrollButton&>(b).drawn = QRect(x, y, kButtonSize, kButtonSize);
  const bool disabled = Disabled(b);
  const QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Shadow);
  if (b.hot && !disabled) {
    // Swapping the light and dark edges makes a raised button look pushed in.
    const QColor top_left = b.pressed ? dark : light, bottom_right = b.pressed ? light : dark;
    p.setPen(top_left);
    p.drawLine(x, y, x + 14, y);
    p.drawLine(x, y, x, y + 14);
    p.setPen(bottom_right);
    p.drawLine(x + 14, y, x + 14, y + 14);
    p.drawLine(x, y + 14, x + 14, y + 14);
  }
  // A triangle of size 10: its upright edge, then the point 5 away.
  const int edge = b.direction == 'l' ? x + 11 : x + 4;
  // Counted from x, the left arrow has its edge at 11 and its point at 6; the right arrow has its
  // edge at 4 and its point at 9.
  const int point = b.direction == 'l' ? edge - 5 : edge + 5;
  const QPoint corners[3] = {{edge, y + 2}, {edge, y + 12}, {point, y + 7}};
  p.setPen(dark);
  p.setBrush(disabled ? BackgroundColour() : QColor(Qt::black));
  p.drawPolygon(corners, 3);
  p.setBrush(Qt::NoBrush);
}

void CMdiTabWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  bool any = false;
  for (ScrollButton* b : {&left_, &right_})
    if (b->drawn.contains(pos)) {
      b->pressed = true;
      any = true;
    }
  if (any) {
    // The press itself does not scroll. The first step comes from the timer after 100 ms, or from
    // the release if that is earlier.
    repeat_->start();
    update();
  }
}

void CMdiTabWnd::OnRepeat() {
  bool any = false;
  for (ScrollButton* b : {&left_, &right_}) {
    if (!b->pressed) continue;
    any = true;
    // A button that reaches the end of the row while held stays pressed but no longer scrolls.
    if (!Disabled(*b)) RunButton(*b);
  }
  if (!any) repeat_->stop();
  update();
}

void CMdiTabWnd::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (e->button() == Qt::RightButton) {
    // Only the selected tab has a menu; a right click elsewhere does nothing.
    if (selected_ && selected_->drawn.contains(pos) && menu_factory_) {
      if (QMenu* menu = menu_factory_(this)) {
        TranslatePopupMenu(menu);
        // popup returns at once while the menu is still open, so the menu has to delete itself
        // when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(pos));
      }
    }
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  bool was_pressed = false;
  for (ScrollButton* b : {&left_, &right_}) {
    // The pressed flag decides here, not the mouse position, so letting go outside the button
    // still scrolls one last step.
    if (!b->pressed) continue;
    was_pressed = true;
    b->pressed = false;
    if (!Disabled(*b)) RunButton(*b);
  }
  repeat_->stop();
  update();
  // Tabs may run under the buttons, and their rectangles reach there too. Without this return, a
  // click on a button could also run the action of the tab beneath it.
  if (was_pressed) return;
  for (const auto& tab : tabs_)
    if (tab->drawn.contains(pos)) {
      // The action may close windows and so remove tabs.
      std::function<void()> action = tab->action;
      // A copy is called because the action may destroy its own tab along with the stored
      // function. The return that follows keeps the loop from going on over a list that may have
      // changed.
      if (action) action();
      return;
    }
}

void CMdiTabWnd::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  for (ScrollButton* b : {&left_, &right_}) {
    const bool hot = b->drawn.contains(pos);
    // Repaints only when the highlight changes, not on every mouse move.
    if (hot != b->hot) {
      b->hot = hot;
      update(b->drawn);
    }
  }
}

void CMdiTabWnd::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  // No move event arrives once the mouse is outside, so the highlight has to be cleared here.
  for (ScrollButton* b : {&left_, &right_})
    if (b->hot) {
      b->hot = false;
      update(b->drawn);
    }
}
