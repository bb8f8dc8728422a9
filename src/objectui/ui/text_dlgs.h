#pragma once
// The dialogs of the text box ("Text Box Properties") and the text field
// ("Text Field Properties"). Both preview the text in an edit that takes
// the chosen font, colour and alignment. Sizes convert at a fixed 96 dpi.
// The system font dialog offers scalable faces and has no colour row, so
// choosing a font there leaves the text colour as it was.
#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <QTextEdit>

#include <optional>
#include <string>

#include "items/property_dialogs.h"

class CColorButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The scalable faces of the screen, sorted by their bytes, each by its
// plain name (a family that several foundries make is listed once).
QStringList ScalableFaces();
// A family as a face name: without the foundry Qt adds in brackets
// ("C059 [UKWN]" is "C059"), which no font lookup knows.
QString PlainFaceName(const QString& family);
// The face the system draws for a stored face name: the face itself when
// the screen has it, else the one fontconfig puts in its place ("Arial"
// drawn as "Liberation Sans").
QString DrawnFace(const QString& face);
// A stored font as Qt draws it at 96 dpi, in the face that is drawn for it
// (so the font dialog starts on a face it lists), and back: fields Qt has
// no word for are taken from `base`, and a face that is the one drawn for
// base's face keeps base's name, so a font only resized stays in its face.
QFont QFontFromLogFont(const LogFont& font);
LogFont LogFontFromQFont(const QFont& font, const LogFont& base);
// The face list's entry for a stored face: its own, else the one drawn in
// its place; -1 when neither is listed.
int FaceListIndex(const QComboBox* list, const std::string& face);
// The pictures of alignment buttons 1220-1222 (left, centre, right lines).
QPixmap AlignmentPicture(int alignment);
// Text as the edit shows it ("\n" between lines) and as the object keeps
// it (`separator` between paragraphs).
QString EditTextIn(const std::string& text);
std::string EditTextOut(const QString& text, const char* separator);

// The preview edit: plain text in the chosen font, colour and alignment.
class TextPreviewEdit : public QTextEdit {
 public:
  TextPreviewEdit(int id, QWidget* parent);
  void SetLogFont(const LogFont& font);
  void SetTextColour(uint32_t colorref);
  void SetAlignment(int alignment);  // 0 left, 1 centre, 2 right
};

class CTextDlg : public QDialog {
 public:
  explicit CTextDlg(QWidget* parent);
  TextDlgData data;
  int DoModal();
  void LoadControls();
  void SaveControls();

  // Makes the new font from the face and size lists and B/I/U (nothing
  // without a face and a size chosen) and shows it.
  void RebuildFont();
  // What the system font dialog's OK does with its choice.
  void TakeChosenFont(const QFont& font);
  const std::optional<LogFont>& new_font() const { return new_font_; }

 private:
  void OnFontButton();
  void OnAlignment(int id);
  std::optional<LogFont> new_font_;
  QComboBox* faces_;          // 1155
  QComboBox* sizes_;          // 1156
  QPushButton *bold_, *italic_, *underline_;  // 1159, 1158, 1160
  QButtonGroup* alignment_;   // 1220-1222
  CColorButton* colour_;      // 1092
  TextPreviewEdit* edit_;     // 1005
  QLabel* face_name_;         // 1090
  bool loading_ = false;
  // The face entry shown for the font's face when the screen lacks it:
  // rebuilt on it, the font keeps its own face name.
  int stand_in_ = -1;
};

class CEditDlg : public QDialog {
 public:
  explicit CEditDlg(QWidget* parent);
  TextFieldDlgData data;
  int DoModal();
  void LoadControls();
  void SaveControls();
  // What the system font dialog's OK does with its choice.
  void TakeChosenFont(const QFont& font);
  const std::optional<LogFont>& new_font() const { return new_font_; }

 private:
  void OnFontButton();
  std::optional<LogFont> new_font_;
  TextPreviewEdit* edit_;       // 1005 "Default Entry:"
  QLineEdit* name_;             // 1007 "Name:"
  CColorButton* background_;    // 1076 (hidden)
  CColorButton* text_colour_;   // 1043
  QButtonGroup* alignment_;     // 1220-1222
  QCheckBox *password_, *transparency_, *word_wrap_, *read_only_, *multi_line_;  // 1149, 1158, 1159, 1160, 1163
};
