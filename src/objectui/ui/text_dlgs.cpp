/*
 * Runs the property dialogs of the text box and the text field, and converts fonts and line ends
 * between the stored form and Qt's. LoadControls copies `data` into the widgets, and the handlers
 * then change only the preview edit and the pending font in `new_font_`. SaveControls writes back
 * to `data` after OK, taking the font only if a new one was made. Both dialogs share the alignment
 * buttons, whose ids 1220 to 1222 stand for alignments 0 to 2, and the helpers that look up a
 * replacement for a face the screen lacks.
 */
#include "objectui/ui/text_dlgs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/ui/translate_window.h"
#include "items/dialog_values.h"
#include "objectui/ui/color_button.h"
#include "objectui/ui/colorref.h"
#include "objectui/ui/dialog_buttons.h"
#include "platform/message_service.h"

// Only a bracketed part that ends the name is cut: "Foo [x] Bar" stays whole. The position must be
// above 0, so a name that starts with the bracket is not cut down to nothing.
QString PlainFaceName(const QString& family) {
  const qsizetype bracket = family.indexOf(QStringLiteral(" ["));
  return bracket > 0 && family.endsWith(QLatin1Char(']')) ? family.left(bracket) : family;
}

QStringList ScalableFaces() {
  QStringList faces;
  for (const QString& family : QFontDatabase::families())
    if (QFontDatabase::isScalable(family) && !QFontDatabase::isPrivateFamily(family)) faces << PlainFaceName(family);
  // Comparing UTF-8 bytes keeps the order independent of the locale; "Z" sorts before "a".
  // Brackets are already gone here, so "X [A]" and "X [B]" have both become "X" and collapse into
  // one entry below.
  std::sort(faces.begin(), faces.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
  faces.removeDuplicates();
  return faces;
}

// Empty names and names the screen has pass through unchanged. For others QFontInfo reports the
// family Qt really picks; if that gives no name, the stored one is returned.
QString DrawnFace(const QString& face) {
  if (face.isEmpty() || QFontDatabase::hasFamily(face)) return face;
  const QString drawn = PlainFaceName(QFontInfo(QFont(face)).family());
  return drawn.isEmpty() ? face : drawn;
}

// Looks for the stored name first and for its replacement only when that fails. The result does
// not tell which one matched, so a caller that cares must compare the entry's text with the stored
// name, as CTextDlg::LoadControls does.
int FaceListIndex(const QComboBox* list, const std::string& face) {
  const QString name = QString::fromStdString(face);
  const int i = list->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (i >= 0 || name.isEmpty()) return i;
  return list->findText(DrawnFace(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

QFont QFontFromLogFont(const LogFont& font) {
  QFont f(DrawnFace(QString::fromStdString(font.face())));
  // The sign is dropped, so heights of -24 and 24 both give 24 pixels. Widening to 64 bits first
  // keeps the absolute value of the lowest 32-bit number from overflowing. A height of 0 becomes
  // 16 pixels, and large ones stop at 4000.
  const int64_t h = std::llabs(int64_t(font.height));
  f.setPixelSize(h > 0 ? int(std::min<int64_t>(h, 4000)) : 16);
  // Zero or negative weights mean normal; the rest are held to 1 to 1000, the range Qt accepts.
  f.setWeight(font.weight <= 0 ? QFont::Normal : QFont::Weight(std::clamp(int(font.weight), 1, 1000)));
  f.setItalic(font.italic != 0);
  f.setUnderline(font.underline != 0);
  f.setStrikeOut(font.strike_out != 0);
  return f;
}

LogFont LogFontFromQFont(const QFont& font, const LogFont& base) {
  LogFont lf = base;
  const QString face = PlainFaceName(font.family());
  // The comparison is with the face drawn for base, not with base's own name. If base says "Arial"
  // and "Liberation Sans" is drawn for it, getting "Liberation Sans" back leaves "Arial" in place;
  // a different face replaces it.
  if (face != DrawnFace(QString::fromStdString(base.face()))) lf.set_face(face.toStdString());
  int pixels = font.pixelSize();
  // A font set in points reports a pixel size of -1, so its size is converted here: 12 points at
  // 96 dpi are 12 * 96 / 72 = 16 pixels, stored as a height of -16.
  if (pixels <= 0) pixels = int(std::lround(font.pointSizeF() * kTextDpi / 72.0));
  // At least one pixel is kept, because QFontFromLogFont would read a height of 0 as 16 pixels.
  lf.height = -std::max(pixels, 1);
  lf.width = 0;
  lf.weight = font.weight();
  lf.italic = font.italic() ? 1 : 0;
  lf.underline = font.underline() ? 1 : 0;
  lf.strike_out = font.strikeOut() ? 1 : 0;
  return lf;
}

QPixmap AlignmentPicture(int alignment) {
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 1));
  const int lengths[] = {14, 10, 14, 8};
  for (int i = 0; i < 4; ++i) {
    const int len = lengths[i], y = 4 + i * 4;
    // The lines share the span from x = 3 to x = 16. A line of 10 starts at 3, 5 or 7 for left,
    // centre and right, while one of 14 starts at 3 in all three pictures.
    const int x = alignment == 0 ? 3 : alignment == 1 ? (20 - len) / 2 : 17 - len;
    p.drawLine(x, y, x + len - 1, y);
  }
  return pm;
}

QString EditTextIn(const std::string& text) {
  QString s = QString::fromStdString(text);
  // Pairs must go first: replacing single carriage returns before them would turn each "\r\n" into
  // two line breaks.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

std::string EditTextOut(const QString& text, const char* separator) {
  QString s = text;
  s.replace(QLatin1Char('\n'), QString::fromLatin1(separator));
  return s.toStdString();
}

TextPreviewEdit::TextPreviewEdit(int id, QWidget* parent) : QTextEdit(parent) {
  setObjectName(QString::number(id));
  // Pasted text arrives without its formatting, since the dialogs keep one font and one colour for
  // the whole text.
  setAcceptRichText(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TextPreviewEdit::SetLogFont(const LogFont& font) {
  const QFont f = QFontFromLogFont(font);
  setFont(f);
  document()->setDefaultFont(f);
}

void TextPreviewEdit::SetTextColour(uint32_t colorref) {
  QPalette pal = palette();
  pal.setColor(QPalette::Text, ColorrefToQColor(colorref));
  setPalette(pal);
}

// Sets the default for the document and then the blocks it already holds, so call it after
// setPlainText. Values other than 1 and 2 align left. The separate cursor leaves the user's
// selection alone, and merging changes nothing in the blocks but their alignment.
void TextPreviewEdit::SetAlignment(int alignment) {
  QTextOption option = document()->defaultTextOption();
  option.setAlignment(alignment == 1 ? Qt::AlignHCenter : alignment == 2 ? Qt::AlignRight : Qt::AlignLeft);
  document()->setDefaultTextOption(option);
  // Blocks already there keep their own alignment: set it on all of them.
  QTextCursor c(document());
  c.select(QTextCursor::Document);
  QTextBlockFormat f;
  f.setAlignment(option.alignment());
  c.mergeBlockFormat(f);
}

namespace {

QButtonGroup* AlignmentButtons(QWidget* parent, QHBoxLayout* row) {
  auto* group = new QButtonGroup(parent);
  const char* texts[] = {"L", "M", "R"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::number(1220 + i));
    b->setText(QString::fromLatin1(texts[i]));
    b->setIcon(QIcon(AlignmentPicture(i)));
    b->setIconSize(QSize(20, 20));
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    group->addButton(b, 1220 + i);
    row->addWidget(b);
  }
  group->setExclusive(true);
  return group;
}

// With no button checked the group reports -1, which is outside the range and gives 0, left.
int CheckedAlignment(const QButtonGroup* group) {
  const int id = group->checkedId();
  return id >= 1220 && id <= 1222 ? id - 1220 : 0;
}

QPushButton* LetterButton(QWidget* parent, int id, const char* letter, int weight, bool italic, bool underline) {
  auto* b = new QPushButton(QString::fromLatin1(letter), parent);
  b->setObjectName(QString::number(id));
  b->setCheckable(true);
  // Push buttons in a dialog are auto-default, so without this Enter could press the letter button
  // instead of OK.
  b->setAutoDefault(false);
  QFont f = b->font();
  f.setPixelSize(12);
  f.setWeight(QFont::Weight(weight));
  f.setItalic(italic);
  f.setUnderline(underline);
  b->setFont(f);
  b->setFixedWidth(28);
  return b;
}

// The system font dialog on a font; nothing when it is cancelled.
std::optional<QFont> AskFont(QWidget* parent, const LogFont& start) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, QFontFromLogFont(start), parent, QString(),
                                            QFontDialog::ScalableFonts);
  if (!ok) return std::nullopt;
  return chosen;
}

}  // namespace

CTextDlg::CTextDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Text Box Properties"));
  faces_ = new QComboBox(this);
  faces_->setObjectName(QStringLiteral("1155"));
  faces_->setMinimumWidth(180);
  sizes_ = new QComboBox(this);
  sizes_->setObjectName(QStringLiteral("1156"));
  bold_ = LetterButton(this, 1159, "B", 700, false, false);
  italic_ = LetterButton(this, 1158, "I", 400, true, false);
  underline_ = LetterButton(this, 1160, "U", 400, false, true);
  colour_ = new CColorButton(QStringLiteral("Color"), 1092, false, this);
  edit_ = new TextPreviewEdit(1005, this);
  face_name_ = new QLabel(this);
  face_name_->setObjectName(QStringLiteral("1090"));
  auto* font_button = new QPushButton(QStringLiteral("&Font"), this);
  font_button->setObjectName(QStringLiteral("1089"));
  font_button->setAutoDefault(false);

  auto* outer = new QHBoxLayout(this);
  auto* body = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Font"), this));
  row->addWidget(faces_, 1);
  row->addWidget(new QLabel(QStringLiteral("Size"), this));
  row->addWidget(sizes_);
  row->addWidget(bold_);
  row->addWidget(italic_);
  row->addWidget(underline_);
  alignment_ = AlignmentButtons(this, row);
  row->addWidget(colour_);
  body->addLayout(row);
  body->addWidget(edit_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(face_name_, 1);
  bottom->addWidget(font_button);
  body->addLayout(bottom);
  outer->addLayout(body, 1);
  outer->addWidget(MakeOkCancel(this));

  // Each entry carries its own font, so the list shows every name in the face it stands for.
  for (const QString& face : ScalableFaces()) {
    faces_->addItem(face);
    QFont f(face);
    f.setPixelSize(16);
    faces_->setItemData(faces_->count() - 1, f, Qt::FontRole);
  }
  // The entries follow the order of kFontSizes, because RebuildFont uses the list's index directly
  // as an index into that array.
  for (int s : kFontSizes) sizes_->addItem(QString::number(s));

  // LoadControls changes both list indexes, which emits the same signals as a user's choice;
  // `loading_` stops those from making a new font. The connections also come after the lists are
  // filled, as adding the first entry to an empty list already changes its index.
  auto rebuild = [this] {
    if (!loading_) RebuildFont();
  };
  connect(faces_, &QComboBox::currentIndexChanged, this, rebuild);
  connect(sizes_, &QComboBox::currentIndexChanged, this, rebuild);
  // The clicked signal is used because setChecked does not emit it, so loading the states does not
  // count as a user's click.
  for (QPushButton* b : {bold_, italic_, underline_}) connect(b, &QPushButton::clicked, this, rebuild);
  connect(alignment_, &QButtonGroup::idClicked, this, &CTextDlg::OnAlignment);
  connect(font_button, &QPushButton::clicked, this, &CTextDlg::OnFontButton);
  colour_->on_chosen = [this] {
    edit_->SetTextColour(colour_->colour());
    edit_->setFocus();
  };
  resize(620, 260);
}

int CTextDlg::DoModal() {
  TranslateWindow(this);
  LoadControls();
  if (exec() != QDialog::Accepted) {
    // Drops the pending font, so new_font() reports nothing after a cancel.
    new_font_.reset();
    return platform::IDCANCEL;
  }
  SaveControls();
  return platform::IDOK;
}

void CTextDlg::LoadControls() {
  loading_ = true;
  new_font_.reset();
  edit_->SetLogFont(data.font);
  face_name_->setText(QString::fromStdString(data.font.face()));
  edit_->setPlainText(EditTextIn(data.text));
  // The face by its name, else the face drawn in its place (the font keeps
  // its name while that entry stays chosen), else the first.
  const int face = FaceListIndex(faces_, data.font.face());
  const bool exact = face >= 0 && faces_->itemText(face).toStdString() == data.font.face();
  // Remembers the entry only when it is a replacement. For a stored "Arial" shown as "Liberation
  // Sans" it is that entry's index; for an exact match it is -1. It is also -1 when neither name
  // is listed, and then the first entry is shown and a rebuild takes that entry's name.
  stand_in_ = exact ? -1 : face;
  faces_->setCurrentIndex(face >= 0 ? face : (faces_->count() ? 0 : -1));
  sizes_->setCurrentIndex(font_size_index_for_height(data.font.height));
  // The button has two states, so a weight of 600 shows as bold. The stored weight stays 600
  // unless RebuildFont runs.
  bold_->setChecked(data.font.weight > 400);
  italic_->setChecked(data.font.italic != 0);
  underline_->setChecked(data.font.underline != 0);
  colour_->SetColour(data.text_colour);
  edit_->SetTextColour(data.text_colour);
  // The clamp ensures that a button with the computed id exists; the lookup would otherwise return
  // null. A stored 7 shows as right, a negative value as left.
  const int align = std::clamp(int(data.alignment), 0, 2);
  alignment_->button(1220 + align)->setChecked(true);
  edit_->SetAlignment(align);
  loading_ = false;
  // Typing goes into the text, never into the face list.
  edit_->setFocus();
  edit_->moveCursor(QTextCursor::End);
}

// Builds on the pending font, or on the stored one if there is none, so fields without a control
// here, such as strike-out, carry over. The rest is taken from the controls whichever one was
// touched: clicking B also applies the listed face and size, even over a font just chosen in the
// system dialog, and a weight of 300 becomes 400.
void CTextDlg::RebuildFont() {
  if (faces_->currentIndex() < 0 || sizes_->currentIndex() < 0) return;
  LogFont f = new_font_ ? *new_font_ : data.font;
  // While the replacement entry stays chosen the font keeps its stored name, so changing only the
  // size does not rename the face.
  f.set_face(faces_->currentIndex() == stand_in_ ? data.font.face() : faces_->currentText().toStdString());
  f.weight = bold_->isChecked() ? 700 : 400;
  f.italic = italic_->isChecked() ? 1 : 0;
  f.underline = underline_->isChecked() ? 1 : 0;
  f.width = 0;
  f.height = font_height_for_size(kFontSizes[size_t(sizes_->currentIndex())]);
  new_font_ = f;
  edit_->SetLogFont(f);
  face_name_->setText(QString::fromStdString(f.face()));
  edit_->setFocus();
}

// Repeated choices build on each other, since the pending font serves as the base of the next one.
void CTextDlg::TakeChosenFont(const QFont& font) {
  // The font dialog has no colour: the text colour stays. The lists and
  // B/I/U keep what they showed.
  new_font_ = LogFontFromQFont(font, new_font_ ? *new_font_ : data.font);
  edit_->SetLogFont(*new_font_);
  face_name_->setText(QString::fromStdString(new_font_->face()));
}

void CTextDlg::OnFontButton() {
  // The system dialog starts on the pending font, if there is one; cancelling it leaves that font
  // as it was.
  if (const std::optional<QFont> f = AskFont(this, new_font_ ? *new_font_ : data.font)) TakeChosenFont(*f);
  edit_->setFocus();
}

// Only the preview changes here; the stored alignment is read from the checked button on OK.
void CTextDlg::OnAlignment(int id) {
  edit_->SetAlignment(id - 1220);
  edit_->setFocus();
}

void CTextDlg::SaveControls() {
  // Without a new font the stored one is left field by field, so a weight of 600 or a size missing
  // from the list survives OK.
  if (new_font_) data.font = *new_font_;
  data.alignment = CheckedAlignment(alignment_);
  data.text = EditTextOut(edit_->toPlainText(), "\r\n");
  data.text_colour = colour_->colour();
}

CEditDlg::CEditDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Text Field Properties"));
  auto* font_button = new QPushButton(QStringLiteral("&Font"), this);
  font_button->setObjectName(QStringLiteral("1091"));
  font_button->setAutoDefault(false);
  edit_ = new TextPreviewEdit(1005, this);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("1007"));
  background_ = new CColorButton(QStringLiteral("Background Color"), 1076, false, this);
  // The hidden button still holds the fill colour between loading and saving, so it must stay
  // although the user cannot reach it. The hidden word wrap box does the same for its flag.
  background_->hide();
  text_colour_ = new CColorButton(QStringLiteral("Text Color"), 1043, false, this);
  auto check = [this](int id, const char* text) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    box->setObjectName(QString::number(id));
    return box;
  };
  password_ = check(1149, "Password");
  transparency_ = check(1158, "Transparency");
  word_wrap_ = check(1159, "Word Warp");
  word_wrap_->hide();
  read_only_ = check(1160, "Read Only");
  multi_line_ = check(1163, "Multi-line");

  auto* outer = new QHBoxLayout(this);
  auto* body = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  row->addWidget(font_button);
  row->addWidget(text_colour_);
  row->addWidget(background_);
  alignment_ = AlignmentButtons(this, row);
  row->addStretch();
  body->addLayout(row);
  body->addWidget(new QLabel(QStringLiteral("Default Entry:"), this));
  body->addWidget(edit_, 1);
  auto* checks = new QHBoxLayout;
  for (QCheckBox* b : {password_, transparency_, word_wrap_, read_only_, multi_line_}) checks->addWidget(b);
  body->addLayout(checks);
  auto* name_row = new QHBoxLayout;
  name_row->addWidget(new QLabel(QStringLiteral("Name:"), this));
  name_row->addWidget(name_);
  body->addLayout(name_row);
  outer->addLayout(body, 1);
  outer->addWidget(MakeOkCancel(this));

  connect(font_button, &QPushButton::clicked, this, &CEditDlg::OnFontButton);
  connect(alignment_, &QButtonGroup::idClicked, this, [this](int id) {
    edit_->SetAlignment(id - 1220);
    edit_->setFocus();
  });
  text_colour_->on_chosen = [this] {
    edit_->SetTextColour(text_colour_->colour());
    edit_->setFocus();
  };
  // With no preview of the background, a choice only returns the focus to the text.
  background_->on_chosen = [this] { edit_->setFocus(); };
  resize(520, 280);
}

