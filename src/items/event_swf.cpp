/*
 * Translates an action list into SWF actions in two steps: make_action_sources turns the actions
 * into source objects, then add_event_actions has these append their code in list order. Jump
 * lengths are taken from the action list before any code exists, so a change to what a block emits
 * needs the same change in event_action_size.
 */
#include "items/event_swf.h"

#include <algorithm>
#include <cmath>

namespace {
// Branch offsets are signed 16-bit.
int16_t branch_offset(long v) { return static_cast<int16_t>(std::clamp<long>(v, 0, 0x7FFF)); }
}  // namespace

void SwfIfBlock::AddToList(SwfActionList& list) {
  list.Add(std::make_unique<SwfActionPush>(variable_));
  list.Add(std::make_unique<SwfActionGetVariable>());
  list.Add(std::make_unique<SwfActionPush>(value_));
  list.Add(std::make_unique<SwfActionStringEquals>());
  // On equal strings If skips 5 bytes, exactly the Jump that follows, and enters the branch;
  // otherwise the Jump runs and passes over it.
  list.Add(std::make_unique<SwfActionIf>(int16_t{5}));
  list.Add(std::make_unique<SwfActionJump>(branch_offset(jump_)));
}

void SwfSetVariableBlock::AddToList(SwfActionList& list) {
  // The name goes first because SetVariable pops the value, then the name.
  list.Add(std::make_unique<SwfActionPush>(variable_));
  list.Add(std::make_unique<SwfActionPush>(value_));
  list.Add(std::make_unique<SwfActionSetVariable>());
}

void SwfJumpBlock::AddToList(SwfActionList& list) { list.Add(std::make_unique<SwfActionJump>(branch_offset(jump_))); }

std::vector<std::unique_ptr<SwfActionSource>> make_action_sources(const ActionList& actions, double speed) {
  if (!std::isfinite(speed) || speed <= 0) speed = 1.0;
  std::vector<std::unique_ptr<SwfActionSource>> out;
  for (auto it = actions.begin(); it != actions.end(); ++it) {
    const event_action& a = **it;
    switch (a.kind) {
      case ACTION_PLAY: out.push_back(std::make_unique<SwfPlaySource>()); break;
      case ACTION_STOP: out.push_back(std::make_unique<SwfStopSource>()); break;
      case ACTION_GET_URL: out.push_back(std::make_unique<SwfGetUrlSource>(a.value, a.target)); break;
      case ACTION_GOTO_FRAME: {
        // Number 25 at speed 2 gives frame 12; the clamp comes before the cast because converting
        // an out-of-range double is undefined.
        const double f = std::trunc(a.number / speed);
        out.push_back(std::make_unique<SwfGotoFrameSource>(static_cast<uint16_t>(std::clamp(f, 0.0, 65535.0))));
        break;
      }
      case ACTION_IF: {
        bool has_else = false;
        const uint32_t branch = event_action_branch_size(actions, it, &has_else);
        // For IF, PLAY, ELSE, STOP, END IF the branch is 1 and the ELSE's Jump 5, so a failed test
        // skips 6 bytes and lands on STOP.
        out.push_back(std::make_unique<SwfIfBlock>(a.variable, a.value, static_cast<int>(branch) + (has_else ? 5 : 0)));
        break;
      }
      case ACTION_ELSE:
        out.push_back(std::make_unique<SwfJumpBlock>(static_cast<int>(event_action_branch_size(actions, it))));
        break;
      case ACTION_SET_VARIABLE: out.push_back(std::make_unique<SwfSetVariableBlock>(a.variable, a.value)); break;
      default: break;  // END IF and unknown kinds produce nothing
    }
  }
  return out;
}

void add_event_actions(const ActionList& actions, double play_speed, SwfActionList& out) {
  for (auto& source : make_action_sources(actions, play_speed)) source->AddToList(out);
}
