/*
 * Runs the modal sheet on which a recording's mouse pointers and mouse sounds are changed. The
 * sheet hands the movie to its pages, fills them, and after exec calls OnOK or OnCancel on both.
 * The two pages work differently: the pointer page writes replacements into the track at once and
 * keeps the old ones for Cancel, while the sound page collects its choices and applies them on OK.
 * Changed sound lists are saved on either way out. The cursors in the track are read and written
 * under a track lock, held in short blocks.
 */
#include "objectui/ui/mouse_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "items/sound_object.h"
#include "movie/mouse_track.h"
#include "movie/vistrel.h"
#include "objectui/ui/dialog_buttons.h"
#include "platform/message_service.h"

namespace fs = std::filesystem;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString T(const char* text) { return Q(TranslateText(text)); }

// Gives an entry without a picture a thin row, so that it still has its place in the list.
constexpr int kNoPictureHeight = 6;

QPushButton* Button(QWidget* parent, int id, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::number(id));
  return b;
}

// No picture counts as height 0, so the taller of two pictures can be taken without testing either
// for null.
int Height(const Bitmap* b) { return b ? b->height : 0; }

// A premultiplied ARGB copy of a bottom-up DIB section.
QImage AlphaImage(const Bitmap& b) {
  // An empty size, a depth other than 24 or 32 bits, or a pixel buffer shorter than its rows need
  // gives a null image, which DrawAlphaBitmap skips. The product is taken in size_t so that large
  // sizes do not overflow an int.
  if (b.width <= 0 || b.height <= 0 || (b.bits != 24 && b.bits != 32)) return {};
  if (b.pixels.size() < size_t(b.stride) * size_t(b.height)) return {};
  QImage image(b.width, b.height, QImage::Format_ARGB32_Premultiplied);
  const int step = b.bits / 8;
  for (int y = 0; y < b.height; ++y) {
    // top_row counts from the top, which turns the bottom-up storage into the order QImage uses.
    const uint8_t* row = b.top_row(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < b.width; ++x) {
      const uint8_t* p = row + x * step;
      // The bytes lie as blue, green, red and, at 32 bits, alpha. The colours are not multiplied
      // by alpha here, so a 32-bit source has to be premultiplied already. A 24-bit pixel comes
      // out opaque.
      out[x] = b.bits == 32 ? qRgba(p[2], p[1], p[0], p[3]) : qRgb(p[2], p[1], p[0]);
    }
  }
  return image;
}

// A recorded cursor drawn over a flat background as the screen showed it:
// (background AND mask) XOR colour, the mask above the colour picture. An
// I-beam's colour part alone is XORed on.
QImage RecordedCursorImage(const Bitmap& b, bool ibeam, QRgb background) {
  // The bitmap holds two pictures of equal size, one above the other: at a height of 64 the mask
  // is rows 0 to 31 and the colour of row y is in row y + 32.
  const int h = b.height / 2;
  if (b.width <= 0 || h <= 0) return {};
  QImage image(b.width, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < b.width; ++x) {
      const uint32_t colour = bitmap_pixel(b, x, y + h) & 0xFFFFFF;
      const uint32_t mask = ibeam ? 0xFFFFFF : bitmap_pixel(b, x, y) & 0xFFFFFF;
      // A white mask with black colour leaves the background, a black mask shows the colour
      // itself, and white with white inverts the background. For an I-beam the mask counts as
      // white throughout, which leaves background XOR colour.
      image.setPixel(x, y, 0xFF000000u | (((background & 0xFFFFFF) & mask) ^ colour));
    }
  return image;
}

// Lists with items of their own height that draw only pictures.
class PictureDelegate : public QStyledItemDelegate {
 public:
  using Draw = std::function<void(QPainter&, const QRect&, int row, QRgb background)>;
  PictureDelegate(QObject* parent, Draw draw) : QStyledItemDelegate(parent), draw_(std::move(draw)) {}
  // The base class is not called, so an item's text is not drawn unless the draw function does it.
  // The background colour is handed on because a recorded cursor is combined with it and has to
  // match a selected row too. Clipping keeps a tall picture out of the neighbouring rows, and save
  // and restore undo the clip, pen and font.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QColor bg = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
    p->fillRect(option.rect, bg);
    p->save();
    p->setClipRect(option.rect);
    draw_(*p, option.rect, index.row(), bg.rgb());
    p->restore();
  }
  // The size stored on the item with setSizeHint wins; the style's own size is used only where
  // none was stored.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant size = index.data(Qt::SizeHintRole);
    return size.isValid() ? size.toSize() : QStyledItemDelegate::sizeHint(option, index);
  }

 private:
  Draw draw_;
};

