/*
 * Gives a character its body settings, its reactions to touch and its two ways of leaving play.
 * Bees and killers both fail the level, but only a killer takes the character out through Lose.
 * StopPlayer instead freezes it, by saving a pose that Update then writes back each frame.
 */
#include "game/sd/player_script_sd.h"

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody_2d.h"
#include "game/sd/game_manager_sd.h"

namespace ink {

INK_COMPONENT(PlayerScriptSD) {
  t.Method("MakePlayerNonKinematic", &PlayerScriptSD::MakePlayerNonKinematic)
      .Method("StopPlayer", &PlayerScriptSD::StopPlayer)
      .Method("Lose", &PlayerScriptSD::Lose);
}

void PlayerScriptSD::Reflect(FieldVisitor& v) {
  v("rb", rb);
  v("playerMass", playerMass);
  v("playerGravity", playerGravity);
  v("stoppingPos", stoppingPos);
  v("stoppingRot", stoppingRot);
  v("hasPlayerStopped", hasPlayerStopped);
  v("anim", anim);
}

void PlayerScriptSD::Start() {
  // Replaces any rb set in the template with the body on this object.
  rb = GetComponent<Rigidbody2D>();
  if (Rigidbody2D* body = rb.get()) {
    body->SetMass(playerMass);
    body->SetGravityScale(playerGravity);
  }
}

void PlayerScriptSD::Update() {
  if (!hasPlayerStopped) return;
  transform().SetPosition(stoppingPos);
  transform().SetRotation(stoppingRot);
}

// A bee leaves the character active so that it can cry, and a touch of the stroke only scares it.
void PlayerScriptSD::OnCollisionEnter2D(const Collision2D& collision) {
  Object* other = collision.other.get();
  if (!other) return;
  if (other->CompareTag("Bee")) {
    if (Animator* a = anim.get()) a->SetTrigger("Cry");
    if (GameManagerSD* gm = GameManagerSD::instance.get()) gm->LevelFail();
  } else if (other->CompareTag("Line")) {
    if (Animator* a = anim.get()) a->SetTrigger("Scared");
  } else if (other->CompareTag("Killer")) {
    Lose();
  }
}

// Killers with trigger colliders arrive here, solid ones through the collision handler; both lead
// to Lose.
void PlayerScriptSD::OnTriggerEnter2D(const Trigger2D& trigger) {
  Object* other = trigger.other.get();
  if (other && other->CompareTag("Killer")) Lose();
}

void PlayerScriptSD::MakePlayerNonKinematic() {
  if (Rigidbody2D* body = rb.get()) body->SetBodyType(RigidbodyType2D::Dynamic);
}

// The pose is saved once, at the moment of stopping, and nothing here clears the flag again.
void PlayerScriptSD::StopPlayer() {
  if (Rigidbody2D* body = rb.get()) body->SetBodyType(RigidbodyType2D::Kinematic);
  stoppingPos = transform().position();
  stoppingRot = transform().rotation();
  hasPlayerStopped = true;
}

void PlayerScriptSD::Lose() {
  // A contact and a trigger in the same step would take it out twice.
  if (!object().activeSelf()) return;
  // Going inactive first makes a repeated call return at the check above. The object still exists,
  // so its position can be read for the particle.
  object().SetActive(false);
  if (GameManagerSD* gm = GameManagerSD::instance.get()) {
    gm->ShowKillParticle(transform().position());
    gm->LevelFail();
  }
}

}  // namespace ink
