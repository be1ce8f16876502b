#include "game/dts/level_handler_dts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/sound_manager_dts.h"
#include "game/shell/play_sound.h"
#include "game/shell/progress_keys.h"
#include "game/shell/show_hide.h"

namespace ink {

INK_COMPONENT(LevelHandlerDTS) {
  t.Method("DecrementEnemies",
           static_cast<void (LevelHandlerDTS::*)()>(&LevelHandlerDTS::DecrementEnemies));
  t.Method("ShowEnemyLaugh", &LevelHandlerDTS::ShowEnemyLaugh);
  t.Method("ShowFriendsLaugh", &LevelHandlerDTS::ShowFriendsLaugh);
  t.Method("MakeEnemiesScared", &LevelHandlerDTS::MakeEnemiesScared);
  t.Method("ChangeSkin", &LevelHandlerDTS::ChangeSkin);
}

namespace {

// Characters are reached the way scene data reaches them: by their component's registered
// name, its bound operations and its reflected fields. The level never depends on how the
// character is built, only on what it offers.
constexpr const char* kCharacterType = "EnemyScriptDTS";

Component* CharacterOf(const ObjectRef& o) {
  Object* object = o.get();
  return object ? object->GetComponentByTypeName(kCharacterType) : nullptr;
}

// The first component handle field of the given name.
class ComponentFieldFinder : public RefVisitor {
 public:
  explicit ComponentFieldFinder(const char* wanted) : wanted_(wanted) {}
  using RefVisitor::Visit;
  void Visit(const char* name, ComponentRefField field) override {
    if (!found_ && std::strcmp(name, wanted_) == 0) found_ = field.ref->base();
  }
  Component* found() const { return found_; }

 private:
  const char* wanted_;
  Component* found_ = nullptr;
};

void CallOnCharacter(const ObjectRef& o, const char* method, const MethodArg& arg) {
  Component* character = CharacterOf(o);
  if (!character) {
    if (Object* object = o.get())
      LogWarning(Format("LevelHandlerDTS: {0} carries no {1}; {2} skipped", object->Path(),
                        kCharacterType, method));
    return;
  }
  std::string error = CallMethod(*character, method, arg);
  if (!error.empty()) LogWarning("LevelHandlerDTS: " + error);
}

void FireTrigger(const ObjectRef& o, const char* trigger) {
  Component* character = CharacterOf(o);
  if (!character) {
    if (Object* object = o.get())
      LogWarning(Format("LevelHandlerDTS: {0} carries no {1}; trigger \"{2}\" skipped",
                        object->Path(), kCharacterType, trigger));
    return;
  }
  ComponentFieldFinder finder("animator");
  character->Reflect(finder);
  // A character whose model has no animator simply does not react.
  if (Component* animator = finder.found()) {
    std::string error = CallMethod(*animator, "SetTrigger", MethodArg{std::string(trigger)});
    if (!error.empty()) LogWarning("LevelHandlerDTS: " + error);
  }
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

void LevelHandlerDTS::DecrementEnemies() {
  CountDeath();
}

void LevelHandlerDTS::DecrementEnemies(ObjectRef enemy) {
  std::vector<ObjectRef>& counted = *counted_;
  if (std::find(counted.begin(), counted.end(), enemy) != counted.end()) return;
  counted.push_back(enemy);
  CountDeath();
}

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
  if (friends.empty()) return;
  PlaySound(&SoundManagerDTS::goodCharacterSound);
  for (const ObjectRef& f : friends) FireTrigger(f, "Laugh");
}

void LevelHandlerDTS::MakeEnemiesScared() {
  PlaySound(&SoundManagerDTS::scaredSound);
  GameManagerDTS* manager = GameManagerDTS::instance.get();
  const bool alternateLook = manager && manager->changeQuorlin;
  for (const ObjectRef& e : enemies) {
    if (alternateLook)
      CallOnCharacter(e, "ScareEnemy2D", MethodArg{});
    else
      FireTrigger(e, "Afraid");
  }
}

void LevelHandlerDTS::ChangeSkin(int n) {
  // Friends keep their look.
  for (const ObjectRef& e : enemies) CallOnCharacter(e, "ChangeSkin", MethodArg{n});
}

}  // namespace ink
