#pragma once
// The stroke mechanics every mode shares, written once:
//
// - a drawn stroke (mode 1's falling line, mode 2's ink shield): points accepted on spacing,
//   each one a circle collider of its own on the stroke's object, the renderer's next position
//   and the edge collider rebuilt over all points; the finished stroke turns into a dynamic
//   body on a layer of its own;
// - a trail (mode 3): a world-space line that grows behind a moving object with a circle
//   object per new point, and winds back one point at a time.
//
// What each mode adds (mode 1's point limit, feedback and dots, mode 2's ink and obstacle
// probe, mode 3's wind-back timing) stays in its own class; these steps only build the body.
// A mode's line class keeps its points and counts as its own fields and passes them in.
//
// Typical use, in a line component's AddPoint:
//
//   if (!points.empty() && !stroke::AtLeastApart(GetLastPoint(), p, spacing)) return;
//   pointsCount = stroke::AppendPoint(Parts(), points, p, {.circleRadius = radius});
//
// and in a trail's Draw_Line:
//
//   if (!stroke::FartherThan(previousPosition, p, minDis)) return;
//   stroke::AppendTrailPoint(*line, p, circlePref, circleParent.get());
//   previousPosition = p;
//
// Game thread only. Units: world units. A drawn stroke's points are in its object's own space;
// while it is drawn that is the world, because its object sits (through its parents) at the
// origin, unturned and unscaled. A trail's line is in world space.
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace ink {

class EdgeCollider2D;
class LineRenderer;
class Object;
class Rigidbody2D;

namespace stroke {

// The parts of a stroke object that the shared steps touch. A missing one (null) skips only
// its own step, so a template without an edge collider still draws and collides by circles.
struct StrokeParts {
  Object* object = nullptr;          // carries the per-point circle colliders
  LineRenderer* renderer = nullptr;  // its positions are the accepted points (z = 0)
  EdgeCollider2D* edge = nullptr;    // one edge through every point
  Rigidbody2D* body = nullptr;       // kinematic while drawn, dynamic once finished
};

// What AppendPoint builds for each point.
struct PointRules {
  float circleRadius = 0;  // units; radius of the circle collider added at the point
  int edgeFrom = 2;        // the edge gets the whole list once the stroke has this many points
  int switchEdgeOnAt = 0;  // a switched-off edge goes on at this many points (0: never touched)
};

// ---- spacing ----

// `next` is at least `spacing` from `last`. A step of exactly the spacing counts: lengths are
// compared squared, so it is never lost to a rounded square root.
bool AtLeastApart(Vec2 last, Vec2 next, float spacing);
// `next` is strictly farther than `distance` from `last` (a trail's step of exactly its minimum
// adds nothing).
bool FartherThan(Vec3 last, Vec3 next, float distance);

// ---- drawn stroke ----

// Renderer width = `width`, edge radius = `width` / 2. Returns the circle radius to use for
// the points (`width` / 2).
float SetWidth(const StrokeParts& parts, float width);

// Appends `point` to `points` and builds it into the stroke, in this order (a body's outcome
// depends on its colliders' order, so every mode keeps this one): the edge switched on (per
// `rules.switchEdgeOnAt`), a circle collider centred at the point, the renderer's new last
// position, the edge given every point (from `rules.edgeFrom` points on). Spacing is the
// caller's rule, tested before. Returns the new number of points.
int AppendPoint(const StrokeParts& parts, std::vector<Vec2>& points, Vec2 point,
                const PointRules& rules);

// The renderer's last / first position (x, y); (0, 0) when there is none.
Vec2 LastPoint(const LineRenderer* renderer);
Vec2 FirstPoint(const LineRenderer* renderer);

// Dynamic (true) or kinematic (false); nothing without a body.
void SetDynamic(Rigidbody2D* body, bool dynamic);
// The stroke becomes a falling body: moved to `layer` (when it is 0 or more), then dynamic.
void Finish(const StrokeParts& parts, int layer);

// ---- trail ----

// The line is reset to exactly one position, `start`.
void ResetTrail(LineRenderer& line, Vec3 start);
// Appends `point` as the line's new last position. When `circleParent` is given and the
// template is loaded, a circle is made from `circleTemplate` at the point, unturned, under the
// parent; it is returned (a null handle when none was made).
ObjectRef AppendTrailPoint(LineRenderer& line, Vec3 point, const TemplateRef& circleTemplate,
                           Object* circleParent);
// Drops the line's last position and returns the new last one. When `circles` is given (the
// circles AppendTrailPoint made, in order), its last circle goes with the position: destroyed
// and removed from the list. A line of one position or none is left as it is, and the result
// is its only position or (0, 0, 0).
Vec3 RemoveTrailPoint(LineRenderer& line, std::vector<ObjectRef>* circles = nullptr);

}  // namespace stroke
}  // namespace ink
