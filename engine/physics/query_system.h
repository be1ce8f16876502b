#pragma once
// The ray-query world inside the runtime: it owns the QueryWorld that the query colliders live
// in, brings it in line with their objects before every cast, and answers Physics::Raycast.
// Each scene starts with a fresh world, as the 2D physics does. Main thread only.
//
// A cast costs no allocation: the sync compares each collider's pose with the one it was
// built at and touches the world only for what moved. Still, the sync walks every collider;
// casts that move nothing between them (a beam's bounces) share one sync in a QueryBatch.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/system.h"
#include "engine/physics/query_world.h"

namespace ink {

class Runtime;
class Object;
class QueryCollider;

// What a beam struck. Valid for the frame it was cast in.
struct RaycastHit {
  QueryCollider* collider = nullptr;
  Vec3 point;   // world units; z is the ray origin's
  Vec3 normal;  // unit, in the x-y plane, facing the ray
  float distance = 0;
  explicit operator bool() const { return collider != nullptr; }
  Object* object() const;  // the collider's object, or null for no hit
};

class QuerySystem final : public System {
 public:
  explicit QuerySystem(Runtime& rt);
  ~QuerySystem() override;

  static QuerySystem* Get();  // of the current runtime; created on first use
  phys::QueryWorld& world() { return *world_; }

  void OnSceneLoaded(Id scene) override;
  // Brings the world in line with the colliders' objects now (every cast does this first).
  void Sync();

  // Component bookkeeping (the colliders call these).
  void Track(QueryCollider& c);
  void Release(QueryCollider& c);

  RaycastHit Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask);

 private:
  friend class QueryBatch;
  void SyncCollider(QueryCollider& c);
  void RemoveShape(QueryCollider& c);

  Runtime& rt_;
  std::unique_ptr<phys::QueryWorld> world_;
  std::vector<Id> colliders_;  // QueryCollider components
  int batches_ = 0;            // open QueryBatches
  bool batchSynced_ = false;   // the open batch has synced
};

// While one is open (they nest), every cast syncs the world only if none has since the
// outermost batch opened: for casts between which nothing is moved, switched or made, such as
// one beam's bounces. A cast made after something changed inside a batch would see the world
// as it was. Main thread only; open it on the stack.
class QueryBatch {
 public:
  QueryBatch();
  ~QueryBatch();
  QueryBatch(const QueryBatch&) = delete;
  QueryBatch& operator=(const QueryBatch&) = delete;

 private:
  QuerySystem* system_;
};

// Casts in the ray-query world (the beams' world; Physics2D holds the bodies' queries).
struct Physics {
  static constexpr uint32_t kDefaultLayer = 1u << 0;  // the mask of layer 0 alone
  static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
  // The nearest collider on a layer in the mask along the ray, within maxDistance units. The
  // ray runs in the x-y plane (direction's z is ignored); a ray that starts inside a collider
  // does not hit it; a zero direction hits nothing.
  static RaycastHit Raycast(Vec3 origin, Vec3 direction, float maxDistance = 1e6f,
                            uint32_t layerMask = kAllLayers);
};

}  // namespace ink
