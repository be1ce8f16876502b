/*
 * Turns a state machine's JSON into a StateMachine in which names have become list indices, so
 * that running it needs no text lookups for transitions. ParseStateMachine runs the Parser's three
 * steps in a fixed order: parameters, states, transitions, since each transition looks up names
 * the earlier steps stored. The indices are positions in the lists, so nothing may be reordered or
 * removed afterwards. The first problem found ends the parse and becomes the returned error text,
 * which starts with the file and JSON path.
 */
#include "engine/anim/state_machine.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/anim/anim_json.h"

namespace ink {
namespace {

using anim_json::Reader;
using nlohmann::json;

// The spellings a condition's "op" may have. They are compared whole, so "<" does not match "<="
// and the order of the entries does not matter.
constexpr std::array<std::pair<std::string_view, CompareOp>, 6> kOps = {{
    {"==", CompareOp::Equal},
    {"!=", CompareOp::NotEqual},
    {"<", CompareOp::Less},
    {"<=", CompareOp::LessOrEqual},
    {">", CompareOp::Greater},
    {">=", CompareOp::GreaterOrEqual},
}};

// Linear search that returns the first match, or -1. The parser uses the -1 both to find unknown
// names and to refuse duplicates before adding an entry.
template <class V, class F>
int IndexOf(const std::vector<V>& list, std::string_view name, F&& nameOf) {
  for (size_t i = 0; i < list.size(); ++i)
    if (nameOf(list[i]) == name) return int(i);
  return -1;
}

// `p` is the JSON path used in the error. Empty names are refused for states too, which keeps them
// apart from the "" that Animator::currentState returns for no state.
std::string Name(const Reader& r, const json& j, const std::string& p) {
  std::string s = r.Text(j, p);
  if (s.empty()) r.Fail(p, "must not be empty");
  return s;
}

// Fills `sm` step by step and holds only references, so the reader, the clip source and the
// machine must outlive it. ParseStateMachine keeps all three alive for the whole parse.
class Parser {
 public:
  Parser(const Reader& r, const ClipSource& clips, StateMachine& sm)
      : r_(r), clips_(clips), sm_(sm) {}

  void Parameters(const json& j) {
    if (auto it = j.find("triggers"); it != j.end()) {
      r_.List(*it, "/triggers");
      for (size_t i = 0; i < it->size(); ++i) {
        std::string p = "/triggers/" + std::to_string(i);
        std::string name = Name(r_, (*it)[i], p);
        // A second entry could never be reached, because FindTrigger stops at the first match.
        if (sm_.FindTrigger(name) >= 0) r_.Fail(p, "trigger \"" + name + "\" listed twice");
        sm_.triggers.push_back(name);
      }
    }
    if (auto it = j.find("integers"); it != j.end()) {
      r_.Object(*it, "/integers");
      // JSON object keys are unique, so no duplicate check is needed. nlohmann::json iterates them
      // sorted by key, not in file order: {"pose": 0, "mood": 2} gives mood index 0 and pose index
      // 1.
      for (auto e = it->begin(); e != it->end(); ++e) {
        std::string p = "/integers/" + e.key();
        if (e.key().empty()) r_.Fail(p, "a parameter needs a name");
        // Triggers and integers share one set of names, which is why the triggers are read first.
        if (sm_.FindTrigger(e.key()) >= 0) r_.Fail(p, "\"" + e.key() + "\" is already a trigger");
        sm_.integers.push_back({e.key(), r_.Integer(*e, p)});
      }
    }
  }

  void States(const json& j) {
    const json& states = r_.List(r_.Required(j, "states", ""), "/states");
    if (states.empty()) r_.Fail("/states", "a state machine needs at least one state");
    for (size_t i = 0; i < states.size(); ++i) {
      std::string p = "/states/" + std::to_string(i);
      const json& s = r_.Object(states[i], p);
      r_.OnlyKeys(s, p, {"name", "clip", "speed"});
      AnimatorState st;
      st.name = Name(r_, r_.Required(s, "name", p), p + "/name");
      if (sm_.FindState(st.name) >= 0) r_.Fail(p + "/name", "state \"" + st.name + "\" twice");
      if (auto it = s.find("clip"); it != s.end()) {
        std::string clip = Name(r_, *it, p + "/clip");
        std::string error;
        // The clip is loaded while parsing, so a state that names a bad clip fails the whole
        // machine here and not when the state is first entered. Without a "clip" key the pointer
        // stays null.
        st.clip = clips_(clip, &error);
        if (!st.clip) r_.Fail(p + "/clip", error);
      }
      if (auto it = s.find("speed"); it != s.end()) {
        st.speed = r_.Number(*it, p + "/speed");
        // Zero is allowed and holds the clip at its first pose.
        if (st.speed < 0) r_.Fail(p + "/speed", "must not be negative");
      }
      sm_.states.push_back(std::move(st));
    }
    std::string def = Name(r_, r_.Required(j, "defaultState", ""), "/defaultState");
    // Looked up after the loop, so the default may be any state in the list, not just the first.
    sm_.defaultState = State(def, "/defaultState");
  }

  void Transitions(const json& j) {
    auto it = j.find("transitions");
    if (it == j.end()) return;
    r_.List(*it, "/transitions");
    for (size_t i = 0; i < it->size(); ++i) {
      std::string p = "/transitions/" + std::to_string(i);
      // File order is kept because Animator::LateUpdate takes the first transition that holds;
      // moving an entry changes which one wins.
      sm_.transitions.push_back(Transition(r_.Object((*it)[i], p), p));
    }
  }

