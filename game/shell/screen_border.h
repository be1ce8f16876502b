#pragma once
// Four invisible walls just outside the camera's view, so bodies cannot leave the screen.
// Each wall's inner face lies on the edge of the view and it is colDepth thick outwards; the
// side walls are as tall as the view and the top and bottom as wide, so the corners stay open.
// Built at start about the camera's position then; placed again when the window's size or the
// camera's zoom changes (a desktop window is resized), never for camera moves (a shake).
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace ink {

class BoxCollider2D;
class Camera;

class ScreenBorder : public Component {
 public:
  float colDepth = 4;   // wall thickness, world units
  float zPosition = 0;  // z of the walls

  void Start() override;
  void LateUpdate() override;
  void Reflect(FieldVisitor& v) override {
    v("colDepth", colDepth);
    v("zPosition", zPosition);
  }

  // Half the visible width and height, world units (after Start).
  Vec2 screenSizeHalf() const { return screenSize; }
  BoxCollider2D* wall(int i) const;  // 0 top, 1 bottom, 2 right, 3 left

 private:
  Vec2 screenSize;
  Ref<BoxCollider2D> topCollider, bottomCollider, leftCollider, rightCollider;
  Vec3 cameraPos;
  int placedWidth_ = 0, placedHeight_ = 0;  // the screen the walls were placed for, px
  float placedSize_ = 0;                    // and the camera's orthographic size, units

  void PlaceWalls(const Camera& cam);
};

}  // namespace ink
