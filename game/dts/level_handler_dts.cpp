/*
 * Keeps a level's count of living enemies and hands the win to the game manager when it reaches
 * zero. Start fills the enemy and friend lists by tag, and the group reactions then walk those
 * lists, so objects tagged later are neither counted nor addressed. A reported death passes
 * through one of the DecrementEnemies overloads into CountDeath, where the win is decided.
 */
#include "game/dts/level_handler_dts.h"

#include <algorithm>
#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "game/dts/enemy_script_dts.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/sound_manager_dts.h"
#include "game/shell/play_sound.h"
#include "game/shell/progress_keys.h"
#include "game/shell/show_hide.h"

namespace ink {

INK_COMPONENT(LevelHandlerDTS) {
  // The name is overloaded, so the cast picks the form without arguments.
  t.Method("DecrementEnemies",
           static_cast<void (LevelHandlerDTS::*)()>(&LevelHandlerDTS::DecrementEnemies));
  t.Method("ShowEnemyLaugh", &LevelHandlerDTS::ShowEnemyLaugh);
  t.Method("ShowFriendsLaugh", &LevelHandlerDTS::ShowFriendsLaugh);
  t.Method("MakeEnemiesScared", &LevelHandlerDTS::MakeEnemiesScared);
  t.Method("ChangeSkin", &LevelHandlerDTS::ChangeSkin);
}

namespace {

// A character object without its script is a data mistake: said once per call, then skipped.
EnemyScriptDTS* CharacterOf(const ObjectRef& o, const char* what) {
  // An empty reference is passed over silently; only an object that lacks the script is logged.
  Object* object = o.get();
  if (!object) return nullptr;
  EnemyScriptDTS* character = object->GetComponent<EnemyScriptDTS>();
  if (!character)
    LogWarning(Format("LevelHandlerDTS: {0} carries no EnemyScriptDTS; {1} skipped", object->Path(),
                      what));
  return character;
}

void FireTrigger(const ObjectRef& o, const char* trigger) {
  EnemyScriptDTS* character = CharacterOf(o, trigger);
  // A character whose model has no animator simply does not react.
  if (Animator* animator = character ? character->animator.get() : nullptr)
    animator->SetTrigger(trigger);
}

std::vector<ObjectRef> Refs(const std::vector<Object*>& objects) {
  std::vector<ObjectRef> out;
  out.reserve(objects.size());
  for (Object* o : objects) out.push_back(o->ref());
  return out;
}

}  // namespace

void LevelHandlerDTS::Reflect(FieldVisitor& v) {
  v("enemiesCounter", enemiesCounter);
  v("enemies", enemies);
  v("friends", friends);
  v("drawArea", drawArea);
  v("lt", lt);
  v("hint", hint);
  v("currentLevelNumber", currentLevelNumber);
  v("enemiesKilled", enemiesKilled);
  v("waitTime", waitTime);
  v("showTutorial", showTutorial);
}

void LevelHandlerDTS::Awake() {
  instance = this;
}

// Replaces whatever lists and count were loaded through Reflect; the tags in the scene decide.
void LevelHandlerDTS::Start() {
  Runtime& rt = Runtime::Get();
  enemies = Refs(rt.FindObjectsWithTag("Enemy"));
  friends = Refs(rt.FindObjectsWithTag("Friend"));
  enemiesCounter = int(enemies.size());
  // Nothing would ever win it.
  if (enemies.empty())
    LogError(Format("LevelHandlerDTS on {0}: the level has no enemy and cannot be won",
                    object().Path()));
  currentLevelNumber = keys::Read(keys::kCurrentLevelNumberDTS);
  if (showTutorial) {
    SetShown(hint, true);
  }
}

// No character is named here, so a repeat cannot be recognised: every call takes one off.
void LevelHandlerDTS::DecrementEnemies() {
  CountDeath();
}

// With two enemies, a first report of A takes the counter from 2 to 1 and a second one returns
// early; counted twice, A alone would bring it to 0 and win the level.
void LevelHandlerDTS::DecrementEnemies(ObjectRef enemy) {
  std::vector<ObjectRef>& counted = *counted_;
  if (std::find(counted.begin(), counted.end(), enemy) != counted.end()) return;
  counted.push_back(enemy);
  CountDeath();
}

// Three enemies run the counter 2, 1, 0 while the kills run 1, 2, 3: the sound comes with the
// second and third, the win call with the third.
void LevelHandlerDTS::CountDeath() {
  --enemiesCounter;
  ++enemiesKilled;
  // The first death of a level is quiet; every later one cheers.
  if (enemiesKilled >= 2) PlaySound(&SoundManagerDTS::wowSound);
  if (enemiesCounter <= 0) {
    if (GameManagerDTS* manager = GameManagerDTS::instance.get()) manager->CompleteLevelNew();
  }
}

void LevelHandlerDTS::ShowEnemyLaugh() {
  PlaySound(&SoundManagerDTS::enemyLaughSound);
  for (const ObjectRef& e : enemies) FireTrigger(e, "Laugh");
}

void LevelHandlerDTS::ShowFriendsLaugh() {
  // Without friends there is not even the sound.
  if (friends.empty()) return;
  PlaySound(&SoundManagerDTS::goodCharacterSound);
  for (const ObjectRef& f : friends) FireTrigger(f, "Laugh");
}

void LevelHandlerDTS::MakeEnemiesScared() {
  PlaySound(&SoundManagerDTS::scaredSound);
  GameManagerDTS* manager = GameManagerDTS::instance.get();
  // Read once per call, so all enemies react the same way; without a manager they get the trigger.
  const bool alternateLook = manager && manager->changeQuorlin;
  for (const ObjectRef& e : enemies) {
    if (!alternateLook)
      FireTrigger(e, "Afraid");
    else if (EnemyScriptDTS* character = CharacterOf(e, "ScareEnemy2D"))
      character->ScareEnemy2D();
  }
}

void LevelHandlerDTS::ChangeSkin(int n) {
  // Friends keep their look.
  for (const ObjectRef& e : enemies)
    if (EnemyScriptDTS* character = CharacterOf(e, "ChangeSkin")) character->ChangeSkin(n);
}

}  // namespace ink