 private:
  int State(const std::string& name, const std::string& p) const {
    int s = sm_.FindState(name);
    if (s < 0) r_.Fail(p, "no state \"" + name + "\"");
    return s;
  }

  AnimatorTransition Transition(const json& t, const std::string& p) const {
    r_.OnlyKeys(t, p, {"from", "to", "trigger", "conditions", "atEnd"});
    AnimatorTransition tr;
    if (auto f = t.find("from"); f != t.end()) {
      if (f->is_array()) {
        // An empty `from` means any state when the machine runs, so an empty list in the file
        // would silently match everywhere.
        if (f->empty()) r_.Fail(p + "/from", "an empty list; leave \"from\" out for any state");
        for (size_t i = 0; i < f->size(); ++i) {
          std::string fp = p + "/from/" + std::to_string(i);
          // With the states Idle, Laugh and Afraid in that order, "from": ["Laugh", "Afraid"]
          // becomes {1, 2}.
          tr.from.push_back(State(Name(r_, (*f)[i], fp), fp));
        }
      } else {
        tr.from.push_back(State(Name(r_, *f, p + "/from"), p + "/from"));
      }
    }
    tr.to = State(Name(r_, r_.Required(t, "to", p), p + "/to"), p + "/to");
    if (auto g = t.find("trigger"); g != t.end()) {
      std::string name = Name(r_, *g, p + "/trigger");
      tr.trigger = sm_.FindTrigger(name);
      if (tr.trigger < 0)
        r_.Fail(p + "/trigger", "no trigger \"" + name + "\" (list it under \"triggers\")");
    }
    if (auto c = t.find("conditions"); c != t.end()) {
      r_.List(*c, p + "/conditions");
      for (size_t i = 0; i < c->size(); ++i)
        tr.conditions.push_back(Condition((*c)[i], p + "/conditions/" + std::to_string(i)));
    }
    if (auto e = t.find("atEnd"); e != t.end()) tr.atEnd = r_.Bool(*e, p + "/atEnd");
    // Without any of these nothing would hold the transition back, and it would be taken as soon
    // as its `from` state was current. An explicit "atEnd": false counts as not given.
    if (tr.trigger < 0 && tr.conditions.empty() && !tr.atEnd)
      r_.Fail(p, "a transition needs a trigger, a condition or \"atEnd\"");
    return tr;
  }

  IntCondition Condition(const json& c, const std::string& p) const {
    r_.Object(c, p);
    r_.OnlyKeys(c, p, {"integer", "op", "value"});
    IntCondition cond;
    std::string name = Name(r_, r_.Required(c, "integer", p), p + "/integer");
    cond.parameter = sm_.FindInteger(name);
    if (cond.parameter < 0)
      r_.Fail(p + "/integer", "no integer \"" + name + "\" (list it under \"integers\")");
    // "op" may be left out, and the condition then keeps its default, Equal: {"integer": "pose",
    // "value": 3} holds when pose is 3.
    if (auto o = c.find("op"); o != c.end()) {
      std::string op = r_.Text(*o, p + "/op");
      auto found = std::find_if(kOps.begin(), kOps.end(), [&](auto& e) { return e.first == op; });
      if (found == kOps.end())
        r_.Fail(p + "/op", "unknown comparison \"" + op + "\" (==, !=, <, <=, > or >=)");
      cond.op = found->second;
    }
    cond.value = r_.Integer(r_.Required(c, "value", p), p + "/value");
    return cond;
  }

  const Reader& r_;
  const ClipSource& clips_;
  StateMachine& sm_;
};

}  // namespace

// The parameter's current value stands on the left and the file's value on the right: "<" with
// value 3 holds for 2 but not for 3.
bool IntCondition::Holds(int v) const {
  switch (op) {
    case CompareOp::Equal:
      return v == value;
    case CompareOp::NotEqual:
      return v != value;
    case CompareOp::Less:
      return v < value;
    case CompareOp::LessOrEqual:
      return v <= value;
    case CompareOp::Greater:
      return v > value;
    case CompareOp::GreaterOrEqual:
      return v >= value;
  }
  return false;
}

int StateMachine::FindState(std::string_view name) const {
  // The lambda names its return type so that it yields a reference; a plain lambda would copy each
  // name during the search.
  return IndexOf(states, name, [](const AnimatorState& s) -> const std::string& { return s.name; });
}
int StateMachine::FindTrigger(std::string_view name) const {
  return IndexOf(triggers, name, [](const std::string& s) -> const std::string& { return s; });
}
int StateMachine::FindInteger(std::string_view name) const {
  return IndexOf(integers, name,
                 [](const IntParameter& p) -> const std::string& { return p.name; });
}

std::string ParseStateMachine(const nlohmann::json& j, std::string_view fileName,
                              const ClipSource& clips, StateMachine* out) {
  Reader r(fileName);
  try {
    r.Object(j, "");
    r.OnlyKeys(j, "", {"triggers", "integers", "defaultState", "states", "transitions"});
    // Built in a local and moved out only after all three steps succeed, so *out is left untouched
    // when there is an error.
    StateMachine sm;
    Parser p(r, clips, sm);
    p.Parameters(j);
    p.States(j);
    p.Transitions(j);
    *out = std::move(sm);
    return "";
  } catch (const anim_json::Failure& f) {
    return f.text;
  }
}

}  // namespace ink