// An empty result means that nothing was chosen; both OnBrowse methods then leave everything as it
// was.
std::string ChooseFile(QWidget* parent, const QString& filter, const QString& suffix) {
  QFileDialog dlg(parent);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setNameFilter(filter);
  dlg.setDefaultSuffix(suffix);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().front().toStdString();
}

}  // namespace

void DrawAlphaBitmap(QPainter& painter, int x, int y, const Bitmap& bitmap) {
  const QImage image = AlphaImage(bitmap);
  if (!image.isNull()) painter.drawImage(x, y, image);
}

// The preview of the edited pointer: its picture and a red mark at its hot
// spot, which a click sets.
class CPointerPreview : public QFrame {
 public:
  // The picture's distance from the widget's corner, added when painting and taken off again for a
  // click. A click at 12, 7 sets the hot spot 10, 5, and the 3 x 3 mark then starts at 11, 6 and
  // is centred on the clicked point.
  static constexpr int kInset = 2;
  explicit CPointerPreview(CMousePage0* page) : QFrame(page), page_(page) {
    setObjectName(QStringLiteral("1295"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setStyleSheet(QStringLiteral("QFrame { color: gray; }"));
    setMinimumSize(72, 72);
    setCursor(Qt::CrossCursor);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QFrame::paintEvent(e);
    QPainter p(this);
    const PointerEntry& edited = page_->edited_;
    if (edited.image) DrawAlphaBitmap(p, kInset, kInset, *edited.image);
    p.fillRect(kInset + edited.hot_x - 1, kInset + edited.hot_y - 1, 3, 3, QColor(255, 0, 0));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The release has to happen inside the preview, so dragging out before letting go leaves the
    // hot spot unchanged.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()))
      page_->OnPreviewClick(e->pos().x() - kInset, e->pos().y() - kInset);
  }

 private:
  CMousePage0* page_;
};

// --- the pointer page

CMousePage0::CMousePage0(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("464"));
  setWindowTitle(QStringLiteral("Pointers"));
  cursors_ = new QListWidget(this);
  cursors_->setObjectName(QStringLiteral("1069"));
  replace_ = Button(this, 1076, "&Replace");
  resume_ = Button(this, 1043, "Resume");
  pointers_ = new QListWidget(this);
  pointers_->setObjectName(QStringLiteral("1294"));
  preview_ = new CPointerPreview(this);
  browse_ = Button(this, 1091, "&Browse...");
  add_ = Button(this, 1092, "&Add");
  delete_ = Button(this, 1093, "&Delete");
  replace_->setEnabled(false);
  resume_->setEnabled(false);
  add_->setEnabled(false);
  delete_->setEnabled(false);

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Pointers"), this), 0, 0);
  layout->addWidget(cursors_, 1, 0, 3, 1);
  layout->addWidget(replace_, 1, 1);
  layout->addWidget(resume_, 2, 1);
  layout->addWidget(new QLabel(QStringLiteral("Customize"), this), 4, 0);
  layout->addWidget(pointers_, 5, 0, 4, 1);
  layout->addWidget(preview_, 5, 1);
  layout->addWidget(browse_, 6, 1);
  layout->addWidget(add_, 7, 1);
  layout->addWidget(delete_, 8, 1);

  cursors_->setItemDelegate(new PictureDelegate(this, [this](QPainter& p, const QRect& r, int row, QRgb bg) {
    if (!movie_ || row < 0) return;
    // A row number is the cursor's index in the track. The list was filled earlier, so the count
    // is looked at again under the lock before the entry is read.
    ConstTrackLock t(&movie_->track.record);
    if (row >= t->cursor_count) return;
    const cursor_entry& c = t->cursors[row];
    const int h = r.height();
    if (c.image) {
      // Puts the hot spot on the middle line of the row: in a row 64 high with hot_y 4 the picture
      // starts at 28, and 28 + 4 is 32. The same offset is added on the left, after a margin of
      // 12.
      const int a = h / 2 - c.hot_y;
      const QImage picture = RecordedCursorImage(*c.image, c.ibeam != 0, bg);
      p.drawImage(r.left() + 12 + a, r.top() + a, picture);
    }
    if (c.theme_image) DrawAlphaBitmap(p, r.left() + 128, r.top() + (h - c.theme_image->height) / 2, *c.theme_image);
  }));
  pointers_->setItemDelegate(new PictureDelegate(this, [this](QPainter& p, const QRect& r, int row, QRgb) {
    if (!set_ || row < 0 || row >= int(set_->entries.size())) return;
    const PointerEntry& e = *set_->entries[size_t(row)];
    if (!e.image) return;
    // Centres the picture and uses the same gap on the left. Rows get their picture's height, so
    // the gap normally comes to 0.
    const int b = (r.height() - e.image->height) / 2;
    DrawAlphaBitmap(p, r.left() + b + 12, r.top() + b, *e.image);
  }));
  // OnBrowse asks through this function object, so the file dialog can be exchanged for another
  // way of choosing; it too must return an empty string for no choice.
  ask_file = [](QWidget* parent) {
    return ChooseFile(parent,
                      T("All Formats") + QStringLiteral(" (*.jpg *.bmp *.tga *.gif *.png);;JPEG (*.jpg);;PNG (*.png);;BMP (*.bmp);;") +
                          T("Targa file") + QStringLiteral(" (*.tga);;GIF (*.gif);;") + T("All Files") + QStringLiteral(" (*)"),
                      QStringLiteral("tga"));
  };
  connect(cursors_, &QListWidget::currentRowChanged, this, [this] { OnCursorSelected(); });
  connect(pointers_, &QListWidget::currentRowChanged, this, [this] { OnSetEntrySelected(); });
  connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(replace_, &QPushButton::clicked, this, [this] { OnReplace(); });
  connect(resume_, &QPushButton::clicked, this, [this] { OnResume(); });
}

CMousePage0::~CMousePage0() = default;

void CMousePage0::OnInitDialog() {
  TranslateWindow(this);
  // The program's shared pointer set serves when no other set was given.
  if (!set_) set_ = &GlobalPointerSet();
  // Clearing, filling and selecting would otherwise run the selection handlers on half-filled
  // lists. Because they are held back, UpdateButtons is called by hand at the end.
  QSignalBlocker a(cursors_), b(pointers_);
  cursors_->clear();
  pointers_->clear();
  remembered_.clear();
  if (movie_) {
    ConstTrackLock t(&movie_->track.record);
    // Bounds the loop by kMaxCursors even if the recorded count is larger, and makes a negative
    // count an empty list.
    const int count = std::clamp(t->cursor_count, 0, kMaxCursors);
    for (int i = 0; i < count; ++i) {
      const cursor_entry& c = t->cursors[i];
      // The state before editing, kept at the cursor's own index; OnCancel relies on that order.
      remembered_.push_back({c.theme_image, c.theme_hot_x, c.theme_hot_y});
      auto* item = new QListWidgetItem(QString::number(i), cursors_);
      // A recorded bitmap counts with its full height, mask and colour together, twice what is
      // drawn. This leaves room to put the hot spot on the middle line: at 64, a hot_y of 0 draws
      // rows 32 to 63 and a hot_y of 31 draws rows 1 to 32.
      const int h = std::max(Height(c.image.get()), Height(c.theme_image.get()));
      item->setSizeHint(QSize(200, h > 0 ? h : kNoPictureHeight));
    }
  }
  for (const auto& e : set_->entries) {
    auto* item = new QListWidgetItem(Q(e->name), pointers_);
    item->setSizeHint(QSize(100, e->image ? e->image->height : kNoPictureHeight));
  }
  // No entry is being edited yet, so StoreHotSpot has nothing to write back.
  previous_ = -1;
  if (cursors_->count() > 0) cursors_->setCurrentRow(0);
  replace_->setEnabled(cursors_->currentRow() >= 0);
  UpdateButtons();
}

// Has to follow a change of the cursor's replacement picture, as the row was sized for the old
// one. It takes the track lock itself.
void CMousePage0::UpdateCursorHeight(int row) {
  if (!movie_ || row < 0 || row >= cursors_->count()) return;
  ConstTrackLock t(&movie_->track.record);
  const cursor_entry& c = t->cursors[row];
  const int h = std::max(Height(c.image.get()), Height(c.theme_image.get()));
  cursors_->item(row)->setSizeHint(QSize(200, h > 0 ? h : kNoPictureHeight));
}

void CMousePage0::UpdateButtons() {
  const int cursor = cursors_->currentRow();
  const int entry = pointers_->currentRow();
  replace_->setEnabled(cursor >= 0 && entry >= 0);
  bool has_replacement = false;
  // The temporary lock lasts to the end of this statement, and the handle is turned into a bool
  // before then, so nothing from the track is used after it is released.
  if (movie_ && cursor >= 0) has_replacement = static_cast<bool>(ConstTrackLock(&movie_->track.record)->cursors[cursor].theme_image);
  resume_->setEnabled(cursor >= 0 && has_replacement);
  delete_->setEnabled(entry >= 0);
  add_->setEnabled(add_enabled_);
}

// Clicks in the preview change only edited_; this carries them into the set's entry. The names are
// compared because OnBrowse may have put a file into edited_ that is not the entry at previous_,
// whose hot spot would then be overwritten with that of another picture.
void CMousePage0::StoreHotSpot() {
  if (!set_ || previous_ < 0 || previous_ >= int(set_->entries.size())) return;
  PointerEntry& e = *set_->entries[size_t(previous_)];
  if (e.name == edited_.name) {
    e.hot_x = edited_.hot_x;
    e.hot_y = edited_.hot_y;
  }
}

bool CMousePage0::Remembered(const BitmapHandle& image) const {
  return std::any_of(remembered_.begin(), remembered_.end(), [&](const Triple& t) { return t.image == image; });
}

void CMousePage0::OnCursorSelected() {
  replace_->setEnabled(cursors_->currentRow() >= 0);
  UpdateButtons();
}

void CMousePage0::OnSetEntrySelected() {
  const int row = pointers_->currentRow();
  if (row < 0 || !set_ || row >= int(set_->entries.size())) {
    delete_->setEnabled(false);
  } else {
    // Must run before edited_ is overwritten, or the hot spot clicked for the entry being left is
    // lost.
    StoreHotSpot();
    const PointerEntry& e = *set_->entries[size_t(row)];
    edited_.name = e.name;
    edited_.hot_x = e.hot_x;
    edited_.hot_y = e.hot_y;
    edited_.folder = e.folder;
    edited_.LoadImage();
    preview_->update();
    delete_->setEnabled(true);
  }
  // Names the entry that the next StoreHotSpot writes to; without a selection it is -1 and that
  // call does nothing.
  previous_ = row;
  UpdateButtons();
}

void CMousePage0::OnPreviewClick(int x, int y) {
  if (!edited_.image) return;
  // A click on the inset left of or above the picture arrives as -2 or -1 and counts as 0.
  edited_.hot_x = std::max(0, x);
  edited_.hot_y = std::max(0, y);
  preview_->update();
}

// Only the working copy changes here; the chosen file joins the set in OnAdd. From the first
// choice on, the Add button stays enabled.
void CMousePage0::OnBrowse() {
  const std::string chosen = ask_file ? ask_file(this) : std::string();
  if (chosen.empty()) return;
  const fs::path path(chosen);
  edited_.name = path.filename().string();
  edited_.folder = path.parent_path();
  edited_.LoadImage();
  add_enabled_ = true;
  preview_->update();
  UpdateButtons();
}

void CMousePage0::OnAdd() {
  if (!set_ || edited_.name.empty()) return;
  AddPointerRefusal why = AddPointerRefusal::none;
  // A null result means that the file was refused, and why picks the message. Nothing is added to
  // the list in that case.
  PointerEntry* entry = AddPointerFile(*set_, edited_.folder / edited_.name, edited_.hot_x, edited_.hot_y, &why);
  if (!entry) {
    const char* name = edited_.name.c_str();
    platform::show_message(
        why == AddPointerRefusal::name_in_set
            ? FormatTranslated("The pointer set already holds a picture named \"%s\".", name)
        : why == AddPointerRefusal::other_file_there
            ? FormatTranslated("Another file named \"%s\" is already in the pointer folder.", name)
            : FormatTranslated("\"%s\" cannot be added to the pointer set.", name));
  } else {
    // Row numbers double as indexes into set_->entries all over this page, so the row goes to the
    // end of the list. Selecting it runs OnSetEntrySelected, which loads the new entry into the
    // preview.
    auto* item = new QListWidgetItem(Q(entry->name), pointers_);
    item->setSizeHint(QSize(100, entry->image ? entry->image->height : kNoPictureHeight));
    pointers_->setCurrentRow(pointers_->count() - 1);
    delete_->setEnabled(true);
  }
  UpdateButtons();
}

void CMousePage0::OnDelete() {
  const int row = pointers_->currentRow();
  if (!set_ || row < 0 || row >= int(set_->entries.size())) return;
  set_->Remove(set_->entries[size_t(row)].get());
  // The edited pointer no longer belongs to an entry.
  previous_ = -1;
  {
    // Taking the row out moves the selection and would run OnSetEntrySelected in the middle of the
    // change; it is called by hand once list and set agree again. takeItem gives up ownership,
    // hence the delete.
    QSignalBlocker block(pointers_);
    delete pointers_->takeItem(row);
    // The following entry moves up into the freed row and is selected. After the last of three,
    // row 2 no longer exists and row 1 is taken; after the only one the result is -1, no
    // selection.
    pointers_->setCurrentRow(row < pointers_->count() ? row : row - 1);
  }
  OnSetEntrySelected();
  if (pointers_->count() == 0) delete_->setEnabled(false);
  UpdateButtons();
}

void CMousePage0::OnReplace() {
  const int cursor = cursors_->currentRow();
  const int row = pointers_->currentRow();
  if (!movie_ || !set_ || cursor < 0 || row < 0 || row >= int(set_->entries.size())) return;
  // The hot spot is read from the set's entry below, so clicks made since the entry was selected
  // have to be stored first.
  StoreHotSpot();
  const PointerEntry& e = *set_->entries[size_t(row)];
  {
    // Goes straight into the track; OnCancel puts the old replacement back. The block ends the
    // lock before UpdateCursorHeight and UpdateButtons take their own.
    TrackLock t(&movie_->track.record);
    cursor_entry& c = t->cursors[cursor];
    c.theme_hot_x = e.hot_x;
    c.theme_hot_y = e.hot_y;
    // A name that is_plain_file_name refuses is not joined to the folder and loaded; the cursor is
    // then left without a replacement picture.
    c.theme_image = is_plain_file_name(e.name) ? LoadPointerImageFile(e.folder / e.name) : nullptr;
  }
  UpdateCursorHeight(cursor);
  cursors_->viewport()->update();
  UpdateButtons();
}

// Takes the replacement away, so that the recorded cursor stands alone again. Like OnReplace it
// changes the track at once and can be undone with Cancel.
void CMousePage0::OnResume() {
  const int cursor = cursors_->currentRow();
  if (!movie_ || cursor < 0) return;
  {
    TrackLock t(&movie_->track.record);
    cursor_entry& c = t->cursors[cursor];
    c.theme_image.reset();
    c.theme_hot_x = c.theme_hot_y = 0;
  }
  UpdateCursorHeight(cursor);
  cursors_->viewport()->update();
  UpdateButtons();
}

void CMousePage0::OnOK() {
  // Hot spots are otherwise stored when the selection moves on or a cursor is replaced, so the
  // last clicked one has to be fetched before the set is saved. The replacements are in the track
  // already.
  StoreHotSpot();
  if (set_) set_->Save();
  remembered_.clear();
}

void CMousePage0::OnCancel() {
  if (movie_) {
    TrackLock t(&movie_->track.record);
    for (size_t i = 0; i < remembered_.size() && i < size_t(kMaxCursors); ++i) {
      cursor_entry& c = t->cursors[i];
      // Handles are compared, not pixels: OnReplace and OnResume put in another handle, and
      // cursors whose handle is still the remembered one are not written. The pointer set is not
      // rolled back here.
      if (c.theme_image != remembered_[i].image) {
        c.theme_image = remembered_[i].image;
        c.theme_hot_x = remembered_[i].x;
        c.theme_hot_y = remembered_[i].y;
      }
    }
  }
  remembered_.clear();
}

// --- the sound page

CMousePage1::CMousePage1(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("465"));
  setWindowTitle(QStringLiteral("Sound"));
  schemes_ = new QComboBox(this);
  schemes_->setObjectName(QStringLiteral("1062"));
  schemes_->setEditable(true);
  // The typed text is a name for a new scheme. By default Enter would add it to the box as an
  // item, bypassing lists_.schemes; only OnSaveScheme is to add one.
  schemes_->setInsertPolicy(QComboBox::NoInsert);
  save_ = Button(this, 1076, "&Save");
  delete_ = Button(this, 1043, "&Delete");
  save_->setEnabled(false);
  delete_->setEnabled(false);
  events_ = new QListWidget(this);
  events_->setObjectName(QStringLiteral("1069"));
  files_ = new QComboBox(this);
  files_->setObjectName(QStringLiteral("1064"));
  play_ = Button(this, 1092, "&Play");
  browse_ = Button(this, 1091, "&Browse...");

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Scheme"), this), 0, 0, 1, 3);
  layout->addWidget(schemes_, 1, 0);
  layout->addWidget(save_, 1, 1);
  layout->addWidget(delete_, 1, 2);
  layout->addWidget(new QLabel(QStringLiteral("Mouse event"), this), 2, 0, 1, 3);
  layout->addWidget(events_, 3, 0, 1, 3);
  layout->addWidget(new QLabel(QStringLiteral("Sound file"), this), 4, 0, 1, 3);
  layout->addWidget(files_, 5, 0);
  layout->addWidget(play_, 5, 1);
  layout->addWidget(browse_, 5, 2);

