/*
 * Drops a colour panel from a tool button and writes the pick back into the button. When the menu
 * is about to show, the button's state is copied into a fresh panel, which measures, places and
 * paints its own cells. A release over a cell stores colour and transparency in the button, closes
 * the menu and triggers the command, in an order that matters because closing gives up the panel.
 * A list of living buttons, shared by the whole program, lets buttons with the same command id
 * find each other and agree on a colour.
 */
#include "objectui/ui/bcg_color_menu_button.h"

#include <QAction>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolTip>
#include <QWidgetAction>

#include <algorithm>

#include "objectui/colour_conversions.h"
#include "objectui/ui/colorref.h"
#include "objectui/ui/more_colors_dlg.h"
#include "platform/message_service.h"
#include "platform/qrect_convert.h"

using namespace colours;

namespace {

// Holds plain pointers and owns nothing: the constructor adds a button and the destructor takes it
// out. The list is made on first use, so it exists before the first button asks for it.
std::vector<CBCGColorMenuButton*>& Registry() {
  static std::vector<CBCGColorMenuButton*> buttons;
  return buttons;
}

// Each channel p % of the first and the rest of the second.
QColor Blend(const QColor& first, const QColor& second, int p) {
  // Integer division rounds down: 50 % of 240 with white gives (50 * 240 + 50 * 255) / 100 = 247.
  // p has to stay within 0 to 100 for the channels to stay in range.
  return QColor((p * first.red() + (100 - p) * second.red()) / 100,
                (p * first.green() + (100 - p) * second.green()) / 100,
                (p * first.blue() + (100 - p) * second.blue()) / 100);
}

}  // namespace

// --- the panel

CColorPopupBar::CColorPopupBar(CBCGColorMenuButton* button, const Setup& setup, QWidget* parent)
    : QWidget(parent), button_(button), setup_(setup) {
  // Without tracking, moves arrive only while a mouse button is held, and the highlight could not
  // follow the pointer.
  setMouseTracking(true);
  // Qt no longer clears the background, so paintEvent has to cover the whole widget before it
  // draws cells.
  setAttribute(Qt::WA_OpaquePaintEvent);
  const int count = static_cast<int>(setup_.colours.size());
  // The rows depend on the resolved column count, and the measured size on both, so these steps
  // keep their order.
  columns_ = ResolveColumns(setup_.columns, count);
  rows_ = ResolveRows(count, columns_);
  metrics_ = MetricsFromImageSize(kMenuImageSize, kMenuImageSize);
  transparency_ = setup_.transparency_byte;
  // The slider works on a fraction: byte 255 is level 1.0, byte 51 is 0.2.
  track_.level = setup_.transparency_byte * (1.0 / 255);
  cells_ = BuildColourCells(setup_.colours, setup_.current, setup_.transparency, setup_.custom);
  const Size size = MeasureColourBar(metrics_, columns_, rows_, setup_.transparency, setup_.custom);
  setFixedSize(size.width, size.height);
  // Placing the cells needs the final panel width, so it comes after measuring. Hit tests and
  // painting both use the rectangles set here.
  ArrangeColourCells(cells_, metrics_, size.width);
}

int CColorPopupBar::CellAt(QPoint p) const {
  for (size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i].rect.contains(p.x(), p.y())) return static_cast<int>(i);
  return -1;
}

QString CColorPopupBar::TooltipText(int cell) const {
  // Takes CellAt's -1 directly, and an empty string makes the caller hide the tool tip.
  if (cell < 0 || cell >= static_cast<int>(cells_.size())) return {};
  switch (cells_[size_t(cell)].kind) {
    case PopupCell::kTransparency: return setup_.transparency_label;
    case PopupCell::kCustom: return setup_.custom_label;
    case PopupCell::kColour: return QString::fromStdString(ColourTooltip(cells_[size_t(cell)].colour));
  }
  return {};
}

