#pragma once
// One laser beam, built and drawn in one go: from its origin along its direction it is cast
// in the ray-query world (default layer only, at most 30 units a cast), bounces off mirrors,
// knocks out the enemies it strikes and fails the level when it strikes the creature or its
// trail. A plain object, not a component: a source makes a new one every frame.
//
// The beam's scene object is named "Laser Beam"; its source owns it (ShootLaser). Its point
// list reads origin, M1, ..., Mk, end, Mk, ..., M1 for mirrors M1 to Mk: each mirror's point
// is added again once the beam beyond it is done, so the line runs out and back over itself.
// A mirror reflects off its two faces; its thin ends stop the beam like a wall (else a mirror
// turned edge-on would throw the beam back along its own line). Two mirrors facing each other
// would bounce a beam for ever: past kMaxMirrorHits a mirror stops the beam like a wall too.
//
// Game thread only. Units: world units.
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/material.h"

namespace ink {

class LineRenderer;
struct RaycastHit;

class Laserbeam2D {
 public:
  static constexpr float kLength = 30;       // units a cast reaches
  static constexpr float kWidth = 0.3f;      // units
  static constexpr int kMaxMirrorHits = 16;  // mirror bounces a beam may make
  static constexpr const char* kName = "Laser Beam";

  Vec3 pos;
  Vec3 dir;
  ObjectRef laserobj;
  Ref<LineRenderer> laser;
  std::vector<Vec3> laserIndices;

  Laserbeam2D(Vec3 pos, Vec3 dir, const Material& material);

 private:
  void CastRay(Vec3 p, Vec3 d);
  void CheckHit(const RaycastHit& hit, Vec3 direction);
  void Updatelaser();

  int mirrorHits_ = 0;
};

}  // namespace ink
