#pragma once
// An on/off switch (sound, vibration): a button that flips isOn when clicked, shows one of two
// looks, and calls onTurnedOn or onTurnedOff before its ordinary onClick.
#include <vector>

#include "engine/core/binding.h"
#include "engine/ui/button.h"

namespace ink {

class Toggle : public Button {
 public:
  bool isOn = true;
  ObjectRef onLook;   // shown while on, hidden while off
  ObjectRef offLook;  // shown while off, hidden while on
  std::vector<MethodBinding> onTurnedOn;
  std::vector<MethodBinding> onTurnedOff;

  void OnEnable() override;
  void Start() override;  // looks set up from code after the toggle was added
  void Reflect(FieldVisitor& v) override;
  void Click() override;

  // Changes the state and calls the matching list when it changed.
  void SetIsOn(bool on);
  // Changes the state and the looks only (a settings screen showing the saved value).
  void SetIsOnWithoutNotify(bool on);

 private:
  void ShowLooks();
};

}  // namespace ink
