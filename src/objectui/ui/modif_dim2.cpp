/*
 * Shows a note style's skin with its rectangles drawn on top and lets the user change them by
 * mouse or as text. NoteStyleEditor holds the selected style and the current target: buttons
 * choose a target, clicks in SkinView go to the editor through on_click, and Modif hands it the
 * text fields. After each of these the dialog refreshes what is affected, be it fields, cursor or
 * picture. Nothing can be edited until a row of the list has been picked, and changes are written
 * out only by Save.
 */
#include "objectui/ui/modif_dim2.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/translate_window.h"
#include "platform/message_service.h"

// Holds a pointer to the dialog's editor and asks it for the style at each paint, so a change of
// style or rectangle needs just an update().
SkinView::SkinView(NoteStyleEditor* editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  setObjectName(QStringLiteral("1284"));
  setMinimumSize(400, 300);
}

void SkinView::SetSkin(QImage skin) {
  skin_ = std::move(skin);
  update();
}

namespace {

// The lowest byte is red, so 0xFF0000 is blue, 0x0000FF is red and 0x00FF00 is green in the
// outlines below.
QColor colorref(uint32_t c) { return QColor(int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255)); }

// A QRect built from two points includes both, so 10 to 20 is 11 wide. The outline code takes one
// off again, because drawRect with a one-pixel pen covers one pixel more than the width; the frame
// then runs exactly from 10 to 20.
QRect qrect(const platform::Rect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)); }

}  // namespace

void SkinView::paintEvent(QPaintEvent*) {
  if (skin_.isNull()) return;
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The skin is drawn unscaled at the origin, so a position in the widget is also a position in
  // the skin. The outlines and the clicks passed to the editor rely on this.
  p.drawImage(0, 0, skin_);
  const NoteStyle* style = editor_->style();
  if (!style) return;
  p.setBrush(Qt::NoBrush);
  auto outline = [&p](const platform::Rect& r, uint32_t c) {
    p.setPen(QPen(colorref(c), 1));
    // Normalizing lets a rectangle with swapped corners still be drawn.
    p.drawRect(qrect(r).normalized().adjusted(0, 0, -1, -1));
  };
  outline(style->bg0, 0xFF0000);
  // text_off is added edge by edge and is no plain shift: with bg1 from 10 to 90 and offsets of 5
  // and -5, the result runs from 15 to 85.
  const platform::Rect moved{style->bg1.left + style->text_off.left, style->bg1.top + style->text_off.top,
                             style->bg1.right + style->text_off.right, style->bg1.bottom + style->text_off.bottom};
  outline(moved, 0x0000FF);
  // Drawn after the shifted rectangle, so green covers red where the two coincide.
  outline(style->bg1, 0x00FF00);
  p.setPen(QPen(colorref(0xFF0000), 1));
  // sides: bottom 0, top 2, left 1, right 3
  for (const int kind : {0, 1, 2, 3}) {
    const NoteArrowSet& set = style->Arrows(NoteStyleEditor::SideOfKind(kind));
    for (int v = 0; v < 2; ++v) {
      const platform::Rect& r = set.arrow_rect[v];
      const int d = set.arrow_place[v];
      outline(r, 0xFF0000);
      p.setPen(QPen(colorref(0xFF0000), 1));
      // Draws arrow_place as a line of that length, 5 pixels off the arrow's rectangle. Kind 0
      // measures up from the bottom, 1 down from the top, 2 rightwards from the left edge and 3
      // leftwards from the right edge. For kind 2 with left 40, top 20 and a place of 12, the line
      // goes from (40, 15) to (52, 15).
      switch (kind) {
        case 0: p.drawLine(r.right + 5, r.bottom - d, r.right + 5, r.bottom); break;
        case 1: p.drawLine(r.right + 5, r.top, r.right + 5, r.top + d); break;
        case 2: p.drawLine(r.left, r.top - 5, r.left + d, r.top - 5); break;
        default: p.drawLine(r.right, r.top - 5, r.right - d, r.top - 5); break;
      }
    }
  }
}

void SkinView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && on_click) on_click(e->position().toPoint().x(), e->position().toPoint().y());
}

