#pragma once
// One trail of the creature: a world-space line from its start point to the creature, a point
// added whenever the creature is more than minDis from the last one, each with a circle (the
// CirclePrefab template) that hazards can touch. When the level is decided it winds back, one
// point every DelayTime game seconds, pulling the creature back towards the start.
//
// The creature has two: Line_1 from the level's start, enabled at once, and Line_2 from a
// portal's exit, enabled when the creature enters the portal. A trail lies still in the level
// while the creature moves, so one placed under the creature in its template moves up beside
// it (keeping its world pose) when it starts.
//
// Game thread only. Units: world units; waits in game time.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transient.h"

namespace ink {

class LineRenderer;

class DrawLine : public Component {
 public:
  ObjectRef head;           // the creature: turned along the trail, pulled back by it
  ObjectRef start_point;    // where the trail begins
  Ref<LineRenderer> line;   // the trail's points, start first
  Vec3 previousPosition;    // the last point added
  Vec3 currentPos;          // the creature this frame
  float minDis = 0.1f;      // units; a step of exactly this adds nothing
  float lineWidth = 0.2f;   // units
  TemplateRef circlePref;   // made at each new point
  ObjectRef circleParent;   // holds the circles; none: no circles are made
  float DelayTime = 0.02f;  // game seconds between two wind-back steps
  bool isRemovingPoints = false;
  bool canCallRecursively = true;

  void Reflect(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  void SetLineWidth(float width);
  void Draw_Line(Vec3 p);
  // One wind-back step (each schedules the next until two points are left).
  void RemovePoints();

  int pointCount() const;
  // Circles made so far (the children of circleParent).
  int circleCount() const;

 private:
  void TurnHead();
  void ResetToStart();

  Transient<bool> laid_;  // reset to its start point: until then it neither grows nor turns
};

}  // namespace ink
