/*
 * Zeroes the velocity of the rigidbody found on or above a colliding object tagged Player; other
 * contacts, and objects without a body, are ignored.
 */
#include "game/dts/bottom_collider_script_dts.h"

#include "engine/core/object.h"
#include "engine/physics/rigidbody_2d.h"

namespace ink {

INK_COMPONENT(BottomColliderScriptDTS) {}

void BottomColliderScriptDTS::OnCollisionEnter2D(const Collision2D& collision) {
  Object* other = collision.other.get();
  if (!other || !other->CompareTag("Player")) return;
  if (auto* body = other->GetComponentInParent<Rigidbody2D>()) body->SetVelocity({0, 0});
}

}  // namespace ink
