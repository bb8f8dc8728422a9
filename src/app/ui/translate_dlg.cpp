/*
 * Shows the program's translation table as a two-column list and lets one entry at a time be
 * edited below it. Filling first sends the resource texts through the translator, which enters
 * them in the table, then lists the present entries sorted by source. current_ is the row whose
 * texts the two edits show. Typed text reaches the row and the table only through
 * CommitTranslationEdit, so moving to another row, saving, opening a file and closing each call it
 * before they go on.
 */
#include "app/ui/translate_dlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

#include "app/translation.h"
#include "platform/message_service.h"
#include "app/ui/translate_window.h"
#include "res/menus.h"
#include "res/resources.h"

namespace {

// Column 0 of each row keeps the table index of its entry under this role, because sorting makes
// row numbers and table indices differ.
constexpr int kIndexRole = Qt::UserRole;

// Looking a text up also enters it in the table, so this is for fixed program texts and not for
// anything the user typed.
QString Tr(const char* text) { return QString::fromStdString(TranslateText(text)); }

// A program text with one %s taking a path: the format is translated, the
// path never learned.
QString FormatTranslatedText(const char* format, const QString& arg) {
  // The UTF-8 bytes are a temporary that lives to the end of this full expression, which is long
  // enough for the call.
  return QString::fromStdString(FormatTranslated(format, arg.toUtf8().constData()));
}

// Turns the resource tree into real menu items that TranslateMenu can walk, calling itself for
// each popup. Submenus made by addMenu belong to their parent menu and are destroyed with it.
void AddMenuNodes(QMenu* menu, const std::vector<MenuNode>& nodes) {
  for (const MenuNode& node : nodes) {
    if (node.separator()) {
      menu->addSeparator();
    } else if (node.popup()) {
      AddMenuNodes(menu->addMenu(QString::fromUtf8(node.caption)), node.children);
    } else {
      // An item without a caption gets an empty text, which the translation walk passes over
      // without learning it.
      menu->addAction(QString::fromUtf8(node.caption ? node.caption : ""));
    }
  }
}

// p percent of the window colour, the rest highlight.
QColor Blend(const QColor& window, const QColor& highlight, int p) {
  // Integer division drops the fraction: a window value of 255 over a highlight of 0 gives 22950 /
  // 100 = 229 at p = 90, and 127 at p = 50.
  auto mix = [p](int w, int h) { return (p * w + (100 - p) * h) / 100; };
  return QColor(mix(window.red(), highlight.red()), mix(window.green(), highlight.green()),
                mix(window.blue(), highlight.blue()));
}

// Rows of entries not used since loading show red, untranslated used ones
// green, so a translator sees at once what is stale and what is missing.
class RowDelegate : public QStyledItemDelegate {
 public:
  // The dialog becomes the QObject parent and so deletes the delegate; the view does not take
  // ownership of one.
  RowDelegate(CTranslateDlg* dlg) : QStyledItemDelegate(dlg), dlg_(dlg) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The strong colours go to the row the edits show, not to the view's own selection state. The
    // view knows nothing of current_, so the dialog asks for a viewport repaint after moving it.
    const bool current = index.row() == dlg_->current_row();
    QColor background = Blend(option.palette.color(QPalette::Base), option.palette.color(QPalette::Highlight),
                              current ? 50 : 90);
    // Cells of both columns fetch the index from column 0, the only one that stores it, so a row
    // has one colour throughout.
    const int entry = index.siblingAtColumn(0).data(kIndexRole).toInt();
    if (TranslationIndexValid(entry)) {
      // Unused is tested first: an entry that is both unused and untranslated shows red, not
      // green.
      if (!TranslationEntryUsed(entry))
        background = current ? QColor(255, 0, 0) : QColor(128, 64, 64);
      else if (GetTranslationEntry(entry).translation.empty())
        background = current ? QColor(0, 255, 0) : QColor(64, 128, 64);
    }
    painter->fillRect(option.rect, background);
    QRect text_rect = option.rect.adjusted(5, 0, 0, 0);
    painter->setPen(option.palette.color(QPalette::Text));
    // Only the first line of a text is drawn, so "Error!\nList all string!" appears as "Error!"
    // and every row can keep the same height.
    painter->drawText(text_rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      index.data().toString().section(QLatin1Char('\n'), 0, 0));
  }

 private:
  CTranslateDlg* dlg_;
};

}  // namespace

