/*
 * Five modal dialogs and the anchor grid two of them share are built and run here. Each
 * constructor creates the widgets, puts in the starting values and then connects most of its
 * signals, so that filling the fields does not count as user input. Handlers keep plain result
 * fields in step with the widgets, and the caller reads those fields after DoModal returns IDOK.
 * OK goes through a handler of each dialog, which can store a result or, in some dialogs, refuse
 * to close.
 */
#include "mainframe/movie_op_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/special_folder.h"
#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "mainframe/shell_dialogs.h"
#include "movie/vistrel.h"
#include "platform/message_service.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Returns the same pointer with its own type, so that a widget can be created, named and stored in
// one expression.
template <class W>
W* Named(W* w, const char* id) {
  w->setObjectName(QLatin1String(id));
  return w;
}

// Only Cancel is connected here. Each dialog connects OK itself, because it has to store or check
// something before it calls accept. The name "1" also lets CMergaDlg::OnBrowse find the OK button
// later.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// Our own arrow pictures, 20 x 20: a shaft and a head pointing one of eight
// ways (0 up-left ... 7 down-right).
void DrawArrow(QPainter& p, const QRectF& box, int arrow, const QColor& colour) {
  // The two tables are read together, one step per arrow number, with y growing downwards: arrow 2
  // is (1, -1), up and to the right.
  static constexpr int kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
  static constexpr int kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  // kNoArrow is 9 and ends here, before the tables, which have eight entries, are indexed.
  if (arrow < 0 || arrow > 7) return;
  QPointF d(kDx[arrow], kDy[arrow]);
  const double len = std::hypot(d.x(), d.y());
  // A diagonal step is about 1.41 long. Scaling it to 1 makes diagonal arrows the same length as
  // straight ones.
  d /= len;
  // In a box from (0, 0) to (20, 20), the right arrow runs from (3, 10) to (17, 10).
  const QPointF c = box.center(), tip = c + d * 7.0, tail = c - d * 7.0;
  // n is d turned by a quarter, used to set the two back corners of the head 4.5 to either side of
  // the shaft.
  const QPointF n(-d.y(), d.x());
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap));
  // The shaft stops 3 short of the tip, inside the filled head, so its round end does not blunt
  // the point.
  p.drawLine(tail, tip - d * 3.0);
  QPainterPath head;
  head.moveTo(tip);
  head.lineTo(tip - d * 6.0 + n * 4.5);
  head.lineTo(tip - d * 6.0 - n * 4.5);
  head.closeSubpath();
  p.fillPath(head, colour);
  p.restore();
}

// The documents folder is handed over as the default for a profile without a project folder.
std::string FolderOfProfile(const platform::Profile& profile) {
  const std::string documents = GetSpecialFolder(kCsidlPersonal, false).string();
  return profile.get_string("application", "default_project_dir", documents);
}

}  // namespace

// --- the grid

AnchorGrid::AnchorGrid(QWidget* parent) : QWidget(parent) { setFixedSize(3 * kCell, 3 * kCell); }

// A cell outside the grid is ignored and the old choice stays. The whole widget is repainted,
// since the arrows of the other cells can depend on the choice too.
void AnchorGrid::setChoice(int cell) {
  if (cell < 0 || cell > 8) return;
  choice_ = cell;
  update();
}

int AnchorGrid::cellAt(const QPoint& p) {
  // Negative points have to be refused before the division, which rounds towards zero and would
  // put x = -5 into column 0. Inside, the point (50, 30) gives row 1 and column 2, so cell 5.
  if (p.x() < 0 || p.y() < 0 || p.x() >= 3 * kCell || p.y() >= 3 * kCell) return -1;
  return p.y() / kCell * 3 + p.x() / kCell;
}

void AnchorGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int cell = 0; cell < 9; ++cell) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = QRect(cell % 3 * kCell, cell / 3 * kCell, kCell, kCell);
    option.state |= cell == choice_ ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p, this);
    // The chosen cell gets a filled square inside its frame and skips the arrow.
    if (cell == choice_) {
      p.fillRect(option.rect.adjusted(6, 6, -6, -6), palette().color(QPalette::Highlight));
      continue;
    }
    // The 20 x 20 picture sits 2 pixels inside the 24 pixel cell on each side.
    DrawArrow(p, QRectF(option.rect.topLeft() + QPointF(2, 2), QSizeF(20, 20)), arrowAt(cell),
              palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  }
}

