/*
 * Gives game code a handle on a body that lives in the PhysicsSystem's world. Settings are plain
 * fields: setters store them and raise a dirty flag in state_, while velocity, force and sleep
 * calls go straight to the world through World(). When there is no valid body, those calls do
 * nothing and the getters fall back to zero or the transform. Angles are degrees here and radians
 * in the world, so they are converted on each crossing.
 */
#include "engine/physics/rigidbody_2d.h"

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_system.h"

namespace ink {

INK_COMPONENT(Rigidbody2D) {}

Rigidbody2D::~Rigidbody2D() {
  // Get() may give null here, in which case there is nothing to release from. OnDestroy makes the
  // same call, so Release can be reached twice for one component.
  if (PhysicsSystem* ps = PhysicsSystem::Get()) ps->Release(*this);
}

void Rigidbody2D::Reflect(FieldVisitor& v) {
  v("bodyType", bodyType);
  v("mass", mass);
  v("useAutoMass", useAutoMass);
  v("gravityScale", gravityScale);
  v("linearDrag", linearDrag);
  v("angularDrag", angularDrag);
  v("freezeRotation", freezeRotation);
  v("continuous", continuous);
  v("simulated", simulated);
  v("canSleep", canSleep);
}

// Null when there is no physics system or state_->body is not valid in its world; callers test
// this one pointer instead of both conditions.
phys::PhysicsWorld* Rigidbody2D::World() const {
  PhysicsSystem* ps = PhysicsSystem::Get();
  return ps && ps->world().IsValid(state_->body) ? &ps->world() : nullptr;
}

void Rigidbody2D::OnEnable() {
  state_->settingsDirty = true;
  PhysicsSystem* ps = &PhysicsSystem::Of(Runtime::Get());
  ps->Track(*this);
}

void Rigidbody2D::OnDisable() {
  state_->settingsDirty = true;
}

void Rigidbody2D::OnDestroy() {
  if (PhysicsSystem* ps = PhysicsSystem::Get()) ps->Release(*this);
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  bodyType = type;
  state_->settingsDirty = true;
  // Syncs at once rather than leaving the flag for later, unlike SetGravityScale and SetSimulated.
  if (PhysicsSystem* ps = PhysicsSystem::Get()) ps->Sync();
}

Vec2 Rigidbody2D::velocity() const {
  auto* w = World();
  return w ? w->GetLinearVelocity(state_->body) : Vec2{};
}
void Rigidbody2D::SetVelocity(Vec2 v) {
  if (auto* w = World()) w->SetLinearVelocity(state_->body, v);
}
float Rigidbody2D::angularVelocity() const {
  auto* w = World();
  return w ? w->GetAngularVelocity(state_->body) * kRad2Deg : 0;
}
void Rigidbody2D::SetAngularVelocity(float dps) {
  if (auto* w = World()) w->SetAngularVelocity(state_->body, dps * kDeg2Rad);
}

void Rigidbody2D::HoldOn(const Rigidbody2D* carrier) {
  // Stores the carrier's component id, not a pointer, so nothing here dangles if the carrier is
  // destroyed.
  state_->heldOn = carrier ? carrier->componentId() : Id{};
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode2D mode) {
  // Comes before World(), so that the lookup sees the body as this sync leaves it.
  if (PhysicsSystem* ps = PhysicsSystem::Get()) ps->SyncForForce(*this);
  auto* w = World();
  if (!w) return;
  if (mode == ForceMode2D::Force)
    w->ApplyForce(state_->body, force);
  else
    w->ApplyImpulse(state_->body, force);
}

void Rigidbody2D::AddForceAtPosition(Vec2 force, Vec2 point, ForceMode2D mode) {
  if (PhysicsSystem* ps = PhysicsSystem::Get()) ps->SyncForForce(*this);
  auto* w = World();
  if (!w) return;
  if (mode == ForceMode2D::Force)
    w->ApplyForceAtPoint(state_->body, force, point);
  else
    w->ApplyImpulseAtPoint(state_->body, force, point);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  auto* w = World();
  if (!w) return;
  if (mode == ForceMode2D::Force) {
    w->ApplyTorque(state_->body, torque);
  } else {
    // An angular impulse changes the spin by torque / inertia: 6 on an inertia of 2 adds 3 rad/s.
    // A body with zero inertia is left alone, which also avoids the division.
    float inertia = w->GetInertia(state_->body);
    if (inertia > 0)
      w->SetAngularVelocity(state_->body, w->GetAngularVelocity(state_->body) + torque / inertia);
  }
}

// Only records the target, so it works without a body, and a second call before the target is used
// replaces the first.
void Rigidbody2D::MovePosition(Vec2 p) {
  state_->hasMoveTarget = true;
  state_->moveTarget = p;
}
void Rigidbody2D::MoveRotation(float deg) {
  state_->hasRotateTarget = true;
  state_->rotateTarget = deg;
}

Vec2 Rigidbody2D::position() const {
  auto* w = World();
  return w ? w->GetPosition(state_->body) : transform().position().xy();
}
float Rigidbody2D::rotation() const {
  auto* w = World();
  return w ? w->GetAngleRadians(state_->body) * kRad2Deg : transform().rotation();
}
bool Rigidbody2D::IsAwake() const {
  auto* w = World();
  return w && w->IsAwake(state_->body);
}
void Rigidbody2D::WakeUp() {
  if (auto* w = World()) w->SetAwake(state_->body, true);
}
void Rigidbody2D::Sleep() {
  if (auto* w = World()) w->SetAwake(state_->body, false);
}
void Rigidbody2D::SetGravityScale(float s) {
  gravityScale = s;
  state_->settingsDirty = true;
}
void Rigidbody2D::SetSimulated(bool on) {
  simulated = on;
  state_->settingsDirty = true;
}
void Rigidbody2D::SetMass(float kg) {
  mass = kg;
  // Mass has its own flag, apart from settingsDirty.
  state_->massDirty = true;
}

}  // namespace ink