void CColorPopupBar::OnCellClicked(int index) {
  // The button and the cell are copied to locals because close() leads to CColorPopup::Closed,
  // which schedules this panel for deletion. After close() no member of the panel may be used.
  CBCGColorMenuButton* button = button_;
  if (!button || index < 0 || index >= static_cast<int>(cells_.size())) return;
  const PopupCell cell = cells_[size_t(index)];
  CColorPopup* popup = button->popup();
  if (cell.kind == PopupCell::kCustom) {
    // The panel closes before the dialog opens; it may be gone afterwards.
    const uint8_t transparency = transparency_;
    popup->close();
    // Stored before the dialog opens because PickCustomColor hands the button's transparency to
    // it. If the dialog is cancelled, the dragged transparency stays, the colour is unchanged and
    // the command is not triggered.
    button->SetTransparency(transparency);
    uint32_t chosen = 0;
    if (button->PickCustomColor(button->GetColor(), chosen)) button->command_->trigger();
    return;
  }
  // Both values are in the button before trigger(), since directly connected handlers run inside
  // that call.
  button->SetColor(cell.colour, true);
  button->SetTransparency(transparency_);
  popup->close();
  button->command_->trigger();
}

void CColorPopupBar::TrackTransparency(QPoint p) {
  // The slider, when there is one, is expected as the first cell; a panel without it ignores
  // drags.
  if (cells_.empty() || cells_[0].kind != PopupCell::kTransparency) return;
  if (!track_.SetLevelFromPoint(cells_[0].rect, p.x(), p.y())) return;
  transparency_ = TransparencyByte(track_.level);
  // Repaints at once, and only the slider, so that the marker has moved before the listeners of
  // the signal run. The button's own transparency is not changed here; OnCellClicked stores it.
  repaint(platform::to_qrect(cells_[0].rect));
  if (button_) emit button_->transparencyPicked(button_->command(), transparency_);
}

void CColorPopupBar::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (e->buttons() & Qt::LeftButton) TrackTransparency(p);
  const int cell = CellAt(p);
  // Repaints only when the pointer enters another cell, not on every move.
  if (cell != highlighted_) {
    highlighted_ = cell;
    update();
  }
}

void CColorPopupBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Used for drawing only. The release position decides the pick, so pressing one cell and
  // releasing over another picks the second.
  pressed_ = CellAt(e->position().toPoint());
  update();
}

void CColorPopupBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Cleared before the click is handled, because the panel may not be touched after OnCellClicked
  // returns.
  pressed_ = -1;
  const int cell = CellAt(e->position().toPoint());
  if (cell >= 0) {
    OnCellClicked(cell);
  } else {
    update();
  }
}

void CColorPopupBar::leaveEvent(QEvent*) {
  highlighted_ = -1;
  update();
}

bool CColorPopupBar::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QString text = TooltipText(CellAt(help->pos()));
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, this);
    // Reports the event as handled, so QWidget's own tool tip handling does not run as well.
    return true;
  }
  return QWidget::event(e);
}

void CColorPopupBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Covers the gaps between the cells too, as the opaque paint attribute requires.
  p.fillRect(rect(), Blend(palette().color(QPalette::Button), Qt::white, 50));
  for (int i = 0; i < static_cast<int>(cells_.size()); ++i) DrawCell(p, i);
}

void CColorPopupBar::DrawCell(QPainter& p, int index) {
  const PopupCell& cell = cells_[size_t(index)];
  const QRect r = platform::to_qrect(cell.rect);
  const QColor window = palette().color(QPalette::Base);
  const QColor shadow = palette().color(QPalette::Dark);
  const bool highlighted = index == highlighted_, pressed = index == pressed_;
  const QRect inner = r.adjusted(kMenuImageMargin, kMenuImageMargin, -kMenuImageMargin, -kMenuImageMargin);
  p.fillRect(r, window);
  // A selected cell that is not under the pointer keeps the plain background and gets only the
  // frame below.
  if (highlighted || !cell.selected) {
    if (cell.kind == PopupCell::kCustom) {
      if (pressed) {
        p.fillRect(inner, palette().color(QPalette::Button));
      } else {
        p.setPen(palette().color(QPalette::Button));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
      }
    } else {
      // Darkens slightly: 95 % of a white channel is 95 * 255 / 100 = 242.
      p.fillRect(inner, pressed || cell.selected ? Blend(window, Qt::black, 95) : window);
    }
  }
  if (pressed || cell.selected || highlighted) {
    p.setPen(shadow);
    p.setBrush(Qt::NoBrush);
    // A one pixel pen covers one pixel more than the given width and height, so the rectangle is
    // shrunk by one to stay inside the cell.
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  switch (cell.kind) {
    case PopupCell::kTransparency: DrawTransparencyCell(p, cell); break;
    case PopupCell::kCustom:
      p.setPen(palette().color(QPalette::Text));
      p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, setup_.custom_label);
      break;
    case PopupCell::kColour: {
      const QRect swatch = inner.adjusted(1, 1, -1, -1);
      p.fillRect(swatch, ColorrefToQColor(cell.colour));
      p.setPen(shadow);
      p.setBrush(Qt::NoBrush);
      p.drawRect(swatch.adjusted(0, 0, -1, -1));
      break;
    }
  }
}

