#pragma once
// Runs a state machine from data/animators/ on its object: the current state plays its clip,
// triggers and integer parameters move it to the next (see state_machine.h for the file).
//
//   {"type": "Animator", "controller": "character_dts"}
//   animator->SetTrigger("Laugh");
//   animator->SetInteger("pose", 3);
//
// A trigger stays set until a transition uses it or ResetTrigger clears it. Naming a trigger
// or integer the state machine does not have is no error: it is ignored, with one log line.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip_playback.h"
#include "engine/anim/state_machine.h"
#include "engine/core/component.h"
#include "engine/core/transient.h"

namespace ink {

class Animator : public Component {
 public:
  std::string controller;  // a file under data/animators/, without ".json"
  float speed = 1;         // multiplies every state's clock
  bool realTime = false;   // runs on while the time scale is 0

  void Reflect(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void LateUpdate() override;

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool GetTrigger(const std::string& name) const;  // set and not yet used
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;  // 0 for a name it does not have
  // Jumps straight to a state, its clip from the start; an unknown name logs once.
  void Play(const std::string& stateName);

  // "" until the state machine has loaded (and for ever when it could not).
  const std::string& currentState() const;
  bool IsInState(const std::string& name) const { return currentState() == name; }
  bool loaded() const { return state_->machine != nullptr; }

 private:
  // Loads `controller` when it is new (code may set it after Awake); false when there is no
  // usable state machine.
  bool Load();
  void Enter(int stateIndex);
  bool Holds(const AnimatorTransition& t) const;
  std::string Who() const;

  struct State {
    std::string tried;  // the controller last loaded or found bad, so each is read once
    std::shared_ptr<const StateMachine> machine;
    std::vector<char> triggers;  // set flags, by index
    std::vector<int> integers;
    int current = -1;
    ClipPlayback playback;
    RestPoses rest;
    uint64_t enteredFrame = 0;
  };
  Transient<State> state_;
};

}  // namespace ink
