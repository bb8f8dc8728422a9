#pragma once
// What the note dialogs decide without their controls: the size list and
// its arithmetic at the fixed 96 dpi, the note shapes, the note's line
// breaks, and the new font the "Note Properties" dialog may make.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "items/font_record.h"

// Sizes are taken at 96 dpi whatever the screen says, so a note's text has
// the same pixel height in the project file and the movie on every machine.
inline constexpr int kNoteDialogDpi = 96;
// The size lists of both note dialogs, in points.
inline constexpr std::array<int, 16> kNoteSizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// The size entry of a font height (logical units, either sign): the entry
// before the first whose points x 144 / dpi exceeds |height|; the first
// entry when that is the first; the last when none exceeds it.
int NoteSizeIndexForHeight(int32_t height, int dpi = kNoteDialogDpi);
// The font height of a size in points: points x (-144) / dpi.
int32_t NoteFontHeight(int points, int dpi = kNoteDialogDpi);
// The first entry of at least the points; -1 when none is.
int NoteSizeIndexForPoints(int points);

// A note shape as the dialog opens it: above 1 becomes 1, below 0 becomes 0
// (the hidden choices 2 and 3 are never checked).
int32_t NoteShapeOnOpen(int32_t shape);

// A note's text for the text box: CR LF and lone CR become LF.
std::string NoteTextForEdit(const std::string& note_text);
// The text box's text back: LF becomes CR LF when the note's text used
// CR LF, else CR.
std::string NoteTextFromEdit(const std::string& edited, const std::string& original);

// The dialog's new font. The note keeps its own font; a rebuilt font
// replaces the previous new one, OK hands the last one over and Cancel
// drops it.
class NoteFontChoice {
 public:
  explicit NoteFontChoice(const LogFont& note_font) : note_font_(note_font) {}

  // The font the text box shows: the new one, else the note's.
  const LogFont& shown() const { return new_font_ ? *new_font_ : note_font_; }
  bool has_new_font() const { return static_cast<bool>(new_font_); }

  // From a face entry of the list: weight 700 or 400, italic, underline,
  // width 0 and the height of the points. Nothing without an entry or a
  // size (points <= 0).
  bool Rebuild(const LogFont* face_entry, int points, bool bold, bool italic, bool underline);
  // A font chosen in the font dialog, taken unchanged.
  void Replace(const LogFont& chosen);
  // OK: the new font, when there is one, becomes the result.
  void Ok(LogFont& result);
  // Cancel: the new font is dropped.
  void Cancel() { new_font_.reset(); }

 private:
  LogFont note_font_;
  std::unique_ptr<LogFont> new_font_;
};

// A face entry of the font lists: the face at height 16, width 0, weight 400.
LogFont NoteFaceEntry(const std::string& face);
