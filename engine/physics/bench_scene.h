#pragma once
// The shared load scene: a walled floor under a grid of dynamic boxes and circles, built
// either as a bare world or as objects with components. Both are made in the same order, so
// the runtime's world steps bit for bit like the bare one: the benchmarks of engine overhead
// compare the same work, and the tests hold them to it. Main thread only.
#include <vector>

#include "engine/physics/physics_world.h"

namespace ink {
class Object;
class Runtime;
}  // namespace ink

namespace ink::phys {

// Adds the floor, the walls and `bodies` dynamic bodies (alternating boxes and circles,
// 0.8 units across, in rows 25 wide above the floor, never sleeping). Returns the dynamic
// bodies.
std::vector<BodyId> BuildBenchWorld(PhysicsWorld& world, int bodies);

}  // namespace ink::phys

namespace ink {

// The same scene in the runtime: a floor and two walls with colliders only, and an object
// with a body and a collider for each dynamic body. Returns those objects.
std::vector<Object*> BuildBenchObjects(Runtime& rt, int bodies);

}  // namespace ink
