/*
 * Finds the camera in charge and converts between screen pixels and world units for an
 * orthographic view. The static conversions take position, size and screen as plain numbers; the
 * member versions fill these in from the transform and Screen.
 */
#include "engine/render/camera.h"

#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace ink {

INK_COMPONENT(Camera) {}

void Camera::Reflect(FieldVisitor& v) {
  v("orthographicSize", orthographicSize);
  v("backgroundColor", backgroundColor);
  v("depth", depth);
}

Camera* Camera::main() {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  // Asked many times a frame, and finding it walks every object: the tagged camera found last
  // serves while it is still the one (handles never come back to life, so not across runtimes).
  static Ref<Camera> tagged;
  if (Camera* c = tagged.get(); c && c->isActiveAndEnabled() && !c->object().destroyRequested() &&
                                c->object().CompareTag("MainCamera"))
    return c;
  // With no tagged camera the first enabled one serves. It isn't remembered, so each such call
  // searches again.
  Camera* first = nullptr;
  for (Camera* c : rt->FindObjectsOfType<Camera>()) {
    if (!c->enabled()) continue;
    if (c->object().CompareTag("MainCamera")) {
      tagged = Ref<Camera>(c);
      return c;
    }
    if (!first) first = c;
  }
  return first;
}

float Camera::aspect() const {
  int h = Screen::height();
  return h > 0 ? float(Screen::width()) / float(h) : 1.0f;
}

// size is half the visible height in world units. On an 800 by 600 screen with size 5 and the
// camera at the origin, pixel (800, 300) gives x = 0.5 * 10 * 1.333 = 6.67 and y = 0.
Vec2 Camera::ScreenToWorld(Vec2 s, Vec2 cam, float size, int w, int h) {
  if (w <= 0 || h <= 0) return cam;
  float a = float(w) / float(h);
  return {cam.x + (s.x / float(w) - 0.5f) * 2 * size * a,
          cam.y + (s.y / float(h) - 0.5f) * 2 * size};
}

Vec2 Camera::WorldToScreen(Vec2 p, Vec2 cam, float size, int w, int h) {
  // The inverse divides by size, so zero or less is refused along with an empty screen.
  if (w <= 0 || h <= 0 || size <= 0) return {};
  float a = float(w) / float(h);
  return {((p.x - cam.x) / (2 * size * a) + 0.5f) * float(w),
          ((p.y - cam.y) / (2 * size) + 0.5f) * float(h)};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
  Vec2 w = ScreenToWorld(s.xy(), transform().position().xy(), orthographicSize, Screen::width(),
                         Screen::height());
  return {w, s.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 p) const {
  Vec2 s = WorldToScreen(p.xy(), transform().position().xy(), orthographicSize, Screen::width(),
                         Screen::height());
  return {s, p.z - transform().position().z};
}

float Camera::UnitsPerPixel() const {
  int h = Screen::height();
  return h > 0 ? 2 * orthographicSize / float(h) : 0;
}

}  // namespace ink
