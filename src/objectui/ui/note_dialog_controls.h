#pragma once
// Pieces both note dialogs share: the list of scalable faces, the size
// list, the B, I, U buttons in the "System" face, the alignment buttons
// with their icons, and the colour button that shows its colour.
#include <QPushButton>

#include <cstdint>
#include <string>

class QComboBox;

namespace notedlg {

// Scalable faces, sorted byte-wise by name, each item's text its face.
void FillFaceList(QComboBox* list);
// The entry fontconfig puts in place of a face the system lacks ("Tahoma"
// is normally absent): the face itself when listed, else its substitute,
// else -1.
int FindFaceOrSubstitute(const QComboBox* list, const QString& face);
void FillSizeList(QComboBox* list);
// B, I or U: a check-like push button whose caption is in the "System"
// face, bold, italic or underlined.
QPushButton* MakeEffectButton(const QString& caption, int which, QWidget* parent);
// "L", "M" or "R": a check-like push button with its alignment icon.
QPushButton* MakeAlignButton(const QString& caption, int alignment, QWidget* parent);
// COLORREF to QColor and back.
QColor FromColorref(uint32_t colorref);
uint32_t ToColorref(const QColor& c);

// The "Color" button: a swatch of its colour before the caption.
class ColourButton : public QPushButton {
 public:
  ColourButton(const QString& caption, QWidget* parent);
  void SetColour(uint32_t colorref);
  uint32_t colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  uint32_t colour_ = 0;
};

}  // namespace notedlg
