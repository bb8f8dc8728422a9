/*
 * Leads the author through one button_object: its kind, a page for that kind's look, then its
 * actions. The pages share the object and write to it as controls change, so the previews, which
 * draw the same object, show each edit at once, and cancelling does not undo the edits. The chosen
 * kind is stored on leaving the first page and decides which page follows. The custom page also
 * keeps a list of saved buttons, loaded when the page is shown and written back when it is left or
 * the wizard is cancelled. The object store has to be set before the wizard runs, or the pictures
 * chosen by style or from the saved list get no cache entries.
 */
#include "objectui/ui/button_wizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "items/button_object.h"
#include "items/image_cache.h"
#include "items/object_store.h"
#include "items/property_dialogs.h"
#include "objectui/ui/action_page.h"
#include "objectui/ui/color_button.h"
#include "objectui/ui/image_dlg.h"
#include "objectui/ui/text_dlgs.h"
#include "platform/app_folder.h"
#include "platform/message_service.h"

namespace {

// TranslateString changes the string in place, hence the local copy.
QString Tr(const char* text) {
  QString s = QString::fromUtf8(text);
  TranslateString(s);
  return s;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kMaxSpin = 9999999;

QSpinBox* Spin(const char* id, QWidget* parent) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QString::fromLatin1(id));
  // Widths and offsets are never negative and stay in the up-down range.
  s->setRange(0, kMaxSpin);
  return s;
}

QLineEdit* Caption(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QStringLiteral("1118"));
  return e;
}

// Packs the colour into the upper 24 bits and alpha into the lowest byte: 0x0000FF with alpha 0x80
// gives 0x0000FF80. The colour's own top byte is shifted out.
uint32_t Word(uint32_t colorref, uint8_t alpha) { return colorref << 8 | alpha; }

std::optional<QFont> SystemFontDialog(QWidget* parent, const QFont& start) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, start, parent, QString(), QFontDialog::ScalableFonts);
  // No value means cancelled, which callers must tell apart from picking the same font again.
  if (!ok) return std::nullopt;
  return chosen;
}

// Returns a reference so that SetButtonWizardFontDialog can replace the function; the replacement
// then serves every Font button, since they look it up on each click.
AskFontFn& FontDialog() {
  static AskFontFn ask = SystemFontDialog;
  return ask;
}

// "&Font" (1114): the label font from the font dialog; the caption field
// shows it and takes the focus back.
QPushButton* FontButton(QWidget* page, button_object* b, QLineEdit* caption, QWidget* preview) {
  auto* font = new QPushButton(QStringLiteral("&Font"), page);
  font->setObjectName(QStringLiteral("1114"));
  QObject::connect(font, &QPushButton::clicked, page, [=] {
    const std::optional<QFont> chosen = FontDialog()(page, QFontFromLogFont(b->font));
    if (!chosen) return;
    // The old font goes in along with the chosen one. The caption field is then set from the
    // stored font, not from the chosen one, so it shows what the button really holds.
    b->font = LogFontFromQFont(*chosen, b->font);
    caption->setFont(QFontFromLogFont(b->font));
    preview->update();
    caption->setFocus();
  });
  return font;
}

// The pictures beside the simple page's shape radios: a rectangle and a
// rounded rectangle, 20 pixels wide.
QPixmap ShapePicture(bool rounded) {
  QPixmap pm(20, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, rounded);
  p.setPen(Qt::black);
  p.setBrush(QColor(192, 192, 192));
  // The half pixel offsets centre the antialiased one pixel outline on whole pixels. The plain
  // rectangle is drawn without antialiasing and needs none.
  if (rounded) p.drawRoundedRect(QRectF(1.5, 1.5, 17, 11), 4, 4);
  else p.drawRect(1, 1, 17, 11);
  return pm;
}

// The caption a new button gets.
void DefaultCaption(button_object* b, QLineEdit* field) {
  // Only an empty caption is replaced. It is set before the field is filled, because the field's
  // textChanged handler writes the text back to the button.
  if (b->caption.empty()) b->caption = Tr("Play").toStdString();
  field->setText(Q(b->caption));
  field->setFont(QFontFromLogFont(b->font));
}

