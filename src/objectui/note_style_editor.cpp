/*
 * Turns clicks on a skin picture and typed number fields into the rectangles and depths of a note
 * style. PressBody or PressArrow aims target_, and for an arrow depth_, at members of the chosen
 * style and sets step_ to 1; Click then writes a corner or the depth and moves the step on until
 * it is back at 0. Because the pointers lead into the style itself, it has to stay alive until
 * SelectStyle drops them. BodyField and ArrowFieldTexts print the values that Modif reads back.
 */
#include "objectui/note_style_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <limits>

int ReadDecimalFields(std::string_view text, int32_t* out, int count) {
  size_t i = 0;
  int read = 0;
  while (read < count) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t j = i;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    const size_t digits = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j == digits) break;
    // A number has to end at a blank or at the end of the text: "7 12abc 9" yields only the 7.
    if (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) break;
    int64_t v = 0;
    // Stops adding digits once v is past 2147483648, so a very long number cannot overflow 64
    // bits. That bound is one above the largest int32_t to let -2147483648 through.
    for (size_t k = digits; k < j && v <= int64_t{std::numeric_limits<int32_t>::max()} + 1; ++k)
      v = v * 10 + (text[k] - '0');
    if (text[i] == '-') v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min()) break;
    out[read++] = int32_t(v);
    i = j;
  }
  return read;
}

std::string RectFieldText(const platform::Rect& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

// Arrows() is indexed in another order than the buttons: bottom 0, left 1, top 2, right 3.
int NoteStyleEditor::SideOfKind(int kind) {
  switch (kind) {
    case kTop: return 2;
    case kLeft: return 1;
    case kRight: return 3;
    default: return 0;
  }
}

void NoteStyleEditor::SelectStyle(NoteStyle* style) {
  style_ = style;
  arrow_set_ = nullptr;
  target_ = nullptr;
  depth_ = nullptr;
  step_ = 0;
}

void NoteStyleEditor::PressBody(int which) {
  if (!style_) return;
  target_ = which == 0 ? &style_->bg0 : &style_->bg1;
  depth_ = nullptr;
  step_ = 1;
}

void NoteStyleEditor::PressArrow(int kind, int variant) {
  // The masks keep both indexes inside the arrays, and they are remembered even when no style is
  // chosen.
  kind_ = kind & 3;
  variant_ = variant & 1;
  if (!style_) return;
  arrow_set_ = &style_->Arrows(SideOfKind(kind_));
  target_ = &arrow_set_->arrow_rect[variant_];
  depth_ = &arrow_set_->arrow_place[variant_];
  step_ = 1;
}

bool NoteStyleEditor::Click(int x, int y) {
  if (!target_ || step_ == 0) return false;
  platform::Rect& t = *target_;
  if (step_ == 1) {
    t.left = x, t.top = y;
  } else if (step_ == 2) {
    t.right = x, t.bottom = y;
  } else if (step_ == 3 && depth_) {
    // The depth is the distance from the arrow's outer edge to the click, in 64 bits so that the
    // difference cannot overflow. With bottom at 40 and a click at y 52 it is 12.
    int64_t d = 0;
    switch (kind_) {
      case kBottom: d = int64_t{t.bottom} - y; break;
      case kTop: d = int64_t{t.top} - y; break;
      case kLeft: d = int64_t{t.left} - x; break;
      default: d = int64_t{t.right} - x; break;
    }
    *depth_ = int32_t(std::min<int64_t>(std::llabs(d), std::numeric_limits<int32_t>::max()));
  }
  // The steps run 1, 2, 3 and back to 0, also for a body, where the third click has no depth to
  // write.
  if (++step_ > 3) step_ = 0;
  return true;
}

std::string NoteStyleEditor::BodyField(int which) const {
  if (!style_) return {};
  return RectFieldText(which == 0 ? style_->bg0 : which == 1 ? style_->bg1 : style_->text_off);
}

NoteStyleEditor::ArrowFields NoteStyleEditor::ArrowFieldTexts() const {
  if (!arrow_set_) return {};
  return {RectFieldText(arrow_set_->arrow_rect[variant_]), std::to_string(arrow_set_->arrow_place[variant_]),
          std::to_string(arrow_set_->arrow_mode[variant_]), std::to_string(arrow_set_->arrow_pos)};
}

namespace {

// The fields joined with single blanks (each cut at 255 characters), as one
// run of numbers.
std::string Joined(std::initializer_list<const std::string*> fields) {
  std::string all;
  for (const std::string* f : fields) {
    if (!all.empty()) all += ' ';
    all.append(*f, 0, std::min<size_t>(f->size(), 255));
  }
  return all;
}

}  // namespace

void NoteStyleEditor::Modif(const std::string body[3], const ArrowFields& arrow) {
  if (arrow_set_) {
    platform::Rect& r = arrow_set_->arrow_rect[variant_];
    // Starts from the present values, so whatever is not read is written back unchanged. Numbers
    // are assigned by their order in the joined text, not by field.
    int32_t v[7] = {r.left, r.top, r.right, r.bottom, arrow_set_->arrow_place[variant_],
                    arrow_set_->arrow_mode[variant_], arrow_set_->arrow_pos};
    ReadDecimalFields(Joined({&arrow.rect, &arrow.place, &arrow.mode, &arrow.pos}), v, 7);
    r = {v[0], v[1], v[2], v[3]};
    arrow_set_->arrow_place[variant_] = v[4];
    arrow_set_->arrow_mode[variant_] = v[5];
    arrow_set_->arrow_pos = v[6];
  }
  if (style_) {
    platform::Rect* rects[3] = {&style_->bg0, &style_->bg1, &style_->text_off};
    int32_t v[12];
    for (int i = 0; i < 3; ++i) {
      v[i * 4] = rects[i]->left, v[i * 4 + 1] = rects[i]->top;
      v[i * 4 + 2] = rects[i]->right, v[i * 4 + 3] = rects[i]->bottom;
    }
    ReadDecimalFields(Joined({&body[0], &body[1], &body[2]}), v, 12);
    for (int i = 0; i < 3; ++i) *rects[i] = {v[i * 4], v[i * 4 + 1], v[i * 4 + 2], v[i * 4 + 3]};
  }
}
