/*
 * Lets the user pick a control bar style and a loading percentage. Style 0 means no bar and 1 to 3
 * have pictures, which StyleList draws in the closed list and StyleDelegate in the open one, both
 * through StyleImage. A new style goes into `style` and to the preview at once, so reject has to
 * restore what LoadControls noted at the start. The percentage is written only when SaveControls
 * accepts it on OK.
 */
#include "export/ui/play_bar_dlg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "export/ui/ok_cancel.h"
#include "platform/app_folder.h"
#include "platform/message_service.h"

namespace {

// Height of each row in the open list, and the most a picture may add to the height of the closed
// one.
constexpr int kItemHeight = 39;

// Items 1 to 3 are the style pictures, item 0 its text.
class StyleDelegate : public QStyledItemDelegate {
 public:
  // The dialog owns the list and the list owns this delegate, so a plain pointer is enough.
  // Pictures are asked for when painting, so they may be loaded after the delegate is made.
  StyleDelegate(const CPlayBarDlg* dialog, QObject* parent) : QStyledItemDelegate(parent), dialog_(dialog) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    p->save();
    p->fillRect(option.rect, option.palette.base());
    p->setClipRect(option.rect);
    // Row 0 has no picture. A picture that failed to load is null too, and its row falls back to
    // the text.
    const QImage image = index.row() > 0 ? dialog_->StyleImage(index.row()) : QImage();
    QRect focus;
    if (!image.isNull()) {
      // Centres the picture: one 31 high in a row of 39 starts 4 pixels down. A taller one gets a
      // negative offset and the clip cuts it at top and bottom.
      const int top = option.rect.top() + (option.rect.height() - image.height()) / 2;
      p->drawImage(option.rect.left(), top, image);
      // drawRect with a one-pixel pen reaches one pixel past the rectangle at the right and
      // bottom; without the -1 those two edges would be clipped away.
      focus = option.rect.adjusted(0, 0, -1, -1);
    } else {
      const QString text = index.data().toString();
      const QRect box = option.fontMetrics.boundingRect(text);
      const int top = option.rect.top() + (option.rect.height() - box.height()) / 2;
      p->setPen(option.palette.text().color());
      p->drawText(QRect(option.rect.left() + 6, top, box.width() + 6, box.height()), Qt::AlignLeft, text);
      focus = QRect(option.rect.left() + 6, top, box.width() + 6, box.height()).adjusted(-2, -2, 2, 2);
    }
    // The background is painted in the base colour for every row, so this dotted frame is the only
    // mark of the selected one.
    if (option.state & QStyle::State_Selected) {
      p->setPen(QPen(option.palette.text().color(), 1, Qt::DotLine));
      p->drawRect(focus);
    }
    p->restore();
  }

 private:
  const CPlayBarDlg* dialog_;
};

// The closed list shows the chosen style as the open one does: its picture,
// or the text of item 0.
class StyleList : public QComboBox {
 public:
  StyleList(const CPlayBarDlg* dialog, QWidget* parent) : QComboBox(parent), dialog_(dialog) {}
  // Both hints are raised, or a layout could shrink the list to a height that cuts the picture.
  QSize sizeHint() const override { return WithPictureHeight(QComboBox::sizeHint()); }
  QSize minimumSizeHint() const override { return WithPictureHeight(QComboBox::minimumSizeHint()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QImage image = dialog_->StyleImage(currentIndex());
    // Cleared before the frame is drawn so that no style has text to put under the picture.
    if (!image.isNull()) option.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, option);
    if (image.isNull()) {
      p.drawControl(QStyle::CE_ComboBoxLabel, option);
      return;
    }
    // The edit field leaves out the arrow button, so clipping to it keeps a wide picture from
    // covering the arrow.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    p.setClipRect(field);
    p.drawImage(field.left(), field.top() + (field.height() - image.height()) / 2, image);
  }

 private:
  QSize WithPictureHeight(QSize size) const {
    int tallest = 0;
    for (int s = 1; s <= 3; ++s) tallest = std::max(tallest, dialog_->StyleImage(s).height());
    // With a tallest picture of 45 this asks for 39 + 8 = 47. Without pictures it is only 8, and
    // the usual height of a combo box wins.
    size.setHeight(std::max(size.height(), std::min(tallest, kItemHeight) + 8));
    return size;
  }
  const CPlayBarDlg* dialog_;
};

}  // namespace

