// The note's and the text field's property dialogs as the objects use them:
// what the dialog is preset with, what OK takes over (and Cancel does not),
// the defaults the next new object gets, and a field's new variable name
// carried into the buttons and events of the movie in the active view.
#include <gtest/gtest.h>

#include "items/button_object.h"
#include "items/group_object.h"
#include "items/property_dialogs.h"
#include "items/text_objects.h"
#include "items_test_support.h"

namespace {

// Answers the two dialogs with scripted values, keeping what it was shown.
class ScriptedDialogs : public PropertyDialogs {
 public:
  // The struct carries values both ways: the presets are copied out first, then the scripted
  // answer replaces all of it. With an answer other than IDOK it stays as the object filled it.
  int RunNoteDlg(NoteDlgData& data, platform::WindowHandle) override {
    note_shown = data;
    if (answer == platform::IDOK) data = note_answer;
    return answer;
  }
  int RunTextFieldDlg(TextFieldDlgData& data, platform::WindowHandle) override {
    field_shown = data;
    if (answer == platform::IDOK) data = field_answer;
    return answer;
  }
  int answer = platform::IDOK;
  NoteDlgData note_shown, note_answer;
  TextFieldDlgData field_shown, field_answer;
};

// Installs the dialogs for one scope and puts the previous ones back at its end. Declare the
// dialogs before the scope: locals die in reverse order, so the installed pointer then never
// outlives its object.
class DialogScope {
 public:
  explicit DialogScope(PropertyDialogs* d) : previous_(set_property_dialogs(d)) {}
  ~DialogScope() { set_property_dialogs(previous_); }

