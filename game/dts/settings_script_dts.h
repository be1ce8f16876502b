#pragma once
// The sound and vibration switches of the settings panel. Neither is saved: a new run starts
// with both on. On a desktop the vibration is the gamepad's rumble.
//
// The panel is rebuilt with every scene, so when it appears its toggles are set from the real
// state (the global volume, SoundManagerDTS::VibrationOn) instead of the scene's defaults.
// Game thread only.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace ink {

class Toggle;

class SettingsScriptDTS : public Component {
 public:
  Ref<Toggle> soundToggle;      // scene data; shows "on" while the volume is above 0
  Ref<Toggle> vibrationToggle;  // scene data; shows SoundManagerDTS::VibrationOn

  void OnEnable() override;
  void Reflect(FieldVisitor& v) override;

  void SoundOn();   // global volume 1
  void SoundOff();  // global volume 0: every source of the game, menus included
  void VibrationOn();
  void VibrationOff();

  // Sets the toggles' looks from the real state, calling nothing.
  void ShowRealState();
};

}  // namespace ink