// The choice follows the point where the left button is let go, not where it was pressed. Letting
// go outside the grid changes nothing.
void AnchorGrid::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int cell = cellAt(e->position().toPoint());
  if (cell >= 0) setChoice(cell);
}

// --- "Canvas Size"

CCanvasSizeDlg::CCanvasSizeDlg(vistrel& movie, QWidget* owner) : QDialog(owner), movie_(movie) {
  setObjectName(QStringLiteral("303"));
  setWindowTitle(QStringLiteral("Canvas Size"));
  // This comes before the sizes are read, so that both changes are measured from a canvas that
  // already holds the capture area. The widened canvas stays in the movie after Cancel as well.
  ContainCaptureArea(movie_);
  canvas_width_ = std::abs(movie_.canvas_rect.right - movie_.canvas_rect.left);
  canvas_height_ = std::abs(movie_.canvas_rect.bottom - movie_.canvas_rect.top);
  auto* layout = new QGridLayout(this);
  width_edit = Named(new QSpinBox(this), "1131");
  height_edit = Named(new QSpinBox(this), "1173");
  // The range has to be set before the values, because a spin box limits setValue to its range and
  // starts with a maximum of 99.
  for (QSpinBox* s : {width_edit, height_edit}) s->setRange(0, 4800);
  width_edit->setValue(canvas_width_);
  height_edit->setValue(canvas_height_);
  width_change_label = Named(new QLabel(QStringLiteral("+0"), this), "1186");
  height_change_label = Named(new QLabel(QStringLiteral("+0"), this), "1187");
  layout->addWidget(new QLabel(QStringLiteral("Current width:"), this), 0, 0);
  layout->addWidget(Named(new QLabel(QString::number(canvas_width_), this), "1130"), 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("Current height:"), this), 1, 0);
  layout->addWidget(Named(new QLabel(QString::number(canvas_height_), this), "1174"), 1, 1);
  layout->addWidget(new QLabel(QStringLiteral("Width:"), this), 2, 0);
  layout->addWidget(width_edit, 2, 1);
  layout->addWidget(width_change_label, 2, 2);
  layout->addWidget(new QLabel(QStringLiteral("Height:"), this), 3, 0);
  layout->addWidget(height_edit, 3, 1);
  layout->addWidget(height_change_label, 3, 2);
  layout->addWidget(new QLabel(QStringLiteral("Anchor:"), this), 4, 0);
  grid = Named(new AnchorGrid(this), "1176");
  // The function reads the choice and both changes each time a cell is painted, so later edits
  // need a repaint but no new function.
  grid->setArrows([this](int cell) { return CanvasArrow(grid->choice(), cell, width_change, height_change); });
  layout->addWidget(grid, 4, 1);
  auto* buttons = OkCancel(this);
  // The dialog closes with IDOK even when the new canvas was refused. The caller has to look at
  // changed to tell the two cases apart.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    OnOK();
    accept();
  });
  layout->addWidget(buttons, 5, 0, 1, 3);
  // Connected after the first setValue calls, so the changes start at 0 and the labels at "+0".
  connect(width_edit, &QSpinBox::valueChanged, this, &CCanvasSizeDlg::OnWidthChanged);
  connect(height_edit, &QSpinBox::valueChanged, this, &CCanvasSizeDlg::OnHeightChanged);
  TranslateWindow(this);
  width_edit->setFocus();
  width_edit->selectAll();
}

int CCanvasSizeDlg::DoModal() { return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL; }

// With a canvas 640 wide, typing 700 gives a change of 60 and the text "+60". The grid needs its
// own update, since an arrow may turn or vanish while the anchor stays the same.
void CCanvasSizeDlg::OnWidthChanged(int value) {
  width_change = value - canvas_width_;
  width_change_label->setText(Q(ChangeText(width_change)));
  grid->update();
}

void CCanvasSizeDlg::OnHeightChanged(int value) {
  height_change = value - canvas_height_;
  height_change_label->setText(Q(ChangeText(height_change)));
  grid->update();
}

