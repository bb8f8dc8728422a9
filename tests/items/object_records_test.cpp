// The stored form of every object: golden records assembled from the record
// tables, round trips of every type code, the older versions, the store's
// section, relinking, dropping unused images and copying a store.
#include <gtest/gtest.h>

#include <functional>

#include "app/translation.h"
#include "items/button_object.h"
#include "items/event_object.h"
#include "items/group_object.h"
#include "items/image_cache.h"
#include "items/object_factory.h"
#include "items/object_store.h"
#include "items/shape_objects.h"
#include "items/sound_object.h"
#include "items/text_objects.h"
#include "imaging/frame_codec.h"
#include "items_test_support.h"

namespace {

// The bytes do not say which version they are, so it has to be set before anything is read: it
// decides which fields the records are expected to hold.
platform::Archive reader_of(const std::vector<uint8_t>& bytes, uint32_t version) {
  auto ar = platform::Archive::reader(bytes);
  ar.set_version(version);
  return ar;
}

// Stores one object as an element, which is a byte that picks the class followed by the object's
// own record. This is what read_object_element takes back.
std::vector<uint8_t> written(timeline_object& o) {
  auto ar = platform::Archive::writer();
  write_object_element(ar, o);
  return ar.take_written();
}

// Base fields every fixture object carries.
void set_base(timeline_object& o) {
  // The values differ from one another, and one coordinate is negative, so swapped fields or a
  // lost sign change the bytes. They also replace what the constructor took from the profile.
  o.start_ms = 1200;
  o.end_ms = 3400;
  o.fill_color = 0x11223344;
  o.line_color = 0x55667788;
  o.text_color = 0x99AABBCC;
  o.line_width = 2;
  o.x1 = 10; o.y1 = -20; o.x2 = 300; o.y2 = 40;
  o.visible = 1; o.locked = 0; o.scene = 1;
}

// The type code stands twice: the first byte picks the class and the second is the record's own
// copy. With the scene the result is 54 bytes long, without it 50; records older than version 5
// have no scene.
Bytes base_bytes(uint8_t type, bool with_scene = true) {
  Bytes b;
  b.u8(type).u8(type).u32(1200).u32(3400).u32(0x11223344).u32(0x55667788).u32(0x99AABBCC).i32(2);
  b.i32(10).i32(-20).i32(300).i32(40).u32(1).u32(0);
  if (with_scene) b.u32(1);
  return b;
}

// Nearly every small field has its own value, so two of them written in the wrong order would show
// in the golden bytes.
LogFont fixture_font() {
  LogFont f;
  f.height = -16; f.width = 0; f.escapement = 0; f.orientation = 0; f.weight = 700;
  f.italic = 1; f.underline = 0; f.strike_out = 0; f.char_set = 1;
  f.out_precision = 2; f.clip_precision = 3; f.quality = 4; f.pitch_and_family = 5;
  f.set_face("Arial");
  return f;
}

// Appends the 60 byte font record: five 32-bit numbers (20 bytes), eight single bytes, and a face
// of 32 bytes, here 5 letters and 27 zeros. It returns the same Bytes, so more fields can be
// chained on.
Bytes& font_bytes(Bytes& b) {
  b.i32(-16).i32(0).i32(0).i32(0).i32(700);
  b.u8(1).u8(0).u8(0).u8(1).u8(2).u8(3).u8(4).u8(5);
  b.raw({'A', 'r', 'i', 'a', 'l'}).zeros(27);
  return b;
}

// Builds one action on the heap. The caller hands it to an action list, which owns it from then
// on.
std::unique_ptr<event_action> action(uint8_t kind, int number, std::string value, std::string variable,
                                     std::string target) {
  auto a = std::make_unique<event_action>();
  a->kind = kind;
  a->number = number;
  a->value = std::move(value);
  a->variable = std::move(variable);
  a->target = std::move(target);
  return a;
}

// One fixture per type code: the object and its golden record.
struct Fixture {
  unsigned type;
  // Both members are functions, so an object is built when a test asks for it and not when the
  // table is filled. The constructors read the profile, so a ScopedObjectProfile must exist before
  // make is called.
  std::function<ObjectPtr()> make;
  std::function<Bytes()> bytes;
};

// The entries stand in the order of their type codes, 10 to 22, so an entry's index is its code
// minus 10. FieldsReadBackEqual picks its fixtures by index, so a new one belongs at the end.
std::vector<Fixture> fixtures() {
  std::vector<Fixture> f;
  f.push_back({OBJ_RECT,
               [] {
                 auto* r = new rect_object(0, 0);
                 set_base(*r);
                 r->corner_kind = 1;
                 r->corner_radius = 20;
                 return ObjectPtr(r);
               },
               [] { return base_bytes(10).u32(1).u32(20); }});
  f.push_back({OBJ_LINE,
               [] {
                 auto* l = new line_object(0, 0);
                 set_base(*l);
                 l->line_type = 2;
                 return ObjectPtr(l);
               },
               [] { return base_bytes(11).u32(2); }});
  f.push_back({OBJ_ELLIPSE,
               [] {
                 auto* e = new ellipse_object(0, 0);
                 set_base(*e);
                 return ObjectPtr(e);
               },
               [] { return base_bytes(12); }});
  f.push_back({OBJ_TEXT,
               [] {
                 auto* t = new text_object(0, 0);
                 set_base(*t);
                 // The carriage return is part of the text and has to reach the record unchanged.
                 t->text = "Hi\rthere";
                 t->font = fixture_font();
                 t->alignment = 2;
                 return ObjectPtr(t);
               },
               [] {
                 Bytes b = base_bytes(13).str("Hi\rthere");
                 return font_bytes(b).u8(2);
               }});
  f.push_back({OBJ_IMAGE,
               [] {
                 auto* i = new image_object(0, 0);
                 set_base(*i);
                 i->path = "C:\\pics\\a.png";
                 return ObjectPtr(i);
               },
               [] { return base_bytes(14).str("C:\\pics\\a.png"); }});
  f.push_back({OBJ_NOTE,
               [] {
                 auto* n = new note_object(0, 0);
                 set_base(*n);
                 n->shape = 1;
                 // The tip is signed and may lie left of or above the origin; -7 has to survive as
                 // a 32-bit number.
                 n->tip_x = -7;
                 n->tip_y = 99;
                 n->text = "note";
                 n->font = fixture_font();
                 n->alignment = 1;
                 return ObjectPtr(n);
               },
               [] {
                 Bytes b = base_bytes(15).u32(1).i32(-7).i32(99).str("note");
                 return font_bytes(b).u8(1);
               }});
  f.push_back({OBJ_BUTTON,
               [] {
                 auto* b = new button_object(0, 0);
                 set_base(*b);
                 b->caption = "Go";
                 // Four different names in a fixed order, because the record tells them apart by
                 // position alone.
                 b->image_names = {"n.tga", "o.tga", "d.tga", "x.tga"};
                 b->over_text_color = 1; b->down_text_color = 2;
                 b->over_fill_color = 3; b->down_fill_color = 4;
                 b->over_line_color = 5; b->down_line_color = 6;
                 b->shadow_color = 7;
                 b->style = 11;
                 b->click.key_code = 65;
                 b->click.trigger = 2;
                 b->down_dx = 1; b->down_dy = -1;
                 b->font = fixture_font();
                 // One action has a target and the other a variable. The empty strings are stored
                 // too, so an action takes the same fields whatever its kind.
                 b->click.actions.push_back(action(ACTION_GET_URL, 0, "http://x", "", "_blank"));
                 b->click.actions.push_back(action(ACTION_IF, 0, "1", "edit0", ""));
                 return ObjectPtr(b);
               },
               [] {
                 Bytes b = base_bytes(16).str("Go").str("n.tga").str("o.tga").str("d.tga").str("x.tga");
                 // After the seven colours the widths change: the style is one byte, the key code
                 // and the trigger are two bytes each, and the two offsets are signed 32-bit
                 // numbers.
                 b.u32(1).u32(2).u32(3).u32(4).u32(5).u32(6).u32(7).u8(11).u16(65).u16(2).i32(1).i32(-1);
                 font_bytes(b).u32(2);
                 b.u8(2).u32(0).str("http://x").str("").str("_blank");
                 b.u8(4).u32(0).str("1").str("edit0").str("");
                 return b;
               }});
  f.push_back({OBJ_SOUND,
               [] {
                 auto* s = new sound_object(0, 0);
                 set_base(*s);
                 s->wav_name = "a.wav";
                 // The sample count is stored twice, with the sound kind between the two copies.
                 s->sample_rate = 22050; s->sample_count = 44100; s->sound_kind = 1000; s->sample_count_2 = 44100;
                 return ObjectPtr(s);
               },
               [] { return base_bytes(17).str("a.wav").u32(22050).u32(44100).u32(1000).u32(44100); }});
  f.push_back({OBJ_LOADING_BAR,
               [] {
                 auto* l = new loading_bar_object(0, 0);
                 set_base(*l);
                 l->corner_kind = 0;
                 l->corner_radius = 20;
                 l->bar_fill_color = 0xA;
                 l->bar_border_color = 0xB;
                 l->bar_border_width = 3;
                 return ObjectPtr(l);
               },
               // the record holds fill, border colour, width
               [] { return base_bytes(18).u32(0).u32(20).u32(0xA).u32(0xB).u32(3); }});
  f.push_back({OBJ_CONTROL_BAR,
               [] {
                 auto* c = new control_bar_object(0, 0);
                 set_base(*c);
                 // The radius is left to the constructor. With nothing in the profile it is 20,
                 // which is the second number of the golden record.
                 c->corner_kind = 0;
                 return ObjectPtr(c);
               },
               [] { return base_bytes(19).u32(0).u32(20); }});
  f.push_back({OBJ_TEXT_FIELD,
               [] {
                 auto* t = new text_field_object(0, 0);
                 set_base(*t);
                 t->text = "abc";
                 t->font = fixture_font();
                 // The flags alternate so that a swap shows in the golden 1, 0, 1, 1, 0.
                 t->password = 1; t->border = 0; t->word_wrap = 1; t->multi_line = 1; t->read_only = 0;
                 // The constructor names a field after a running counter, so a fixed name is
                 // needed for bytes that do not depend on the tests run before.
                 t->variable_name = "name";
                 t->alignment = 1;
                 return ObjectPtr(t);
               },
               [] {
                 Bytes b = base_bytes(20).str("abc");
                 return font_bytes(b).u32(1).u32(0).u32(1).u32(1).u32(0).str("name").u8(1);
               }});
  f.push_back({OBJ_GROUP,
               [] {
                 auto* g = new group_object(0, 0);
                 set_base(*g);
                 // The corner values of this child are left alone, so its record ends with the
                 // defaults 0 and 20.
                 auto* r = new rect_object(0, 0);
                 set_base(*r);
                 g->add_child(ObjectPtr(r));
                 auto* c = new control_bar_object(0, 0);
                 set_base(*c);
                 g->add_child(ObjectPtr(c));
                 return ObjectPtr(g);
               },
               [] {
                 // The group's own fields are followed by the number of children and then by the
                 // children as full elements, each with both copies of its type code. They are
                 // read by the same path as top-level objects.
                 Bytes b = base_bytes(21).u32(2);
                 b.raw(base_bytes(10).u32(0).u32(20).b);
                 b.raw(base_bytes(19).u32(0).u32(20).b);
                 return b;
               }});
  f.push_back({OBJ_COLORFUL_NOTE,
               [] {
                 auto* n = new colorful_note_object(0, 0);
                 set_base(*n);
                 n->reserved = 0;
                 // The rich text is raw bytes after a 32-bit length, here 7; the style name
                 // follows in the same way with a length of 8.
                 n->rich_text = {'{', '\\', 'r', 't', 'f', '1', '}'};
                 n->style_name = "blue.dim";
                 n->arrow_side = 3;
                 n->arrow_position = 40;
                 n->arrow_variant = 0;
                 return ObjectPtr(n);
               },
               [] {
                 Bytes b = base_bytes(22).u32(0).u32(7).raw({'{', '\\', 'r', 't', 'f', '1', '}'});
                 b.u32(8).raw({'b', 'l', 'u', 'e', '.', 'd', 'i', 'm'});
                 return b.u32(3).u32(40).u32(0);
               }});
  return f;
}

// Checks the writer against bytes put together by hand, then the reader by writing its result
// again. A field the reader drops would change the second set of bytes.
TEST(ObjectRecords, EveryTypeCodeMatchesItsGoldenRecordAndReadsBackEqual) {
  // Comes first because the constructors run by the fixtures take their defaults from the profile;
  // real settings would change the golden records.
  ScopedObjectProfile profile;
  const auto all = fixtures();
  ASSERT_EQ(all.size(), 13u) << "one fixture per type code";
  for (const Fixture& fx : all) {
    SCOPED_TRACE(fx.type);
    ObjectPtr o = fx.make();
    ASSERT_EQ(o->type(), fx.type);
    const std::vector<uint8_t> bytes = written(*o);
    EXPECT_EQ(bytes, fx.bytes().b);
    // Read it back through the factory: same class, same bytes again.
    auto ar = reader_of(bytes, 20);
    ObjectPtr back = read_object_element(ar);
    // Nothing may be left over: a reader that stops early would make the next record in a file
    // start at the wrong byte.
    EXPECT_EQ(ar.remaining(), 0u);
    ASSERT_EQ(back->type(), fx.type);
    // typeid looks at the object behind the pointer, so this checks the actual class and not just
    // the code it reports.
    EXPECT_EQ(typeid(*back), typeid(*o));
    EXPECT_EQ(written(*back), bytes);
    // A clone stores the same record.
    EXPECT_EQ(written(*back->clone()), bytes);
  }
}

TEST(ObjectRecords, TheClassNotTheRepeatedCodeSaysWhatAnObjectIs) {
  // A damaged record repeats another type code (or none) after the one that
  // chose its class: the object stays what its class is, and writes its own
  // code back.
  ScopedObjectProfile profile;
  for (const Fixture& fx : fixtures()) {
    SCOPED_TRACE(fx.type);
    const std::vector<uint8_t> good = fx.bytes().b;
    // The claims are real codes of other classes, 0 and 0xFF. When a claim happens to be the
    // fixture's own code, the record is simply undamaged. The enumerators are converted to
    // unsigned so that the list has one element type.
    for (unsigned claim : {unsigned{OBJ_IMAGE}, unsigned{OBJ_SOUND}, unsigned{OBJ_GROUP}, unsigned{OBJ_BUTTON}, 0u, 0xFFu}) {
      std::vector<uint8_t> bad = good;
      ASSERT_EQ(bad[1], fx.type) << "the record's own copy of the code";
      // Byte 0, which picks the class, stays as it was; the second copy is the one changed.
      bad[1] = static_cast<uint8_t>(claim);
      auto ar = reader_of(bad, 20);
      ObjectPtr back = read_object_element(ar);
      EXPECT_EQ(back->type(), fx.type);
      // Compared with the good record, not with the damaged one: saving the object again repairs
      // the code.
      EXPECT_EQ(written(*back), good);
    }
  }
}

TEST(ObjectRecords, FieldsReadBackEqual) {
  ScopedObjectProfile profile;
  auto all = fixtures();
  // Sends a fixture through bytes and back. The object returned owns its data, so it outlives the
  // archive and the byte vector made here.
  auto load = [](const Fixture& fx) {
    ObjectPtr o = fx.make();
    const auto bytes = written(*o);
    auto ar = reader_of(bytes, 20);
    return read_object_element(ar);
  };
  // Index 6 is type 16, the button. The ObjectPtr has to stay in scope, since the pointer cast
  // from it below does not own the object.
  ObjectPtr keep = load(all[6]);
  auto* b = dynamic_cast<button_object*>(keep.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->caption, "Go");
  EXPECT_EQ(b->image_names[3], "x.tga");
  EXPECT_EQ(b->shadow_color, 7u);
  EXPECT_EQ(b->style, 11);
  EXPECT_EQ(b->click.key_code, 65);
  EXPECT_EQ(b->click.trigger, 2);
  EXPECT_EQ(b->down_dy, -1);
  EXPECT_EQ(b->font, fixture_font());
  ASSERT_EQ(b->click.actions.size(), 2u);
  EXPECT_EQ(b->click.actions.front()->target, "_blank");
  EXPECT_EQ(b->click.actions.back()->variable, "edit0");
  ObjectPtr n = load(all[5]);
  auto* note = dynamic_cast<note_object*>(n.get());
  EXPECT_EQ(note->tip_x, -7);
  EXPECT_EQ(note->tip_y, 99);
  EXPECT_EQ(note->shape, 1);
  EXPECT_EQ(note->alignment, 1);
  // Index 12 is type 22, the last fixture, and index 11 below is type 21, the group.
  ObjectPtr c = load(all[12]);
  auto* cn = dynamic_cast<colorful_note_object*>(c.get());
  EXPECT_EQ(cn->style_name, "blue.dim");
  EXPECT_EQ(cn->rich_text.size(), 7u);
  EXPECT_EQ(cn->arrow_side, 3);
  EXPECT_EQ(cn->arrow_position, 40);
  EXPECT_EQ(cn->arrow_variant, 0);
  ObjectPtr g = load(all[11]);
  auto* group = dynamic_cast<group_object*>(g.get());
  ASSERT_EQ(group->children.size(), 2u);
  // Children come back in the order they were added, so the control bar is still last.
  EXPECT_EQ(group->children.back()->type(), OBJ_CONTROL_BAR);
}

TEST(ObjectRecords, OlderVersions) {
  ScopedObjectProfile profile;
  // Text of version 6: no alignment byte, and the box becomes transparent.
  {
    Bytes b = base_bytes(13).str("old");
    font_bytes(b);
    auto ar = reader_of(b.b, 6);
    ObjectPtr o = read_object_element(ar);
    auto* t = dynamic_cast<text_object*>(o.get());
    EXPECT_EQ(ar.remaining(), 0u);
    EXPECT_EQ(t->alignment, 0);
    // The bytes held 0x11223344 and 0x55667788, so these two colours come from the version rule
    // and not from the record. The text colour below is kept as stored.
    EXPECT_EQ(t->fill_color, 0xFFFFFF00u);
    EXPECT_EQ(t->line_color, 0u);
    EXPECT_EQ(t->text_color, 0x99AABBCCu);
  }
  // Version 7: still no alignment, colours kept. Notes and text fields too.
  for (unsigned type : {13u, 15u, 20u}) {
    Bytes b = base_bytes(static_cast<uint8_t>(type));
    // Gives the record the fields its class has before the text, here shape and tip. A text field
    // has its flags and variable name after the font instead.
    if (type == 15) b.u32(0).i32(1).i32(2);
    b.str("t");
    font_bytes(b);
    if (type == 20) b.u32(0).u32(1).u32(0).u32(0).u32(0).str("v");
    b.u8(0xEE);  // the next record's first byte, not an alignment
    auto ar = reader_of(b.b, 7);
    ObjectPtr o = read_object_element(ar);
    // Exactly the 0xEE has to remain. Reading an alignment would swallow it and leave 0.
    EXPECT_EQ(ar.remaining(), 1u) << type;
    EXPECT_EQ(o->fill_color, 0x11223344u) << type;
  }
  // Button of version 1: no shadow colour; of version 6: no key and trigger,
  // and actions without a variable; version 19: no target.
  struct Case { uint32_t version; bool shadow, key, variable, target; };
  // The versions sit on both sides of the changes. Shadow is missing in 1 and present in 6, the
  // key, trigger and variable arrive between 6 and 7, and the target arrives between 19 and 20.
  for (Case k : {Case{1, false, false, false, false}, Case{6, true, false, false, false},
                 Case{7, true, true, true, false}, Case{19, true, true, true, false}, Case{20, true, true, true, true}}) {
    // Version 1 is the one case here below 5, so it is also the one whose base fields lack the
    // scene.
    Bytes b = base_bytes(16, k.version >= 5).str("c").str("").str("").str("").str("");
    b.u32(1).u32(2).u32(3).u32(4).u32(5).u32(6);
    if (k.shadow) b.u32(0x77);
    b.u8(1);
    if (k.key) b.u16(13).u16(0);
    b.i32(4).i32(5);
    font_bytes(b).u32(1).u8(ACTION_GET_URL).u32(0).str("u");
    if (k.variable) b.str("var");
    if (k.target) b.str("_top");
    auto ar = reader_of(b.b, k.version);
    ObjectPtr o = read_object_element(ar);
    auto* btn = dynamic_cast<button_object*>(o.get());
    SCOPED_TRACE(k.version);
    EXPECT_EQ(ar.remaining(), 0u);
    // A record without a shadow colour gives NO_COLOR, which keeps it apart from a stored colour.
    EXPECT_EQ(btn->shadow_color, k.shadow ? 0x77u : NO_COLOR);
    EXPECT_EQ(btn->style, 1);
    EXPECT_EQ(btn->click.key_code, k.key ? 13 : 0);
    // The record stores trigger 0, while an absent trigger leaves the constructor's 1, so the two
    // cases cannot be confused.
    EXPECT_EQ(btn->click.trigger, k.key ? 0 : 1);
    EXPECT_EQ(btn->down_dx, 4);
    ASSERT_EQ(btn->click.actions.size(), 1u);
    EXPECT_EQ(btn->click.actions.front()->variable, k.variable ? "var" : "");
    EXPECT_EQ(btn->click.actions.front()->target, k.target ? "_top" : "");
    if (k.version == 1) {
      // Colours of version 1 are converted on reading. The fill is checked against the same
      // conversion function, so this shows that it is applied, not what it computes.
      EXPECT_EQ(btn->fill_color, colour_from_version1(0x11223344));
    }
  }
}

TEST(EventRecords, VersionsRoundingAndClones) {
  event_object e;
  e.kind = EVENT_FRAME_LABEL;
  // The time is stored more coarsely than it is held: 1234 is written as 1200, and 1200 is what
  // comes back.
  e.time_ms = 1234;
  e.name = "Label0";
  e.actions.push_back(action(ACTION_GOTO_FRAME, 25, "", "", ""));
  e.actions.push_back(action(ACTION_GET_URL, 0, "http://a", "", "_self"));
  auto w = platform::Archive::writer();
  e.serialize(w);
  Bytes want;
  // A frame label stores its kind, time, name and action count but no key or trigger, so reading
  // it leaves those at 0 and 1.
  want.u8(2).u32(1200).str("Label0").u32(2);
  want.u8(3).u32(25).str("").str("").str("");
  want.u8(2).u32(0).str("http://a").str("").str("_self");
  EXPECT_EQ(w.written(), want.b);
  {
    auto ar = reader_of(want.b, 20);
    event_object back;
    back.serialize(ar);
    EXPECT_EQ(back.time_ms, 1200u);
    EXPECT_EQ(back.name, "Label0");
    EXPECT_EQ(back.key_code, 0);
    EXPECT_EQ(back.trigger, 1);
    ASSERT_EQ(back.actions.size(), 2u);
    // Compares the actions themselves; the pointers differ by nature.
    EXPECT_EQ(*back.actions.back(), *e.actions.back());
  }
  {  // version 8: no name; version 19: no targets
    Bytes v8;
    // The action ends after its value and an empty variable, as version 8 has variables but no
    // targets yet. The event has no name between its time and its action count.
    v8.u8(1).u32(500).u32(1).u8(ACTION_GET_URL).u32(0).str("u").str("");
    auto ar = reader_of(v8.b, 8);
    event_object back;
    back.serialize(ar);
    EXPECT_EQ(back.name, "");
    EXPECT_EQ(back.actions.front()->target, "");
    EXPECT_EQ(ar.remaining(), 0u);
  }
  // A clone is independent of its source.
  auto copy = e.clone();
  ASSERT_EQ(copy->actions.size(), 2u);
  // The clone has to own separate actions. If it shared them, destroying it would leave the source
  // with dangling pointers, which the read after the reset would touch.
  EXPECT_NE(copy->actions.front().get(), e.actions.front().get());
  copy.reset();
  EXPECT_EQ(e.actions.front()->number, 25);
  // A record that ends inside the actions keeps those read.
  Bytes cut = want;
  // The last three bytes belong to the string "_self" of the second action. Reading therefore
  // throws in that action, after the first one is complete and in the list.
  cut.b.resize(cut.b.size() - 3);
  auto ar = reader_of(cut.b, 20);
  event_object partial;
  EXPECT_THROW(partial.serialize(ar), platform::ArchiveException);
  EXPECT_EQ(partial.actions.size(), 1u);
}

TEST(FontRecord, SixtyBytesAndAFaceWithoutTerminator) {
  Bytes b;
  font_bytes(b);
  // The numbers take 20 bytes and the small fields 8, so the face starts at byte 28 and ends at
  // 59.
  ASSERT_EQ(b.b.size(), 60u);
  auto w = platform::Archive::writer();
  fixture_font().write(w);
  EXPECT_EQ(w.written(), b.b);
  // 32 face bytes without a NUL: the name stops at 31 bytes.
  for (int i = 28; i < 60; ++i) b.b[i] = 'Z';
  auto ar = reader_of(b.b, 20);
  LogFont f;
  f.read(ar);
  // One of the 32 places is kept for the terminator, so a full face loses its last character
  // instead of running on into other memory.
  EXPECT_EQ(f.face(), std::string(31, 'Z'));
}

TEST(FontDefaults, TwelvePointArialUnlessHeightOrWidthStored) {
  ScopedObjectProfile profile;
  write_profile_text("text", "_fName", "Courier New");  // ignored without a height
  LogFont f = load_font_defaults("text");
  // Twelve points at 96 pixels per inch are 12 * 96 / 72 = 16 pixels. The minus sign is the
  // Windows way to give the height of the characters without the internal leading.
  EXPECT_EQ(f.height, -16);
  EXPECT_EQ(f.face(), "Arial");
  EXPECT_EQ(f.char_set, DEFAULT_CHARSET);
  // This font has a height, so after saving it the stored face and the other fields count and come
  // back whole.
  LogFont g = fixture_font();
  g.set_face("Courier New");
  save_font_defaults(g, "dim");
  EXPECT_EQ(load_font_defaults("dim"), g);
  // A name of 32 characters has no room for a terminator in a 32 byte face, so the default face is
  // used. The weight shows that the rest of the stored font is kept.
  write_profile_text("dim", "_fName", std::string(32, 'x'));
  EXPECT_EQ(load_font_defaults("dim").face(), "Arial");
  EXPECT_EQ(load_font_defaults("dim").weight, 700);
}

// The default face goes through the translation table, so a language file
// may choose another.
TEST(FontDefaults, TheDefaultFaceIsTheLanguageFilesChoice) {
  ScopedObjectProfile profile;
  testsupport::TempDir dir;
  // The length has to be given, or the string would end at the first zero. "Arial" and its zero
  // take 6 bytes, "Liberation Sans" and its zero 16, together 22.
  const std::string pair("Arial\0Liberation Sans\0", 22);
  testsupport::write_file(dir.path() / "language.res", std::vector<uint8_t>(pair.begin(), pair.end()));
  ASSERT_TRUE(LoadTranslationTable(dir.path() / "language.res"));
  EXPECT_EQ(load_font_defaults("text").face(), "Liberation Sans");
  // The table is shared by the whole program, so it must be closed here or later tests would get
  // the other face. The check below shows that the choice is not remembered.
  CloseTranslationTable();
  EXPECT_EQ(load_font_defaults("text").face(), "Arial");
}

TEST(ObjectDefaults, ConstructorsReadTheirPrefixes) {
  ScopedObjectProfile profile;
  // The keys and prefixes below are spelled as the constructors look them up. A setting stored
  // under another spelling would not be found, so the odd ones must stay as they are.
  write_profile_word("button", "_fcolor", 0x01020304);     // the over fill
  write_profile_word("button", "_fillcolor", 0x05060708);  // the base fill
  write_profile_int("button", "_type", 10);
  write_profile_text("button", "_name2", "down.tga");
  // Any nonzero number counts as on: the 5 stored here is read as 1.
  write_profile_int("edit", "_wordwarp", 5);
  write_profile_int("edit", "_border", 0);
  // The key is the bare prefix with nothing after it, and it holds the alignment.
  write_profile_int("text", "", 2);
  write_profile_int("dim", "_type", 1);
  write_profile_word("ellips", "_lcolor", 0xABCDEF01);
  button_object b(0, 0);
  EXPECT_EQ(b.over_fill_color, 0x01020304u);
  EXPECT_EQ(b.fill_color, 0x05060708u);
  EXPECT_EQ(b.style, 10);
  EXPECT_EQ(b.image_names[2], "down.tga");
  // Nothing was stored for this colour, so it shows the built-in default beside values that come
  // from the profile.
  EXPECT_EQ(b.down_fill_color, 0x0EBEFFFFu);
  EXPECT_EQ(b.click.trigger, 1);
  text_field_object t(0, 0);
  EXPECT_EQ(t.word_wrap, 1);
  EXPECT_EQ(t.border, 0);
  EXPECT_EQ(t.text, "Text field");
  EXPECT_EQ(t.text_color, 0xFFu);
  text_object tx(0, 0);
  EXPECT_EQ(tx.alignment, 2);
  note_object n(0, 0);
  EXPECT_EQ(n.shape, 1);
  EXPECT_EQ(n.text_color, 255u);
  ellipse_object e(0, 0);
  EXPECT_EQ(e.line_color, 0xABCDEF01u);
  sound_object s(0, 0);
  // A new sound sits at -9999, and its outline has to agree with its coordinates from the start.
  EXPECT_EQ(s.x1, -9999);
  EXPECT_EQ(s.outline.left, -9999);
  colorful_note_object c(0, 0);
  EXPECT_EQ(c.arrow_variant, 1);
  EXPECT_EQ(c.last_drag_x, -99);
}

TEST(TextFieldNames, CounterSharedWithGroups) {
  ScopedObjectProfile profile;
  // The counter belongs to the whole program and earlier tests have moved it, so the test starts
  // from its present value instead of from 0.
  const int n = g_group_and_field_counter.load();
  text_field_object a(0, 0);
  group_object g(0, 0);
  text_field_object b(0, 0);
  EXPECT_EQ(a.variable_name, "edit" + std::to_string(n));
  // The group made in between used up n + 1, so the second field gets n + 2.
  EXPECT_EQ(b.variable_name, "edit" + std::to_string(n + 2));
  ObjectPtr c = a.clone();
  // A clone keeps the name of its source instead of drawing a new number.
  EXPECT_EQ(dynamic_cast<text_field_object*>(c.get())->variable_name, a.variable_name);
}

TEST(SoundObjects, GeneratedSoundsAreNotStoredAndClonesAreUserSounds) {
  ScopedObjectProfile profile;
  object_store store;
  auto* click = new sound_object(100, 100);
  click->generated = 1;
  click->wav_name = "defclick.wav";
  // The store owns the sound from here on; the plain pointer stays usable as long as the store
  // keeps the object.
  store.add_object(ObjectPtr(click));
  auto* r = new rect_object(0, 1000);
  store.add_object(ObjectPtr(r));
  auto w = platform::Archive::writer();
  store.serialize(w);
  Bytes want;
  // The count is 1 although the store holds two objects: the generated sound is left out of the
  // count as well as of the list. A count of 2 would make a reader look for an object that is not
  // there.
  want.u32(1).u8(10);
  auto rw = platform::Archive::writer();
  r->serialize(rw);
  // r->serialize writes the record without the leading class byte, which is why the 10 is added by
  // hand above. The closing zero is the number of images.
  want.raw(rw.written()).u32(0);
  EXPECT_EQ(w.written(), want.b);
  ObjectPtr copy = click->clone();
  EXPECT_EQ(dynamic_cast<sound_object*>(copy.get())->generated, 0);
  EXPECT_TRUE(is_plain_file_name("a.wav"));
  // A plain name may not be empty, refer to a folder, or contain a slash, a backslash or a drive
  // colon. Both kinds of separator count on any platform.
  for (const char* bad : {"", ".", "..", "../x.wav", "a\\b.wav", "C:x.wav", "/tmp/x.wav"})
    EXPECT_FALSE(is_plain_file_name(bad)) << bad;
}

TEST(ObjectStore, LayerOrderIsKeptThroughSaveAndLoad) {
  ScopedObjectProfile profile;
  object_store store;
  rect_object* rs[3];
  for (int i = 0; i < 3; ++i) {
    rs[i] = new rect_object(0, 100);
    // The coordinate serves as a label, 1 to 3 in the order of adding.
    rs[i]->x1 = i + 1;
    store.add_object(ObjectPtr(rs[i]));
  }
  // New objects go to the front of the list, so the last one added is first.
  ASSERT_EQ(store.objects().front().get(), rs[2]);
  auto w = platform::Archive::writer();
  store.serialize(w);
  object_store back;
  auto ar = reader_of(w.written(), 20);
  back.serialize(ar);
  std::vector<int> order;
  for (auto& o : back.objects()) order.push_back(o->x1);
  // Loading has to keep the stored order. A reader that put each object at the front as add_object
  // does would give 1, 2, 3.
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  // remove_object hands the object back and leaves the rest.
  rect_object outsider(0, 0);
  // The object is looked up by its address. One that the store does not hold gives null and stays
  // with its owner, here the stack.
  EXPECT_EQ(store.remove_object(&outsider), nullptr);
  EXPECT_EQ(store.objects().size(), 3u);
  // Ownership moves to the caller: the rectangle now lives as long as taken does, and the store no
  // longer refers to it.
  ObjectPtr taken = store.remove_object(rs[1]);
  EXPECT_EQ(taken.get(), rs[1]);
  EXPECT_EQ(store.objects().size(), 2u);
  // A null pointer is ignored, so the list holds no empty places.
  store.add_object(nullptr);
  EXPECT_EQ(store.objects().size(), 2u);
}

// Fills an entry in memory without touching a file, so the tests can use short made-up bytes that
// are not pictures.
std::unique_ptr<image_cache_entry> entry_with(const std::string& path, std::vector<uint8_t> data,
                                              std::vector<uint8_t> gif = {}) {
  auto e = std::make_unique<image_cache_entry>();
  e->path = path;
  e->image_data = std::move(data);
  e->gif_file = std::move(gif);
  return e;
}

TEST(ImageEntries, RecordKeepsTheBytesAsStoredAndVersion16HasNoGif) {
  auto e = entry_with("C:\\a\\pic.png", {1, 2, 3, 4, 5}, {'G', 'I', 'F', '8', '9', 'a', 0, 1});
  auto w = platform::Archive::writer();
  e->serialize(w);
  Bytes want;
  // The path is followed by the image bytes and then the GIF bytes, both after a 32-bit length.
  // The data is stored as it is, without being checked or encoded again.
  want.str("C:\\a\\pic.png").u32(5).raw({1, 2, 3, 4, 5}).u32(8).raw({'G', 'I', 'F', '8', '9', 'a', 0, 1});
  EXPECT_EQ(w.written(), want.b);
  image_cache_entry back;
  auto ar = reader_of(want.b, 20);
  back.serialize(ar);
  EXPECT_EQ(back.image_data, e->image_data);
  EXPECT_EQ(back.gif_file, e->gif_file);
  Bytes v16;
  // Version 16 ends after the image bytes. The extra 0xEE stands for whatever follows and must not
  // be taken as the start of a GIF length.
  v16.str("x.bmp").u32(2).raw({9, 9}).u8(0xEE);
  image_cache_entry old;
  auto ar16 = reader_of(v16.b, 16);
  old.serialize(ar16);
  EXPECT_EQ(old.image_data, (std::vector<uint8_t>{9, 9}));
  EXPECT_TRUE(old.gif_file.empty());
  EXPECT_EQ(ar16.remaining(), 1u) << "the next byte is not a GIF length";
  auto c = e->clone();
  EXPECT_EQ(c->image_data, e->image_data);
  EXPECT_EQ(c->path, e->path);
}

TEST(ObjectStore, UnusedImagesAreDroppedAndUsersRelinked) {
  ScopedObjectProfile profile;
  object_store store;
  store.images().push_back(entry_with("C:\\A\\Pic.png", {1}));
  store.images().push_back(entry_with("unused.bmp", {2}));
  store.images().push_back(entry_with("stock.tga", {3}));
  store.images().push_back(entry_with("inner.jpg", {4}));
  // Same path in another case finds the same entry without reading a file.
  EXPECT_EQ(store.find_image("c:\\a\\pic.PNG", true), store.images().front().get());
  auto* img = new image_object(0, 100);
  img->path = "c:\\a\\pic.PNG";
  store.add_object(ObjectPtr(img));
  // This group is not given to the store. A clone of it goes into the nested group, so the test
  // still owns the original and deletes it further down.
  auto* g = new group_object(0, 100);
  auto* inner = new image_object(0, 100);
  inner->path = "INNER.JPG";
  g->add_child(ObjectPtr(inner));
  auto* nested = new group_object(0, 100);
  nested->add_child(g->clone());
  store.add_object(ObjectPtr(nested));
  auto* b = new button_object(0, 100);
  b->style = BUTTON_IMAGES;
  b->image_names = {"stock.tga", "", "", ""};
  store.add_object(ObjectPtr(b));
  // Deleting the original before relinking makes sure that the links are set in the clone inside
  // the nested group.
  delete g;
  store.relink();
  // The object's path and the entry's differ in case, yet they are matched, and the object points
  // to the store's entry instead of having a copy.
  EXPECT_EQ(img->entry, store.images().front().get());
  EXPECT_NE(b->state_images[0], nullptr);
  // An empty image name leaves a null pointer, so users of state_images have to test for it.
  EXPECT_EQ(b->state_images[1], nullptr);
  auto w = platform::Archive::writer();
  store.serialize(w);  // drops the unused entry first
  std::vector<std::string> paths;
  for (auto& e : store.images()) paths.push_back(e->path);
  // The remaining entries keep their order and their own spelling. inner.jpg survives although its
  // one user is two groups deep, so the search for users has to go down into groups.
  EXPECT_EQ(paths, (std::vector<std::string>{"C:\\A\\Pic.png", "stock.tga", "inner.jpg"}));
  // Reading the section back relinks every user, inside groups too.
  object_store back;
  auto ar = reader_of(w.written(), 20);
  back.serialize(ar);
  ASSERT_EQ(back.images().size(), 3u);
  // New objects went to the front, so the order is button, nested group, image, and the group is
  // the second.
  auto* back_nested = dynamic_cast<group_object*>(std::next(back.objects().begin())->get());
  auto* back_group = dynamic_cast<group_object*>(back_nested->children.front().get());
  auto* back_inner = dynamic_cast<image_object*>(back_group->children.front().get());
  EXPECT_EQ(back_inner->entry, back.images().back().get());
  // An image nobody uses is not written.
  object_store lonely;
  lonely.images().push_back(entry_with("x.png", {1}));
  auto lw = platform::Archive::writer();
  lonely.serialize(lw);
  // An empty section is two zero counts, one for objects and one for images.
  EXPECT_EQ(lw.written(), (Bytes{}.u32(0).u32(0).b));
  EXPECT_TRUE(lonely.images().empty());
}

TEST(ObjectStore, CopyPointsIntoItsOwnImages) {
  ScopedObjectProfile profile;
  // Held by pointer so that the source can be destroyed before the copy is looked at for the last
  // time.
  auto source = std::make_unique<object_store>();
  source->images().push_back(entry_with("n.tga", {1}));
  auto* b = new button_object(0, 100);
  b->style = BUTTON_IMAGES;
  b->image_names = {"n.tga", "", "", ""};
  source->add_object(ObjectPtr(b));
  source->add_object(ObjectPtr(new control_bar_object(0, 100)));
  source->relink();
  ASSERT_EQ(b->state_images[0], source->images().front().get());
  object_store copy;
  copy.copy_from(*source);
  ASSERT_EQ(copy.objects().size(), 2u);
  // The bar was added last and stands in front in the source; the copy has the same order.
  EXPECT_EQ(copy.objects().front()->type(), OBJ_CONTROL_BAR);
  auto* cb = dynamic_cast<button_object*>(copy.objects().back().get());
  ASSERT_NE(cb, nullptr);
  // The link has to lead to the copy's own entry. A plain copy of the pointer would still point
  // into the source and dangle once that is gone.
  EXPECT_EQ(cb->state_images[0], copy.images().front().get());
  EXPECT_NE(cb->state_images[0], b->state_images[0]);
  source.reset();  // the copy stands alone
  // Reads through the link after the source has been destroyed, which works because the copy has
  // its own image bytes.
  EXPECT_EQ(cb->state_images[0]->image_data, (std::vector<uint8_t>{1}));
}

TEST(ObjectStore, SavedFilesAreDeletedOnlyAfterASuccessfulSave) {
  testsupport::TempDir dir;
  const auto old_file = dir / "a.wav", discard = dir / "av.wav";
  testsupport::write_file(old_file, {1});
  testsupport::write_file(discard, {2});
  object_store store;
  // There are two lists: files that may go once a save has succeeded, and files that may go when
  // the changes are thrown away.
  store.files_to_delete_on_save().push_back(old_file.string());
  store.files_to_delete_on_discard().push_back(discard.string());
  store.files_to_delete_on_discard().push_back((dir / "gone.wav").string());  // skipped quietly
  auto w = platform::Archive::writer();
  store.serialize(w);
  EXPECT_TRUE(std::filesystem::exists(old_file)) << "serialising alone deletes nothing";
  object_store other;
  // The second store plays the discarded case on a copy of the list, so the first store keeps its
  // own for the check after the commit.
  other.files_to_delete_on_discard() = store.files_to_delete_on_discard();
  other.delete_discard_files();
  EXPECT_FALSE(std::filesystem::exists(discard));
  EXPECT_TRUE(other.files_to_delete_on_discard().empty());
  // Has to be called after the file is safely written, since the old files cannot be brought back.
  // It empties the discard list as well: after a save those files belong to the document.
  store.commit_saved_files();
  EXPECT_FALSE(std::filesystem::exists(old_file));
  EXPECT_TRUE(store.files_to_delete_on_save().empty());
  EXPECT_TRUE(store.files_to_delete_on_discard().empty());
}

TEST(GroupObject, BoundsOffsetChildrenAndFirstUsers) {
  ScopedObjectProfile profile;
  group_object empty(0, 0);
  EXPECT_EQ(empty.get_bound_rect(5, 7, 100), (platform::Rect{0, 0, 0, 0}));
  // With no children the returned rectangle is 0 0 0 0. The group draws it in by 2 and takes off
  // the offset of 5 and 7, which gives -3 -5 -7 -9, so its right edge lies left of its left edge.
  EXPECT_EQ((platform::Rect{empty.x1, empty.y1, empty.x2, empty.y2}), (platform::Rect{2 - 5, 2 - 7, -5 - 2, -7 - 2}));
  group_object g(0, 0);
  auto* a = new rect_object(0, 0);
  a->x1 = 10; a->y1 = 10; a->x2 = 50; a->y2 = 30;
  auto* b = new rect_object(0, 0);
  b->x1 = 40; b->y1 = 20; b->x2 = 90; b->y2 = 80;
  g.add_child(ObjectPtr(a));
  g.add_child(ObjectPtr(b));
  // The children together cover 10 10 90 80, and a margin of 10 on each side gives 0 0 100 90. The
  // call also updates the group's own rectangle, which is drawn in by 2 from that, so the order of
  // these two checks matters.
  EXPECT_EQ(g.get_bound_rect(0, 0, 100), (platform::Rect{0, 0, 100, 90}));
  EXPECT_EQ((platform::Rect{g.x1, g.y1, g.x2, g.y2}), (platform::Rect{2, 2, 98, 88}));  // children grown by 8
  // The group's left edge is 10 - 5 + 2 = 7 and its right edge 90 + 5 - 2 = 93. The offset of 10
  // in the call is taken off again and leaves no trace.
  g.get_bound_rect(10, 10, 200);  // the rectangle stays in page pixels at other zooms
  // the 10-pixel view margin is 5 page pixels here
  EXPECT_EQ((platform::Rect{g.x1, g.y1, g.x2, g.y2}), (platform::Rect{7, 7, 93, 83}));
  // Moving the group moves its children: 10 + 5 = 15, 10 - 3 = 7 and 80 - 3 = 77.
  g.offset(5, -3);
  EXPECT_EQ(a->x1, 15);
  EXPECT_EQ(a->y1, 7);
  EXPECT_EQ(b->y2, 77);
  auto pos = g.first_child();
  // next_child returns the child at pos and moves pos on. Past the last child it throws instead of
  // returning null, so a loop has to check for the end itself.
  EXPECT_EQ(g.next_child(pos), a);
  EXPECT_EQ(g.next_child(pos), b);
  EXPECT_THROW(g.next_child(pos), std::invalid_argument);
  // Two image children of one file: the earlier start defines it.
  group_object pics(0, 0);
  // The later image is added first, so it is the first to claim the file. The earlier one must
  // then take over the claim and clear the other's mark, or both would define the picture.
  auto* late = new image_object(2000, 3000);
  late->path = "p.png";
  auto* early = new image_object(1000, 3000);
  early->path = "p.png";
  pics.add_child(ObjectPtr(late));
  pics.add_child(ObjectPtr(early));
  std::map<std::string, image_object*> users;
  pics.collect_image_paths(0, users);
  EXPECT_EQ(late->first_user, 0);
  EXPECT_EQ(early->first_user, 1);
  EXPECT_EQ(users["p.png"], early);
}

}  // namespace

