// The variable a text field is bound to: a new field of a movie skips the
// "edit%d" names the movie's fields use, and a rename is carried into the
// conditions and assignments of every button and event.
#include <gtest/gtest.h>

#include "items/button_object.h"
#include "items/group_object.h"
#include "items/text_objects.h"
#include "items_test_support.h"

namespace {

// The returned pointer is unowned; each call hands it straight to an ObjectPtr, in a list or
// through add_child.
text_field_object* Field(const std::string& name) {
  auto* f = new text_field_object(0, 100);
  f->variable_name = name;
  return f;
}

// The default value "1" gives a test something to find unchanged in actions where only the
// variable may be rewritten.
std::unique_ptr<event_action> Action(uint8_t kind, const std::string& variable, const std::string& value = "1") {
  auto a = std::make_unique<event_action>();
  a->kind = kind;
  a->variable = variable;
  a->value = value;
  return a;
}

TEST(TextFieldNames, NewFieldSkipsNamesTheMovieUses) {
  ScopedObjectProfile profile;
  std::list<ObjectPtr> objects;
  objects.emplace_back(Field("edit3"));
  auto* group = new group_object(0, 100);
  group->add_child(ObjectPtr(Field("edit5")));
  objects.emplace_back(group);
  objects.emplace_back(Field("edit4"));

  // Pinning the shared counter makes the result independent of tests that ran before: the next
  // field is named "edit3", which the list already holds.
  g_group_and_field_counter = 3;
  ObjectPtr fresh(new text_field_object(0, 100));
  auto& field = static_cast<text_field_object&>(*fresh);
  EXPECT_EQ(field.variable_name, "edit3");
  // The search goes on from the counter: "edit4" is in the list, "edit5" sits inside the group, so
  // "edit6" is taken and the counter is left at 7.
  give_free_variable_name(field, objects);
  EXPECT_EQ(field.variable_name, "edit6") << "edit4 and edit5 (in the group) are taken too";
  EXPECT_EQ(g_group_and_field_counter, 7);

  // A name nobody uses stays; the field itself does not count as a user.
  objects.push_back(std::move(fresh));
  give_free_variable_name(field, objects);
  EXPECT_EQ(field.variable_name, "edit6");
  // The constructor draws its name from the counter the search left behind. "edit7" has no user in
  // the list, so the call below must not move it on.
  text_field_object other(0, 100);
  EXPECT_EQ(other.variable_name, "edit7");
  give_free_variable_name(other, objects);
  EXPECT_EQ(other.variable_name, "edit7");
}

TEST(TextFieldNames, RenameReachesButtonsInGroupsAndEvents) {
  ScopedObjectProfile profile;
  std::list<ObjectPtr> objects;
  auto* button = new button_object(0, 100);
  button->click.actions.push_back(Action(ACTION_IF, "edit3"));
  button->click.actions.push_back(Action(ACTION_SET_VARIABLE, "edit3"));
  button->click.actions.push_back(Action(ACTION_IF, "Edit3"));  // another variable: names are case-sensitive
  button->click.actions.push_back(Action(ACTION_GET_URL, "edit3", "edit3"));  // a URL action keeps its texts
  button->click.actions.push_back(Action(ACTION_END_IF, ""));
  objects.emplace_back(button);
  auto* group = new group_object(0, 100);
  auto* inner = new button_object(0, 100);
  inner->click.actions.push_back(Action(ACTION_IF, "edit3", "edit3"));
  group->add_child(ObjectPtr(inner));
  objects.emplace_back(group);
  // This goes in last because the check on objects.back() below expects the field there.
  objects.emplace_back(Field("edit3"));
  EventList events;
  events.push_back(std::make_unique<event_object>());
  events.back()->actions.push_back(Action(ACTION_SET_VARIABLE, "edit3", "x"));
  // "edit33" begins with the old name, so a rename that compared prefixes instead of whole names
  // would change it.
  events.back()->actions.push_back(Action(ACTION_IF, "edit33"));

  // The four are the IF and the assignment of the first button, the IF of the button inside the
  // group, and the assignment of the event.
  EXPECT_EQ(rename_field_variable(objects, events, "edit3", "name"), 4);
  auto variables = [](const ActionList& list) {
    std::vector<std::string> out;
    for (const auto& a : list) out.push_back(a->variable);
    return out;
  };
  EXPECT_EQ(variables(button->click.actions), (std::vector<std::string>{"name", "name", "Edit3", "edit3", ""}));
  EXPECT_EQ(button->click.actions.back()->value, "1");
  EXPECT_EQ(variables(inner->click.actions), (std::vector<std::string>{"name"}));
  EXPECT_EQ(inner->click.actions.front()->value, "edit3") << "the compared value is not a variable";
  EXPECT_EQ(variables(events.back()->actions), (std::vector<std::string>{"name", "edit33"}));
  EXPECT_EQ(static_cast<text_field_object&>(*objects.back()).variable_name, "edit3") << "the field is the caller's";
  // Four actions hold "name" by now, yet renaming it to itself reports no change.
  EXPECT_EQ(rename_field_variable(objects, events, "name", "name"), 0);
}

}  // namespace