void CCanvasSizeDlg::OnOK() { changed = ApplyCanvasChange(movie_, grid->choice(), width_change, height_change); }

// --- "Movie Size"

CScaleDlg::CScaleDlg(const vistrel* movie, QWidget* owner) : QDialog(owner), movie_(movie) {
  setObjectName(QStringLiteral("400"));
  setWindowTitle(QStringLiteral("Movie Size"));
  auto* layout = new QGridLayout(this);
  width_edit = Named(new QLineEdit(this), "1210");
  height_edit = Named(new QLineEdit(this), "1207");
  width_percent_edit = Named(new QLineEdit(this), "1208");
  height_percent_edit = Named(new QLineEdit(this), "1209");
  layout->addWidget(new QLabel(QStringLiteral("Width:"), this), 0, 0);
  layout->addWidget(width_edit, 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("pixels"), this), 0, 2);
  layout->addWidget(width_percent_edit, 0, 3);
  layout->addWidget(new QLabel(QStringLiteral("%"), this), 0, 4);
  layout->addWidget(new QLabel(QStringLiteral("Height:"), this), 1, 0);
  layout->addWidget(height_edit, 1, 1);
  layout->addWidget(new QLabel(QStringLiteral("pixels"), this), 1, 2);
  layout->addWidget(height_percent_edit, 1, 3);
  layout->addWidget(new QLabel(QStringLiteral("%"), this), 1, 4);
  constrain = Named(new QCheckBox(QStringLiteral("Constrain Proportions"), this), "1211");
  layout->addWidget(constrain, 2, 0, 1, 5);
  smooth_choice = Named(new QRadioButton(QStringLiteral("Smooth"), this), "1038");
  fast_choice = Named(new QRadioButton(QStringLiteral("Fast"), this), "1039");
  layout->addWidget(smooth_choice, 3, 0, 1, 2);
  layout->addWidget(fast_choice, 3, 2, 1, 3);
  auto* buttons = OkCancel(this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CScaleDlg::OnOK);
  layout->addWidget(buttons, 4, 0, 1, 5);
  // Without a movie the four edits stay empty, Typed ignores input and OK closes the dialog with
  // width and height still 0.
  if (movie_) {
    // The movie's size is that of its capture rectangle, not of its canvas.
    edits_.Reset(movie_->capture_rect.right - movie_->capture_rect.left,
                 movie_->capture_rect.bottom - movie_->capture_rect.top);
    Show(nullptr);
  }
  // Both boxes are set before the connection below. The checked state agrees with the starting
  // value of edits_.constrain, so the two begin in step.
  constrain->setChecked(true);
  smooth_choice->setChecked(true);
  // Switching this on or off recalculates nothing. It takes effect with the next typed character.
  connect(constrain, &QCheckBox::toggled, this, [this](bool on) { edits_.constrain = on; });
  connect(width_edit, &QLineEdit::textChanged, this, [this] { Typed(&ScaleEdits::WidthTyped, width_edit); });
  connect(height_edit, &QLineEdit::textChanged, this, [this] { Typed(&ScaleEdits::HeightTyped, height_edit); });
  connect(width_percent_edit, &QLineEdit::textChanged, this, [this] { Typed(&ScaleEdits::WidthPercentTyped, width_percent_edit); });
  connect(height_percent_edit, &QLineEdit::textChanged, this, [this] { Typed(&ScaleEdits::HeightPercentTyped, height_percent_edit); });
  TranslateWindow(this);
  width_edit->setFocus();
  width_edit->selectAll();
}

// Copies edits_ into the fields. setText emits textChanged at once, and updating_ makes Typed
// ignore those signals. Without it the rounded values would feed back: for a movie 640 wide,
// typing 333 shows 52 percent, and taking that 52 as input would turn the width into 332.
void CScaleDlg::Show(const QLineEdit* typed) {
  updating_ = true;
  // The edit being typed into keeps its text.
  auto put = [typed](QLineEdit* e, int v) {
    // Rewriting the edit in use would move its cursor and turn an emptied field into "0" while the
    // user is still typing.
    if (e != typed) e->setText(QString::number(v));
  };
  put(width_edit, edits_.width);
  put(height_edit, edits_.height);
  put(width_percent_edit, edits_.width_percent);
  put(height_percent_edit, edits_.height_percent);
  updating_ = false;
}

