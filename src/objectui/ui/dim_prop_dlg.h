#pragma once
// "Note Properties": the plain note's text, font, text colour, alignment
// and shape. The text box shows the text as the note will. The dialog's
// new font is handed over on OK and dropped on Cancel; the note's own font
// is never touched.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>

#include "items/note_dialogs.h"
#include "items/property_dialogs.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
namespace notedlg {
class ColourButton;
}

class CDimPropDlg : public QDialog {
 public:
  explicit CDimPropDlg(QWidget* parent);

  // In: the note's values; out after OK: the edited ones (the font is the
  // new one when the author made one).
  NoteDlgData data;

  int DoModal();
  void LoadControls();

  // The colour and font choosers; tests replace them.
  std::function<bool(uint32_t& colorref)> choose_colour;
  std::function<bool(LogFont& font)> choose_font;

  QPlainTextEdit* edit = nullptr;  // 1073
  QComboBox* font_list = nullptr;  // 1155
  QComboBox* size_list = nullptr;  // 1064
  QPushButton *bold = nullptr, *italic = nullptr, *underline = nullptr;  // 1159, 1158, 1160
  QPushButton* align[3] = {};       // 1220-1222
  notedlg::ColourButton* colour = nullptr;  // 1092
  QRadioButton* shapes[4] = {};     // 1038-1041; the last two hidden
  QPushButton* font_button = nullptr;  // 1089
  QLabel* face_label = nullptr;     // 1090
  QPushButton *ok = nullptr, *cancel = nullptr;

  // The font the text box shows.
  const LogFont& shown_font() const { return fonts_->shown(); }
  bool has_new_font() const { return fonts_ && fonts_->has_new_font(); }

  void accept() override;
  void reject() override;

 private:
  void RebuildFont();
  void OnFontButton();
  void OnColour();
  void OnAlign(int alignment);
  void ShowFont(const LogFont& font);
  void ShowColour();

  std::unique_ptr<NoteFontChoice> fonts_;
  QButtonGroup* shape_group_ = nullptr;
  int alignment_ = 0;
  bool loaded_ = false;
  bool updating_ = false;
  // The face entry shown for the note's face when the screen lacks it.
  int stand_in_ = -1;
};
