#pragma once
// A character the player protects in mode 2 (tagged "Player"). It waits kinematic until the
// stroke is finished, then falls and can be pushed. A bee's touch makes it cry and loses the
// level; the line coming near scares it; a "Killer" object takes it out of play and loses the
// level. After a win it holds its pose. Game thread only; contacts arrive after physics steps.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace ink {

class Animator;
class Rigidbody2D;

class PlayerScriptSD : public Component {
 public:
  Ref<Rigidbody2D> rb;  // fetched at start
  float playerMass = 1;
  float playerGravity = 1;
  Vec3 stoppingPos;       // world units, captured by StopPlayer()
  float stoppingRot = 0;  // degrees about z
  bool hasPlayerStopped = false;
  Ref<Animator> anim;  // triggers "Cry" and "Scared"

  void Reflect(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;
  void OnTriggerEnter2D(const Trigger2D& trigger) override;

  void MakePlayerNonKinematic();
  void StopPlayer();
  void Lose();
};

}  // namespace ink
