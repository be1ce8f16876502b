#include "game/monster/laserbeam_2d.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/query_collider.h"
#include "engine/physics/query_system.h"
#include "engine/render/line_renderer.h"
#include "game/monster/game_manager.h"
#include "game/monster/level_pieces.h"
#include "game/monster/second_enemy_destroy.h"

namespace ink {

namespace {

constexpr float kSortingOrder = 15;  // over the trail (10), under the creature (20)
// A cast starts this many units along its way, so one from a mirror leaves the mirror it hit.
constexpr float kLeaveSurface = 1e-4f;

// d reflected about the unit normal n.
Vec3 Reflect(Vec3 d, Vec3 n) {
  return d - n * (2 * (d.x * n.x + d.y * n.y + d.z * n.z));
}

// Whether the beam struck one of a mirror's two faces (the long sides of its plate) rather
// than one of its thin ends. An end is no mirror: reflected there, a beam meeting a mirror
// edge-on would be thrown back along its own line. A square or round mirror is all face.
bool StruckAFace(const RaycastHit& hit) {
  const auto* box = dynamic_cast<const BoxQueryCollider*>(hit.collider);
  if (!box) return true;
  const Transform& t = box->transform();
  const Vec3 scale = t.lossyScale();
  const float width = std::abs(box->size.x * scale.x), height = std::abs(box->size.y * scale.y);
  // The side struck is the one whose outward axis lies nearer the hit normal.
  const Vec2 right = t.right();
  const bool alongWidth =
      std::abs(hit.normal.x * right.x + hit.normal.y * right.y) < std::sqrt(0.5f);
  const float struckSide = alongWidth ? width : height;
  const float otherSide = alongWidth ? height : width;
  return struckSide >= otherSide;
}

}  // namespace

Laserbeam2D::Laserbeam2D(Vec3 origin, Vec3 direction, const Material& material)
    : pos(origin), dir(direction) {
  Object& o = Runtime::Get().CreateObject(kName);
  laserobj = o.ref();
  LineRenderer* line = o.AddComponent<LineRenderer>();
  line->useWorldSpace = true;
  line->SetWidth(kWidth);
  line->material = material;
  line->SetColors(Color{0, 1, 0, 1}, Color{0, 1, 0, 1});
  line->sortingOrder = int(kSortingOrder);
  laser = line;
  // A beam's casts share one sync of the ray-query world: nothing moves between its bounces,
  // and what it changes (a knocked-out look, the fail flag) comes after its last cast.
  QueryBatch batch;
  CastRay(pos, dir);
}

void Laserbeam2D::CastRay(Vec3 p, Vec3 d) {
  laserIndices.push_back(p);
  RaycastHit hit = Physics::Raycast(p + d * kLeaveSurface, d, kLength, Physics::kDefaultLayer);
  if (hit) {
    CheckHit(hit, d);
  } else {
    laserIndices.push_back(p + d * kLength);
    Updatelaser();
  }
}

void Laserbeam2D::CheckHit(const RaycastHit& hit, Vec3 direction) {
  Object* struck = hit.object();
  if (struck->CompareTag("Mirror") && mirrorHits_ < kMaxMirrorHits && StruckAFace(hit)) {
    ++mirrorHits_;
    CastRay(hit.point, Reflect(direction, hit.normal));
  } else if (struck->CompareTag("EnemyDestroy")) {
    if (SecondEnemyDestroy* enemy = struck->GetComponent<SecondEnemyDestroy>())
      enemy->EnemyDestroy();
  } else if (struck->CompareTag("Player") || struck->CompareTag("LinePoint")) {
    GameManager::levelFail = true;
    monster::PlayFailSound();
  }
  laserIndices.push_back(hit.point);
  Updatelaser();
}

void Laserbeam2D::Updatelaser() {
  if (LineRenderer* line = laser.get()) line->SetPositions(laserIndices);
}

}  // namespace ink