// The box only collects the search settings. FindNext carries them to the editor, which does the
// searching and stays usable meanwhile because the box is not modal.
TranslateFindDlg::TranslateFindDlg(const QString& initial, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Find"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("Fi&nd what:")));
  text = new QLineEdit(initial);
  row->addWidget(text);
  find_next = new QPushButton(QStringLiteral("&Find Next"));
  find_next->setDefault(true);
  row->addWidget(find_next);
  layout->addLayout(row);
  auto* options = new QHBoxLayout;
  match_case = new QCheckBox(QStringLiteral("Match &case"));
  up = new QRadioButton(QStringLiteral("&Up"));
  down = new QRadioButton(QStringLiteral("&Down"));
  // The two radio buttons share a parent and therefore exclude each other, so the state of down
  // alone gives the direction.
  down->setChecked(true);
  options->addWidget(match_case);
  options->addWidget(up);
  options->addWidget(down);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  options->addWidget(cancel);
  layout->addLayout(options);
  connect(cancel, &QPushButton::clicked, this, &QDialog::close);
  connect(find_next, &QPushButton::clicked, this,
          [this] { emit FindNext(text->text(), match_case->isChecked(), down->isChecked()); });
  // The labels are program texts; the find text is the user's and stays out
  // of the language file (the translation walk leaves edit fields alone).
  TranslateWindow(this);
}

// Filling comes last because it needs list_ and both edits and may already call tell. The window
// is translated just before it, so the dialog's own texts are looked up before the rows are
// gathered.
CTranslateDlg::CTranslateDlg(QWidget* parent, std::filesystem::path program_folder)
    : QDialog(parent), program_folder_(std::move(program_folder)) {
  setObjectName(QStringLiteral("translate352"));
  setWindowTitle(QStringLiteral("Translate"));
  resize(630, 434);  // 420 x 267 dialog units
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("String list:")));
  bar->addStretch();
  // The number becomes part of the object name: "&Delete" with 1076 is found as "button1076". A
  // button made with visible = false stays out of the bar and hidden, but is still a child of the
  // dialog and can be clicked from code.
  auto button = [&](const char* text, int id, bool visible = true) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    // Push buttons in a QDialog are auto-default, so Return pressed in the list could otherwise
    // trigger one of them, such as Delete.
    b->setAutoDefault(false);
    if (visible)
      bar->addWidget(b);
    else
      b->hide();
    return b;
  };
  QPushButton* del = button("&Delete", 1076);
  QPushButton* search = button("&Search...", 1043);
  QPushButton* save = button("Sa&ve...", 1091);
  QPushButton* open = button("&Open...", 1092);
  QPushButton* clear = button("&Clear translate string", 1093);
  QPushButton* ok = button("&OK", 1, false);
  QPushButton* cancel = button("&Cancel", 2, false);
  QPushButton* update = button("Updata", 1105, false);
  QPushButton* harvest = button("...", 1094, false);
  button("Sort", 1077, false);
  layout->addLayout(bar);

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("list1201"));
  list_->setColumnCount(2);
  list_->setHeaderLabels({QStringLiteral("string"), QStringLiteral("translate")});
  list_->setColumnWidth(0, 280);
  list_->setColumnWidth(1, 280);
  list_->setRootIsDecorated(false);
  // Holds because the delegate draws one line per cell; it lets the view measure a single row
  // instead of all of them.
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setItemDelegate(new RowDelegate(this));
  layout->addWidget(list_, 1);

  source_ = new QPlainTextEdit(this);
  source_->setObjectName(QStringLiteral("edit1007"));
  source_->setReadOnly(true);
  source_->setMaximumHeight(60);
  layout->addWidget(source_);
  layout->addWidget(new QLabel(QStringLiteral("Translate string:")));
  translation_ = new QPlainTextEdit(this);
  translation_->setObjectName(QStringLiteral("edit1005"));
  translation_->setMaximumHeight(60);
  // The edit would take Return as a line break, so eventFilter has to see its keys first.
  translation_->installEventFilter(this);
  layout->addWidget(translation_);

  // Through the program's message box, as every question of the program.
  ask = [](const QString& text) {
    return platform::message_service().message_box(text.toStdString(), platform::MB_YESNO) == platform::IDYES;
  };
  tell = [](const QString& text) { platform::message_service().message_box(text.toStdString(), platform::MB_OK); };
  const QString filter = QStringLiteral("Resource files (*.res);;All Files (*)");
  // A dialog object is used instead of the static call because only the object takes a default
  // suffix: typing "german" yields "german.res".
  choose_save_path = [this, filter] {
    QFileDialog dialog(this, QString(), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("res"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                 : QString();
  };
  choose_open_path = [this, filter] { return QFileDialog::getOpenFileName(this, QString(), QString(), filter); };

  connect(del, &QPushButton::clicked, this, &CTranslateDlg::OnDelete);
  connect(search, &QPushButton::clicked, this, &CTranslateDlg::OnSearch);
  connect(save, &QPushButton::clicked, this, &CTranslateDlg::OnSave);
  connect(open, &QPushButton::clicked, this, &CTranslateDlg::OnOpen);
  connect(clear, &QPushButton::clicked, this, &CTranslateDlg::OnClear);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(update, &QPushButton::clicked, this, &CTranslateDlg::CommitTranslationEdit);
  connect(harvest, &QPushButton::clicked, this, [] { HarvestResourceTexts(nullptr); });
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &CTranslateDlg::OnSelectionChanged);
  // Loading the row is left to the selection signal. A click adds the move of the typing focus,
  // also when the clicked row was selected already.
  connect(list_, &QTreeWidget::itemClicked, this, [this] {
    translation_->setFocus();
    list_->viewport()->update();
  });

  TranslateWindow(this);
  FillTranslationList();
}

