#include "game/dts/line_new_dts.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/platform/haptics.h"
#include "engine/render/line_renderer.h"
#include "engine/render/quality.h"
#include "engine/render/sprite_renderer.h"
#include "game/dts/circle_pool_dts.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/sound_manager_dts.h"
#include "game/shell/stroke.h"

namespace ink {

INK_COMPONENT(LineNewDTS) {
  t.Method("UsePhysics", &LineNewDTS::UsePhysics).Method("SetLineWidth", &LineNewDTS::SetLineWidth);
}

void LineNewDTS::Awake() {
  instance = this;
  // A template that leaves its parts unset gets the ones on its own object.
  if (!lineRenderer) lineRenderer = GetComponent<LineRenderer>();
  if (!edgeCollider) edgeCollider = GetComponent<EdgeCollider2D>();
  if (!rb) rb = GetComponent<Rigidbody2D>();
  dotDensity_ = QualitySettings::Current().dotDensity;
}

void LineNewDTS::AddPoint(Vec2 newPoint) {
  if (!points.empty() && !stroke::AtLeastApart(GetLastPoint(), newPoint, kMinPointSpacing)) return;
  pointsCount =
      stroke::AppendPoint(Parts(), points, newPoint, {.circleRadius = circleColliderRadius});

  SoundManagerDTS* sounds = SoundManagerDTS::instance.get();
  AudioSource* drawSound = sounds ? sounds->lineDrawSound.get() : nullptr;
  if (pointsCount > 1) {
    if (drawSound) drawSound->Play();
    if (GameManagerDTS* gm = GameManagerDTS::instance.get()) gm->drawStarted = true;
  }
  if (pointsCount % 2 == 0 && sounds && sounds->VibrationOn) Haptics::LightImpact();
  // The source lives for the whole run, so the pitch climbs across levels and then stays.
  if (drawSound && drawSound->pitch <= kPitchCeiling)
    drawSound->SetPitch(drawSound->pitch + kPitchStep);
}

Vec2 LineNewDTS::GetLastPoint() const {
  return stroke::LastPoint(lineRenderer.get());
}

// The renderer's own stroke is hidden: the visible line is the stamped dots.
void LineNewDTS::SetLineColor(const ColorGradient& lineColor) {
  LineRenderer* lr = lineRenderer.get();
  if (!lr) return;
  lr->colorGradient = lineColor;
  lr->material.color.a = 0;
}

void LineNewDTS::SetLineWidth(float width) {
  circleColliderRadius = stroke::SetWidth(Parts(), width);
}

void LineNewDTS::UsePhysics(bool usePhysics) {
  stroke::SetDynamic(rb.get(), usePhysics);
}

stroke::StrokeParts LineNewDTS::Parts() {
  return {&object(), lineRenderer.get(), edgeCollider.get(), rb.get()};
}

void LineNewDTS::Update() {
  timer += Time::deltaTime();
  if (timer <= kStampInterval) return;
  timer = 0;
  StampDots();
}

void LineNewDTS::StampDots() {
  if (GameManagerDTS* gm = GameManagerDTS::instance.get())
    if (gm->hasDrawn || !gm->canDraw) return;
  LineRenderer* lr = lineRenderer.get();
  if (!lr) return;
  CirclePoolDTS* pool = CirclePoolDTS::instance.get();
  if (!pool) {
    if (!warnedNoPool_)
      LogError("LineNewDTS: no CirclePoolDTS in the scene, the stroke stays invisible");
    warnedNoPool_ = true;
    return;
  }
  const int count = lr->positionCount();
  float d = 0;  // restarts every pass, so a pass's first dot sits on its first segment's start
  for (int i = linePointIterationCounter; i < count; ++i) {
    Vec2 from = lr->GetPosition(i - 1).xy(), to = lr->GetPosition(i).xy();
    float length = Distance(from, to);
    ++linePointIterationCounter;
    while (d < length) {
      // Every place keeps its spacing; a lower density only leaves some of them bare.
      bool drawn = dotCredit_ >= 1 - 1e-4f;
      if (drawn) dotCredit_ -= 1;
      dotCredit_ += dotDensity_;
      if (!drawn) {
        d += distanceBetweenInstances;
        continue;
      }
      float t = Clamp01(d / length);
      // Points are in the line's own space; once the line falls they are no longer world
      // points, so place the dot where that point is now.
      Vec3 at = transform().TransformPoint(Vec3(Lerp(from, to, t), 0));
      Object* dot = pool->GetPooledCircle(at.xy());
      if (!dot) return;
      dot->transform().SetParent(&transform(), true);
      dot->SetName("Line Point # " + std::to_string(linePointCounter));
      if (auto* sprite = dot->GetComponent<SpriteRenderer>())
        sprite->SetSortingOrder(linePointCounter + 1);
      d += distanceBetweenInstances;
      ++linePointCounter;
    }
    d -= length;
  }
}

}  // namespace ink
