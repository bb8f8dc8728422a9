/*
 * Builds the note dialog in code and carries the note's text, style and arrow flag between its
 * data and the controls. The constructor creates and wires everything, and DoModal fills the
 * controls once through LoadControls before the dialog runs. From then on each tool merges its
 * change into the editor's current format, while OnSelChange copies the format at the caret back
 * to the tools. The updating_ flag keeps these two directions from triggering each other. The text
 * is written to data only in accept, but style and arrow are written as soon as they are chosen,
 * so data counts only after IDOK.
 */
#include "objectui/ui/colorful_note_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/ui/translate_window.h"
#include "items/note_dialogs.h"
#include "items/object_profile.h"
#include "items/note_style.h"
#include "items/rich_text.h"
#include "objectui/ui/dim_custom_sheet.h"
#include "objectui/ui/more_colors_dlg.h"
#include "objectui/ui/note_dialog_controls.h"
#include "objectui/ui/text_dlgs.h"

namespace {

constexpr int kStyleItemHeight = 98;

// Gives a null image for a style without a skin. The arrow is drawn on the first side that has
// one, and side 0 is used when none has. EnsureCut comes first, before the style is asked about
// its skin and sides.
QImage style_preview(const NoteStyle& style, int width) {
  style.EnsureCut();
  if (!style.HasSkin()) return {};
  int side = 0;
  for (int s = 0; s < 4; ++s)
    if (style.SideHasArrow(s)) {
      side = s;
      break;
    }
  const platform::Rect item{0, 0, width, kStyleItemHeight};
  const platform::Rect body = style.GetBodySize(item, side, 0);
  return style.Render(body, side, 0, 0, 0, 0xFFFFFF);
}

}  // namespace

