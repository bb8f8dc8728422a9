#pragma once
// An action list turned into SWF action code: the action sources of the
// plain actions, and the blocks for conditions and variables with the branch
// lengths of IF and ELSE.
#include <memory>
#include <string>
#include <vector>

#include "items/event_object.h"
#include "swf/swf_actions.h"

class SwfActionGetVariable final : public SwfSimpleAction {
 public:
  SwfActionGetVariable() : SwfSimpleAction(0x1C) {}
};
class SwfActionStringEquals final : public SwfSimpleAction {
 public:
  SwfActionStringEquals() : SwfSimpleAction(0x13) {}
};

// Push variable, GetVariable, Push value, StringEquals, If +5, Jump +length.
class SwfIfBlock final : public SwfActionSource {
 public:
  SwfIfBlock(std::string variable, std::string value, int jump_length)
      : variable_(std::move(variable)), value_(std::move(value)), jump_(jump_length) {}
  void AddToList(SwfActionList& list) override;
  void AddToDoAction(SwfDoAction&) override {}

 private:
  std::string variable_, value_;
  int jump_;
};

// Push variable, Push value, SetVariable.
class SwfSetVariableBlock final : public SwfActionSource {
 public:
  SwfSetVariableBlock(std::string variable, std::string value)
      : variable_(std::move(variable)), value_(std::move(value)) {}
  void AddToList(SwfActionList& list) override;
  void AddToDoAction(SwfDoAction&) override {}

 private:
  std::string variable_, value_;
};

class SwfJumpBlock final : public SwfActionSource {
 public:
  explicit SwfJumpBlock(int jump_length) : jump_(jump_length) {}
  void AddToList(SwfActionList& list) override;
  void AddToDoAction(SwfDoAction&) override {}

 private:
  int jump_;
};

// The action sources of a list, in order (END IF and unknown kinds make
// none). Go to frame becomes GotoFrame(trunc(number / speed)). An IF jumps
// over its branch and the ELSE's Jump when it has an ELSE, to its END IF
// when it has none, and never past the end of the list.
std::vector<std::unique_ptr<SwfActionSource>> make_action_sources(const ActionList& actions, double play_speed);
// The same appended to an action list.
void add_event_actions(const ActionList& actions, double play_speed, SwfActionList& out);
