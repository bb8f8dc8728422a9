/*
 * A push button that shows a colour as a swatch beside its caption and opens a modal colour dialog
 * when clicked. The click and direct callers share one path: the dialog starts from the stored
 * colour, and an accepted result goes back through the setter, which repaints.
 */
#include "objectui/ui/color_button.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>

#include "objectui/ui/colorref.h"
#include "objectui/ui/more_colors_dlg.h"
#include "platform/message_service.h"

CColorButton::CColorButton(const QString& caption, int id, bool with_alpha, QWidget* parent)
    : QPushButton(caption, parent), with_alpha_(with_alpha) {
  setObjectName(QString::number(id));
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] { Choose(); });
}

void CColorButton::SetColour(uint32_t colorref, uint8_t alpha) {
  // Keeps the low 24 bits; without alpha support the stored alpha stays 255 whatever is passed.
  colour_ = colorref & 0xFFFFFF;
  alpha_ = with_alpha_ ? alpha : 255;
  update();
}

bool CColorButton::Choose() {
  MoreColorsDlg dlg(colour_, 0, window());
  dlg.alpha = with_alpha_ ? alpha_ : 255;
  // Cancelling leaves colour and alpha untouched and skips the callback.
  if (dlg.DoModal() != platform::IDOK) return false;
  SetColour(dlg.GetColor(), with_alpha_ ? static_cast<uint8_t>(std::clamp(dlg.alpha, 0, 255)) : 255);
  // Runs after the new colour is stored, so the callback can read it; SetColour alone does not
  // trigger it.
  if (on_chosen) on_chosen();
  return true;
}

QSize CColorButton::sizeHint() const {
  const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, text());
  return {caption.width() + caption.height() + 24, std::max(caption.height() + 10, 23)};
}

void CColorButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionButton frame;
  frame.initFrom(this);
  frame.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
  style()->drawControl(QStyle::CE_PushButtonBevel, &frame, &p, this);
  p.setFont(own_font_ ? font() : QApplication::font());
  const QRect r = rect();
  const QString caption = text().left(63).remove(QLatin1Char('&'));
  const int ascent = p.fontMetrics().ascent();
  if (isEnabled()) {
    const int a = r.height() - 6;
    // At height 23, a is 17: the swatch is 14 by 17 and the caption starts at x 19, two pixels
    // past it.
    const QRect square(r.left() + 3, r.top() + 3, a - 3, r.height() - 6);
    p.setPen(Qt::black);
    p.setBrush(ColorrefToQColor(colour_));
    // The one-pixel pen adds a pixel to width and height, hence the shrink.
    p.drawRect(square.adjusted(0, 0, -1, -1));
    p.drawText(QPoint(r.left() + a + 2, r.top() + 3 + ascent), caption);
  } else {
    // Engraved: white, then the shadow one pixel up and left.
    p.setPen(Qt::white);
    p.drawText(QPoint(r.left() + 4, r.top() + 4 + ascent), caption);
    p.setPen(palette().color(QPalette::Dark));
    p.drawText(QPoint(r.left() + 3, r.top() + 3 + ascent), caption);
  }
}
