#pragma once
// The sound and vibration switches of the settings panel. Neither is saved: a new run starts
// with both on.
#include "engine/core/component.h"

namespace ink {

class SettingsScriptDTS : public Component {
 public:
  void SoundOn();   // global volume 1
  void SoundOff();  // global volume 0: every source of the game, menus included
  void VibrationOn();
  void VibrationOff();
};

}  // namespace ink
