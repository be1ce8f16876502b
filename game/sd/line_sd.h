#pragma once
// Mode 2's one stroke: its accepted points, each costing one unit of ink, built into a visible
// line and colliders through the shared stroke steps. From the fourth point on a point is only
// placed when the straight segment from the last point to the finger crosses nothing on the
// obstacle layers. After the stroke it is a falling body that shields the characters; bees
// take random points of it as targets; a won level pins it where it is.
//
// Game thread only. Units: world units; points are the stroke object's local coordinates
// (the world while it is drawn, as its object sits at the origin).
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/render/color_gradient.h"
#include "game/shell/stroke.h"

namespace ink {

class EdgeCollider2D;
class LineRenderer;
class Rigidbody2D;

class LineSD : public Component {
 public:
  static inline Ref<LineSD> instance;  // the last stroke that started

  Ref<LineRenderer> lineRenderer;    // positions in the object's own space
  Ref<EdgeCollider2D> edgeCollider;  // off until the third point
  Ref<Rigidbody2D> rb;               // kinematic while drawn, dynamic after, kinematic once stopped
  std::vector<Vec2> points;
  int pointsCount = 0;
  float pointsMinDistance = 0.1f;  // units
  float circleColliderRadius = 0;  // units, half the width
  int obstacleLayer = 0;           // layer mask the segment to the finger must not cross
  bool canAddPoint = false;        // the last obstacle probe found the segment clear
  float lineMass = 1;              // kg
  float lineGravity = 1;
  Vec3 stoppingPos;       // world units
  float stoppingRot = 0;  // degrees about z
  bool hasStopped = false;

  void Reflect(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;

  void AddPoint(Vec2 point);
  Vec2 GetLastPoint() const;
  Vec2 GetFirstPoint() const;
  void SetLineWidth(float width);
  void SetLineColor(const ColorGradient& gradient);
  void SetPointsMinDistance(float distance);
  void UsePhysics(bool usePhysics);
  bool CanAddPointInLine() const { return canAddPoint; }
  // A new "Point" marker under the stroke at one of its points, chosen uniformly; never
  // removed, so every call adds one.
  ObjectRef GetObjectAtPoint();
  void StopLine();

  stroke::StrokeParts Parts();

 private:
  // Nothing on the obstacle layers lies on the straight segment (a ray from `from`).
  bool SegmentClear(Vec2 from, Vec2 to) const;
};

}  // namespace ink