 private:
  PropertyDialogs* previous_;
};

LogFont Font(const char* face, int height, int weight) {
  LogFont f;
  f.set_face(face);
  f.height = height;
  f.weight = weight;
  f.char_set = DEFAULT_CHARSET;
  return f;
}

TEST(NoteFieldEdit, NoteDialogTakesOverOnOkAndKeepsTheStyleForTheNextNote) {
  ScopedObjectProfile profile;
  note_object note(0, 1000);
  note.text = "keep";
  // The lowest byte is the alpha: 0x11223380 is the colour 0x112233 at alpha 0x80. The dialog gets
  // the three colour bytes alone, and OK stores its answer with alpha 0xFF, so the old 0x80 is
  // lost.
  note.text_color = 0x11223380;
  note.fill_color = 0x0000FFFF;
  note.line_width = 3;
  EXPECT_FALSE(note.edit_properties(0)) << "no dialogs installed";

  ScriptedDialogs dialogs;
  DialogScope scope(&dialogs);
  dialogs.answer = platform::IDCANCEL;
  dialogs.note_answer.text = "changed";
  EXPECT_FALSE(note.edit_properties(0));
  EXPECT_EQ(note.text, "keep");
  EXPECT_EQ(dialogs.note_shown.text_colour, 0x112233u) << "the colour without its alpha";
  EXPECT_EQ(dialogs.note_shown.text, "keep");
  EXPECT_FALSE(profile.profile().contains("config", "dim_type")) << "Cancel stores no defaults";

  dialogs.answer = platform::IDOK;
  // In order: text colour, text, shape, font and alignment.
  dialogs.note_answer = {0x445566, "new\rtext", 1, Font("Liberation Serif", -30, 700), 2};
  EXPECT_TRUE(note.edit_properties(0));
  EXPECT_EQ(note.text, "new\rtext");
  EXPECT_EQ(note.text_color, 0x445566FFu) << "stored opaque";
  EXPECT_EQ(note.shape, 1);
  EXPECT_EQ(note.alignment, 2);
  EXPECT_EQ(note.font, Font("Liberation Serif", -30, 700));

  note_object next(0, 1000);
  EXPECT_EQ(next.shape, 1);
  EXPECT_EQ(next.alignment, 2);
  EXPECT_EQ(next.font, note.font);
  EXPECT_EQ(next.text_color, 0x445566FFu);
  // Fill and line width are not in the scripted answer. They come from the edited note, so OK
  // stores its whole style as the defaults, not just what the dialog returned.
  EXPECT_EQ(next.fill_color, 0x0000FFFFu);
  EXPECT_EQ(next.line_width, 3);
}

TEST(NoteFieldEdit, FieldDialogSwitchesColoursAndDefaults) {
  ScopedObjectProfile profile;
  text_field_object field(0, 1000);
  field.fill_color = 0x0000FF40;
  field.border = 1;
  field.password = 0;
  ScriptedDialogs dialogs;
  DialogScope scope(&dialogs);
  dialogs.field_answer.text_colour = 0x00FF00;
  dialogs.field_answer.fill_colour = 0xFFFF00;
  dialogs.field_answer.password = 5;  // any non-zero value is on
  // The dialog's switch is the reverse of the field's: border 1 is shown as no_border 0, and the
  // answer 1 is stored as border 0.
  dialogs.field_answer.no_border = 1;
  dialogs.field_answer.word_wrap = 1;
  dialogs.field_answer.read_only = 1;
  dialogs.field_answer.multi_line = 1;
  // The answer replaces the whole struct, so the field's present name has to be handed back, or OK
  // would rename the field.
  dialogs.field_answer.variable_name = field.variable_name;
  dialogs.field_answer.text = "a\rb";
  dialogs.field_answer.font = Font("DejaVu Sans", -14, 400);
  dialogs.field_answer.alignment = 1;
  ASSERT_TRUE(field.edit_properties(0));
  EXPECT_EQ(dialogs.field_shown.fill_colour, 0x0000FFu);
  EXPECT_EQ(dialogs.field_shown.no_border, 0);
  EXPECT_EQ(dialogs.field_shown.text, "Text field");
  EXPECT_EQ(field.text, "a\rb");
  EXPECT_EQ(field.text_color, 0x00FF00FFu);
  EXPECT_EQ(field.fill_color, 0xFFFF00FFu) << "the dialog's colours are opaque";
  EXPECT_EQ(field.password, 1);
  EXPECT_EQ(field.border, 0);
  EXPECT_EQ(field.word_wrap, 1);
  EXPECT_EQ(field.read_only, 1);
  EXPECT_EQ(field.multi_line, 1);
  EXPECT_EQ(field.alignment, 1);
  EXPECT_EQ(field.font, Font("DejaVu Sans", -14, 400));

  // The next field takes the switches, fill and font, not the text colour
  // or the alignment.
  text_field_object next(0, 1000);
  EXPECT_EQ(next.password, 1);
  EXPECT_EQ(next.border, 0);
  EXPECT_EQ(next.word_wrap, 1);
  EXPECT_EQ(next.read_only, 1);
  EXPECT_EQ(next.multi_line, 1);
  EXPECT_EQ(next.fill_color, 0xFFFF00FFu);
  EXPECT_EQ(next.font, field.font);
  EXPECT_EQ(next.text_color, 0x000000FFu);
  EXPECT_EQ(next.alignment, 0);
  // The -1 would come back if the key were missing, so 1 proves that OK wrote it. The key has to
  // be spelled exactly as it is stored.
  EXPECT_EQ(profile.profile().get_int("config", "edit_wordwarp", -1), 1);
}

// The old name is used in two places: by a condition on a button inside a group, and by an
// assignment in the event list. The rename therefore has to go down into groups and cover both
// kinds of action.
TEST(NoteFieldEdit, NewVariableNameReachesTheActiveMoviesButtonsAndEvents) {
  ScopedObjectProfile profile;
  std::list<ObjectPtr> objects;
  // The list owns the field and the group, and the group owns the button. The raw pointers are
  // kept for the checks and stay valid as long as the list does.
  auto* field = new text_field_object(0, 1000);
  field->variable_name = "edit3";
  objects.emplace_back(field);
  auto* group = new group_object(0, 1000);
  auto* button = new button_object(0, 1000);
  auto test = std::make_unique<event_action>();
  test->kind = ACTION_IF;
  test->variable = "edit3";
  button->click.actions.push_back(std::move(test));
  group->add_child(ObjectPtr(button));
  objects.emplace_back(group);
  EventList events;
  events.push_back(std::make_unique<event_object>());
  auto set = std::make_unique<event_action>();
  set->kind = ACTION_SET_VARIABLE;
  set->variable = "edit3";
  events.back()->actions.push_back(std::move(set));

  ScriptedDialogs dialogs;
  DialogScope scope(&dialogs);
  dialogs.field_answer.variable_name = "name";
  // Without an active view only the field changes.
  ASSERT_TRUE(field->edit_properties(0));
  EXPECT_EQ(field->variable_name, "name");
  EXPECT_EQ(button->click.actions.front()->variable, "edit3");

  // The first OK already renamed the field. Without the old name back, the second would go from
  // "name" to "name" and leave the references to "edit3" alone.
  field->variable_name = "edit3";
  const FieldRenameSource previous = set_field_rename_source([&]() -> std::optional<FieldRenameScope> {
    return FieldRenameScope{&objects, &events};
  });
  ASSERT_TRUE(field->edit_properties(0));
  // The lambda refers to locals of this test, so the previous source has to be back before they go
  // out of scope.
  set_field_rename_source(previous);
  EXPECT_EQ(field->variable_name, "name");
  EXPECT_EQ(button->click.actions.front()->variable, "name");
  EXPECT_EQ(events.back()->actions.front()->variable, "name");
}

}  // namespace
