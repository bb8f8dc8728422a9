#pragma once
// The translator's editor of the language file: learns every text of the
// program's resources (menus, string table, dialogs), lists the table with
// its translations and lets the translator type, search, delete, clear,
// save under another name and open another language file.
#include <QDialog>
#include <QPointer>
#include <filesystem>
#include <functional>

class QLineEdit;
class QCheckBox;
class QRadioButton;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// The modeless find box of the editor: find only, match case, up or down.
class TranslateFindDlg : public QDialog {
  Q_OBJECT
 public:
  TranslateFindDlg(const QString& initial, QWidget* parent);
  QLineEdit* text = nullptr;
  QCheckBox* match_case = nullptr;
  QRadioButton* up = nullptr;
  QRadioButton* down = nullptr;
  QPushButton* find_next = nullptr;
 signals:
  void FindNext(const QString& text, bool match_case, bool down);
};

class CTranslateDlg : public QDialog {
  Q_OBJECT
 public:
  // program_folder: where "&Open..." copies a chosen file before loading it;
  // empty = the folder of the table's own file.
  explicit CTranslateDlg(QWidget* parent = nullptr, std::filesystem::path program_folder = {});
  ~CTranslateDlg() override;

  // Stand-ins for the questions and file choices, for tests. ask: yes/no;
  // tell: a message; the two choosers return an empty path on Cancel.
  std::function<bool(const QString&)> ask;
  std::function<void(const QString&)> tell;
  std::function<QString()> choose_save_path;
  std::function<QString()> choose_open_path;

  // Learns the texts of every menu, string and registered dialog.
  static void HarvestResourceTexts(QWidget* parent);

  QTreeWidget* list() const { return list_; }
  QPlainTextEdit* translation_edit() const { return translation_; }
  QPlainTextEdit* source_edit() const { return source_; }
  TranslateFindDlg* find_dialog() const { return find_; }
  int current_row() const { return current_; }

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillTranslationList();
  void CommitTranslationEdit();
  void ShowRow(int row);
  void SelectTranslationRow(int row);
  void OnSelectionChanged();
  void OnDelete();
  void OnClear();
  void OnSave();
  void OnOpen();
  void OnSearch();
  void OnFindNext(const QString& text, bool match_case, bool down);

  std::filesystem::path program_folder_;
  QTreeWidget* list_ = nullptr;
  QPlainTextEdit* source_ = nullptr;
  QPlainTextEdit* translation_ = nullptr;
  QPointer<TranslateFindDlg> find_;
  int current_ = -1;
  bool filling_ = false;
};