CTranslateDlg::~CTranslateDlg() = default;

// Learning is a side effect of the lookup: each text goes through the translator and the result is
// thrown away. Being static, it needs no open editor.
void CTranslateDlg::HarvestResourceTexts(QWidget* parent) {
  // Menu 444 is not among the resources any more, so every menu is safe.
  for (int id : MenuResourceIds()) {
    const std::vector<MenuNode>* nodes = MenuResource(id);
    if (!nodes) continue;
    // A throwaway menu for each resource; the translated captions vanish with it, and only the
    // table entries remain.
    QMenu menu;
    AddMenuNodes(&menu, *nodes);
    TranslateMenu(&menu);
  }
  for (const StringResource& s : StringResources())
    if (s.text && *s.text) TranslateText(s.text);
  for (const DialogResource& d : DialogResources()) {
    if (!d.make) continue;
    // The dialog is built just to have its texts walked. The unique_ptr destroys it at the end of
    // each round, so a given parent does not collect these children.
    std::unique_ptr<QWidget> dialog(d.make(parent));
    if (!dialog) continue;
    dialog->hide();
    TranslateWindow(dialog.get());
  }
}

void CTranslateDlg::FillTranslationList() {
  // Clearing and refilling the list can report selection changes; while the flag is set
  // OnSelectionChanged ignores them.
  filling_ = true;
  // With no current row, the SelectTranslationRow call below has nothing to commit, so text left
  // in the edits from before cannot land in the new row 0.
  current_ = -1;
  list_->clear();
  // A standard exception ends the harvest with a message, but the list is still filled with what
  // the table holds by then.
  try {
    HarvestResourceTexts(this);
  } catch (const std::exception&) {
    tell(Tr("Error!\nList all string!"));
  }
  struct Row {
    std::string source, translation;
    int index;
  };
  std::vector<Row> rows;
  // Entries that are not present are passed over without renumbering: if index 1 is absent, the
  // rows carry 0, 2, 3 and so on.
  for (int i = 0; TranslationIndexValid(i); ++i) {
    TranslationEntryView e = GetTranslationEntry(i);
    if (e.present) rows.push_back({std::move(e.source), std::move(e.translation), i});
  }
  // Ascending byte order of the source texts.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.source < b.source; });
  QList<QTreeWidgetItem*> items;
  for (const Row& r : rows) {
    auto* item = new QTreeWidgetItem({QString::fromStdString(r.source), QString::fromStdString(r.translation)});
    item->setData(0, kIndexRole, r.index);
    items.push_back(item);
  }
  // All rows are handed over in one call, and the list owns the items from here on.
  list_->addTopLevelItems(items);
  filling_ = false;
  if (list_->topLevelItemCount() > 0) {
    SelectTranslationRow(0);
    translation_->setFocus();
  } else {
    ShowRow(-1);
  }
}

// Loads both edits from the list and makes the row current; -1 or a row that does not exist
// empties them and leaves no current row. It overwrites typed text, so callers commit first unless
// that text is meant to be dropped.
void CTranslateDlg::ShowRow(int row) {
  QTreeWidgetItem* item = row >= 0 ? list_->topLevelItem(row) : nullptr;
  current_ = item ? row : -1;
  source_->setPlainText(item ? item->text(0) : QString());
  translation_->setPlainText(item ? item->text(1) : QString());
}

