/*
 * Answers ray casts against colliders whose shapes are built lazily. Colliders register by id; a
 * sync walks that list and creates, moves, relayers or removes shapes to match their objects, then
 * the cast runs and the hit shape's user data leads back to its collider. An open QueryBatch lets
 * later casts skip the walk once one has run. Tracking alone makes nothing hittable: a shape
 * appears only at the next sync.
 */
#include "engine/physics/query_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/query_collider.h"

namespace ink {

namespace {
constexpr float kPoseEpsilon = 1e-5f;  // units, and degrees for the rotation

bool Near(Vec2 a, Vec2 b) {
  return std::fabs(a.x - b.x) < kPoseEpsilon && std::fabs(a.y - b.y) < kPoseEpsilon;
}

// One walk up an object's parents: whether all are active, and a stamp that changes whenever
// a transform on the chain does (versions only grow, and a new parent bumps the child's), so
// an unmoved collider costs this walk and no trigonometry.
struct Chain {
  bool active = true;
  uint64_t stamp = kHashSeed;
};
// The loop does not stop at an inactive parent, so the stamp covers the whole chain up to the
// root.
Chain Walk(const Object& object) {
  Chain c;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    c.active = c.active && t->object().activeSelf();
    c.stamp = (c.stamp ^ t->version()) * 1099511628211ull;
    c.stamp = (c.stamp ^ t->object().id().generation) * 1099511628211ull;
  }
  return c;
}
}  // namespace

Object* RaycastHit::object() const {
  return collider ? &collider->object() : nullptr;
}

QuerySystem::QuerySystem(Runtime& rt) : rt_(rt), world_(std::make_unique<phys::QueryWorld>()) {}
QuerySystem::~QuerySystem() = default;

QuerySystem* QuerySystem::Get() {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  if (auto* s = rt->GetSystem<QuerySystem>()) return s;
  return rt->AddSystem(std::make_unique<QuerySystem>(*rt));
}

void QuerySystem::Track(QueryCollider& c) {
  if (std::find(colliders_.begin(), colliders_.end(), c.componentId()) == colliders_.end())
    colliders_.push_back(c.componentId());
}

void QuerySystem::Release(QueryCollider& c) {
  RemoveShape(c);
  std::erase(colliders_, c.componentId());
}

// Clearing the handle makes the next sync treat the collider as not built, so its shape is made
// anew once it is active again.
void QuerySystem::RemoveShape(QueryCollider& c) {
  auto& st = *c.state_;
  if (world_->IsValid(st.shape)) world_->RemoveShape(st.shape);
  st.shape = {};
}

void QuerySystem::OnSceneLoaded(Id) {
  // Colliders kept across the load are rebuilt at the next sync: their old ids mean nothing in
  // the new world.
  world_ = std::make_unique<phys::QueryWorld>();
  for (Id id : colliders_)
    if (auto* c = static_cast<QueryCollider*>(rt_.ResolveComponent(id))) c->state_->shape = {};
}

void QuerySystem::SyncCollider(QueryCollider& c) {
  auto& st = *c.state_;
  Chain chain = Walk(c.object());
  if (!c.enabled() || !chain.active || c.object().dormant()) {
    RemoveShape(c);
    return;
  }
  int layer = std::clamp(c.object().layer(), 0, phys::kLayerCount - 1);
  uint64_t hash = c.GeometryHash();
  bool built = world_->IsValid(st.shape);
  // The layer is no part of the stamp or the hash, so it is compared by itself even when nothing
  // else changed.
  if (built && chain.stamp == st.builtStamp && hash == st.builtHash) {
    if (layer != st.builtLayer) world_->SetShapeLayer(st.shape, layer);
    st.builtLayer = layer;
    return;
  }
  const Transform& t = c.transform();
  Vec2 position = t.position().xy();
  float rotation = t.rotation();
  Vec3 lossy = t.lossyScale();
  Vec2 scale{lossy.x, lossy.y};
  // Scale is baked into the shape's definition, so a new scale needs a rebuild, while a new
  // position or rotation only moves the shape.
  if (!built || hash != st.builtHash || !Near(scale, st.builtScale)) {
    RemoveShape(c);
    phys::ShapeDef def = c.Shape(scale);
    def.layer = layer;
    // Lets Raycast find the collider from the hit shape.
    def.userData = PackId(c.componentId());
    st.shape = world_->AddShape(def, position, rotation * kDeg2Rad);
  } else {
    if (!Near(position, st.builtPosition) ||
        std::fabs(DeltaAngle(rotation, st.builtRotation)) >= kPoseEpsilon)
      world_->MoveShape(st.shape, position, rotation * kDeg2Rad);
    if (layer != st.builtLayer) world_->SetShapeLayer(st.shape, layer);
  }
  st.builtStamp = chain.stamp;
  st.builtHash = hash;
  st.builtPosition = position;
  st.builtRotation = rotation;
  st.builtScale = scale;
  st.builtLayer = layer;
}

void QuerySystem::Sync() {
  for (size_t i = 0; i < colliders_.size(); ++i)
    if (auto* c = static_cast<QueryCollider*>(rt_.ResolveComponent(colliders_[i])))
      SyncCollider(*c);
}

RaycastHit QuerySystem::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                uint32_t layerMask) {
  // Outside a batch every cast syncs; five bounces in one batch sync once, at the first.
  if (batches_ == 0 || !batchSynced_) {
    Sync();
    batchSynced_ = batches_ > 0;
  }
  auto hit = world_->RayCast(origin.xy(), direction.xy(), maxDistance, layerMask);
  if (!hit) return {};
  auto* c = static_cast<QueryCollider*>(rt_.ResolveComponent(UnpackId(hit->userData)));
  // A hit whose component no longer resolves counts as a miss; nothing behind it is tried.
  if (!c) return {};
  return {c, {hit->point, origin.z}, {hit->normal, 0}, hit->distance};
}

QueryBatch::QueryBatch() : system_(QuerySystem::Get()) {
  // Only the step from 0 to 1 clears the flag, so a nested batch keeps the outer one's sync.
  if (system_ && system_->batches_++ == 0) system_->batchSynced_ = false;
}

QueryBatch::~QueryBatch() {
  if (system_ && --system_->batches_ == 0) system_->batchSynced_ = false;
}

RaycastHit Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask) {
  // Without a current runtime there is no system, and the cast is a miss.
  QuerySystem* qs = QuerySystem::Get();
  return qs ? qs->Raycast(origin, direction, maxDistance, layerMask) : RaycastHit{};
}

}  // namespace ink
