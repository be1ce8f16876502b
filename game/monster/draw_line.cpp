#include "game/monster/draw_line.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/render/line_renderer.h"
#include "game/monster/game_manager.h"
#include "game/monster/player.h"
#include "game/shell/stroke.h"

namespace ink {

INK_COMPONENT(DrawLine) {
  t.Method("SetLineWidth", &DrawLine::SetLineWidth);
  t.Method("RemovePoints", &DrawLine::RemovePoints);
}

namespace {

constexpr double kResetDelay = 0.01;        // game seconds before the trail is laid at its start
constexpr float kTurnThreshold = 0.00001f;  // units: shorter vectors turn the head to none

}  // namespace

void DrawLine::Reflect(FieldVisitor& v) {
  v("head", head);
  v("start_point", start_point);
  v("line", line);
  v("previousPosition", previousPosition);
  v("currentPos", currentPos);
  v("minDis", minDis);
  v("lineWidth", lineWidth);
  v("circlePref", circlePref);
  v("circleParent", circleParent);
  v("DelayTime", DelayTime);
  v("isRemovingPoints", isRemovingPoints);
  v("canCallRecursively", canCallRecursively);
}

int DrawLine::pointCount() const {
  const LineRenderer* l = line.get();
  return l ? l->positionCount() : 0;
}

int DrawLine::circleCount() const {
  const Object* circles = circleParent.get();
  return circles ? circles->transform().childCount() : 0;
}

void DrawLine::Start() {
  // The trail lies still while the creature moves: out from under it, keeping its pose.
  if (Object* creature = head.get(); creature && transform().IsChildOf(creature->transform()))
    transform().SetParent(creature->transform().parent(), true);

  GameManager::isTarget = false;
  line = GetComponent<LineRenderer>();
  SetLineWidth(lineWidth);
  if (circleParent && !circlePref.prototype) {
    std::string error;
    if (!LoadTemplate(circlePref, &error))
      LogError(Format("DrawLine on {0}: no trail circles: {1}", object().Path(), error));
  }
  Invoke([this] { ResetToStart(); }, kResetDelay, Clock::Game);
}

void DrawLine::ResetToStart() {
  Object* start = start_point.get();
  LineRenderer* l = line.get();
  if (!start || !l) {
    LogError(Format("DrawLine on {0}: the trail needs a start_point and a LineRenderer",
                    object().Path()));
    return;
  }
  previousPosition = start->transform().position();
  stroke::ResetTrail(*l, previousPosition);
  *laid_ = true;
}

void DrawLine::SetLineWidth(float width) {
  if (LineRenderer* l = line.get()) l->SetWidth(width);
}

void DrawLine::Update() {
  if (!*laid_) return;
  Player* creature = Player::instance.get();
  if (!creature) return;
  currentPos = creature->transform().position();
  if (isRemovingPoints) GameManager::canTakeInput = false;
  TurnHead();
  if (!isRemovingPoints) Draw_Line(currentPos);
  const bool decided = (GameManager::isTarget && Player::enemies <= 0) || GameManager::levelFail;
  if (decided && !isRemovingPoints) RemovePoints();
}

// The head faces away from the trail, also while it is pulled back along it.
void DrawLine::TurnHead() {
  Object* h = head.get();
  LineRenderer* l = line.get();
  if (!h || !l || l->positionCount() == 0) return;
  const Vec3 from = l->GetPosition(std::max(0, l->positionCount() - 2));
  const Vec2 d = (currentPos - from).xy();
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  // Up along d: the rotation that turns (0, 1) onto it; none for a zero vector.
  const float degrees = length > kTurnThreshold ? std::atan2(-d.x, d.y) * kRad2Deg : 0.0f;
  h->transform().SetRotation(degrees);
}

void DrawLine::Draw_Line(Vec3 p) {
  LineRenderer* l = line.get();
  if (!l || !stroke::FartherThan(previousPosition, p, minDis)) return;
  ObjectRef circle = stroke::AppendTrailPoint(*l, p, circlePref, circleParent.get());
  if (Object* c = circle.get()) c->transform().SetPosition(p);
  previousPosition = p;
}

void DrawLine::RemovePoints() {
  if (!isRemovingPoints) {
    // The creature is pulled back from now on: what the joystick said this frame is dropped
    // too, so it does not drift on in the next physics step.
    GameManager::canTakeInput = false;
    if (Player* creature = Player::instance.get())
      creature->horizontalInput = creature->verticalInput = 0;
  }
  isRemovingPoints = true;
  if (Object* circles = circleParent.get()) circles->SetActive(false);
  LineRenderer* l = line.get();
  if (l && l->positionCount() > 2) {
    const Vec3 last = stroke::RemoveTrailPoint(*l);
    if (Object* h = head.get()) h->transform().SetPosition(last);
    if (canCallRecursively) Invoke([this] { RemovePoints(); }, DelayTime, Clock::Game);
  } else {
    isRemovingPoints = false;
    canCallRecursively = false;
  }
}

}  // namespace ink
