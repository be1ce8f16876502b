#pragma once
// An orthographic camera: it sees orthographicSize units above and below its position, and
// as far left and right as the screen's aspect allows. Screen points are pixels with the
// origin at the bottom-left, y up.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace ink {

class Camera : public Component {
 public:
  float orthographicSize = 5;  // half the visible height, units
  Color backgroundColor{0.1f, 0.1f, 0.12f, 1};
  int depth = 0;  // higher draws later

  void Reflect(FieldVisitor& v) override;

  // The camera tagged "MainCamera", else the first enabled one; nullptr when none.
  static Camera* main();

  float aspect() const;  // width / height of the screen
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  // World units per screen pixel.
  float UnitsPerPixel() const;

  // The same conversions for a camera given as plain values (no camera object yet).
  static Vec2 ScreenToWorld(Vec2 screen, Vec2 cameraPos, float orthoSize, int w, int h);
  static Vec2 WorldToScreen(Vec2 world, Vec2 cameraPos, float orthoSize, int w, int h);
};

}  // namespace ink
