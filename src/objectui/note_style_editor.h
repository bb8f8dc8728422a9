#pragma once
// The state of the note style editor without its controls: which style is
// chosen, which rectangle and depth the next clicks on the skin set, and
// the number fields read back into the style.
#include <cstdint>
#include <string>
#include <string_view>

#include "items/note_style.h"

// Reads up to count decimal integers separated by blanks into out, in
// order; stops at the first text that is not a number, leaving the rest of
// out as it was. Returns how many were read.
int ReadDecimalFields(std::string_view text, int32_t* out, int count);
// Four integers separated by single blanks.
std::string RectFieldText(const platform::Rect& r);

class NoteStyleEditor {
 public:
  // Arrow kinds in the order of the editor's buttons.
  enum ArrowKind { kBottom = 0, kTop = 1, kLeft = 2, kRight = 3 };
  static int SideOfKind(int kind);

  // A style chosen in the list (null: none). Every target, the click step
  // and the arrow set are forgotten, so nothing that follows reaches the
  // previous style.
  void SelectStyle(NoteStyle* style);
  // "0" / "1": the next clicks set BG0 or BG1.
  void PressBody(int which);
  // An arrow button: the next clicks set that variant's rectangle and depth.
  void PressArrow(int kind, int variant);
  // A left-button release at (x, y) in skin coordinates. True when the
  // click counted (the picture is to be redrawn).
  bool Click(int x, int y);

  NoteStyle* style() const { return style_; }
  NoteArrowSet* arrow_set() const { return arrow_set_; }
  int variant() const { return variant_; }
  int kind() const { return kind_; }
  int step() const { return step_; }
  // Whether the cross cursor is shown.
  bool crossing() const { return step_ != 0; }

  // The number fields: bg0, bg1, text offset; and the four arrow fields.
  std::string BodyField(int which) const;
  struct ArrowFields {
    std::string rect, place, mode, pos;
  };
  ArrowFields ArrowFieldTexts() const;
  // "&Modif": the arrow fields joined with blanks are read as seven numbers
  // (rectangle, depth, use, side flag), the body fields as twelve; reading
  // stops at the first text that is not a number, and the values from there
  // on stay as they were.
  void Modif(const std::string body[3], const ArrowFields& arrow);

 private:
  NoteStyle* style_ = nullptr;
  NoteArrowSet* arrow_set_ = nullptr;
  int variant_ = 0;
  int kind_ = 0;
  platform::Rect* target_ = nullptr;
  int32_t* depth_ = nullptr;
  int step_ = 0;
};
