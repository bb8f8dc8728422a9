/*
 * Runs three modal dialogs: one previews, deletes or picks a lesson, one asks for an unused group
 * name, and one renames, deletes or picks a group of the library. The caller constructs a dialog,
 * sets its public fields, calls DoModal and after IDOK reads the result from those fields. The
 * group library dialog opens the name dialog through its ask_name callback. Both hold the same
 * GroupLibrary by reference, so it must outlive them.
 */
#include "mainframe/lesson_dialogs.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/special_folder.h"
#include "app/translation.h"
#include "app/ui/translate_window.h"
#include "editor/ui/object_tips.h"
#include "mainframe/group_library.h"
#include "mainframe/lessons.h"
#include "platform/message_service.h"
#include "res/resources.h"

namespace fs = std::filesystem;

namespace {

// A null from the resource lookup becomes an empty text before it is translated.
std::string StringText(int id) {
  const char* text = StringResourceText(id);
  return TranslateText(text ? text : "");
}

// Qt makes push buttons in a dialog auto-default, so a focused one would take the Enter key.
// Turning that off leaves Enter to the button set as default, which is OK in these dialogs.
QPushButton* Button(const char* caption, const char* id, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromLatin1(id));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

// ---- preview frame -----------------------------------------------------------------

LessonPreviewFrame::LessonPreviewFrame(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("1235"));
  // The fixed size makes rect() 240 by 180 from the start. Init needs that, because it fits the
  // first picture to the frame before the dialog is shown.
  setFixedSize(240, 180);
}

void LessonPreviewFrame::SetPicture(QImage picture, QRect where) {
  picture_ = std::move(picture);
  where_ = where;
  update();
}

void LessonPreviewFrame::Clear() {
  picture_ = QImage();
  where_ = QRect();
  update();
}

void LessonPreviewFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Only the corner of where_ is used for drawing, not its size, so the picture must arrive
  // already scaled.
  if (!picture_.isNull()) p.drawImage(where_.topLeft(), picture_);
}

// ---- lessons ----------------------------------------------------------------------

