#pragma once
// A thick polyline through a list of points: in world space, or in the object's local space so
// the drawing moves, turns and scales with the object. Width runs from startWidth to endWidth
// and colour along the gradient over the line's length; the material's colour multiplies it.
// Joins and caps are round.
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/color_gradient.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace ink {

class LineRenderer : public Renderer {
 public:
  bool useWorldSpace = true;    // false: positions are in the object's local space
  std::vector<Vec3> positions;  // world units; z is ignored
  float startWidth = 0.1f;      // world units
  float endWidth = 0.1f;        // world units
  ColorGradient colorGradient;  // along the length, 0 at the first point
  Material material;
  bool roundCaps = true;  // false: flat ends

  void Reflect(FieldVisitor& v) override;
  void Draw(RenderBackend& backend, const Camera& camera) override;
  uint64_t Look() const override;

  int positionCount() const { return int(positions.size()); }
  // New points are (0, 0, 0); shrinking drops the last ones.
  void SetPositionCount(int count);
  // Out of range indices are our own bug: asserted.
  void SetPosition(int index, Vec3 position);
  Vec3 GetPosition(int index) const;
  void SetPositions(std::span<const Vec3> points);
  void SetPositions(std::span<const Vec2> points);

  void SetWidth(float width) { startWidth = endWidth = width; }
  Color startColor() const;
  Color endColor() const;
  // Replace the first / last gradient key's colour (adding one when missing).
  void SetStartColor(Color c);
  void SetEndColor(Color c);
  void SetColors(Color start, Color end) { colorGradient = ColorGradient::Of(start, end); }

  // A point in world units, whatever the space.
  Vec2 WorldPoint(int index) const;
};

}  // namespace ink
