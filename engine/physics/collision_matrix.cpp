/*
 * Stores which layer pairs collide as one bit mask per layer. Set writes both rows of a pair, so
 * Collide and Mask need to read only one.
 */
#include "engine/physics/collision_matrix.h"

#include <algorithm>
#include <iterator>

#include "engine/core/check.h"

namespace ink::phys {

CollisionMatrix::CollisionMatrix() {
  std::fill(std::begin(rows_), std::end(rows_), kAllLayers);
}

void CollisionMatrix::Set(int a, int b, bool collide) {
  INK_CHECK(ValidLayer(a) && ValidLayer(b), "layers run from 0 to 31");
  if (collide) {
    // Set(3, 5, true) sets bit 5 in row 3 and bit 3 in row 5.
    rows_[a] |= LayerBit(b);
    rows_[b] |= LayerBit(a);
  } else {
    rows_[a] &= ~LayerBit(b);
    rows_[b] &= ~LayerBit(a);
  }
}

bool CollisionMatrix::Collide(int a, int b) const {
  INK_CHECK(ValidLayer(a) && ValidLayer(b), "layers run from 0 to 31");
  return (rows_[a] & LayerBit(b)) != 0;
}

uint32_t CollisionMatrix::Mask(int layer) const {
  INK_CHECK(ValidLayer(layer), "layers run from 0 to 31");
  return rows_[layer];
}

}  // namespace ink::phys