// The member pointer selects the rule for the edit that changed, so all four edits share the same
// path: read the text, update edits_, show the other three. Text without a leading number counts
// as 0.
void CScaleDlg::Typed(void (ScaleEdits::*update)(int), const QLineEdit* edit) {
  if (updating_ || !movie_) return;
  (edits_.*update)(AtoiLike(edit->text().toStdString()));
  Show(edit);
}

int CScaleDlg::DoModal() { return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL; }

void CScaleDlg::OnOK() {
  if (!movie_) {
    accept();
    return;
  }
  // The sizes are read from the edits again, so what the user sees is what counts. They are stored
  // before the test and are meant to be read only after IDOK.
  width = AtoiLike(width_edit->text().toStdString());
  height = AtoiLike(height_edit->text().toStdString());
  // A side outside the accepted range leaves the dialog open, without a message.
  if (!MovieSizeAccepted(width, height)) return;
  smooth = smooth_choice->isChecked();
  accept();
}

// --- "Split movie from current position"

CSplitDlg::CSplitDlg(platform::Profile& profile, QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("336"));
  setWindowTitle(QStringLiteral("Split movie from current position"));
  auto* layout = new QVBoxLayout(this);
  auto* part_box = new QGroupBox(QStringLiteral("Cut"), this);
  auto* part_layout = new QHBoxLayout(part_box);
  former = Named(new QRadioButton(QStringLiteral("Former"), part_box), "1030");
  latter = Named(new QRadioButton(QStringLiteral("Latter"), part_box), "1031");
  part_layout->addWidget(former);
  part_layout->addWidget(latter);
  auto* disposal_box = new QGroupBox(QStringLiteral("The part cut off"), this);
  auto* disposal_layout = new QGridLayout(disposal_box);
  throw_away = Named(new QRadioButton(QStringLiteral("Throw away "), disposal_box), "1032");
  save_as = Named(new QRadioButton(QStringLiteral("Save as..."), disposal_box), "1033");
  name_edit = Named(new QLineEdit(disposal_box), "1007");
  browse = Named(new QPushButton(QStringLiteral("&Browse..."), disposal_box), "1006");
  path_edit = Named(new QLineEdit(disposal_box), "1005");
  path_edit->setReadOnly(true);
  disposal_layout->addWidget(throw_away, 0, 0, 1, 3);
  disposal_layout->addWidget(save_as, 1, 0);
  disposal_layout->addWidget(name_edit, 1, 1);
  disposal_layout->addWidget(browse, 1, 2);
  disposal_layout->addWidget(path_edit, 2, 0, 1, 3);
  layout->addWidget(part_box);
  layout->addWidget(disposal_box);
  auto* buttons = OkCancel(this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CSplitDlg::OnOK);
  layout->addWidget(buttons);
  auto* parts = new QButtonGroup(this);
  parts->addButton(former);
  parts->addButton(latter);
  auto* disposals = new QButtonGroup(this);
  disposals->addButton(throw_away);
  disposals->addButton(save_as);

  // These defaults match the starting values of which_part and disposal. They are set before the
  // signals are connected, so SetDisposal is called by hand below to disable the name and the
  // Browse button.
  latter->setChecked(true);
  throw_away->setChecked(true);
  // Until a name is typed or a folder chosen, path is the bare folder.
  folder = path = FolderOfProfile(profile);
  path_edit->setText(Q(path));
  SetDisposal(0);
  // Watching one button of the pair is enough: choosing Latter switches Former off, which sends
  // false and sets 0. The save_as connection below works the same way.
  connect(former, &QRadioButton::toggled, this, [this](bool on) { which_part = on ? 1 : 0; });
  connect(save_as, &QRadioButton::toggled, this, [this](bool on) { SetDisposal(on ? 1 : 0); });
  connect(name_edit, &QLineEdit::textChanged, this, [this] { UpdatePath(); });
  connect(browse, &QPushButton::clicked, this, &CSplitDlg::OnBrowse);
  TranslateWindow(this);
  path_edit->setFocus();
}

int CSplitDlg::DoModal() { return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL; }

