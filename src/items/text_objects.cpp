/*
 * Creates, stores, copies and releases the text box, the callout note, the text field and the
 * colourful note. The first three start from profile defaults, which loading or cloning then
 * replaces. Each serialize() handles the base part first and must read its fields in exactly the
 * order it writes them, with the archive version deciding about later additions. Cached paths and
 * faces are neither stored nor cloned. For the two notes, snapshot() records what is_unchanged()
 * later compares, so the two must cover the same fields.
 */
#include "items/text_objects.h"

#include "items/group_object.h"
#include "items/object_profile.h"

text_object::text_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
  font = load_font_defaults("text");
  alignment = static_cast<uint8_t>(profile_int("text", "", 0));
  // The member's present value is passed as the fallback, so a colour missing from the profile
  // keeps its initial value. The keys are those edit_properties() writes.
  text_color = profile_word("text", "_color", text_color);
  fill_color = profile_word("text", "_fcolor", fill_color);
  line_color = profile_word("text", "_lcolor", line_color);
  line_width = profile_int("text", "_width", line_width);
}

void text_object::serialize(platform::Archive& ar) {
  timeline_object::serialize(ar);
  if (ar.is_storing()) {
    ar.write_string(text);
    font.write(ar);
    ar.write_u8(alignment);
    return;
  }
  text = ar.read_string();
  font.read(ar);
  // The alignment byte exists only from version 8 on; reading it from an older record would
  // consume a byte of whatever follows. Version 6 therefore gets alignment 0 and the box colours
  // below, version 7 gets alignment 0 only, and version 8 reads the byte.
  alignment = ar.version() > 7 ? ar.read_u8() : 0;
  if (ar.version() < 7) {
    // Old texts had no box.
    fill_color = 0xFFFFFF00;
    line_color = 0;
  }
}

// Safe to call between drawings: the null paths make draw() build them again, and the face is
// reopened on its next use.
void text_object::release() {
  fill_path.reset();
  outline_path.reset();
  face_.reset();
}

// The copy starts with null paths and its own closed face, so it shares no drawing cache with the
// source and builds its own.
ObjectPtr text_object::clone() const {
  auto* copy = new text_object(0, 0);
  copy_to(*copy);
  copy->text = text;
  copy->alignment = alignment;
  copy->font = font;
  return ObjectPtr(copy);
}

note_object::note_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
  // Set before the profile is read, because it is the fallback passed to profile_word() below.
  text_color = 255;
  alignment = profile_int("dim", "", 0);
  shape = profile_int("dim", "_type", 0);
  text_color = profile_word("dim", "_color", text_color);
  fill_color = profile_word("dim", "_fcolor", fill_color);
  line_color = profile_word("dim", "_lcolor", line_color);
  line_width = profile_int("dim", "_width", line_width);
  font = load_font_defaults("dim");
}

// Missing paths count as a change, so the note is rebuilt after release() even if shape and tip
// are the same.
bool note_object::is_unchanged() const {
  return base_unchanged() && shape == snap_shape && tip_x == snap_tip_x && tip_y == snap_tip_y && fill_path &&
         outline_path;
}

void note_object::snapshot() {
  base_snapshot();
  snap_shape = shape;
  snap_tip_x = tip_x;
  snap_tip_y = tip_y;
}

// The shape is written unsigned and read signed, which keeps the same 32 bits. The alignment is a
// 32-bit member but only one byte in the record, so just 0 to 255 survives. The margins are not
// stored.
void note_object::serialize(platform::Archive& ar) {
  timeline_object::serialize(ar);
  if (ar.is_storing()) {
    ar.write_u32(static_cast<uint32_t>(shape));
    ar.write_i32(tip_x);
    ar.write_i32(tip_y);
    ar.write_string(text);
    font.write(ar);
    ar.write_u8(static_cast<uint8_t>(alignment));
    return;
  }
  shape = ar.read_i32();
  tip_x = ar.read_i32();
  tip_y = ar.read_i32();
  text = ar.read_string();
  font.read(ar);
  alignment = ar.version() > 7 ? ar.read_u8() : 0;
}

void note_object::release() {
  fill_path.reset();
  outline_path.reset();
  face_.reset();
}

// The tip is kept as a position of its own, not relative to the box, so it has to move by the same
// amount or the callout would change its form.
void note_object::offset(int dx, int dy) {
  timeline_object::offset(dx, dy);
  tip_x += dx;
  tip_y += dy;
}

ObjectPtr note_object::clone() const {
  auto* copy = new note_object(0, 0);
  copy_to(*copy);
  copy->tip_x = tip_x;
  copy->tip_y = tip_y;
  copy->last_tip_x = last_tip_x;
  copy->last_tip_y = last_tip_y;
  copy->shape = shape;
  copy->text = text;
  copy->alignment = alignment;
  copy->margin_x = margin_x;
  copy->margin_y = margin_y;
  copy->font = font;
  return ObjectPtr(copy);
}

