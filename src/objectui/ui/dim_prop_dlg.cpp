/*
 * Edits a note's values through a set of widgets and hands them back in `data`. LoadControls
 * copies `data` into the widgets and starts a NoteFontChoice; the handlers then change only the
 * widgets, alignment_ and that font choice, and accept gathers everything back into `data`. The
 * caller fills `data` before the first DoModal or LoadControls. While updating_ is set, filling
 * the widgets neither rebuilds the font nor takes the keyboard focus.
 */
#include "objectui/ui/dim_prop_dlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

#include "app/ui/translate_window.h"
#include "objectui/ui/more_colors_dlg.h"
#include "objectui/ui/note_dialog_controls.h"
#include "objectui/ui/text_dlgs.h"

namespace {

// The two callout shapes as small pictures beside their choices.
QIcon shape_icon(int shape) {
  QPixmap pm(22, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  p.setBrush(QColor(255, 255, 200));
  if (shape == 0) p.drawRect(1, 1, 19, 10);
  else p.drawRoundedRect(1, 1, 19, 10, 4, 4);
  // The body starts at y 1 with height 10, so its bottom edge lies at y 11. Both lines start on
  // that edge and meet at (4, 15), which makes the callout's pointer.
  p.drawLine(6, 11, 4, 15);
  p.drawLine(4, 15, 10, 11);
  return QIcon(pm);
}

}  // namespace

// Builds and connects the widgets without reading `data`, so the caller can still fill it between
// construction and DoModal.
CDimPropDlg::CDimPropDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Note Properties"));
  setObjectName(QStringLiteral("223"));
  edit = new QPlainTextEdit(this);
  edit->setObjectName(QStringLiteral("1073"));
  font_list = new QComboBox(this);
  font_list->setObjectName(QStringLiteral("1155"));
  font_list->setMinimumWidth(160);
  size_list = new QComboBox(this);
  size_list->setObjectName(QStringLiteral("1064"));
  bold = notedlg::MakeEffectButton(QStringLiteral("B"), 0, this);
  bold->setObjectName(QStringLiteral("1159"));
  italic = notedlg::MakeEffectButton(QStringLiteral("I"), 1, this);
  italic->setObjectName(QStringLiteral("1158"));
  underline = notedlg::MakeEffectButton(QStringLiteral("U"), 2, this);
  underline->setObjectName(QStringLiteral("1160"));
  const char* captions[3] = {"L", "M", "R"};
  // The index is also the alignment number handed to OnAlign: 0 left, 1 centre, 2 right.
  for (int i = 0; i < 3; ++i) {
    align[i] = notedlg::MakeAlignButton(QString::fromLatin1(captions[i]), i, this);
    align[i]->setObjectName(QString::number(1220 + i));
  }
  colour = new notedlg::ColourButton(QStringLiteral("Color"), this);
  colour->setObjectName(QStringLiteral("1092"));
  auto* type_box = new QGroupBox(QStringLiteral("Type"), this);
  shape_group_ = new QButtonGroup(this);
  auto* type_layout = new QHBoxLayout(type_box);
  // Each button's group id equals its shape number, so accept can take the shape straight from
  // checkedId. The hidden buttons belong to the group too: when one is checked, checkedId gives 2
  // or 3 although no visible choice is marked.
  for (int i = 0; i < 4; ++i) {
    shapes[i] = new QRadioButton(type_box);
    shapes[i]->setObjectName(QString::number(1038 + i));
    shape_group_->addButton(shapes[i], i);
    if (i < 2) {
      shapes[i]->setIcon(shape_icon(i));
      shapes[i]->setIconSize(QSize(22, 16));
      type_layout->addWidget(shapes[i]);
    } else {
      shapes[i]->hide();  // the stored shapes 2 and 3 have no visible choice
    }
  }
  type_layout->addStretch(1);
  font_button = new QPushButton(QStringLiteral("&Font"), this);
  font_button->setObjectName(QStringLiteral("1089"));
  face_label = new QLabel(this);
  face_label->setObjectName(QStringLiteral("1090"));
  ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("2"));

  auto* tools = new QHBoxLayout;
  tools->addWidget(font_list, 1);
  tools->addWidget(size_list);
  tools->addWidget(bold);
  tools->addWidget(italic);
  tools->addWidget(underline);
  for (QPushButton* b : align) tools->addWidget(b);
  tools->addWidget(colour);
  auto* font_row = new QHBoxLayout;
  font_row->addWidget(font_button);
  font_row->addWidget(face_label, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(type_box, 1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* all = new QVBoxLayout(this);
  all->addLayout(tools);
  all->addWidget(edit, 1);
  all->addLayout(font_row);
  all->addLayout(buttons);
  resize(560, 300);

  // The colour goes in as the dialog's starting value and is overwritten only on OK; false tells
  // OnColour to leave everything as it was.
  choose_colour = [this](uint32_t& c) {
    MoreColorsDlg dlg(c, 0, this);
    if (dlg.DoModal() != platform::IDOK) return false;
    c = dlg.GetColor();
    return true;
  };
  // The old font is also passed to the conversion, as the base for the new one. On cancel `font`
  // keeps its value, whatever getFont returned.
  choose_font = [this](LogFont& font) {
    bool ok_pressed = false;
    const QFont chosen = QFontDialog::getFont(&ok_pressed, QFontFromLogFont(font), this, QString(),
                                              QFontDialog::ScalableFonts);
    if (ok_pressed) font = LogFontFromQFont(chosen, font);
    return ok_pressed;
  };

  // currentIndexChanged also fires when code fills or sets the lists, which is why RebuildFont
  // tests updating_. The buttons use clicked, which setChecked does not emit.
  connect(font_list, &QComboBox::currentIndexChanged, this, [this] { RebuildFont(); });
  connect(size_list, &QComboBox::currentIndexChanged, this, [this] { RebuildFont(); });
  for (QPushButton* b : {bold, italic, underline}) connect(b, &QPushButton::clicked, this, [this] { RebuildFont(); });
  for (int i = 0; i < 3; ++i) connect(align[i], &QPushButton::clicked, this, [this, i] { OnAlign(i); });
  connect(colour, &QPushButton::clicked, this, &CDimPropDlg::OnColour);
  connect(font_button, &QPushButton::clicked, this, &CDimPropDlg::OnFontButton);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CDimPropDlg::DoModal() {
  LoadControls();
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

// Works once per dialog. It may run ahead of DoModal: the second call then returns at once and
// keeps what has been changed in the widgets since.
void CDimPropDlg::LoadControls() {
  if (loaded_) return;
  loaded_ = true;
  TranslateWindow(this);
  updating_ = true;
  // The result is used as an index into shapes, so it has to be from 0 to 3.
  data.shape = NoteShapeOnOpen(data.shape);
  shapes[data.shape]->setChecked(true);
  fonts_ = std::make_unique<NoteFontChoice>(data.font);
  // With an empty face name the text box keeps its default font and the label stays empty.
  if (!data.font.face().empty()) ShowFont(data.font);
  notedlg::FillSizeList(size_list);
  edit->setPlainText(QString::fromStdString(NoteTextForEdit(data.text)));
  notedlg::FillFaceList(font_list);
  // The note's face, else the face drawn in its place (the font keeps its
  // name while that entry stays chosen), else the first.
  const int face = FaceListIndex(font_list, data.font.face());
  // Remembers the row only when its text differs from the note's face name. If the note names a
  // face that is not listed and row 4 is offered instead, stand_in_ is 4, and RebuildFont uses the
  // note's own name while row 4 stays chosen. An exact match gives -1, which no valid row equals.
  stand_in_ = face >= 0 && font_list->itemText(face).toStdString() != data.font.face() ? face : -1;
  font_list->setCurrentIndex(face >= 0 ? face : (font_list->count() > 0 ? 0 : -1));
  size_list->setCurrentIndex(NoteSizeIndexForHeight(data.font.height));
  bold->setChecked(data.font.weight > 400);
  italic->setChecked(data.font.italic != 0);
  underline->setChecked(data.font.underline != 0);
  // Any value other than 0 and 1 counts as right: a stored 5 shows as right, and OK then writes 2.
  OnAlign(data.alignment == 0 ? 0 : data.alignment == 1 ? 1 : 2);
  colour->SetColour(data.text_colour);
  ShowColour();
  updating_ = false;
}

void CDimPropDlg::ShowFont(const LogFont& font) {
  edit->setFont(QFontFromLogFont(font));
  face_label->setText(QString::fromStdString(font.face()));
}

void CDimPropDlg::ShowColour() {
  QPalette p = edit->palette();
  p.setColor(QPalette::Text, notedlg::FromColorref(colour->colour()));
  edit->setPalette(p);
}

void CDimPropDlg::RebuildFont() {
  // fonts_ is null until LoadControls has made it, and list signals can arrive before that.
  if (updating_ || !fonts_) return;
  const int face = font_list->currentIndex(), size = size_list->currentIndex();
  // Either list gives -1 when nothing is chosen, and -1 must not reach the kNoteSizes lookup
  // below. That lookup uses the row directly, so the size list must keep the order of the table.
  if (face < 0 || size < 0) return;
  const LogFont entry =
      NoteFaceEntry(face == stand_in_ ? data.font.face() : font_list->itemText(face).toStdString());
  if (!fonts_->Rebuild(&entry, kNoteSizes[size_t(size)], bold->isChecked(), italic->isChecked(),
                       underline->isChecked()))
    return;
  ShowFont(fonts_->shown());
  edit->setFocus();
}

void CDimPropDlg::OnFontButton() {
  // The chooser starts from the font in the text box, which may already differ from the note's.
  // LoadControls must have run, as fonts_ is used without a test.
  LogFont font = fonts_->shown();
  if (choose_font && choose_font(font)) {
    fonts_->Replace(font);
    ShowFont(fonts_->shown());
  }
  edit->setFocus();
}

void CDimPropDlg::OnColour() {
  uint32_t c = colour->colour();
  if (choose_colour && choose_colour(c)) {
    colour->SetColour(c);
    ShowColour();
  }
  edit->setFocus();
}

void CDimPropDlg::OnAlign(int alignment) {
  alignment_ = alignment;
  for (int i = 0; i < 3; ++i) align[i]->setChecked(i == alignment);
  static const Qt::Alignment kAlign[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  // The option is copied, changed and set back, so the document's other text options survive.
  QTextOption option = edit->document()->defaultTextOption();
  option.setAlignment(kAlign[alignment]);
  edit->document()->setDefaultTextOption(option);
  edit->viewport()->update();
  if (!updating_) edit->setFocus();
}

void CDimPropDlg::accept() {
  // Ok receives data.font itself, so the font result lands there directly.
  if (fonts_) fonts_->Ok(data.font);
  // checkedId is -1 when no button is checked; shape 0 is used then.
  data.shape = shape_group_->checkedId() < 0 ? 0 : shape_group_->checkedId();
  data.alignment = alignment_;
  // The old text is an input to the conversion as well, so data.text must still hold it at this
  // call.
  data.text = NoteTextFromEdit(edit->toPlainText().toStdString(), data.text);
  data.text_colour = colour->colour();
  QDialog::accept();
}

// Escape and the window's close button end here too, as QDialog routes both to reject. The
// widgets' values are simply not copied to `data`.
void CDimPropDlg::reject() {
  if (fonts_) fonts_->Cancel();
  QDialog::reject();
}
