/*
 * Lets the user pick a picture from the store's list or from a file, and previews it. The list and
 * the browse button both set data.path, pass it to the shared ImageDlgState with the current time,
 * and ask the preview to repaint from that state. A timer advances the state and repaints when
 * something moved. Ok or Cancel on the state ends the choice, and the timer is stopped before
 * either.
 */
#include "objectui/ui/image_dlg.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "objectui/ui/dialog_buttons.h"
#include "platform/message_service.h"

namespace {

// The open-file filter of the picture types, in Qt's form. Both cases of
// each extension: file names on this system keep their case.
QString PictureFilter() {
  // Gives both spellings of a pattern: "jpg" becomes "*.jpg *.JPG".
  auto both = [](const char* ext) { return QStringLiteral("*.%1 *.%2").arg(QString::fromLatin1(ext), QString::fromLatin1(ext).toUpper()); };
  const QString all = QStringList{both("jpg"), both("jpeg"), both("bmp"), both("tga"), both("gif"), both("png")}.join(QLatin1Char(' '));
  // All nine markers are filled by one arg call, so a percent sign inside a translated name is not
  // taken for a marker.
  return QStringLiteral("%1 (%2);;JPEG (%3);;PNG (%4);;BMP (%5);;%6 (%7);;GIF (%8);;%9 (*)")
      .arg(QString::fromStdString(TranslateText("All Formats")), all, both("jpg") + QStringLiteral(" ") + both("jpeg"),
           both("png"), both("bmp"), QString::fromStdString(TranslateText("Targa file")), both("tga"), both("gif"),
           QString::fromStdString(TranslateText("All Files")));
}

}  // namespace

// Keeps just a pointer to the dialog's state and reads it at each paint, so the dialog has to call
// update() after changing that state.
CImagePreview::CImagePreview(const ImageDlgState* state, QWidget* parent) : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("1071"));
  setMinimumSize(144, 115);
}

void CImagePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setClipRect(rect());
  state_->Draw(p, width(), height());
}

CImageDlg::CImageDlg(QWidget* parent, object_store* store) : QDialog(parent), state_(store) {
  setWindowTitle(QStringLiteral("Image"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("1069"));
  preview_ = new CImagePreview(&state_, this);
  path_ = new QLineEdit(this);
  path_->setObjectName(QStringLiteral("1072"));
  path_->setReadOnly(true);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
  browse->setObjectName(QStringLiteral("1006"));
  browse->setAutoDefault(false);

  auto* outer = new QHBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Images"), this), 0, 0);
  grid->addWidget(list_, 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("Preview"), this), 0, 1);
  grid->addWidget(preview_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("File"), this), 2, 0, 1, 2);
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(path_, 1);
  file_row->addWidget(browse);
  grid->addLayout(file_row, 3, 0, 1, 2);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  outer->addLayout(grid, 1);
  outer->addWidget(MakeOkCancel(this));
  resize(560, 340);

  elapsed_.start();
  // Milliseconds since construction. Selection, browsing and ticks must share this one clock so
  // that their times can be compared.
  clock = [this] { return uint64_t(elapsed_.elapsed()); };
  ask_file = [](QWidget* parent) {
    const QString chosen = QFileDialog::getOpenFileName(parent, QString(), QString(), PictureFilter());
    return chosen.toStdString();
  };
  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, &CImageDlg::OnTimer);
  connect(list_, &QListWidget::currentRowChanged, this, [this] { OnSelection(); });
  connect(browse, &QPushButton::clicked, this, &CImageDlg::OnBrowse);
}

// Covers a dialog destroyed without OK or Cancel. It also runs after those, so the state's Cancel
// must accept being called once more.
CImageDlg::~CImageDlg() {
  timer_.stop();
  state_.Cancel();
}

int CImageDlg::DoModal() {
  TranslateWindow(this);
  LoadControls();
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CImageDlg::LoadControls() {
  // Drops the entry of an earlier run, so a non-null entry can only come from accept.
  data.entry = nullptr;
  ShowPath();
  // Without a store the path is still shown, but the list stays empty and the timer does not
  // start.
  if (!state_.store()) return;
  // Clearing, filling and setting the row would each be able to trigger OnSelection. With signals
  // blocked, it runs once, by the explicit call below.
  const QSignalBlocker block(list_);
  list_->clear();
  for (const std::string& p : state_.ListPaths()) list_->addItem(QString::fromStdString(p));
  const int row = state_.InitialRow(data.path);
  // When no row fits data.path, nothing is selected and the path stays as the caller gave it.
  if (row >= 0) {
    list_->setCurrentRow(row);
    OnSelection();
  }
  timer_.start();
}

void CImageDlg::OnSelection() {
  QListWidgetItem* item = list_->currentItem();
  if (!item) return;
  data.path = item->text().toStdString();
  state_.Select(data.path, clock());
  ShowPath();
  preview_->update();
}

void CImageDlg::ShowPath() { path_->setText(QString::fromStdString(data.path)); }

void CImageDlg::OnBrowse() {
  const std::string chosen = ask_file ? ask_file(this) : std::string();
  // An empty result means the file dialog was cancelled; the current choice stays.
  if (chosen.empty()) return;
  data.path = chosen;
  state_.Browse(chosen, clock());
  ShowPath();
  preview_->update();
}

void CImageDlg::OnTimer() {
  // Repaints only when Tick reports a change, so a still picture is not redrawn ten times a
  // second.
  if (state_.Tick(clock())) preview_->update();
}

void CImageDlg::accept() {
  // Without a movie there is nowhere to put the picture: OK does nothing.
  if (!state_.store()) return;
  // The field is read-only, so this is the text ShowPath last put there.
  data.path = path_->text().toStdString();
  timer_.stop();
  data.entry = state_.Ok(data.path);
  QDialog::accept();
}

void CImageDlg::reject() {
  timer_.stop();
  state_.Cancel();
  QDialog::reject();
}