text_field_object::text_field_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
  // Every construction uses up a number, including those made by clone(): with the counter at 7
  // the field becomes "edit7" and the counter 8.
  variable_name = "edit" + std::to_string(g_group_and_field_counter++);
  font = load_font_defaults("edit");
  fill_color = profile_word("edit", "_fcolor", fill_color);
  line_color = profile_word("edit", "_lcolor", line_color);
  line_width = profile_int("edit", "_width", line_width);
  password = profile_int("edit", "_pwd", 0) != 0;
  // The border is the only one of these switches that is on when the profile has no entry.
  border = profile_int("edit", "_border", 1) != 0;
  word_wrap = profile_int("edit", "_wordwarp", 0) != 0;
  multi_line = profile_int("edit", "_multiline", 0) != 0;
  read_only = profile_int("edit", "_readonly", 0) != 0;
}

bool text_field_object::is_unchanged() const { return base_unchanged() && fill_path && outline_path; }

void text_field_object::serialize(platform::Archive& ar) {
  timeline_object::serialize(ar);
  if (ar.is_storing()) {
    ar.write_string(text);
    font.write(ar);
    // Each switch takes four bytes, 20 in all, and the order of this list must match the five
    // reads below.
    for (int32_t v : {password, border, word_wrap, multi_line, read_only}) ar.write_u32(static_cast<uint32_t>(v));
    ar.write_string(variable_name);
    ar.write_u8(alignment);
    return;
  }
  text = ar.read_string();
  font.read(ar);
  password = ar.read_i32();
  border = ar.read_i32();
  word_wrap = ar.read_i32();
  multi_line = ar.read_i32();
  read_only = ar.read_i32();
  variable_name = ar.read_string();
  alignment = ar.version() > 7 ? ar.read_u8() : 0;
}

void text_field_object::release() {
  fill_path.reset();
  outline_path.reset();
  face_.reset();
}

ObjectPtr text_field_object::clone() const {
  auto* copy = new text_field_object(0, 0);
  copy_to(*copy);
  copy->password = password;
  copy->border = border;
  copy->word_wrap = word_wrap;
  copy->multi_line = multi_line;
  copy->read_only = read_only;
  // Replaces the name the constructor has just generated, so the copy refers to the same variable
  // as its source.
  copy->variable_name = variable_name;
  copy->text = text;
  copy->alignment = alignment;
  copy->font = font;
  return ObjectPtr(copy);
}

colorful_note_object::colorful_note_object(uint32_t start, uint32_t end) : timeline_object(start, end) {
}

// A new note counts as changed although rendered starts at 1, because arrow_variant starts at 1
// and snap_variant at 0. The rich text is not compared, so a change to it alone goes unnoticed
// here unless rendered is cleared.
bool colorful_note_object::is_unchanged() const {
  return base_unchanged() && rendered == 1 && style_name == snap_style_name && arrow_side == snap_side &&
         arrow_variant == snap_variant && arrow_position == snap_position && fill_color == snap_fill_color &&
         line_color == snap_line_color && text_color == snap_text_color;
}

void colorful_note_object::snapshot() {
  base_snapshot();
  snap_style_name = style_name;
  snap_side = arrow_side;
  snap_variant = arrow_variant;
  snap_position = arrow_position;
  snap_fill_color = fill_color;
  snap_line_color = line_color;
  snap_text_color = text_color;
  rendered = 1;
}

// The length counts bytes, not characters: "abc" takes 4 + 3 = 7 bytes, and an empty string just
// the 4 of its length.
void ArchiveWriteStdString(platform::Archive& ar, const std::string& s) {
  ar.write_u32(static_cast<uint32_t>(s.size()));
  ar.write_bytes(s.data(), s.size());
}

void ArchiveReadStdString(platform::Archive& ar, std::string& s) {
  const std::vector<uint8_t> bytes = ar.read_block(ar.read_u32());
  // Appends to what s already holds, so a caller that wants only the stored string must clear it
  // first, as serialize() does.
  s.append(bytes.begin(), bytes.end());
}

void colorful_note_object::serialize(platform::Archive& ar) {
  timeline_object::serialize(ar);
  if (ar.is_storing()) {
    ar.write_u32(reserved);
    ar.write_u32(static_cast<uint32_t>(rich_text.size()));
    ar.write_bytes(rich_text.data(), rich_text.size());
    ArchiveWriteStdString(ar, style_name);
    ar.write_u32(static_cast<uint32_t>(arrow_side));
    // The position comes before the variant here, unlike in snapshot(); the reads below follow
    // this order.
    ar.write_u32(static_cast<uint32_t>(arrow_position));
    ar.write_u32(static_cast<uint32_t>(arrow_variant));
    return;
  }
  reserved = ar.read_u32();
  rich_text = ar.read_block(ar.read_u32());
  style_name.clear();
  ArchiveReadStdString(ar, style_name);
  arrow_side = ar.read_i32();
  arrow_position = ar.read_i32();
  arrow_variant = ar.read_i32();
  // The style pointer is not stored, so it is looked up again once the name has been read.
  find_style();
  // Makes is_unchanged() return false, so a picture rendered from the earlier content does not
  // pass as current.
  rendered = 0;
}