namespace {

TEST(ImageFiles, FindImageLoadsByExtensionWhateverItsCase) {
  ORV_REQUIRE_TOOL("convert");
  testsupport::TempDir dir;
  ASSERT_EQ(testsupport::run("convert -size 7x5 xc:'#336699' '" + (dir / "Pic.PNG").string() + "'"), 0);
  ASSERT_EQ(testsupport::run("convert -size 4x3 xc:red '" + (dir / "a.gif").string() + "'"), 0);
  // A real picture, so that it is refused for its extension and not for its contents.
  ASSERT_EQ(testsupport::run("convert -size 4x3 xc:red '" + (dir / "b.tif").string() + "'"), 0);
  ASSERT_EQ(testsupport::run("convert -size 6x2 xc:blue '" + (dir / "c.Jpeg").string() + "'"), 0);
  object_store store;
  image_cache_entry* png = store.find_image((dir / "Pic.PNG").string(), true);
  ASSERT_NE(png, nullptr);
  // The size is checked before the cast, as reading the header from a shorter vector would run
  // past its end.
  ASSERT_GE(png->image_data.size(), sizeof(EncodedFrame));
  const auto* header = reinterpret_cast<const EncodedFrame*>(png->image_data.data());
  EXPECT_EQ(header->width, 7);
  EXPECT_EQ(header->height, 5);
  // A PNG is not kept as its file: it is decoded and stored as an encoded frame with a header in
  // front.
  EXPECT_EQ(header->method, kMethodZlib9);
  // The same path in another case is the same entry; nothing is read again.
  std::string other_case = (dir / "pic.png").string();
  EXPECT_EQ(store.find_image(other_case, true), png);
  EXPECT_EQ(store.images().size(), 1u);
  image_cache_entry* jpeg = store.find_image((dir / "c.Jpeg").string(), true);
  ASSERT_NE(jpeg, nullptr);
  EXPECT_EQ(reinterpret_cast<const EncodedFrame*>(jpeg->image_data.data())->width, 6);
  // A GIF is kept as its file.
  image_cache_entry* gif = store.find_image((dir / "a.gif").string(), true);
  ASSERT_NE(gif, nullptr);
  // An entry for a GIF has its bytes in gif_file and nothing in image_data, so code that reads the
  // frame header must check for that first.
  EXPECT_TRUE(gif->image_data.empty());
  EXPECT_EQ(gif->gif_file, testsupport::read_file(dir / "a.gif"));
  // Unknown extensions and missing files load nothing and keep nothing.
  EXPECT_EQ(store.find_image((dir / "b.tif").string(), true), nullptr);
  EXPECT_EQ(store.find_image((dir / "missing.png").string(), true), nullptr);
  // The PNG, the JPEG and the GIF. The two failed lookups left no empty entries behind.
  EXPECT_EQ(store.images().size(), 3u);
  // Without keep the caller owns the new entry.
  std::unique_ptr<image_cache_entry> owned;
  // A new store is needed because the first one already has this path and would return its own
  // entry.
  object_store other;
  image_cache_entry* preview = other.find_image((dir / "Pic.PNG").string(), false, &owned);
  // The returned pointer is the same object that owned holds, so it is valid only as long as owned
  // keeps it.
  EXPECT_EQ(preview, owned.get());
  EXPECT_TRUE(other.images().empty());
}

}  // namespace
