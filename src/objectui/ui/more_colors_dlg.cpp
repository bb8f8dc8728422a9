/*
 * Lets the user pick a colour on either of two pages and keeps both in step through the dialog. A
 * handler on one page first passes its colour to SetNewColor, which stores the result and paints
 * the preview, then has the dialog update the other page through SetCustomValues or
 * SelectStandardColor. The number fields also signal when code writes them, so the updating_ flag
 * keeps such writes from being taken for typing. The colours enter the controls in OnInitDialog,
 * which runs once and has to come after the constructor has made all the controls.
 */
#include "objectui/ui/more_colors_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "objectui/colour_conversions.h"
#include "objectui/ui/color_picker_ctrl.h"
#include "platform/message_service.h"

using namespace colours;

namespace {

// The controls keep the pixel sizes their dialog-unit sizes have with the
// classic 6 x 13 dialog font, so the honeycomb has its usual cells.
constexpr QSize kHexSize(215, 161), kGreySize(215, 42), kFieldSize(189, 115), kLumSize(27, 115),
    kPreviewSize(75, 67);

QString Tr(const char* text) { return QString::fromStdString(TranslateText(text)); }

ColorPickerCtrl* MakePicker(QWidget* parent, const char* id, QSize size, ColorPickerKind kind) {
  auto* c = new ColorPickerCtrl(parent);
  c->setObjectName(QString::fromLatin1(id));
  c->setFixedSize(size);
  c->SetKind(kind);
  return c;
}

// The range is set before a handler is connected, and the box then holds typed and written values
// alike within one byte.
QSpinBox* MakeNumber(QWidget* parent, const char* id) {
  auto* n = new QSpinBox(parent);
  n->setObjectName(QString::fromLatin1(id));
  n->setRange(0, 255);
  return n;
}

}  // namespace

// --- "Standard"

CColorPage1::CColorPage1(MoreColorsDlg* dialog) : dialog_(dialog) {
  // The page is made without a parent; the dialog's tab widget takes it over when the page is
  // added as a tab.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Colors:"), this));
  hex = MakePicker(this, "16974", kHexSize, ColorPickerKind::kHoneycomb);
  grey = MakePicker(this, "16972", kGreySize, ColorPickerKind::kGreyRow);
  layout->addWidget(hex);
  layout->addWidget(grey);
  layout->addStretch();
  connect(hex, &ColorPickerCtrl::changed, this, [this] { OnHexChanged(); });
  connect(grey, &ColorPickerCtrl::changed, this, [this] { OnGreyChanged(); });
  // A double click in either picker closes the dialog the way OK does.
  for (ColorPickerCtrl* c : {hex, grey}) connect(c, &ColorPickerCtrl::doubleClicked, dialog_, &QDialog::accept);
}

// The dialog's present alpha goes along with the colour because SetCustomValues writes the alpha
// field too; another value there would show an opacity that differs from the one the caller reads.
void CColorPage1::OnHexChanged() {
  const uint32_t c = hex->GetColor();
  dialog_->SetNewColor(c);
  dialog_->SetCustomValues(Red(c), Green(c), Blue(c), dialog_->alpha);
  grey->SelectColor(c);
}

void CColorPage1::OnGreyChanged() {
  // The grey made again from the row's luminance, truncated: 180, 90 and
  // 45 come back one level darker, as the dialog has always given them.
  const colours::Hls v = grey->GetHLS();
  // The picker gives hue as a fraction of a turn and this conversion wants degrees, so 0.5 goes in
  // as 180.
  const uint32_t c = colours::hls_to_rgb_degrees(v.h * 360, v.l, v.s);
  dialog_->SetNewColor(c);
  dialog_->SetCustomValues(Red(c), Green(c), Blue(c), dialog_->alpha);
  hex->SelectColor(c);
}

// --- "Custom"

