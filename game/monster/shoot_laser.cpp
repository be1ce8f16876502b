#include "game/monster/shoot_laser.h"

#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace ink {

INK_COMPONENT(ShootLaser) {}

void ShootLaser::Update() {
  DropBeam();
  const Vec2 left = transform().right() * -1.0f;
  beam->emplace(transform().position(), Vec3{left.x, left.y, 0}, material);
}

// A source switched off or gone takes its last beam with it.
void ShootLaser::OnDisable() {
  DropBeam();
}

void ShootLaser::OnDestroy() {
  DropBeam();
}

void ShootLaser::DropBeam() {
  std::optional<Laserbeam2D>& last = *beam;
  if (last && last->laserobj) Destroy(last->laserobj);
  last.reset();
}

}  // namespace ink
