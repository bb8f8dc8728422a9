/*
 * Edits the program's current 256-colour palette in place, as a grid of 16 by 16 swatches with
 * table presets and loading and saving of files. The grid and the dialog keep no working copy:
 * each reads and changes the palette through the shared palette functions, and the grid is then
 * told to repaint. OK therefore has nothing left to write. Cancelling puts back the bytes that the
 * dialog copied when it was constructed.
 */
#include "export/ui/color_table_dlg.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <cstring>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "export/ui/ok_cancel.h"
#include "imaging/palette.h"
#include "platform/message_service.h"

namespace {

const char* kActFilter = "Color Table (*.act)|*.act|All Files (*.*)|*.*||";

// Turns a list of name and pattern pairs, split by bars, into Qt's form. The pattern halves are
// dropped because Qt reads the pattern from the parentheses in the name: kActFilter, if left
// untranslated, gives "Color Table (*.act);;All Files (*)".
QString QtFilter(const char* mfc) {
  const QStringList parts = QString::fromStdString(TranslateText(mfc)).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << QString(parts[i]).replace("(*.*)", "(*)");
  return filters.join(QStringLiteral(";;"));
}

}  // namespace

ColorTableSwatches::ColorTableSwatches(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("1082"));
  // Sixteen cells of 14 pixels plus a one-pixel margin on each side, 226 in all; painting and hit
  // testing both start at that margin.
  setFixedSize(16 * 14 + 2, 16 * 14 + 2);
  // The chooser is a replaceable function. It returns false on cancel and then leaves rgb
  // untouched.
  choose_colour = [this](int, uint8_t rgb[3]) {
    const QColor chosen = QColorDialog::getColor(QColor(rgb[0], rgb[1], rgb[2]), this);
    if (!chosen.isValid()) return false;
    rgb[0] = static_cast<uint8_t>(chosen.red());
    rgb[1] = static_cast<uint8_t>(chosen.green());
    rgb[2] = static_cast<uint8_t>(chosen.blue());
    return true;
  };
}

// With cells of 14 pixels, the point (30, 16) becomes (29, 15) inside the margin: row 1, column 2,
// swatch 18. Points on the margin or past the last cell give kNone.
int ColorTableSwatches::SwatchAt(QPoint p) const {
  const int cell = CellSize();
  if (cell <= 0) return kNone;
  const int x = p.x() - 1, y = p.y() - 1;
  if (x < 0 || y < 0 || x >= cell * 16 || y >= cell * 16) return kNone;
  return (y / cell) * 16 + x / cell;
}

void ColorTableSwatches::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const uint8_t* table = palette_select("current");
  const int cell = CellSize();
  for (int i = 0; i < 256; ++i) {
    const QRect r(1 + cell * (i % 16), 1 + cell * (i / 16), cell, cell);
    p.fillRect(r, QColor(table[i * 3], table[i * 3 + 1], table[i * 3 + 2]));
    if (i == selected_) {
      p.setPen(QColor(255 - table[i * 3], 255 - table[i * 3 + 1], 255 - table[i * 3 + 2]));
      // drawRect paints one pixel beyond the rectangle's width and height, so the outline keeps
      // one pixel of the swatch's own colour around it.
      p.drawRect(r.adjusted(1, 1, -2, -2));
    }
  }
}

void ColorTableSwatches::mousePressEvent(QMouseEvent* e) {
  const int hit = SwatchAt(e->position().toPoint());
  if (hit != selected_) {
    selected_ = hit;
    update();
  }
  QWidget::mousePressEvent(e);
}

// Edits the swatch chosen by the press, wherever the button is released. The palette is set as a
// whole, so the three new bytes go into a full copy first; swatch 18 fills bytes 54 to 56.
void ColorTableSwatches::mouseReleaseEvent(QMouseEvent* e) {
  QWidget::mouseReleaseEvent(e);
  if (e->button() != Qt::LeftButton || selected_ < 0 || selected_ > 255 || !choose_colour) return;
  uint8_t rgb[3];
  std::memcpy(rgb, palette_select("current") + selected_ * 3, 3);
  if (!choose_colour(selected_, rgb)) return;
  uint8_t table[768];
  std::memcpy(table, palette_select("current"), sizeof table);
  std::memcpy(table + selected_ * 3, rgb, 3);
  palette_set_current(table, sizeof table);
  update();
}

CColorTableDlg::CColorTableDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("235"));
  setWindowTitle(QStringLiteral("Color Table"));
  // Must come before any edit can happen, since reject() restores from this copy.
  std::memcpy(opened_with_.data(), palette_select("current"), opened_with_.size());
  table_ = new QComboBox(this);
  table_->setObjectName(QStringLiteral("1079"));
  swatches_ = new ColorTableSwatches(this);
  auto* load = new QPushButton(QStringLiteral("&Load..."), this);
  load->setObjectName(QStringLiteral("1081"));
  auto* save = new QPushButton(QStringLiteral("&Save..."), this);
  save->setObjectName(QStringLiteral("1080"));
  auto* buttons = MakeExportOkCancel(this, Qt::Vertical);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Table"), this), 0, 0);
  grid->addWidget(table_, 0, 1);
  grid->addWidget(swatches_, 1, 0, 3, 2);
  grid->addWidget(buttons, 0, 2, 2, 1);
  grid->addWidget(load, 2, 2);
  grid->addWidget(save, 3, 2);
  TranslateWindow(this);
  table_->addItem(QString::fromStdString(TranslateText("System (Windows)")));
  table_->addItem(QString::fromStdString(TranslateText("System (Mac OS)")));
  table_->setCurrentIndex(0);
  // activated fires only on a user's choice, so opening the dialog leaves the current palette
  // alone although the box shows its first entry.
  connect(table_, &QComboBox::activated, this, &CColorTableDlg::OnTableChange);
  connect(load, &QPushButton::clicked, this, &CColorTableDlg::OnLoad);
  connect(save, &QPushButton::clicked, this, &CColorTableDlg::OnSave);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CColorTableDlg::reject);
}

int CColorTableDlg::DoModal() { return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL; }

void CColorTableDlg::OnTableChange(int index) {
  // Index 1 is the second entry added in the constructor; the order there and the test here must
  // agree.
  palette_select(index == 1 ? "mac" : "windows");
  swatches_->update();
}

void CColorTableDlg::OnLoad() {
  const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), QtFilter(kActFilter));
  if (file.isEmpty()) return;
  palette_load(file.toStdString());
  swatches_->update();
}

void CColorTableDlg::OnSave() {
  QFileDialog dialog(this, QString(), QString(), QtFilter(kActFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("act"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::string path = dialog.selectedFiles().first().toStdString();
  if (palette_save(path)) return;
  std::string text = TranslateText("Bad file name :%s");
  // Replaced by search, not by a format call, so a translation without the placeholder is shown as
  // it stands.
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, path);
  platform::show_message(text, platform::MB_OK | platform::MB_ICONWARNING);
}

// Cancel, Escape and closing the window all arrive here.
void CColorTableDlg::reject() {
  // The palette as it was when the editor opened.
  palette_set_current(opened_with_.data(), static_cast<int>(opened_with_.size()));
  QDialog::reject();
}