void CColorPopupBar::DrawTransparencyCell(QPainter& p, const PopupCell& cell) {
  const platform::Rect inner = TransparencyInner(cell.rect);
  if (inner.empty()) return;
  // The picture is made for the whole cell, but only its top-left part, as large as the inner
  // area, is drawn.
  const std::vector<uint32_t> pixels =
      TransparencyPicture(cell.rect.width(), cell.rect.height(), cell.colour, track_.level);
  if (pixels.empty()) return;
  // QImage uses the vector's memory without copying it, so pixels must outlive the drawImage call.
  // A row takes four bytes per pixel.
  const QImage picture(reinterpret_cast<const uchar*>(pixels.data()), cell.rect.width(), cell.rect.height(),
                       cell.rect.width() * 4, QImage::Format_RGB32);
  p.drawImage(QPoint(inner.left, inner.top), picture, QRect(0, 0, inner.width(), inner.height()));
  // The marker inverts what is under it.
  const int x = TransparencyMarkerX(inner, track_.level);
  p.save();
  // This mode flips the pixels already there whatever the pen colour is; the saved painter state
  // keeps it from the cells drawn later.
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  p.setPen(Qt::black);
  p.drawLine(x, inner.top, x, inner.bottom - 1);
  p.restore();
}

// --- the drop-down frame

CColorPopup::CColorPopup(CBCGColorMenuButton* button) : QMenu(button), button_(button) {
  // Building the panel on each showing is what makes it reflect the button's latest colour,
  // palette and labels.
  connect(this, &QMenu::aboutToShow, this, [this] { Open(); });
  connect(this, &QMenu::aboutToHide, this, [this] { Closed(); });
}

void CColorPopup::Open() {
  if (holder_) delete holder_;  // the panel of an earlier opening
  bar_ = button_->MakePopup();
  holder_ = new QWidgetAction(this);
  // The action takes ownership of the panel, so deleting holder_ deletes the panel and takes the
  // entry out of the menu.
  holder_->setDefaultWidget(bar_);
  addAction(holder_);
}

void CColorPopup::Closed() {
  // The panel may be the one whose click closed us: it goes once the event
  // that got here is done.
  if (holder_) holder_->deleteLater();
  // Both pointers are cleared at once, so that the next Open does not delete the holder a second
  // time and bar() gives null while the menu is closed.
  holder_ = nullptr;
  bar_ = nullptr;
}

// --- the button

CBCGColorMenuButton::CBCGColorMenuButton(QAction* command, const QString& text, const std::vector<uint32_t>* palette,
                                         QWidget* parent)
    : QToolButton(parent), command_(command), command_id_(command->data().toInt()) {
  setDefaultAction(command);
  setObjectName(QString::number(command_id_));
  // Must follow setDefaultAction, which puts the action's own text on the button.
  if (!text.isEmpty()) setText(text);
  palette_ = palette ? *palette : DefaultPalette();
  // Drops the top byte: 0xFF0000FF becomes 0x0000FF.
  for (uint32_t& c : palette_) c &= 0xFFFFFF;
  popup_ = new CColorPopup(this);
  setMenu(popup_);
  setPopupMode(QToolButton::MenuButtonPopup);
  // A later button of a command starts with the colour the others already show. If they differ,
  // the last one made with a colour wins.
  for (CBCGColorMenuButton* other : ButtonsOf(command_id_))
    if (other->colour_ != kNoColour) colour_ = other->colour_;
  Registry().push_back(this);
}