// Reads nothing from data, so the caller can fill data between construction and DoModal.
CNote2Dlg::CNote2Dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Colorful Note Properties"));
  setObjectName(QStringLiteral("456"));
  setSizeGripEnabled(true);
  // Returns the same pointer as a plain QWidget, which is why each use casts it back to the type
  // just created.
  auto named = [](QWidget* w, const char* id) {
    w->setObjectName(QString::fromLatin1(id));
    return w;
  };
  font_list = static_cast<QComboBox*>(named(new QComboBox(this), "1268"));
  font_list->setMinimumWidth(160);
  size_list = static_cast<QComboBox*>(named(new QComboBox(this), "1269"));
  bold = static_cast<QPushButton*>(named(notedlg::MakeEffectButton(QStringLiteral("B"), 0, this), "1270"));
  italic = static_cast<QPushButton*>(named(notedlg::MakeEffectButton(QStringLiteral("I"), 1, this), "1271"));
  underline = static_cast<QPushButton*>(named(notedlg::MakeEffectButton(QStringLiteral("U"), 2, this), "1272"));
  const char* align_ids[3] = {"1273", "1274", "1275"};
  const char* align_captions[3] = {"L", "M", "R"};
  for (int i = 0; i < 3; ++i)
    align[i] = static_cast<QPushButton*>(
        named(notedlg::MakeAlignButton(QString::fromLatin1(align_captions[i]), i, this), align_ids[i]));
  colour = new notedlg::ColourButton(QStringLiteral("Color"), this);
  colour->setObjectName(QStringLiteral("1276"));
  edit = static_cast<QTextEdit*>(named(new QTextEdit(this), "1279"));
  edit->setAcceptRichText(false);  // pasted text takes the current format
  style_list = static_cast<QListWidget*>(named(new QListWidget(this), "1069"));
  // Lets the list measure one item for all; it holds because LoadControls gives every item the
  // same size hint.
  style_list->setUniformItemSizes(true);
  style_list->setIconSize(QSize(150, kStyleItemHeight));
  style_list->setMinimumWidth(190);
  show_arrow = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("Show arrow"), this), "1293"));
  ok = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("OK"), this), "1"));
  cancel = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("Cancel"), this), "2"));
  ok->setDefault(true);
  auto* separator = static_cast<QFrame*>(named(new QFrame(this), "1280"));
  separator->setFrameShape(QFrame::VLine);
  // Kept for the template's sake; nothing shows them.
  auto* url = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("URL"), this), "1076"));
  auto* custom = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("Custom..."), this), "1281"));
  auto* hidden_static = named(new QLabel(this), "1283");
  url->hide();
  custom->hide();
  hidden_static->hide();

  auto* tools = new QHBoxLayout;
  tools->addWidget(font_list, 1);
  tools->addWidget(size_list);
  tools->addWidget(bold);
  tools->addWidget(italic);
  tools->addWidget(underline);
  for (QPushButton* b : align) tools->addWidget(b);
  tools->addWidget(colour);
  auto* left = new QVBoxLayout;
  left->addLayout(tools);
  left->addWidget(edit, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(style_list, 1);
  right->addWidget(show_arrow);
  auto* top = new QHBoxLayout;
  top->addLayout(left, 1);
  top->addWidget(separator);
  top->addLayout(right);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top, 1);
  all->addLayout(buttons);
  resize(820, 350);

  // A cancelled dialog leaves c untouched. This is a member and not a direct call, so it can be
  // replaced after construction.
  choose_colour = [this](uint32_t& c) {
    MoreColorsDlg dlg(c, 0, this);
    if (dlg.DoModal() != platform::IDOK) return false;
    c = dlg.GetColor();
    return true;
  };

  // currentIndexChanged also fires when code sets the index, so these two handlers test updating_.
  // The buttons below use clicked, which setChecked does not emit, and need no such test.
  connect(font_list, &QComboBox::currentIndexChanged, this, &CNote2Dlg::OnFaceChosen);
  connect(size_list, &QComboBox::currentIndexChanged, this, &CNote2Dlg::OnSizeChosen);
  connect(bold, &QPushButton::clicked, this, [this](bool on) { OnEffect(0, on); });
  connect(italic, &QPushButton::clicked, this, [this](bool on) { OnEffect(1, on); });
  connect(underline, &QPushButton::clicked, this, [this](bool on) { OnEffect(2, on); });
  for (int i = 0; i < 3; ++i) connect(align[i], &QPushButton::clicked, this, [this, i] { OnAlign(i); });
  connect(colour, &QPushButton::clicked, this, &CNote2Dlg::OnColour);
  // Both signals are needed: moving to a paragraph with the same character format but another
  // alignment reports only a cursor move.
  connect(edit, &QTextEdit::currentCharFormatChanged, this, &CNote2Dlg::OnSelChange);
  connect(edit, &QTextEdit::cursorPositionChanged, this, &CNote2Dlg::OnSelChange);
  connect(style_list, &QListWidget::currentRowChanged, this, &CNote2Dlg::OnStyleSelected);
  connect(show_arrow, &QCheckBox::clicked, this, [this](bool on) { data.arrow = on ? 1 : 0; });
  connect(url, &QPushButton::clicked, this, [this] { edit->setFocus(); });
  connect(custom, &QPushButton::clicked, this, [this] {
    CDimCustomSheet sheet(this);
    sheet.DoModal();
  });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Closing by Escape or the window's own button ends in reject and so gives IDCANCEL.