CColorPage2::CColorPage2(MoreColorsDlg* dialog) : dialog_(dialog) {
  auto* layout = new QVBoxLayout(this);
  auto* pickers = new QHBoxLayout;
  field = MakePicker(this, "16662", kFieldSize, ColorPickerKind::kField);
  lum = MakePicker(this, "16973", kLumSize, ColorPickerKind::kLuminanceBar);
  pickers->addWidget(field);
  pickers->addWidget(lum);
  pickers->addStretch();
  layout->addLayout(pickers);
  auto* numbers = new QGridLayout;
  // Each row names a label, an object name, the member that receives the box and the grid cell of
  // the label; the box goes one column to the right. Green, at row 1 and column 2, has its box in
  // column 3.
  struct Row {
    const char* label;
    const char* id;
    QSpinBox** box;
    int row, column;
  } rows[] = {{"H&ue:", "16969", &hue, 0, 0},   {"&Sat:", "16968", &sat, 1, 0},      {"&Lum:", "16967", &lum_value, 2, 0},
              {"&Red:", "16964", &red, 0, 2},   {"&Green:", "16965", &green, 1, 2},  {"&Blue:", "16966", &blue, 2, 2},
              {"&Alpha:", "16970", &alpha, 3, 0}};
  for (const Row& r : rows) {
    *r.box = MakeNumber(this, r.id);
    auto* label = new QLabel(QString::fromLatin1(r.label), this);
    // The & shortcut in a label moves the focus only when the label has a buddy.
    label->setBuddy(*r.box);
    numbers->addWidget(label, r.row, r.column);
    numbers->addWidget(*r.box, r.row, r.column + 1);
  }
  layout->addLayout(numbers);
  layout->addStretch();
  lum->SetLuminanceBarWidth(14);
  // The bar takes its first values from the field, so the two agree before a colour has been set.
  const Hls hls = field->GetHLS();
  lum->SetHLS(hls.h, hls.l, hls.s, false);
  for (QSpinBox* b : {red, green, blue, alpha})
    connect(b, &QSpinBox::valueChanged, this, [this] { OnRgbaTyped(); });
  for (QSpinBox* b : {hue, sat, lum_value})
    connect(b, &QSpinBox::valueChanged, this, [this] { OnHlsTyped(); });
  connect(lum, &ColorPickerCtrl::changed, this, [this] { OnLumBar(); });
  connect(field, &ColorPickerCtrl::changed, this, [this] { OnField(); });
  connect(field, &ColorPickerCtrl::doubleClicked, dialog_, &QDialog::accept);
  // Set last: until here OnRgbaTyped and OnHlsTyped return at once, so nothing reaches a dialog
  // that is still being built.
  initialised_ = true;
}

// The arguments come as hue, luminance, saturation. The old state of updating_ is put back instead
// of cleared, so a call from within SetValues leaves the guard up until SetValues itself is done.
void CColorPage2::ShowHls(double h, double l, double s) {
  const bool was = updating_;
  updating_ = true;
  hue->setValue(unit_to_field(h));
  sat->setValue(unit_to_field(s));
  lum_value->setValue(unit_to_field(l));
  updating_ = was;
}

void CColorPage2::ShowRgb(uint32_t colorref) {
  const bool was = updating_;
  updating_ = true;
  red->setValue(Red(colorref));
  green->setValue(Green(colorref));
  blue->setValue(Blue(colorref));
  updating_ = was;
}

// Without the guard each setValue would run OnRgbaTyped: going from black to 200, 100, 50, the
// first write would send 200, 0, 0 to the dialog as a chosen colour. The dialog's colour is not
// changed here; the caller does that.
void CColorPage2::SetValues(int r, int g, int b, int a) {
  updating_ = true;
  red->setValue(r);
  green->setValue(g);
  blue->setValue(b);
  alpha->setValue(a);
  const Hls hls = rgb_to_hls(Rgb(r, g, b));
  ShowHls(hls.h, hls.l, hls.s);
  field->SetHLS(hls.h, hls.l, hls.s);
  lum->SetHLS(hls.h, hls.l, hls.s);
  updating_ = false;
}

// Serves the alpha field as well as red, green and blue. Hue, saturation and luminance are worked
// out again from the whole colour.
void CColorPage2::OnRgbaTyped() {
  if (updating_ || !initialised_) return;
  const uint32_t c = Rgb(red->value(), green->value(), blue->value());
  dialog_->SetNewColor(c);
  dialog_->alpha = std::min(alpha->value(), 255);
  dialog_->SelectStandardColor(Red(c), Green(c), Blue(c));
  const Hls hls = rgb_to_hls(c);
  ShowHls(hls.h, hls.l, hls.s);
  field->SetHLS(hls.h, hls.l, hls.s);
  lum->SetHLS(hls.h, hls.l, hls.s);
}

// The typed hue, luminance and saturation go on to the pickers as they are and are not derived
// again from the RGB result. At saturation 0 that result is a grey, which carries no hue, so the
// typed hue would be lost. Alpha is left alone.
void CColorPage2::OnHlsTyped() {
  if (updating_ || !initialised_) return;
  const double h = field_to_unit(hue->value()), s = field_to_unit(sat->value()), l = field_to_unit(lum_value->value());
  const uint32_t c = hls_to_rgb_unit(h, l, s);
  ShowRgb(c);
  dialog_->SetNewColor(c);
  dialog_->SelectStandardColor(Red(c), Green(c), Blue(c));
  field->SetHLS(h, l, s);
  lum->SetHLS(h, l, s);
}

