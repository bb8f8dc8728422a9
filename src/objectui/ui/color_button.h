#pragma once
// The colour button of the property dialogs: a push button that shows its
// colour in a square before its caption (engraved and without the square
// when disabled) and opens the "Colors" dialog when clicked. With
// transparency the dialog opens on the button's alpha and its choice comes
// back with it; without, the alpha stays 255.
#include <QPushButton>

#include <cstdint>
#include <functional>

class CColorButton : public QPushButton {
 public:
  CColorButton(const QString& caption, int id, bool with_alpha, QWidget* parent);

  uint32_t colour() const { return colour_; }  // COLORREF
  uint8_t alpha() const { return alpha_; }
  void SetColour(uint32_t colorref, uint8_t alpha = 255);
  // Draws the caption in the widget's own font, not the dialog font (the
  // loading-screen dialogs).
  void SetUseOwnFont(bool own) { own_font_ = own; }

  // Opens the "Colors" dialog; true when it ended with OK (the colour, and
  // with transparency the alpha, are then the chosen ones).
  bool Choose();

  QSize sizeHint() const override;

  // Called after a colour was chosen in the dialog.
  std::function<void()> on_chosen;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  uint32_t colour_ = 0;
  uint8_t alpha_ = 255;
  bool with_alpha_;
  bool own_font_ = false;
};