CPlayBarDlg::CPlayBarDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("332"));
  setWindowTitle(QStringLiteral("Control bar"));
  list_ = new StyleList(this, this);
  list_->setObjectName(QStringLiteral("1062"));
  list_->setItemDelegate(new StyleDelegate(this, list_));
  list_->setMinimumWidth(220);
  loading_ = new QCheckBox(QStringLiteral("Add Loading screen at the beginning of your movie."), this);
  loading_->setObjectName(QStringLiteral("1299"));
  percent_label_ = new QLabel(QStringLiteral("How much percentage do you want the movie to load before it plays."), this);
  percent_label_->setObjectName(QStringLiteral("1301"));
  percent_label_->setWordWrap(true);
  percent_ = new QLineEdit(this);
  percent_->setObjectName(QStringLiteral("1005"));
  // Typing is limited to 0 to 999, so 150 can be entered; SaveControls turns it down with a
  // message.
  percent_->setValidator(new QIntValidator(0, 999, percent_));
  percent_sign_ = new QLabel(QStringLiteral("%"), this);
  percent_sign_->setObjectName(QStringLiteral("1300"));
  auto* buttons = MakeExportOkCancel(this);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Style"), this), 0, 0);
  grid->addWidget(list_, 0, 1, 1, 2);
  grid->addWidget(loading_, 1, 0, 1, 3);
  grid->addWidget(percent_label_, 2, 0, 1, 3);
  grid->addWidget(percent_, 3, 1);
  grid->addWidget(percent_sign_, 3, 2);
  grid->addWidget(buttons, 4, 0, 1, 3);
  for (int i = 0; i < 3; ++i) {
    // i runs from 0 to 2 and the file names from 1 to 3. A file that can't be loaded leaves its
    // image null.
    const auto file = platform::GetAppFolder() / "images" / ("playbar_style" + std::to_string(i + 1) + ".png");
    images_[static_cast<size_t>(i)].load(QString::fromStdString(file.string()));
  }
  // The list's size hint depends on the pictures just loaded, so the layout has to ask for it
  // again.
  list_->updateGeometry();
  connect(list_, &QComboBox::activated, this, &CPlayBarDlg::OnStyleChange);
  connect(loading_, &QCheckBox::clicked, this, &CPlayBarDlg::OnLoadingScreenBox);
  connect(buttons, &QDialogButtonBox::accepted, this, &CPlayBarDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CPlayBarDlg::reject);
}

// Maps styles 1 to 3 to slots 0 to 2. Any other value, including the -1 of an empty list, gives a
// null image, so callers needn't check the range.
QImage CPlayBarDlg::StyleImage(int s) const {
  return s >= 1 && s <= 3 ? images_[static_cast<size_t>(s - 1)] : QImage();
}

int CPlayBarDlg::DoModal() {
  LoadControls();
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CPlayBarDlg::LoadControls() {
  TranslateWindow(this);
  list_->clear();
  for (const char* text : {"Don't use control bar", "Control bar style 1", "Control bar style 2", "Control bar style 3"})
    list_->addItem(QString::fromStdString(TranslateText(text)));
  // Brought into the list's range first: 7 becomes 3 and -1 becomes 0. The starting style is noted
  // after this, so reject compares with a style the list can show.
  style = std::clamp(style, 0, 3);
  starting_style_ = style;
  starting_option_ = bar_option;
  list_->setCurrentIndex(style);
  percent_->setText(QString::number(percentage));
  percent_->setEnabled(style != 0);
  loading_->setChecked(percentage != 0);
  // A percentage of 0 shows as a greyed "20" with the box unchecked. If the box stays unchecked,
  // SaveControls writes 0 again.
  OnLoadingScreenBox();
}

void CPlayBarDlg::OnStyleChange(int index) {
  // Changed before OK is pressed, so that the preview follows the list.
  style = index;
  if (preview) preview(style, true);
  percent_->setEnabled(style != 0);
}

void CPlayBarDlg::OnLoadingScreenBox() {
  // toInt also gives 0 for empty text, so a blank field gets the starting value of 20 as well.
  if (percent_->text().toInt() == 0) percent_->setText(QStringLiteral("20"));
  const bool on = loading_->isChecked();
  percent_label_->setEnabled(on);
  percent_sign_->setEnabled(on);
  percent_->setEnabled(on);
}

bool CPlayBarDlg::SaveControls() {
  // With the box off whatever the field holds is replaced by 0, which passes the check below, so a
  // leftover 150 can't block OK.
  if (!loading_->isChecked()) percent_->setText(QStringLiteral("0"));
  bool ok = false;
  const int value = percent_->text().toInt(&ok);
  // `ok` tells an empty field, which is refused, from a typed 0, which is allowed. Both limits are
  // included.
  if (!ok || value < 0 || value > 100) {
    platform::show_message(TranslateText("Please enter an integer between 0 and 100."),
                           platform::MB_OK | platform::MB_ICONWARNING);
    percent_->setFocus();
    return false;
  }
  style = list_->currentIndex();
  percentage = value;
  return true;
}

void CPlayBarDlg::accept() {
  if (SaveControls()) QDialog::accept();
}

// Esc and the window's close button come here as well as Cancel, so all three undo the preview.
void CPlayBarDlg::reject() {
  // The preview is called only if the style has changed, with false where OnStyleChange passes
  // true. This has to come before `style` is reset, or the two would always be equal.
  if (style != starting_style_ && preview) preview(starting_style_, false);
  style = starting_style_;
  bar_option = starting_option_;
  QDialog::reject();
}
