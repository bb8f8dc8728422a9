/*
 * Builds and paints the small controls of the note dialogs, and converts between packed 0x00BBGGRR
 * colours and QColor. The fill functions append to the list they are given, and the button makers
 * return checkable buttons owned by their parent.
 */
#include "objectui/ui/note_dialog_controls.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>

#include "items/note_dialogs.h"
#include "objectui/ui/text_dlgs.h"

namespace notedlg {

void FillFaceList(QComboBox* list) {
  for (const QString& f : ScalableFaces()) {
    list->addItem(f);
    QFont shown(f);
    // A fixed pixel size gives each face the same nominal height in the list, whatever the
    // screen's resolution.
    shown.setPixelSize(16);
    list->setItemData(list->count() - 1, shown, Qt::FontRole);
  }
}

int FindFaceOrSubstitute(const QComboBox* list, const QString& face) {
  return FaceListIndex(list, face.toStdString());
}

void FillSizeList(QComboBox* list) {
  for (const int s : kNoteSizes) list->addItem(QString::number(s));
}

QPushButton* MakeEffectButton(const QString& caption, int which, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setCheckable(true);
  QFont f(QStringLiteral("System"));
  f.setPixelSize(12);
  // At most one style is set: 0 is bold, 1 italic, 2 underlined, and another value leaves the
  // caption plain.
  f.setBold(which == 0);
  f.setItalic(which == 1);
  f.setUnderline(which == 2);
  b->setFont(f);
  b->setFixedWidth(28);
  return b;
}

QPushButton* MakeAlignButton(const QString& caption, int alignment, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setCheckable(true);
  b->setIcon(QIcon(AlignmentPicture(alignment)));
  b->setToolTip(caption);
  b->setAccessibleName(caption);
  b->setFixedWidth(28);
  return b;
}

// Red is the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor FromColorref(uint32_t c) { return QColor(int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255)); }

uint32_t ToColorref(const QColor& c) {
  return uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16);
}

ColourButton::ColourButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

void ColourButton::SetColour(uint32_t colorref) {
  // Drops the top byte, so colour() returns just the three colour bytes.
  colour_ = colorref & 0xFFFFFF;
  update();
}

void ColourButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  opt.text.clear();
  style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
  const int h = height();
  // Both corners are inclusive: at height 24 the swatch covers x 3 to 18 and y 3 to 20, and the
  // caption starts at x 22.
  p.fillRect(QRect(QPoint(3, 3), QPoint(h - 6, h - 4)), FromColorref(colour_));
  p.setPen(palette().color(QPalette::ButtonText));
  p.drawText(QRect(h - 2, 0, width() - h, h), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace notedlg
