/*
 * Steers a bee and handles what it hits. FixedUpdate works out the direction to the target and
 * writes it as velocity, except during a bounce, which OnCollisionEnter2D starts with a push.
 * ChangeTarget flips followPlayer and picks the new target to match. StopBee saves a pose that
 * FixedUpdate then restores on every step, and KillBee switches the bee off and has the game
 * manager show the effect.
 */
#include "game/sd/bee_controller_sd.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/platform/haptics.h"
#include "game/dts/sound_manager_dts.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/level_handler_sd.h"
#include "game/sd/line_sd.h"
#include "game/sd/sound_manager_sd.h"
#include "game/shell/play_sound.h"

namespace ink {

INK_COMPONENT(BeeControllerSD) {
  t.Method("AssignPlayerTarget", &BeeControllerSD::AssignPlayerTarget)
      .Method("AssignLineTarget", &BeeControllerSD::AssignLineTarget)
      .Method("ChangeTarget", &BeeControllerSD::ChangeTarget)
      .Method("StopBee", &BeeControllerSD::StopBee)
      .Method("KillBee", &BeeControllerSD::KillBee);
}

void BeeControllerSD::Reflect(FieldVisitor& v) {
  v("target", target);
  v("moveSpeed", moveSpeed);
  v("obstaclePushForce", obstaclePushForce);
  v("rb", rb);
  v("hasCollided", hasCollided);
  v("direction", direction);
  v("beeMass", beeMass);
  v("timer", timer);
  v("stopBee", stopBee);
  v("stoppingPos", stoppingPos);
  v("stoppingRot", stoppingRot);
  v("stoppingScale", stoppingScale);
  v("boxCollider", boxCollider);
  v("yScale", yScale);
  v("anim", anim);
  v("numberOfLineCollisions", numberOfLineCollisions);
  v("followPlayer", followPlayer);
}

void BeeControllerSD::Start() {
  rb = GetComponent<Rigidbody2D>();
  if (Rigidbody2D* body = rb.get()) {
    body->SetMass(beeMass);
    // With gravity on, the bee would sag during a bounce, when no velocity is written.
    body->SetGravityScale(0);
  }
  // A level without a character leaves the bee with no target: it hovers where it was made
  // (the level handler has said so in the log).
  if (Runtime::Get().FindWithTag("Player")) AssignPlayerTarget();
  boxCollider = GetComponent<BoxCollider2D>();
  // Taken before ManageYScale first runs, since that may turn the local scale negative.
  yScale = transform().localScale().y;
  anim = object().GetComponentInChildren<Animator>();
  moveSpeed = Random::Range(kMinSpeed, kMaxSpeed);
}

void BeeControllerSD::FixedUpdate() {
  // A new hit inside the window does not set the timer back, so the window is measured from the
  // first hit. With steps of 0.02 s it ends on the 13th, at 0.26 s.
  if (hasCollided) {
    timer += Time::deltaTime();
    if (timer > kBounceSeconds) {
      hasCollided = false;
      timer = 0;
    }
  }
  // Stays zero with no target or when the bee is practically on it, which avoids a division by
  // zero; the velocity written below is then zero too.
  direction = {};
  if (Object* t = target.get()) {
    const Vec3 d = t->transform().position() - transform().position();
    const float length = d.Length();
    if (length > 0.00001f) direction = d / length;
  }
  ManageYScale();
  // Checked after ManageYScale, so the saved scale overrides a flip made in this step. The pose is
  // written again on each step because StopBee does not clear the body's velocity.
  if (stopBee) {
    transform().SetPosition(stoppingPos);
    transform().SetRotation(stoppingRot);
    transform().SetLocalScale(stoppingScale);
    return;
  }
  transform().SetRotation(std::atan2(direction.y, direction.x) * kRad2Deg);
  if (!hasCollided)
    if (Rigidbody2D* body = rb.get()) body->SetVelocity(direction.xy() * moveSpeed);
}

// A bee flying left is rotated by about 180 degrees and would be upside down; a negative y scale
// turns it upright again. For a bee at x 5 and a target at x 3 the scale becomes -yScale. At equal
// x the present sign stays, so the bee does not flicker.
void BeeControllerSD::ManageYScale() {
  Object* t = target.get();
  if (!t) return;
  const float beeX = transform().position().x;
  const float targetX = t->transform().position().x;
  if (beeX == targetX) return;
  Vec3 scale = transform().localScale();
  scale.y = beeX < targetX ? yScale : -yScale;
  transform().SetLocalScale(scale);
}

void BeeControllerSD::OnCollisionEnter2D(const Collision2D& collision) {
  Object* other = collision.other.get();
  if (!other) return;
  const bool line = other->CompareTag("Line");
  const bool player = other->CompareTag("Player");
  if (line || player) {
    if (line) {
      ++numberOfLineCollisions;
      if (numberOfLineCollisions % kHitsPerTargetChange == 0) ChangeTarget();
    } else {
      PlaySound(&SoundManagerSD::beeHitSound);
      SoundManagerDTS* settings = SoundManagerDTS::instance.get();
      LevelHandlerSD* level = LevelHandlerSD::instance.get();
      // The allowance is only spent while vibration is on.
      if (settings && settings->VibrationOn && level && level->IsVibrationAvaialble())
        Haptics::LightImpact();
    }
    // Keeps FixedUpdate from overwriting the push below with the cruising velocity. The push runs
    // against the direction of the last step, even if ChangeTarget has just picked a new target.
    hasCollided = true;
    if (Rigidbody2D* body = rb.get())
      body->AddForce(-direction.xy() * obstaclePushForce, ForceMode2D::Impulse);
  } else if (other->CompareTag("Killer")) {
    KillBee();
  }
}

void BeeControllerSD::OnTriggerEnter2D(const Trigger2D& trigger) {
  Object* other = trigger.other.get();
  if (other && other->CompareTag("Killer")) KillBee();
}

void BeeControllerSD::AssignPlayerTarget() {
  if (LevelHandlerSD* level = LevelHandlerSD::instance.get())
    target = level->GetRandomPlayerTarget();
}

void BeeControllerSD::AssignLineTarget() {
  if (LineSD* line = LineSD::instance.get()) target = line->GetObjectAtPoint();
}

// The old flag decides: a bee that was chasing a character goes to the line, and the reverse. If
// no line or level handler exists, the old target stays.
void BeeControllerSD::ChangeTarget() {
  const bool wasFollowingPlayer = followPlayer;
  followPlayer = !followPlayer;
  if (wasFollowingPlayer)
    AssignLineTarget();
  else
    AssignPlayerTarget();
}

void BeeControllerSD::StopBee() {
  stopBee = true;
  stoppingPos = transform().position();
  stoppingRot = transform().rotation();
  stoppingScale = transform().localScale();
  if (BoxCollider2D* box = boxCollider.get()) box->SetEnabled(false);
  if (Animator* a = anim.get()) a->SetTrigger("Idle");
}

void BeeControllerSD::KillBee() {
  // A contact and a trigger in the same step would kill it twice.
  if (!object().activeSelf()) return;
  // Switched off, not destroyed, so its position can still be read for the effect.
  object().SetActive(false);
  if (GameManagerSD* gm = GameManagerSD::instance.get())
    gm->ShowKillParticle(transform().position());
}

}  // namespace ink