int CNote2Dlg::DoModal() {
  LoadControls();
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

// Works only once, so a second DoModal keeps what the user has typed, and data changed after the
// first call is not shown.
void CNote2Dlg::LoadControls() {
  if (loaded_) return;
  loaded_ = true;
  TranslateWindow(this);
  // The first entry added to an empty combo box becomes current and signals it. Without the flag
  // that would set a face or size on the text before it is loaded.
  updating_ = true;
  notedlg::FillSizeList(size_list);
  notedlg::FillFaceList(font_list);
  font_list->setCurrentIndex(-1);
  size_list->setCurrentIndex(-1);
  updating_ = false;

  RtfDocument document;
  // Empty data and bytes that ReadRtf refuses both take the second branch below.
  const bool rich = !data.rich_text.empty() && ReadRtf(data.rich_text.data(), data.rich_text.size(), document);
  if (rich) {
    std::unique_ptr<QTextDocument> doc = RtfToTextDocument(document, 0);
    doc->setDocumentMargin(4);
    doc->setUndoRedoEnabled(true);
    // The editor does not take ownership in setDocument, so the document is released from the
    // unique_ptr and made the editor's child. The editor's former document, also its child, is
    // deleted by setDocument.
    QTextDocument* shown = doc.release();
    shown->setParent(edit);
    edit->setDocument(shown);
  } else {
    if (!data.rich_text.empty())  // bytes that are not RTF show as their text
      edit->setPlainText(QString::fromUtf8(reinterpret_cast<const char*>(data.rich_text.data()),
                                           qsizetype(data.rich_text.size())));
    // A new note starts in "Tahoma" (or what stands in for it) at the first
    // size, black, with every attribute set.
    updating_ = true;
    // Index 0 is the last resort when neither the face nor a substitute is listed. With an empty
    // list face stays -1, and the format below then names no family.
    int face = notedlg::FindFaceOrSubstitute(font_list, QStringLiteral("Tahoma"));
    if (face < 0 && font_list->count() > 0) face = 0;
    font_list->setCurrentIndex(face);
    size_list->setCurrentIndex(0);
    updating_ = false;
    QTextCharFormat f;
    if (face >= 0) f.setFontFamilies({font_list->itemText(face)});
    // The size is stored twice: in pixels for drawing and in half points for exact reading back. A
    // size of 9 is stored as 18 half points, which OnSelChange prefers to the pixels.
    f.setProperty(QTextFormat::FontPixelSize, RtfPixelSize(kNoteSizes[0] * 2));
    f.setProperty(kRtfHalfPointsProperty, kNoteSizes[0] * 2);
    f.setFontWeight(QFont::Normal);
    f.setForeground(QColor(Qt::black));
    QFont base(face >= 0 ? font_list->itemText(face) : QStringLiteral("Arial"));
    base.setPixelSize(RtfPixelSize(kNoteSizes[0] * 2));
    edit->document()->setDefaultFont(base);
    QTextCursor all(edit->document());
    all.select(QTextCursor::Document);
    // The character merge formats text that is already there; the block merge covers an empty
    // paragraph, which has no characters to carry the format for what is typed next.
    all.mergeCharFormat(f);
    all.mergeBlockCharFormat(f);
  }
  // The caret starts at the text's start, and typing goes into the text,
  // never into the face list (a letter there would pick a face).
  QTextCursor start(edit->document());
  start.movePosition(QTextCursor::Start);
  edit->setTextCursor(start);
  // Called directly because a caret that was already at the start sends no signal, and the tools
  // would keep their unset state.
  OnSelChange();
  edit->setFocus();

  LoadNoteStyles();
  NoteStyleLibrary& library = note_style_library();
  const int count = library.GetCount();
  const int width = style_list->iconSize().width();
  updating_ = true;
  int chosen = -1;
  for (int i = 0; i < count; ++i) {
    const NoteStyle* style = library.GetAt(i);
    auto* item = new QListWidgetItem(QString::fromStdString(style->GetName()), style_list);
    // The row carries its position in the library, which OnStyleSelected and accept read back.
    item->setData(Qt::UserRole, i);
    item->setSizeHint(QSize(width + 20, kStyleItemHeight));
    const QImage preview = style_preview(*style, width);
    if (!preview.isNull()) item->setIcon(QIcon(QPixmap::fromImage(preview)));
    if (chosen < 0 && !data.style_name.empty() && style->GetFileName() == data.style_name) chosen = i;
  }
  // A note whose style is not installed keeps its style; only a note
  // without one takes the last chosen position.
  if (chosen < 0 && data.style_name.empty()) {
    const int last = profile_int("dim2_list", "", 0);
    // The stored position may come from a time when more styles were loaded, so it is checked
    // against the present count.
    if (last >= 0 && last < count) chosen = last;
  }
  // The flag is cleared before the row is set so that OnStyleSelected runs, stores the style name
  // and shows or hides the arrow box. For row -1 it returns early and data keeps its style name.
  updating_ = false;
  if (chosen >= 0) style_list->setCurrentRow(chosen);
  else style_list->setCurrentRow(-1);
  show_arrow->setChecked(data.arrow != 0);

  const int w = profile_int("dim2_dlg_width", "", 0), h = profile_int("dim2_dlg_height", "", 0);
  // Both values must be positive, otherwise the size from the constructor stays. A dialog of 820 x
  // 350 is placed with its corner 410 left of and 175 above the screen's centre.
  if (w > 0 && h > 0) {
    resize(w, h);
    if (const QScreen* screen = this->screen())
      move(screen->availableGeometry().center() - QPoint(w / 2, h / 2));
  }
}

void CNote2Dlg::OnFaceChosen(int index) {
  if (updating_ || index < 0) return;
  QTextCharFormat f;
  f.setFontFamilies({font_list->itemText(index)});
  // Changes the selected text or, without a selection, what is typed next. Focus then returns to
  // the text so that typing goes on there.
  edit->mergeCurrentCharFormat(f);
  edit->setFocus();
}

void CNote2Dlg::OnSizeChosen(int index) {
  // Index -1 means no size is chosen; the upper test protects the lookup in kNoteSizes.
  if (updating_ || index < 0 || index >= int(kNoteSizes.size())) return;
  const int half_points = kNoteSizes[size_t(index)] * 2;
  QTextCharFormat f;
  f.setProperty(QTextFormat::FontPixelSize, RtfPixelSize(half_points));
  f.setProperty(kRtfHalfPointsProperty, half_points);
  edit->mergeCurrentCharFormat(f);
  edit->setFocus();
}

// which is 0 for bold, 1 for italic and 2 for underline, as wired in the constructor. The format
// holds just that one property, and the merge leaves all the others alone.
void CNote2Dlg::OnEffect(int which, bool on) {
  QTextCharFormat f;
  if (which == 0) f.setFontWeight(on ? QFont::Bold : QFont::Normal);
  else if (which == 1) f.setFontItalic(on);
  else f.setFontUnderline(on);
  edit->mergeCurrentCharFormat(f);
  edit->setFocus();
}

void CNote2Dlg::OnColour() {
  // The dialog works on a copy, so a cancel leaves text_colour_ and the button as they were.
  uint32_t c = text_colour_;
  if (choose_colour && choose_colour(c)) {
    text_colour_ = c & 0xFFFFFF;
    colour->SetColour(text_colour_);
    QTextCharFormat f;
    f.setForeground(notedlg::FromColorref(text_colour_));
    edit->mergeCurrentCharFormat(f);
  }
  edit->setFocus();
}

void CNote2Dlg::OnAlign(int alignment) {
  // AlignAbsolute keeps left and right physical; without it Qt swaps them in right-to-left
  // paragraphs.
  static const Qt::Alignment kAlign[3] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignHCenter, Qt::AlignRight | Qt::AlignAbsolute};
  edit->setAlignment(kAlign[alignment]);
  // Set here directly, since a change of alignment moves no caret and need not alter the character
  // format, so OnSelChange may not run.
  ShowAlignment(alignment);
  edit->setFocus();
}