void CColorPage2::OnLumBar() {
  // The bar supplies only the luminance; -1 stands in the places of hue and saturation, and the
  // complete colour is then read back from the field.
  field->SetHLS(-1, lum->GetHLS().l, -1, false);
  const Hls hls = field->GetHLS();
  ShowHls(hls.h, hls.l, hls.s);
  const uint32_t c = hls_to_rgb_unit(hls.h, hls.l, hls.s);
  dialog_->SetNewColor(c);
  ShowRgb(c);
  dialog_->SelectStandardColor(Red(c), Green(c), Blue(c));
}

// The counterpart of OnLumBar: hue and saturation go to the bar, with -1 in the place of the
// luminance.
void CColorPage2::OnField() {
  const Hls hls = field->GetHLS();
  lum->SetHLS(hls.h, -1, hls.s);
  ShowRgb(field->GetColor());
  ShowHls(hls.h, hls.l, hls.s);
  const uint32_t c = hls_to_rgb_unit(hls.h, hls.l, hls.s);
  dialog_->SetNewColor(c);
  dialog_->SelectStandardColor(Red(c), Green(c), Blue(c));
}

// --- the dialog

MoreColorsDlg::MoreColorsDlg(uint32_t initial_colour, uint32_t /*flags*/, QWidget* parent)
    : QDialog(parent), current_colour_(initial_colour & 0xFFFFFF), new_colour_(initial_colour & 0xFFFFFF) {
  // Only builds the controls. The colours wait for OnInitDialog because SetCurrentColor and alpha
  // may still be set before the dialog opens.
  setObjectName(QStringLiteral("16961"));
  setWindowTitle(QStringLiteral("Colors"));
  auto* layout = new QHBoxLayout(this);
  sheet_ = new QTabWidget(this);
  sheet_->setObjectName(QStringLiteral("sheet"));
  // The pages keep a pointer to this dialog but must not call it yet: SetNewColor uses preview_,
  // which is made further down.
  standard_ = new CColorPage1(this);
  custom_ = new CColorPage2(this);
  // The titles stay empty until OnInitDialog fills in the translated ones.
  sheet_->addTab(standard_, QString());
  sheet_->addTab(custom_, QString());
  layout->addWidget(sheet_);
  auto* side = new QVBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("2"));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  side->addWidget(ok);
  side->addWidget(cancel);
  side->addStretch();
  auto* new_label = new QLabel(QStringLiteral("New"), this);
  new_label->setAlignment(Qt::AlignCenter);
  preview_ = MakePicker(this, "16662", kPreviewSize, ColorPickerKind::kPreview);
  auto* current_label = new QLabel(QStringLiteral("Current"), this);
  current_label->setAlignment(Qt::AlignCenter);
  side->addWidget(new_label);
  side->addWidget(preview_, 0, Qt::AlignHCenter);
  side->addWidget(current_label);
  layout->addLayout(side);
}

void MoreColorsDlg::OnInitDialog() {
  // DoModal calls this before exec, and the show event calls it again; a later showing would
  // otherwise put the controls back to the starting colour.
  if (initialised_) return;
  initialised_ = true;
  TranslateWindow(this);
  preview_->SetSecondColor(current_colour_);
  preview_->SetColor(new_colour_);
  standard_->hex->SelectColor(current_colour_);
  standard_->grey->SelectColor(current_colour_);
  SetCustomValues(Red(current_colour_), Green(current_colour_), Blue(current_colour_), alpha);
  sheet_->setTabText(0, Tr("Standard"));
  sheet_->setTabText(1, Tr("Custom"));
}

int MoreColorsDlg::DoModal() {
  OnInitDialog();
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void MoreColorsDlg::showEvent(QShowEvent* e) {
  // Covers a dialog that is shown without DoModal, and fills the controls before they appear.
  OnInitDialog();
  QDialog::showEvent(e);
}

void MoreColorsDlg::SetNewColor(uint32_t colorref) {
  new_colour_ = colorref;
  preview_->SetColor(colorref);
  // repaint draws at once, where update would wait for the event loop, so the preview keeps up
  // with the picker.
  preview_->repaint();
}

// Called from the Custom page's handlers, so that the Standard page follows a colour chosen there.
void MoreColorsDlg::SelectStandardColor(int red, int green, int blue) {
  standard_->hex->SelectColor(Rgb(red, green, blue));
  standard_->grey->SelectColor(Rgb(red, green, blue));
}

void MoreColorsDlg::SetCustomValues(int red, int green, int blue, int value) {
  custom_->SetValues(red, green, blue, value);
}
