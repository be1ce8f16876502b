/*
 * Holds stateless steps that work on the parts, lists and lines passed in. A drawn stroke gets its
 * width from SetWidth, grows through AppendPoint and becomes a dynamic body in Finish. A trail
 * begins with ResetTrail, grows by AppendTrailPoint and shrinks by RemoveTrailPoint. The appending
 * steps do not test the spacing themselves, and the caller keeps the point and circle lists
 * between calls.
 */
#include "game/shell/stroke.h"

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/line_renderer.h"

namespace ink::stroke {

bool AtLeastApart(Vec2 last, Vec2 next, float spacing) {
  // A step of (3, 4) with spacing 5 compares 25 with 25 and counts.
  return (next - last).LengthSquared() >= spacing * spacing;
}

bool FartherThan(Vec3 last, Vec3 next, float distance) {
  return Distance(last, next) > distance;
}

float SetWidth(const StrokeParts& parts, float width) {
  if (parts.renderer) parts.renderer->SetWidth(width);
  if (parts.edge) {
    parts.edge->edgeRadius = width * 0.5f;
    parts.edge->MarkDirty();
  }
  return width * 0.5f;
}

int AppendPoint(const StrokeParts& parts, std::vector<Vec2>& points, Vec2 point,
                const PointRules& rules) {
  points.push_back(point);
  const int count = int(points.size());
  // Tested with >= at each point, so an edge that was switched off again later goes back on at the
  // next one.
  if (parts.edge && rules.switchEdgeOnAt > 0 && count >= rules.switchEdgeOnAt &&
      !parts.edge->enabled())
    parts.edge->SetEnabled(true);

  if (parts.object) {
    auto* circle = parts.object->AddComponent<CircleCollider2D>();
    circle->offset = point;
    circle->radius = rules.circleRadius;
  }
  if (parts.renderer) {
    // The count is raised first, so that index count - 1 exists when its position is set.
    parts.renderer->SetPositionCount(count);
    parts.renderer->SetPosition(count - 1, Vec3(point, 0));
  }
  // With edgeFrom at 2 the first point leaves the edge as it was, since a segment needs two ends.
  if (parts.edge && count >= rules.edgeFrom) parts.edge->SetPoints(points);
  return count;
}

Vec2 LastPoint(const LineRenderer* renderer) {
  if (!renderer || renderer->positionCount() == 0) return {};
  return renderer->GetPosition(renderer->positionCount() - 1).xy();
}

Vec2 FirstPoint(const LineRenderer* renderer) {
  if (!renderer || renderer->positionCount() == 0) return {};
  return renderer->GetPosition(0).xy();
}

void SetDynamic(Rigidbody2D* body, bool dynamic) {
  if (body) body->SetBodyType(dynamic ? RigidbodyType2D::Dynamic : RigidbodyType2D::Kinematic);
}

void Finish(const StrokeParts& parts, int layer) {
  // The layer comes first, so the body is already on it when it turns dynamic.
  if (parts.object && layer >= 0) parts.object->SetLayer(layer);
  SetDynamic(parts.body, true);
}

void ResetTrail(LineRenderer& line, Vec3 start) {
  line.SetPositionCount(1);
  line.SetPosition(0, start);
}

ObjectRef AppendTrailPoint(LineRenderer& line, Vec3 point, const TemplateRef& circleTemplate,
                           Object* circleParent) {
  const int count = line.positionCount() + 1;
  line.SetPositionCount(count);
  line.SetPosition(count - 1, point);
  // The line has its new point by now: a missing parent or template costs only the circle.
  if (!circleParent) return {};
  const Object* proto = circleTemplate.prototype.get();
  if (!proto) return {};
  Object& circle = Runtime::Get().Instantiate(*proto, point, 0, &circleParent->transform());
  return circle.ref();
}

Vec3 RemoveTrailPoint(LineRenderer& line, std::vector<ObjectRef>* circles) {
  const int count = line.positionCount();
  if (count <= 1) return count == 1 ? line.GetPosition(0) : Vec3{};
  line.SetPositionCount(count - 1);
  // The start set by ResetTrail has no circle, so a line of 4 positions goes with 3 circles.
  if (circles && !circles->empty()) {
    Destroy(circles->back());
    circles->pop_back();
  }
  // Of 5 positions, indices 0 to 3 remain, and the new last one is 5 - 2 = 3.
  return line.GetPosition(count - 2);
}

}  // namespace ink::stroke
