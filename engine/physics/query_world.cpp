/*
 * Keeps a set of motionless shapes in a Box2D dynamic tree and answers nearest-hit ray casts
 * against them. Each record owns its definition, transform, built pieces and one tree proxy per
 * piece. The proxy's user data leads a cast from the tree back to the record and piece, so those
 * numbers must stay right for as long as the proxy exists. Adding, moving and removing shapes go
 * through Place and Unplace, which keep records and tree in step.
 */
#include "engine/physics/query_world.h"

#include <algorithm>
#include <utility>

#include "engine/core/check.h"
#include "engine/physics/shape_geometry.h"

namespace ink::phys {
namespace {

// A tree proxy names its shape slot and the piece of that shape.
static_assert(sizeof(void*) >= 8, "proxy user data packs two 32-bit numbers");
// The slot takes the high 32 bits and the piece the low 32, so slot 1, piece 2 packs to
// 0x0000000100000002. ProxySlot and ProxyPiece undo this and must change with it.
void* PackProxy(uint32_t slot, int32_t piece) {
  return reinterpret_cast<void*>(uintptr_t(slot) << 32 | uint32_t(piece));
}
uint32_t ProxySlot(void* p) {
  return uint32_t(reinterpret_cast<uintptr_t>(p) >> 32);
}
int32_t ProxyPiece(void* p) {
  return int32_t(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu);
}

}  // namespace

struct QueryWorld::Record {
  ShapeDef def;
  b2Transform xf;
  std::vector<BuiltShape> pieces;
  // Tree proxy ids, in the order of pieces; empty while the shape is out of the tree.
  std::vector<int32_t> proxies;
};

QueryWorld::QueryWorld() : tree_(std::make_unique<b2DynamicTree>()) {}
QueryWorld::~QueryWorld() = default;

QueryWorld::Record* QueryWorld::Find(ShapeId id) {
  return records_.Get(id);
}

const QueryWorld::Record* QueryWorld::Find(ShapeId id) const {
  return records_.Get(id);
}

bool QueryWorld::IsValid(ShapeId shape) const {
  return Find(shape) != nullptr;
}

// Expects r.proxies to be empty, since it appends. The boxes are computed from r.xf, so the
// transform must be set first.
void QueryWorld::Place(Record& r, uint32_t slot) {
  for (size_t i = 0; i < r.pieces.size(); ++i) {
    b2AABB box;
    AsShape(r.pieces[i]).ComputeAABB(&box, r.xf, 0);
    r.proxies.push_back(tree_->CreateProxy(box, PackProxy(slot, int32_t(i))));
  }
}

void QueryWorld::Unplace(Record& r) {
  for (int32_t p : r.proxies) tree_->DestroyProxy(p);
  r.proxies.clear();
}

ShapeId QueryWorld::AddShape(const ShapeDef& def, Vec2 position, float angleRadians) {
  INK_CHECK(def.layer >= 0 && def.layer < kLayerCount);
  const ShapeId id = records_.Insert({});
  Record& r = records_[id.index];
  r.def = def;
  r.def.layer = std::clamp(def.layer, 0, kLayerCount - 1);
  r.xf.Set(ToB2(position), angleRadians);
  r.pieces = BuildShapes(r.def);
  Place(r, id.index);
  return id;
}

void QueryWorld::RemoveShape(ShapeId id) {
  Record* r = Find(id);
  INK_CHECK(r, "shape id is not valid");
  if (!r) return;
  Unplace(*r);
  records_.Remove(id);
}

void QueryWorld::MoveShape(ShapeId id, Vec2 position, float angleRadians) {
  Record* r = Find(id);
  INK_CHECK(r, "shape id is not valid");
  if (!r) return;
  // The old proxies go before the transform changes and new ones are made from it. The pieces are
  // in local space and need no rebuild.
  Unplace(*r);
  r->xf.Set(ToB2(position), angleRadians);
  Place(*r, id.index);
}

void QueryWorld::SetShapeLayer(ShapeId id, int layer) {
  Record* r = Find(id);
  INK_CHECK(r && layer >= 0 && layer < kLayerCount);
  // No proxy is touched, because RayCast reads the layer from the record at the time of the cast.
  if (r && layer >= 0 && layer < kLayerCount) r->def.layer = layer;
}

std::optional<RayHit> QueryWorld::RayCast(Vec2 origin, Vec2 direction, float maxDistance,
                                          uint32_t mask) const {
  Vec2 dir = direction.Normalized();
  // The negated comparison also turns away a NaN distance.
  if (dir == Vec2{} || !(maxDistance > 0)) return std::nullopt;
  struct Callback {
    const QueryWorld& w;
    uint32_t mask;
    ShapeId hit;
    float fraction = 0;
    b2Vec2 normal = b2Vec2(0, 0);
    float RayCastCallback(const b2RayCastInput& input, int32 proxyId) {
      void* data = w.tree_->GetUserData(proxyId);
      const Record& r = w.records_[ProxySlot(data)];
      // Returning the current maxFraction tells the tree to carry on as if this proxy were not
      // there.
      if ((mask & LayerBit(r.def.layer)) == 0) return input.maxFraction;
      b2RayCastOutput out;
      if (!RayCastShape(AsShape(r.pieces[ProxyPiece(data)]), r.xf, input, &out)) {
        return input.maxFraction;
      }
      uint32_t s = ProxySlot(data);
      // Equal distances go to the lower id, so the answer does not hang on tree order.
      if (hit.IsNull() || out.fraction < fraction || (out.fraction == fraction && s < hit.index)) {
        hit = w.records_.HandleAt(s), fraction = out.fraction, normal = out.normal;
      }
      // Shortens the ray to this hit, so the tree can skip boxes farther away.
      return out.fraction;
    }
  } cb{*this, mask};
  // The segment spans the full distance, so a fraction of 0.25 with maxDistance 8 is a hit 2 units
  // out.
  b2RayCastInput input{ToB2(origin), ToB2(origin + dir * maxDistance), 1.0f};
  tree_->RayCast(&cb, input);
  if (cb.hit.IsNull()) return std::nullopt;
  const Record& r = records_[cb.hit.index];
  return RayHit{cb.hit,           {},
                r.def.userData,   origin + dir * (maxDistance * cb.fraction),
                ToVec(cb.normal), maxDistance * cb.fraction,
                cb.fraction};
}

}  // namespace ink::phys