void CNote2Dlg::ShowAlignment(int alignment) {
  alignment_ = alignment;
  // All three are set each time, so exactly one is on and a second click on the active button
  // cannot switch it off.
  for (int i = 0; i < 3; ++i) align[i]->setChecked(i == alignment);
}

// Runs with updating_ set because selecting a face or size here would otherwise merge it into the
// selection and overwrite mixed formatting.
void CNote2Dlg::OnSelChange() {
  if (updating_) return;
  updating_ = true;
  const QTextCharFormat f = edit->currentCharFormat();
  const QStringList families = f.fontFamilies().toStringList();
  if (!families.isEmpty()) {
    // A face the screen lacks shows as the face drawn in its place.
    const int i = FaceListIndex(font_list, families.first().toStdString());
    if (i >= 0) font_list->setCurrentIndex(i);
  }
  // Text without the stored half points is converted from pixels at 96 per inch: 16 pixels give 16
  // * 144 / 96 = 24 half points, which is 12 points.
  int half_points = 0;
  if (f.hasProperty(kRtfHalfPointsProperty)) half_points = f.intProperty(kRtfHalfPointsProperty);
  else if (f.hasProperty(QTextFormat::FontPixelSize))
    half_points = f.intProperty(QTextFormat::FontPixelSize) * 144 / 96;
  // 24 half points are 240 twips and give 12; 21 give 210 / 20 = 10, as the half is cut off. A
  // size that is not in the list leaves the box unchanged.
  if (half_points > 0) {
    // twips / 20, as whole points
    const int i = NoteSizeIndexForPoints(half_points * 10 / 20);
    if (i >= 0) size_list->setCurrentIndex(i);
  }
  bold->setChecked(f.fontWeight() >= QFont::DemiBold);
  italic->setChecked(f.fontItalic());
  underline->setChecked(f.fontUnderline());
  // Text with no colour of its own is shown as black.
  const QColor c = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(Qt::black);
  text_colour_ = notedlg::ToColorref(c);
  colour->SetColour(text_colour_);
  // Justified text matches none of the three cases, so the buttons keep showing the previous
  // alignment.
  const Qt::Alignment a = edit->alignment() & Qt::AlignHorizontal_Mask;
  if (a & Qt::AlignHCenter) ShowAlignment(1);
  else if (a & Qt::AlignRight) ShowAlignment(2);
  else if (a & Qt::AlignLeft) ShowAlignment(0);
  updating_ = false;
}

