#pragma once
// On the root of a broken model: the moment it is first shown, its pieces fly apart.
#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace ink {

class ExplosionForceScriptDTS : public Component {
 public:
  float explosionForce = 100;  // N at the centre, for one physics step
  float explosionRadius = 50;  // units; the push falls off linearly to 0 here

  void Reflect(FieldVisitor& v) override {
    v("explosionForce", explosionForce);
    v("explosionRadius", explosionRadius);
  }
  void Start() override;
};

}  // namespace ink
