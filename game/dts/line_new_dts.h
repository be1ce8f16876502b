#pragma once
// One drawn stroke: its accepted points, the invisible polyline and colliders built from them,
// the feedback of each point (draw sound, pitch, vibration), and the dots stamped along it,
// which are what the player actually sees. The graphics quality thins the stamped dots (its
// dot density, read when the line wakes); the points and colliders never change with it.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/color_gradient.h"
#include "engine/render/line_renderer.h"
#include "game/shell/stroke.h"

namespace ink {

class LineNewDTS : public Component {
 public:
  static constexpr float kMinPointSpacing = 0.2f;  // units; closer points are ignored
  static constexpr float kStampInterval = 0.1f;    // seconds between stamping passes
  static constexpr float kPitchStep = 0.02f;       // draw-sound pitch added per point
  static constexpr float kPitchCeiling = 2.9f;     // no more rises once above this

  Ref<LineRenderer> lineRenderer;  // from the template; the object's own when left unset
  Ref<EdgeCollider2D> edgeCollider;
  Ref<Rigidbody2D> rb;  // kinematic while drawing, dynamic once finished
  std::vector<Vec2> points;
  int pointsCount = 0;
  float circleColliderRadius = 0;          // units, half the line width
  static inline Ref<LineNewDTS> instance;  // the most recently created line
  float timer = 0;                         // seconds since the last stamping pass
  float timeToSpawnExtraPoints = 0.5f;     // real seconds from finish to "drawn"
  float distanceBetweenInstances = 1;      // units between stamped dots
  int linePointCounter = 1;                // number of the next stamped dot
  int linePointIterationCounter = 1;       // end point of the next segment to stamp

  void Reflect(FieldVisitor& v) override {
    v("lineRenderer", lineRenderer);
    v("edgeCollider", edgeCollider);
    v("rb", rb);
    v("points", points);
    v("pointsCount", pointsCount);
    v("circleColliderRadius", circleColliderRadius);
    v("timer", timer);
    v("timeToSpawnExtraPoints", timeToSpawnExtraPoints);
    v("distanceBetweenInstances", distanceBetweenInstances);
    v("linePointCounter", linePointCounter);
    v("linePointIterationCounter", linePointIterationCounter);
  }
  void Awake() override;
  void Update() override;

  void AddPoint(Vec2 newPoint);  // world units (the line sits at the origin)
  Vec2 GetLastPoint() const;     // (0, 0) while the line has no point
  void SetLineColor(const ColorGradient& lineColor);
  void SetLineWidth(float width);
  void UsePhysics(bool usePhysics);
  // The line's object and parts, for the shared stroke steps.
  stroke::StrokeParts Parts();

 private:
  void StampDots();
  bool warnedNoPool_ = false;
  float dotDensity_ = 1;  // share of the stamped places that get a dot
  float dotCredit_ = 1;   // dots owed; the first place always gets one
};

}  // namespace ink
