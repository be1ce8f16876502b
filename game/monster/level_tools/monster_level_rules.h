#pragma once
// What a mode-3 level must hold: a LevelScript on its root with a start inside the level and
// a count of targets the level can meet, at least one target, an exit named "Portal2" for any
// portal, two looks on every target, switch and rope that has looks, and the knocked-out look
// of every enemy a beam can strike, and a kinematic body on every hurdle that moves. One problem a
// line, naming the file and the object.
#include <string>
#include <vector>

#include "game/level_tools/campaign.h"

namespace ink {

class Object;

// The checks on one loaded level tree (a template prototype).
std::vector<LevelProblem> CheckMonsterLevelTree(const Object& root, const std::string& file);

}  // namespace ink
