#pragma once
// Timed events of a movie (an action list or a frame label) and the actions
// they hold; every button owns one event as its click actions.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "platform/archive.h"

enum EventKind : uint8_t { EVENT_ACTIONS = 1, EVENT_FRAME_LABEL = 2 };

enum ActionKind : uint8_t {
  ACTION_PLAY = 0,
  ACTION_STOP = 1,
  ACTION_GET_URL = 2,
  ACTION_GOTO_FRAME = 3,
  ACTION_IF = 4,
  ACTION_ELSE = 5,
  ACTION_END_IF = 6,
  ACTION_SET_VARIABLE = 10,
};

class event_action {
 public:
  event_action() = default;
  std::unique_ptr<event_action> clone() const;
  bool operator==(const event_action&) const = default;

  uint8_t kind = 0;
  int32_t number = 0;    // frame of Go to frame
  std::string value;     // URL, compared value, assigned value
  std::string variable;  // variable of IF and Set variable
  std::string target;    // window of Get URL
};

using ActionList = std::list<std::unique_ptr<event_action>>;

class event_object {
 public:
  event_object() = default;
  virtual ~event_object() = default;
  virtual std::unique_ptr<event_object> clone() const;
  // The event record; loading throws platform::ArchiveException when it
  // ends early, keeping the actions read so far.
  virtual void serialize(platform::Archive& ar);

  uint8_t kind = EVENT_ACTIONS;
  uint32_t time_ms = 0;
  std::string name;
  ActionList actions;
  int16_t key_code = 0;  // not stored
  int16_t trigger = 1;   // 0 roll over, 1 release (default), 2 press; not stored
};

// The movie's events, in time order.
using EventList = std::list<std::unique_ptr<event_object>>;

// Writes or reads one action as the event and button records hold it (the
// target only from version 20 on, the variable from the given version on).
void serialize_action(platform::Archive& ar, event_action& action, uint32_t variable_from_version = 0);
// Reads a list count and that many actions (each at least kind + number).
void read_action_list(platform::Archive& ar, ActionList& actions, uint32_t variable_from_version = 0);
void write_action_list(platform::Archive& ar, const ActionList& actions);
void copy_actions(const ActionList& from, ActionList& to);

// The bytes an action produces in SWF action code (0 for kinds without
// code).
uint32_t event_action_size(const event_action& action);
// The byte count an IF or ELSE jumps over, from the action after `position`
// to its matching ELSE (for an IF) or END IF (for an ELSE) at the same depth,
// or the end of the list. found_else reports whether an IF's walk stopped at
// an ELSE.
uint32_t event_action_branch_size(const ActionList& actions, ActionList::const_iterator position,
                                  bool* found_else = nullptr);
