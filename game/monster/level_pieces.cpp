/*
 * Treats a level piece as a list of children by position: Child turns an index into an object or
 * nullptr, and the look and tween steps stop where one is missing. The effect and the vibration
 * switch are read from the live GameController and SoundManagerDTS on each call, so no state is
 * kept here.
 */
#include "game/monster/level_pieces.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/physics/collider_2d.h"
#include "engine/platform/haptics.h"
#include "engine/tween/tween_animation_component.h"
#include "game/dts/sound_manager_dts.h"
#include "game/monster/game_controller.h"
#include "game/shell/play_sound.h"

namespace ink::monster {

namespace {

// Only the upper bound is checked, so i must be 0 or more.
Object* Child(const Object& piece, int i) {
  const Transform& t = piece.transform();
  return i < t.childCount() ? &t.GetChild(i).object() : nullptr;
}

}  // namespace

Object* SpawnHazardEffect(Vec3 at, Transform* parent) {
  GameController* controller = GameController::Instance.get();
  // Either a set reference or a prototype is enough to go on. With neither, the result is a quiet
  // nullptr, while a load that fails further down is logged.
  if (!controller || (!controller->particle.IsSet() && !controller->particle.prototype))
    return nullptr;
  std::string error;
  Object* effect = LoadTemplate(controller->particle, &error);
  if (!effect) {
    LogError("GameController: the hazard effect cannot be made: " + error);
    return nullptr;
  }
  return &Runtime::Get().Instantiate(*effect, at, 0, parent);
}

void PlayCompleteSound() {
  PlaySound(&GameController::Complete_sound);
}

void PlayFailSound() {
  PlaySound(&GameController::Fail_sound);
}

void Vibrate() {
  SoundManagerDTS* sounds = SoundManagerDTS::instance.get();
  if (sounds && sounds->VibrationOn) Haptics::LightImpact();
}

bool HasChildren(const Object& piece) {
  return piece.transform().childCount() > 0;
}

// A piece with a single child has it hidden with nothing shown instead, and still returns true.
bool ShowAfterLook(Object& piece) {
  Object* before = Child(piece, 0);
  if (!before) return false;
  before->SetActive(false);
  if (Object* after = Child(piece, 1)) after->SetActive(true);
  return true;
}

void PlayAfterLookTween(Object& piece) {
  Object* after = Child(piece, 1);
  Object* moving = after ? Child(*after, 0) : nullptr;
  if (!moving) return;
  if (TweenAnimation* tween = TweenAnimation::Find(*moving)) tween->Play();
}

void DisableBoxCollider(Object& piece) {
  if (BoxCollider2D* box = piece.GetComponent<BoxCollider2D>()) box->SetEnabled(false);
}

}  // namespace ink::monster
