#pragma once
// What a mode-3 level must hold: a LevelScript on its root with a start inside the level and
// a count of targets that matches the counted targets (with looks) and beam enemies the level
// holds, unless the level file says why not; at least one target; an exit named "Portal2" for
// any portal; two looks on every target, switch and rope that has looks; the knocked-out look
// of every enemy a beam can strike; a kinematic body on every hurdle that moves; and mirrors
// and beam stoppers on the layer beams are cast against. One problem a line, naming the file
// and the object.
#include <string>
#include <vector>

#include "game/level_tools/campaign.h"

namespace ink {

class Object;

// The level file's key that says why total_enemies differs from what the level holds (a
// target only a cutter reaches and that has no looks, say).
inline constexpr const char* kCountNoteKey = "$totalEnemiesNote";

// The checks on one loaded level tree (a template prototype); countNote is the file's
// kCountNoteKey text, if any.
std::vector<LevelProblem> CheckMonsterLevelTree(const Object& root, const std::string& file,
                                                const std::string& countNote = {});

}  // namespace ink
