// Action lists as SWF action code: golden bytes derived by hand from the
// format's action records, byte sizes and branch lengths, and a small
// interpreter that runs random nests of IF/ELSE/END IF and checks that every
// jump lands on an action of the block and the right branches run.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>

#include "items/event_swf.h"
#include "items_test_support.h"
#include "swf/swf_stream.h"

namespace {

// Turns small action lists into SWF bytes and checks them in three ways: against fixed byte
// arrays, against the computed sizes and branch lengths, and by running them. The helpers act and
// code_of build the lists and encode them, and interpret executes the bytes. Gen produces a random
// list together with closures that model its effect, so the random test can compare two
// independent runs. GotoFrame targets are the visible trace of a run, which is why the tests use
// them to tell which branch was taken.
std::unique_ptr<event_action> act(uint8_t kind, std::string variable = "", std::string value = "", int number = 0,
                                  std::string target = "") {
  auto a = std::make_unique<event_action>();
  a->kind = kind;
  a->variable = std::move(variable);
  a->value = std::move(value);
  a->number = number;
  a->target = std::move(target);
  return a;
}

// The speed divides frame numbers, so the default of 1.0 leaves them as given and traces can be
// compared with the list directly.
std::vector<uint8_t> code_of(const ActionList& actions, double speed = 1.0) {
  SwfActionList list;
  add_event_actions(actions, speed, list);
  SwfStream s;
  list.Write(s);
  s.Flush();
  return s.ToBytes();
}

TEST(EventActions, SizesAndBranchLengths) {
  // Three header bytes, "abcde" with its terminator (6) and "_blank" with its terminator (7) make
  // 16. An empty target still costs its terminator, hence 3 + 6 + 1 = 10 in the next check.
  EXPECT_EQ(event_action_size(*act(ACTION_GET_URL, "", "abcde", 0, "_blank")), 16u);
  EXPECT_EQ(event_action_size(*act(ACTION_GET_URL, "", "abcde")), 10u);
  // Two pushes of 6 bytes, GetVariable and StringEquals at 1 each, then If and Jump at 5 each. In
  // general an IF takes 22 bytes plus the lengths of its two texts.
  EXPECT_EQ(event_action_size(*act(ACTION_IF, "x", "1")), 24u);
  EXPECT_EQ(event_action_size(*act(ACTION_SET_VARIABLE, "ab", "cde")), 16u);
  EXPECT_EQ(event_action_size(*act(ACTION_GOTO_FRAME)), 5u);
  // END IF only marks where a branch stops and writes no code. An unknown kind counts as nothing
  // too.
  EXPECT_EQ(event_action_size(*act(ACTION_END_IF)), 0u);
  EXPECT_EQ(event_action_size(*act(99)), 0u);
  // IF(x = 1), Play, ELSE, Stop, END IF.
  ActionList l;
  l.push_back(act(ACTION_IF, "x", "1"));
  l.push_back(act(ACTION_PLAY));
  l.push_back(act(ACTION_ELSE));
  l.push_back(act(ACTION_STOP));
  l.push_back(act(ACTION_END_IF));
  bool has_else = false;
  // The branch is Play alone. The ELSE's own 5-byte jump is not counted but reported through
  // has_else, so the IF's final jump is 1 + 5 = 6.
  EXPECT_EQ(event_action_branch_size(l, l.begin(), &has_else), 1u);
  EXPECT_TRUE(has_else);
  EXPECT_EQ(event_action_branch_size(l, std::next(l.begin(), 2)), 1u);
  // IF, IF, Play, ELSE, Stop, END IF, ELSE, Play, END IF: the outer IF counts
  // the inner IF block and stops at the outer ELSE.
  ActionList n;
  n.push_back(act(ACTION_IF, "a", "1"));
  n.push_back(act(ACTION_IF, "bb", "22"));
  n.push_back(act(ACTION_PLAY));
  n.push_back(act(ACTION_ELSE));
  n.push_back(act(ACTION_STOP));
  n.push_back(act(ACTION_END_IF));
  n.push_back(act(ACTION_ELSE));
  n.push_back(act(ACTION_PLAY));
  n.push_back(act(ACTION_END_IF));
  // The inner IF takes 26, Play 1, the inner ELSE 5, Stop 1 and END IF 0, so the branch is 33
  // bytes. Stopping at the first ELSE would give 27.
  EXPECT_EQ(event_action_branch_size(n, n.begin()), (2 + 2 + 22) + 1 + 5 + 1 + 0u);
  EXPECT_EQ(event_action_branch_size(n, std::next(n.begin(), 6)), 1u);
}

TEST(EventActions, GoldenBytesOfIfElse) {
  ActionList l;
  l.push_back(act(ACTION_IF, "x", "1"));
  l.push_back(act(ACTION_PLAY));
  l.push_back(act(ACTION_ELSE));
  l.push_back(act(ACTION_STOP));
  l.push_back(act(ACTION_END_IF));
  // If jumps when the condition is true, so a true x leaps over the Jump into Play, and a false
  // one falls into the Jump and lands on Stop. Offsets count from the end of the jump's own
  // record.
  const std::vector<uint8_t> want = {
      0x96, 0x03, 0x00, 0x00, 'x', 0x00,  // Push "x"
      0x1C,                               // GetVariable
      0x96, 0x03, 0x00, 0x00, '1', 0x00,  // Push "1"
      0x13,                               // StringEquals
      0x9D, 0x02, 0x00, 0x05, 0x00,       // If +5: over the Jump
      0x99, 0x02, 0x00, 0x06, 0x00,       // Jump +6: over Play and the ELSE's Jump
      0x06,                               // Play
      0x99, 0x02, 0x00, 0x01, 0x00,       // ELSE: Jump +1 over Stop
      0x07,                               // Stop
  };
  EXPECT_EQ(code_of(l), want);
}

TEST(EventActions, GoldenBytesOfTheOtherKinds) {
  ActionList l;
  l.push_back(act(ACTION_GET_URL, "", "u", 0, "_top"));
  l.push_back(act(ACTION_GOTO_FRAME, "", "", 25));
  l.push_back(act(ACTION_SET_VARIABLE, "v", "w"));
  const std::vector<uint8_t> want = {
      0x83, 0x07, 0x00, 'u', 0x00, '_', 't', 'o', 'p', 0x00,  // GetURL
      0x81, 0x02, 0x00, 12, 0x00,                              // GotoFrame trunc(25 / 2)
      0x96, 0x03, 0x00, 0x00, 'v', 0x00,                       // Push "v"
      0x96, 0x03, 0x00, 0x00, 'w', 0x00,                       // Push "w"
      0x1D,                                                    // SetVariable
  };
  EXPECT_EQ(code_of(l, 2.0), want);
  // The sizes used for branches are the bytes written.
  size_t total = 0;
  for (auto& a : l) total += event_action_size(*a);
  EXPECT_EQ(total, want.size());
}

// --- a tiny interpreter of the produced code ---
struct Trace {
  std::vector<int> frames;  // GotoFrame targets in execution order
  bool ok = true;           // every jump landed on an action boundary inside the block
  std::string why;
};

// Works in two passes: the first notes where the actions start, the second executes and checks
// jump targets against those starts. The variables are taken by value, so a run doesn't change the
// caller's map.
Trace interpret(const std::vector<uint8_t>& code, std::map<std::string, std::string> vars) {
  Trace r;
  std::vector<size_t> starts;
  for (size_t pc = 0; pc < code.size();) {
    starts.push_back(pc);
    // Codes from 0x80 up carry a two-byte length, low byte first, and then that many bytes. A Push
    // with length 3 therefore advances 6, while Play advances 1.
    pc += code[pc] >= 0x80 ? 3 + (code[pc + 1] | code[pc + 2] << 8) : 1;
  }
  // The end of the block counts as a valid target, since a jump over the last action just ends the
  // run.
  auto boundary = [&](size_t t) { return t == code.size() || std::find(starts.begin(), starts.end(), t) != starts.end(); };
  std::vector<std::string> stack;
  auto pop = [&] {
    std::string v = stack.empty() ? "" : stack.back();
    if (!stack.empty()) stack.pop_back();
    return v;
  };
  int steps = 0;
  // The step limit ends a run that a backward jump would otherwise keep going forever.
  for (size_t pc = 0; pc < code.size() && steps < 100000; ++steps) {
    const uint8_t op = code[pc];
    const size_t len = op >= 0x80 ? (code[pc + 1] | code[pc + 2] << 8) : 0;
    const uint8_t* p = &code[pc + 3];
    size_t next = pc + (op >= 0x80 ? 3 + len : 1);
    switch (op) {
      // Skips the type byte and reads up to the terminator. That takes one text per Push, which is
      // how the expected bytes above are laid out.
      case 0x96: stack.emplace_back(reinterpret_cast<const char*>(p + 1)); break;
      case 0x1C: stack.push_back(vars[pop()]); break;
      // The operand pushed last comes off first. The order matters for SetVariable below, where
      // the value lies on top of the name.
      case 0x13: { const std::string b = pop(), a = pop(); stack.push_back(a == b ? "1" : "0"); break; }
      case 0x1D: { const std::string v = pop(), n = pop(); vars[n] = v; break; }
      case 0x81: r.frames.push_back(p[0] | p[1] << 8); break;
      case 0x9D:
      case 0x99: {
        const int16_t off = static_cast<int16_t>(p[0] | p[1] << 8);
        // The unconditional jump must not touch the stack; the short circuit makes If alone
        // consume a condition.
        const bool take = op == 0x99 || pop() == "1";
        if (take) {
          const long t = static_cast<long>(next) + off;
          if (t < 0 || t > static_cast<long>(code.size()) || !boundary(static_cast<size_t>(t))) {
            r.ok = false;
            r.why = "jump to " + std::to_string(t) + " of " + std::to_string(code.size());
            return r;
          }
          next = static_cast<size_t>(t);
        }
        break;
      }
      default: break;
    }
    pc = next;
  }
  return r;
}

// A random structured program and the frames it must reach.
struct Gen {
  std::mt19937 rng;
  int next_frame = 1;
  // Adds actions to out and matching closures to steps in the same order, calling itself for the
  // branches of an IF. A count of 0 gives empty branches. At depth 4 only the two plain actions
  // can be picked, so IFs nest at most four deep.
  void block(ActionList& out, int depth, std::vector<std::function<void(std::map<std::string, std::string>&, std::vector<int>&)>>& steps) {
    const int n = std::uniform_int_distribution<int>(0, 3)(rng);
    for (int i = 0; i < n; ++i) {
      const int pick = std::uniform_int_distribution<int>(0, depth < 4 ? 3 : 1)(rng);
      if (pick == 0) {
        // The number is never reused within one Gen, so a frame in a trace identifies a single
        // action.
        const int f = next_frame++;
        out.push_back(act(ACTION_GOTO_FRAME, "", "", f));
        steps.push_back([f](auto&, auto& frames) { frames.push_back(f); });
      } else if (pick == 1) {
        const std::string var = std::string(1, char('a' + rng() % 3)), val = std::to_string(rng() % 2);
        out.push_back(act(ACTION_SET_VARIABLE, var, val));
        steps.push_back([var, val](auto& vars, auto&) { vars[var] = val; });
      } else {
        const std::string var = std::string(1, char('a' + rng() % 3)), val = std::to_string(rng() % 2);
        const bool with_else = pick == 3;
        out.push_back(act(ACTION_IF, var, val));
        std::vector<std::function<void(std::map<std::string, std::string>&, std::vector<int>&)>> then_steps, else_steps;
        block(out, depth + 1, then_steps);
        if (with_else) {
          out.push_back(act(ACTION_ELSE));
          block(out, depth + 1, else_steps);
        }
        out.push_back(act(ACTION_END_IF));
        // The branch lists are locals, so the closure keeps copies. The condition is tested when
        // the step runs, so earlier assignments count, and without an ELSE the false list is
        // empty.
        steps.push_back([=](auto& vars, auto& frames) {
          for (auto& s : vars[var] == val ? then_steps : else_steps) s(vars, frames);
        });
      }
    }
  }
};

TEST(EventActions, RandomNestsJumpInsideTheBlockAndRunTheRightBranches) {
  // The fixed seed makes a failing round repeatable.
  Gen gen{std::mt19937(77)};
  for (int round = 0; round < 300; ++round) {
    ActionList list;
    std::vector<std::function<void(std::map<std::string, std::string>&, std::vector<int>&)>> steps;
    gen.block(list, 0, steps);
    const std::vector<uint8_t> code = code_of(list);
    // The three bits cover the eight combinations of 0 and 1; assignment 5, for example, sets a =
    // 1, b = 0 and c = 1.
    for (int assignment = 0; assignment < 8; ++assignment) {
      std::map<std::string, std::string> vars{{"a", std::to_string(assignment & 1)},
                                              {"b", std::to_string((assignment >> 1) & 1)},
                                              {"c", std::to_string((assignment >> 2) & 1)}};
      // The model's steps change the variables as they go, so they get their own copy and the
      // interpreter starts from the original values.
      std::map<std::string, std::string> expect_vars = vars;
      std::vector<int> want;
      for (auto& s : steps) s(expect_vars, want);
      const Trace r = interpret(code, vars);
      ASSERT_TRUE(r.ok) << r.why << " round " << round;
      ASSERT_EQ(r.frames, want) << "round " << round << " assignment " << assignment;
    }
  }
}

TEST(EventActions, UnbalancedListsNeverJumpPastTheEnd) {
  const std::vector<std::vector<uint8_t>> shapes = {
      {ACTION_IF, ACTION_PLAY},                                  // no END IF
      {ACTION_IF, ACTION_PLAY, ACTION_END_IF, ACTION_STOP},      // no ELSE
      {ACTION_ELSE, ACTION_PLAY},                                // stray ELSE
      {ACTION_IF, ACTION_IF, ACTION_PLAY, ACTION_END_IF},        // one END IF short
      {ACTION_END_IF, ACTION_IF, ACTION_ELSE},                   // stray END IF first
      {ACTION_IF, ACTION_ELSE, ACTION_ELSE, ACTION_STOP, ACTION_END_IF},
  };
  for (const auto& shape : shapes) {
    ActionList list;
    for (uint8_t k : shape) list.push_back(act(k, "x", "1"));
    const std::vector<uint8_t> code = code_of(list);
    // Running with both values sends control through the If as well as through the Jump after it.
    for (const char* x : {"0", "1"}) {
      const Trace r = interpret(code, {{"x", x}});
      EXPECT_TRUE(r.ok) << r.why << " shape of " << shape.size();
    }
  }
  // IF without ELSE: a false condition skips exactly the IF's branch.
  ActionList l;
  l.push_back(act(ACTION_IF, "x", "1"));
  l.push_back(act(ACTION_GOTO_FRAME, "", "", 1));
  l.push_back(act(ACTION_END_IF));
  l.push_back(act(ACTION_GOTO_FRAME, "", "", 2));
  EXPECT_EQ(interpret(code_of(l), {{"x", "0"}}).frames, (std::vector<int>{2}));
  EXPECT_EQ(interpret(code_of(l), {{"x", "1"}}).frames, (std::vector<int>{1, 2}));
}

TEST(EventActions, NonAsciiTextsCountTheirBytes) {
  ActionList l;
  // The name is four characters but five bytes, and the value one character but three bytes, so
  // this IF takes 22 + 5 + 3 = 30. Counting characters would make the sizes, and the jumps built
  // from them, too short.
  l.push_back(act(ACTION_IF, "caf\xC3\xA9", "\xE2\x82\xAC"));
  l.push_back(act(ACTION_SET_VARIABLE, "n\xC3\xBC", "1"));
  l.push_back(act(ACTION_ELSE));
  l.push_back(act(ACTION_GOTO_FRAME, "", "", 9));
  l.push_back(act(ACTION_END_IF));
  const std::vector<uint8_t> code = code_of(l);
  size_t total = 0;
  for (auto& a : l) total += event_action_size(*a);
  EXPECT_EQ(total, code.size());
  EXPECT_EQ(interpret(code, {{"caf\xC3\xA9", "x"}}).frames, (std::vector<int>{9}));
  EXPECT_TRUE(interpret(code, {{"caf\xC3\xA9", "\xE2\x82\xAC"}}).frames.empty());
}

}  // namespace