void CNote2Dlg::OnStyleSelected(int row) {
  if (updating_ || row < 0) return;
  const int position = style_list->item(row)->data(Qt::UserRole).toInt();
  NoteStyleLibrary& library = note_style_library();
  // Guards the lookup in case the library holds fewer styles than when the list was filled.
  if (position < 0 || position >= library.GetCount()) return;
  const NoteStyle* style = library.GetAt(position);
  data.style_name = style->GetFileName();
  bool any = false;
  for (int s = 0; s < 4; ++s) any = any || style->SideHasArrow(s);
  // Hides the box for a style with no arrow on any side. The flag in data keeps its value and
  // applies again when a style with an arrow is chosen.
  show_arrow->setVisible(any);
}

void CNote2Dlg::SaveSize() {
  write_profile_int("dim2_dlg_width", "", width());
  write_profile_int("dim2_dlg_height", "", height());
}

// The text has to be in data before QDialog::accept ends the dialog, since the caller reads it as
// soon as DoModal returns. The list position is kept for the next note without a style; no
// selection is stored as 0.
void CNote2Dlg::accept() {
  const std::string rtf = TextDocumentToRtf(*edit->document());
  data.rich_text.assign(rtf.begin(), rtf.end());
  const int row = style_list->currentRow();
  write_profile_int("dim2_list", "", row < 0 ? 0 : style_list->item(row)->data(Qt::UserRole).toInt());
  SaveSize();
  QDialog::accept();
}

// A cancelled dialog still remembers its size, but not the list position.
void CNote2Dlg::reject() {
  SaveSize();
  QDialog::reject();
}
