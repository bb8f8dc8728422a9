/*
 * Converts between font heights, point sizes and list rows, translates line breaks to and from the
 * text box, and prepares a note's new font. The height conversions fall back to 96 dpi when given
 * zero or less. A rebuilt or chosen font waits in new_font_ until Ok copies it out.
 */
#include "items/note_dialogs.h"

#include <cstdlib>

int NoteSizeIndexForHeight(int32_t height, int dpi) {
  if (dpi <= 0) dpi = kNoteDialogDpi;
  const int64_t h = std::llabs(int64_t{height});
  // At 96 dpi a height of -20 stops at 14 points (21 > 20) and gives index 4, which is 12 points.
  for (size_t i = 0; i < kNoteSizes.size(); ++i)
    if (int64_t{kNoteSizes[i]} * 144 / dpi > h) return i == 0 ? 0 : int(i) - 1;
  return int(kNoteSizes.size()) - 1;
}

int32_t NoteFontHeight(int points, int dpi) {
  if (dpi <= 0) dpi = kNoteDialogDpi;
  // The division truncates toward zero: 11 points give -1584 / 96 = -16.
  return int32_t(int64_t{points} * -144 / dpi);
}

int NoteSizeIndexForPoints(int points) {
  for (size_t i = 0; i < kNoteSizes.size(); ++i)
    if (kNoteSizes[i] >= points) return int(i);
  return -1;
}

int32_t NoteShapeOnOpen(int32_t shape) { return shape >= 1 ? 1 : 0; }

std::string NoteTextForEdit(const std::string& note_text) {
  std::string out;
  out.reserve(note_text.size());
  for (size_t i = 0; i < note_text.size(); ++i) {
    if (note_text[i] == '\r') {
      out += '\n';
      if (i + 1 < note_text.size() && note_text[i + 1] == '\n') ++i;
    } else {
      out += note_text[i];
    }
  }
  return out;
}

std::string NoteTextFromEdit(const std::string& edited, const std::string& original) {
  const bool crlf = original.find("\r\n") != std::string::npos;
  std::string out;
  out.reserve(edited.size() + 8);
  // CRs are dropped, so a CR LF in the edited text does not become two breaks.
  for (const char c : edited) {
    if (c == '\n') out += crlf ? "\r\n" : "\r";
    else if (c != '\r') out += c;
  }
  return out;
}

bool NoteFontChoice::Rebuild(const LogFont* face_entry, int points, bool bold, bool italic, bool underline) {
  if (!face_entry || points <= 0) return false;
  // Works on a copy: the list's entry stays as it is, and fields not set below carry over from it.
  auto font = std::make_unique<LogFont>(*face_entry);
  font->weight = bold ? 700 : 400;
  font->italic = italic ? 1 : 0;
  font->underline = underline ? 1 : 0;
  font->width = 0;
  font->height = NoteFontHeight(points);
  new_font_ = std::move(font);
  return true;
}

void NoteFontChoice::Replace(const LogFont& chosen) { new_font_ = std::make_unique<LogFont>(chosen); }

void NoteFontChoice::Ok(LogFont& result) {
  if (new_font_) result = *new_font_;
  new_font_.reset();
}

LogFont NoteFaceEntry(const std::string& face) {
  LogFont f;
  f.set_face(face);
  f.height = 16;
  f.width = 0;
  f.weight = 400;
  f.char_set = DEFAULT_CHARSET;
  return f;
}
