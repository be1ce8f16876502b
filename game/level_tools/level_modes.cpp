// The modes the level tools know. A new mode's part adds its one line here.
#include "game/dts/level_tools/dts_level_mode.h"
#include "game/level_tools/level_mode.h"
#include "game/monster/level_tools/monster_level_mode.h"
#include "game/sd/level_tools/sd_level_mode.h"

namespace ink {

// Built on the first call and shared by later ones. The list holds plain pointers to each mode's
// one instance and owns none of them; its order is also the order LevelModeNames prints.
const std::vector<const LevelMode*>& LevelModes() {
  static const std::vector<const LevelMode*> modes{&DtsLevels(), &SdLevels(), &MonsterLevels()};
  return modes;
}

const LevelMode* FindLevelMode(std::string_view name) {
  for (const LevelMode* m : LevelModes())
    if (name == m->Name()) return m;
  return nullptr;
}

std::string LevelModeNames() {
  std::string out;
  for (const LevelMode* m : LevelModes()) out += (out.empty() ? "" : ", ") + std::string(m->Name());
  return out;
}

// Asks the mode for its opening, not SolutionPrelude directly, so a mode that overrides Opening is
// respected here too.
InputScript LevelOpening(const LevelMode& mode, const std::string& dataDir,
                         const LevelEntry& level) {
  InputScriptResult solution = LoadInputScript(SolutionFile(dataDir, level));
  return solution.ok() ? mode.Opening(*solution.script) : InputScript{};
}

}  // namespace ink
