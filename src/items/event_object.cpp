/*
 * Deep-copies events and their actions, moves them through an archive, and measures the SWF code
 * that IF and ELSE have to skip. Events and actions each store and load in one function, whose two
 * halves must keep the same field order. Version checks apply to loading alone. The branch walk
 * adds up event_action_size, whose numbers must equal what the action blocks emit, or jumps land
 * in the wrong place.
 */
#include "items/event_object.h"

std::unique_ptr<event_action> event_action::clone() const { return std::make_unique<event_action>(*this); }

// Built field by field because a list of unique_ptr cannot be copied; a new field has to be added
// here too.
std::unique_ptr<event_object> event_object::clone() const {
  auto copy = std::make_unique<event_object>();
  copy->kind = kind;
  copy->time_ms = time_ms;
  copy->name = name;
  copy->key_code = key_code;
  copy->trigger = trigger;
  copy_actions(actions, copy->actions);
  return copy;
}

void copy_actions(const ActionList& from, ActionList& to) {
  for (const auto& a : from) to.push_back(a->clone());
}

void serialize_action(platform::Archive& ar, event_action& a, uint32_t variable_from_version) {
  if (ar.is_storing()) {
    ar.write_u8(a.kind);
    ar.write_u32(static_cast<uint32_t>(a.number));
    ar.write_string(a.value);
    ar.write_string(a.variable);
    ar.write_string(a.target);
    return;
  }
  a.kind = ar.read_u8();
  a.number = ar.read_i32();
  a.value = ar.read_string();
  // A field the file is too old to hold keeps its current value, empty for a fresh action.
  if (ar.version() >= variable_from_version) a.variable = ar.read_string();
  if (ar.version() >= 20) a.target = ar.read_string();
}

void read_action_list(platform::Archive& ar, ActionList& actions, uint32_t variable_from_version) {
  const uint32_t n = ar.read_u32();
  // Widened first: 0x80000000 times 6 would wrap to 0 in 32 bits and let a corrupt count through.
  ar.require(static_cast<uint64_t>(n) * 6);  // kind, number and one string length at least
  for (uint32_t i = 0; i < n; ++i) {
    auto a = std::make_unique<event_action>();
    serialize_action(ar, *a, variable_from_version);
    actions.push_back(std::move(a));
  }
}

void write_action_list(platform::Archive& ar, const ActionList& actions) {
  ar.write_u32(static_cast<uint32_t>(actions.size()));
  for (const auto& a : actions) serialize_action(ar, *a);
}

void event_object::serialize(platform::Archive& ar) {
  if (ar.is_storing()) {
    ar.write_u8(kind);
    ar.write_u32(time_ms - time_ms % 100);
    ar.write_string(name);
    write_action_list(ar, actions);
    return;
  }
  kind = ar.read_u8();
  const uint32_t t = ar.read_u32();
  time_ms = t - t % 100;
  if (ar.version() >= 9) name = ar.read_string();
  read_action_list(ar, actions);
}

// IF is 22 bytes plus its strings: two pushes of 5, GetVariable 1, StringEquals 1, If 5, Jump 5.
uint32_t event_action_size(const event_action& a) {
  switch (a.kind) {
    case ACTION_PLAY:
    case ACTION_STOP: return 1;
    case ACTION_GET_URL: return static_cast<uint32_t>(a.value.size() + a.target.size() + 5);
    case ACTION_GOTO_FRAME: return 5;
    case ACTION_IF: return static_cast<uint32_t>(a.variable.size() + a.value.size() + 22);
    case ACTION_ELSE: return 5;
    case ACTION_END_IF: return 0;
    case ACTION_SET_VARIABLE: return static_cast<uint32_t>(a.variable.size() + a.value.size() + 11);
    default: return 0;
  }
}

uint32_t event_action_branch_size(const ActionList& actions, ActionList::const_iterator position, bool* found_else) {
  if (found_else) *found_else = false;
  if (position == actions.end()) return 0;
  const bool is_if = (*position)->kind == ACTION_IF;
  uint32_t sum = 0;
  int depth = 0;
  for (auto it = std::next(position); it != actions.end(); ++it) {
    const uint8_t k = (*it)->kind;
    if (depth == 0) {
      // An IF's own END IF ends its branch too when it has no ELSE, so the
      // jump never runs past the end of the block.
      if (is_if && k == ACTION_ELSE) {
        if (found_else) *found_else = true;
        break;
      }
      if (k == ACTION_END_IF) break;
    }
    // Nested blocks count in full, their ELSE jumps included; markers end the walk only at depth
    // 0. For IF, PLAY, ELSE, STOP, STOP, END IF the IF gives 1 and the ELSE 2.
    if (k == ACTION_IF) ++depth;
    if (k == ACTION_END_IF) --depth;
    sum += event_action_size(**it);
  }
  return sum;
}
