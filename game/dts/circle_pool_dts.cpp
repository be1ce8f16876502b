#include "game/dts/circle_pool_dts.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace ink {

INK_COMPONENT(CirclePoolDTS) {
  t.Method("PoolObjects", &CirclePoolDTS::PoolObjects);
}

void CirclePoolDTS::Awake() {
  if (CirclePoolDTS* live = instance.get(); live && live != this) {
    Destroy(objectRef());
    return;
  }
  instance = this;
}

void CirclePoolDTS::Start() {
  if (instance.get() == this) PoolObjects();  // a second pool is on its way out
}

void CirclePoolDTS::PoolObjects() {
  Object* proto = circleObject.prototype.get();
  if (!proto) {
    LogError("CirclePoolDTS: no dot template (circleObject) to pool");
    return;
  }
  Runtime& rt = Runtime::Get();
  const Vec3 at = transform().position();
  // One construction for the whole batch: the dots are switched off before they wake, so a
  // batch of thousands costs no lifecycle calls until a dot is handed out.
  rt.BeginConstruction();
  for (int i = 1; i <= numberOfObjectsToPool; ++i) {
    Object& dot = rt.Instantiate(*proto, at, 0, &transform());
    dot.SetActive(false);
    dot.SetName("Pooled Object # " + std::to_string(i));
    pooledCircle.push_back(dot.ref());
  }
  rt.EndConstruction();
}

Object* CirclePoolDTS::GetPooledCircle(Vec2 pos) {
  // Grow while one dot is still left, so the pool never runs dry mid-stroke.
  if (poolCounter >= int(pooledCircle.size()) - 1) PoolObjects();
  if (poolCounter >= int(pooledCircle.size())) return nullptr;
  Object* dot = pooledCircle[poolCounter].get();
  ++poolCounter;
  if (!dot) return nullptr;
  dot->SetActive(true);
  dot->transform().SetPosition({pos.x, pos.y, 0});
  return dot;
}

}  // namespace ink
