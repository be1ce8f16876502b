#include "game/monster/game_controller.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/store/prefs.h"
#include "engine/ui/joystick.h"
#include "game/monster/game_manager.h"
#include "game/monster/level_script.h"
#include "game/monster/player.h"

namespace ink {

INK_COMPONENT(GameController) {
  t.Method("playerInstantiate", &GameController::playerInstantiate);
  t.Method("DestroyPlayer", &GameController::DestroyPlayer);
}

namespace {

constexpr const char* kMenuScene = "MainMenu";
// Play past the last template draws from here on: the first ten levels teach, and are never
// drawn again.
constexpr int kFirstDrawnIndex = 10;

}  // namespace

void GameController::Reflect(FieldVisitor& v) {
  v("Levels", Levels);
  v("particle", particle);
  v("PlayerData", PlayerData);
  v("player", player);
  v("Complete_sound", Complete_sound);
  v("Fail_sound", Fail_sound);
  v("currentLvl", currentLvl);
  v("joystick", joystick);
}

void GameController::Awake() {
  if (!Instance) Instance = this;
  LoadLevelNumber();
  GameManager::Instance().ResetVars();
}

void GameController::Start() {
  SetLevelData();
}

void GameController::LoadLevelNumber() {
  if (!Prefs::HasKey(lvlKey)) keys::Write(keys::kLvlNo, 1);
  GameManager::levelNumber = keys::Read(keys::kLvlNo);
}

void GameController::SetLevelData() {
  const int n = int(Levels.size());
  if (GameManager::levelNumber > n) {
    Log(std::string("Restart: ") + (GameManager::isRestarted ? "True" : "False"));
    // A restart replays the level drawn last time; anything else draws anew, and the same
    // template may come twice in a row.
    if (!GameManager::isRestarted) GameManager::gameIndex = Random::Range(kFirstDrawnIndex, n);
  } else {
    GameManager::gameIndex = GameManager::levelNumber - 1;
  }
  Object* placed = ActivateNewLvl();
  if (!placed) return;
  currentLvl = placed->GetComponent<LevelScript>();
  if (!currentLvl) GiveUp("its template has no LevelScript on its root");
}

Object* GameController::ActivateNewLvl() {
  const int n = int(Levels.size());
  const int index = GameManager::gameIndex;
  // Templates are files read on use, never objects of the scene, so there is nothing of them
  // to switch off here: only the copy is ever in the world.
  if (index < 0 || index >= n || (n <= kFirstDrawnIndex && GameManager::levelNumber > n)) {
    GiveUp(Format("there is no template {0} ({1} in Levels, which needs more than {2})", index, n,
                  kFirstDrawnIndex));
    return nullptr;
  }
  LazyTemplateRef& level = Levels[size_t(index)];
  std::string error;
  Object* prototype = level.IsSet() || level.prototype ? LoadTemplate(level, &error) : nullptr;
  if (!prototype) {
    GiveUp(Format("template {0} (\"{1}\") cannot be placed: {2}", index, level.name,
                  error.empty() ? std::string("the entry is empty") : error));
    return nullptr;
  }
  Object& copy = Runtime::Get().Instantiate(*prototype, Vec3{0, 0, 0}, 0);
  copy.SetActive(true);
  return &copy;
}

void GameController::GiveUp(const std::string& why) {
  LogError(Format("GameController on {0}: level {1} cannot be played: {2}; back to the menu",
                  object().Path(), GameManager::levelNumber, why));
  currentLvl.Reset();
  Runtime::Get().LoadScene(kMenuScene);
}

void GameController::playerInstantiate() {
  LevelScript* level = currentLvl.get();
  if (!level) return;  // no level was placed: the scene is on its way back to the menu
  Object* start = level->Start_Pos.get();
  std::string error;
  Object* prototype = LoadTemplate(PlayerData, &error);
  if (!start || !prototype) {
    GiveUp(!start ? std::string("its LevelScript.Start_Pos is not set")
                  : "the creature template cannot be had: " + error);
    return;
  }
  Object& copy =
      Runtime::Get().Instantiate(*prototype, start->transform().position(), 0, &transform());
  player = copy.ref();
}

Joystick* GameController::GetJoystick() const {
  return joystick.get();
}

void GameController::DestroyPlayer() {
  Object* p = player.get();
  if (!p) return;
  // Its trails lie beside it in the level (see DrawLine); they go with it.
  if (Player* creature = p->GetComponent<Player>())
    for (const ObjectRef& trail : {creature->Line_1, creature->Line_2})
      if (trail) Destroy(trail);
  Destroy(p->ref());
}

}  // namespace ink
