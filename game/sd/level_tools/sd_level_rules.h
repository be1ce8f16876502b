#pragma once
// What a mode-2 level must hold: a handler at the root with ink for a stroke, a hidden hint,
// someone tagged "Player" to protect (without one the bees find nobody and waiting wins),
// characters that wait kinematic, hives with bees, and "Killer" objects that can touch. One
// problem a line, naming the file and the object. Needs the current runtime for layer names.
#include <string>
#include <vector>

#include "game/level_tools/campaign.h"

namespace ink {

class Object;

// The checks on one loaded level tree (a template prototype).
std::vector<LevelProblem> CheckSdLevelTree(const Object& root, const std::string& file);
// The mode scene's: a line drawer with a finger mask, and the layer finished strokes go to.
std::vector<LevelProblem> CheckSdScene(const CampaignInfo& campaign);

}  // namespace ink
