/*
 * Builds two split tool buttons whose arrow menus choose a drawing colour or a line width. A
 * choice is first stored in the button and then the button's command is triggered, so a handler
 * that asks the button finds the new value. Opacity is the exception: it is stored and posted as a
 * message to a target window, without triggering the command. The colour button also repaints the
 * command's icon with a strip in the current colour.
 */
#include "mainframe/colour_buttons.h"

#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QWidgetAction>

#include "app/translation.h"
#include "mainframe/frame_algorithms.h"
#include "mainframe/shell_dialogs.h"
#include "platform/message_service.h"
#include "res/private_messages.h"

namespace {

// Red sits in the low byte, so 0x0000FF is red and 0xFF0000 blue.
QColor FromColorref(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
QString Tr(const char* text) { return QString::fromStdString(TranslateText(text)); }

const uint32_t kSwatches[] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00,
                              0xFF0000, 0xFF00FF, 0x000080, 0x008080, 0x008000, 0x808000, 0x800000, 0x800080};

}  // namespace

// The command must carry its numeric id in data(): it names the button and tells the receiver of
// an opacity message which button sent it. base_ keeps the command's first icon, because
// UpdateIcon later replaces it.
ColourToolButton::ColourToolButton(QAction* command, uintptr_t alpha_target, QWidget* parent)
    : QToolButton(parent), command_(command), base_(command->icon()) {
  setDefaultAction(command);
  setPopupMode(QToolButton::MenuButtonPopup);
  setObjectName(QString::number(command->data().toInt()));
  auto* menu = new QMenu(this);
  QAction* automatic = menu->addAction(Tr("Transparency"));
  connect(automatic, &QAction::triggered, this, [this] { Choose(kAutomaticColour); });
  auto* grid_action = new QWidgetAction(menu);
  auto* grid = new QWidget(menu);
  auto* layout = new QGridLayout(grid);
  layout->setSpacing(2);
  layout->setContentsMargins(4, 4, 4, 4);
  for (int i = 0; i < 16; ++i) {
    auto* b = new QPushButton(grid);
    b->setFixedSize(16, 16);
    b->setFlat(true);
    b->setAutoFillBackground(true);
    b->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray").arg(FromColorref(kSwatches[i]).name()));
    const uint32_t c = kSwatches[i];
    connect(b, &QPushButton::clicked, this, [this, menu, c] {
      // A push button inside a widget action does not close the menu by itself, so this is done
      // before the command runs.
      menu->close();
      Choose(c);
    });
    // Two rows of eight: swatch 9 goes to row 1, column 1.
    layout->addWidget(b, i / 8, i % 8);
  }
  grid_action->setDefaultWidget(grid);
  menu->addAction(grid_action);
  QAction* other = menu->addAction(Tr("More Colors..."));
  connect(other, &QAction::triggered, this, [this] {
    uint32_t chosen = colour_;
    if (MoreColorsDlg(window(), colour_, &chosen)) Choose(chosen);
  });
  menu->addSeparator();
  const int command_id = command->data().toInt();
  for (int percent : {100, 75, 50, 25}) {
    QAction* a = menu->addAction(Tr("Opacity") + QStringLiteral(" %1%").arg(percent));
    // Integer division rounds down: 100, 75, 50 and 25 percent give 255, 191, 127 and 63.
    const int alpha = percent * 255 / 100;
    connect(a, &QAction::triggered, this, [this, alpha_target, command_id, alpha] {
      SetAlpha(static_cast<uint8_t>(alpha));
      platform::post_message(alpha_target, kMsgColourAlpha, static_cast<uintptr_t>(command_id), alpha);
    });
  }
  setMenu(menu);
  UpdateIcon();
}

// Does not trigger the command, so the shown colour can be updated without applying it to
// anything.
void ColourToolButton::SetColour(uint32_t colorref) {
  colour_ = colorref;
  UpdateIcon();
}

void ColourToolButton::SetAlpha(uint8_t alpha) { alpha_ = alpha; }

void ColourToolButton::Choose(uint32_t colorref) {
  SetColour(colorref);
  command_->trigger();
}

// Starts from base_ and not from the command's present icon, so old strips never show through. The
// automatic colour appears as a white strip with a red diagonal.
void ColourToolButton::UpdateIcon() {
  QPixmap pm = base_.isNull() ? QPixmap(24, 24) : base_.pixmap(24, 24);
  if (base_.isNull()) pm.fill(Qt::transparent);
  QPainter p(&pm);
  const QRect strip(2, 19, 20, 4);
  if (colour_ == kAutomaticColour) {
    p.fillRect(strip, Qt::white);
    p.setPen(Qt::red);
    p.drawLine(strip.bottomLeft(), strip.topRight());
  } else {
    p.fillRect(strip, FromColorref(colour_));
  }
  // Painting must be finished before the pixmap is handed to the icon.
  p.end();
  command_->setIcon(QIcon(pm));
}

LineWidthToolButton::LineWidthToolButton(QAction* command, QWidget* parent) : QToolButton(parent), command_(command) {
  setDefaultAction(command);
  setPopupMode(QToolButton::MenuButtonPopup);
  setObjectName(QString::number(command->data().toInt()));
  auto* menu = new QMenu(this);
  for (int w = 1; w <= 6; ++w) {
    QPixmap pm(48, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Centres the sample line in the 12-pixel height: width 5 starts at row 4 and ends at row 8.
    p.fillRect(QRect(2, 6 - w / 2, 44, w), Qt::black);
    p.end();
    QAction* a = menu->addAction(QIcon(pm), QString::number(w));
    connect(a, &QAction::triggered, this, [this, w] { Choose(w); });
  }
  setMenu(menu);
}

void LineWidthToolButton::SetWidth(int width) { width_ = width; }

// The width is stored before the trigger, as the handler runs within that call.
void LineWidthToolButton::Choose(int width) {
  SetWidth(width);
  command_->trigger();
}
