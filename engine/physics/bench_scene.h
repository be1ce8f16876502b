#pragma once
// The shared load scene: a walled floor under a grid of dynamic boxes and circles. Benchmarks
// of the bare world and of the full runtime build the same bodies, and so does the
// determinism test.
#include <vector>

#include "engine/physics/physics_world.h"

namespace ink::phys {

// Adds the floor, the walls and `bodies` dynamic bodies (alternating boxes and circles,
// 0.8 units across, in rows 25 wide above the floor, never sleeping). Returns the dynamic
// bodies.
std::vector<BodyId> BuildBenchWorld(PhysicsWorld& world, int bodies);

}  // namespace ink::phys