// The name and Browse matter only for a saved part, so they are disabled otherwise. Choosing to
// save moves the keyboard to the name, which OnOK requires.
void CSplitDlg::SetDisposal(int value) {
  disposal = value;
  name_edit->setEnabled(value == 1);
  browse->setEnabled(value == 1);
  if (value == 1) name_edit->setFocus();
}

// path is derived from folder and the name, and folder itself is left alone. With "/work" and
// "clip" it becomes "/work/clip", and typing further replaces the name instead of adding another
// level.
void CSplitDlg::UpdatePath() {
  path = SplitPathText(folder, name_edit->text().toStdString());
  path_edit->setText(Q(path));
}

void CSplitDlg::OnBrowse() {
  std::string chosen;
  if (!BrowseForFolder(chosen, TranslateText("Choose project root directory"), this, "", path) || chosen.empty())
    return;
  // Only the folder is replaced. A name already typed is kept and joined to the new folder.
  folder = chosen;
  UpdatePath();
}

// A part that is thrown away needs no checks. For a saved one, each refusal returns before accept
// and puts the keyboard back on the name, so the dialog stays open for another try.
void CSplitDlg::OnOK() {
  if (disposal == 1) {
    UpdatePath();
    // Trimming serves this test only: a name of blanks is refused, but blanks around a real name
    // stay in path.
    if (name_edit->text().trimmed().isEmpty()) {
      ShowMessageOwned(this, TranslateText("Project name can't empty"), platform::MB_OK);
      name_edit->setFocus();
      return;
    }
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // existing name. If the status cannot be read, exists gives false and the attempt to create
    // the folder below reports the error.
    if (fs::exists(fs::symlink_status(path, ec))) {
      // Answering Yes only lets the dialog close. Nothing is deleted or overwritten at this point.
      if (ShowMessageOwned(this, TranslateText("This file name already exists. Do you want to overwrite it?"),
                           platform::MB_YESNO) != platform::IDYES) {
        name_edit->setFocus();
        return;
      }
    } else {
      // Whether the folder can be made at all, tried now and undone: a
      // failure is said here, not after the movie was cut.
      const bool made = fs::create_directory(path, ec);
      // Both results are needed: create_directory can return false without an error when a
      // directory of that name has appeared since the test. It makes one level only, so a missing
      // parent folder also ends here.
      if (!made || ec) {
        ShowMessageOwned(this, TranslateText("The folder cannot be created:") + " " + path +
                                   (ec ? " (" + ec.message() + ")" : std::string()),
                         platform::MB_OK);
        name_edit->setFocus();
        return;
      }
      // The trial folder is empty, so a plain remove is enough. The name is free again when the
      // dialog closes.
      fs::remove(path, ec);
    }
  }
  accept();
}

// --- "Merge movie"

CMergaDlg::CMergaDlg(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("339"));
  setWindowTitle(QStringLiteral("Merge movie"));
  auto* layout = new QGridLayout(this);
  path_edit = Named(new QLineEdit(this), "1005");
  path_edit->setReadOnly(true);
  browse = Named(new QPushButton(QStringLiteral("&Browse..."), this), "1006");
  layout->addWidget(new QLabel(QStringLiteral("Movie file:"), this), 0, 0);
  layout->addWidget(path_edit, 0, 1);
  layout->addWidget(browse, 0, 2);
  at_beginning = Named(new QRadioButton(QStringLiteral("At the beginning"), this), "1034");
  at_end = Named(new QRadioButton(QStringLiteral("At the end"), this), "1035");
  layout->addWidget(at_beginning, 1, 0);
  layout->addWidget(at_end, 1, 1);
  layout->addWidget(new QLabel(QStringLiteral("Alignment:"), this), 2, 0);
  // This grid gets no arrow function, so its other cells stay blank. The choice starts at cell 0,
  // the top left.
  grid = Named(new AnchorGrid(this), "1176");
  layout->addWidget(grid, 2, 1);
  auto* buttons = OkCancel(this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CMergaDlg::OnOK);
  layout->addWidget(buttons, 3, 0, 1, 3);
  // Set before the connection below and equal to the starting value of insert_at, 1.
  at_end->setChecked(true);
  connect(at_beginning, &QRadioButton::toggled, this, [this](bool on) { insert_at = on ? 0 : 1; });
  connect(browse, &QPushButton::clicked, this, &CMergaDlg::OnBrowse);
  TranslateWindow(this);
  // The field only shows what Browse chose: it says so, and the keyboard
  // starts on Browse.
  path_edit->setPlaceholderText(Q(TranslateText("Click \"Browse...\" to choose the movie to merge")));
  browse->setFocus();
}

