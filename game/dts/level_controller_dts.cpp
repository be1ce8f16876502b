#include "game/dts/level_controller_dts.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "game/dts/game_manager_dts.h"
#include "game/services/analytics_connection.h"
#include "game/services/analytics_mediator.h"
#include "game/services/analytics_switch.h"
#include "game/services/memory_advisor.h"
#include "game/shell/progress_keys.h"

namespace ink {

INK_COMPONENT(LevelControllerDTS) {}

namespace {

constexpr int kLastFixedLevel = 65;
// The pool position runs on past the pool; a remainder of 0 plays entry 1, so entry 1 comes
// twice in a row at every turn.
constexpr int kPoolTurn = 41;

}  // namespace

void LevelControllerDTS::Reflect(FieldVisitor& v) {
  v("Levels", Levels);
  v("currentLevelNumber", currentLevelNumber);
  v("randomLevelNumber", randomLevelNumber);
  v("randomLevels", randomLevels);
  v("levelInstance", levelInstance);
  v("quorlinChange", quorlinChange);
}

void LevelControllerDTS::Awake() {
  instance = this;
}

void LevelControllerDTS::Start() {
  currentLevelNumber = keys::Read(keys::kCurrentLevelNumberDTS);
  GameManagerDTS* manager = GameManagerDTS::instance.get();
  quorlinChange = manager && manager->changeQuorlin;

  LazyTemplateRef* level = nullptr;
  if (currentLevelNumber <= kLastFixedLevel) {
    if (currentLevelNumber >= 0 && currentLevelNumber < int(Levels.size()))
      level = &Levels[size_t(currentLevelNumber)];
  } else {
    randomLevelNumber = keys::Read(keys::kRandomLevelNumberDTS) % kPoolTurn;
    if (randomLevelNumber == 0) randomLevelNumber = 1;
    if (randomLevelNumber > 0 && randomLevelNumber < int(randomLevels.size()))
      level = &randomLevels[size_t(randomLevelNumber)];
  }

  // A hole in the lists or a level file that does not load is a data error: one line naming
  // the entry and the file, then the menu, rather than a scene nobody can play or win.
  std::string error;
  Object* prototype = nullptr;
  if (!level || (!level->IsSet() && !level->prototype)) {
    error = Format("no level template for level {0} (pool entry {1})", currentLevelNumber,
                   randomLevelNumber);
  } else if (!(prototype = LoadTemplate(*level, &error))) {
    error = Format("level {0} (pool entry {1}, template \"{2}\") cannot be placed: {3}",
                   currentLevelNumber, randomLevelNumber, level->name, error);
  }
  if (!prototype) {
    LogError("LevelControllerDTS on " + object().Path() + ": " + error + "; back to the menu");
    if (manager) manager->MainMenu();
    return;
  }
  Object& placed = Runtime::Get().Instantiate(*prototype, Vec3{0, 0, 0}, 0);
  levelInstance = placed.ref();
  placed.SetActive(true);

  if (manager) manager->levelStarted = true;

  // A check that finds the memory fine switches analytics on, so it goes before the test.
  MemoryAdvisor::Instance().CheckMemory();
  if (AnalyticsEnabled()) {
    if (AnalyticsConnection* events = AnalyticsConnection::instance.get())
      events->LevelStartedDTS(currentLevelNumber, quorlinChange);
    if (AnalyticsMediator* progress = AnalyticsMediator::instance.get())
      progress->AnalyticsSendLevelStartDTS(currentLevelNumber);
  }
}

}  // namespace ink