CBCGColorMenuButton::~CBCGColorMenuButton() {
  auto& all = Registry();
  // A pointer left behind here would be used by the next SetColor or ButtonsOf.
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

std::vector<CBCGColorMenuButton*> CBCGColorMenuButton::ButtonsOf(int command) {
  std::vector<CBCGColorMenuButton*> out;
  for (CBCGColorMenuButton* b : Registry())
    if (b->command_id_ == command) out.push_back(b);
  return out;
}

void CBCGColorMenuButton::SetAutomaticButton(const QString& label, uint32_t colour, bool on) {
  // Switching the entry off keeps the earlier label and colour.
  automatic_on_ = on;
  if (on) {
    automatic_label_ = label;
    automatic_colour_ = colour;
  }
}

void CBCGColorMenuButton::SetOtherButton(const QString& label, bool /*use_program_dialog*/, bool on) {
  custom_on_ = on;
  if (on) custom_label_ = label;
}

void CBCGColorMenuButton::SetColor(uint32_t colorref, bool notify) {
  colour_ = colorref;
  update();
  if (!notify) return;
  // The others are called without notify, which stops the calls from going round between the
  // buttons.
  for (CBCGColorMenuButton* other : ButtonsOf(command_id_))
    if (other != this) other->SetColor(colorref, false);
}

bool CBCGColorMenuButton::PickCustomColor(uint32_t initial, uint32_t& out) {
  MoreColorsDlg dlg(initial, 0, window());
  dlg.SetCurrentColor(colour_);
  dlg.alpha = transparency_;
  // A cancelled dialog leaves colour and transparency as they were.
  if (dlg.DoModal() != platform::IDOK) return false;
  out = dlg.GetColor();
  SetColor(out, false);
  // The dialog's alpha is an int, so it is limited before it is narrowed: 300 becomes 255, not 44.
  transparency_ = static_cast<uint8_t>(std::clamp(dlg.alpha, 0, 255));
  return true;
}

CColorPopupBar* CBCGColorMenuButton::MakePopup() {
  CColorPopupBar::Setup setup;
  setup.colours = palette_;
  setup.current = colour_;
  setup.automatic_colour = automatic_colour_;
  setup.transparency = automatic_on_;
  setup.transparency_label = automatic_label_;
  setup.custom = custom_on_;
  setup.custom_label = custom_label_;
  setup.columns = columns_;
  setup.transparency_byte = transparency_;
  // The panel is a snapshot: changes to the button do not reach an open one. It has no parent yet;
  // CColorPopup::Open gives it an owner, and another caller has to do the same.
  return new CColorPopupBar(this, setup);
}

void CBCGColorMenuButton::ShowDropDown() { popup_->popup(mapToGlobal(QPoint(0, height()))); }

QRect CBCGColorMenuButton::ColourStripRect() const {
  // 5 pixels high, as wide as the picture, under it in the button part (not
  // the arrow); a pressed button's strip moves with it.
  QStyleOptionToolButton opt;
  initStyleOption(&opt);
  const QRect part = style()->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButton, this);
  const int image = iconSize().width();
  // QRect::bottom() is the last row inside, hence the + 1. With a part 23 wide whose bottom is 21
  // and a 16 pixel picture, the strip starts at x = 3, y = 15 and ends at row 19, two rows above
  // the edge.
  QRect strip(part.left() + (part.width() - image) / 2, part.bottom() + 1 - 7, image, 5);
  if (isDown()) strip.translate(1, 1);
  return strip;
}

void CBCGColorMenuButton::paintEvent(QPaintEvent* e) {
  QToolButton::paintEvent(e);
  if (icon().isNull() || toolButtonStyle() == Qt::ToolButtonTextOnly) return;
  const QRect strip = ColourStripRect();
  QPainter p(this);
  // The colour fills the inside only; the dark top and left and light bottom and right edges drawn
  // next make it look sunken.
  p.fillRect(strip.adjusted(1, 1, -1, -1), ColorrefToQColor(colour_));
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(strip.topLeft(), strip.topRight());
  p.drawLine(strip.topLeft(), strip.bottomLeft());
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(strip.bottomLeft(), strip.bottomRight());
  p.drawLine(strip.topRight(), strip.bottomRight());
}
