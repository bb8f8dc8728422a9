/*
 * Lets the user edit the canvas colour and play speed, working on the dialog's own colour and
 * speed until OK. DoModal copies them into the controls, runs the dialog and, once accepted,
 * writes the colour to the movie and the slider's value back to speed. Picking a colour changes
 * only the dialog's copy, and moving the slider changes only the label.
 */
#include "mainframe/bk_color_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "editor/ui/editor_pointers.h"
#include "mainframe/project_properties.h"
#include "movie/vistrel.h"
#include "objectui/ui/more_colors_dlg.h"
#include "platform/message_service.h"

namespace {

constexpr const char* kSpeedFormat = "Play speed: %.1f";

}  // namespace

ColourSwatchButton::ColourSwatchButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setMinimumHeight(24);
}

// Draws the bevel with the caption removed, since the style would otherwise place the text itself,
// over the swatch's space. At height 24 the swatch spans x 3 to 17 and the caption starts at 22.
void ColourSwatchButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text.clear();
  p.drawControl(QStyle::CE_PushButtonBevel, option);
  const QRect r = rect();
  const int h = r.height();
  p.fillRect(QRect(QPoint(r.left() + 3, r.top() + 3), QPoint(r.left() + h - 6 - 1, r.bottom() - 3)),
             QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  // The ampersand marks a shortcut letter; this plain drawText would print it.
  p.drawText(QRect(r.left() + h - 2, r.top() + 3, r.width() - h, h - 6), Qt::AlignLeft | Qt::AlignVCenter,
             text().remove(QLatin1Char('&')));
}

CBKColorDlg::CBKColorDlg(vistrel* movie, QWidget* owner) : QDialog(owner), movie_(movie) {
  setObjectName(QStringLiteral("308"));
  setWindowTitle(QStringLiteral("Properties"));
  auto* layout = new QVBoxLayout(this);
  colour_button_ = new ColourSwatchButton(QStringLiteral("Background Color"), this);
  colour_button_->setObjectName(QStringLiteral("1076"));
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("1224"));
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("1225"));
  slider_->setRange(kSpeedSliderMin, kSpeedSliderMax);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  layout->addWidget(colour_button_);
  layout->addWidget(label_);
  layout->addWidget(slider_);
  layout->addWidget(buttons);
  connect(colour_button_, &QPushButton::clicked, this, &CBKColorDlg::OnColorButton);
  connect(slider_, &QSlider::valueChanged, this, &CBKColorDlg::OnSliderMoved);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Without a movie the button shows white, the colour a new canvas has.
  if (movie_) colour = movie_->canvas_color;
  TranslateWindow(this);
}

// Callers set speed after construction and before this call. They should read it back only on
// IDOK, as LoadControls may already have rounded it when the user cancels.
int CBKColorDlg::DoModal() {
  LoadControls();
  if (exec() != QDialog::Accepted) return platform::IDCANCEL;
  SaveControls();
  return platform::IDOK;
}

void CBKColorDlg::LoadControls() {
  colour_button_->colour = colour;
  colour_button_->update();
  const int position = SpeedSliderPosition(speed);
  // Rounds speed to a step the slider can show, so the field and the label agree.
  speed = SpeedOfSliderPosition(position);
  slider_->setValue(position);
  // setValue signals only when the value changes, so the label is filled by hand in case the
  // slider already stood there.
  OnSliderMoved();
}

void CBKColorDlg::SaveControls() {
  if (movie_) {
    movie_->canvas_color = colour;
    if (g_active_view) g_active_view->Repaint();
  }
  // Taken from the slider because OnSliderMoved leaves speed alone.
  speed = SpeedOfSliderPosition(slider_->value());
}

void CBKColorDlg::OnColorButton() {
  MoreColorsDlg dlg(colour, 0, this);
  // Cancelling the picker keeps the earlier colour and swatch.
  if (dlg.DoModal() != platform::IDOK) return;
  colour = dlg.GetColor();
  colour_button_->colour = colour;
  colour_button_->update();
}

void CBKColorDlg::OnSliderMoved() {
  label_->setText(QString::fromStdString(FormatTranslated(kSpeedFormat, SpeedOfSliderPosition(slider_->value()))));
}
