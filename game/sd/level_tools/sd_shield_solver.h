#pragma once
// Mode 2's bot: shield shapes drawn over the placed level, each played in the headless game.
// Over every person and every run of neighbours (left to right): arches and squarer domes of
// several widths and heights, their feet on whatever stands below; over two or more runs at
// once, a chain of arches in one stroke (hopping over what stands between them); between each
// hive and each person, straight and bent walls of two lengths. Shapes that would leave the
// screen are not tried. Each is drawn in one quick sweep that the level's ink can pay for.
//
// Game thread only, with the level placed. Units: world units, seconds.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/sd/level_tools/sd_layout.h"

namespace ink {

enum class ShieldKind { Arch, Dome, Chain, Wall, BentWall };
// "arch", "dome", "chain", "wall", "bent wall"; "arches", ... when `plural`.
const char* ShieldKindName(ShieldKind kind, bool plural = false);

struct ShieldShape {
  ShieldKind kind = ShieldKind::Arch;
  std::string description;  // "arch over 1-2 of 3, 0.9 wider, 1.1 above"
  std::vector<Vec2> points;
};

struct ShieldGrid {
  int widths = 4;   // arch and dome widths, from 0.5 to 2.2 units beyond the people
  int heights = 3;  // and heights, from 0.5 to 2.4 units above the highest head
};

// Every shape of the grid for this layout, in a fixed order: arches and domes run by run,
// then chains, then walls.
std::vector<ShieldShape> ShieldShapes(const SdLayout& layout, const ShieldGrid& grid);

// The sweep's length: as many frames as the ink pays points for, at most 0.4 s.
double ShieldSweepSeconds(int ink);

}  // namespace ink
