/*
 * Runs the line, rectangle and ellipse dialogs on one shared base, which builds the width, colour
 * and type controls. The caller's values sit in each dialog's data member: DoModal has the derived
 * class load them into the controls, and stores them back only after OK, so Cancel leaves data as
 * it was. The derived classes add just their own type field to the shared load and save. Small
 * pictures painted here label the type radios.
 */
#include "objectui/ui/shape_dlgs.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ui/translate_window.h"
#include "items/dialog_values.h"
#include "objectui/ui/color_button.h"
#include "objectui/ui/dialog_buttons.h"
#include "objectui/ui/width_combo.h"
#include "platform/message_service.h"

namespace {

constexpr int kPictureW = 20, kPictureH = 16;

// The fill is needed because a new pixmap's contents are undefined; transparency lets the button's
// background show around the drawing.
QPixmap BlankPicture() {
  QPixmap pm(kPictureW, kPictureH);
  pm.fill(Qt::transparent);
  return pm;
}

void ArrowHead(QPainter& p, QPointF tip, double dir) {
  // A filled head 6 pixels long pointing along dir (+1 right, -1 left).
  QPainterPath head;
  head.moveTo(tip);
  // The base lies 6 pixels behind the tip, against dir: a tip at x 1 with dir -1 has its base at x
  // 7, and a tip at x 19 with dir +1 at x 13.
  head.lineTo(tip.x() - dir * 6, tip.y() - 4);
  head.lineTo(tip.x() - dir * 6, tip.y() + 4);
  head.closeSubpath();
  p.fillPath(head, Qt::black);
}

}  // namespace

// Type 0, like any value other than 1 and 2, gives the plain line.
QPixmap LineTypePicture(int type) {
  QPixmap pm = BlankPicture();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  const double y = kPictureH / 2.0;
  p.drawLine(QPointF(2, y), QPointF(kPictureW - 2, y));
  // Type 1 has its head at the line's first point, type 2 at both ends.
  if (type == 1 || type == 2) ArrowHead(p, {1, y}, -1);
  if (type == 2) ArrowHead(p, {kPictureW - 1.0, y}, +1);
  return pm;
}

QPixmap CornerTypePicture(int kind) {
  QPixmap pm = BlankPicture();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  // Insets the outline by 2.5 pixels on each side, to x 17.5 and y 13.5, which leaves room for the
  // pen's width inside the picture.
  const QRectF r(2.5, 2.5, kPictureW - 5, kPictureH - 5);
  if (kind == 1)
    p.drawRoundedRect(r, 4, 4);
  else
    p.drawRect(r);
  return pm;
}

// With kinds at 0 no type group is made and picture is never called, so it may then be null.
// Otherwise picture is called once for each index from 0 to kinds - 1.
ShapeDlgBase::ShapeDlgBase(QWidget* parent, const char* caption, int kinds, QPixmap (*picture)(int))
    : QDialog(parent), kind_count_(kinds) {
  setWindowTitle(QString::fromUtf8(caption));
  auto* outer = new QHBoxLayout(this);
  auto* left = new QGridLayout;
  left->addWidget(new QLabel(QStringLiteral("Line width"), this), 0, 0);
  width_ = new CWidthCombo(1062, this);
  left->addWidget(width_, 0, 1);
  fill_ = new CColorButton(QStringLiteral("Fill color"), 1076, true, this);
  line_ = new CColorButton(QStringLiteral("Border Color"), 1043, true, this);
  left->addWidget(fill_, 1, 0, 1, 2);
  left->addWidget(line_, 2, 0, 1, 2);
  if (kinds > 0) {
    auto* group = new QGroupBox(QStringLiteral("Type"), this);
    auto* rows = new QVBoxLayout(group);
    kinds_ = new QButtonGroup(this);
    for (int i = 0; i < kinds; ++i) {
      auto* radio = new QRadioButton(group);
      radio->setObjectName(QString::number(1038 + i));
      radio->setIcon(QIcon(picture(i)));
      radio->setIconSize(QSize(kPictureW, kPictureH));
      // The group id equals the object name, 1038 plus the kind. LoadKind and SavedKind use the
      // same base, so the three must change together.
      kinds_->addButton(radio, 1038 + i);
      rows->addWidget(radio);
    }
    // Column 2, spanning the three rows of the width and the two colour buttons.
    left->addWidget(group, 0, 2, 3, 1);
  }
  outer->addLayout(left);
  outer->addWidget(MakeOkCancel(this));
}

int ShapeDlgBase::DoModal() {
  TranslateWindow(this);
  // Loading here, not in the constructor, lets the caller fill data first and lets the virtual
  // call reach the derived class.
  LoadControls();
  if (exec() != QDialog::Accepted) return platform::IDCANCEL;
  SaveControls();
  return platform::IDOK;
}

void ShapeDlgBase::LoadShape(const ShapeDlgData& d) {
  width_->SetWidth(d.line_width);
  fill_->SetColour(d.fill_colour, d.fill_alpha);
  line_->SetColour(d.line_colour, d.line_alpha);
}

void ShapeDlgBase::SaveShape(ShapeDlgData& d) const {
  d.line_width = width_->Width();
  d.fill_colour = fill_->colour();
  d.fill_alpha = fill_->alpha();
  d.line_colour = line_->colour();
  d.line_alpha = line_->alpha();
}

void ShapeDlgBase::LoadKind(int32_t kind) {
  if (!kinds_) return;
  // The highest index allowed is one less than the number of radios: 2 for lines, 1 for
  // rectangles.
  kinds_->button(1038 + clamp_kind(kind, kind_count_ - 1))->setChecked(true);
}

int32_t ShapeDlgBase::SavedKind() const {
  const int id = kinds_ ? kinds_->checkedId() : -1;
  // Id 1040 gives kind 2. With no group or no checked radio the id is -1, which is below 1038 and
  // gives kind 0.
  return id < 1038 ? 0 : id - 1038;
}

CLineDlg::CLineDlg(QWidget* parent) : ShapeDlgBase(parent, "Line", 3, LineTypePicture) {}

void CLineDlg::LoadControls() {
  LoadShape(data);
  LoadKind(data.line_type);
}

void CLineDlg::SaveControls() {
  SaveShape(data);
  data.line_type = SavedKind();
}

CRectDlg::CRectDlg(QWidget* parent) : ShapeDlgBase(parent, "Rectangle", 2, CornerTypePicture) {}

void CRectDlg::LoadControls() {
  LoadShape(data);
  LoadKind(data.corner_kind);
}

void CRectDlg::SaveControls() {
  SaveShape(data);
  data.corner_kind = SavedKind();
}

// An ellipse has no type to choose, so its load and save leave out LoadKind and SavedKind.
CEllipsDlg::CEllipsDlg(QWidget* parent) : ShapeDlgBase(parent, "Ellipse", 0, nullptr) {}

void CEllipsDlg::LoadControls() { LoadShape(data); }

void CEllipsDlg::SaveControls() { SaveShape(data); }