// A saved custom button's row: 32 pixels high, the top-left 64 x 24 pixels
// of its Up picture centred 4 pixels below the row's top, over the
// highlight when selected. A row without a picture draws nothing.
class SavedButtonRow : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  static constexpr int kHeight = 32;
  static constexpr QSize kPicture{64, 24};

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // Four pixels of room on each side of the picture: 64 + 8 = 72 wide.
    return QSize(kPicture.width() + 8, kHeight);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QImage picture = index.data(Qt::UserRole).value<QImage>();
    if (picture.isNull()) return;
    const QRect row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(row, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    // Cuts to what the picture has: one of 100 x 20 shows its left 64 x 20 pixels.
    const QRect part = QRect(QPoint(0, 0), kPicture) & picture.rect();
    // Centres the 64 pixel frame, not the picture, so narrower pictures all start at the same x.
    // In a row 200 wide that is (200 - 64) / 2 = 68.
    const QPoint at(row.left() + (row.width() - kPicture.width()) / 2, row.top() + 4);
    p->save();
    p->setClipRect(row);
    // Alpha-blended when the picture has alpha, copied otherwise.
    p->drawImage(at, picture, part);
    p->restore();
  }
};

QListWidgetItem* SavedButtonItem(const CustomButtonEntry& e) {
  auto* item = new QListWidgetItem;
  // SavedButtonRow::paint reads the picture back under this same role. The item has no owner until
  // it is added to the list.
  item->setData(Qt::UserRole, e.preview);
  return item;
}

}  // namespace

// An empty function brings the system dialog back.
void SetButtonWizardFontDialog(AskFontFn ask) { FontDialog() = ask ? std::move(ask) : AskFontFn(SystemFontDialog); }

// ---- preview ----------------------------------------------------------------------

ButtonPreview::ButtonPreview(button_object* button, Look look, QWidget* parent)
    : QWidget(parent), button_(button), look_(look) {
  setObjectName(QStringLiteral("1133"));
  setMinimumSize(147, 54);
  // Lets the Over state show without a mouse button held.
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
}

QRect ButtonPreview::PreviewRect() const {
  QRect r = rect().adjusted(10, 10, -10, -10);
  // The image looks get a strip 24 pixels high in the middle. At the minimum size of 147 x 54 the
  // area is 127 x 34 from (10, 10), its centre row is 26, and the strip covers rows 15 to 38.
  if (look_ != kFace) r = QRect(r.left(), r.center().y() - 11, r.width(), 24);
  return r;
}

void ButtonPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const QRect r = PreviewRect();
  // The button's rectangle is borrowed for the drawing and put back.
  const int x1 = button_->x1, y1 = button_->y1, x2 = button_->x2, y2 = button_->y2;
  // QRect's right() and bottom() lie inside the rectangle, while the button gets the edge one past
  // them: left 10 and width 127 give right() 136 and x2 137. Nothing may return between here and
  // the restore below, or the real position of the button is lost.
  button_->x1 = r.left(), button_->y1 = r.top(), button_->x2 = r.right() + 1, button_->y2 = r.bottom() + 1;
  switch (look_) {
    case kFace: button_->draw_face(&p, 0, 0, 100, true, hover_); break;
    case kSliced: button_->draw_image_sliced(&p, 0, 0, 100, 1, hover_); break;
    case kScaled: button_->draw_image(&p, 0, 0, 100, 1, hover_); break;
  }
  button_->x1 = x1, button_->y1 = y1, button_->x2 = x2, button_->y2 = y2;
}

ButtonImageBox::ButtonImageBox(button_object* button, int slot, QWidget* parent)
    : QWidget(parent), button_(button), slot_(slot) {
  setFixedSize(122, 44);  // 81 x 27 dialog units
}

void ButtonImageBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect box = rect();
  image_cache_entry* entry = button_->state_images[slot_];
  // The bitmap is made on demand, so this comes before bitmap() is asked for. An empty slot shows
  // just the frame.
  if (entry) entry->make_bitmap();
  if (const QImage* picture = entry ? entry->bitmap() : nullptr; picture && !picture->isNull()) {
    // A smaller picture is centred, a larger one starts at the edge and is clipped: 100 pixels in
    // the 122 wide box start at x = 11, 200 pixels at 0.
    const int x = picture->width() < box.width() ? (box.width() - picture->width()) / 2 : 0;
    const int y = picture->height() < box.height() ? (box.height() - picture->height()) / 2 : 0;
    p.setClipRect(box);
    p.drawImage(x, y, *picture);
    p.setClipping(false);
  }
  p.setPen(palette().color(QPalette::WindowText));
  p.setBrush(Qt::NoBrush);
  p.drawRect(box.adjusted(0, 0, -1, -1));
}