CModifDim2::CModifDim2(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Modified dim background dialog"));
  setObjectName(QStringLiteral("463"));
  style_list = new QListWidget(this);
  style_list->setObjectName(QStringLiteral("1069"));
  style_list->setSortingEnabled(true);
  name = new QLineEdit(this);
  name->setObjectName(QStringLiteral("1005"));
  name->setReadOnly(true);
  image_name = new QLineEdit(this);
  image_name->setObjectName(QStringLiteral("1007"));
  image_name->setReadOnly(true);
  view = new SkinView(&editor_, this);
  view->on_click = [this](int x, int y) { OnClick(x, y); };

  auto* grid = new QGridLayout;
  const char* body_ids[2] = {"1043", "1091"};
  const char* body_caps[2] = {"0", "1"};
  for (int i = 0; i < 2; ++i) {
    body_buttons[i] = new QPushButton(QString::fromLatin1(body_caps[i]), this);
    body_buttons[i]->setObjectName(QString::fromLatin1(body_ids[i]));
    grid->addWidget(body_buttons[i], 0, i);
    // The fields are filled after the press because they show the editor's values, and the cursor
    // comes last because a press can change whether the editor waits for a point.
    connect(body_buttons[i], &QPushButton::clicked, this, [this, i] {
      editor_.PressBody(i);
      ShowBodyFields();
      UpdateCursor();
    });
  }
  const char* arrow_ids[8] = {"1092", "1093", "1094", "1077", "1044", "1251", "1252", "1253"};
  const char* arrow_caps[8] = {"b0", "b1", "t0", "t1", "l0", "l1", "r0", "r1"};
  // i / 2 picks the side and i % 2 one of its two arrows. For i = 5, captioned l1, that is side
  // number 2 and arrow 1, placed in grid row 3, column 1. The captions must keep this order.
  for (int i = 0; i < 8; ++i) {
    arrow_buttons[i] = new QPushButton(QString::fromLatin1(arrow_caps[i]), this);
    arrow_buttons[i]->setObjectName(QString::fromLatin1(arrow_ids[i]));
    grid->addWidget(arrow_buttons[i], 1 + i / 2, i % 2);
    connect(arrow_buttons[i], &QPushButton::clicked, this, [this, i] {
      editor_.PressArrow(i / 2, i % 2);
      ShowArrowFields();
      UpdateCursor();
    });
  }
  const char* body_edit_ids[3] = {"1288", "1287", "1290"};
  const char* body_edit_caps[3] = {"bg0", "bg1", "Text off"};
  const char* arrow_edit_ids[4] = {"1285", "1223", "1006", "1292"};
  const char* arrow_edit_caps[4] = {"arrow", "arrowPlace", "arrowMode", "arrowPos"};
  // Rows 0 to 4 hold the target buttons. `row` runs on through both loops, so the body fields take
  // 5 to 7, the arrow fields 8 to 11, and the command buttons start at 12.
  int row = 5;
  for (int i = 0; i < 3; ++i, ++row) {
    body_edits[i] = new QLineEdit(this);
    body_edits[i]->setObjectName(QString::fromLatin1(body_edit_ids[i]));
    grid->addWidget(new QLabel(QString::fromLatin1(body_edit_caps[i]), this), row, 0);
    grid->addWidget(body_edits[i], row, 1);
  }
  for (int i = 0; i < 4; ++i, ++row) {
    arrow_edits[i] = new QLineEdit(this);
    arrow_edits[i]->setObjectName(QString::fromLatin1(arrow_edit_ids[i]));
    grid->addWidget(new QLabel(QString::fromLatin1(arrow_edit_caps[i]), this), row, 0);
    grid->addWidget(arrow_edits[i], row, 1);
  }
  modif = new QPushButton(QStringLiteral("&Modif"), this);
  modif->setObjectName(QStringLiteral("1076"));
  reload = new QPushButton(QStringLiteral("&Reload"), this);
  reload->setObjectName(QStringLiteral("1286"));
  save = new QPushButton(QStringLiteral("&Save"), this);
  save->setObjectName(QStringLiteral("1289"));
  add_new = new QPushButton(QStringLiteral("&Add new"), this);
  add_new->setObjectName(QStringLiteral("1254"));
  grid->addWidget(modif, row, 0);
  grid->addWidget(reload, row, 1);
  grid->addWidget(save, row + 1, 0);
  grid->addWidget(add_new, row + 1, 1);
  auto* close = new QPushButton(QStringLiteral("OK"), this);
  close->setObjectName(QStringLiteral("1"));
  grid->addWidget(close, row + 2, 1);

  auto* names = new QGridLayout;
  names->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 0);
  names->addWidget(name, 0, 1);
  names->addWidget(new QLabel(QStringLiteral("TgaFileName"), this), 1, 0);
  names->addWidget(image_name, 1, 1);
  auto* middle = new QVBoxLayout;
  middle->addLayout(names);
  middle->addWidget(view, 1);
  auto* all = new QHBoxLayout(this);
  all->addWidget(style_list);
  all->addLayout(middle, 1);
  all->addLayout(grid);
  resize(1000, 700);

  connect(style_list, &QListWidget::currentRowChanged, this, &CModifDim2::OnStyleSelected);
  connect(modif, &QPushButton::clicked, this, &CModifDim2::OnModif);
  connect(reload, &QPushButton::clicked, this, &CModifDim2::OnReload);
  connect(save, &QPushButton::clicked, this, &CModifDim2::OnSave);
  // OK just closes the window; it neither applies the text fields nor saves the style.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

