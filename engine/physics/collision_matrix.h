#pragma once
// Which of the 32 layers meet in the physics world. Every pair collides until told otherwise;
// the relation is symmetric. The project's matrix ("ignoreCollisions" in project.json, and
// Physics2D::IgnoreLayerCollision) lives in the PhysicsSystem and outlives scenes: each
// scene's fresh world starts from it.
//
// Plain data; layers are 0..31 (a layer outside is our bug).
#include <cstdint>

namespace ink::phys {

inline constexpr int kLayerCount = 32;
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr uint32_t LayerBit(int layer) {
  return 1u << layer;
}
constexpr bool ValidLayer(int layer) {
  return layer >= 0 && layer < kLayerCount;
}

class CollisionMatrix {
 public:
  CollisionMatrix();  // every pair collides
  void Set(int a, int b, bool collide);
  bool Collide(int a, int b) const;
  uint32_t Mask(int layer) const;  // the layers `layer` meets, one bit each
  bool operator==(const CollisionMatrix&) const = default;

 private:
  uint32_t rows_[kLayerCount];  // bit b of row a: layers a and b collide
};

}  // namespace ink::phys
