#pragma once
// The colour buttons (line, fill, text) and the line-width button of the
// main tool bar: each shows its command's picture with the current choice
// and drops down a panel to change it. Choosing triggers the command, whose
// handler reads the choice back.
#include <QIcon>
#include <QToolButton>

#include <cstdint>

class QAction;

class ColourToolButton : public QToolButton {
 public:
  // `command` is the button's action; `alpha_target` receives the
  // transparency choices as message 1953 (command, alpha).
  ColourToolButton(QAction* command, uintptr_t alpha_target, QWidget* parent);
  uint32_t colour() const { return colour_; }  // COLORREF 0x00BBGGRR
  uint8_t alpha() const { return alpha_; }
  void SetColour(uint32_t colorref);
  void SetAlpha(uint8_t alpha);
  // Picks a colour as a click in the panel does (tests, the panel itself).
  void Choose(uint32_t colorref);

 private:
  void UpdateIcon();
  QAction* command_;
  QIcon base_;
  uint32_t colour_ = 0;
  uint8_t alpha_ = 255;
};

class LineWidthToolButton : public QToolButton {
 public:
  LineWidthToolButton(QAction* command, QWidget* parent);
  int width() const { return width_; }
  void SetWidth(int width);
  void Choose(int width);

 private:
  QAction* command_;
  int width_ = 1;
};