void ButtonPreview::SetHover(int state) {
  // Mouse moves arrive in quick succession; only a change of state repaints.
  if (state == hover_) return;
  hover_ = state;
  update();
}

void ButtonPreview::mousePressEvent(QMouseEvent* e) {
  SetHover(PreviewRect().contains(e->position().toPoint()) ? BUTTON_STATE_DOWN : BUTTON_STATE_UP);
}
void ButtonPreview::mouseMoveEvent(QMouseEvent* e) {
  // While the left button is held the state set by the press stays, until the release decides
  // between Over and Up.
  if (e->buttons() & Qt::LeftButton) return;
  SetHover(PreviewRect().contains(e->position().toPoint()) ? BUTTON_STATE_OVER : BUTTON_STATE_UP);
}
void ButtonPreview::mouseReleaseEvent(QMouseEvent* e) {
  SetHover(PreviewRect().contains(e->position().toPoint()) ? BUTTON_STATE_OVER : BUTTON_STATE_UP);
}
void ButtonPreview::leaveEvent(QEvent*) { SetHover(BUTTON_STATE_UP); }

// ---- kind --------------------------------------------------------------------------

CButtonPage0::CButtonPage0(button_object* button, QWidget* parent) : QWizardPage(parent), button_(button) {
  kinds_ = new QButtonGroup(this);
  auto* layout = new QVBoxLayout(this);
  const std::pair<int, const char*> radios[] = {
      {1150, "Simple Button"}, {1151, "Special Button"}, {1152, "Custom Button"}, {1214, "Invisible Button"}};
  for (const auto& [id, text] : radios) {
    auto* r = new QRadioButton(QString::fromLatin1(text), this);
    r->setObjectName(QString::number(id));
    // The radios carry their control ids in the group, so nextId and validatePage can switch on
    // checkedId().
    kinds_->addButton(r, id);
    layout->addWidget(r);
  }
}

void CButtonPage0::initializePage() {
  setTitle(Tr("Button"));
  TranslateWindow(this);
  int id = -1;
  switch (button_->style) {
    case BUTTON_RECT:
    case BUTTON_ROUNDED: id = 1150; break;
    case BUTTON_IMAGES: id = 1152; break;
    case BUTTON_STOCK_IMAGES: id = 1151; break;
    case BUTTON_HOT_AREA: id = 1214; break;
  }
  // The style only preselects a kind when none is chosen yet, so a choice made earlier survives a
  // second run of this method. A style outside the switch leaves all radios off.
  if (id >= 0 && !kinds_->checkedButton()) kinds_->button(id)->setChecked(true);
  // The arrows choose among the kinds from the one chosen.
  QAbstractButton* focus = kinds_->checkedButton() ? kinds_->checkedButton() : kinds_->button(1150);
  focus->setFocus();
}

int CButtonPage0::nextId() const {
  // Read from the radios each time, so another choice changes the route at once. The invisible
  // kind goes straight to the actions and skips the pages for looks.
  switch (kinds_->checkedId()) {
    case 1150: return kSimplePage;
    case 1151: return kSpecialPage;
    case 1152: return kCustomPage;
    case 1214: return kActionPage;
  }
  // With no kind chosen Next stays (validatePage refuses it); this page is
  // never the last one, so the wizard offers no Finish here.
  return kSimplePage;
}

bool CButtonPage0::validatePage() {
  switch (kinds_->checkedId()) {
    case 1150:
      // A button that is already rounded stays rounded; one coming from another kind starts as a
      // rectangle. The style must be stored here, since the simple page picks its shape radio from
      // it.
      if (button_->style != BUTTON_RECT && button_->style != BUTTON_ROUNDED) button_->style = BUTTON_RECT;
      break;
    case 1151: button_->style = BUTTON_STOCK_IMAGES; break;
    case 1152: button_->style = BUTTON_IMAGES; break;
    case 1214: button_->style = BUTTON_HOT_AREA; break;
    default: return false;
  }
  return true;
}

// ---- simple ------------------------------------------------------------------------

