#pragma once
// The mouse sound dialog ("Mouse sound dialog"): no sound, the default sound
// or a file of the author's for every click and every key press of the
// movie's mouse track. OK replaces the sound objects it placed before.
#include <QDialog>

#include <functional>
#include <string>

#include "movie/mouse_sounds.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class vistrel;

class CMouseSoundDlg : public QDialog {
 public:
  explicit CMouseSoundDlg(QWidget* parent = nullptr);
  // Set before DoModal; without a movie the dialog shows its defaults and
  // OK changes nothing.
  void SetMovie(vistrel* movie) { movie_ = movie; }
  void SetObjectRemover(ObjectRemover* remover) { remover_ = remover; }
  int DoModal();
  void OnInitDialog();
  void OnOK();
  void OnBrowse(bool key);
  // Enables each edit and its button for "Custom Sound" only.
  void UpdateEnabling();
  MouseSoundChoice Choice() const;

  std::function<std::string(QWidget*)> ask_file;

 private:
  vistrel* movie_ = nullptr;
  ObjectRemover* remover_ = nullptr;
  std::string click_file_, key_file_;
  QButtonGroup* click_;     // 1083 none, 1084 default, 1085 custom
  QButtonGroup* key_;       // 1086, 1087, 1088
  QLineEdit* click_edit_;   // 1005
  QLineEdit* key_edit_;     // 1007
  QPushButton* click_browse_;  // 1076
  QPushButton* key_browse_;    // 1043
};