// Works from current_ and not from the selection, so it still reaches the right row after the
// selection has moved on. Without a current row it does nothing.
void CTranslateDlg::CommitTranslationEdit() {
  QTreeWidgetItem* item = current_ >= 0 ? list_->topLevelItem(current_) : nullptr;
  if (!item) return;
  const QString text = translation_->toPlainText();
  // Unchanged text is not written again, so merely walking through the rows leaves the table
  // alone.
  if (text.toUtf8() == item->text(1).toUtf8()) return;
  item->setText(1, text);
  const int index = item->data(0, kIndexRole).toInt();
  if (TranslationIndexValid(index)) SetTranslation(index, text.toStdString());
}

void CTranslateDlg::OnSelectionChanged() {
  if (filling_) return;
  // At this point the view already has the new selection while current_ still names the old row,
  // so the commit must come before ShowRow changes current_.
  CommitTranslationEdit();
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  ShowRow(selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.first()));
  list_->viewport()->update();
}

// Moves to a row from code, doing itself what OnSelectionChanged does for the user's clicks. A row
// outside the list is ignored and nothing is committed.
void CTranslateDlg::SelectTranslationRow(int row) {
  if (row < 0 || row >= list_->topLevelItemCount()) return;
  CommitTranslationEdit();
  {
    // Unblocked, clearSelection would reach OnSelectionChanged with nothing selected and empty the
    // edits on the way.
    QSignalBlocker block(list_);
    list_->clearSelection();
    list_->setCurrentItem(list_->topLevelItem(row));
    list_->topLevelItem(row)->setSelected(true);
  }
  ShowRow(row);
  list_->scrollToItem(list_->topLevelItem(row));
  list_->viewport()->update();
}

// accept and reject both end here, so the last typed text is committed whichever way the dialog
// closes.
void CTranslateDlg::done(int result) {
  CommitTranslationEdit();
  if (find_) find_->close();
  QDialog::done(result);
}