CButtonPage2::CButtonPage2(button_object* button, QWidget* parent) : QWizardPage(parent), button_(button) {
  caption_ = Caption(this);
  width_ = Spin("1131", this);
  off_x_ = Spin("1115", this);
  off_y_ = Spin("1117", this);
  shape_ = new QButtonGroup(this);
  // Radios without text, each with its shape's picture.
  auto* rect = new QRadioButton(this);
  rect->setObjectName(QStringLiteral("1122"));
  rect->setIcon(QIcon(ShapePicture(false)));
  auto* round = new QRadioButton(this);
  round->setObjectName(QStringLiteral("1123"));
  round->setIcon(QIcon(ShapePicture(true)));
  // The group ids are the style values themselves, so a clicked id can be stored as the style.
  shape_->addButton(rect, BUTTON_RECT);
  shape_->addButton(round, BUTTON_ROUNDED);
  // Ordered by group, then by state, and read with g * 3 + s. Fill Color and Over give 1 * 3 + 1 =
  // 4, which is id 1112 here and over_fill_color in the member table below; all these tables must
  // keep the same order.
  const int ids[9] = {1106, 1107, 1109, 1111, 1112, 1113, 1120, 1108, 1110};
  const char* states[3] = {"Up", "Over", "Down"};
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Caption"), this));
  top->addWidget(caption_);
  layout->addLayout(top);
  auto* groups = new QHBoxLayout;
  const char* titles[3] = {"Label Color", "Fill Color", "Border"};
  for (int g = 0; g < 3; ++g) {
    auto* box = new QGroupBox(QString::fromLatin1(titles[g]), this);
    auto* v = new QVBoxLayout(box);
    for (int s = 0; s < 3; ++s) {
      auto* c = new CColorButton(QString::fromLatin1(states[s]), ids[g * 3 + s], true, box);
      colours_[g * 3 + s] = c;
      v->addWidget(c);
    }
    if (g == 2) {
      v->addWidget(rect);
      v->addWidget(round);
      v->addWidget(new QLabel(QStringLiteral("Width"), box));
      v->addWidget(width_);
    }
    groups->addWidget(box);
  }
  layout->addLayout(groups);
  auto* offsets = new QHBoxLayout;
  offsets->addWidget(new QLabel(QStringLiteral("Offset X"), this));
  offsets->addWidget(off_x_);
  offsets->addWidget(new QLabel(QStringLiteral("Offset Y"), this));
  offsets->addWidget(off_y_);
  layout->addLayout(offsets);
  // Made before the Font button and the signal handlers, which all use the preview.
  preview_ = new ButtonPreview(button, ButtonPreview::kFace, this);
  top->addWidget(FontButton(this, button, caption_, preview_));
  offsets->addWidget(new QLabel(QStringLiteral("Test Button"), this));
  offsets->addWidget(preview_);

  connect(caption_, &QLineEdit::textChanged, this, [this](const QString& t) {
    button_->caption = t.toStdString();
    preview_->update();
  });
  connect(width_, &QSpinBox::valueChanged, this, [this](int v) {
    button_->line_width = v;
    preview_->update();
  });
  connect(off_x_, &QSpinBox::valueChanged, this, [this](int v) {
    button_->down_dx = v;
    preview_->update();
  });
  connect(off_y_, &QSpinBox::valueChanged, this, [this](int v) {
    button_->down_dy = v;
    preview_->update();
  });
  // idClicked comes only from the author's clicks, so checking a radio in initializePage does not
  // run this.
  connect(shape_, &QButtonGroup::idClicked, this, [this](int id) {
    button_->style = uint8_t(id);
    preview_->update();
  });
  uint32_t button_object::*words[9] = {
      &button_object::text_color,      &button_object::over_text_color, &button_object::down_text_color,
      &button_object::fill_color,      &button_object::over_fill_color, &button_object::down_fill_color,
      &button_object::line_color,      &button_object::over_line_color, &button_object::down_line_color};
  for (int i = 0; i < 9; ++i) {
    auto* c = colours_[i];
    // The member pointer is copied into the handler, so each colour button writes its own word
    // after the table here is gone.
    auto word = words[i];
    c->on_chosen = [this, c, word] {
      button_->*word = Word(c->colour(), c->alpha());
      preview_->update();
    };
  }
}

