/*
 * Moves an object through the states of a state machine, each state playing its clip through
 * ClipPlayback. The setters and Play call Load first, which reads a new `controller`, resets the
 * parameters and enters the default state; the const queries answer from what is already loaded.
 * SetTrigger and SetInteger just store values, and LateUpdate acts on them: it advances the clock,
 * then either takes one transition or writes the pose. Flags, integers and the current state are
 * kept by index into the loaded machine's lists, so Load sets them anew for each machine.
 */
#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/anim/animation_library.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace ink {

INK_COMPONENT(Animator) {
  t.Method("SetTrigger", &Animator::SetTrigger);
  t.Method("ResetTrigger", &Animator::ResetTrigger);
  t.Method("Play", &Animator::Play);
}

void Animator::Reflect(FieldVisitor& v) {
  v("controller", controller);
  v("speed", speed);
  v("realTime", realTime);
}

std::string Animator::Who() const {
  return "Animator on " + object().Path();
}

bool Animator::Load() {
  State& st = *state_;
  if (controller == st.tried) return st.machine != nullptr;
  // Noted before reading, so a bad file costs one read and one error line, although LateUpdate
  // calls Load every frame.
  st.tried = controller;
  st.machine.reset();
  st.current = -1;
  if (controller.empty()) return false;
  std::string error;
  st.machine = AnimationLibrary::Machine(controller, &error);
  if (!st.machine) {
    LogError(Who() + ": " + error);
    return false;
  }
  st.triggers.assign(st.machine->triggers.size(), 0);
  st.integers.clear();
  for (const IntParameter& p : st.machine->integers) st.integers.push_back(p.initial);
  Enter(st.machine->defaultState);
  return true;
}

void Animator::Awake() {
  Load();
}

void Animator::Start() {
  if (controller.empty()) LogError(Who() + ": no controller set");
}

void Animator::Enter(int index) {
  State& st = *state_;
  st.current = index;
  const AnimatorState& s = st.machine->states[size_t(index)];
  // A state without a clip passes null here, which puts back what the last clip drove and counts
  // as ended.
  st.playback.Start(s.clip, object(), st.rest, Who());
  Runtime* rt = Runtime::Current();
  st.enteredFrame = rt ? rt->time().frameCount : 0;
}

bool Animator::Holds(const AnimatorTransition& t) const {
  const State& st = *state_;
  if (t.from.empty()) {
    if (t.to == st.current) return false;  // "any state" never re-enters its own state
  } else if (std::find(t.from.begin(), t.from.end(), st.current) == t.from.end()) {
    // A transition that lists its own target in `from` passes this test and restarts that state;
    // only the "any state" form is barred from doing so.
    return false;
  }
  if (t.trigger >= 0 && !st.triggers[size_t(t.trigger)]) return false;
  for (const IntCondition& c : t.conditions)
    if (!c.Holds(st.integers[size_t(c.parameter)])) return false;
  // The clock is not wrapped, so for a looping clip this stays true from the end of the first
  // cycle on.
  return !t.atEnd || st.playback.Ended();
}

void Animator::LateUpdate() {
  if (!Load()) return;
  State& st = *state_;
  const TimeState& time = Runtime::Get().time();
  if (time.frameCount != st.enteredFrame) {
    double dt = realTime ? time.unscaledDeltaTime : time.deltaTime;
    // The two speeds multiply: a frame of 0.02 s at animator speed 2 and state speed 1.5 moves the
    // clip by 0.06 s.
    st.playback.Advance(dt * speed * st.machine->states[size_t(st.current)].speed);
  }
  for (const AnimatorTransition& t : st.machine->transitions) {
    if (!Holds(t)) continue;
    // Only the trigger of the transition taken is used up; other set triggers wait for a later
    // frame.
    if (t.trigger >= 0) st.triggers[size_t(t.trigger)] = 0;
    Enter(t.to);  // applies the new state's first pose
    return;
  }
  st.playback.Apply(st.rest);
}

void Animator::SetTrigger(const std::string& name) {
  if (!Load()) return;
  int i = state_->machine->FindTrigger(name);
  if (i < 0) return state_->rest.LogOnce(Who() + ": no trigger \"" + name + "\" (ignored)", false);
  // A flag, not a count: setting it twice before a transition uses it gives one transition.
  state_->triggers[size_t(i)] = 1;
}

void Animator::ResetTrigger(const std::string& name) {
  if (!Load()) return;
  int i = state_->machine->FindTrigger(name);
  if (i >= 0) state_->triggers[size_t(i)] = 0;
}

bool Animator::GetTrigger(const std::string& name) const {
  const State& st = *state_;
  int i = st.machine ? st.machine->FindTrigger(name) : -1;
  return i >= 0 && st.triggers[size_t(i)];
}

void Animator::SetInteger(const std::string& name, int value) {
  if (!Load()) return;
  int i = state_->machine->FindInteger(name);
  if (i < 0) return state_->rest.LogOnce(Who() + ": no integer \"" + name + "\" (ignored)", false);
  state_->integers[size_t(i)] = value;
}

int Animator::GetInteger(const std::string& name) const {
  const State& st = *state_;
  int i = st.machine ? st.machine->FindInteger(name) : -1;
  return i >= 0 ? st.integers[size_t(i)] : 0;
}

void Animator::Play(const std::string& stateName) {
  if (!Load()) return;
  int i = state_->machine->FindState(stateName);
  if (i < 0) return state_->rest.LogOnce(Who() + ": no state \"" + stateName + "\"");
  // Triggers and integers are left alone, so a transition that already holds can leave this state
  // in the next LateUpdate.
  Enter(i);
}

const std::string& Animator::currentState() const {
  static const std::string kNone;
  const State& st = *state_;
  return st.machine && st.current >= 0 ? st.machine->states[size_t(st.current)].name : kNone;
}

}  // namespace ink
