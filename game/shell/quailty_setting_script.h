#pragma once
// Picks the graphics quality from the system's memory when its object starts, and reports
// the choice to the event service before applying it:
//   up to 2000 MB: level 0 (low); 2001 to 3000 MB: level 1; above 3000 MB: level 2.
// The presets behind the levels are data (data/quality/presets.json).
#include "engine/core/component.h"

namespace ink {

class QuailtySettingScript : public Component {
 public:
  static constexpr const char* kPresetsFile = "quality/presets.json";  // under the data folder

  void Start() override;

  // The level for a memory size in MB; both limits are exclusive on the low side.
  static int LevelForMemory(int megabytes);
};

}  // namespace ink