int CMergaDlg::DoModal() { return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL; }

int CMergaDlg::alignment() const { return grid->choice(); }

// Sets the stored file and the shown text together. OnOK tests the stored file, so a caller that
// presets a movie should come through here instead of writing to the edit.
void CMergaDlg::SetFile(const std::string& chosen) {
  file = chosen;
  path_edit->setText(Q(file));
}

void CMergaDlg::OnBrowse() {
  // The text is a list of label and pattern pairs divided by bars. Skipping empty parts removes
  // what the two closing bars would add.
  const QStringList parts =
      Q(TranslateText("Orvanto files (*.mvq)|*.mvq|All Files (*.*)|*.*||")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList filters;
  // The step of two takes the labels and passes over the patterns, since Qt reads the pattern from
  // the brackets in the label. The untranslated text becomes "Orvanto files (*.mvq);;All Files
  // (*)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    // Qt takes "*.*" literally, which would hide files without a dot in their name.
    name.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    filters << name;
  }
  QFileDialog dialog(this, QString(), QString(), filters.join(QStringLiteral(";;")));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("mvq"));
  // Cancelling keeps a file chosen earlier.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SetFile(dialog.selectedFiles().first().toStdString());
  // Chosen, the next Return merges it instead of browsing again.
  if (auto* ok = findChild<QPushButton*>(QStringLiteral("1"))) ok->setFocus();
}

// Without a file the dialog stays open and the keyboard goes to Browse, the way to supply one.
void CMergaDlg::OnOK() {
  if (file.empty()) {
    ShowMessageOwned(this, TranslateText("No movie is chosen to merge. Click \"Browse...\" to choose one."),
                     platform::MB_OK);
    browse->setFocus();
    return;
  }
  accept();
}

// --- "Moving to a frame"