bool CTranslateDlg::eventFilter(QObject* watched, QEvent* event) {
  // Enter in the translation closes the dialog as OK (Shift+Enter starts a
  // new line), as in a dialog whose edit does not want the Return key.
  if (watched == translation_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Key_Return is the main key and Key_Enter the one on the keypad; both count.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & Qt::ShiftModifier)) {
      // accept leads to done, which commits the text. Returning true keeps the key from the edit,
      // which would otherwise add a line break.
      accept();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CTranslateDlg::OnDelete() {
  // The range check stands after the question, so it tests the row as it is once the user has
  // answered.
  if (ask(Tr("Are you sure to do this?")) && current_ >= 0 && current_ < list_->topLevelItemCount()) {
    int row = current_;
    QTreeWidgetItem* item;
    {
      // Removing the row can move the selection. Unblocked, OnSelectionChanged could then commit
      // the deleted row's text to the row that takes its place.
      QSignalBlocker block(list_);
      item = list_->takeTopLevelItem(row);
    }
    // takeTopLevelItem hands the item over to this method, so its index is read here before the
    // item is deleted.
    DeleteTranslationEntry(item->data(0, kIndexRole).toInt());
    delete item;
    // The edits still hold the deleted entry: load the new current row
    // without committing them, so no stale text reaches another entry.
    current_ = -1;
    // The row that moved up becomes current: of three rows, deleting row 1 selects the former row
    // 2, while deleting row 2 leaves a count of 2 and goes back to row 0.
    if (row >= list_->topLevelItemCount()) row = 0;
    if (list_->topLevelItemCount() > 0)
      SelectTranslationRow(row);
    else
      ShowRow(-1);
  }
  translation_->setFocus();
}

// Blanks the translations in the rows and in the table together, so the two stay equal; the
// entries and their source texts remain.
void CTranslateDlg::OnClear() {
  if (ask(Tr("Are you sure to do this?"))) {
    for (int r = 0; r < list_->topLevelItemCount(); ++r) {
      QTreeWidgetItem* item = list_->topLevelItem(r);
      item->setText(1, QString());
      const int index = item->data(0, kIndexRole).toInt();
      if (TranslationIndexValid(index)) SetTranslation(index, "");
    }
    translation_->clear();  // else the next commit brings the old text back
    list_->viewport()->update();
  }
  translation_->setFocus();
}

void CTranslateDlg::OnSave() {
  // Puts text still being typed into the saved file. It stays committed even if the file choice is
  // then cancelled.
  CommitTranslationEdit();
  const QString path = choose_save_path();
  if (path.isEmpty()) return;
  if (!SaveTranslationTable(path.toStdString()))
    tell(FormatTranslatedText("Cannot write %s", path));
}

void CTranslateDlg::OnOpen() {
  const QString chosen = choose_open_path();
  if (chosen.isEmpty()) return;
  // The typed text belongs to the table still loaded, so it must be written before the list is
  // emptied and that table is closed.
  CommitTranslationEdit();
  const std::filesystem::path folder =
      program_folder_.empty() ? TranslationTablePath().parent_path() : program_folder_;
  // Only the file name of the choice is kept: "/tmp/german.res" with the folder "/opt/app" gives
  // "/opt/app/german.res".
  const QString target =
      QDir(QString::fromStdString(folder.string())).filePath(QFileInfo(chosen).fileName());
  // Real paths, compared exactly: file names differ by case on this system.
  const QString chosen_real = QFileInfo(chosen).canonicalFilePath();
  // Links are resolved, so a link to the target counts as the target itself. A target that does
  // not exist yet gives an empty path, which differs from the chosen one.
  const QString target_real = QFileInfo(target).canonicalFilePath();
  // An empty real path means the chosen file does not exist. Returning here leaves the loaded
  // table and the list as they are.
  if (chosen_real.isEmpty()) {
    tell(FormatTranslatedText("Cannot read %s", chosen));
    return;
  }
  {
    // The rows go before their table does, since their stored indices mean nothing in the next one
    // and the message boxes below may let the list repaint.
    QSignalBlocker block(list_);
    list_->clear();
  }
  current_ = -1;
  CloseTranslationTable();
  // A file already in place must skip this block: the backup step would rename it away and leave
  // nothing to copy.
  if (chosen_real != target_real) {
    bool copy = true;
    if (QFileInfo::exists(target)) {
      copy = ask(FormatTranslatedText("%s file already exist,overwrite it(Yes/No)?", target));
      if (copy) {
        // QFile::rename does not replace an existing file, so the older backup has to go first.
        // QFile::copy refuses an existing target too, which is why the old file is moved aside.
        QFile::remove(target + QStringLiteral(".bak"));
        QFile::rename(target, target + QStringLiteral(".bak"));
      } else {
        tell(FormatTranslatedText("The file in the program folder is loaded: %s", target));
      }
    }
    if (copy && !QFile::copy(chosen, target)) tell(FormatTranslatedText("Cannot write %s", target));
  }
  // The file in the program folder is the one loaded, also when the user chose to keep the older
  // one there.
  LoadTranslationTable(target.toStdString());
  FillTranslationList();
  translation_->setFocus();
}

void CTranslateDlg::OnSearch() {
  // find_ is a QPointer and turns null once the box is deleted on closing, so there is one box at
  // a time and a new one can open afterwards.
  if (find_) return;
  QTreeWidgetItem* item = current_ >= 0 ? list_->topLevelItem(current_) : nullptr;
  find_ = new TranslateFindDlg(item ? item->text(0) : QString(), this);
  find_->setAttribute(Qt::WA_DeleteOnClose);
  connect(find_, &TranslateFindDlg::FindNext, this, &CTranslateDlg::OnFindNext);
  find_->show();
}

// Looks for the text in either column, starting beside the current row, and stops at the end of
// the list without wrapping round.
void CTranslateDlg::OnFindNext(const QString& find_text, bool match_case, bool down) {
  const Qt::CaseSensitivity cs = match_case ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const int count = list_->topLevelItemCount();
  auto matches = [&](int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    return item->text(0).contains(find_text, cs) || item->text(1).contains(find_text, cs);
  };
  int found = -1;
  if (down) {
    // With 5 rows and row 2 current the search starts at 3; on the last row, 4, it starts at 4
    // again; with no current row it starts at 0.
    const int first = current_ < 0 ? 0 : (current_ + 1 < count ? current_ + 1 : current_);
    for (int r = first; r < count && found < 0; ++r)
      if (matches(r)) found = r;
  } else {
    const int first = current_ <= 0 ? 0 : current_ - 1;
    // An empty list makes count - 1 equal to -1, so the loop does not run and no row is touched.
    for (int r = std::min(first, count - 1); r >= 0 && found < 0; --r)
      if (matches(r)) found = r;
  }
  if (found >= 0) {
    SelectTranslationRow(found);
  } else {
    // The find text is the user's: shown, never learned.
    tell(Tr("Can't find string in list") + QStringLiteral("\n") + find_text);
  }
  translation_->setFocus();
}
