#pragma once
// A laser source: every frame it replaces its beam with a new one from its position along its
// local left (the negative of its right axis), so the beam follows moving sources and mirrors
// at once. Each source owns its beam object: several sources never take each other's beams.
// Game thread only.
#include <optional>

#include "engine/core/component.h"
#include "engine/core/transient.h"
#include "engine/render/material.h"
#include "game/monster/laserbeam_2d.h"

namespace ink {

class ShootLaser : public Component {
 public:
  Material material;                           // the beam's
  Transient<std::optional<Laserbeam2D>> beam;  // this frame's; a copy starts without one

  void Reflect(FieldVisitor& v) override { v("material", material); }
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void DropBeam();
};

}  // namespace ink
