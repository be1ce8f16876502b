#include "game/sd/line_sd.h"

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "game/sd/game_manager_sd.h"

namespace ink {

INK_COMPONENT(LineSD) {
  t.Method("SetLineWidth", &LineSD::SetLineWidth)
      .Method("SetPointsMinDistance", &LineSD::SetPointsMinDistance)
      .Method("UsePhysics", &LineSD::UsePhysics)
      .Method("StopLine", &LineSD::StopLine);
}

namespace {

// The edge goes on at the third point; until then the stroke collides by its circles only.
constexpr int kEdgeOnAt = 3;
// From this many points on, a point also needs a clear segment from the last one.
constexpr int kProbedFrom = 3;

}  // namespace

void LineSD::Reflect(FieldVisitor& v) {
  v("lineRenderer", lineRenderer);
  v("edgeCollider", edgeCollider);
  v("rb", rb);
  v("points", points);
  v("pointsCount", pointsCount);
  v("pointsMinDistance", pointsMinDistance);
  v("circleColliderRadius", circleColliderRadius);
  v("obstacleLayer", obstacleLayer);
  v("canAddPoint", canAddPoint);
  v("lineMass", lineMass);
  v("lineGravity", lineGravity);
  v("stoppingPos", stoppingPos);
  v("stoppingRot", stoppingRot);
  v("hasStopped", hasStopped);
}

void LineSD::Awake() {
  // A template that leaves its parts unset gets the ones on its own object.
  if (!lineRenderer) lineRenderer = GetComponent<LineRenderer>();
  if (!edgeCollider) edgeCollider = GetComponent<EdgeCollider2D>();
  if (!rb) rb = GetComponent<Rigidbody2D>();
}

void LineSD::Start() {
  instance = this;
  if (Rigidbody2D* body = rb.get()) {
    body->SetMass(lineMass);
    body->SetGravityScale(lineGravity);
  }
}

stroke::StrokeParts LineSD::Parts() {
  return {&object(), lineRenderer.get(), edgeCollider.get(), rb.get()};
}

void LineSD::AddPoint(Vec2 point) {
  if (pointsCount >= 1) {
    if (!stroke::AtLeastApart(GetLastPoint(), point, pointsMinDistance)) return;
    // Probed for this very point: the per-frame probe ran before the finger moved here, and
    // a quick swipe would otherwise carry one point through a wall.
    if (pointsCount >= kProbedFrom) {
      canAddPoint = SegmentClear(GetLastPoint(), point);
      if (!canAddPoint) return;
    }
  }
  pointsCount = stroke::AppendPoint(
      Parts(), points, point,
      {.circleRadius = circleColliderRadius, .edgeFrom = 2, .switchEdgeOnAt = kEdgeOnAt});
  if (GameManagerSD* gm = GameManagerSD::instance.get()) gm->SetLineFiller(pointsCount);
}

Vec2 LineSD::GetLastPoint() const {
  return stroke::LastPoint(lineRenderer.get());
}

Vec2 LineSD::GetFirstPoint() const {
  return stroke::FirstPoint(lineRenderer.get());
}

void LineSD::SetLineWidth(float width) {
  circleColliderRadius = stroke::SetWidth(Parts(), width);
}

void LineSD::SetLineColor(const ColorGradient& gradient) {
  if (LineRenderer* lr = lineRenderer.get()) lr->colorGradient = gradient;
}

void LineSD::SetPointsMinDistance(float distance) {
  pointsMinDistance = distance;
}

void LineSD::UsePhysics(bool usePhysics) {
  stroke::SetDynamic(rb.get(), usePhysics);
}

void LineSD::Update() {
  if (hasStopped) {
    transform().SetPosition(stoppingPos);
    transform().SetRotation(stoppingRot);
  }
  // The probe only matters while the stroke is drawn (kinematic, not yet pinned); a finished
  // stroke asking the world every frame cost a tenth of a level's frame for nothing.
  const Rigidbody2D* body = rb.get();
  if (hasStopped || (body && body->bodyType != RigidbodyType2D::Kinematic)) return;
  LineRenderer* lr = lineRenderer.get();
  Camera* camera = Camera::main();
  if (!lr || lr->positionCount() < kProbedFrom || !camera) return;
  canAddPoint =
      SegmentClear(GetLastPoint(), camera->ScreenToWorldPoint(Input::mousePosition()).xy());
}

bool LineSD::SegmentClear(Vec2 from, Vec2 to) const {
  const Vec2 along = to - from;
  return !Physics2D::Raycast(from, along, along.Length(), uint32_t(obstacleLayer));
}

ObjectRef LineSD::GetObjectAtPoint() {
  Object& marker = Runtime::Get().CreateObject("Point", object().scene());
  marker.transform().SetParent(&transform(), false);
  LineRenderer* lr = lineRenderer.get();
  const int count = lr ? lr->positionCount() : 0;
  const int i = Random::Range(0, count);
  if (count > 0) marker.transform().SetLocalPosition(lr->GetPosition(i));
  return marker.ref();
}

void LineSD::StopLine() {
  stroke::SetDynamic(rb.get(), false);
  hasStopped = true;
  stoppingPos = transform().position();
  stoppingRot = transform().rotation();
}

}  // namespace ink
