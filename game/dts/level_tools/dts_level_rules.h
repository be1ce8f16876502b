#pragma once
// What a mode-1 level must hold: a handler at the root, enemies, a draw area the line drawer
// can find, a hint, the mechanism its level type needs (and a touch that sets it off), and
// characters whose looks cover every skin. One problem a line, naming the file and the object.
// Needs the current runtime for layer names.
#include <cstdint>
#include <string>
#include <vector>

#include "game/level_tools/campaign.h"

namespace ink {

class Object;

// Skins a player can wear: an enemy needs a look and a broken model for each.
inline constexpr int kDtsSkinCount = 4;

// The line drawer's layer mask for the draw area, from the mode scene; problems when the
// scene has no drawer or its mask is empty.
uint32_t DrawerMask(const CampaignInfo& campaign, std::vector<LevelProblem>* problems = nullptr);

// The checks on one loaded level tree (a template prototype).
std::vector<LevelProblem> CheckDtsLevelTree(const Object& root, const std::string& file,
                                            uint32_t drawMask, int skinCount = kDtsSkinCount);

}  // namespace ink