  events_->setItemDelegate(new PictureDelegate(this, [this](QPainter& p, const QRect& r, int row, QRgb) {
    if (!movie_ || row < 0 || row > 2) return;
    const bool selected = events_->currentRow() == row;
    p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    p.setFont(bold);
    // drawText places text by its baseline, so the ascent of the bold font is added to the margin
    // of 6. The sound's name uses the same baseline although its font differs.
    const int base = r.top() + 6 + QFontMetrics(bold).ascent();
    p.drawText(r.left() + 6, base, events_->item(row)->text());
    p.setFont(font());
    p.drawText(r.left() + 102, base, Q(chosen_[row]));
  }));
  ask_file = [](QWidget* parent) {
    return ChooseFile(parent, T("All Formats") + QStringLiteral(" (*.wav);;") + T("All Files") + QStringLiteral(" (*)"),
                      QStringLiteral("wav"));
  };
  connect(events_, &QListWidget::currentRowChanged, this, [this] { OnEventSelected(); });
  // activated comes only from the user's own choice and not from setCurrentIndex, so
  // OnEventSelected can move the list without its result being written back to chosen_.
  connect(files_, &QComboBox::activated, this, [this] { OnSoundSelected(); });
  connect(play_, &QPushButton::clicked, this, [this] { OnPlay(); });
  connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(schemes_, &QComboBox::editTextChanged, this, [this] { OnSchemeEdited(); });
  connect(schemes_, &QComboBox::activated, this, [this] { OnSchemeSelected(); });
  connect(save_, &QPushButton::clicked, this, [this] { OnSaveScheme(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDeleteScheme(); });
}

void CMousePage1::OnInitDialog() {
  TranslateWindow(this);
  lists_changed_ = false;
  // Holds back the handlers while the lists are filled; OnEventSelected and UpdateSchemeButtons
  // are called at the end instead.
  QSignalBlocker a(events_), b(files_), c(schemes_);
  events_->clear();
  // The order fixes the event numbers 0, 1 and 2 that stored_, stored_choice_ and chosen_ use.
  for (const char* text : {"Click", "Double click", "Press key"}) {
    auto* item = new QListWidgetItem(T(text), events_);
    item->setSizeHint(QSize(200, 24));
  }
  lists_ = LoadSoundLists();
  sounds_ = std::make_unique<SoundChoiceList>(TranslateText("Mute"), ProgramSoundFiles(), lists_.custom_paths);
  if (movie_) {
    stored_[0] = movie_->track.click_sound;
    stored_[1] = movie_->track.double_click_sound;
    stored_[2] = movie_->track.key_sound;
    // A copy the program made into the project folder ("click1.wav") shows
    // as the sound it was made from; a name that is neither listed nor such
    // a copy stays as it is (the list shows Mute, the event its name).
    for (int i = 0; i < 3; ++i) {
      const int item = sounds_->FindStored(stored_[i], fs::path(movie_->folder));
      stored_choice_[i] = item > 0 ? sounds_->items()[size_t(item)].text : stored_[i];
      chosen_[i] = stored_choice_[i];
    }
  }
  files_->clear();
  // Filled in the order of items(), so an index from sounds_ can be used in the box directly. Item
  // 0 is the Mute entry.
  for (const SoundChoice& s : sounds_->items()) files_->addItem(Q(s.text), s.data);
  schemes_->clear();
  for (const SoundScheme& s : lists_.schemes) schemes_->addItem(Q(s.name));
  // Adding the first item to an empty box selects it; this and the empty text open the page with
  // no scheme chosen.
  schemes_->setCurrentIndex(-1);
  schemes_->setEditText(QString());
  events_->setCurrentRow(0);
  OnEventSelected();
  UpdateSchemeButtons();
}

void CMousePage1::OnEventSelected() {
  const int event = events_->currentRow();
  if (event < 0 || event > 2 || !sounds_) return;
  // A sound that is not listed changes only what the box shows; chosen_ keeps its name, and so
  // does the event's row.
  files_->setCurrentIndex(sounds_->Find(chosen_[event]));
  play_->setEnabled(!chosen_[event].empty());
}

void CMousePage1::OnSoundSelected() {
  const int event = events_->currentRow();
  const int item = files_->currentIndex();
  if (event < 0 || event > 2 || item < 0) return;
  // Mute is kept as an empty string, so the translated word does not end up as a file name in the
  // track.
  chosen_[event] = item == 0 ? std::string() : files_->itemText(item).toStdString();
  play_->setEnabled(!chosen_[event].empty());
  events_->viewport()->update();
}

void CMousePage1::OnPlay() {
  // Covers both Mute at index 0 and no selection at -1.
  if (!sounds_ || files_->currentIndex() <= 0) return;
  const fs::path file = sounds_->Resolve(files_->currentText().toStdString());
  if (!file.empty() && play) play(file);
}

void CMousePage1::OnBrowse() {
  const std::string chosen = ask_file ? ask_file(this) : std::string();
  const int event = events_->currentRow();
  if (chosen.empty() || !sounds_ || event < 0 || event > 2) return;
  bool added = false;
  // Returns the item's index and reports through added whether it is new. Only a new path is
  // appended to the box and to the saved list, so choosing a listed file again just selects it.
  const int item = sounds_->AddCustom(fs::path(chosen), &added);
  if (added) {
    files_->addItem(Q(sounds_->items().back().text), sounds_->items().back().data);
    lists_.custom_paths.push_back(chosen);
    lists_changed_ = true;
  }
  files_->setCurrentIndex(item);
  // setCurrentIndex does not emit activated, so the choice is stored here by hand.
  chosen_[event] = files_->itemText(item).toStdString();
  play_->setEnabled(true);
  events_->viewport()->update();
}

void CMousePage1::UpdateSchemeButtons() {
  const std::string text = schemes_->currentText().toStdString();
  const bool named = std::any_of(lists_.schemes.begin(), lists_.schemes.end(), [&](const SoundScheme& s) { return s.name == text; });
  save_->setEnabled(!text.empty() && !named);
  const int index = schemes_->currentIndex();
  // Typing changes the text but leaves the current index on the last chosen item. The comparison
  // keeps Delete from removing that item while another name stands in the box.
  delete_->setEnabled(schemes_->count() > 0 && index >= 0 && schemes_->itemText(index) == schemes_->currentText());
}

void CMousePage1::OnSchemeEdited() { UpdateSchemeButtons(); }

void CMousePage1::OnSchemeSelected() {
  const std::string name = schemes_->currentText().toStdString();
  for (const SoundScheme& s : lists_.schemes) {
    if (s.name != name) continue;
    // All three events are replaced together; the movie itself is not touched before OK.
    chosen_[0] = s.click;
    chosen_[1] = s.double_click;
    chosen_[2] = s.key;
    // The file list follows the selected event, so Play plays what is shown.
    OnEventSelected();
    break;
  }
  // The rows are painted from chosen_, and a change there does not make the list redraw by itself.
  events_->viewport()->update();
  UpdateSchemeButtons();
}

void CMousePage1::OnSaveScheme() {
  const QString text = schemes_->currentText();
  if (text.isEmpty()) return;
  // A text that begins a listed name, in upper or lower case, is not saved: with "Office" in the
  // list, "off" adds nothing.
  for (int i = 0; i < schemes_->count(); ++i)
    if (schemes_->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
      UpdateSchemeButtons();
      return;
    }
  lists_changed_ = true;
  lists_.schemes.push_back({chosen_[0], chosen_[1], chosen_[2], text.toStdString()});
  // Adding and selecting would run OnSchemeEdited at each change of the text; the buttons are set
  // once afterwards.
  QSignalBlocker block(schemes_);
  schemes_->addItem(text);
  schemes_->setCurrentIndex(schemes_->count() - 1);
  UpdateSchemeButtons();
}

void CMousePage1::OnDeleteScheme() {
  const int index = schemes_->currentIndex();
  if (index < 0 || schemes_->itemText(index) != schemes_->currentText()) return;
  const std::string name = schemes_->itemText(index).toStdString();
  lists_changed_ = true;
  auto it = std::find_if(lists_.schemes.begin(), lists_.schemes.end(), [&](const SoundScheme& s) { return s.name == name; });
  if (it != lists_.schemes.end()) lists_.schemes.erase(it);
  QSignalBlocker block(schemes_);
  schemes_->removeItem(index);
  // Moves to the scheme before the removed one: removing index 2 selects 1, removing index 0
  // selects the new first, and an empty box gets -1. The sounds chosen for the events stay as they
  // are.
  schemes_->setCurrentIndex(schemes_->count() > 0 ? std::max(0, index - 1) : -1);
  UpdateSchemeButtons();
}

// Reached from OK and from Cancel, so added files and saved or deleted schemes last even when the
// sheet is cancelled. Clearing the flag keeps a second call from writing again.
void CMousePage1::SaveListsIfChanged() {
  if (lists_changed_) SaveSoundLists(lists_);
  lists_changed_ = false;
}

void CMousePage1::OnOK() {
  if (movie_ && sounds_) {
    // Stands in when no remover was set with SetObjectRemover.
    ObjectRemover direct;
    // An unchanged choice keeps the file the track names.
    std::string chosen[3];
    // If the track names "click1.wav" and the page shows the sound it was copied from, leaving the
    // event alone passes "click1.wav" on and not the shown sound. Choosing another sound and then
    // the first again counts as unchanged too.
    for (int i = 0; i < 3; ++i) chosen[i] = chosen_[i] == stored_choice_[i] ? stored_[i] : chosen_[i];
    ApplyTrackSounds(*movie_, chosen, *sounds_, remover_ ? *remover_ : direct);
  }
  SaveListsIfChanged();
}

// The event choices live only in chosen_ until OK, so there is nothing to undo in the movie.
void CMousePage1::OnCancel() { SaveListsIfChanged(); }

// --- the page the sheet makes but does not show

CMousePage2::CMousePage2(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("466"));
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < 3; ++i) layout->addWidget(new QCheckBox(this));
  auto* frame = new QFrame(this);
  frame->setFrameStyle(QFrame::Box);
  layout->addWidget(frame);
  layout->addWidget(new QListWidget(this));
}