void CButtonPage2::initializePage() {
  setTitle(Tr("Simple Button"));
  TranslateWindow(this);
  DefaultCaption(button_, caption_);
  // Values outside the range are shown at its edge; they are stored only
  // when the author changes them.
  const QSignalBlocker b1(width_), b2(off_x_), b3(off_y_);
  width_->setValue(button_->line_width);
  off_x_->setValue(button_->down_dx);
  off_y_->setValue(button_->down_dy);
  // The lookup gives null for a style that is not one of the two shapes, and then no radio is
  // checked.
  if (auto* r = shape_->button(button_->style)) r->setChecked(true);
  const uint32_t words[9] = {button_->text_color,      button_->over_text_color, button_->down_text_color,
                             button_->fill_color,      button_->over_fill_color, button_->down_fill_color,
                             button_->line_color,      button_->over_line_color, button_->down_line_color};
  // Undoes the packing of Word: for 0x0000FF80 the low byte gives alpha 128.
  for (int i = 0; i < 9; ++i) colours_[i]->SetColour(colour_value(words[i]), uint8_t(words[i] & 0xFF));
}

bool CButtonPage2::validatePage() {
  // With no radio checked the id is -1, which would be stored as 255 in the eight bit style.
  if (shape_->checkedId() >= 0) button_->style = uint8_t(shape_->checkedId());
  button_->caption = caption_->text().toStdString();
  button_->line_width = width_->value();
  button_->down_dx = off_x_->value();
  button_->down_dy = off_y_->value();
  return true;
}

// ---- special -----------------------------------------------------------------------

namespace {

std::string StyleImageName(int style, int image) {
  // Style 3, image 0 is "button3_0.tga". This bare name, without a folder, is what the button
  // stores and what initializePage compares.
  return "button" + std::to_string(style) + "_" + std::to_string(image) + ".tga";
}

std::filesystem::path StyleImagePath(int style, int image) {
  // The callers take an empty path to mean that the picture does not exist.
  return platform::find_data_file("images\\" + StyleImageName(style, image));
}

}  // namespace

CButtonPage3::CButtonPage3(button_object* button, QWidget* parent) : QWizardPage(parent), button_(button) {
  caption_ = Caption(this);
  styles_ = new QComboBox(this);
  styles_->setObjectName(QStringLiteral("1062"));
  styles_->setIconSize(QSize(64, 24));
  shadow_ = new QCheckBox(QStringLiteral("&Shadow"), this);
  shadow_->setObjectName(QStringLiteral("1149"));
  shadow_colour_ = new CColorButton(QStringLiteral("Color"), 1110, false, this);
  const int ids[3] = {1106, 1107, 1109};
  const char* states[3] = {"Up", "Over", "Down"};
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Caption"), this));
  layout->addWidget(caption_);
  layout->addWidget(new QLabel(QStringLiteral("Style"), this));
  layout->addWidget(styles_);
  auto* box = new QGroupBox(QStringLiteral("Label Color"), this);
  auto* row = new QHBoxLayout(box);
  uint32_t button_object::*words[3] = {&button_object::text_color, &button_object::over_text_color,
                                       &button_object::down_text_color};
  for (int s = 0; s < 3; ++s) {
    auto* c = new CColorButton(QString::fromLatin1(states[s]), ids[s], false, box);
    labels_[s] = c;
    row->addWidget(c);
    auto word = words[s];
    // Labels on style images are always opaque.
    c->on_chosen = [this, c, word] {
      button_->*word = Word(c->colour(), 255);
      preview_->update();
    };
  }
  row->addWidget(shadow_);
  row->addWidget(shadow_colour_);
  layout->addWidget(box);
  off_x_ = Spin("1115", this);
  off_y_ = Spin("1117", this);
  // Hidden, but still in use: the boxes carry the button's offsets from initializePage to
  // validatePage.
  off_x_->hide();
  off_y_->hide();
  preview_ = new ButtonPreview(button, ButtonPreview::kSliced, this);
  // Index 2 places it right after the caption field. It is inserted this late because it needs the
  // preview.
  layout->insertWidget(2, FontButton(this, button, caption_, preview_));
  layout->addWidget(new QLabel(QStringLiteral("Test Button"), this));
  layout->addWidget(preview_);

  connect(caption_, &QLineEdit::textChanged, this, [this](const QString& t) {
    button_->caption = t.toStdString();
    preview_->update();
  });
  // activated comes only from the author's choice, also when the same row is chosen again. Setting
  // the index from code does not run it, so initializePage calls ChooseStyle itself.
  connect(styles_, &QComboBox::activated, this, [this](int row) {
    if (row >= 0) ChooseStyle(styles_->itemData(row).toInt());
  });
  connect(shadow_, &QCheckBox::clicked, this, [this](bool on) {
    // In the layout of Word, 200 is black with alpha 200. A colour picked afterwards is stored
    // with alpha 255, and NO_COLOR stands for no shadow.
    button_->shadow_color = on ? 200u : NO_COLOR;
    shadow_colour_->setEnabled(on);
    shadow_colour_->SetColour(colour_value(button_->shadow_color), 255);
    preview_->update();
  });
  shadow_colour_->on_chosen = [this] {
    button_->shadow_color = Word(shadow_colour_->colour(), 255);
    preview_->update();
  };
}

