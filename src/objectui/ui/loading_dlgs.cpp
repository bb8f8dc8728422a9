/*
 * Two modal dialogs that follow the same course: DoModal translates the window, copies `data` into
 * the widgets, runs the event loop, and copies the widgets back only after OK. On Cancel `data`
 * therefore stays as the caller set it. The second dialog also holds a percentage, which its
 * accept checks before closing, so SaveControls normally sees a valid number. StyleGroup builds
 * the width and colour group that both use.
 */
#include "objectui/ui/loading_dlgs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "objectui/ui/color_button.h"
#include "objectui/ui/dialog_buttons.h"
#include "objectui/ui/width_combo.h"
#include "platform/message_service.h"

namespace {

// A group of a width list and two colour buttons, drawn in the group's font.
QGroupBox* StyleGroup(QWidget* parent, const char* title, CWidthCombo* width, CColorButton* fill,
                      CColorButton* border) {
  auto* group = new QGroupBox(QString::fromUtf8(title), parent);
  // The grid belongs to the group, so adding the widgets makes them children of the group although
  // they were created as children of the dialog.
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel(QStringLiteral("Line width"), group), 0, 0);
  grid->addWidget(width, 0, 1);
  grid->addWidget(fill, 1, 0);
  grid->addWidget(border, 1, 1);
  fill->SetUseOwnFont(true);
  border->SetUseOwnFont(true);
  return group;
}

}  // namespace

CLoadingBarDlg::CLoadingBarDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Properties"));
  rect_width_ = new CWidthCombo(1062, this);
  bar_width_ = new CWidthCombo(1063, this);
  rect_fill_ = new CColorButton(QStringLiteral("Fill color"), 1076, false, this);
  rect_border_ = new CColorButton(QStringLiteral("Border Color"), 1043, false, this);
  bar_fill_ = new CColorButton(QStringLiteral("Fill color"), 1077, false, this);
  bar_border_ = new CColorButton(QStringLiteral("Border Color"), 1044, false, this);
  auto* outer = new QHBoxLayout(this);
  auto* groups = new QVBoxLayout;
  groups->addWidget(StyleGroup(this, "Progress rectangle", rect_width_, rect_fill_, rect_border_));
  groups->addWidget(StyleGroup(this, "Progress bar", bar_width_, bar_fill_, bar_border_));
  outer->addLayout(groups);
  outer->addWidget(MakeOkCancel(this));
}

int CLoadingBarDlg::DoModal() {
  TranslateWindow(this);
  LoadControls();
  if (exec() != QDialog::Accepted) return platform::IDCANCEL;
  // The dialog is only hidden once exec returns; its widgets still exist and can be read.
  SaveControls();
  return platform::IDOK;
}

// The field names differ from the widgets' names: rect_border_ shows line_colour, and bar_width_
// shows bar_border_width. SaveControls must use the same pairs, or values would change places on
// OK.
void CLoadingBarDlg::LoadControls() {
  rect_width_->SetWidth(data.line_width);
  bar_width_->SetWidth(data.bar_border_width);
  rect_fill_->SetColour(data.fill_colour);
  rect_border_->SetColour(data.line_colour);
  bar_fill_->SetColour(data.bar_fill_colour);
  bar_border_->SetColour(data.bar_border_colour);
}

void CLoadingBarDlg::SaveControls() {
  data.line_width = rect_width_->Width();
  data.bar_border_width = bar_width_->Width();
  data.fill_colour = rect_fill_->colour();
  data.line_colour = rect_border_->colour();
  data.bar_fill_colour = bar_fill_->colour();
  data.bar_border_colour = bar_border_->colour();
}

