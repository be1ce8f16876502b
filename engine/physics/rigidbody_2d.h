#pragma once
// A rigid body on an object. Its colliders are the Collider2D components on the same object
// and on children that have no body of their own. The body follows the object's transform
// when game code moves it (a teleport), and writes its motion back after every step.
#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/core/transient.h"
#include "engine/physics/physics_world.h"

namespace ink {

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
template <>
struct EnumTraits<RigidbodyType2D> {
  static constexpr const char* names[] = {"Dynamic", "Kinematic", "Static"};
};

enum class ForceMode2D { Force, Impulse };

class PhysicsSystem;

class Rigidbody2D : public Component {
 public:
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  float mass = 1;  // kg; the shapes' own mass when useAutoMass
  bool useAutoMass = false;
  float gravityScale = 1;
  float linearDrag = 0;       // 1/s
  float angularDrag = 0.05f;  // 1/s
  bool freezeRotation = false;
  bool continuous = false;  // continuous collision detection against moving bodies
  bool simulated = true;
  bool canSleep = true;  // false keeps it simulated while at rest

  ~Rigidbody2D() override;

  void Reflect(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Switching type at run time keeps the body and its shapes.
  void SetBodyType(RigidbodyType2D type);
  Vec2 velocity() const;
  void SetVelocity(Vec2 v);
  float angularVelocity() const;  // degrees/s
  void SetAngularVelocity(float degreesPerSecond);
  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
  // Kinematic moves that carry what rests on them: reached during the next step.
  void MovePosition(Vec2 worldPosition);
  void MoveRotation(float worldDegrees);
  Vec2 position() const;
  float rotation() const;  // degrees
  bool IsAwake() const;
  void WakeUp();
  void Sleep();
  void SetGravityScale(float s);
  void SetSimulated(bool on);
  void SetMass(float kg);
  // Held on a moving carrier body that game code poses it on every frame (a line pinned to a
  // turning plank): it stops meeting static shapes and the carrier's, feels no gravity and is
  // not swept as continuous, and still meets every other moving body. nullptr lets it go.
  void HoldOn(const Rigidbody2D* carrier);

  phys::BodyId bodyId() const { return state_->body; }

 private:
  friend class PhysicsSystem;
  struct State {
    phys::BodyId body;
    Vec2 lastPosition;  // the pose last written to or read from the transform
    float lastRotation = 0;
    bool hasMoveTarget = false, hasRotateTarget = false, movedByTarget = false;
    Vec2 moveTarget;
    float rotateTarget = 0;
    bool settingsDirty = true;
    bool massDirty = true;
    Id heldOn;          // the carrier's component; null when free
    bool held = false;  // the world has it held (on a carrier that may since have gone)
  };
  phys::PhysicsWorld* World() const;
  Transient<State> state_;
};

}  // namespace ink
