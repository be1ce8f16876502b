#pragma once
// Checks what a mode's levels must hold before anyone plays them: that the scene lists only
// files that exist and every file is listed, that each file loads, and the mode's own rules on
// the loaded tree. One problem is one line naming the file and the object (or JSON) path.
// Any thread that owns no other runtime (it builds one of its own).
#include <string>
#include <vector>

#include "game/level_tools/campaign.h"

namespace ink {

class LevelMode;

struct ValidationReport {
  CampaignInfo campaign;
  std::vector<LevelProblem> problems;  // scene and campaign problems first, then by level
  int levelsChecked = 0;
  bool ok() const { return problems.empty(); }
};

// Loads every selected level file with a runtime of its own and checks it. A load error is
// the loader's own line, split into file and JSON path.
ValidationReport ValidateLevels(const LevelMode& mode, const LevelSelection& selection);

}  // namespace ink