CLoadingSetDlg::CLoadingSetDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Loading screen"));
  width_ = new CWidthCombo(1062, this);
  fill_ = new CColorButton(QStringLiteral("Fill color"), 1076, false, this);
  border_ = new CColorButton(QStringLiteral("Border Color"), 1043, false, this);
  alpha_ = new QCheckBox(QStringLiteral("Alpha"), this);
  alpha_->setObjectName(QStringLiteral("1149"));
  percent_ = new QLineEdit(this);
  percent_->setObjectName(QStringLiteral("1190"));
  // Numbers only, as the edit of the template.
  percent_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), percent_));
  // The digit filter still lets through an empty text or a number such as 500, so PercentValid has
  // to check the range.
  percent_->setMaximumWidth(60);
  // A plain widget with two arrow buttons takes the place of a spin box; both arrows go through
  // Step, which works on the edit's text.
  auto* updown = new QWidget(this);
  updown->setObjectName(QStringLiteral("1191"));
  auto* arrows = new QVBoxLayout(updown);
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  auto* up = new QToolButton(updown);
  up->setArrowType(Qt::UpArrow);
  auto* down = new QToolButton(updown);
  down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up, down}) {
    b->setFixedSize(16, 11);
    arrows->addWidget(b);
  }
  connect(up, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(down, &QToolButton::clicked, this, [this] { Step(-1); });

  auto* outer = new QHBoxLayout(this);
  auto* body = new QVBoxLayout;
  body->addWidget(StyleGroup(this, "Background", width_, fill_, border_));
  body->addWidget(alpha_);
  auto* row = new QHBoxLayout;
  auto* text = new QLabel(QStringLiteral("How much percentage do you want the movie to load before it plays."), this);
  text->setWordWrap(true);
  row->addWidget(text, 1);
  row->addWidget(percent_);
  row->addWidget(updown);
  row->addWidget(new QLabel(QStringLiteral("%"), this));
  body->addLayout(row);
  outer->addLayout(body);
  outer->addWidget(MakeOkCancel(this));
}

// Moves the percentage by one and holds it within 1 to 100: 50 goes up to 51, while 100 stays 100
// going up and 1 stays 1 going down. When the text is not valid, the start value lies just outside
// the range, so up gives 0 + 1 = 1 and down gives 101 - 1 = 100.
void CLoadingSetDlg::Step(int delta) {
  int v = 0;
  if (!PercentValid(&v)) v = delta > 0 ? 0 : 101;
  percent_->setText(QString::number(std::clamp(v + delta, 1, 100)));
}

int CLoadingSetDlg::DoModal() {
  TranslateWindow(this);
  LoadControls();
  if (exec() != QDialog::Accepted) return platform::IDCANCEL;
  SaveControls();
  return platform::IDOK;
}

void CLoadingSetDlg::LoadControls() {
  width_->SetWidth(data.border_width);
  fill_->SetColour(data.fill_colour);
  border_->SetColour(data.border_colour);
  alpha_->setChecked(data.alpha);
  // The stored number is shown as it is. A stored 0 appears as 0, and OK is then refused until it
  // is changed.
  percent_->setText(QString::number(data.percent));
}

// toInt reports failure for an empty text and for a number too large for an int, so both count as
// invalid. `value` may be null when just the answer matters, and it is left alone on failure.
bool CLoadingSetDlg::PercentValid(int* value) const {
  bool ok = false;
  const int v = percent_->text().trimmed().toInt(&ok);
  if (!ok || v < 1 || v > 100) return false;
  if (value) *value = v;
  return true;
}

void CLoadingSetDlg::SaveControls() {
  data.border_width = width_->Width();
  data.fill_colour = fill_->colour();
  data.border_colour = border_->colour();
  data.alpha = alpha_->isChecked();
  // Matters when SaveControls is called without accept having checked the text: an invalid entry
  // leaves the stored percentage as it was.
  int v = data.percent;
  if (PercentValid(&v)) data.percent = v;
}

void CLoadingSetDlg::accept() {
  if (!PercentValid(nullptr)) {
    platform::show_message(TranslateText("Please enter an integer between 1 and 100."));
    percent_->setFocus();
    // With the whole text selected, the next key typed replaces the rejected entry.
    percent_->selectAll();
    return;
  }
  // Only this call closes the dialog; the return above keeps it open with all the other settings
  // intact.
  QDialog::accept();
}
