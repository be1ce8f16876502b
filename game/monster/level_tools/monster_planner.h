#pragma once
// Mode 3's path-finding bot. It wins a level as a player would, one leg at a time: each leg is
// a joystick path from where the creature stands to the next thing to bump into (a target, a
// switch or rope, thin ice, a portal, or a cutter to shove towards a target or a hurdle). A leg
// is found by A* over space and time (a Space read from a Probe): full-speed moves in 16
// directions, or waits where something moves; never into a wall, a hurdle, a freezing zone
// or a beam, nor under the on-screen joystick on any checked window (a player could not see the
// creature there); never leaving a trail point that a hazard or beam will cross before the
// level is won; and, for the leg that wins, with a wind-back that meets nothing on its way. After
// every leg the real scene is played again up to there, so the next leg starts from where the
// creature truly stands and from what its bump changed; a leg that does not do what it was
// meant to is dropped and the next choice tried, depth first, within a budget of plays.
//
// Game thread only (it plays the session's game). Units: world units, frames of 60 a second.
#include <string>
#include <vector>

#include "engine/input/input_script.h"
#include "game/level_tools/campaign.h"
#include "game/monster/level_tools/monster_probe.h"

namespace ink {

class LevelSession;

namespace monster_plan {

struct PlanOptions {
  // Frames either side of a hazard's time kept clear, so the plan holds started that much
  // earlier or later (the checker's timing shift).
  int timing = 8;
  int maxPlays = 60;         // plays of the real scene the search may use
  long horizonFrames = 900;  // frames a probe watches the world after its prefix
  int maxBranch = 4;         // legs tried from each point, best first
  int maxLegs = 8;
  long maxExpansions = 250000;    // A* nodes a leg may expand
  bool keepOutOfJoystick = true;  // the creature's centre stays clear of the joystick's base
  Body body;
};

struct PlanResult {
  bool won = false;
  std::string error;
  InputScript script;  // the winner, its opening included
  double seconds = 0;  // from the level's first frame to the win
  int plays = 0;       // plays of the real scene used
  int legs = 0;
  double length = 0;     // units the creature is steered
  double narrowest = 0;  // the narrowest passage it goes through, units across
  double steering = 0;   // the steering index: the sum of ds / passage width along the way
  std::vector<std::string> route;  // each leg in words
};

// Plays the level from `opening` (waits and clicks) until a plan wins or the budget is spent.
PlanResult PlanLevel(LevelSession& session, const LevelEntry& level, const InputScript& opening,
                     const PlanOptions& options);

// The passage at p for a creature going in `direction`: across it, from the nearest obstacle
// on one side to the nearest on the other (walls, hazards, beams and what must not be bumped, other
// than `goal`), at most `cap` units.
float PassageWidth(const WorldFrame& world, Vec2 p, Vec2 direction, ObjectRef goal, float cap);

}  // namespace monster_plan
}  // namespace ink
