/*
 * Derives the world-to-pixel mapping from a camera or from bare values.
 */
#include "engine/render/world_view.h"

#include "engine/core/object.h"
#include "engine/render/camera.h"

namespace ink {

WorldView WorldView::Of(const Camera& camera, PixelSize output) {
  return Of(camera.transform().position().xy(), camera.orthographicSize, output);
}

WorldView WorldView::Of(Vec2 cameraPosition, float orthographicSize, PixelSize output) {
  WorldView v;
  v.cameraPosition = cameraPosition;
  v.width = float(output.width);
  v.height = float(output.height);
  // The orthographic size is half the visible height: 5 on a 720 px output gives 72 px per unit.
  // At zero or below, every point lands mid-output.
  v.pixelsPerUnit = orthographicSize > 0 ? v.height / (2 * orthographicSize) : 0;
  return v;
}

}  // namespace ink
