#pragma once
// What a component hears when its object touches another in the physics world.
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace ink {

struct Collision2D {
  ObjectRef other;                 // the object touched
  ComponentRefBase collider;       // the other object's collider component
  ComponentRefBase otherCollider;  // our own collider that was touched
  Vec2 point;                      // a world contact point, units
  Vec2 normal;                     // from us towards the other object
  Vec2 relativeVelocity;           // other minus ours at the point, units/s
};

struct Trigger2D {
  ObjectRef other;
  ComponentRefBase collider;       // the other object's collider
  ComponentRefBase otherCollider;  // ours
};

}  // namespace ink
