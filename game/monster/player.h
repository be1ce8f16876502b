#pragma once
// The creature of mode 3, on the root of the player template: it moves with the joystick,
// meets the level's pieces (portals, deadly zones and obstacles, targets, buttons, ropes,
// breaking ice), and runs the level's ending once its trail has wound back: the success or
// failure look, then the complete or fail screen one second later.
//
// Its trails (Line_1 from the level's start, Line_2 from a portal's exit) are DrawLine objects
// of the same template. Game thread only; speeds in world units per second, waits in game
// time except the sprite-mask release (unscaled).
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace ink {

class DrawLine;
class Joystick;
class Rigidbody2D;
class SpriteRenderer;

class Player : public Component {
 public:
  static inline Ref<Player> instance;
  // Counted targets still to reach; may go below zero.
  static inline int enemies = 0;

  ObjectRef Line_1;                       // the trail from the level's start
  ObjectRef Line_2;                       // the trail from a portal's exit
  std::vector<std::string> PlayerSprits;  // looks: [0] normal, [1] success, [2] failure
  float moveSpeed = 5;                    // units/s at full deflection
  Ref<Joystick> joystick;                 // the controller's, taken at start
  Ref<Rigidbody2D> rb;
  Ref<SpriteRenderer> sr;
  bool Isfail = true;      // the failure ending has not run
  bool Iscomplete = true;  // the success ending has not run
  float horizontalInput = 0, verticalInput = 0;

  void Reflect(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnTriggerEnter2D(const Trigger2D& trigger) override;
  void OnCollisionEnter2D(const Collision2D& collision) override;

  DrawLine* Trail1() const;
  DrawLine* Trail2() const;

 private:
  void ReadInput();
  void CheckEnding();
  void ShowLook(int look);
  void EnterPortal();
  void StruckByHazard();
  void ReachTarget(Object& target);
  Routine ShowUi(std::string check);
};

}  // namespace ink