void CButtonPage3::initializePage() {
  setTitle(Tr("Special button"));
  TranslateWindow(this);
  // Going Next to this page runs this method again, and the rows would otherwise double.
  styles_->clear();
  // Each row carries its style number: a style whose picture is missing
  // leaves a gap, not a shift of the later styles.
  for (int s = 0; s < 30; ++s) {
    const std::filesystem::path p = StyleImagePath(s, 0);
    const QImage image = p.empty() ? QImage() : custom_buttons::LoadPicture(p);
    if (image.isNull()) continue;
    // The row number and the style number part ways once a style is missing: without style 1, row
    // 1 carries style 2. The stored number has to be used, never the row.
    styles_->addItem(QIcon(QPixmap::fromImage(image.copy(0, 0, 64, 24))), QString(), s);
  }
  // A button without pictures gets the first style available, so the preview has something to
  // draw. Otherwise the row with the button's Up picture is shown; when none matches, no row is
  // selected and the button's pictures stay.
  if (button_->image_names[0].empty()) {
    styles_->setCurrentIndex(styles_->count() > 0 ? 0 : -1);
    if (styles_->count() > 0) ChooseStyle(styles_->itemData(0).toInt());
  } else {
    int row = -1;
    for (int i = 0; i < styles_->count(); ++i)
      if (StyleImageName(styles_->itemData(i).toInt(), 0) == button_->image_names[0]) row = i;
    styles_->setCurrentIndex(row);
  }
  {
    const QSignalBlocker b1(off_x_), b2(off_y_);
    off_x_->setValue(button_->down_dx);
    off_y_->setValue(button_->down_dy);
  }
  DefaultCaption(button_, caption_);
  const bool shadow = button_->shadow_color != NO_COLOR;
  shadow_->setChecked(shadow);
  shadow_colour_->setEnabled(shadow);
  shadow_colour_->SetColour(colour_value(button_->shadow_color), 255);
  const uint32_t words[3] = {button_->text_color, button_->over_text_color, button_->down_text_color};
  for (int i = 0; i < 3; ++i) labels_[i]->SetColour(colour_value(words[i]), 255);
}

void CButtonPage3::ChooseStyle(int style) {
  // Fills all four picture slots of the button. One that does not load gets an empty name and a
  // null entry, so nothing of the previous style remains. Without a cache the names are still set,
  // but the entries are null.
  for (int k = 0; k < 4; ++k) {
    const std::filesystem::path p = StyleImagePath(style, k);
    image_cache_entry* entry = nullptr;
    bool loads = !p.empty() && !custom_buttons::LoadPicture(p).isNull();
    if (loads && cache) entry = cache->find_image(p.string(), true);
    button_->image_names[k] = loads ? StyleImageName(style, k) : std::string();
    button_->state_images[k] = entry;
  }
  preview_->update();
}

bool CButtonPage3::validatePage() {
  button_->style = BUTTON_STOCK_IMAGES;
  button_->caption = caption_->text().toStdString();
  button_->down_dx = off_x_->value();
  button_->down_dy = off_y_->value();
  return true;
}

// ---- custom ------------------------------------------------------------------------