int CModifDim2::DoModal() {
  LoadControls();
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CModifDim2::LoadControls() {
  if (loaded_) return;
  loaded_ = true;
  TranslateWindow(this);
  NoteStyleLibrary& library = note_style_library();
  // Keeps OnStyleSelected from running while the list is filled and while the row is reset to -1.
  const QSignalBlocker block(style_list);
  for (int i = 0; i < library.GetCount(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(library.GetAt(i)->GetName()));
    // The list sorts itself by name, so a row says nothing about the place in the library; the
    // library index travels with the item.
    item->setData(Qt::UserRole, i);
    style_list->addItem(item);
  }
  style_list->setCurrentRow(-1);
}

void CModifDim2::OnStyleSelected(int row) {
  // The list reports -1 when it has no current row, and item(-1) would give null.
  if (row < 0) return;
  const int position = style_list->item(row)->data(Qt::UserRole).toInt();
  NoteStyleLibrary& library = note_style_library();
  if (position < 0 || position >= library.GetCount()) return;
  NoteStyle* style = library.GetAt(position);
  // Every target of the previous style is forgotten with it.
  editor_.SelectStyle(style);
  name->setText(QString::fromStdString(style->GetName()));
  image_name->setText(QString::fromStdString(style->GetImageName()));
  // The surface lives only until this function returns; the view keeps the QImage made from it.
  Owned<ImageSurface> skin = style->LoadSkin();
  view->SetSkin(NoteSkinImage(skin.get()));
  // Cleared by hand because ShowArrowFields returns early without an arrow set and would leave the
  // previous style's texts standing.
  for (QLineEdit* e : arrow_edits) e->clear();
  ShowBodyFields();
  UpdateCursor();
}

// The picture and the fields are refreshed only when the editor reports that the click was used.
// The cursor is set in either case.
void CModifDim2::OnClick(int x, int y) {
  if (editor_.Click(x, y)) {
    view->update();
    if (editor_.arrow_set()) ShowArrowFields();
    ShowBodyFields();
  }
  UpdateCursor();
}

void CModifDim2::ShowBodyFields() {
  for (int i = 0; i < 3; ++i) body_edits[i]->setText(QString::fromStdString(editor_.BodyField(i)));
}

void CModifDim2::ShowArrowFields() {
  if (!editor_.arrow_set()) return;
  const NoteStyleEditor::ArrowFields f = editor_.ArrowFieldTexts();
  arrow_edits[0]->setText(QString::fromStdString(f.rect));
  arrow_edits[1]->setText(QString::fromStdString(f.place));
  arrow_edits[2]->setText(QString::fromStdString(f.mode));
  arrow_edits[3]->setText(QString::fromStdString(f.pos));
}

// The cursor is set on the dialog, so child widgets without a cursor of their own show it too.
void CModifDim2::UpdateCursor() {
  if (editor_.crossing()) setCursor(Qt::CrossCursor);
  else setCursor(Qt::ArrowCursor);
}

void CModifDim2::OnModif() {
  std::string body[3];
  // The cut is at 255 UTF-16 units, before the conversion to UTF-8, so the resulting string can
  // still have more than 255 bytes.
  for (int i = 0; i < 3; ++i) body[i] = body_edits[i]->text().left(255).toStdString();
  NoteStyleEditor::ArrowFields arrow{arrow_edits[0]->text().left(255).toStdString(),
                                     arrow_edits[1]->text().left(255).toStdString(),
                                     arrow_edits[2]->text().left(255).toStdString(),
                                     arrow_edits[3]->text().left(255).toStdString()};
  // Body and arrow texts go over together, whichever target is active. The fields are not refilled
  // afterwards and keep the text as typed.
  editor_.Modif(body, arrow);
  view->update();
}

void CModifDim2::OnReload() {
  // The style is null until a row has been picked; the button does nothing then.
  if (!editor_.style()) return;
  editor_.style()->Reload();
  view->update();
}

void CModifDim2::OnSave() {
  if (!editor_.style()) return;
  // A successful save is silent; on failure the style's own error text is shown and the dialog
  // stays open.
  if (!editor_.style()->Save())
    platform::show_message(editor_.style()->error(), platform::MB_OK | platform::MB_ICONWARNING);
}
