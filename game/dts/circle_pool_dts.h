#pragma once
// The stock of dots a line stamps along its stroke. Made in batches so that drawing creates
// no objects; dots are handed out once and never given back (the scene reload clears them).
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace ink {

class CirclePoolDTS : public Component {
 public:
  static inline Ref<CirclePoolDTS> instance;
  TemplateRef circleObject;             // the dot: a small object with a sprite renderer
  std::vector<ObjectRef> pooledCircle;  // every dot made so far, in creation order
  int numberOfObjectsToPool = 2000;     // dots per batch
  int poolCounter = 0;                  // next dot to hand out; only grows

  void Reflect(FieldVisitor& v) override {
    v("circleObject", circleObject);
    v("pooledCircle", pooledCircle);
    v("numberOfObjectsToPool", numberOfObjectsToPool);
    v("poolCounter", poolCounter);
  }
  void Awake() override;
  void Start() override;

  void PoolObjects();  // one batch
  // The next dot, active at (pos.x, pos.y, 0); nullptr only when no dot can be made.
  Object* GetPooledCircle(Vec2 pos);
};

}  // namespace ink