// --- the sheet

CMouseSheet2::CMouseSheet2(const QString& caption, QWidget* parent, int first_page)
    : QDialog(parent), first_page_(first_page) {
  setObjectName(QStringLiteral("mouse_sheet"));
  setWindowTitle(caption);
  tabs_ = new QTabWidget(this);
  page0_ = new CMousePage0(tabs_);
  page1_ = new CMousePage1(tabs_);
  // Belongs to the sheet and not to the tab widget, so it gets no tab. Without hide it would
  // appear together with the sheet, on top of the other controls.
  page2_ = new CMousePage2(this);
  page2_->hide();
  tabs_->addTab(page0_, QStringLiteral("Pointers"));
  tabs_->addTab(page1_, QStringLiteral("Sound"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(MakeOkCancel(this, Qt::Horizontal));
}

void CMouseSheet2::OnInitDialog() {
  TranslateWindow(this);
  for (int i = 0; i < tabs_->count(); ++i) {
    QString text = tabs_->tabText(i);
    TranslateString(text);
    tabs_->setTabText(i, text);
  }
  // The pages read the movie while they fill their lists, so it has to be handed over before their
  // OnInitDialog.
  page0_->SetMovie(movie_);
  page1_->SetMovie(movie_);
  page2_->SetMovie(movie_);
  TranslateWindow(page2_);
  page0_->OnInitDialog();
  page1_->OnInitDialog();
  // A page number out of range is brought to the nearest tab: with two tabs 5 opens the second and
  // -1 the first.
  tabs_->setCurrentIndex(std::clamp(first_page_, 0, tabs_->count() - 1));
}

void CMouseSheet2::OnOK() {
  page0_->OnOK();
  page1_->OnOK();
}

void CMouseSheet2::OnCancel() {
  page0_->OnCancel();
  page1_->OnCancel();
}

int CMouseSheet2::DoModal() {
  OnInitDialog();
  // Closing the window or pressing Escape rejects the dialog as Cancel does, and the pointer
  // replacements are then undone.
  if (exec() == QDialog::Accepted) {
    OnOK();
    return platform::IDOK;
  }
  OnCancel();
  return platform::IDCANCEL;
}

bool RunMouseSheet(QWidget* parent, vistrel& movie, ObjectRemover& remover,
                   const std::function<void(const fs::path&)>& play) {
  // The sheet keeps plain pointers to the movie and the remover; they stay valid because the call
  // does not return before the sheet is closed. All three settings have to be made before DoModal,
  // which fills the pages.
  CMouseSheet2 sheet(T("Mouse"), parent);
  sheet.SetMovie(&movie);
  sheet.SoundPage()->SetObjectRemover(&remover);
  sheet.SoundPage()->play = play;
  return sheet.DoModal() == platform::IDOK;
}