int CEditDlg::DoModal() {
  TranslateWindow(this);
  LoadControls();
  if (exec() != QDialog::Accepted) {
    // As in CTextDlg, a cancelled run leaves no pending font behind.
    new_font_.reset();
    return platform::IDCANCEL;
  }
  SaveControls();
  return platform::IDOK;
}

// No loading flag is needed here: nothing listens to the check boxes, and the alignment group's
// handler reacts to clicks, not to setChecked.
void CEditDlg::LoadControls() {
  new_font_.reset();
  edit_->setPlainText(EditTextIn(data.text));
  name_->setText(QString::fromStdString(data.variable_name));
  password_->setChecked(data.password != 0);
  transparency_->setChecked(data.no_border != 0);
  word_wrap_->setChecked(data.word_wrap != 0);
  read_only_->setChecked(data.read_only != 0);
  multi_line_->setChecked(data.multi_line != 0);
  background_->SetColour(data.fill_colour);
  text_colour_->SetColour(data.text_colour);
  edit_->SetTextColour(data.text_colour);
  edit_->SetLogFont(data.font);
  const int align = std::clamp(int(data.alignment), 0, 2);
  alignment_->button(1220 + align)->setChecked(true);
  // Comes after the text is set, because the alignment is applied to the blocks present at that
  // moment.
  edit_->SetAlignment(align);
  edit_->setFocus();
}

// There are no face or size lists to keep in step here; the preview is the only thing that shows
// the choice.
void CEditDlg::TakeChosenFont(const QFont& font) {
  new_font_ = LogFontFromQFont(font, new_font_ ? *new_font_ : data.font);
  edit_->SetLogFont(*new_font_);
}

void CEditDlg::OnFontButton() {
  if (const std::optional<QFont> f = AskFont(this, new_font_ ? *new_font_ : data.font)) TakeChosenFont(*f);
  edit_->setFocus();
}

void CEditDlg::SaveControls() {
  if (new_font_) data.font = *new_font_;
  data.alignment = CheckedAlignment(alignment_);
  // Paragraphs end in a carriage return, as the movie's text fields take them.
  data.text = EditTextOut(edit_->toPlainText(), "\r");
  data.variable_name = name_->text().toStdString();
  // The flags are written back as 0 or 1, so another nonzero value loaded from `data` becomes 1.
  data.password = password_->isChecked();
  data.no_border = transparency_->isChecked();
  data.word_wrap = word_wrap_->isChecked();
  data.read_only = read_only_->isChecked();
  data.multi_line = multi_line_->isChecked();
  data.fill_colour = background_->colour();
  data.text_colour = text_colour_->colour();
}
