/*
 * Makes its object fall when AddRBFunc is called, reusing a rigid body that is already there; the
 * line and the edge collider are optional.
 */
#include "game/monster/drop_line.h"

#include "engine/core/object.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/line_renderer.h"

namespace ink {

INK_COMPONENT(DropLine) {
  t.Method("AddRBFunc", &DropLine::AddRBFunc);
}

namespace {
constexpr float kEdgeRadius = 0.05f;  // units
}

void DropLine::AddRBFunc() {
  Rigidbody2D* body = GetComponent<Rigidbody2D>();
  if (!body) body = object().AddComponent<Rigidbody2D>();
  body->SetBodyType(RigidbodyType2D::Dynamic);
  if (LineRenderer* line = GetComponent<LineRenderer>()) line->useWorldSpace = false;
  if (EdgeCollider2D* edge = GetComponent<EdgeCollider2D>()) {
    edge->edgeRadius = kEdgeRadius;
    // The radius is written straight to the field, so the collider must be told that it changed.
    edge->MarkDirty();
  }
}

}  // namespace ink