CButtonPage4::CButtonPage4(button_object* button, QWidget* parent) : QWizardPage(parent), button_(button) {
  auto* layout = new QGridLayout(this);
  const struct {
    int browse, box;
    const char* label;
  } slots_[3] = {{1091, 1100, "Up"}, {1092, 1101, "Over"}, {1093, 1102, "Down"}};
  // The index is the picture slot throughout this page: 0 Up, 1 Over, 2 Down.
  for (int i = 0; i < 3; ++i) {
    layout->addWidget(new QLabel(QString::fromLatin1(slots_[i].label), this), i, 0);
    boxes_[i] = new ButtonImageBox(button, i, this);
    boxes_[i]->setObjectName(QString::number(slots_[i].box));
    layout->addWidget(boxes_[i], i, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    browse->setObjectName(QString::number(slots_[i].browse));
    layout->addWidget(browse, i, 2);
    connect(browse, &QPushButton::clicked, this, [this, i] { Browse(i); });
  }
  auto* add = new QPushButton(QStringLiteral("&Add"), this);
  add->setObjectName(QStringLiteral("1076"));
  auto* remove = new QPushButton(QStringLiteral("&Remove"), this);
  remove->setObjectName(QStringLiteral("1043"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("1062"));
  // A view does not own its delegate, so the list is made its parent to have it freed.
  list_->setItemDelegate(new SavedButtonRow(list_));
  list_->setUniformItemSizes(true);
  layout->addWidget(add, 3, 0);
  layout->addWidget(remove, 3, 1);
  layout->addWidget(list_, 4, 0, 1, 3);
  preview_ = new ButtonPreview(button, ButtonPreview::kScaled, this);
  layout->addWidget(new QLabel(QStringLiteral("Test Button"), this), 5, 0);
  layout->addWidget(preview_, 5, 1, 1, 2);
  connect(add, &QPushButton::clicked, this, [this] { OnAddCustom(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnRemoveCustom(); });
  // A change of the selection chooses, by mouse or by keyboard; filling
  // and emptying the list select nothing.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    if (loaded_) OnCustomChosen(list_->currentRow());
  });
}

void CButtonPage4::initializePage() {
  setTitle(Tr("Custom Button"));
  TranslateWindow(this);
  LoadList();
  // The first thing to do here: the Up picture.
  if (auto* up = findChild<QPushButton*>(QStringLiteral("1091"))) up->setFocus();
}

void CButtonPage4::LoadList() {
  // Both initializePage and the sheet's page change handler call this. The second call must do
  // nothing, or entries added or removed since the first would be lost.
  if (loaded_) return;
  entries_.clear();
  {
    const QSignalBlocker block(list_);
    list_->clear();
  }
  std::string error;
  // A failed load is only logged; the page goes on with the entries it has.
  if (!custom_buttons::Load(custom_buttons::ListFile(), &entries_, &error, custom_buttons::LoadPicture))
    platform::log_line(error);
  // Row i of the list is entries_[i]. Adding and removing have to change both at the same place,
  // because choosing a row looks up the entry by its number.
  for (const auto& e : entries_) list_->addItem(SavedButtonItem(e));
  loaded_ = true;
}

void CButtonPage4::SetSlot(int slot, const std::string& path) {
  // Kept as chosen: on Linux a lower-cased path is usually another file.
  button_->image_names[slot] = path;
  // An empty path or a missing store leaves the slot without a picture, though the name is kept.
  button_->state_images[slot] = store && !path.empty() ? store->find_image(path, true) : nullptr;
  Repaint();
}

void CButtonPage4::Repaint() {
  for (ButtonImageBox* box : boxes_) box->update();
  preview_->update();
}

void CButtonPage4::Browse(int slot) {
  CImageDlg dlg(this, store);
  dlg.data.path = button_->image_names[slot];
  // An optional hook that can set up or inspect the dialog before it runs.
  if (before_image_dialog) before_image_dialog(dlg);
  if (dlg.DoModal() != platform::IDOK) return;
  button_->image_names[slot] = dlg.data.path;
  // The dialog has already loaded the picture, so its entry is taken over instead of being looked
  // up again. A cancelled dialog has returned above with the slot untouched.
  button_->state_images[slot] = dlg.data.entry;
  Repaint();
}

void CButtonPage4::OnAddCustom() {
  // A saved button needs all three pictures; until they are chosen, Add does nothing.
  if (button_->image_names[0].empty() || button_->image_names[1].empty() || button_->image_names[2].empty()) return;
  error_.clear();
  if (!custom_buttons::Add(button_->image_names[0], button_->image_names[1], button_->image_names[2],
                           custom_buttons::ImagesFolder(), &entries_, &error_, custom_buttons::LoadPicture)) {
    platform::show_message(error_);
    return;
  }
  // A successful Add puts the new entry at the end, which matches the row appended here.
  list_->addItem(SavedButtonItem(entries_.back()));
}

void CButtonPage4::OnRemoveCustom() {
  const int row = list_->currentRow();
  // The current row is -1 when nothing is chosen.
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  // Takes the entry out of the list only; no picture file is deleted here.
  entries_.erase(entries_.begin() + row);
  // Taking the row moves the list's selection to a neighbour; that is not
  // the author choosing it, and the pictures in the slots stay. Nothing is
  // selected afterwards.
  const QSignalBlocker block(list_);
  // takeItem hands the item over to the caller, which has to delete it.
  delete list_->takeItem(row);
  // With no current row, a second click on Remove does nothing instead of taking the neighbour as
  // well.
  list_->setCurrentRow(-1);
  list_->clearSelection();
  list_->viewport()->update();
}

void CButtonPage4::OnCustomChosen(int row) {
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  const std::filesystem::path images = custom_buttons::ImagesFolder();
  const CustomButtonEntry& e = entries_[row];
  // The entries hold names inside the images folder, while the slots need full paths.
  SetSlot(0, (images / e.up).string());
  SetSlot(1, (images / e.over).string());
  SetSlot(2, (images / e.down).string());
}

void CButtonPage4::SaveAndFree() {
  // A list that was never loaded must not be saved, since that would overwrite the file with
  // nothing. It also makes repeated calls harmless when the page is left and the wizard is then
  // cancelled.
  if (!loaded_) return;
  std::string error;
  // Written through WritableListFile, not the ListFile it was read from. A failure is only logged,
  // and the entries are dropped all the same.
  if (!custom_buttons::Save(custom_buttons::WritableListFile(), entries_, &error))
    platform::log_line(error);
  // Cleared before the list is emptied, so that a selection change caused by the emptying is not
  // taken for a choice.
  loaded_ = false;
  entries_.clear();
  list_->clear();
}

bool CButtonPage4::validatePage() {
  button_->style = BUTTON_IMAGES;
  SaveAndFree();
  return true;
}

// Runs when the author goes Back. The saved list is written, while the pictures already chosen
// stay in the button.
void CButtonPage4::cleanupPage() { SaveAndFree(); }

// ---- sheet -------------------------------------------------------------------------

CButtonSheet::CButtonSheet(button_object* button, QWidget* parent) : QWizard(parent) {
  setPage(kKindPage, new CButtonPage0(button, this));
  setPage(kSimplePage, new CButtonPage2(button, this));
  special_ = new CButtonPage3(button, this);
  setPage(kSpecialPage, special_);
  custom_ = new CButtonPage4(button, this);
  setPage(kCustomPage, custom_);
  actions_ = new CButtonPageEvent(this);
  // The action page stays in its default button mode and gets the same object as the other pages.
  actions_->SetButton(button);
  setPage(kActionPage, actions_);
  setStartId(kKindPage);
  // Each page names the wizard as it becomes current; coming Back onto the
  // custom page shows its saved list again (Next loads it in
  // initializePage).
  connect(this, &QWizard::currentIdChanged, this, [this](int id) {
    if (id == kCustomPage) custom_->LoadList();
    // The pages set their titles in initializePage, so one that has none yet leaves the window
    // title alone.
    if (QWizardPage* page = currentPage(); page && !page->title().isEmpty()) setWindowTitle(page->title());
  });
}

void CButtonSheet::SetObjectStore(object_store* store) {
  // The special page looks pictures up in the cache, the custom page through the store itself.
  // This has to come before DoModal, as the special page may pick a style as soon as it is shown.
  special_->cache = store ? &store->cache() : nullptr;
  custom_->store = store;
}

void CButtonSheet::reject() {
  // An Add or Remove on the custom page stands even when the wizard is
  // cancelled.
  custom_->SaveAndFree();
  // Comes after the save, which does nothing if the custom page was never opened or has already
  // been left.
  QWizard::reject();
}

int CButtonSheet::DoModal() {
  setWindowTitle(Tr("Button"));
  // Every way out other than Finish counts as a cancel.
  return exec() == QDialog::Accepted ? PropertyDialogs::WIZARD_FINISH : platform::IDCANCEL;
}
