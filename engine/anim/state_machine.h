#pragma once
// An animator's state machine as data: named states that each play a clip, and transitions
// between them on triggers, on integer parameters and on the end of a state's clip.
//
// File form (data/animators/NAME.json; keys starting with '$' are comments):
//   { "triggers": ["Idle", "Die"], "integers": {"pose": 0}, "defaultState": "Idle",
//     "states": [{"name": "Idle", "clip": "idle_bob"}, {"name": "Die", "clip": "die",
//                 "speed": 1.5}],
//     "transitions": [
//       {"from": "Idle", "to": "Die", "trigger": "Die"},
//       {"to": "Idle", "trigger": "Idle"},                         (no "from": any state)
//       {"from": ["Laugh", "Afraid"], "to": "Idle", "atEnd": true},
//       {"from": "Idle", "to": "Pose3", "conditions": [{"integer": "pose", "op": "==",
//                                                      "value": 3}]} ] }
// A state's "clip" names a file under data/animations/; a state without one holds its pose
// and counts as ended at once. Every transition needs a trigger, a condition or "atEnd";
// all that it gives must hold. Each frame the first transition in file order that holds is
// taken, one a frame; a transition from any state never re-enters the state it starts from.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"

namespace ink {

enum class CompareOp { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

struct IntCondition {
  int parameter = 0;  // index into StateMachine::integers
  CompareOp op = CompareOp::Equal;
  int value = 0;
  bool Holds(int v) const;
};

struct AnimatorTransition {
  std::vector<int> from;  // state indices; empty: from any state
  int to = 0;
  int trigger = -1;  // index into StateMachine::triggers; -1: none needed
  std::vector<IntCondition> conditions;
  bool atEnd = false;  // the state's clip has played to its end (one cycle when it loops)
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  // null: holds its pose
  float speed = 1;                            // multiplies the clip's clock
};

struct IntParameter {
  std::string name;
  int initial = 0;
};

struct StateMachine {
  std::vector<std::string> triggers;
  std::vector<IntParameter> integers;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  int defaultState = 0;

  int FindState(std::string_view name) const;  // -1 when unknown
  int FindTrigger(std::string_view name) const;
  int FindInteger(std::string_view name) const;
};

// Loads a clip by file name; null and *error on failure.
using ClipSource =
    std::function<std::shared_ptr<const AnimationClip>(std::string_view name, std::string* error)>;

// Reads a state machine; `fileName` ("animators/character.json") and the JSON path start every
// error line. Returns "" with *out filled, or the error.
std::string ParseStateMachine(const nlohmann::json& json, std::string_view fileName,
                              const ClipSource& clips, StateMachine* out);

}  // namespace ink
