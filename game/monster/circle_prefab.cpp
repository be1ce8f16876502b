/*
 * Fails the level when a trail circle meets a hurdle, by setting the GameManager::levelFail flag
 * that DrawLine reads in its update to start winding back. The hurdle is then stopped through its
 * animation component, or through the tweens if it has none.
 */
#include "game/monster/circle_prefab.h"

#include "engine/anim/animation_player.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/tween/tween_animation_component.h"
#include "game/monster/game_manager.h"
#include "game/monster/level_pieces.h"

namespace ink {

INK_COMPONENT(CirclePrefab) {}

namespace {

constexpr const char* kTweenedHurdles = "cutter";

// The hurdle's animation component, whichever kind it has.
Component* AnimationOf(const Object& hurdle) {
  if (auto* player = hurdle.GetComponent<AnimationPlayer>()) return player;
  return hurdle.GetComponent<Animator>();
}

}  // namespace

void CirclePrefab::OnTriggerEnter2D(const Trigger2D& trigger) {
  Object* hurdle = trigger.other.get();
  if (!hurdle || !hurdle->CompareTag("Hurdle")) return;
  if (Object* effect = monster::SpawnHazardEffect(transform().position(), &hurdle->transform()))
    effect->transform().SetPosition(hurdle->transform().position());
  GameManager::levelFail = true;
  monster::PlayFailSound();
  if (Component* animation = AnimationOf(*hurdle)) {
    animation->SetEnabled(false);
  } else if (TweenAnimation::Find(*hurdle)) {
    Log("cutter = ");
    // Pauses by identifier, not by object, so the other hurdles sharing it stop too.
    TweenAnimation::PauseAll(kTweenedHurdles);
    // Only this branch silences the hurdle; one stopped through its animation component keeps its
    // audio source enabled.
    if (AudioSource* sound = hurdle->GetComponent<AudioSource>()) sound->SetEnabled(false);
  }
}

}  // namespace ink
