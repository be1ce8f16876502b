/*
 * Carries one stroke from press to finish by polling the pointer each frame. Update begins a
 * stroke, feeds it through DrawStep and closes it through EndStroke, with currentLine marking the
 * stroke in progress. A stroke of at least two points sets hasDrawn, which shuts off input, and
 * starts the rest of the level; a shorter one is discarded and can be retried. The idle line has
 * its own small state, hasInstantiated and currentIdleLine, which DestroyIdleLine clears together.
 */
#include "game/sd/line_drawer_sd.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_system.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/ui/ui_system.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/level_handler_sd.h"
#include "game/sd/line_sd.h"
#include "game/sd/sound_manager_sd.h"
#include "game/shell/play_sound.h"
#include "game/shell/stroke.h"

namespace ink {

INK_COMPONENT(LineDrawerSD) {}

namespace {

constexpr const char* kFinishedLayer = "CantDrawOverSD";

// Falls back to the world origin when there is no main camera; Start logs that case.
Vec2 PointerInWorld() {
  Camera* camera = Camera::main();
  return camera ? camera->ScreenToWorldPoint(Input::mousePosition()).xy() : Vec2{};
}

}  // namespace

void LineDrawerSD::Reflect(FieldVisitor& v) {
  v("linePrefab", linePrefab);
  v("cantDrawOverLayer", cantDrawOverLayer);
  v("cantDrawOverLayerIndex", cantDrawOverLayerIndex);
  v("linePointsMinDistance", linePointsMinDistance);
  v("lineWidth", lineWidth);
  v("lineColor", lineColor);
  v("currentLine", currentLine);
  v("idleLinePrefab", idleLinePrefab);
  v("idleLineRenderer", idleLineRenderer);
  v("hasInstantiated", hasInstantiated);
  v("currentIdleLine", currentIdleLine);
  v("hasDrawn", hasDrawn);
}

void LineDrawerSD::Start() {
  // This index is what a finished stroke is given, while the probe in DrawStep uses the separate
  // mask cantDrawOverLayer.
  cantDrawOverLayerIndex = Runtime::Get().LayerFromName(kFinishedLayer);
  if (cantDrawOverLayerIndex < 0)
    LogError(Format("LineDrawerSD: no layer named \"{0}\"; finished strokes stay on their layer",
                    kFinishedLayer));
  if (!Camera::main()) LogError("LineDrawerSD: no main camera; the pointer cannot become points");
}

// Clearing hasInstantiated matters as much as the destruction: DrawStep makes no new idle line
// while it is set.
void LineDrawerSD::DestroyIdleLine() {
  if (currentIdleLine) Destroy(currentIdleLine);
  currentIdleLine.Reset();
  idleLineRenderer.Reset();
  hasInstantiated = false;
}

void LineDrawerSD::Update() {
  LineSD* line = currentLine.get();
  // canAddPoint holds the line's own latest obstacle probe; once the way is clear, the idle line
  // has no gap left to show.
  if (line && line->canAddPoint && currentIdleLine) DestroyIdleLine();
  if (hasDrawn) return;

  // A frozen game (a pause panel, an overlay) takes no new points, and a press on a button is
  // a press on the button, not the start of a stroke; a release always ends the stroke.
  const bool frozen = Time::timeScale() == 0;
  UiSystem* ui = UiSystem::Get();
  const bool pressOnUi = ui && ui->pressStartedOnUi();
  if (Input::GetMouseButtonDown(0) && !frozen && !pressOnUi) BeginStroke();
  // Runs in the same frame as BeginStroke, so a press tries to place its first point at once.
  if (currentLine && !frozen) DrawStep();

  GameManagerSD* gm = GameManagerSD::instance.get();
  // Checked after DrawStep, so a point that uses up the ink ends the stroke in the same frame.
  // With no stroke in progress EndStroke returns early, so repeated calls do nothing.
  if (Input::GetMouseButtonUp(0) || (gm && !gm->IsLineAvailable())) {
    EndStroke();
    if (currentIdleLine) DestroyIdleLine();
  }

  const Vec2 p = PointerInWorld();
  // Read again because DrawStep or EndStroke may have dropped the stroke since the top of the
  // method.
  line = currentLine.get();
  if (currentIdleLine && line) {
    if (line->pointsCount < 2) {
      DestroyIdleLine();
    } else if (LineRenderer* idle = idleLineRenderer.get()) {
      idle->SetPositionCount(2);
      idle->SetPosition(0, Vec3(line->GetLastPoint(), 0));
      idle->SetPosition(1, Vec3(p, 0));
    }
  }
}

// currentLine is set only once the copy proves to have a LineSD; a copy without one is destroyed,
// so a bad template leaves nothing behind.
void LineDrawerSD::BeginStroke() {
  Object* prototype = linePrefab.prototype.get();
  if (!prototype) {
    LogError("LineDrawerSD: no stroke template (linePrefab)");
    return;
  }
  Object& made = Instantiate(*prototype, &transform());
  LineSD* line = made.GetComponent<LineSD>();
  if (!line) {
    LogError("LineDrawerSD: the stroke template \"" + linePrefab.name + "\" has no LineSD");
    Destroy(made.ref());
    return;
  }
  currentLine = line;
  line->SetLineColor(lineColor);
  line->SetLineWidth(lineWidth);
  line->pointsMinDistance = linePointsMinDistance;
  // The stroke has to stay kinematic while drawn: LineSD::Update stops probing for obstacles once
  // its body is anything else.
  line->UsePhysics(false);
  PlaySound(&SoundManagerSD::drawSound);
}

// A clear finger only offers the point; AddPoint may still refuse it for being too close or behind
// an obstacle. A blocked finger gets one idle line, and the stroke is kept only if it already has
// two points.
void LineDrawerSD::DrawStep() {
  LineSD* line = currentLine.get();
  if (!line) return;
  const Vec2 p = PointerInWorld();
  // A zero-length cast is an overlap test at the finger.
  if (!Physics2D::CircleCast(p, lineWidth / 3, {0, 0}, 1, uint32_t(cantDrawOverLayer))) {
    line->AddPoint(p);
    return;
  }
  if (hasInstantiated) return;
  if (Object* prototype = idleLinePrefab.prototype.get()) {
    Object& idle = Instantiate(*prototype, &transform());
    currentIdleLine = idle.ref();
    idleLineRenderer = idle.GetComponentInChildren<LineRenderer>();
  }
  // Set even when there is no idle template, so later blocked frames return early in either case.
  hasInstantiated = true;
  if (line->pointsCount <= 1) {
    // Pressed on, or almost on, a forbidden place: the stroke is thrown away, and nothing
    // more is drawn until the finger is lifted and pressed again.
    Destroy(line->objectRef());
    currentLine.Reset();
    // Also removes the idle line made just above and clears the flag for the next press.
    DestroyIdleLine();
  }
}

// Needs two points to count as a stroke. The stroke is finished before the countdown starts and
// the characters are let go, so the shield is in place by then.
void LineDrawerSD::EndStroke() {
  LineSD* line = currentLine.get();
  if (!line) return;
  if (line->pointsCount <= 1) {
    // A tap leaves no line, and drawing stays possible.
    Destroy(line->objectRef());
    currentLine.Reset();
    return;
  }
  stroke::Finish(line->Parts(), cantDrawOverLayerIndex);
  currentLine.Reset();
  if (GameManagerSD* gm = GameManagerSD::instance.get()) gm->StartCountdown();
  LevelHandlerSD* level = LevelHandlerSD::instance.get();
  if (level) level->HideHint();
  hasDrawn = true;
  // Without a level handler the countdown still starts and input still closes; only these steps
  // are skipped.
  if (level) {
    level->MakePlayersNonKinematic();
    level->TurnOffHiveColliders();
  }
}

}  // namespace ink
