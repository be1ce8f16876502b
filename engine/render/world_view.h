#pragma once
// How the main camera's world lands on the backend's pixels: world units (y up) to output
// pixels (origin top-left, y down). Built once per draw from the camera and the output size,
// so a window that is not the runtime's screen size still draws where the camera looks.
#include "engine/core/math.h"
#include "engine/render/backend/render_backend.h"

namespace ink {

class Camera;

struct WorldView {
  Vec2 cameraPosition;      // world units
  float pixelsPerUnit = 0;  // output px per world unit (vertical and horizontal alike)
  float width = 0;          // output px
  float height = 0;         // output px

  static WorldView Of(const Camera& camera, PixelSize output);
  static WorldView Of(Vec2 cameraPosition, float orthographicSize, PixelSize output);

  Vec2 ToPixels(Vec2 world) const {
    return {(world.x - cameraPosition.x) * pixelsPerUnit + width * 0.5f,
            height * 0.5f - (world.y - cameraPosition.y) * pixelsPerUnit};
  }
  // True when the pixel box [lo, hi] misses the output entirely.
  bool OffScreen(Vec2 lo, Vec2 hi) const {
    return hi.x < 0 || hi.y < 0 || lo.x > width || lo.y > height;
  }
};

}  // namespace ink
