/*
 * Builds four box colliders as children of this object and lays them round the camera's view.
 * Start makes the walls, records the camera's position and places them; LateUpdate places them
 * again when the window's size or the orthographic size differs from what PlaceWalls last stored.
 * The walls and the recorded position must exist before PlaceWalls runs, since it dereferences all
 * four and measures from that position.
 */
#include "game/shell/screen_border.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider_2d.h"
#include "engine/render/camera.h"

namespace ink {

INK_COMPONENT(ScreenBorder) {}

namespace {

Ref<BoxCollider2D> MakeWall(ScreenBorder& border, const char* name) {
  Object& wall = Runtime::Get().CreateObject(name, border.object().scene());
  wall.transform().SetParent(&border.transform(), false);
  return Ref<BoxCollider2D>(wall.AddComponent<BoxCollider2D>());
}

void Place(const Ref<BoxCollider2D>& wall, Vec3 scale, Vec3 position) {
  Transform& t = wall->transform();
  t.SetLocalScale(scale);
  t.SetPosition(position);
}

}  // namespace

// An index outside 0 to 3 gives null, and so does a wall asked for before Start has made it.
BoxCollider2D* ScreenBorder::wall(int i) const {
  const Ref<BoxCollider2D>* walls[] = {&topCollider, &bottomCollider, &rightCollider,
                                       &leftCollider};
  return i >= 0 && i < 4 ? walls[i]->get() : nullptr;
}

void ScreenBorder::Start() {
  topCollider = MakeWall(*this, "TopCollider");
  bottomCollider = MakeWall(*this, "BottomCollider");
  rightCollider = MakeWall(*this, "RightCollider");
  leftCollider = MakeWall(*this, "LeftCollider");

  Camera* cam = Camera::main();
  if (!cam) {
    LogError("ScreenBorder: no camera in the scene; the walls stay where they were made");
    return;
  }
  // Recorded once: later placements still centre on this position, even when the camera stands
  // elsewhere by then.
  cameraPos = cam->transform().position();
  PlaceWalls(*cam);
}

void ScreenBorder::LateUpdate() {
  // A desktop window changes its shape, and the camera's fit with it: the walls go along, or
  // bodies would rest outside the view. The camera's own moves (a shake) are not followed.
  Camera* cam = Camera::main();
  // Start makes all four walls together, so the bottom one tells whether there are walls to place.
  if (!cam || !bottomCollider.get()) return;
  if (Screen::width() != placedWidth_ || Screen::height() != placedHeight_ ||
      cam->orthographicSize != placedSize_)
    PlaceWalls(*cam);
}

void ScreenBorder::PlaceWalls(const Camera& cam) {
  placedWidth_ = Screen::width();
  placedHeight_ = Screen::height();
  placedSize_ = cam.orthographicSize;
  // Measured about the camera's first position, whatever shake moves it now.
  const Vec2 offset = cameraPos.xy() - cam.transform().position().xy();
  // The offset takes the camera's present shift out of the measured points: first position x = 1
  // and present x = 3 give -2, which moves each point back by 2.
  Vec2 origin = cam.ScreenToWorldPoint({0, 0, 0}).xy() + offset;
  Vec2 right = cam.ScreenToWorldPoint({float(Screen::width()), 0, 0}).xy() + offset;
  Vec2 top = cam.ScreenToWorldPoint({0, float(Screen::height()), 0}).xy() + offset;
  screenSize = {Distance(origin, right) * 0.5f, Distance(origin, top) * 0.5f};

  Vec3 side{colDepth, 2 * screenSize.y, colDepth};
  Vec3 flat{2 * screenSize.x, colDepth, colDepth};
  // Half the view plus half the thickness puts the inner face on the view's edge. With the camera
  // at x = 0, a half width of 8 and colDepth 4, the centre is at 10 and the wall reaches from 8 to
  // 12.
  Place(rightCollider, side, {cameraPos.x + screenSize.x + 0.5f * side.x, cameraPos.y, zPosition});
  Place(leftCollider, side, {cameraPos.x - screenSize.x - 0.5f * side.x, cameraPos.y, zPosition});
  Place(topCollider, flat, {cameraPos.x, cameraPos.y + screenSize.y + 0.5f * flat.y, zPosition});
  Place(bottomCollider, flat, {cameraPos.x, cameraPos.y - screenSize.y - 0.5f * flat.y, zPosition});
}

}  // namespace ink
