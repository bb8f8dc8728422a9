#pragma once
// "Colorful Note Properties": the note's rich text with face, size, bold,
// italic, underline, colour and paragraph alignment per selection; the
// note style chosen from previews of every loaded style; and whether the
// arrow is shown. Each character control changes only its own attribute of
// the selection. On OK the text goes out as RTF.
#include <QDialog>

#include <cstdint>
#include <functional>

#include "items/property_dialogs.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QTextEdit;
namespace notedlg {
class ColourButton;
}

class CNote2Dlg : public QDialog {
 public:
  explicit CNote2Dlg(QWidget* parent);

  // In: the note's RTF (empty for a new note), style file and show-arrow
  // flag. Out after OK: the new RTF, the style file and the flag.
  ColorfulNoteDlgData data;

  // platform::IDOK or platform::IDCANCEL.
  int DoModal();
  // Fills the controls from data (once; DoModal calls it).
  void LoadControls();

  // Picks a colour for the text, starting from the given one; false when
  // cancelled. Opens the "Colors" dialog unless a test replaced it.
  std::function<bool(uint32_t& colorref)> choose_colour;

  QTextEdit* edit = nullptr;               // 1279
  QComboBox* font_list = nullptr;          // 1268
  QComboBox* size_list = nullptr;          // 1269
  QPushButton *bold = nullptr, *italic = nullptr, *underline = nullptr;  // 1270-1272
  QPushButton* align[3] = {};              // 1273-1275
  notedlg::ColourButton* colour = nullptr;  // 1276
  QListWidget* style_list = nullptr;       // 1069
  QCheckBox* show_arrow = nullptr;         // 1293
  QPushButton *ok = nullptr, *cancel = nullptr;
  uint32_t text_colour() const { return text_colour_; }
  int current_alignment() const { return alignment_; }

  void accept() override;
  void reject() override;

 private:
  void OnFaceChosen(int index);
  void OnSizeChosen(int index);
  void OnEffect(int which, bool on);
  void OnColour();
  void OnAlign(int alignment);
  void OnSelChange();
  void OnStyleSelected(int row);
  void ShowAlignment(int alignment);
  void SaveSize();

  uint32_t text_colour_ = 0;
  int alignment_ = 0;
  bool loaded_ = false;
  bool updating_ = false;
};
