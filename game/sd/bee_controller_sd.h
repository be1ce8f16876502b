#pragma once
// One bee. Every physics step it turns to its target and flies straight at it at its own
// cruising speed (drawn once, 2.5 to 5 units/s, from the game's seeded source); a hit on the
// line or on a character pushes it back and leaves it to the physics for a quarter of a second.
// Every tenth line hit swaps its target between a point of the line and a random character.
// "Killer" objects destroy it; the end of the level freezes it in its pose.
//
// Steering runs in FixedUpdate, contacts after the physics step; all on the game thread.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace ink {

class Animator;
class BoxCollider2D;
class Rigidbody2D;

class BeeControllerSD : public Component {
 public:
  static constexpr float kMinSpeed = 2.5f;         // units/s
  static constexpr float kMaxSpeed = 5.0f;         // units/s
  static constexpr float kBounceSeconds = 0.25f;   // physics time left to the impulse
  static constexpr int kHitsPerTargetChange = 10;  // line hits

  ObjectRef target;              // a character, or a "Point" marker on the line
  float moveSpeed = 5;           // units/s; drawn anew at start
  float obstaclePushForce = 10;  // impulse of a hit, kg·units/s
  Ref<Rigidbody2D> rb;           // fetched at start
  bool hasCollided = false;      // in the bounce window
  Vec3 direction;                // unit vector to the target; zero when on it
  float beeMass = 1;             // kg
  float timer = 0;               // seconds into the bounce window
  bool stopBee = false;
  Vec3 stoppingPos;                // world units
  float stoppingRot = 0;           // degrees about z
  Vec3 stoppingScale;              // local
  Ref<BoxCollider2D> boxCollider;  // fetched at start
  float yScale = 1;                // upright local y scale, taken at start
  Ref<Animator> anim;              // the first animator on the bee or its children
  int numberOfLineCollisions = 0;
  bool followPlayer = true;  // chasing a character (true) or a line point (false)

  void Reflect(FieldVisitor& v) override;
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;
  void OnTriggerEnter2D(const Trigger2D& trigger) override;

  void AssignPlayerTarget();
  void AssignLineTarget();
  void ChangeTarget();
  void ManageYScale();
  void StopBee();
  void KillBee();
};

}  // namespace ink