CEduDlg3::CEduDlg3(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("421"));
  setWindowTitle(QStringLiteral("Open for pupils"));
  auto* layout = new QGridLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("1069"));
  preview_ = new LessonPreviewFrame(this);
  ok_ = Button("OK", "1", this);
  ok_->setDefault(true);
  auto* cancel = Button("Cancel", "2", this);
  delete_ = Button("&Delete", "1076", this);
  review_btn_ = Button("&Review my learning portfolio", "1229", this);
  layout->addWidget(list_, 0, 0, 4, 1);
  layout->addWidget(preview_, 0, 1, 1, 2);
  layout->addWidget(delete_, 1, 1);
  layout->addWidget(review_btn_, 1, 2);
  layout->addWidget(ok_, 3, 1);
  layout->addWidget(cancel, 3, 2);
  // Filling the list changes the current row too and emits this signal; the flag keeps those
  // changes from loading a preview.
  connect(list_, &QListWidget::currentRowChanged, this, [this] {
    if (initialised_) ShowLessonPreview();
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
  connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(review_btn_, &QPushButton::clicked, this, [this] { OnReview(); });
  TranslateWindow(this);
}

int CEduDlg3::DoModal() {
  Init();
  const int result = exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
  preview_->Clear();
  return result;
}

void CEduDlg3::Init() {
  // A root set beforehand is kept. relative_path strips a leading slash, because joining an
  // absolute path would replace the documents folder: "/a/b" is appended as "a/b".
  if (root.empty()) root = GetSpecialFolder(kCsidlPersonal, false) / fs::path(sub_folder).relative_path();
  std::error_code ec;
  fs::create_directories(root, ec);
  FillLessonList();
  initialised_ = true;
  ShowLessonPreview();
}

void CEduDlg3::FillLessonList() {
  // The old value is put back at the end instead of true: during the first Init the flag stays
  // false, after a deletion it returns to true. Init and OnDelete each show the preview themselves
  // after the refill.
  const bool was = initialised_;
  initialised_ = false;  // the preview follows the user's choices, not the refill
  list_->clear();
  for (const std::string& name : lessons::ListLessons(root)) list_->addItem(QString::fromStdString(name));
  const bool any = list_->count() > 0;
  if (any) list_->setCurrentRow(0);
  ok_->setEnabled(any);
  delete_->setEnabled(any);
  initialised_ = was;
}

void CEduDlg3::ShowLessonPreview() {
  QListWidgetItem* item = list_->currentItem();
  if (!item) return;
  const fs::path file = lessons::LessonFile(root, item->text().toStdString());
  // Receives the place of the fitted picture inside the frame; it is passed on only together with
  // a picture that could be read.
  QRect where;
  QImage picture = lessons::ReadLessonPreview(file, preview_->rect(), &where);
  // A lesson without a readable first frame keeps the picture shown before.
  if (!picture.isNull()) preview_->SetPicture(std::move(picture), where);
}

void CEduDlg3::OnDelete() {
  QListWidgetItem* item = list_->currentItem();
  if (!item) return;
  const std::string name = item->text().toStdString();
  // A whole lesson folder goes: ask first.
  if (platform::show_message(StringText(180), platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
    return;
  lessons::DeleteFolderTree(root / name);
  FillLessonList();
  // The picture shown was the deleted lesson's: show the one now selected.
  preview_->Clear();
  // The frame had to be cleared before this call, which leaves the old picture standing when the
  // list is now empty or the selected lesson has no readable one.
  ShowLessonPreview();
}

// Reached from the OK button and from a double click on a row. Without a current row the dialog
// stays open and chosen_path is not touched.
void CEduDlg3::OnOK() {
  QListWidgetItem* item = list_->currentItem();
  if (!item) return;
  chosen_path = lessons::LessonFile(root, item->text().toStdString()).string();
  accept();
}

void CEduDlg3::OnReview() {
  // The callback runs while this dialog is still open. Closing with reject makes DoModal return
  // IDCANCEL, so the caller does not go on to open a lesson.
  if (review) review();
  reject();
}

// ---- group name -------------------------------------------------------------------

CEduDlg4::CEduDlg4(const GroupLibrary& library, QWidget* owner) : QDialog(owner), library_(library) {
  setObjectName(QStringLiteral("429"));
  setWindowTitle(QStringLiteral("Name the Group"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Group name:"), this));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("1005"));
  edit_->setMaxLength(255);
  layout->addWidget(edit_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  TranslateWindow(this);
}

// The field name goes in as the suggested text, selected so that typing replaces it. It is changed
// only by an accepted OK, so after Cancel it still holds the suggestion.
int CEduDlg4::DoModal() {
  edit_->setText(QString::fromStdString(name));
  edit_->selectAll();
  return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void CEduDlg4::OnOK() {
  const std::string entered = edit_->text().toStdString();
  if (library_.HasName(entered)) {
    platform::show_message(StringText(1299), platform::MB_OK | platform::MB_ICONWARNING);
    edit_->setFocus();
    return;
  }
  name = entered;
  accept();
}

// ---- group library ----------------------------------------------------------------

CEduDlg5::CEduDlg5(GroupLibrary& library, QWidget* owner) : QDialog(owner), library_(library) {
  setObjectName(QStringLiteral("430"));
  setWindowTitle(QStringLiteral("Group library"));
  auto* layout = new QGridLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("1069"));
  // Sorting means a row number is not a library index: entries "b", "a" are shown as rows "a",
  // "b". EntryIndex translates between the two.
  list_->setSortingEnabled(true);
  // Without tracking, Qt sends move events only while a button is held, and hovering would show no
  // tip. The events arrive at the viewport, so the filter is installed there.
  list_->setMouseTracking(true);
  list_->viewport()->setMouseTracking(true);
  list_->viewport()->installEventFilter(this);
  rename_ = Button("Rename...", "1076", this);
  delete_ = Button("Delete", "1043", this);
  auto* ok = Button("OK", "1", this);
  ok->setDefault(true);
  auto* cancel = Button("Cancel", "2", this);
  layout->addWidget(list_, 0, 0, 4, 1);
  layout->addWidget(rename_, 0, 1);
  layout->addWidget(delete_, 1, 1);
  layout->addWidget(ok, 2, 1);
  layout->addWidget(cancel, 3, 1);
  connect(rename_, &QPushButton::clicked, this, [this] { OnRename(); });
  connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
  show_tip = [](group_object* group, QPoint at, QRect hot) {
    ShowObjectTip(at.x(), at.y(), group, hot);
  };
  hide_tip = [] { HideObjectTip(); };
  // The name dialog checks against this same library, where the entry being renamed still has its
  // old name, so pressing OK on the unchanged name is refused.
  ask_name = [this](std::string& name) {
    CEduDlg4 dlg(library_, this);
    dlg.name = name;
    if (dlg.DoModal() != platform::IDOK) return false;
    name = dlg.name;
    return true;
  };
  // Runs while the list is still empty, so the user's group names are not among the texts it can
  // reach.
  TranslateWindow(this);
  for (const GroupLibrary::Entry& e : library_.entries()) {
    auto* item = new QListWidgetItem(QString::fromStdString("  " + e.name));
    // A borrowed pointer that serves as the row's key. The library owns the group, so a row has to
    // go when its entry is removed.
    item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(e.group.get())));
    list_->addItem(item);
  }
  if (list_->count() > 0) list_->setCurrentRow(0);
  EnableButtons();
}

int CEduDlg5::DoModal() {
  const int result = exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
  // Takes the tip down whichever way the dialog was closed, before the caller can do anything with
  // the groups.
  if (hide_tip) hide_tip();
  return result;
}

void CEduDlg5::EnableButtons() {
  const bool any = list_->count() > 0;
  rename_->setEnabled(any);
  delete_->setEnabled(any);
}

// Compares the stored address with each entry's group without following it. The result is -1 for
// no row or for a group the library does not hold.
int CEduDlg5::EntryIndex(QListWidgetItem* item) const {
  if (!item) return -1;
  const void* group = item->data(Qt::UserRole).value<void*>();
  const auto& entries = library_.entries();
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].group.get() == group) return static_cast<int>(i);
  return -1;
}

void CEduDlg5::OnRename() {
  QListWidgetItem* item = list_->currentItem();
  const int index = EntryIndex(item);
  if (index < 0) return;
  // A copy is edited, so Cancel leaves the library as it was.
  std::string name = library_.entries()[size_t(index)].name;
  if (!ask_name || !ask_name(name)) return;
  library_.Rename(size_t(index), name);
  // The row keeps its entry; the sorted list may move it.
  item->setText(QString::fromStdString(name));
  list_->setCurrentItem(item);
}

void CEduDlg5::OnDelete() {
  // Row and library index are both taken before anything is removed, since they can differ and
  // both change afterwards.
  const int row = list_->currentRow();
  const int index = EntryIndex(list_->currentItem());
  if (index < 0) return;
  // The tip may be showing this very group.
  if (hide_tip) hide_tip();
  library_.Remove(size_t(index));
  // takeItem hands the item over to the caller, so it must be deleted here.
  delete list_->takeItem(row);
  // Keeps the selection at the same place, or on the last row: deleting row 2 of 3 leaves two rows
  // and selects min(2, 1) = 1.
  if (list_->count() > 0) list_->setCurrentRow(std::min(row, list_->count() - 1));
  EnableButtons();
}

// Accepts even without a selection; chosen is then null and chosen_index is -1. A chosen group
// still belongs to the library, so the pointer is valid only while its entry exists.
void CEduDlg5::OnOK() {
  const int index = EntryIndex(list_->currentItem());
  chosen_index = index;
  chosen = index < 0 ? nullptr : library_.entries()[size_t(index)].group.get();
  accept();
}

// Watches the list's viewport to show and hide the tip. Events are then passed to the base class,
// so the list still gets them for selecting and scrolling.
bool CEduDlg5::eventFilter(QObject* watched, QEvent* e) {
  if (watched == list_->viewport()) {
    if (e->type() == QEvent::MouseMove && show_tip) {
      const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
      QListWidgetItem* item = list_->itemAt(at);
      const int index = EntryIndex(item);
      if (index >= 0) {
        // Item rectangles and the mouse position are in viewport coordinates, while the tip takes
        // screen coordinates, so both are mapped. The tip is put 20 pixels right of the pointer:
        // (100, 50) on the screen gives (120, 50).
        const QRect r = list_->visualItemRect(item);
        const QRect hot(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
        show_tip(library_.entries()[size_t(index)].group.get(), list_->viewport()->mapToGlobal(at) + QPoint(20, 0),
                 hot);
      }
    } else if ((e->type() == QEvent::Leave || e->type() == QEvent::MouseButtonPress) && hide_tip) {
      hide_tip();
    }
  }
  return QDialog::eventFilter(watched, e);
}
