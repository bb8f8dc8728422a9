#pragma once
// The lessons list ("Open for pupils"), the group library list and the
// group name dialog. The work behind them is in mainframe/lessons.h and
// mainframe/group_library.h.
#include <QDialog>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

#include "mainframe/lessons.h"

class GroupLibrary;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class group_object;

// The preview frame of the lessons dialog (1235): the picture where it was
// fitted, nothing else.
class LessonPreviewFrame : public QWidget {
 public:
  explicit LessonPreviewFrame(QWidget* parent);
  void SetPicture(QImage picture, QRect where);
  void Clear();
  bool HasPicture() const { return !picture_.isNull(); }
  QRect PictureRect() const { return where_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QImage picture_;
  QRect where_;
};

// "Open for pupils" (421): the lessons of the documents folder's sub-folder,
// a preview of the selected one, Delete (asks first) and the portfolio.
class CEduDlg3 : public QDialog {
 public:
  explicit CEduDlg3(QWidget* owner);
  // Set before DoModal: the folder under the documents folder.
  std::string sub_folder = lessons::kLessonsSubFolder;
  // After IDOK: the chosen lesson's project file.
  std::string chosen_path;
  // Runs the portfolio writer (the Review button); the dialog then closes
  // as with Cancel. Without one the button does nothing but close.
  std::function<void()> review;
  // Where the lessons are looked for; tests set it before Init (the
  // documents folder + sub_folder otherwise).
  std::filesystem::path root;

  // IDOK or IDCANCEL.
  int DoModal();
  // What OnInitDialog does: makes the folder, fills the list, shows the preview.
  void Init();
  void FillLessonList();
  void ShowLessonPreview();
  void OnDelete();
  void OnOK();
  void OnReview();
  QListWidget* List() const { return list_; }
  LessonPreviewFrame* Preview() const { return preview_; }

 private:
  QListWidget* list_;         // 1069
  QPushButton* ok_;           // 1
  QPushButton* delete_;       // 1076
  QPushButton* review_btn_;   // 1229
  LessonPreviewFrame* preview_;  // 1235
  bool initialised_ = false;
};

// "Name the Group" (429): a name no entry of the library has (byte-wise,
// the entry being renamed included).
class CEduDlg4 : public QDialog {
 public:
  CEduDlg4(const GroupLibrary& library, QWidget* owner);
  std::string name;
  int DoModal();
  // OK: refuses a used name with string 1299 and keeps the dialog.
  void OnOK();
  QLineEdit* NameEdit() const { return edit_; }

 private:
  const GroupLibrary& library_;
  QLineEdit* edit_;  // 1005
};

// "Group library" (430): the saved groups by name (indented by two blanks),
// Rename, Delete, and the chosen one on OK.
class CEduDlg5 : public QDialog {
 public:
  CEduDlg5(GroupLibrary& library, QWidget* owner);
  // After IDOK: the chosen entry's group (null without a selection) and
  // its index in the library.
  group_object* chosen = nullptr;
  int chosen_index = -1;
  // Asks for a new name (the name dialog in the program; tests answer);
  // false for Cancel.
  std::function<bool(std::string& name)> ask_name;
  // The object tip of a hovered group, and its hiding (the program's object
  // tips popup unless a test puts its own); the tip must be gone before its
  // group is freed.
  std::function<void(group_object* group, QPoint at, QRect hot)> show_tip;
  std::function<void()> hide_tip;

  int DoModal();
  void OnRename();
  void OnDelete();
  void OnOK();
  QListWidget* List() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void EnableButtons();
  // The library entry a row stands for: rows keep the group they show, so
  // sorting and renaming never point a row at another entry.
  int EntryIndex(QListWidgetItem* item) const;
  GroupLibrary& library_;
  QListWidget* list_;       // 1069
  QPushButton* rename_;     // 1076
  QPushButton* delete_;     // 1043
};