CMoveToTimeDlg::CMoveToTimeDlg(const vistrel* movie, uint32_t start_ms, uint32_t duration_ms, QWidget* owner)
    : QDialog(owner), start(start_ms), duration(duration_ms), saved_start_(start_ms), saved_duration_(duration_ms) {
  setObjectName(QStringLiteral("293"));
  setWindowTitle(QStringLiteral("Moving to a frame"));
  // The comparison keeps the unsigned difference from wrapping. Without a movie, or with an end
  // not after the start, the length stays 0.
  if (movie && movie->end_ms > movie->start_ms) length_ = movie->end_ms - movie->start_ms;
  auto* layout = new QGridLayout(this);
  start_edit = Named(new QSpinBox(this), "1005");
  duration_edit = Named(new QSpinBox(this), "1007");
  // Show limits values to this same maximum, so the two have to be changed together.
  for (QSpinBox* s : {start_edit, duration_edit}) s->setRange(0, 9999999);
  to_head = Named(new QRadioButton(QStringLiteral("To the head"), this), "1038");
  to_end = Named(new QRadioButton(QStringLiteral("To the end"), this), "1039");
  start_resume = Named(new QRadioButton(QStringLiteral("Resume"), this), "1040");
  over_all = Named(new QRadioButton(QStringLiteral("Over all frames"), this), "1041");
  duration_resume = Named(new QRadioButton(QStringLiteral("Resume"), this), "1042");
  start_labels = Named(new QComboBox(this), "1062");
  duration_labels = Named(new QComboBox(this), "1063");
  // Both lists get the same entries, each carrying its time from the start of the movie. With a
  // movie starting at 1000, a label at 3500 carries 2500, and one before the start carries 0.
  for (QComboBox* list : {start_labels, duration_labels}) {
    list->addItem(Q(TranslateText("Head")), 0);
    if (movie)
      for (const auto& e : movie->events)
        if (e->kind == EVENT_FRAME_LABEL)
          list->addItem(Q(e->name), static_cast<qlonglong>(e->time_ms >= movie->start_ms ? e->time_ms - movie->start_ms : 0));
    list->addItem(Q(TranslateText("End")), static_cast<qlonglong>(length_));
    // No entry is selected at first, because the given start and duration need not lie on a label.
    list->setCurrentIndex(-1);
  }
  auto* start_box = new QGroupBox(QStringLiteral("Start"), this);
  auto* sl = new QGridLayout(start_box);
  sl->addWidget(start_edit, 0, 0, 1, 2);
  sl->addWidget(to_head, 1, 0);
  sl->addWidget(to_end, 1, 1);
  sl->addWidget(start_resume, 2, 0);
  sl->addWidget(start_labels, 2, 1);
  auto* duration_box = new QGroupBox(QStringLiteral("Duration"), this);
  auto* dl = new QGridLayout(duration_box);
  dl->addWidget(duration_edit, 0, 0, 1, 2);
  dl->addWidget(over_all, 1, 0);
  dl->addWidget(duration_resume, 1, 1);
  dl->addWidget(duration_labels, 2, 0, 1, 2);
  layout->addWidget(start_box, 0, 0);
  layout->addWidget(duration_box, 0, 1);
  auto* buttons = OkCancel(this);
  // Typing into the spin boxes does not update start and duration by itself, so the final values
  // are fetched here before the dialog closes.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    start = static_cast<uint32_t>(start_edit->value());
    duration = static_cast<uint32_t>(duration_edit->value());
    accept();
  });
  layout->addWidget(buttons, 1, 0, 1, 2);
  auto* starts = new QButtonGroup(this);
  for (QRadioButton* b : {to_head, to_end, start_resume}) starts->addButton(b);
  auto* durations = new QButtonGroup(this);
  for (QRadioButton* b : {over_all, duration_resume}) durations->addButton(b);
  // Resume fits the opening state, since the edits show the values passed in. The buttons are
  // connected to clicked, which setChecked does not emit, and which lets the user press a chosen
  // button again to apply it once more.
  start_resume->setChecked(true);
  duration_resume->setChecked(true);
  Show();

  connect(to_head, &QRadioButton::clicked, this, [this] {
    start = 0;
    Show();
  });
  connect(to_end, &QRadioButton::clicked, this, [this] {
    // The duration may have been typed by hand, so it is read before the start is worked out. With
    // a length of 10000 and a duration of 3000 the start becomes 7000.
    duration = static_cast<uint32_t>(duration_edit->value());
    start = StartAtEnd(length_, duration);
    Show();
  });
  connect(start_resume, &QRadioButton::clicked, this, [this] {
    // The saved values are set once, in the constructor, so Resume goes back to what the caller
    // passed, however many changes came between.
    start = saved_start_;
    Show();
  });
  connect(over_all, &QRadioButton::clicked, this, [this] {
    start = static_cast<uint32_t>(start_edit->value());
    // With a length of 10000, a start of 4000 gives 6000, while a start of 9950 gives the minimum
    // of 100.
    duration = DurationToEnd(length_, start);
    Show();
  });
  connect(duration_resume, &QRadioButton::clicked, this, [this] {
    duration = saved_duration_;
    Show();
  });
  // activated comes from the user's choice only, and also when the same entry is picked again, so
  // a label can be reapplied after the start was edited.
  connect(start_labels, &QComboBox::activated, this, [this](int index) {
    start = static_cast<uint32_t>(start_labels->itemData(index).toLongLong());
    Show();
  });
  connect(duration_labels, &QComboBox::activated, this, [this](int index) {
    start = static_cast<uint32_t>(start_edit->value());
    // The label is a point in time, turned into a length from the start now in the edit: a label
    // at 2500 with a start of 4000 gives 1500.
    duration = DurationToLabel(static_cast<uint32_t>(duration_labels->itemData(index).toLongLong()), start);
    Show();
  });
  TranslateWindow(this);
  start_edit->setFocus();
  start_edit->selectAll();
}

// The limit is applied while the values are still unsigned. A large one would otherwise turn
// negative as an int and show as 0.
void CMoveToTimeDlg::Show() {
  start_edit->setValue(static_cast<int>(std::min<uint32_t>(start, 9999999)));
  duration_edit->setValue(static_cast<int>(std::min<uint32_t>(duration, 9999999)));
}

int CMoveToTimeDlg::DoModal() { return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL; }
