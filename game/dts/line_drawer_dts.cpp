/*
 * Drives one line from press to finish, frame by frame, while the game manager allows drawing.
 * Update creates the line, feeds it points and ends it; ending starts a coroutine that lets the
 * line fall, switches the level's helpers over and, after a wait, sets hasDrawn, which shuts
 * Update off. The current line and the finishing flag are shared by all these steps.
 */
#include "game/dts/line_drawer_dts.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/camera.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/level_handler_dts.h"
#include "game/dts/line_new_dts.h"
#include "game/dts/simple_wheel_script_dts.h"
#include "game/dts/wheel_script_dts.h"
#include "game/shell/show_hide.h"
#include "game/shell/stroke.h"

namespace ink {

INK_COMPONENT(LineDrawerDTS) {
  t.Method("BeginDraw", &LineDrawerDTS::BeginDraw)
      .Method("Draw", &LineDrawerDTS::Draw)
      .Method("EndDraw", &LineDrawerDTS::EndDraw);
}

void LineDrawerDTS::Start() {
  cantDrawOverLayerIndex = Runtime::Get().LayerFromName("CantDrawOver");
  if (cantDrawOverLayerIndex < 0) {
    LogError("LineDrawerDTS: no layer named \"CantDrawOver\"; finished lines stay on their layer");
  }
  cam = Camera::main();
  if (!cam) LogError("LineDrawerDTS: no main camera; touches cannot become points");
}

void LineDrawerDTS::Update() {
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  if (!gm || gm->hasDrawn || !gm->canDraw) return;
  // The order lets a press and release within one frame create a line, give it its point and then
  // clear it away as a tap.
  if (Input::GetMouseButtonDown(0)) BeginDraw();
  if (currentLine) Draw();
  if (Input::GetMouseButtonUp(0)) EndDraw();
}

void LineDrawerDTS::BeginDraw() {
  Object* proto = linePrefab.prototype.get();
  if (!proto) {
    LogError("LineDrawerDTS: no line template (linePrefab)");
    return;
  }
  Object& line = Instantiate(*proto, &transform());
  LineNewDTS* drawn = line.GetComponent<LineNewDTS>();
  if (!drawn) {
    LogError("LineDrawerDTS: the line template \"" + linePrefab.name + "\" has no LineNewDTS");
    Destroy(line.ref());
    return;
  }
  currentLine = drawn;
  finishing_ = false;
  drawn->SetLineColor(lineColor);
  // Has to come before the first point: it sets the circle radius that AddPoint uses.
  drawn->SetLineWidth(lineWidth);
  drawn->UsePhysics(false);
}

void LineDrawerDTS::Draw() {
  LineNewDTS* line = currentLine.get();
  Camera* camera = cam.get();
  if (!line || !camera) return;
  // The test circle's radius is a third of the line width, about 0.067 units for 0.2, so a touch
  // that close to the area's edge still hits.
  Vec2 point = camera->ScreenToWorldPoint(Input::mousePosition()).xy();
  // A zero-length cast is an overlap test: the point must lie in the draw area.
  RaycastHit2D hit =
      Physics2D::CircleCast(point, lineWidth / 3, {0, 0}, 1, uint32_t(cantDrawOverLayer));
  if (!hit) {
    EndDraw();
    return;
  }
  line->AddPoint(point);
  if (!hasScaredEnemies && line->pointsCount >= 2) {
    // Marked first: the scare happens once, even if the reaction itself goes wrong.
    hasScaredEnemies = true;
    if (LevelHandlerDTS* handler = LevelHandlerDTS::instance.get()) handler->MakeEnemiesScared();
  }
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  // Points closer than 0.2 units to the last one are not counted, so a resting finger uses up
  // nothing; 200 points mean a line of at least 199 * 0.2 = 39.8 units.
  if (line->pointsCount >= maxNumberOfPointsToDraw && gm && !gm->hasDrawn) EndDraw();
}

void LineDrawerDTS::EndDraw() {
  LineNewDTS* line = currentLine.get();
  if (!line) return;
  if (line->pointsCount >= 2) {
    // The flag is set inside the routine, after its level check. If the level has not started, the
    // routine gives up and a later call can try again.
    if (!finishing_) StartCoroutine(CompleteHasDrawn());
    return;
  }
  // A tap, or a touch outside the draw area, leaves nothing behind.
  Destroy(line->objectRef());
  currentLine.Reset();
}

Routine LineDrawerDTS::CompleteHasDrawn() {
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  if (!gm || !gm->levelStarted) {
    co_await NextFrame{};
    co_return;
  }
  LineNewDTS* line = currentLine.get();
  // Checked here as well as in EndDraw, so a second run for the same line stops before repeating
  // the steps below.
  if (!line || finishing_) co_return;
  finishing_ = true;

  if (SimpleWheelScriptDTS* wheel = SimpleWheelScriptDTS::instance.get())
    if (Rigidbody2D* body = wheel->rb.get()) body->SetBodyType(RigidbodyType2D::Dynamic);

  LevelHandlerDTS* handler = LevelHandlerDTS::instance.get();
  if (handler && handler->lt == LevelType::Wheel) {
    WheelScriptDTS* wheel = WheelScriptDTS::instance.get();
    if (Object* hand = wheel ? wheel->handIcon.get() : nullptr)
      hand->SetActive(true);
    else
      LogError("LineDrawerDTS: a Wheel level without a wheel hand icon");
  }
  if (handler) SetShown(handler->hint, false);

  stroke::Finish(line->Parts(), cantDrawOverLayerIndex);

  // With the area's collider off the touch test fails everywhere, so the finger that is
  // still down adds nothing more.
  if (handler)
    if (Object* area = handler->drawArea.get())
      if (auto* box = area->GetComponent<BoxCollider2D>()) box->SetEnabled(false);

  // Real time, so a changed time scale does not stretch the wait. At normal speed the default 0.5
  // seconds leaves room for several stamping passes, which stop once hasDrawn is set.
  co_await WaitForSecondsRealtime{line->timeToSpawnExtraPoints};

  // Looked up again because the manager found before the wait may be gone by now.
  if (GameManagerDTS* manager = GameManagerDTS::instance.get()) manager->hasDrawn = true;
  currentLine.Reset();
}

}  // namespace ink
