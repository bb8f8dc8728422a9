#pragma once
// The button wizard: the kind of button, its look, its actions. It edits a
// copy of the button; the caller takes the values over after Finish.
#include <QWizard>
#include <QWizardPage>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include <QFont>
#include <vector>

#include "objectui/custom_buttons.h"
#include "objectui/ui/button_pictures.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class CColorButton;
class CButtonPageEvent;
class button_object;
class image_cache;
class object_store;
class CImageDlg;

// The test button of an appearance page: the edited button drawn into the
// frame less 10 pixels (a 24-pixel strip for image buttons), in the state
// the pointer gives it (2 pressed, 1 over, 0 outside).
class ButtonPreview : public QWidget {
 public:
  enum Look { kFace, kSliced, kScaled };
  ButtonPreview(button_object* button, Look look, QWidget* parent);
  int Hover() const { return hover_; }
  QRect PreviewRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;

 private:
  void SetHover(int state);
  button_object* button_;
  Look look_;
  int hover_ = 0;
};

// One of the custom page's three picture boxes (Up, Over, Down): the slot's
// picture at its own size, centred where it is smaller than the box, clipped
// to it, and a frame around the box whatever it holds.
class ButtonImageBox : public QWidget {
 public:
  ButtonImageBox(button_object* button, int slot, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  button_object* button_;
  int slot_;
};

// The font dialog of the "&Font" buttons; tests put their own (null puts
// the system's back). Empty when cancelled.
using AskFontFn = std::function<std::optional<QFont>(QWidget* parent, const QFont& start)>;
void SetButtonWizardFontDialog(AskFontFn ask);

enum ButtonWizardPageId { kKindPage = 0, kSimplePage = 1, kSpecialPage = 2, kCustomPage = 3, kActionPage = 4 };

// The kind of button (template 269).
class CButtonPage0 : public QWizardPage {
 public:
  CButtonPage0(button_object* button, QWidget* parent);
  void initializePage() override;
  bool validatePage() override;
  int nextId() const override;

 private:
  button_object* button_;
  QButtonGroup* kinds_;  // 1150 simple, 1151 special, 1152 custom, 1214 invisible
};

// A rectangle or rounded button with colours per state (template 271).
class CButtonPage2 : public QWizardPage {
 public:
  CButtonPage2(button_object* button, QWidget* parent);
  void initializePage() override;
  bool validatePage() override;
  int nextId() const override { return kActionPage; }

 private:
  button_object* button_;
  QLineEdit* caption_;                    // 1118
  QSpinBox *width_, *off_x_, *off_y_;     // 1131, 1115, 1117: 0..9999999
  ButtonPreview* preview_;                // 1133
  QButtonGroup* shape_;                   // 1122 rectangle, 1123 rounded
  std::array<CColorButton*, 9> colours_;  // label, fill, border; Up, Over, Down
};

// A built-in style image per state (template 273).
class CButtonPage3 : public QWizardPage {
 public:
  CButtonPage3(button_object* button, QWidget* parent);
  void initializePage() override;
  bool validatePage() override;
  int nextId() const override { return kActionPage; }
  // Fills the four image slots from style s ("button<s>_<k>.tga").
  void ChooseStyle(int style);
  // The current movie's pictures, where chosen images are found or added.
  image_cache* cache = nullptr;

 private:
  button_object* button_;
  QLineEdit* caption_;                    // 1118
  QComboBox* styles_;                     // 1062, item data = style number
  QCheckBox* shadow_;                     // 1149
  CColorButton* shadow_colour_;           // 1110
  std::array<CColorButton*, 3> labels_;   // 1106, 1107, 1109
  QSpinBox *off_x_, *off_y_;              // 1115, 1117 (hidden)
  ButtonPreview* preview_;                // 1133
};

// Three pictures of the author's own, and the saved custom buttons
// (template 274). The list is there while the page is current: loaded each
// time the page is entered (by Next or by Back) and saved whichever way it
// is left.
class CButtonPage4 : public QWizardPage {
 public:
  CButtonPage4(button_object* button, QWidget* parent);
  void initializePage() override;
  bool validatePage() override;
  void cleanupPage() override;
  int nextId() const override { return kActionPage; }
  // Slot 0 Up, 1 Over, 2 Down: the picture as chosen.
  void SetSlot(int slot, const std::string& path);
  // "Browse..." of a slot: the image dialog over the movie's pictures.
  void Browse(int slot);
  void OnAddCustom();
  void OnRemoveCustom();
  void OnCustomChosen(int row);
  // Reads the saved list when it is not shown yet.
  void LoadList();
  void SaveAndFree();
  const std::string& LastError() const { return error_; }
  // The current movie's objects, whose pictures the slots take (null
  // without a movie).
  object_store* store = nullptr;
  // Tests see the image dialog before it runs.
  std::function<void(CImageDlg&)> before_image_dialog;

 private:
  button_object* button_;
  void Repaint();
  QListWidget* list_;  // 1062
  ButtonImageBox* boxes_[3];  // 1100 Up, 1101 Over, 1102 Down
  ButtonPreview* preview_;  // 1133
  std::vector<CustomButtonEntry> entries_;
  bool loaded_ = false;
  std::string error_;
};

class CButtonSheet : public QWizard {
 public:
  CButtonSheet(button_object* button, QWidget* parent = nullptr);
  // PropertyDialogs::WIZARD_FINISH after Finish, else platform::IDCANCEL.
  int DoModal();
  CButtonPageEvent* ActionPage() const { return actions_; }
  CButtonPage3* SpecialPage() const { return special_; }
  CButtonPage4* CustomPage() const { return custom_; }
  void reject() override;
  // The current movie's objects and pictures (null without a movie).
  void SetObjectStore(object_store* store);

 private:
  CButtonPage3* special_;
  CButtonPage4* custom_;
  CButtonPageEvent* actions_;
};
